// The text item on an exported page: HTML through the styled text's export, or a PNG picture of
// the drawn text.
#include "claItemText.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claMediaPictureCodec.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claStyledText.h"
#include "claStyledTextPieces.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claThreadBudget.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {
constexpr double kMaxSide = 32000;

// Whether `path` holds exactly `bytes`, read only when the sizes agree.
QString Number(double value) {
  if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e15)
    return QString::number(static_cast<qint64>(value));
  return QString::number(value, 'g', 15);
}

// Whether the text items exported on this thread only read what was prepared (PreparedExportScope).
thread_local bool gPreparedExport = false;
}  // namespace

claItemText::PreparedExportScope::PreparedExportScope() : mBefore(gPreparedExport) { gPreparedExport = true; }
claItemText::PreparedExportScope::~PreparedExportScope() { gPreparedExport = mBefore; }

claItemText::Released::Released() = default;
claItemText::Released::Released(Released&&) noexcept = default;
claItemText::Released& claItemText::Released::operator=(Released&&) noexcept = default;
claItemText::Released::~Released() = default;

void claItemText::PrepareExport() {
  if (PreparedText()) return;
  mPrepareFailure = nullptr;
  const bool built = mText->Initialized;
  const qint64 from = mText->SelFrom, to = mText->SelTo;
  try {
    // A text being edited is the editor's: what it writes back is compared at once.
    BuildRuns(!Edit);
    mText->PrepareExport();
  } catch (...) {
    mPrepareFailure = std::current_exception();
    // Half built is not built: the next use starts from the key again.
    if (!built) {
      mText->Initialized = false;
      mText->SelFrom = from;
      mText->SelTo = to;
    }
  }
}

const claStyledText* claItemText::PreparedText() const {
  return mText->Initialized && mText->IsPreparedForExport() ? mText.get() : nullptr;
}

void claItemText::PrepareForExport(const std::vector<claItemText*>& items, const std::function<void()>& meanwhile) {
  // A text being edited may have its caret's timer, which belongs to the main thread, or may
  // wait for the web text editor's answer.
  std::vector<claItemText*> texts;
  texts.reserve(items.size());
  for (claItemText* item : items)
    if (item && !item->mText->Initialized && !item->Edit && !item->mText->BlinkTimerIfAny()) texts.push_back(item);
  // Texts are taken in small batches: a few dozen runs each, a thread's start costs some of them.
  constexpr size_t kBatch = 16;
  const size_t batches = (texts.size() + kBatch - 1) / kBatch;
  // The processors are asked only for work to share.
  claThreadBudget& budget = claThreadBudget::Process();
  const size_t threads = batches < 2 ? batches : std::min<size_t>(size_t(budget.Threads()), batches);
  if (threads < 2) {  // the export builds a handful of texts as quickly itself
    if (meanwhile) meanwhile();
    return;
  }
  std::atomic<size_t> next{0};
  const auto work = [&texts, &next] {
    // As the build's own thread reads the settings: their base values.
    const claVarSetScope baseValues(0);
    // The words of a site's texts mostly recur: measured once on each thread.
    const claStyledText::SharedWordWidths shared;
    for (size_t first = next.fetch_add(kBatch); first < texts.size(); first = next.fetch_add(kBatch)) {
      for (size_t i = first; i < std::min(first + kBatch, texts.size()); ++i) {
        // A text that fails is tried again on the build's own thread before its page.
        texts[i]->PrepareExport();
      }
    }
  };
  // What runs meanwhile hands work to threads of its own: one processor is left to them while
  // this thread is busy, and this thread takes the place of that helper when it is done. The
  // threads that start, and this one, share the work.
  const size_t helperCount = threads - 1 - (meanwhile && threads > 2 ? 1 : 0);
  // With nothing to run meanwhile, the budget's Run serves it: on a build's crew, when one stands
  // idle, with no threads started for the window.
  if (!meanwhile) {
    budget.Run(helperCount, work);
    return;
  }
  claThreadBudget::Helpers helpers(budget, helperCount, work);
  // The helpers read the texts until they are joined, whatever happens here.
  std::exception_ptr failure;
  try {
    if (meanwhile) meanwhile();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) work();
  helpers.Join();
  if (failure) std::rethrow_exception(failure);
}

std::vector<claItemText*> claItemText::NotBuilt(const std::vector<claItemText*>& items) {
  std::vector<claItemText*> unbuilt;
  for (claItemText* item : items)
    if (item && !item->mText->Initialized && !item->Edit && !item->mText->BlinkTimerIfAny()) unbuilt.push_back(item);
  return unbuilt;
}

void claItemText::ReleaseBuilt(const std::vector<claItemText*>& items) {
  // Freed here, as the parts go out of scope.
  TakeBuilt(items);
}

