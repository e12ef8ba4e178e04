#include "claSiteBuild.h"

#include "Multilingual.h"
#include "claAllocator.h"
#include "claBuildInputs.h"
#include "claCodeSnippets.h"
#include "claContentDates.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFileWriter.h"
#include "claFreeAtHome.h"
#include "claHost.h"
#include "claHeldByTarget.h"
#include "claHtmlFile.h"
#include "claItemGallery.h"
#include "claItemGrowth.h"
#include "claItemPicture.h"
#include "claItemSearch.h"
#include "claItemText.h"
#include "claItemWalk.h"
#include "claMainThreadExecutor.h"
#include "claMedia.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPageTurns.h"
#include "claPageArea.h"
#include "claPerformProgress.h"
#include "claPlaceCodeSnippetEngineTextFile.h"
#include "claProject.h"
#include "claQtPool.h"
#include "claServerFileNames.h"
#include "claShowBuildError.h"
#include "claShowMissingValues.h"
#include "claSiteFileSync.h"
#include "claSolvantoInfoFile.h"
#include "claSpace.h"
#include "claStagedWork.h"
#include "claStyle.h"
#include "claStyledText.h"
#include "claStyleJournal.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claTextWindows.h"
#include "claThreadBudget.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A manifest of a site of many thousand files is a few MiB: a larger file there is no manifest.
constexpr qint64 kMostManifestBytes = 64 * 1024 * 1024;

// The manifest's bytes written as a new file `ownFile`, so that the earlier one is not changed
// under its second name; whatever the name named (a link included) goes.
void WriteManifest(const QString& ownFile, const QByteArray& bytes);

