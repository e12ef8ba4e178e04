#include "winHostingChangePassword.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claHost.h"
#include "claHostingDialogParts.h"
#include "claPictureCanvas.h"

#include <QLabel>
#include <QLineEdit>

namespace parts = claHostingDialogParts;

namespace {
QLineEdit* PasswordField(QWidget* parent, int x, int y) {
  auto* field = new QLineEdit(parent);
  field->setEchoMode(QLineEdit::Password);
  // No completion, no clipboard copy of what is typed, no input method keeping it.
  field->setAttribute(Qt::WA_InputMethodEnabled, false);
  field->setGeometry(x, y, 250, std::max(22, field->sizeHint().height()));
  return field;
}
}  // namespace

winHostingChangePassword::winHostingChangePassword(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winHostingChangePassword"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  setWindowTitle(QStringLiteral("Trevalux Cloud"));
  (new claPictureCanvas(QStringLiteral("picCloud"), this))->setGeometry(20, 20, 68, 49);
  parts::Label(this, "TrevaluxCloudInitialPasswordMessage", 100, 20, 471, 53);
  mTxtPassword1 = PasswordField(this, 321, 85);
  parts::Label(this, "TrevaluxCloudInitialPasswordNewPassword", 100, 86, 209, 20);
  parts::Label(this, "TrevaluxCloudInitialPasswordNewPasswordRepeat", 100, 118, 209, 20);
  mTxtPassword2 = PasswordField(this, 321, 117);
  mPusOK = new claDialogButton(this);
  mPusOK->setDefault(true);
  mPusOK->setEnabled(false);
  mPusOK->SetActionHandler([this] { return pusOK_Action(); });
  mPusCancel = new claDialogButton(this);
  QLabel* rule = parts::Label(this, "TrevaluxCloudInitialPasswordExplanation", 100, 150, 471, 27);
  QFont small = rule->font();
  if (small.pointSizeF() > 0) small.setPointSizeF(small.pointSizeF() * 0.85);
  rule->setFont(small);
  connect(mTxtPassword1, &QLineEdit::textChanged, this, &winHostingChangePassword::EnableConfirm);
  connect(mTxtPassword2, &QLineEdit::textChanged, this, &winHostingChangePassword::EnableConfirm);
  resize(591, 230);
}

winHostingChangePassword::~winHostingChangePassword() { Clear(); }

QString winHostingChangePassword::Problem(const QString& first, const QString& repeated) {
  if (first != repeated) return QStringLiteral("TrevaluxCloudInitialPasswordNotEqual");
  const qsizetype length = first.toUcs4().size();
  if (length < 7 || length > 20) return QStringLiteral("TrevaluxCloudInitialPasswordExplanation");
  return {};
}

QString winHostingChangePassword::Run() {
  const claDialogButton* pressed = ShowModal();
  const QString password = pressed && pressed == ActionButton() ? mTxtPassword1->text() : QString();
  close();
  Clear();
  return password;
}

void winHostingChangePassword::Event_Open() {
  SetActionButton(mPusOK);
  SetCancelButton(mPusCancel);
}

void winHostingChangePassword::Event_ChangeButtonCaption() {
  mPusOK->setText(Multilingual::GetString(QStringLiteral("ButtonChangePassword")));
  parts::PlaceButton(mPusOK, 427, 189, 144, 20);
  parts::PlaceButton(mPusCancel, 292, 189, 123, 20);
}

void winHostingChangePassword::Event_Close() { Clear(); }

void winHostingChangePassword::EnableConfirm() {
  mPusOK->setEnabled(!mTxtPassword1->text().isEmpty() && !mTxtPassword2->text().isEmpty());
}

bool winHostingChangePassword::pusOK_Action() {
  const QString problem = Problem(mTxtPassword1->text(), mTxtPassword2->text());
  if (problem.isEmpty()) return false;
  Host().Error(Multilingual::GetString(problem));
  return true;
}

void winHostingChangePassword::Clear() {
  for (QLineEdit* field : {mTxtPassword1, mTxtPassword2}) {
    // Overwritten before it is let go, so the typed text does not linger in freed memory.
    field->setText(QString(field->text().size(), QChar(u'\0')));
    field->clear();
  }
}
