#include "winFind.h"

#include "Multilingual.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

QPointer<winFind> winFind::sShared;

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

QPlainTextEdit* TextArea(QWidget* parent, const char* name, int top) {
  auto* area = Place(new QPlainTextEdit(parent), name, 132, top, 439, 75);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Tab moves on to the next control instead of typing a tab.
  area->setTabChangesFocus(true);
  return area;
}
}  // namespace

winFind::winFind(QWidget* parent) : claWindowMenuWindow(parent) {
  setObjectName(QStringLiteral("winFind"));
  SetClosesOnEscape(true);
  setWindowTitle(Text("FindTitle"));
  // A close button only: no minimise or maximise, and a fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(591, 260);

  auto* body = new QWidget(this);
  setCentralWidget(body);
  mLabel1 = Place(new QLabel(Text("FindLabelFind"), body), "Label1", 20, 14, 100, 20);
  mLabel2 = Place(new QLabel(Text("FindLabelReplaceWith"), body), "Label2", 20, 102, 100, 20);
  mTextArea1 = TextArea(body, "TextArea1", 14);
  mTextArea2 = TextArea(body, "TextArea2", 101);
  mPushButton1 = Place(new QPushButton(Text("FindButtonFind"), body), "PushButton1", 466, 188, 105, 20);
  mPushButton2 = Place(new QPushButton(Text("FindButtonReplace"), body), "PushButton2", 349, 188, 105, 20);
  mPushButton3 = Place(new QPushButton(Text("FindButtonReplaceAll"), body), "PushButton3", 212, 188, 125, 20);
  mCheckBox1 = Place(new QCheckBox(Text("FindCheckWholeProject"), body), "CheckBox1", 20, 220, 250, 20);
  mPushButton1->setDefault(true);
  mPushButton1->setAutoDefault(true);
  // The tab order of the table: captions, texts, then the buttons from Find to Replace All.
  setTabOrder(mTextArea1, mTextArea2);
  setTabOrder(mTextArea2, mPushButton1);
  setTabOrder(mPushButton1, mPushButton2);
  setTabOrder(mPushButton2, mPushButton3);
  setTabOrder(mPushButton3, mCheckBox1);

  // The menu bar lives in the main window on this desktop, so this window carries its own File >
  // Close item (its shortcut), handled by the base like every Window-menu window's.
  AddFileCloseItem();
}

winFind::~winFind() = default;

winFind* winFind::Shared() {
  if (!sShared) sShared = new winFind;
  return sShared;
}

void winFind::ShowShared() {
  winFind* window = Shared();
  window->show();
  window->raise();
  window->activateWindow();
}
