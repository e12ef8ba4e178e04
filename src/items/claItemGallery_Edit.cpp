// The gallery's in-place editing: start and end with one undo step, deleting by the close widget,
// reordering by dragging, dropping files and picture data, the contextual menu, the Edit commands
// and the clipboard.
#include "claItemGallery.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claClipboard.h"
#include "claContextMenu.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claGalleryAddFilesThread.h"
#include "claHost.h"
#include "claMedia.h"
#include "claProject.h"
#include "claUndoManager.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <any>

// Opens the session that FinishEditing closes. The undo lock set here holds until then, so the
// edits in between end as one step. The list is synchronised first, so that the value kept below
// and the positions used while editing belong together.
bool claItemGallery::Event_EditActivate(int x, int y) {
  SyncList();
  if (claProject* project = Base(); project && project->UndoManager()) project->UndoManager()->SetUndoLock(true);
  // The stored list as it was before any edit; FinishEditing needs it as the old value of the
  // step.
  EditSourceMedia = Dyn().GetString(u"SourceMedia");
  claEditorPart::Edit = true;
  ActionItemEdited = false;
  CheckCursor(x, y);
  return true;
}

// Reached both by a click outside the pictures and by Escape. The check of the edit flag makes a
// second call do nothing, so the undo lock is not released twice.
void claItemGallery::FinishEditing() {
  if (!claEditorPart::Edit) return;
  claProject* project = Base();
  claUndoManager* undo = project ? project->UndoManager() : nullptr;
  if (undo) undo->SetUndoLock(false);
  // A session without an edit leaves no undo step and writes nothing to the store.
  if (ActionItemEdited) {
    if (undo) undo->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
    // Has to come before the next line, which reads back what was saved.
    SaveContent();
    const QString edited = Dyn().GetString(u"SourceMedia");
    // The journal takes the value before from the store: the session's start is put back first.
    Dyn().Assign(u"SourceMedia", EditSourceMedia);
    Dyn().SetValue(u"SourceMedia", edited);
    // Taken after both writes, so that the remembered generation includes them.
    mListGeneration = Dyn().Generation();
    // More pictures need more rows: the frame and what lies below it follow in the same step.
    GrowToContent();
    SetModified();
    ActionItemEdited = false;
  }
  if (project && project->Editor) project->Editor->SetCursorShape(Qt::ArrowCursor);
  DragDontDraw = 0;
  DragSpace = 0;
  claEditorPart::Edit = false;
}

// A click on a picture returns true and editing goes on; a click elsewhere closes the session and
// returns false.
bool claItemGallery::Event_EditDeactivate(int x, int y) {
  if (GetIndexFromMousePosition(x, y, false, false) > 0) return true;
  FinishEditing();
  return false;
}

// The area ends editing on Escape without asking the item; the session is closed here first.
bool claItemGallery::Event_KeyDown(const QString& key) {
  // Escape arrives as text, a single character with code 27; an empty or longer string is no
  // match.
  if (key.size() == 1 && key.at(0).unicode() == 27) FinishEditing();
  return false;
}

// Positions count from 1, so a result below 1 means that no close widget was hit. Returns false
// when the click was used for a deletion and true otherwise.
bool claItemGallery::Event_MouseDown(int x, int y) {
  const qint64 index = GetIndexFromMousePosition(x, y, false, true);
  if (index >= 1) {
    DeleteItem(SourceId[size_t(index)]);
    ListChanged();
    return false;
  }
  return true;
}

void claItemGallery::Event_MouseMove(int x, int y) { CheckCursor(x, y); }

