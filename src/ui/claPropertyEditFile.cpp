/*
 * Shows the chosen media file and lets the user replace or remove it. A press on the remove glyph
 * clears the value at once, while a press elsewhere only marks the row and the release runs
 * Choose. Choose gets a path from the dialog, imports it into the media library and stores the
 * resulting key, where a key below 1 means no file. When a presence key is named, it is written
 * together with the file key in the same undo step. Action then runs before ElementEdited, so what
 * a subclass writes there comes ahead of the report.
 */
#include "claPropertyEditFile.h"

#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claFileTypes.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertiesEdit.h"
#include "claPropertyEditSection.h"
#include "claPropertyStyle.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>

using claPropertyStyle::Color;

namespace {
const QString kSheet = QStringLiteral("picPropertyFile");
}  // namespace

claPropertyEditFile::claPropertyEditFile(claDynamicVariables* record, const QString& caption, const QString& fileId,
                                         claMedia* media, const QString& fileTypes, claProject* project,
                                         const QString& hasFile, bool nonRetina, bool variantAware)
    : claPropertyEdit(record, caption, project, QString(), variantAware),
      mFileId(fileId),
      mFileTypes(fileTypes),
      mMedia(media),
      mHasFile(hasFile),
      mNonRetina(nonRetina) {}

QString claPropertyEditFile::PathLastComponent() { return claControlServices::Current().SettingsPathLastComponent(); }
void claPropertyEditFile::SetPathLastComponent(const QString& folder) {
  claControlServices::Current().SetSettingsPathLastComponent(folder);
}

qint64 claPropertyEditFile::MediaKey() const { return ReadValue(mFileId, claValue(qint64(0))).ToInt64(); }

void claPropertyEditFile::Update(QPainter& g, int x, int y, int w, int h) {
  claPropertyStyle::SetTextSize(g, 10);
  // Glyph rows are 36 high: 0 disabled, 36 enabled, 72 pressed.
  const int row = !Enabled() ? 0 : (mPressed ? 72 : 36);
  g.setPen(claPropertyStyle::Get(Enabled() ? Color::Text : Color::DisabledText));
  const double glyphTop = y + (h - 18) * 0.5;
  const qint64 key = MediaKey();
  if (key <= 0) {
    claPropertyStyle::DrawCell(g, QRectF(x + 2, glyphTop, 18, 18), kSheet, QRectF(0, row, 36, 36));
    claPropertyStyle::SetTextSize(g, 10, true);
    claPropertyStyle::DrawLine(g, claPropertyStyle::Text("PropertyFileNoFileSelected"), x + 23, y, h, w - 24);
    claPropertyStyle::SetTextSize(g, 10, false);
    return;
  }
  claPropertyStyle::DrawCell(g, QRectF(x + 2, glyphTop, 18, 18), kSheet, QRectF(36, row, 36, 36));
  // The name gives up 42 of the width: 21 for the file glyph on the left and 21 for the remove
  // glyph on the right.
  claPropertyStyle::DrawLine(g, mMedia ? mMedia->GetName(key) : QString(), x + 21, y, h, w - 42);
  // The source row is fixed at 36, so the remove glyph looks the same while the row is pressed or
  // disabled.
  claPropertyStyle::DrawCell(g, QRectF(x + w - 20, glyphTop, 18, 18), kSheet, QRectF(72, 36, 36, 36));
}

bool claPropertyEditFile::MouseDown(int x, int) {
  // With no file stored there is nothing to remove, so the whole row opens the chooser.
  const bool remove = MediaKey() >= 1 && x >= Width() - claPropertyStyle::Picture(QStringLiteral("picCloseWidget")).width();
  if (!remove) {
    mPressed = true;
    if (Parent()) Parent()->Refresh(false);
    return true;
  }
  if (!Dyn()) return false;
  OpenUndoStep();
  Dyn()->SetValue(mFileId, qint64(0));
  if (!mHasFile.isEmpty()) Dyn()->SetValue(mHasFile, false);
  // The empty path tells subclasses that the file was removed; the keys are already cleared by
  // then.
  Action(QString());
  ElementEdited();
  return false;
}

QString claPropertyEditFile::DocumentFile() const {
  // The project knows the file its window read it from or last saved it to.
  if (claProject* project = Base() ? Base() : (mMedia ? mMedia->Project() : nullptr)) return project->File;
  return QString();
}

QString claPropertyEditFile::StartFolder() const {
  // The user's last folder stands where the project kept one: a project file must not carry a
  // folder of this computer. A "PathLastComponent" that older files hold is left unread.
  const QString user = PathLastComponent();
  // A remembered folder that has since been deleted or unplugged is passed over.
  if (!user.isEmpty() && QFileInfo(user).isDir()) return user;
  const QString document = DocumentFile();
  // A document path whose file is gone is skipped too, leaving the choice to the program's general
  // start folder.
  if (!document.isEmpty() && QFileInfo::exists(document)) return QFileInfo(document).absolutePath();
  return claControlServices::StartFolder(QString(), claFileTypes::OnlyPictures(mFileTypes));
}

QString claPropertyEditFile::ChooseFile(const QString& startFolder) {
  // The program's type names ("JPG Image;PNG Image") become the dialog's name filter there.
  return claControlServices::Current().GetOpenFile(Panel(), mFileTypes, startFolder);
}

void claPropertyEditFile::MouseUp(int, int) {
  // A release without a marked press, such as after a press on the remove glyph, must not open the
  // dialog.
  if (!mPressed) return;
  mPressed = false;
  if (Parent()) Parent()->Refresh(false);
  Choose();
}

void claPropertyEditFile::Choose() {
  const QString file = ChooseFile(StartFolder());
  // A cancelled dialog gives an empty path and leaves the value as it was.
  if (file.isEmpty() || !mMedia || !Dyn()) return;
  const qint64 key = mMedia->AddMedia(file, false, mNonRetina, true);
  // The import action ends whatever came of it: a declined size warning is asked again next time.
  mMedia->AddMediaDone();
  // A failed or declined import ends here, before the undo step opens, so the old file stays and
  // the folder is not remembered.
  if (key < 1) return;
  OpenUndoStep();
  Dyn()->SetValue(mFileId, key);
  if (!mHasFile.isEmpty()) Dyn()->SetValue(mHasFile, true);
  Action(file);
  ElementEdited();
  // Saved only after a successful import, and outside the record, through the control services.
  SetPathLastComponent(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
}

bool claPropertyEditFile::HasValueMq() {
  // Either key is enough, since the presence flag and the file key can be held separately.
  return Dyn() && ((!mHasFile.isEmpty() && Dyn()->HasKeyVs(mHasFile)) || Dyn()->HasKeyVs(mFileId));
}

void claPropertyEditFile::RemoveValueMq() {
  if (!Dyn()) return;
  // Both keys go together, or the flag and the file could disagree; each is removed only where it
  // exists.
  if (!mHasFile.isEmpty() && Dyn()->HasKeyVs(mHasFile)) Dyn()->RemoveVs(mHasFile);
  if (Dyn()->HasKeyVs(mFileId)) Dyn()->RemoveVs(mFileId);
}

void claPropertyEditFile::Action(const QString&) {}
