// The picture item on an exported page: the rendered picture and its files, the shadow, the swap
// pictures, the image zoom or link anchor, the picture element and the reflection.
#include "claItemPicture.h"

#include "ColorLibrary.h"
#include "Multilingual.h"
#include "claBackground.h"
#include "claCreateWebsite.h"
#include "claCssNumber.h"
#include "claDerivedPictureName.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claGraphicsLibrary.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMedia.h"
#include "claMediaPictureCodec.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPictureCheck.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QTimeZone>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <optional>
#include <cmath>
#include <future>
#include <memory>
#include <vector>

namespace {
constexpr qint64 kMaxSide = 32000;

QString Num(double v) { return claCssNumber(v); }

// A crop key as a whole number of source pixels; what is not a finite number reads as 0, which
// stands for the whole side, and a negative size too.
qint64 CropValue(const claDynamicVariables& d, QStringView key, bool size) {
  const double v = d.GetDouble(key);
  if (!std::isfinite(v)) return 0;
  const qint64 whole = qint64(std::clamp(v, -1.0e12, 1.0e12));
  return size ? std::max<qint64>(0, whole) : whole;
}

// Writes `bytes` to `path` unless the file there holds them already, so a folder that holds an
// earlier build gets the current pictures and an unchanged one keeps its files. The file's
// modification time becomes `date`. False (with the reason) when the file could not be written.
bool WriteIfDifferent(const QString& path, const QByteArray& bytes, const claDate& date, QString* reason) {
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(date.seconds * 1000.0)), QTimeZone::utc());
  return claSiteFileSync::TryWriteWhenChanged(path, bytes, when, reason);
}

// One item's export: what both stages share.
struct PictureExport {
  PictureExport(claHtmlFile& h, claCreateWebsite& w, claMedia& m, const claDynamicVariables& store)
      : html(h), website(w), media(m), d(store) {}

  claHtmlFile& html;
  claCreateWebsite& website;
  claMedia& media;
  const claDynamicVariables& d;
  claGraphicsLibrary library;
  qint64 id = 0;
  qint64 fileId = 0;
  QString mediaName;
  QString pageFile;
  bool absolute = false;
  bool failed = false;
  bool damageTold = false;