// Parks the picture's position in the host's drag store and puts the store's key into the drag
// data. Event_DragEnter looks the position up by that key, so DragEnded may only follow once
// RunItemDrag has returned.
void claItemGallery::Event_MouseDrag(int x, int y) {
  const qint64 index = GetIndexFromMousePosition(x, y, false, false);
  claProject* project = Base();
  if (index < 1 || !project) return;
  const qint64 mediaId = SourceId[size_t(index)];
  const QImage picture = project->Media().GetPicture(mediaId, 0, 0);
  const Settings s = Read();
  const QImage thumb = DrawIcon(picture, project->Media().GetType(mediaId), 0, 0, s.iconWidth, s.iconHeight,
                                s.iconMode, nullptr, project->IsRetina());
  claDragItemStore& store = Host().DragItem();
  // Parked as a QString because Event_DragEnter casts to that type; with another type the cast
  // fails and the position reads as 0.
  LastDragItemId = store.AddItem(QString::number(index));
  auto data = std::make_unique<QMimeData>();
  claDragItemStore::AddKey(*data, LastDragItemId);
  if (!picture.isNull()) data->setImageData(picture);
  // Centres the rectangle on the origin: a thumbnail of 100 by 80 pixels starts at (-50, -40).
  if (!thumb.isNull()) claDragItemStore::AddItemRect(*data, QRect(-thumb.width() / 2, -thumb.height() / 2, thumb.width(), thumb.height()));
  if (project->Editor) project->Editor->RunItemDrag(std::move(data));
  store.DragEnded();
}

// True only for a drag with exactly one key that equals the one this gallery handed out last. A
// picture dragged from another gallery fails this test and is treated as incoming picture data.
bool claItemGallery::IsOwnDrag(const QMimeData* drag) const {
  if (!drag || LastDragItemId.isEmpty()) return false;
  const QStringList keys = claDragItemStore::Keys(*drag);
  return keys.size() == 1 && keys.front().compare(LastDragItemId, Qt::CaseInsensitive) == 0;
}

namespace {
bool OffersPictures(const QMimeData* drag) { return drag && (drag->hasImage() || drag->hasUrls()); }

void Refresh(claProject* project) {
  if (project && project->Editor) project->Editor->Refresh(false);
}
}  // namespace

// Returns false when the drag is taken and true when it is declined. The own drag has to be tested
// first, because it carries image data too and would otherwise count as a foreign picture.
bool claItemGallery::Event_DragEnter(const QMimeData* drag, int) {
  if (IsOwnDrag(drag)) {
    const std::any parked = Host().DragItem().GetItem(LastDragItemId);
    const QString* index = std::any_cast<QString>(&parked);
    // A parked value that is gone gives 0, which Event_DropObject rejects as a source position.
    DragDontDraw = index ? index->toLongLong() : 0;
    // The gap starts at the picture's own place, so a drop without any movement changes nothing.
    DragSpace = DragDontDraw;
    Refresh(Base());
    return false;
  }
  if (OffersPictures(drag)) {
    DragSpace = Count();
    Refresh(Base());
    return false;
  }
  return true;
}

bool claItemGallery::Event_DragOver(int x, int y, const QMimeData* drag, int) {
  qint64 index = GetIndexFromMousePosition(x, y, false, false);
  if (IsOwnDrag(drag)) {
    // Off the pictures, an own drag falls back to its old place.
    if (index < 1) index = DragDontDraw;
  } else {
    // A drag of files offers no picture data on this platform until it is dropped; it is taken
    // here as one of pictures and sorted at the drop.
    if (!OffersPictures(drag)) return true;
    // Off the pictures, a foreign drag goes behind the last one: with 5 pictures the gap is at 6.
    if (index < 1) index = Count() + 1;
  }
  // Repaints only when the gap moves, not on each mouse movement.
  if (index != DragSpace) {
    DragSpace = index;
    Refresh(Base());
  }
  return false;
}

void claItemGallery::Event_DragExit(const QMimeData*, int) {
  if (DragDontDraw > 0 || DragSpace > 0) {
    DragDontDraw = 0;
    DragSpace = 0;
    Refresh(Base());
  }
}

