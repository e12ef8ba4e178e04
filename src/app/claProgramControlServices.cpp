/*
 * Answers requests by searching the windows and editors open at that moment and matching the
 * project by pointer. ProjectMedia hands out a view that checks its window again on every call.
 * SaveAnimationEdit and EditAnimation share one static record: the first notes the stored text
 * before writing over it, the second empties the record, runs the modal editor and then puts the
 * noted text back.
 */
#include "claProgramControlServices.h"

#include "claAnimation.h"
#include "claAnimationValue.h"
#include "claApplication.h"
#include "claDynamicVariables.h"
#include "claGraphicsLibrary.h"
#include "claMedia.h"
#include "claMediaImportService.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "winAnimation.h"
#include "winDocument.h"

#include <QApplication>
#include <QPointer>
#include <optional>
#include <utility>

namespace {

// What the store of the open animation editor held before SaveAnimationEdit first wrote into it.
// One editor is open at a time (it is modal); main thread.
struct StoredBeforeEdit {
  // Both pointers serve as identities: EditAnimation compares them with the live animation and its
  // store before it writes through `store`.
  claAnimation* animation = nullptr;
  claDynamicVariables* store = nullptr;
  QString key;
  QString text;
};

StoredBeforeEdit& BeforeEdit() {
  static StoredBeforeEdit before;
  return before;
}

// The visible animation editor working on `project`'s animations.
winAnimation* OpenAnimationEditor(const claProject* project) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* editor = qobject_cast<winAnimation*>(w);
    if (editor && editor->isVisible() && editor->Animation() && editor->Animation()->Base() == project) return editor;
  }
  return nullptr;
}

// Runs `write` with the journal recording nothing: what the user sees as one edit is recorded at
// its end, as one step.
template <class Write>
void Unrecorded(claProject* project, Write write) {
  // Declared outside the `if` so that the scope lasts until `write` has returned. Without a
  // project or journal it stays empty and the write runs all the same.
  std::optional<claUndoWritingScope> quiet;
  if (claUndoManager* journal = project ? project->UndoManager() : nullptr) quiet.emplace(*journal);
  write();
}

}  // namespace

class claProgramControlServices::MediaView : public claMediaImportService {
 public:
  MediaView(winDocument* window, claProject* project) : mWindow(window), mProject(project) {}

  bool Serves(const claProject* project) const { return Media() && mProject == project; }
  // A view with an import still running must stay: Release will count down in this very object
  // when AddMedia returns.
  bool Gone() const { return !Media() && mInUse == 0; }

  qint64 AddMedia(const QString& file, bool keepUnused, bool flag2, bool flag3) override {
    claMedia* media = Media();
    if (!media) return 0;
    ++mInUse;
    // Counts down on every way out, an exception included, and only after the library's AddMedia
    // has finished. Two nested imports bring the count to 2, and the view stays in use until both
    // are over.
    struct Release {
      int& count;
      ~Release() { --count; }
    } release{mInUse};
    return media->AddMedia(file, keepUnused, flag2, flag3);
  }
  void AddMediaDone() override {
    if (claMedia* media = Media()) media->AddMediaDone();
  }
  QString GetName(qint64 key) const override {
    const claMedia* media = Media();
    return media ? media->GetName(key) : QString();
  }

 private:
  // The library while the window still holds the project it was made for.
  claMedia* Media() const { return mWindow && mWindow->Project() == mProject ? &mProject->Media() : nullptr; }

  QPointer<winDocument> mWindow;
  claProject* mProject;  // compared only while mWindow holds it
  int mInUse = 0;        // imports running, each across its modal dialog
};

claProgramControlServices::claProgramControlServices(claApplication& app) : mApp(app) {}

claProgramControlServices::~claProgramControlServices() = default;

QImage claProgramControlServices::OpenAsPicture(const QString& path) { return mApp.GraphicsLibrary().OpenAsPicture(path); }

winDocument* claProgramControlServices::WindowOf(const claProject* project) {
  if (!project) return nullptr;
  for (winDocument* window : winDocument::DocumentWindows())
    if (window->Project() == project) return window;
  return nullptr;
}

QString claProgramControlServices::ProjectFile(claProject* project) {
  const winDocument* window = WindowOf(project);
  return window ? window->File : QString();
}

claMediaImportService* claProgramControlServices::ProjectMedia(claProject* project) {
  winDocument* window = WindowOf(project);
  if (!window) return nullptr;
  for (const std::unique_ptr<MediaView>& view : mViews)
    if (view->Serves(project)) return view.get();
  // Runs only when a new view is needed. The vector holds pointers, so views already handed out
  // keep their address: with A's window closed and no import running in its view, a request for C
  // drops A's view and leaves B's where it is.
  std::erase_if(mViews, [](const std::unique_ptr<MediaView>& view) { return view->Gone(); });
  mViews.push_back(std::make_unique<MediaView>(window, project));
  return mViews.back().get();
}

void claProgramControlServices::SaveAnimationEdit(claProject* project) {
  winAnimation* editor = OpenAnimationEditor(project);
  if (!editor) return;
  claAnimation& animation = *editor->Animation();
  if (!animation.PropertyDyn) return;
  claDynamicVariables& store = *animation.PropertyDyn;
  StoredBeforeEdit& before = BeforeEdit();
  // Only the first save of an edit takes the text, and it must do so before SaveEdit replaces it.
  // With "a" stored and saves of "b" and then "c", the record still holds "a".
  if (before.animation != &animation || before.store != &store || before.key != animation.AnimationProperty)
    before = {&animation, &store, animation.AnimationProperty, store.GetString(animation.AnimationProperty)};
  claAnimationValue value;
  editor->GetValue(value);
  Unrecorded(project, [&] { animation.SaveEdit(value); });
}

void claProgramControlServices::EditAnimation(claAnimation& animation, claAnimationValue& value) {
  // Emptied first, so that a record left from another edit cannot be taken for this one.
  BeforeEdit() = {};
  winAnimation::Edit(animation, value);
  StoredBeforeEdit before = std::exchange(BeforeEdit(), {});
  // Without a SaveAnimationEdit meanwhile the record is empty and nothing is put back. The same
  // holds when the animation now has another store: the noted pointer is then not followed.
  if (before.animation != &animation || !before.store || before.store != animation.PropertyDyn) return;
  Unrecorded(animation.Base(), [&] { before.store->SetValue(before.key, before.text); });
}
