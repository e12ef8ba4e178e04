#pragma once

#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <unordered_set>
#include <vector>

class claPage;
class claPageArea;
class claProject;

// A document as the document window takes it, opened from its file or made from a design: every
// frame its content overflows is raised to hold it, and what lies below moves clear, with the code
// a build fits its frames with (claItemGrowth::FitAreas), so that the editor shows, and a save
// keeps, the page a build writes. A project saved elsewhere (another machine's fonts lay its texts
// out taller, a design's labels were renewed in this language, a script wrote it) is corrected here
// once, instead of drawing its text grown over the items below it until the next edit.
//
// What a frame needs is remembered (claMeasureMemo): an open of a document measured before
// measures only what changed, and with nothing to grow costs a look-up per frame.
namespace claFitFrames {

// Fits the frames of `project` in no undo step, with base values; the texts are measured on every
// processor first, and the runs built only to be measured are let go again, as a build lets go of
// its own. Main thread; answers how many items grew. A correction marks the document changed
// through its editor (claPageItem::GrowToContent), as a build's does.
int Opened(claProject& project);

// Every area of `project` once, those of `first` (its own and the area templates they show, the
// template page's among them) at the front; `firstCount` says how many those are.
std::vector<claPageArea*> AreasInOrder(claProject& project, const claPage* first, size_t& firstCount);

// The fit of an open in a window that answers throughout: the areas of the page shown first at
// once (Start), every other area afterwards in slices of a few milliseconds on the main thread,
// between the window's events, with `progress` told after each slice (areas done, all areas) and
// `finished` once with how many items grew. A small document is fitted whole in Start. The fit
// writes as Opened does; an edit meanwhile is the user's and stays in its step, and an area the
// user removed meanwhile is passed over. The object must go before the project does; its end
// stops the fit where it is (the next open fits the rest).
//
// The fit is a step of the document: it writes only while nothing else holds the document. A
// slice waits while `held` answers true (a job reads the document on its thread) and while an
// event loop runs inside the one the fit started in (a message box, a dialog, a window's own
// loop: whoever runs it is in the middle of something with the document). Whoever takes the
// document whole (a job, a save, a close) calls Finish first.
// Main thread.
class Later {
 public:
  using Progress = std::function<void(qsizetype done, qsizetype total)>;
  using Finished = std::function<void(int grown)>;
  using Held = std::function<bool()>;
  Later(claProject& project, const claPage* shown, Progress progress, Finished finished, Held held = {});
  ~Later();
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;

  // Fits the first areas now and queues the rest; answers how many items grew so far.
  int Start();
  // Fits what is left now, in batches with `progress` told after each, and ends the fit.
  void Finish();
  // Fits one slice now, whatever holds the document (the caller takes it: a sheet of its own over
  // the window), and ends the fit when nothing is left.
  void Step();
  bool Done() const { return mNext >= mAreas.size(); }
  qsizetype Fitted() const { return qsizetype(mNext); }
  qsizetype Total() const { return qsizetype(mAreas.size()); }
  int Grown() const { return mGrown; }

  // At most this many areas are fitted in Start besides the shown page's.
  static constexpr size_t kAtOnce = 64;
  // While the document is held, a slice looks again after this long.
  static constexpr int kHeldRetryMs = 50;

 private:
  bool HeldNow() const;
  void Slice();
  void Fit(size_t count);
  void End();
  void Recheck();

  claProject& mProject;
  std::vector<claPageArea*> mAreas;
  size_t mFirst = 0;
  size_t mNext = 0;
  size_t mBatch = 16;
  int mGrown = 0;
  bool mEnded = false;
  bool mStarted = false;  // the window has had its events since the areas were listed
  std::unordered_set<const claPageArea*> mLive;  // the project's areas at the slice's start
  int mLoopLevel = 0;  // the main thread's event loops when the fit started
  Progress mProgress;
  Finished mFinished;
  std::function<bool()> mHeld;
  QTimer mTimer;
};

}  // namespace claFitFrames