  QString Address(const QString& file) const {
    if (file.isEmpty()) return {};
    return claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(pageFile, file, absolute, true));
  }

  // A build error that names the page, the item and the file.
  void Fail(const QString& fileName, const QString& reason) {
    failed = true;
    const QString page = html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString() : QString();
    website.ReportError(Multilingual::GetString(QStringLiteral("PictureExportError"), fileName, QString::number(id),
                                                page, reason));
  }

  // A picture that decoded over damage: built as it shows, and said once for the item.
  void Damaged(const QString& fileName, const QString& damage) {
    if (damage.isEmpty() || damageTold) return;
    damageTold = true;
    const QString page = html.Page ? html.Page->Dyn().Lookup(u"Name", QString()).ToString() : QString();
    website.ReportWarning(Multilingual::GetString(QStringLiteral("PictureExportDamaged"), fileName, QString::number(id),
                                                  page, damage));
  }

  // The entry's bytes may be decoded and published; reports the problem otherwise. An entry passes
  // the check once per run: the run's memo keeps a mark under its digest.
  bool Usable(qint64 key) {
    if (!media.HasEntry(key)) {
      Fail(QString::number(key), Multilingual::GetString(QStringLiteral("PictureProblemMissing")));
      return false;
    }
    const QByteArray mark = QByteArrayLiteral("checked:") + media.Digest(key);
    if (website.FindRendered(mark)) return true;
    const claPictureCheck::Problem problem = claPictureCheck::Check(media.GetMedia(key));
    if (problem == claPictureCheck::Problem::None) {
      website.KeepRendered(mark, {});
      return true;
    }
    Fail(media.GetName(key), claPictureCheck::Reason(problem));
    return false;
  }

  // The entry's picture at its natural size, decoded once per page by the library; null (reported)
  // when it cannot be used.
  QImage Source(qint64 key) {
    if (!Usable(key)) return {};
    const QImage picture = media.GetPicture(key, 0, 0);
    if (picture.isNull() || picture.cacheKey() == claMedia::DamagedFileIcon().cacheKey()) {
      const QString why = media.PictureDecodeError(key);
      Fail(media.GetName(key), why.isEmpty() ? claPictureCheck::Reason(claPictureCheck::Problem::Damaged) : why);
      return {};
    }
    Damaged(media.GetName(key), media.PictureDamage(key));
    return picture;
  }

  // Encodes a rendered picture, names it by its content within the build and writes it when the
  // folder does not hold those bytes yet.
  QString WriteRendered(const QImage& picture, const QString& format, const QByteArray& memoKey) {
    return WriteEncoded(library.PictureToBin(picture, format), picture.width(), picture.height(), format, memoKey);
  }

  // The same for a picture encoded already; its bytes name it, as its pixels would.
  QString WriteEncoded(const QByteArray& bytes, int width, int height, const QString& format, const QByteArray& memoKey) {
    const QString name = bytes.isEmpty() ? QString()
                                         : claDerivedPictureName(website, media, mediaName,
                                                                 QCryptographicHash::hash(bytes, QCryptographicHash::Md5), format);
    const QString path = QDir(website.GetMediaFolder()).filePath(name);
    QString reason;
    if (name.isEmpty() || !WriteIfDifferent(path, bytes, d.GetDate(u"ModificationDate"), &reason)) {
      Fail(name, Multilingual::GetString(QStringLiteral("PictureProblemWrite"), reason));
      return {};
    }
    website.KeepRendered(memoKey, {path, width, height});
    return path;
  }

  // A file of the item's own, rewritten whenever its content changes. Every page that shows the
  // item (one of a template) has the same picture: the first writes it, once a run.
  QString WriteOwn(const QString& name, const QImage& picture) {
    const QString path = QDir(website.GetMediaFolder()).filePath(name);
    const bool written = website.WrittenFiles.Once(path, [&] {
      QString reason;
      if (picture.isNull() || !WriteIfDifferent(path, library.PictureToBin(picture, QStringLiteral("png")),
                                                d.GetDate(u"ModificationDate"), &reason)) {
        Fail(name, Multilingual::GetString(QStringLiteral("PictureProblemWrite"), reason));
        return false;
      }
      return true;
    });
    return written ? path : QString();
  }
};

QByteArray MemoKey(const char* kind, const QByteArray& digest, std::initializer_list<qint64> values, const QString& format,
                   qint64 quality) {
  QByteArray key;
  QDataStream s(&key, QIODevice::WriteOnly);
  s << QByteArray(kind) << digest << format << quality;
  for (qint64 v : values) s << v;
  return key;
}

QString FormatOf(const QString& mediaName) {
  return mediaName.right(3).compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0 ? QStringLiteral("jpg")
                                                                                     : QStringLiteral("png");
}

qint64 QualityOf(const claProject& project) {
  return project.Dyn().Lookup(u"JpegExportQuality", qint64(50)).ToInt64();
}

// Everything that decides the pixels of a calculated main picture, and the run's memo key of them.
struct MainPlan {
  qint64 tw = 0, th = 0, sl = 0, st = 0, sw = 0, sh = 0;
  bool flipH = false, flipV = false;
  QString format;
  QByteArray key;
};

MainPlan PlanMain(const claDynamicVariables& d, const claProject& project, const QString& mediaName,
                  const QByteArray& digest, qint64 contentWidth, qint64 contentHeight) {
  MainPlan p;
  const double retina = project.IsRetina() ? 2.0 : 1.0;
  p.format = FormatOf(mediaName);
  p.tw = std::min<qint64>(qint64(retina * double(contentWidth)), kMaxSide);
  p.th = std::min<qint64>(qint64(retina * double(contentHeight)), kMaxSide);
  p.sl = CropValue(d, u"SourceLeft", false);
  p.st = CropValue(d, u"SourceTop", false);
  p.sw = CropValue(d, u"SourceWidth", true);
  p.sh = CropValue(d, u"SourceHeight", true);
  p.flipH = d.GetBool(u"FlipHorizontal");
  p.flipV = d.GetBool(u"FlipVertical");
  p.key = MemoKey("main", digest, {p.tw, p.th, p.sl, p.st, p.sw, p.sh, p.flipH, p.flipV}, p.format, QualityOf(project));
  return p;
}