claItemText::Released claItemText::TakeBuilt(const std::vector<claItemText*>& items) {
  Released out;
  for (claItemText* item : items) {
    // A text opened for editing since holds what the user typed: it stays as it is.
    if (!item->mText->Initialized || item->Edit || item->mText->BlinkTimerIfAny()) continue;
    std::vector<std::unique_ptr<claStyle>>& runs = item->mText->Style;
    for (size_t i = 1; i < runs.size(); ++i) out.runs.push_back(std::move(runs[i]));
    runs.resize(1);
    item->mText->Initialized = false;
    if (!item->mBuiltText.isNull()) out.texts.push_back(std::exchange(item->mBuiltText, QString()));
    item->mBuiltTextLater = false;
    if (auto pieces = item->mText->TakeExportPieces()) out.pieces.push_back(std::move(pieces));
    if (item->mText->HoldsLayout()) out.layouts.push_back(item->mText->TakeLayout());
    if (!item->BufferText.isNull()) out.pictures.push_back(std::exchange(item->BufferText, QImage()));
  }
  return out;
}

void claItemText::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth,
                               qint64 contentHeight) {
  if (!gPreparedExport) {
    // Exported on its own, the item prepares itself.
    if (EditedInWebEditor()) {
      Initialize();
      FetchEditorText();
    }
    PrepareExport();
  }
  const claStyledText* text = PreparedText();
  if (!text) {
    if (mPrepareFailure) std::rethrow_exception(mPrepareFailure);
    throw claException(QStringLiteral("The text of item %1 reached its page unprepared.").arg(Dyn().GetInt(u"Id")));
  }
  if (!Dyn().GetBool(u"RenderAsPicture")) {
    text->ExportPrepared(file, website, contentWidth, contentHeight);
    return;
  }
  ExportPicture(file, website, contentWidth, contentHeight);
}

void claItemText::ExportPicture(claHtmlFile& file, claCreateWebsite& website, qint64 contentWidth,
                                qint64 contentHeight) {
  const double scale = Base() && Base()->IsRetina() ? 2.0 : 1.0;
  const double w = std::min(scale * static_cast<double>(contentWidth), kMaxSide);
  const double h = std::min(scale * static_cast<double>(contentHeight), kMaxSide);
  // A box under one pixel holds no picture: nothing is written for it.
  if (!(w >= 1) || !(h >= 1)) return;
  const int pw = static_cast<int>(w);
  const int ph = static_cast<int>(h);

  // Drawing the text writes its layout: two pages that show one template text, exported side by
  // side, draw it one at a time. Nothing in here waits for a page's turn.
  static std::mutex drawing;
  std::unique_lock drawn(drawing);
  const QString runs = mText->GetStyledText(0, 0);
  const QString alt = claCreateWebsite::GetHtmlString(mText->GetText(0, 0)).replace(QChar(13), QLatin1Char(' '));
  const QByteArray digest = QCryptographicHash::hash(runs.toUtf8(), QCryptographicHash::Md5);
  // The same text at another size or scale is another picture.
  QImage picture = CachedRender(digest, pw, ph, scale);
  if (picture.isNull()) {
    picture = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
      website.ReportError(QStringLiteral("The text of item %1 could not be drawn as a picture of %2 x %3 pixels.")
                              .arg(Dyn().GetInt(u"Id"))
                              .arg(pw)
                              .arg(ph));
      return;
    }
    picture.fill(Qt::transparent);
    {
      claGraphics measure(picture, 1.0);
      mText->CalculateWidth(measure);
    }
    claGraphics g(picture, scale);
    mText->Update(g, 0, 0, static_cast<qint64>(pw / scale), true, 0, 0, 0);
  }
  drawn.unlock();

  const QString baseName = QStringLiteral("renderedText") + QString::number(Dyn().GetInt(u"Id"));
  const QString name = Base() ? Base()->Media().GetUniquePictureName(website, 0, baseName, picture, QStringLiteral("png"))
                              : baseName + QStringLiteral("_1.png");
  const QString path = QDir(website.GetMediaFolder()).filePath(name);
  const QByteArray bytes = claMediaPictureCodec::PictureToBin(picture, QStringLiteral("png"));
  // A file left by an earlier export under the same name may hold another picture: it is replaced
  // unless it holds exactly these bytes.
  const claDate date = Dyn().Lookup(u"ModificationDate", claValue(claDate{})).ToDate();
  const QDateTime when =
      date.seconds > 0 ? QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.seconds * 1000.0)) : QDateTime();
  QString reason;
  if (bytes.isEmpty() || !claSiteFileSync::TryWriteWhenChanged(path, bytes, when, &reason)) {
    website.ReportError(QStringLiteral("The picture \"%1\" of a text could not be written: %2")
                            .arg(QDir::toNativeSeparators(path), reason));
    return;
  }
  StoreRender(digest, pw, ph, scale, picture);

  const QString css = QStringLiteral("width:") + Number(picture.width() / scale) + QStringLiteral("px;\nheight:") +
                      Number(picture.height() / scale) + QStringLiteral("px;");
  const bool absolute = file.UseAbsolutePaths || (file.Page && file.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  const QString from = file.File ? file.File->OutputFile() : QString();
  const QString address = website.GetPathToFile(from, path, absolute, true);
  const QString cls = website.Style->AddStyle(Dyn().GetInt(u"Id"), QStringLiteral("renderedText"), css);
  file.WriteLine(QStringLiteral("<img src=\"") + claCreateWebsite::GetHtmlAddressString(address) +
                 QStringLiteral("\" alt=\"") + alt + QStringLiteral("\" class=\"") + cls + QStringLiteral("\">"));
}
