/*
 * Answers the controls' requests with Qt's modal dialogs, a graphics library made afresh for each
 * call, the sound player and the host's colours and data folder. Callers reach it through Current,
 * which fills an empty slot with this default; SetCurrent swaps in another object. The remembered
 * folder lies outside the object and so outlives a swap.
 */
#include "claControlServices.h"

#include "claFileTypes.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"
#include "claSoundPlayer.h"
#include "claUiColor.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

std::unique_ptr<claControlServices>& Slot() {
  static std::unique_ptr<claControlServices> services;
  return services;
}

// Shared by every installed services object, so a replaced one keeps what the user chose.
QString& RememberedFolder() {
  static QString folder;
  return folder;
}

}  // namespace

claControlServices::~claControlServices() = default;

claControlServices& claControlServices::Current() {
  std::unique_ptr<claControlServices>& slot = Slot();
  // After SetCurrent(nullptr) the default is made here, at the next call, not at the swap.
  if (!slot) slot = std::make_unique<claControlServices>();
  return *slot;
}

std::unique_ptr<claControlServices> claControlServices::SetCurrent(std::unique_ptr<claControlServices> services) {
  // Moving out first keeps the old object alive through the assignment below; its ownership goes
  // to the caller, who gets null when the slot was still empty.
  std::unique_ptr<claControlServices> previous = std::move(Slot());
  Slot() = std::move(services);
  return previous;
}

QString claControlServices::GetOpenFile(QWidget* parent, const QString& fileTypes, const QString& initialFolder) {
  // The file types also choose the fallback folder: a chooser of pictures alone may start in the
  // pictures folder.
  const QString folder = StartFolder(initialFolder, claFileTypes::OnlyPictures(fileTypes));
  return QFileDialog::getOpenFileName(parent, QString(), folder, claFileTypes::NameFilter(fileTypes));
}

QString claControlServices::StartFolder(const QString& remembered, bool pictures) {
  // The folder may be gone since it was remembered, and a path that names a file is refused too;
  // either falls through to the defaults.
  if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
  if (pictures) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

bool claControlServices::ChooseColor(QWidget* parent, claColor start, claColor& chosen) {
  const QColor picked = QColorDialog::getColor(start.ToQColor(), parent, QString(), QColorDialog::ShowAlphaChannel);
  // A cancelled dialog returns an invalid colour; `chosen` then keeps what the caller had in it.
  if (!picked.isValid()) return false;
  chosen = claColor::FromQColor(picked);
  return true;
}

QImage claControlServices::OpenAsPicture(const QString& path) {
  claGraphicsLibrary library;
  return library.OpenAsPicture(path);
}

QImage claControlServices::GetStillFromVideo(const QString& path) {
  claGraphicsLibrary library;
  return library.GetStillFromVideo(path);
}

QSize claControlServices::GetVideoSize(const QString& path) {
  claGraphicsLibrary library;
  return library.GetVideoSize(path);
}

std::unique_ptr<claSound> claControlServices::OpenSound(const QString& path) { return claSoundPlayer::Open(path); }

std::shared_ptr<const claUiColor> claControlServices::UiColor() {
  return Host().UiColor();
}

QDir claControlServices::DataFolder() {
  return Host().DataFolder();
}

QString claControlServices::SettingsPathLastComponent() { return RememberedFolder(); }

void claControlServices::SetSettingsPathLastComponent(const QString& path) { RememberedFolder() = path; }

// The document window, media library and animation editor of a project are the program's to find
// (its services override these); controls without the program get none of them.
QString claControlServices::ProjectFile(claProject*) { return {}; }

// Null is the normal answer here, so callers have to test for it.
claMediaImportService* claControlServices::ProjectMedia(claProject*) { return nullptr; }

void claControlServices::SaveAnimationEdit(claProject*) {}