// The main picture as the build writes it, made from the entry's bytes alone: what the pool's
// threads run, touching nothing of the document. No bytes when any step fails; the item then
// renders in place and reports the reason.
struct Rendering {
  QByteArray bytes;
  int width = 0;
  int height = 0;
  QString damage;  // what the decoder warned of
};

Rendering RenderMain(const QByteArray& source, const MainPlan& plan) {
  Rendering out;
  try {
    QImage main;
    claGraphicsLibrary library;
    {
      int orgWidth = 0, orgHeight = 0;
      const QImage picture =
          claMediaPictureCodec::BinToPicture(source, 0, 0, true, &orgWidth, &orgHeight, nullptr, &out.damage);
      if (picture.isNull()) return out;
      main = library.ResizePicture(picture, plan.tw, plan.th, plan.sl, plan.st, plan.sw, plan.sh);
    }
    if (main.isNull()) return out;
    library.FlipPicture(main, plan.flipH, plan.flipV);
    out.bytes = library.PictureToBin(main, plan.format);
    out.width = main.width();
    out.height = main.height();
  } catch (const std::exception&) {
    return {};
  }
  return out;
}

// A pool of the pictures' own: a build that waits for a rendering must never wait behind work of
// the global pool, or behind itself when it runs in that pool. Its threads are the program's
// thread budget's: one is started while work waits for more threads than run and the budget has
// room, and it ends, giving the room back, when no work waits. A thread the budget has no room
// for, or the system refuses, is simply not there: every rendering handed over is also done by
// the page that needs it first, so work that no thread takes is never lost.
class PictureThreads {
 public:
  ~PictureThreads() {
    // The threads end once the queue is empty; the pool must outlive each one's last touch.
    std::unique_lock<std::mutex> lock(mLock);
    mEnded.wait(lock, [this] { return mRunning == 0; });
  }
  void Start(std::function<void()> work) {
    const std::lock_guard<std::mutex> lock(mLock);
    mQueue.push_back(std::move(work));
    if (size_t(mRunning) >= mQueue.size() || !claThreadBudget::Process().TakeOne()) return;
    try {
      std::thread([this] { Run(); }).detach();
      ++mRunning;
    } catch (...) {
      // No thread now (refused, or no memory for its start): the threads there are, or the pages
      // themselves, do the work.
      claThreadBudget::Process().GiveBackOne();
    }
  }

 private:
  void Run() {
    // Without room for Qt's record of the thread, the pages do the work that waits.
    const bool ready = claOutOfMemory::ThreadReadyForQt();
    std::unique_lock<std::mutex> lock(mLock);
    while (ready && !mQueue.empty()) {
      std::function<void()> work = std::move(mQueue.front());
      mQueue.pop_front();
      lock.unlock();
      work();
      work = nullptr;
      lock.lock();
    }
    claThreadBudget::Process().GiveBackOne();
    --mRunning;
    mEnded.notify_all();
  }
  std::mutex mLock;
  std::condition_variable mEnded;            // a thread ended
  std::deque<std::function<void()>> mQueue;  // under mLock
  int mRunning = 0;                          // under mLock
};

PictureThreads& PicturePool() {
  static PictureThreads pool;
  return pool;
}

// Counts the renderings handed to the pool: the count states, on its own, that what the build
// wrote before a hand-over comes before the rendering's run.
std::atomic<quint64> gHandedToPool{0};

// The content box of an item, as its export is handed it.
qint64 ContentSide(const claDynamicVariables& d, const char16_t* side, const char16_t* before, const char16_t* after,
                   const char16_t* paddingBefore, const char16_t* paddingAfter) {
  return std::max<qint64>(0, d.GetInt(side) - d.GetInt(before) - d.GetInt(paddingBefore) - d.GetInt(paddingAfter) -
                                 d.GetInt(after));
}
}  // namespace