void claItemGallery::Event_DropObject(const QMimeData* drag, int) {
  claProject* project = Base();
  if (!drag || !project) return;
  bool listChanged = false;
  if (IsOwnDrag(drag)) {
    if (DragSpace != DragDontDraw && DragDontDraw >= 1 && DragDontDraw <= Count()) {
      const qint64 value = SourceId[size_t(DragDontDraw)];
      // One past the end is allowed and appends.
      const qint64 space = std::clamp<qint64>(DragSpace, 1, Count() + 1);
      InsertAt(space, value);
      // The copy goes in before the original is removed, so an insertion in front pushes the
      // original one place on. With A B C D, moving 4 to 2 gives A D B C D and removes position 5.
      // Moving 1 to 3 gives A B A C D and removes position 1, leaving B A C D.
      qint64 old = DragDontDraw;
      if (space < old) ++old;
      RemoveAt(old);
      listChanged = true;
    }
  } else {
    // Takes the target position now, since DragSpace is cleared before the job runs.
    auto job = std::make_shared<claGalleryAddFilesThread>(project->Editor ? project->Editor->DocumentWindow() : nullptr,
                                                          this, Multilingual::GetString(QStringLiteral("GalleryImportPictures")),
                                                          DragSpace);
    if (drag->hasUrls()) {
      for (const QUrl& url : drag->urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = url.toLocalFile();
        // If the drag also offers image data, a local file is accepted without the check of its
        // type.
        if (drag->hasImage() || claGalleryAddFilesThread::IsPictureFile(file)) job->File << file;
      }
    } else if (drag->hasImage()) {
      const QImage picture = qvariant_cast<QImage>(drag->imageData());
      // Picture data without a file is written out as PNG, so that it takes the same import path
      // as dropped files. If any of the steps below fails, the job stays empty and is not run.
      auto temporary = std::make_unique<QTemporaryFile>(QDir(Host().TempFolder()).filePath(QStringLiteral("picXXXXXX.png")));
      if (!picture.isNull() && temporary->open() && picture.save(temporary.get(), "PNG") && temporary->flush()) {
        job->File << temporary->fileName();
        temporary->close();
        // The job owns the temporary file from here on; QTemporaryFile deletes it from disk when
        // the object goes.
        job->TemporaryFiles.push_back(std::move(temporary));
      }
    }
    if (!job->File.isEmpty()) {
      // The import marks the list changed when a picture arrives (PlaceImported).
      DragDontDraw = 0;
      DragSpace = 0;
      job->Run();
    }
  }
  if (listChanged) ListChanged();
  DragDontDraw = 0;
  DragSpace = 0;
  Refresh(project);
}

// Puts the pictures at the front in the order given: keys 7 and 8 placed into 1, 2 give 7, 8, 1,
// 2. During editing the change joins the running session, and FinishEditing records it.
void claItemGallery::PlaceImported(const std::vector<qint64>& keys) {
  if (keys.empty()) return;
  SyncList();
  const bool editing = claEditorPart::Edit;
  // Read before the insertions, as the old value for the undo journal.
  const QString before = Dyn().GetString(u"SourceMedia");
  qint64 at = 1;
  for (qint64 key : keys) InsertAt(at++, key);
  ListChanged();
  // An import that ends after in-place editing did is a step of its own.
  if (!editing) {
    claProject* project = Base();
    if (project && project->UndoManager())
      project->UndoManager()->StopStep(Multilingual::GetString(QStringLiteral("UndoModification")));
    SaveContent();
    const QString after = Dyn().GetString(u"SourceMedia");
    // The same exchange as in FinishEditing: the old value is put back without a step so that
    // SetValue records the change from old to new.
    Dyn().Assign(u"SourceMedia", before);
    Dyn().SetValue(u"SourceMedia", after);
    mListGeneration = Dyn().Generation();
    GrowToContent();
    ActionItemEdited = false;
  }
}

// Hands the click out once. A second command without a new menu gets an empty click and so cannot
// act on an outdated position.
claItemGallery::ClickData claItemGallery::TakeClick() {
  const ClickData click = mClick;
  mClick = ClickData{};
  return click;
}

