#include "claFitFrames.h"

#include "claAllocator.h"
#include "claDynamicVariables.h"
#include "claItemGrowth.h"
#include "claItemText.h"
#include "claItemWalk.h"
#include "claMeasureMemo.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSpace.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <unordered_set>

namespace claFitFrames {
namespace {

// A slice of the fit later leaves the main thread to the window after about this long.
constexpr qint64 kSliceNs = 12'000'000;

std::vector<claItemText*> TextsOf(const std::vector<claPageArea*>& areas) {
  std::vector<claItemText*> texts;
  for (const claPageArea* area : areas)
    for (const auto& space : area->Space)
      claItemWalk::Each(space->Item, [&](claPageItem& item) {
        if (auto* text = dynamic_cast<claItemText*>(&item)) texts.push_back(text);
      });
  return texts;
}

// The frames fitted (their texts measured side by side first; answers the memo holds cost a
// look-up), and the runs built only to be measured let go again; the canvas builds the texts of
// the page it shows when it draws them.
int FitAreas(claProject& project, const std::vector<claPageArea*>& areas) {
  const std::vector<claItemText*> unbuilt = claItemText::NotBuilt(TextsOf(areas));
  const int grown = claItemGrowth::FitAreas(project, areas, claItemGrowth::Measure::SideBySide);
  claItemText::ReleaseBuilt(unbuilt);
  return grown;
}

}  // namespace

std::vector<claPageArea*> AreasInOrder(claProject& project, const claPage* first, size_t& firstCount) {
  std::vector<claPageArea*> areas;
  std::unordered_set<const claPageArea*> met;
  const auto add = [&](claPageArea* area) {
    if (area && met.insert(area).second) areas.push_back(area);
  };
  if (first) {
    std::vector<const claPage*> pages{first};
    if (claPage* t = project.GetTemplatePage(first->Dyn().GetInt(u"TemplatePage")))
      pages.push_back(t);
    for (const claPage* page : pages)
      for (size_t j = 1; j < page->Area.size(); ++j)
        for (claPageArea* a : page->Area[j]->TemplateChain()) add(a);
  }
  firstCount = areas.size();
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i)
      for (size_t j = 1; j < (*pages)[i]->Area.size(); ++j) add((*pages)[i]->Area[j].get());
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) add(project.TemplateArea[i].get());
  return areas;
}

int Opened(claProject& project) {
  size_t first = 0;
  const int grown = FitAreas(project, AreasInOrder(project, nullptr, first));
  claMeasureMemo::Process().Write();
  return grown;
}

Later::Later(claProject& project, const claPage* shown, Progress progress, Finished finished, Held held)
    : mProject(project), mProgress(std::move(progress)), mFinished(std::move(finished)), mHeld(std::move(held)) {
  mAreas = AreasInOrder(project, shown, mFirst);
  mTimer.setSingleShot(true);
  mTimer.setInterval(0);
  QObject::connect(&mTimer, &QTimer::timeout, [this] { Slice(); });
}

Later::~Later() { mTimer.stop(); }

void Later::Fit(size_t count) {
  const size_t end = std::min(mAreas.size(), mNext + count);
  std::vector<claPageArea*> slice(mAreas.begin() + qsizetype(mNext), mAreas.begin() + qsizetype(end));
  mNext = end;
  if (mStarted) std::erase_if(slice, [&](const claPageArea* a) { return !mLive.count(a); });
  mGrown += FitAreas(mProject, slice);
}

// Between slices the user may have removed pages or areas: only those the project still holds
// are fitted (an area made since is fitted by the next open or build).
void Later::Recheck() {
  size_t none = 0;
  const std::vector<claPageArea*> now = AreasInOrder(mProject, nullptr, none);
  mLive = std::unordered_set<const claPageArea*>(now.begin(), now.end());
}

bool Later::HeldNow() const {
  return QThread::currentThread()->loopLevel() > mLoopLevel || (mHeld && mHeld());
}

int Later::Start() {
  mLoopLevel = QThread::currentThread()->loopLevel();
  Fit(mAreas.size() - mFirst <= kAtOnce ? mAreas.size() : mFirst);
  mStarted = true;
  if (Done()) End();
  else mTimer.start();
  return mGrown;
}

void Later::Slice() {
  if (HeldNow()) {
    mTimer.start(kHeldRetryMs);
    return;
  }
  mTimer.setInterval(0);
  Step();
  if (!Done()) mTimer.start();
}

void Later::Step() {
  if (mEnded) return;
  QElapsedTimer clock;
  clock.start();
  Recheck();
  while (!Done()) {
    QElapsedTimer batch;
    batch.start();
    Fit(mBatch);
    // Batches of about a tenth of the slice: the texts of one are measured on every processor.
    const qint64 took = std::max<qint64>(1, batch.nsecsElapsed());
    mBatch = std::clamp<size_t>(size_t(double(mBatch) * double(kSliceNs / 10) / double(took)), 4, 4096);
    if (clock.nsecsElapsed() >= kSliceNs) break;
  }
  if (mProgress) mProgress(qsizetype(mNext), qsizetype(mAreas.size()));
  if (Done()) End();
}

void Later::Finish() {
  mTimer.stop();
  if (!Done()) {
    Recheck();
    while (!Done()) {
      Fit(std::max<size_t>(mBatch, 64));
      if (mProgress) mProgress(qsizetype(mNext), qsizetype(mAreas.size()));
    }
  }
  End();
}

void Later::End() {
  if (mEnded) return;
  mEnded = true;
  mTimer.stop();
  claMeasureMemo::Process().Write();
  // The open is over: what its read and its fit freed on their threads goes back to the system.
  claAllocator::GiveBackFreed();
  if (mFinished) mFinished(mGrown);
}

}  // namespace claFitFrames