struct claItemPicture::PreparedRenderings::Jobs {
  // A rendering handed to the pool, done by whoever takes it first: a pool thread, or the page
  // that needs it before any thread has (the pool may have none to start).
  struct Job {
    // The rendering and whether a thread took it, shared by the pool's task and every page that
    // asks for it.
    struct State {
      explicit State(std::packaged_task<Rendering()> t) : task(std::move(t)) {}
      std::packaged_task<Rendering()> task;
      std::atomic<bool> taken{false};
    };
    std::shared_ptr<State> state;
    std::shared_future<Rendering> result;
    // Renders here unless a thread took it; answers whether this call took it.
    bool TakeAndRun() const {
      if (Take()) return false;
      state->task();
      return true;
    }
    // Marks the rendering taken; answers whether it was taken before.
    bool Take() const { return state->taken.exchange(true, std::memory_order_acq_rel); }
  };
  // Filled by the first pass; a rendering is found by every page that shows it before one of them
  // has written it (pages exported side by side wait for the one rendering), and its bytes go once
  // its file is kept in the run's memo.
  QMutex byKeyLock;
  QHash<QByteArray, Job> byKey;  // under byKeyLock
  std::optional<std::shared_future<Rendering>> Find(const QByteArray& key) {
    Job job;
    {
      QMutexLocker locker(&byKeyLock);
      const auto found = byKey.constFind(key);
      if (found == byKey.constEnd()) return std::nullopt;
      job = *found;
    }
    job.TakeAndRun();
    return job.result;
  }
  void Forget(const QByteArray& key) {
    QMutexLocker locker(&byKeyLock);
    byKey.remove(key);
  }
  // The builds that have renderings prepared; a build's thread asks for its own only, others may
  // ask at the same time.
  static QMutex& Lock() {
    static QMutex lock;
    return lock;
  }
  static QHash<const claCreateWebsite*, Jobs*>& Builds() {
    static QHash<const claCreateWebsite*, Jobs*> builds;
    return builds;
  }
  static Jobs* Of(const claCreateWebsite& website) {
    QMutexLocker locker(&Lock());
    return Builds().value(&website, nullptr);
  }
};

claItemPicture::PreparedRenderings::PreparedRenderings(claCreateWebsite& website)
    : mWebsite(website), mJobs(std::make_unique<Jobs>()) {
  QMutexLocker locker(&Jobs::Lock());
  Jobs::Builds().insert(&mWebsite, mJobs.get());
}

void claItemPicture::PreparedRenderings::Start(const claItemPicture& item) {
  const claDynamicVariables& d = item.Dyn();
  claProject* project = item.Base();
  const qint64 fileId = d.GetInt(u"FileId");
  const qint64 width = ContentSide(d, u"Width", u"BorderLeftWidth", u"BorderRightWidth", u"PaddingLeft", u"PaddingRight");
  const qint64 height = ContentSide(d, u"Height", u"BorderTopWidth", u"BorderBottomWidth", u"PaddingTop", u"PaddingBottom");
  if (!project || fileId < 1 || width < 1 || height < 1) return;
  // Shadows and reflections are made from the main picture's pixels, which only the item has.
  if (!d.GetBool(u"CalculatePicture") || d.GetBool(u"HasShadow") || d.GetBool(u"HasReflection")) return;
  claMedia& media = project->Media();
  if (!media.HasEntry(fileId)) return;
  const MainPlan plan = PlanMain(d, *project, media.GetName(fileId), media.Digest(fileId), width, height);
  QMutexLocker locker(&mJobs->byKeyLock);
  if (mWebsite.FindRendered(plan.key) || mJobs->byKey.contains(plan.key)) return;
  // The task owns what it reads: the entry's bytes are shared, not copied.
  Jobs::Job job;
  job.state = std::make_shared<Jobs::Job::State>(std::packaged_task<Rendering()>(
      [source = media.GetMedia(fileId), plan] { return RenderMain(source, plan); }));
  job.result = job.state->task.get_future().share();
  mJobs->byKey.insert(plan.key, job);
  gHandedToPool.fetch_add(1, std::memory_order_release);
  PicturePool().Start([job] {
    gHandedToPool.load(std::memory_order_acquire);
    job.TakeAndRun();
  });
}

