#include "winLink.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claButtonFile.h"
#include "claDialogButton.h"
#include "claLink.h"
#include "claMedia.h"
#include "claMediaImportService.h"
#include "claMenuPopup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <algorithm>

namespace {
// The file button imports into and names entries of the project's library.
class MediaImport : public claMediaImportService {
 public:
  explicit MediaImport(claMedia* media) : mMedia(media) {}
  qint64 AddMedia(const QString& file, bool a, bool b, bool c) override { return mMedia->AddMedia(file, a, b, c); }
  void AddMediaDone() override { mMedia->AddMediaDone(); }
  QString GetName(qint64 key) const override { return mMedia->GetName(key); }

 private:
  claMedia* mMedia;
};

template <class W>
W* Place(W* w, int left, int top, int width, int height) {
  w->setGeometry(left, top, width, height);
  return w;
}
}  // namespace

winLink::winLink(QWidget* parent) : claDialogWindow(parent) {
  setFixedSize(627, 265);
  setSizeGripEnabled(false);
  SetResizeable(false);
  SetPlacement(Placement::MainScreen);

  pusOK = Place(new claDialogButton(this), 527, 225, 80, 20);
  pusOK->setDefault(true);
  pusCancel = Place(new claDialogButton(this), 435, 225, 80, 20);
  RadInternal = Place(new QRadioButton(Multilingual::GetString(QStringLiteral("EditLinkInternal")), this), 20, 14, 245, 20);
  canPage = Place(new claMenuPopup(this), 277, 13, 330, 22);
  canPageElement = Place(new claMenuPopup(this), 277, 45, 330, 22);
  radEmail = Place(new QRadioButton(Multilingual::GetString(QStringLiteral("EditLinkEMail")), this), 20, 92, 251, 20);
  txtEmail = Place(new QLineEdit(this), 277, 91, 330, 22);
  radFile = Place(new QRadioButton(Multilingual::GetString(QStringLiteral("EditLinkFile")), this), 20, 125, 251, 20);
  radCustom = Place(new QRadioButton(Multilingual::GetString(QStringLiteral("EditLinkCustom")), this), 20, 160, 251, 20);
  txtCustom = Place(new QLineEdit(QStringLiteral("https://"), this), 277, 159, 330, 22);
  cheNewWindow =
      Place(new QCheckBox(Multilingual::GetString(QStringLiteral("EditLinkOpenInNewWindow")), this), 20, 193, 587, 20);
  bevFile = Place(new claButtonFile(this), 277, 121, 330, 26);

  // Until a kind is chosen: both page popups and both text fields disabled, the file button not.
  for (QWidget* w : {static_cast<QWidget*>(canPage), static_cast<QWidget*>(canPageElement),
                     static_cast<QWidget*>(txtEmail), static_cast<QWidget*>(txtCustom)})
    w->setEnabled(false);
  canPage->setFocusPolicy(Qt::NoFocus);
  canPageElement->setFocusPolicy(Qt::NoFocus);

  const std::pair<QRadioButton*, Kind> radios[] = {
      {RadInternal, Kind::Internal}, {radEmail, Kind::Email}, {radFile, Kind::File}, {radCustom, Kind::Custom}};
  for (auto [radio, kind] : radios)
    connect(radio, &QRadioButton::toggled, this, [this, kind = kind](bool on) {
      if (on) ApplyEnabling(kind, true);
    });
  connect(canPage, &claMenuPopup::Changed, this, [this] {
    if (claLinkPageChoice* pages = claLink::PageChoice(); pages && Link) pages->PageChanged(*Link, *this);
  });
  // A full address typed or pasted after the prefilled scheme brings its own: the prefill goes at
  // once, so the field never shows two.
  connect(txtCustom, &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString mended = claLink::WithOwnScheme(text);
    if (mended == text) return;
    const int cursor = txtCustom->cursorPosition() - int(text.size() - mended.size());
    txtCustom->setText(mended);
    txtCustom->setCursorPosition(std::max(0, cursor));
  });
  pusOK->SetActionHandler([this] { return !CheckBeforeOK(); });
}

