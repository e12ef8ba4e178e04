#pragma once

#include "claDialogWindow.h"
#include "claLinkDialog.h"

#include <memory>

class QCheckBox;
class claMediaImportService;
class QLineEdit;
class QRadioButton;
class claButtonFile;
class claDialogButton;
class claMenuPopup;

// The modal dialog in which the user edits one link: a page of the project with an element of it,
// an e-mail address, a media file or a typed address, and whether it opens a new window. Each
// kind's radio button enables its own controls only. The caller (claLink::EditIn) fills it, runs
// it and reads it; the page model fills the page and page-element rows.
class winLink : public claDialogWindow, public claLinkDialog {
  Q_OBJECT
 public:
  explicit winLink(QWidget* parent = nullptr);
  ~winLink() override;

  claLink* Link = nullptr;

  claDialogButton* pusOK;
  claDialogButton* pusCancel;
  QRadioButton* RadInternal;
  claMenuPopup* canPage;
  claMenuPopup* canPageElement;
  QRadioButton* radEmail;
  QLineEdit* txtEmail;
  QRadioButton* radFile;
  QRadioButton* radCustom;
  QLineEdit* txtCustom;
  QCheckBox* cheNewWindow;
  claButtonFile* bevFile;

  // claLinkDialog
  void SetLink(claLink* link) override { Link = link; }
  void SetMedia(claMedia* media) override;
  void SetEmailKindEnabled(bool enabled) override;
  void SetNewWindowEnabled(bool enabled) override;
  void AddPageRow(const QString& caption, const QVariant& tag, bool enabled) override;
  void AddPageSeparator() override;
  void SetSelectedPage(const QVariant& tag) override;
  QVariant SelectedPage() const override;
  void AddElementRow(const QString& caption, const QVariant& tag, bool enabled) override;
  void AddElementSeparator() override;
  void DeleteAllElementRows() override;
  void SetSelectedElement(const QVariant& tag) override;
  QVariant SelectedElement() const override;
  void Choose(Kind kind) override;
  Kind Chosen() const override;
  void SetEmail(const QString& text) override;
  QString Email() const override;
  void SetCustom(const QString& text) override;
  QString Custom() const override;
  void SetFileId(qint64 id) override;
  qint64 FileId() const override;
  void SetNewWindow(bool checked) override;
  bool NewWindow() const override;
  bool Run() override;
  void Close() override;

 protected:
  void Event_Open() override;

 private:
  // The controls of the kind get `value`, those of every other kind the opposite.
  void ApplyEnabling(Kind kind, bool value);
  // OK keeps the dialog open (and says why) while the custom address would run a script.
  bool CheckBeforeOK();

  std::unique_ptr<claMediaImportService> mMediaImport;  // the file button's view of the library
};