claItemPicture::PreparedRenderings::~PreparedRenderings() {
  {
    QMutexLocker locker(&Jobs::Lock());
    Jobs::Builds().remove(&mWebsite);
  }
  QMutexLocker locker(&mJobs->byKeyLock);
  // One that no thread took is not rendered at all; one being rendered is waited for.
  for (const Jobs::Job& job : std::as_const(mJobs->byKey))
    if (job.Take()) job.result.wait();
}

void claItemPicture::Event_Export(claHtmlFile& html, claCreateWebsite& website, qint64 contentWidth,
                                  qint64 contentHeight) {
  claProject* project = Base();
  const claDynamicVariables& d = Dyn();
  const qint64 fileId = d.GetInt(u"FileId");
  // No picture, or a box that shows nothing: the wrapper stays empty and no file is written.
  if (!project || fileId < 1 || contentWidth < 1 || contentHeight < 1) return;

  PictureExport x(html, website, project->Media(), d);
  x.id = d.GetInt(u"Id");
  x.fileId = fileId;
  x.mediaName = x.media.GetName(fileId);
  x.pageFile = html.File ? html.File->OutputFile() : QString();
  x.absolute = html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  if (!x.Usable(fileId)) return;

  const double W = double(contentWidth), H = double(contentHeight);
  const QString format = FormatOf(x.mediaName);
  const double retina = project->IsRetina() ? 2.0 : 1.0;
  const qint64 quality = QualityOf(*project);
  const bool calculate = d.GetBool(u"CalculatePicture");
  const bool hasShadow = d.GetBool(u"HasShadow");
  const bool hasReflection = d.GetBool(u"HasReflection");
  const QByteArray digest = x.media.Digest(fileId);

  // The main picture. Its pixels are needed only for the shadow and the reflection; a rendering
  // that an earlier item of the build wrote is reused by its inputs without decoding anything.
  QImage main;
  QString mainFile;
  double mainWidth = 0, mainHeight = 0;
  if (calculate) {
    const MainPlan plan = PlanMain(d, *project, x.mediaName, digest, contentWidth, contentHeight);
    const QByteArray& key = plan.key;
    if (const auto memo = website.FindRendered(key)) {
      mainFile = memo->file;
      mainWidth = memo->width;
      mainHeight = memo->height;
    }
    PreparedRenderings::Jobs* prepared = mainFile.isEmpty() && !hasShadow && !hasReflection ? PreparedRenderings::Jobs::Of(website) : nullptr;
    if (prepared) {
      if (const std::optional<std::shared_future<Rendering>> job = prepared->Find(key)) {
        const Rendering picture = job->get();
        if (!picture.bytes.isEmpty()) {
          x.Damaged(x.mediaName, picture.damage);
          mainFile = x.WriteEncoded(picture.bytes, picture.width, picture.height, format, key);
          if (mainFile.isEmpty()) return;
          mainWidth = picture.width;
          mainHeight = picture.height;
        }
        prepared->Forget(key);
      }
    }
    if (mainFile.isEmpty() || hasShadow || hasReflection) {
      const QImage source = x.Source(fileId);
      if (source.isNull()) return;
      main = x.library.ResizePicture(source, plan.tw, plan.th, plan.sl, plan.st, plan.sw, plan.sh);
      if (main.isNull()) return;
      x.library.FlipPicture(main, plan.flipH, plan.flipV);
      mainWidth = main.width();
      mainHeight = main.height();
      if (mainFile.isEmpty()) mainFile = x.WriteRendered(main, format, key);
      if (mainFile.isEmpty()) return;
    }
  } else {
    mainFile = x.media.ExportMedia(website.GetMediaFolder(), fileId, &website);
    if (mainFile.isEmpty()) return;
    if (hasShadow || hasReflection) {
      main = x.Source(fileId);
      if (main.isNull()) return;
      main = x.library.DuplicatePicture(main);
      mainWidth = main.width();
      mainHeight = main.height();
    }
  }
  const double scaleX = mainWidth > 0 ? W / mainWidth : 1.0;
  const double scaleY = mainHeight > 0 ? H / mainHeight : 1.0;

  if (hasShadow) {
    const QImage shadow = x.library.GetShadow(main, d.GetColor(u"ShadowColor").ToQColor(), d.GetInt(u"ShadowBlur"),
                                              int(d.GetInt(u"ShadowOpacity")), int(d.GetInt(u"ShadowAngle")),
                                              d.GetInt(u"ShadowOffset"), ShadowX, ShadowY);
    const double sw = shadow.width() * scaleX, sh = shadow.height() * scaleY;
    const QString css = QLatin1String("width:") + Num(sw) + QLatin1String("px;\nheight:") + Num(sh) +
                        QLatin1String("px;\nposition:absolute;\nleft: ") + Num((W - sw) * 0.5 + double(ShadowX)) +
                        QLatin1String("px;\ntop: ") + Num((H - sh) * 0.5 + double(ShadowY)) + QLatin1String("px;");
    const QString file = x.WriteOwn(QStringLiteral("pictureShaddow") + QString::number(x.id) + QStringLiteral(".png"), shadow);
    if (!file.isEmpty()) {
      html.Write(QLatin1String("<img src=\"") + x.Address(file) + QLatin1String("\" alt=\"\" class=\"") +
                 website.Style->AddStyle(x.id, QStringLiteral("shaddow"), css) + QLatin1String("\">"));
    }
  }

  QString pictureCss = QLatin1String("width: ") + QString::number(contentWidth) + QLatin1String("px;\nheight: ") +
                       QString::number(contentHeight) + QLatin1String("px;\nborder-width:0;");
  if (hasShadow) pictureCss += QLatin1String("position:absolute;\n");

  // Swap pictures: the media files as they are, each checked like the main picture.
  QString swapAttributes, swapClass;
  const bool hover = d.GetBool(u"HoverChangePicture"), active = d.GetBool(u"ActiveChangePicture");
  if (hover || active) {
    html.RequiresChangeImage = true;
    const auto swapFile = [&](const char16_t* key) -> QString {
      const qint64 swapId = d.GetInt(key);
      if (swapId < 1 || !x.Usable(swapId)) return {};
      return x.media.ExportMedia(website.GetMediaFolder(), swapId, &website);
    };
    if (hover) {
      swapAttributes = QLatin1String(" data-mouseoversrc=\"") + x.Address(swapFile(u"HoverPicture")) + u'"';
      swapClass = QLatin1String(" changeImage image_buttonBuy") + QString::number(x.id);
    }
    if (active) {
      swapAttributes += QLatin1String(" data-mousedownsrc=\"") + x.Address(swapFile(u"ActivePicture")) + u'"';
      swapClass = QStringLiteral("changeImage");
    }
  }

  bool anchor = false;
  if (d.GetBool(u"ImageZoom")) {
    html.RequiresSpinner = true;
    html.RequiresOverlay = true;
    const QString type = x.media.GetType(fileId);
    const bool svg = type.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
    const double zoomFactor = retina == 2.0 || svg ? 2.0 : 1.0;
    QString zoomFile;
    double zoomWidth = 0, zoomHeight = 0;
    if (calculate) {
      // Only JPEG and PNG are written; any other entry (GIF, SVG) becomes a PNG named to match.
      const QString zoomFormat = type == u"jpg" ? QStringLiteral("jpg") : QStringLiteral("png");
      const QByteArray key = MemoKey("zoom", digest, {}, zoomFormat, quality);
      if (const auto memo = website.FindRendered(key)) {
        zoomFile = memo->file;
        zoomWidth = memo->width;
        zoomHeight = memo->height;
      } else {
        const QImage zoom = x.Source(fileId);
        if (zoom.isNull()) return;
        zoomFile = x.WriteRendered(zoom, zoomFormat, key);
        if (zoomFile.isEmpty()) return;
        zoomWidth = zoom.width();
        zoomHeight = zoom.height();
      }
    } else {
      zoomFile = mainFile;
      const QImage zoom = x.Source(fileId);
      if (zoom.isNull()) return;
      zoomWidth = zoom.width();
      zoomHeight = zoom.height();
    }
    const QString support = website.RequireSupportResource(QStringLiteral("imageZoom"));
    html.WriteHeaderLineOnce(QLatin1String("<link rel=\"stylesheet\" href=\"") + x.Address(support + u"/style.css") +
                             QLatin1String("\" type=\"text/css\">"));
    html.WriteHeaderLineOnce(QLatin1String("<script type=\"text/javascript\" src=\"") +
                             x.Address(support + u"/script.js") + QLatin1String("\"></script>"));
    const QString descriptionCss = mZoomFont->Export(true) + mZoomFont->ExportParagraph(true) +
                                   QLatin1String("background-color:") +
                                   ColorLibrary::GetCodeOfColor(d.GetColor(u"ZoomDescriptionBackgroundColor"), true) +
                                   QLatin1String(";\n");
    QString overlayCss = mZoomBackground->Export(html, website, false);
    // The opacity alone: the old Internet Explorer filters are invalid CSS, which checkers reject,
    // and no browser in use reads them.
    if (const qint64 opacity = d.GetInt(u"ZoomBackgroundOpacity"); opacity <= 99)
      overlayCss += QLatin1String("opacity:") + Num(double(std::max<qint64>(opacity, 0)) / 100.0) + QLatin1String(";");
    const QString commentClass = website.Style->AddStyle(x.id, QStringLiteral("zoomComment"), descriptionCss);
    const QString overlayClass = website.Style->AddStyle(x.id, QStringLiteral("zoomOverlay"), overlayCss);
    QString classes = QLatin1String("commentClass_") + commentClass + QLatin1String(" overlayClass_") + overlayClass + u' ';
    if (d.GetBool(u"ZoomDescription")) classes += QLatin1String("showDescription ");
    classes += QLatin1String("imageZoom displayWidth_") + QString::number(std::lround(zoomWidth / zoomFactor)) +
               QLatin1String(" displayHeight_") + QString::number(std::lround(zoomHeight / zoomFactor));
    html.Write(QLatin1String("<a href=\"") + x.Address(zoomFile) + QLatin1String("\" class=\"") + classes +
               QLatin1String("\">"));
    anchor = true;
  } else if (d.GetBool(u"UsePictureAsLink")) {
    const auto [address, params] = mLink->AddressOf(d.GetString(u"Link"), html, website);
    const QString title = claCreateWebsite::GetHtmlString(x.media.GetComment(fileId, x.id, false));
    html.Write(QLatin1String("<a href=\"") + address + u'"' + claLink::WithTitle(params, title) +
               QLatin1String(" class=\"") + swapClass + u'"' + swapAttributes + u'>');
    anchor = true;
  }

  const QString alt = claCreateWebsite::GetHtmlString(x.media.GetComment(fileId, x.id, true));
  html.Write(QLatin1String("<img src=\"") + x.Address(mainFile) + QLatin1String("\" alt=\"") + alt +
             QLatin1String("\" class=\"") + website.Style->AddStyle(x.id, QStringLiteral("picture"), pictureCss) +
             QLatin1String("\">"));
  if (anchor) html.Write(QStringLiteral("</a>"));

  if (hasReflection) {
    const QImage reflection = x.library.GetReflection(main, int(d.GetInt(u"ReflectionSize")));
    const QString css = QLatin1String("width:") + Num(reflection.width() * scaleX) + QLatin1String("px;\nheight:") +
                        Num(reflection.height() * scaleY) + QLatin1String("px;\nposition:absolute;\nleft: ") +
                        Num((W - mainWidth * scaleX) * 0.5) + QLatin1String("px;\ntop: ") +
                        Num(mainHeight * scaleY + (H - mainHeight * scaleY) * 0.5) + QLatin1String("px;");
    const QString file =
        x.WriteOwn(QStringLiteral("pictureReflection") + QString::number(x.id) + QStringLiteral(".png"), reflection);
    if (!file.isEmpty()) {
      html.Write(QLatin1String("<img src=\"") + x.Address(file) + QLatin1String("\" alt=\"\" class=\"") +
                 website.Style->AddStyle(x.id, QStringLiteral("reflection"), css) + QLatin1String("\">"));
    }
  }
}