winLink::~winLink() = default;

void winLink::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("EditLinkTitle")));
  SetActionButton(pusOK);
  SetCancelButton(pusCancel);
}

void winLink::ApplyEnabling(Kind kind, bool value) {
  canPage->setEnabled(kind == Kind::Internal ? value : !value);
  canPageElement->setEnabled(kind == Kind::Internal ? value : !value);
  txtEmail->setEnabled(kind == Kind::Email ? value : !value);
  bevFile->setEnabled(kind == Kind::File ? value : !value);
  txtCustom->setEnabled(kind == Kind::Custom ? value : !value);
}

bool winLink::CheckBeforeOK() {
  if (!radCustom->isChecked() || claLink::IsSafeCustomAddress(claLink::WithOwnScheme(txtCustom->text()))) return true;
  Host().Error(Multilingual::GetString(QStringLiteral("EditLinkUnsafeAddress")));
  txtCustom->setFocus();
  return false;
}

void winLink::SetMedia(claMedia* media) {
  mMediaImport = media ? std::make_unique<MediaImport>(media) : nullptr;
  bevFile->Media = mMediaImport.get();
}
void winLink::SetEmailKindEnabled(bool enabled) { radEmail->setEnabled(enabled); }
void winLink::SetNewWindowEnabled(bool enabled) { cheNewWindow->setEnabled(enabled); }
void winLink::AddPageRow(const QString& caption, const QVariant& tag, bool enabled) { canPage->AddRow(caption, tag, enabled); }
void winLink::AddPageSeparator() { canPage->AddSeparator(); }
void winLink::SetSelectedPage(const QVariant& tag) { canPage->SetSelectedTag(tag); }
QVariant winLink::SelectedPage() const { return canPage->GetSelectedTag(); }
void winLink::AddElementRow(const QString& caption, const QVariant& tag, bool enabled) {
  canPageElement->AddRow(caption, tag, enabled);
}
void winLink::AddElementSeparator() { canPageElement->AddSeparator(); }
void winLink::DeleteAllElementRows() { canPageElement->DeleteAllRows(); }
void winLink::SetSelectedElement(const QVariant& tag) { canPageElement->SetSelectedTag(tag); }
QVariant winLink::SelectedElement() const { return canPageElement->GetSelectedTag(); }

void winLink::Choose(Kind kind) {
  switch (kind) {
    case Kind::Internal: RadInternal->setChecked(true); break;
    case Kind::Email: radEmail->setChecked(true); break;
    case Kind::File: radFile->setChecked(true); break;
    case Kind::Custom: radCustom->setChecked(true); break;
    case Kind::None: break;
  }
}

claLinkDialog::Kind winLink::Chosen() const {
  if (RadInternal->isChecked()) return Kind::Internal;
  if (radEmail->isChecked()) return Kind::Email;
  if (radFile->isChecked()) return Kind::File;
  if (radCustom->isChecked()) return Kind::Custom;
  return Kind::None;
}

void winLink::SetEmail(const QString& text) { txtEmail->setText(text); }
QString winLink::Email() const { return txtEmail->text(); }
void winLink::SetCustom(const QString& text) { txtCustom->setText(text); }
QString winLink::Custom() const { return txtCustom->text(); }
void winLink::SetFileId(qint64 id) { bevFile->SetId(id); }
qint64 winLink::FileId() const { return bevFile->FileId; }
void winLink::SetNewWindow(bool checked) { cheNewWindow->setChecked(checked); }
bool winLink::NewWindow() const { return cheNewWindow->isChecked(); }

bool winLink::Run() {
  claDialogButton* pressed = ShowModal();
  return pressed && pressed == ActionButton();
}

void winLink::Close() { close(); }