void claItemGallery::Event_ConstructContexualMenu(claContextMenu* menu, int x, int y) {
  // Cleared before the checks, so that a menu opened outside a picture leaves no earlier target
  // behind.
  mClick = ClickData{};
  if (!menu || !claEditorPart::Edit) return;
  const qint64 index = GetIndexFromMousePosition(x, y, true, false);
  if (index < 1) return;
  const qint64 mediaId = SourceId[size_t(index)];
  mClick = ClickData{index, mediaId};
  menu->SetClickData(QVariant::fromValue(index));
  for (const char* name : {"EditClear", "EditCopy", "EditCut", "EditDuplicate"})
    if (Base() && Base()->Editor) Base()->Editor->EnableMenuItem(QLatin1String(name));
  const qint64 id = Dyn().GetInt(u"Id");
  menu->AddEntry(
      QStringLiteral("claMenuItemEditMediaComment"), Multilingual::GetString(QStringLiteral("MediaCommentMenuEditComment")),
      [this, mediaId, id] {
        // Runs when the entry is chosen, so the project is looked up again. The comment is
        // addressed by media key and gallery id together, the same pair the export reads it with.
        if (Base() && Base()->Media().EditMediaComment(mediaId, id) && Base()->Editor) Base()->Editor->CallSetSaveChanges();
      },
      mediaId > 0);
  menu->AddSeparator();
}

void claItemGallery::Event_EnableMenuItems() {
  if (Host().ClipBoard().Contains(QString::fromLatin1(claClipboard::kGalleryPicture)) && Base() && Base()->Editor)
    Base()->Editor->EnableMenuItem(QStringLiteral("EditPaste"));
}

bool claItemGallery::Event_MenuEditClear() {
  const ClickData click = TakeClick();
  if (click.index < 1) return false;
  DeleteItem(click.mediaId);
  ListChanged();
  return false;
}

bool claItemGallery::Event_MenuEditCopy() {
  const ClickData click = TakeClick();
  if (click.index >= 1) CopyToClipboard(click.mediaId);
  return false;
}

bool claItemGallery::Event_MenuEditCut() {
  const ClickData click = TakeClick();
  if (click.index < 1) return false;
  // Copied before the deletion, because the copy is read from the project's media.
  CopyToClipboard(click.mediaId);
  DeleteItem(click.mediaId);
  ListChanged();
  return false;
}

// Without a clicked picture the index is below 1 and the picture goes to the end of the list.
bool claItemGallery::Event_MenuEditPaste() {
  const ClickData click = TakeClick();
  if (PasteFromClipboard(click.index)) ListChanged();
  return false;
}

bool claItemGallery::Event_MenuEditDuplicate() {
  const ClickData click = TakeClick();
  // The list may have become shorter since the menu was built, hence the upper bound.
  if (click.index < 1 || click.index > Count()) return false;
  // Inserts the same media key a second time; both places share one media entry.
  InsertAt(click.index, SourceId[size_t(click.index)]);
  ListChanged();
  return false;
}

void claItemGallery::CopyToClipboard(qint64 mediaId) {
  claProject* project = Base();
  if (!project) return;
  // A library of the copy's own, so that a paste works in any project and after the original went.
  auto library = std::make_shared<claMedia>(nullptr);
  const qint64 key = project->Media().DuplicateMedia(*library, mediaId);
  if (key < 1) return;
  // The key is valid only within this library, so the two are handed over together. The shared
  // pointer keeps the library alive after this method returns.
  Host().ClipBoard().SetItem(key, QString::fromLatin1(claClipboard::kGalleryPicture), library);
}

bool claItemGallery::PasteFromClipboard(qint64 index) {
  claProject* project = Base();
  claClipboard& clipboard = Host().ClipBoard();
  if (!project || !clipboard.Contains(QString::fromLatin1(claClipboard::kGalleryPicture))) return false;
  // The pointer form of any_cast gives null for a value of another type instead of throwing.
  const qint64* key = std::any_cast<qint64>(&clipboard.GetItem());
  if (!key) return false;
  // Copies the entry from the clipboard's library into the project's and continues with the key it
  // has there. A key below 1 means that nothing was copied, and the list stays as it is.
  const qint64 newId = clipboard.Media().DuplicateMedia(project->Media(), *key);
  if (newId < 1) return false;
  if (index >= 1)
    InsertAt(index, newId);
  else
    SourceId.push_back(newId);
  return true;
}