// Gives every folder of `top` (itself included) that has no index page an empty index.html, so
// that a server that lists folders (a stock Apache, nginx with autoindex) shows no names there.
// The file has the same bytes and date in every build, so a publish sends it once.
void GuardListings(const QString& top) {
  if (!QFileInfo(top).isDir()) return;
  static const QDateTime kDate(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
  QStringList folders{top};
  for (QDirIterator it(top, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
       it.hasNext();)
    folders << it.next();
  for (const QString& folder : std::as_const(folders)) {
    const QDir dir(folder);
    if (!dir.entryList({QStringLiteral("index.*")}, QDir::Files | QDir::Hidden).isEmpty()) continue;
    // An index page the build's target holds is the folder's index as well.
    const QStringList held = claHeldByTarget::HeldIn(folder);
    if (std::any_of(held.cbegin(), held.cend(), [](const QString& name) { return name.startsWith(u"index.", Qt::CaseInsensitive); }))
      continue;
    claSiteFileSync::WriteWhenChanged(dir.filePath(QStringLiteral("index.html")), QByteArray(), kDate);
  }
}

// In UTC: the date only stamps the file, and a local time would go through the time zone rules
// again for every page written (and could land an hour off in the hour a clock change repeats).
QDateTime ToDateTime(claDate date) { return QDateTime::fromMSecsSinceEpoch(qint64(date.seconds * 1000.0), Qt::UTC); }

// Whether a page after the first takes part in the run: chosen (or a whole-site run), no mere menu
// link to elsewhere, and published (or shown in a preview). Alias pages pass here and are copied
// after the pages.
bool IsSelected(const claPage& page, const claPage* only, bool preview) {
  if (only && only != &page) return false;
  if (page.Dyn().GetBool(u"IsExternalMenuLink")) return false;
  return preview || page.Dyn().GetBool(u"Active");
}

// Whether the run builds the page at `index` of the project's list.
bool IsBuilt(const claProject& project, size_t index, const claPage* only, bool preview) {
  const claPage& page = *project.Page[index];
  if (index == 1) return !only || only == &page;
  return IsSelected(page, only, preview) && page.Dyn().GetString(u"Alias").isEmpty();
}

// What the run prepares of the pages it builds before they are written, found in one walk over
// their items: the text items they export (those of the pages' areas and of the template areas
// these are based on, each once; none of a page whose content is off), and the picture items of the
// pages' own areas, in the order the pages are built. The same walk asks every item it passes
// whether it sets cookies, and keeps the areas where none does: the site's cookie question, which
// every page's notice asks, then does not walk their items again. And it finds the galleries, whose
// picture lists follow their stores here, so that a gallery shown on many pages is only read by
// their exports.
struct ItemsToPrepare {
  std::vector<claItemText*> texts;
  std::vector<char> ownText;        // per text: of the page's own area, not of a template
  std::vector<size_t> pageTextEnd;  // per page built, in build order: where its texts end
  std::vector<const claItemPicture*> pictures;
  std::vector<claItemGallery*> galleries;
  QSet<const claPageArea*> cookieFree;
  // The areas the pages show (their own and the templates these are based on), each once, with
  // the first page that shows it; per page built, where its areas end.
  std::vector<claPageArea*> areas;
  std::vector<size_t> pageAreaEnd;
};

// The frames of a window's areas fitted to their content before any of its pages is exported,
// on the main thread, where the canvas and the edits measure: a page shows each item whole inside
// its area, whether the document's frames were fitted by its edits here or not (a file written by
// a script, or on a machine whose fonts lay the texts out taller). The corrections are written
// into the document as the canvas shows them, in no undo step (claItemGrowth::FitAreas). The
// window's texts are built by then (claItemText::PrepareForExport); the fit measures them side by
// side while the main thread waits for it, so that no drawing of the canvas reads them meanwhile.
// No page is exported meanwhile: the windows come between the pages, and a shared area is
// fitted in the window of the first page that shows it.
class FitFrames : public claMainThreadExecutor {
 public:
  // `ahead`: the items' needs measured before, while the pages before were exported; none when
  // the fit measures as `measure` says.
  FitFrames(claProject& project, std::vector<claPageArea*> areas, claItemGrowth::Measure measure,
            const claItemGrowth::MeasuredSideBySide* ahead = nullptr)
      : mProject(project), mAreas(std::move(areas)), mMeasure(measure), mAhead(ahead) {
    Run();
  }

 protected:
  void Event_RunInMainThread() override {
    // What is measured here (the texts a build of one thread builds as its pages meet them, the
    // kinds measured by their drawing) mostly shares its words.
    const claStyledText::SharedWordWidths shared;
    if (mAhead) claItemGrowth::FitAreas(mProject, mAreas, *mAhead);
    else claItemGrowth::FitAreas(mProject, mAreas, mMeasure);
  }

 private:
  claProject& mProject;
  const std::vector<claPageArea*> mAreas;
  const claItemGrowth::Measure mMeasure;
  const claItemGrowth::MeasuredSideBySide* const mAhead;
};

ItemsToPrepare ItemsToBuild(const claProject& project, const claPage* only, bool preview) {
  ItemsToPrepare out;
  std::unordered_set<const claPageArea*> seen, shown;
  // The type name first: a cast across the libraries compares type names itself, for every item of
  // every page, and nearly all of them are something else.
  // `own`: the page's own area (not a template it is based on), whose pictures are the page's.
  // A group's members are exported with it: its texts are the page's too, and its galleries are
  // synced as any other.
  const std::function<void(claPageItem&, bool, bool)> groupMembers = [&](claPageItem& group, bool texts, bool own) {
    claItemWalk::Each(*group.GroupItems(), [&](claPageItem& member) {
      if (texts && member.Type() == u"Text") {
        if (auto* text = dynamic_cast<claItemText*>(&member)) {
          out.texts.push_back(text);
          out.ownText.push_back(own);
        }
      } else if (member.Type() == u"Gallery") {
        if (auto* gallery = dynamic_cast<claItemGallery*>(&member)) out.galleries.push_back(gallery);
      } else if (member.GroupItems()) {
        groupMembers(member, texts, own);
      }
    });
  };
  const auto walk = [&out, &groupMembers](const claPageArea& area, bool texts, bool own) {
    bool cookies = false;
    for (const auto& space : area.Space)
      claItemWalk::Each(space->Item, [&](claPageItem& each) {
        claPageItem* item = &each;
        if (!cookies) cookies = item->CallUseCookies();
        if (texts && item->Type() == u"Text") {
          if (auto* text = dynamic_cast<claItemText*>(item)) {
            out.texts.push_back(text);
            out.ownText.push_back(own);
          }
        } else if (own && item->Type() == u"Picture") {
          if (const auto* picture = dynamic_cast<const claItemPicture*>(item)) out.pictures.push_back(picture);
        } else if (item->Type() == u"Gallery") {
          if (auto* gallery = dynamic_cast<claItemGallery*>(item)) out.galleries.push_back(gallery);
        } else if (item->GroupItems()) {
          groupMembers(*item, texts, own);
        }
      });
    if (!cookies) out.cookieFree.insert(&area);
  };
  for (size_t i = 1; i < project.Page.size(); ++i) {
    const claPage& page = *project.Page[i];
    if (!IsBuilt(project, i, only, preview)) continue;
    const bool content = !page.Dyn().GetBool(u"DisableContent");
    for (size_t a = 1; a < page.Area.size(); ++a) {
      if (!content) {
        walk(*page.Area[a], false, true);
        if (shown.insert(page.Area[a].get()).second) out.areas.push_back(page.Area[a].get());
        continue;
      }
      // The same walk as the page's rows take, the page's own area first; a chain that comes back
      // to an area ends there.
      const std::vector<claPageArea*> chain = page.Area[a]->TemplateChain();
      for (size_t c = 0; c < chain.size(); ++c) {
        const bool texts = seen.insert(chain[c]).second;
        if (texts || c == 0) walk(*chain[c], texts, c == 0);
        if (shown.insert(chain[c]).second) out.areas.push_back(chain[c]);
      }
    }
    out.pageTextEnd.push_back(out.texts.size());
    out.pageAreaEnd.push_back(out.areas.size());
  }
  return out;
}

// The folders of the pages to build (`built`, in build order), made by every thread that calls
// Make, each taking the next few pages until none is left or one cannot be named.
struct PageFolders {
  const claCreateWebsite& website;
  std::vector<const claPage*> built;
  std::atomic<size_t> next{0};
  std::atomic<bool> unnamed{false};

  explicit PageFolders(const claCreateWebsite& w) : website(w) {}
  void Make() {
    constexpr size_t kShare = 16;
    while (!unnamed.load(std::memory_order_relaxed)) {
      const size_t begin = next.fetch_add(kShare);
      if (begin >= built.size()) return;
      try {
        for (size_t i = begin; i < std::min(begin + kShare, built.size()) && !unnamed.load(std::memory_order_relaxed); ++i)
          website.GetFileOfPage(built[i]);
      } catch (const std::exception&) {
        unnamed.store(true);
      }
    }
  }
};

// What the first pass fixes for the pages, in the order they are built: the items to prepare and
// the windows their texts are cut into. The pages only read it.
struct FirstPassTables {
  ItemsToPrepare prepared;
  std::vector<claTextWindows::Window> windows;
};

}  // namespace

// The state of one round: its context's helpers and where the pages stand.
struct claSiteBuild::Round {
  claProject& project;
  claCreateWebsite& website;
  const bool singlePage;
  const bool oneThread;  // Workers::OneThread: nothing of the run leaves the build's thread
  const Readers readers;  // where the frames are fitted (Request::readers)
  // The pages' files are written on threads of their own while the next page is built; a build of
  // one page writes it itself, as quickly. Nothing else of the run reads them from the disk before
  // the writer has finished: the alias copies, the manifest and a cancelled run's clean-up all come
  // after it.
  std::optional<claFileWriter> writer;
  // The pictures, decoded, scaled and encoded on the pool while the pages are written, in the
  // order the pages meet them.
  claItemPicture::PreparedRenderings pictures;
  // Made by the first pass; none after it changes them.
  std::optional<const FirstPassTables> tables;
  size_t window = 0;                  // the next window to build the texts of
  size_t pagesBuilt = 0;              // in build order
  std::vector<claItemText*> release;  // the window's own texts, let go once its pages are written
  // By text: whether it is among `release`, which a page side by side lets go of once it is written.
  std::vector<char> releasable;
  // The texts of the window before are freed on a thread of their own while the pages go on; one
  // window's at a time, and all of them before the round ends. Those a page's thread built ahead
  // go back to it instead (claFreeAtHome): `builtBy`, for the window whose pages are exported.
  std::thread freeing;
  std::unordered_map<const claItemText*, claFreeAtHome::HomeRef> builtBy;

  Round(claProject& p, claCreateWebsite& w, bool onePage, bool alone, Readers r)
      : project(p), website(w), singlePage(onePage), oneThread(alone), readers(r), pictures(w) {}
  ~Round() {
    if (freeing.joinable()) freeing.join();
    // What the pages' threads sent back to this one, which may live on after the build.
    claFreeAtHome::Drain();
  }

  void LetGo() {
    if (freeing.joinable()) freeing.join();
    // A page's few texts go at once: a thread would cost more than freeing them.
    if (singlePage || oneThread) {
      claItemText::ReleaseBuilt(release);
    } else if (!release.empty()) {
      auto parts = std::make_shared<claItemText::Released>(SendHome(release));
      try {
        freeing = std::thread([parts = std::move(parts)]() mutable { parts.reset(); });
      } catch (...) {
        // No thread to be had now (refused, or no memory for its start): the texts went here,
        // with the task that was to free them.
      }
    }
    release.clear();
  }

  // The texts of the page at `page` (in build order) that its window built for it alone, taken out
  // of their items to be freed.
  claItemText::Released TakeOwnTexts(size_t page) const {
    const ItemsToPrepare& prepared = tables->prepared;
    std::vector<claItemText*> own;
    if (page < prepared.pageTextEnd.size())
      for (size_t t = page ? prepared.pageTextEnd[page - 1] : 0; t < prepared.pageTextEnd[page]; ++t)
        if (t < releasable.size() && releasable[t]) own.push_back(prepared.texts[t]);
    return SendHome(own);
  }

  // Takes what `texts` built out of them: the parts a page's thread built ahead are sent back to
  // that thread to be freed there; the others are answered, for the caller to free.
  claItemText::Released SendHome(const std::vector<claItemText*>& texts) const {
    if (builtBy.empty()) return claItemText::TakeBuilt(texts);
    std::vector<claItemText*> unknown;
    std::vector<std::pair<const claFreeAtHome::Home*, claItemText*>> homed;
    for (claItemText* text : texts) {
      const auto it = builtBy.find(text);
      if (it == builtBy.end() || !it->second) unknown.push_back(text);
      else homed.emplace_back(it->second.get(), text);
    }
    std::stable_sort(homed.begin(), homed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t begin = 0; begin < homed.size();) {
      size_t end = begin;
      std::vector<claItemText*> group;
      while (end < homed.size() && homed[end].first == homed[begin].first) group.push_back(homed[end++].second);
      claFreeAtHome::SendValue(builtBy.at(group.front()), claItemText::TakeBuilt(group));
      begin = end;
    }
    return claItemText::TakeBuilt(unknown);
  }

  // What the window at `at` prepares: its texts, those of its pages' own areas, and the areas whose
  // frames it fits; none past the last window.
  struct Parts {
    std::vector<claItemText*> texts, own;
    std::vector<claPageArea*> areas;
  };
  Parts PartsOf(size_t at) const {
    Parts parts;
    const ItemsToPrepare& prepared = tables->prepared;
    if (at >= tables->windows.size()) return parts;
    const claTextWindows::Window& w = tables->windows[at];
    parts.texts.assign(prepared.texts.begin() + qsizetype(w.textBegin), prepared.texts.begin() + qsizetype(w.textEnd));
    for (size_t t = w.textBegin; t < w.textEnd; ++t)
      if (prepared.ownText[t]) parts.own.push_back(prepared.texts[t]);
    const size_t areaBegin = w.pageBegin ? prepared.pageAreaEnd[w.pageBegin - 1] : 0;
    const size_t areaEnd = w.pageEnd ? prepared.pageAreaEnd[w.pageEnd - 1] : 0;
    parts.areas.assign(prepared.areas.begin() + qsizetype(areaBegin), prepared.areas.begin() + qsizetype(areaEnd));
    return parts;
  }

  // Marks the texts of the window at `at` that its pages let go of as they are written (`own`, as
  // NotBuilt named them). Only the window's own entries change: the pages of the window before may
  // read theirs meanwhile.
  void MarkReleasable(size_t at, const std::vector<claItemText*>& own) {
    if (oneThread || singlePage || at >= tables->windows.size()) return;
    const ItemsToPrepare& prepared = tables->prepared;
    releasable.resize(prepared.texts.size(), 0);
    const std::unordered_set<const claItemText*> unbuilt(own.begin(), own.end());
    const claTextWindows::Window& w = tables->windows[at];
    for (size_t t = w.textBegin; t < w.textEnd; ++t) releasable[t] = unbuilt.count(prepared.texts[t]) != 0;
  }

  // Builds the next window's texts, with `meanwhile` on this thread while they are built, then
  // fits the frames of the window's areas to their content (FitFrames).
  void NextWindow(const std::function<void()>& meanwhile) {
    LetGo();
    Parts parts = PartsOf(window);
    MarkReleasable(window, release = claItemText::NotBuilt(parts.own));
    if (window < tables->windows.size()) ++window;
    if (!oneThread) {
      claItemText::PrepareForExport(parts.texts, meanwhile);
    } else if (meanwhile) {
      // Each text is built by its export, when its page meets it.
      meanwhile();
    }
    Fit(std::move(parts.areas), nullptr);
  }

  // The next window prepared while the pages of the window before it are exported, so that no
  // processor waits between the windows: its texts built and its items measured by the pages'
  // threads between their pages (each share as PrepareForExport and MeasuredSideBySide do it,
  // so the texts and needs are the ones those make), and its frames fitted by the build's thread
  // (FitAhead) while the others export pages. None of the window before's pages reads what it
  // touches: its own areas' texts and items, and the templates no page before it shows.
  struct Ahead {
    std::vector<claItemText*> release;  // as Round::release, for the window
    std::vector<claItemText*> texts;    // the window's texts nobody has built yet
    std::vector<claPageArea*> areas;
    std::optional<claItemGrowth::MeasuredSideBySide> measured;
    std::optional<claStagedWork> work;
    std::vector<claFreeAtHome::HomeRef> builtBy;  // by text: the thread that built it
  };
  // The work of the next window, for the pages' threads to share; none after the last window.
  std::unique_ptr<Ahead> PrepareAhead() {
    if (oneThread || singlePage || window >= tables->windows.size()) return nullptr;
    auto ahead = std::make_unique<Ahead>();
    Parts parts = PartsOf(window);
    MarkReleasable(window, ahead->release = claItemText::NotBuilt(parts.own));
    // Those PrepareForExport would build: the texts being edited are left to the build's thread.
    ahead->texts = claItemText::NotBuilt(parts.texts);
    ahead->areas = std::move(parts.areas);
    ahead->measured.emplace(claItemGrowth::ItemsOf(ahead->areas), claItemGrowth::MeasuredSideBySide::Later{});
    ahead->builtBy.resize(ahead->texts.size());
    // Small shares: a page's thread that takes one keeps its page waiting no longer than that.
    constexpr size_t kShare = 16;
    Ahead& a = *ahead;
    std::vector<claStagedWork::Stage> stages;
    stages.push_back({a.texts.size(), kShare, [&a](size_t begin, size_t end) {
                        // As the build's own thread reads the settings: their base values.
                        const claVarSetScope baseValues(0);
                        const claStyledText::SharedWordWidths shared;
                        // A text that fails is tried again on the build's own thread before its page.
                        const claFreeAtHome::HomeRef here = claFreeAtHome::Here();
                        for (size_t i = begin; i < end; ++i) {
                          a.texts[i]->PrepareExport();
                          a.builtBy[i] = here;
                        }
                      }});
    // The needs are measured from the texts built.
    stages.push_back({a.measured->Items(), kShare, [&a](size_t begin, size_t end) { a.measured->Measure(begin, end); }});
    ahead->work.emplace(std::move(stages));
    return ahead;
  }
  // On the build's thread, while the pages of the window before are exported: what no page's
  // thread took of the work, then the fit of the frames.
  void FitAhead(Ahead& ahead) {
    ahead.work->Finish();
    Fit(ahead.areas, &*ahead.measured);
  }
  // Once the pages of the window before are written: the window prepared ahead is the one whose
  // pages come next.
  void Adopt(Ahead& ahead) {
    LetGo();
    release = std::move(ahead.release);
    builtBy.clear();
    for (size_t i = 0; i < ahead.texts.size(); ++i) builtBy.emplace(ahead.texts[i], std::move(ahead.builtBy[i]));
    ++window;
  }

  // The frames of `areas` fitted to their content where the document's readers allow it, with
  // the needs measured `ahead`, or measured by the fit.
  void Fit(std::vector<claPageArea*> areas, const claItemGrowth::MeasuredSideBySide* ahead) {
    const claItemGrowth::Measure measure = oneThread ? claItemGrowth::Measure::OnThisThread : claItemGrowth::Measure::SideBySide;
    if (areas.empty()) {
    } else if (readers == Readers::BuildOnly) {
      const claStyledText::SharedWordWidths shared;
      if (ahead) claItemGrowth::FitAreas(project, areas, *ahead);
      else claItemGrowth::FitAreas(project, areas, measure);
    } else {
      const FitFrames fitted(project, std::move(areas), measure, ahead);
    }
  }
};

claSiteBuild::claSiteBuild(claProject& project, Request request, claPerformProgress* progress)
    : mProject(project), mRequest(std::move(request)), mProgress(progress) {}

claSiteBuild::~claSiteBuild() = default;

claSiteBuild::Result claSiteBuild::Run() {
  claAllocator::ForManyThreads();
  // Every setting read during the run yields its base value; the variant set is the thread's own,
  // so the editor of another window keeps its set meanwhile.
  claVarSetScope baseValues(0);
  Result result;
  if (!claQtPool::Settle() && !claQtPool::HasLastResort()) {
    // Nothing is written yet: the system's refusal, as a full disk's, and no fault of the program.
    result.ending = Ending::Refused;
    result.failure = Multilingual::GetString(QStringLiteral("BuildErrorNoThread"));
    if (mRequest.discard) mRequest.discard();
    if (mRequest.refusal == Refusal::Shown) {
      const claShowBuildError shown(nullptr, result.failure,
                                    Multilingual::GetString(QStringLiteral("BuildErrorNoThreadExplanation")), false);
    }
    return result;
  }
  try {
    if (!mProgress) throw claNilObjectException(QStringLiteral("The site build has no progress record."));
    const QString site = mProject.File.isEmpty() ? QString() : QFileInfo(mProject.File).absoluteFilePath();
    mContentDates = std::make_shared<claContentDates>(claContentDates::DefaultStore(), site, mRequest.kind,
                                                      QFileInfo(mRequest.folder).absoluteFilePath(), mRequest.wallClock);
    // A folder built into before holds the former dates too, so that a memo lost or never written
    // costs no date of a file whose content stayed.
    if (QFile former(QDir(mRequest.target.isEmpty() ? mRequest.folder : mRequest.target).filePath(claServerFileNames::kManifest));
        former.size() <= kMostManifestBytes && former.open(QIODevice::ReadOnly)) {
      claSolvantoInfoFile target;
      target.SetData(QString::fromUtf8(former.read(kMostManifestBytes)));
      mContentDates->UseTarget(target);
    }
    // The first round collects the settings the site lacks instead of asking for each where it is
    // met; the user fills them all in one sheet, and a second round builds with them. A site that
    // lacks nothing is built once.
    for (int round = 0; round < 2; ++round) {
      RoundEnd end;
      try {
        end = BuildRound(round == 0);
      } catch (const OneAfterTheOther&) {
        // A page met a question (or the like) while others were exported beside it: what the
        // round wrote goes, and the round is built again, one page after the other, asking it.
        if (mWebsite) mWebsite->DeleteOwnOutput();
        mWebsite.reset();
        mPagesSideBySide = false;
        --round;
        continue;
      }
      switch (end) {
        case RoundEnd::Built:
          // A memo that cannot be written leaves the next build the dates the target holds: the
          // site is built all the same, and the user is told once why the dates are the target's.
          if (QString why; !mContentDates->Save(&why) && mWebsite)
            mWebsite->ReportWarning(Multilingual::GetString(QStringLiteral("BuildWarningDatesMemo"),
                                                            QDir::toNativeSeparators(claContentDates::DefaultStore()), why));
          mContentDates->WaitTillPast();
          result.ending = Ending::Built;
          result.website = std::move(mWebsite);
          return result;
        case RoundEnd::Cancelled:
          mWebsite.reset();
          result.ending = Ending::Cancelled;
          return result;
        case RoundEnd::AskAgain:
          break;
      }
    }
    // The second round collects nothing, so it never asks again.
    throw claException(QStringLiteral("The site build asked for missing settings twice."));
  } catch (const claFileSystemException& refusal) {
    // The disk, not the program: the run is refused with the system's reason, and a site half
    // written onto a full disk goes, with the earlier files put back in its place.
    if (mWebsite) mWebsite->DeleteOwnOutput();
    mWebsite.reset();
    result.ending = Ending::Refused;
    result.failure = refusal.Message();
    if (mRequest.discard) mRequest.discard();
    if (mRequest.refusal == Refusal::Shown) TellRefusal(refusal.Message());
  } catch (const std::bad_alloc&) {
    // Memory that ran out is the machine's, as a full disk is: told as such, never as a fault of
    // the program, and nothing of the run is kept. What the run wrote goes only while Qt's file
    // code can still be trusted; a build folder of the run's own goes with its caller.
    claOutOfMemory::NoteShort();
    if (mWebsite && !claOutOfMemory::InLibrary()) mWebsite->DeleteOwnOutput();
    mWebsite.reset();
    result.ending = Ending::Refused;
    result.failure = claOutOfMemory::NoMemoryText();
    if (mRequest.discard) mRequest.discard();
    if (mRequest.refusal == Refusal::Shown) {
      const claShowBuildError shown(nullptr, result.failure, claOutOfMemory::NoMemoryExplanation(), false);
    }
  } catch (const std::exception& error) {
    // Every failure of the program's own and of the library: one report, and the output stays for
    // the user to look at.
    if (mWebsite) mWebsite->KeepOutput();
    mWebsite.reset();
    result.ending = Ending::Failed;
    const auto* own = dynamic_cast<const claException*>(&error);
    result.failure = own ? own->Message() : QString::fromUtf8(error.what());
    Host().ProgramError(Multilingual::GetString(QStringLiteral("ProjectBuildException")));
  }
  return result;
}

claSiteBuild::RoundEnd claSiteBuild::BuildRound(bool collect) {
  Began(Step::Round);
  mProgress->Maximum = std::max<qint64>(qint64(mProject.Page.size()) - 1, 0);
  mProgress->Value = 0;
  mWebsite.reset();
  mWebsite = std::make_unique<claCreateWebsite>(&mProject, mRequest.folder, mRequest.kind);
  claCreateWebsite& w = *mWebsite;
  w.UseContentDates(mContentDates);
  // Every text is measured and named by the fonts the system offers: they are read before any page.
  if (!w.Preview) w.Inputs().FontSystem();
  w.CollectMissingValues = collect;
  for (auto it = mAnswered.cbegin(); it != mAnswered.cend(); ++it) w.SetLastBuildErrorData(it.key(), it.value());
  mProject.StoreProducts.reset();

  const claDynamicVariables& d = mProject.Dyn();
  // Pages built by another version of the program differ: the run dates them as changed now,
  // and their files too, even where this version happens to write the bytes the memo holds.
  if (d.GetString(u"SolvantoVersion") != Host().ShortVersion()) {
    w.MoveProjectModificationDate(claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
    mContentDates->CountEveryContentChanged();
  }
  if (d.GetBool(u"IncludeStats") && !w.Preview) mProject.ExportStats(nullptr, w, false);

  Round round(mProject, w, mRequest.only != nullptr, mRequest.workers == Workers::OneThread, mRequest.readers);
  if (round.oneThread || round.singlePage) mPagesSideBySide = false;
  FirstPass(round);
  if (!Pages(round)) return Cancel(round);
  StyleSheet(round);
  SiteFiles(round);
  if (!AliasCopies(round)) return Cancel(round);

  if (w.CollectMissingValues && !w.MissingValues().empty()) {
    const claShowMissingValues ask(&w);
    if (!ask.Confirmed) return Cancel(round);
    mAnswered = w.AllLastBuildErrorData();
    // The next round starts from what the folder held before this one.
    w.DeleteOwnOutput();
    return RoundEnd::AskAgain;
  }

  if (!w.Preview) {
    Began(Step::Manifest);
    Manifest(w);
  }
  // Kept after the manifest: one the disk refuses takes the round's files with it.
  w.KeepOutput();
  return RoundEnd::Built;
}

void claSiteBuild::TellRefusal(const QString& reason) {
  const claShowBuildError shown(nullptr, reason, Multilingual::GetString(QStringLiteral("BuildErrorFileSystem")), false);
}

void claSiteBuild::Began(Step step) {
  if (mRequest.stepStarted) mRequest.stepStarted(step);
}

claSiteBuild::RoundEnd claSiteBuild::Cancel(Round& round) {
  if (round.writer) round.writer->Wait();
  round.website.DeleteOwnOutput();
  return RoundEnd::Cancelled;
}

// Everything the pages would otherwise stop for, made before the first: the run's page tables, the
// pictures started on the pool, the cookie walk and the pages' folders, on this thread while the
// first window's texts are built on every processor.
void claSiteBuild::FirstPass(Round& round) {
  Began(Step::FirstPass);
  claCreateWebsite& w = round.website;
  const qint64 pages = qint64(mProject.Page.size()) - 1;
  // The pages' folders, made before the pages rather than one by one between them, where each
  // waited on the file system's locks that the writer's threads hold for the files they create:
  // by two threads of their own from the start of the pass (the folders share a parent, whose
  // lock more would only wait on), which this thread joins once its own part is done. Each folder
  // is made once, by whichever thread asks first (a page's export asks too). Taken in build order,
  // and none handed out once a page's file cannot be named: the page loop meets that page and
  // reports it in its turn (a failed run's folders go with its output).
  PageFolders folders(w);
  std::optional<claThreadBudget::Helpers> folderHelper;
  if (!round.singlePage && !round.oneThread && pages > 1) {
    for (size_t i = 1; i < mProject.Page.size(); ++i)
      if (IsBuilt(mProject, i, mRequest.only, w.Preview)) folders.built.push_back(mProject.Page[i].get());
    folderHelper.emplace(claThreadBudget::Process(), 2, [&folders] { folders.Make(); });
    round.writer.emplace(claFileWriter::ThreadsForBuild());
    if (mRequest.fileWritten)
      round.writer->TellWritten([told = mRequest.fileWritten, root = QDir(w.GetProjectFolder())](const QString& file) {
        const QString relative = root.relativeFilePath(file);
        if (relative.isEmpty() || relative.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(relative)) return;
        told(relative, QFileInfo(file).size());
      });
  }
  FirstPassTables tables{.prepared = ItemsToBuild(mProject, mRequest.only, w.Preview)};
  for (claItemGallery* gallery : tables.prepared.galleries) gallery->SyncList();
  w.CookieFreeAreas = std::move(tables.prepared.cookieFree);
  tables.windows = claTextWindows::Cut(tables.prepared.pageTextEnd, mRequest.windowTexts);
  // The web text editor's answer is waited for here, once for a text that many pages show.
  for (claItemText* text : tables.prepared.texts)
    if (text->EditedInWebEditor()) {
      text->Initialize();
      text->FetchEditorText();
    }
  round.tables.emplace(std::move(tables));
  round.NextWindow([&] {
    if (!round.oneThread)
      for (const claItemPicture* item : round.tables->prepared.pictures) round.pictures.Start(*item);
    w.Pages();
    // The stamp every page document links its style sheet with, fixed before any page reads it.
    w.GetCdateParam();
    // A one-page preview leaves the cookie walk to the page's notice.
    if (!round.singlePage) w.ProjectUsesCookies();
    folders.Make();
  });
  if (folderHelper) folderHelper->Join();
}

// Answers false when the user cancelled the run meanwhile.
bool claSiteBuild::Pages(Round& round) {
  Began(Step::Pages);
  const claItemText::PreparedExportScope textsPrepared;
  claCreateWebsite& w = round.website;
  claPage* const only = mRequest.only;
  const qint64 pages = qint64(mProject.Page.size()) - 1;
  claPage* first = pages >= 1 ? mProject.Page[1].get() : nullptr;
  if (first && (!only || only == first)) BuildPage(round, *first);
  if (w.CancelBuild) return false;
  mProgress->Value = 1;
  mProject.Media().ResetMemory();

  std::vector<qint64> rest;
  for (qint64 i = 2; i <= pages; ++i) {
    const claPage& page = *mProject.Page[size_t(i)];
    if (IsSelected(page, only, w.Preview) && page.Dyn().GetString(u"Alias").isEmpty()) rest.push_back(i);
  }
  if (round.writer && mPagesSideBySide && rest.size() > 1) {
    if (!PagesSideBySide(round, rest)) return false;
  } else {
    for (const qint64 i : rest) {
      BuildPage(round, *mProject.Page[size_t(i)]);
      if (w.CancelBuild) return false;
      mProgress->Value = i;
      mProject.Media().ResetMemory();
      QThread::yieldCurrentThread();
    }
  }
  mProgress->Value = pages;
  round.LetGo();
  claFreeAtHome::Drain();
  if (round.writer) round.writer->Finish();
  return true;
}

void claSiteBuild::PrepareTexts(Round& round, size_t page) {
  // The page's texts that its window has not made (all of them on one thread, those being edited,
  // those that failed), made now: the page's export only reads them.
  const ItemsToPrepare& prepared = round.tables->prepared;
  if (page >= prepared.pageTextEnd.size()) return;
  const size_t textEnd = prepared.pageTextEnd[page];
  for (size_t t = page ? prepared.pageTextEnd[page - 1] : 0; t < textEnd; ++t) prepared.texts[t]->PrepareExport();
}

void claSiteBuild::BuildPage(Round& round, claPage& page) {
  if (round.window == 0 || round.pagesBuilt == round.tables->windows[round.window - 1].pageEnd) round.NextWindow({});
  PrepareTexts(round, round.pagesBuilt);
  claCreateWebsite& w = round.website;
  // A commit that finds a name of the page taken meanwhile by another text (only pages exported side
  // by side can meet that) refuses the journal: the page is exported again against the registry as
  // it now stands, and that journal, with no commit between, is kept.
  std::optional<claTextFile> file;
  std::optional<claHtmlFile> html;
  for (int attempt = 0;; ++attempt) {
    const std::unique_ptr<claStyleJournal> styles = ExportPage(round, page, file, html);
    if (w.Style->Commit(*styles) == claStylesheets::CommitEnd::Committed) break;
    if (attempt > 0) throw claException(QStringLiteral("The styles of a page could not be committed."));
  }
  ExportFile(round, page, *file, *html);
}

// The page registers its styles in a journal of its own, committed into the run's registry when
// the page is done.
std::unique_ptr<claStyleJournal> claSiteBuild::ExportPage(Round& round, claPage& page, std::optional<claTextFile>& file,
                                                          std::optional<claHtmlFile>& html, bool hold) {
  claCreateWebsite& w = round.website;
  html.reset();
  file.emplace(w.GetFileOfPage(&page), ToDateTime(w.PageModificationDate(page)), mProject.GetCodeFileEncoding(),
               round.writer ? &*round.writer : nullptr);
  html.emplace(&*file, &page, &mProject);
  auto styles = std::make_unique<claStyleJournal>(*w.Style);
  const claStylesheets::JournalScope scope(*w.Style, *styles);
  page.Export(*html, w);
  if (hold) {
    // Its file's own styles (the cookie notice's) follow the page's in the journal, as they
    // follow them in the registry when the file is made after the commit.
    file->HoldUntilReleased();
    ComposeFile(round, page, *file, *html);
  }
  return styles;
}

void claSiteBuild::ExportFile(Round& round, claPage& page, claTextFile& file, claHtmlFile& html) {
  ComposeFile(round, page, file, html);
  PageWritten(round);
}

void claSiteBuild::ComposeFile(Round& round, claPage& page, claTextFile& file, claHtmlFile& html) {
  claCreateWebsite& w = round.website;
  if (!round.singlePage) {
    // The user's snippets belong into the published page only; the code view places them itself.
    file.PlaceCodeSnippetsEngine = std::make_unique<claPlaceCodeSnippetEngineTextFile>(&file, &w);
    file.PlaceCodeSnippetsEngine->Snippet = &page.Snippets().Snippet;
  }
  html.ExportFile(w);
}

void claSiteBuild::PageWritten(Round& round) {
  ++round.pagesBuilt;
  // A page that could not be written ends the run as the failed write of a page always did.
  if (round.writer && round.writer->Failed()) round.writer->Finish();
}

// A page exported side by side and not yet committed: its file, made to its last byte and held,
// and its styles. The file goes before the document that writes into it.
struct claSiteBuild::HeldPage {
  std::optional<claTextFile> file;
  std::optional<claHtmlFile> html;
  std::unique_ptr<claStyleJournal> styles;
  // The registry's refusals when the export began: a class an item keeps for the run (a memo of
  // its thread) may come from a page on the same thread that was refused after it was kept.
  quint64 refusedBefore = 0;
  claItemText::Released texts;    // its own texts, let go once it is written
  bool merged = false;            // its styles committed ahead of its turn
  std::exception_ptr mergeError;  // what that commit threw, the page's failure in its turn
  // A page of a run that stopped before its turn came makes no file at all.
  void Drop() {
    if (file) file->Discard();
  }
};

// The pages after the first, a window of texts at a time, each window's pages exported side by
// side on the processors and committed in page order: each page hands its commit over
// (claPageTurns) for its styles, its file and whatever else depends on the pages before it, and its
// thread goes on with the next page. Answers false when the user cancelled the run meanwhile;
// throws the failure of the first page in page order that failed.
bool claSiteBuild::PagesSideBySide(Round& round, const std::vector<qint64>& pages) {
  claCreateWebsite& w = round.website;
  const std::vector<claTextWindows::Window>& windows = round.tables->windows;
  // Pages held for their commit hold their whole files: a few per thread keep every thread busy
  // while a slow page is exported, and no more.
  const size_t ahead = size_t(std::max(claThreadBudget::Process().Threads(), 1)) * 4;
  // The pages' threads, started once for every window: a window costs no thread starts, and they
  // sleep, holding none of the budget, while the next window's frames are fitted.
  claThreadBudget::Crew crew(claThreadBudget::Process(), size_t(std::max(claThreadBudget::Process().Threads(), 1)) - 1);
  const std::thread::id builder = std::this_thread::get_id();
  for (size_t at = 0; at < pages.size();) {
    // A window not prepared while the pages before it were exported (the first window after the
    // start page) is prepared now.
    if (round.window == 0 || round.pagesBuilt == windows[round.window - 1].pageEnd) round.NextWindow({});
    size_t count = pages.size() - at;
    if (round.window >= 1 && windows[round.window - 1].pageEnd > round.pagesBuilt)
      count = std::min(count, windows[round.window - 1].pageEnd - round.pagesBuilt);
    // What the window's texts left to the build's thread, before the pages read them side by side.
    for (size_t k = 0; k < count; ++k) PrepareTexts(round, round.pagesBuilt + k);
    // The next window's texts and measures are shared out to this window's page threads, and its
    // frames fitted by this thread, while the window's pages are exported. Ends with the round,
    // whichever way it ends: its destructor waits for shares on their way.
    const std::unique_ptr<Round::Ahead> nextWindow = at + count < pages.size() ? round.PrepareAhead() : nullptr;
    std::exception_ptr aheadFailure;

    const size_t firstNumber = round.pagesBuilt;
    claPageTurns turns(firstNumber, ahead);
    // The styles of the pages handed over in a row go into the registry under one hold of it.
    std::optional<claStylesheets::CommitHold> hold;
    turns.MergeRuns([&hold, &w] { hold.emplace(*w.Style); }, [&hold] { hold.reset(); });
    std::atomic<size_t> next{0};
    std::atomic<bool> oneAfterTheOther{false};
    const auto work = [&] {
      claVarSetScope baseValues(0);
      const claItemText::PreparedExportScope textsPrepared;
      // A thread takes its pages in page order, so what its memos hold came from pages before.
      const claRunCache::PageMemos memos;
      if (nextWindow && std::this_thread::get_id() == builder) {
        // The fit comes before this thread's pages: the next window's pages wait for it alone.
        try {
          round.FitAhead(*nextWindow);
        } catch (...) {
          aheadFailure = std::current_exception();
          turns.Stop();
          return;
        }
      }
      for (;;) {
        // The next window's shares first: its fit, on the build's thread, waits for them.
        if (nextWindow)
          while (nextWindow->work->HelpOnce()) {
          }
        const size_t k = next.fetch_add(1);
        if (k >= count) return;
        const size_t number = firstNumber + k;
        // What this thread made and others finished with (its pages, the texts it built ahead).
        claFreeAtHome::Drain();
        try {
          turns.AwaitRoom(number);
          const claPageTurns::Page current(turns, number);
          const claMedia::PagePictures pictures(mProject.Media());
          ExportSideBySide(round, *mProject.Page[size_t(pages[at + k])], turns);
          mProgress->Value = pages[at + k];
        } catch (const claPageTurns::Stopped&) {
          return;
        } catch (const claPageTurns::OneThreadNeeded&) {
          oneAfterTheOther = true;
          turns.Stop();
          return;
        }
      }
    };
    // The pages' threads come from the budget the galleries' renderings share; `work` catches
    // what its pages throw, so the threads that started finish the pages between them.
    crew.Run(count - 1, work);
    claFreeAtHome::Drain();
    if (aheadFailure) std::rethrow_exception(aheadFailure);
    if (oneAfterTheOther) throw OneAfterTheOther{};
    if (const std::exception_ptr failure = turns.Failure()) {
      try {
        std::rethrow_exception(failure);
      } catch (const claPageTurns::OneThreadNeeded&) {
        throw OneAfterTheOther{};
      }
    }
    if (w.CancelBuild) return false;
    if (nextWindow) round.Adopt(*nextWindow);
    at += count;
  }
  return true;
}

void claSiteBuild::ExportSideBySide(Round& round, claPage& page, claPageTurns& turns) {
  claCreateWebsite& w = round.website;
  // The page is freed on this thread, which made it, whichever thread commits it.
  const claFreeAtHome::HomeRef home = claFreeAtHome::Here();
  const auto held = std::make_shared<HeldPage>();
  const auto drop = [held] { held->Drop(); };
  // The page's file is made up to its last byte before the page's turn; the writer gets it then.
  try {
    held->refusedBefore = w.Style->RefusedJournals();
    held->styles = ExportPage(round, page, held->file, held->html, true);
  } catch (const claPageTurns::Stopped&) {
    held->Drop();
    throw;
  } catch (const claPageTurns::OneThreadNeeded&) {
    held->Drop();
    throw;
  } catch (...) {
    // As one page after the other: the failure counts in the page's turn, after what the page
    // kept for it, and its file is left empty only then.
    const std::exception_ptr error = std::current_exception();
    turns.Finished(
        [held, error] {
          claPageTurns::Commit();
          held->html.reset();
          held->file.reset();
          std::rethrow_exception(error);
        },
        drop);
    return;
  }
  // A page before it took a name it found free, or was refused itself after this page read what it
  // kept: the page is exported again in its turn.
  const auto commitStyles = [&w, held] {
    return w.Style->RefusedJournals() == held->refusedBefore &&
           w.Style->Commit(*held->styles) == claStylesheets::CommitEnd::Committed;
  };
  const auto merge = [held, commitStyles] {
    try {
      held->merged = commitStyles();
    } catch (...) {
      held->mergeError = std::current_exception();
    }
    return held->merged;
  };
  const auto commit = [this, &round, &page, &w, &turns, home, held, commitStyles] {
    if (held->mergeError) std::rethrow_exception(held->mergeError);
    if (w.CancelBuild) {
      held->Drop();
      turns.Stop();
      return;
    }
    // In its turn, with the pages before it committed, the page is exported again as one page
    // after the other would export it.
    if (!held->merged && !commitStyles()) {
      claPageTurns::Discard();
      held->Drop();
      held->styles = ExportPage(round, page, held->file, held->html, true);
      if (w.Style->Commit(*held->styles) != claStylesheets::CommitEnd::Committed)
        throw claException(QStringLiteral("The styles of a page could not be committed."));
    }
    claPageTurns::Commit();
    held->file->Release();
    // Nothing of the page is needed once its file is with the writer: its document and styles,
    // and the texts of its own area that its window built (no other page exports them), which
    // would otherwise stay until the window's last page is written.
    held->texts = round.TakeOwnTexts(round.pagesBuilt);
    claFreeAtHome::Send(home, held);
    PageWritten(round);
  };
  turns.Finished(
      [commit] {
        try {
          commit();
        } catch (const claPageTurns::OneThreadNeeded&) {
          throw;
        } catch (...) {
          // As one page after the other: what the page kept counts before its failure.
          claPageTurns::Commit();
          throw;
        }
      },
      drop, merge);
}

void claSiteBuild::StyleSheet(Round& round) {
  Began(Step::StyleSheet);
  claCreateWebsite& w = round.website;
  mProgress->Maximum = 0;
  if (w.StyleFile->TakesUtf8()) w.StyleFile->WriteUtf8(w.Style->ExportStyleUtf8());
  else w.StyleFile->Write(w.Style->ExportStyle());
  w.StyleFile->Write(mProject.EmbeddedFonts().Export(w));
  w.StyleFile->Close();
}

void claSiteBuild::SiteFiles(Round& round) {
  Began(Step::SiteFiles);
  claCreateWebsite& w = round.website;
  const claDynamicVariables& d = mProject.Dyn();
  if (mProject.StoreProducts) mProject.MergeStoreProducts(w);
  claItemSearch::ExportSearchIndex(w);
  if (!w.Preview && d.GetBool(u"RobotsTxtCreate")) mProject.ExportRobotsTxt(w);
  if (!w.Preview && d.GetBool(u"SitemapXmlCreate")) mProject.ExportSitemapXml(w);
  if (!w.Preview) {
    GuardListings(w.GetSupportFolder());
    GuardListings(QDir(w.GetProjectFolder()).filePath(mProject.GetMediaFolderName()));
  }
}

// Answers false when the user cancelled the run meanwhile.
bool claSiteBuild::AliasCopies(Round& round) {
  Began(Step::AliasCopies);
  claCreateWebsite& w = round.website;
  const qint64 pages = qint64(mProject.Page.size()) - 1;
  for (qint64 i = 2; i <= pages; ++i) {
    claPage& page = *mProject.Page[size_t(i)];
    const bool alias = IsSelected(page, mRequest.only, w.Preview) && !page.Dyn().GetString(u"Alias").isEmpty();
    if (alias) page.ExportAlias(QFileInfo(w.GetFileOfPage(&page)).absolutePath(), w);
    if (w.CancelBuild) return false;
    // Only a copy gives way to other threads after it: a page that is no alias costs a look.
    if (alias) QThread::yieldCurrentThread();
  }
  return true;
}

void claSiteBuild::Manifest(claCreateWebsite& website) {
  website.SolvantoInfoFile = std::make_unique<claSolvantoInfoFile>();
  claSolvantoInfoFile& manifest = *website.SolvantoInfoFile;
  const QString root = website.GetProjectFolder();
  website.SettleCdateParam();
  // Every file the run wrote is dated by its bytes here, whatever wrote it: a publish sends a file
  // exactly when its bytes changed.
  website.FillSolvantoInfoFile(root, manifest,
                               mRequest.workers == Workers::OneThread ? claCreateWebsite::ManifestDates::ByTheirBytesOnThisThread
                                                                      : claCreateWebsite::ManifestDates::ByTheirBytes);
  // A folder's own date is the moment the run made it; it carries the site's date instead, so that
  // an unchanged site's folders compare equal with the server's and are not made again.
  const QString siteDate =
      ToDateTime(website.SiteModificationDate()).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  for (const QString& key : manifest.Entries().keys())
    if (claSolvantoInfoFile::Entry* entry = manifest.GetFileInfo(key); entry && entry->IsFolder)
      entry->ModificationDate = siteDate;
  manifest.WebsiteId = mProject.Dyn().GetInt(u"WebsiteId");
  manifest.WebsiteName = mRequest.websiteName;

  const QString ownFile = root + u'/' + claServerFileNames::kManifest;
  manifest.AddFile(ownFile, website.GetPathToFile(root, ownFile, false, false));
  // Readable as every other file of the site: the web server and the host's tools read it like
  // them, and it lists only names and dates of files any visitor may fetch.
  if (claSolvantoInfoFile::Entry* own = manifest.GetFileInfo(claServerFileNames::kManifest))
    own->Permissions = 0644;

  // Plain bytes: the manifest is read by the upload as UTF-8 whatever the site's code encoding.
  const QByteArray bytes = manifest.GetData(Host().LongVersion()).toUtf8();
  if (!claHeldByTarget::Holds(ownFile, bytes, 0644)) WriteManifest(ownFile, bytes);

  // Only the manifest kept for the upload: the scripts' data folder must be writable there. The
  // walk names folders with their closing "/".
  const QString saved = mProject.GetSupportFolderName() + QStringLiteral("/saved");
  for (const QString& key : {QString(saved + QLatin1Char('/')), saved})
    if (claSolvantoInfoFile::Entry* entry = manifest.GetFileInfo(key)) entry->Permissions = 0777;
}

namespace {
void WriteManifest(const QString& ownFile, const QByteArray& bytes) {
  const QByteArray native = QFile::encodeName(ownFile);
  const auto fail = [&ownFile](int error) {
    throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotWriteFile"), QStringLiteral("Cannot write the file")), ownFile, error);
  };
  ::unlink(native.constData());
  int fd;
  do {
    fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno);
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    at += n;
  }
  ::fchmod(fd, 0644);
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
}
}  // namespace
