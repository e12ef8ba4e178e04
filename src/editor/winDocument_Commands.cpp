// The commands a document window holds while a job is asked for, runs and ends, and while a save
// writes: each kept once, in the order given, then carried out or refused in words.
#include "winDocument.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claMenuBar.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPerformThread.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claSnapshotSave.h"
#include "claToolbar.h"
#include "claX11Keys.h"
#include "winPerform.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <optional>

namespace {

QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

// The commands that act on the file: they wait while a save writes it, since what they do
// depends on how the save ends.
bool ActsOnTheFile(const QString& name) {
  static const QStringList names{QStringLiteral("FileSaveAs"),        QStringLiteral("FileRevertToSaved"),
                                 QStringLiteral("ExportDesign"),      QStringLiteral("FileClose"),
                                 QStringLiteral("FileQuit")};
  return names.contains(name);
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

bool IsModifierOnly(int key) {
  return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
         key == Qt::Key_AltGr || key == Qt::Key_unknown;
}

// Whether `window` is `modal`'s owner: the window it was opened over, directly or through the
// dialogs between them.
bool Owns(const QWindow* window, const QWindow* modal) {
  for (const QWindow* owner = modal->transientParent(); owner; owner = owner->transientParent())
    if (owner == window) return true;
  return window->isAncestorOf(modal);
}

// The modal window that keeps the input from `window` (a print dialog, a file chooser, a message),
// or none. Qt drops the key presses of a window so kept before any receiver sees them, its
// shortcut check included.
QWindow* ModalOver(const QWindow* window) {
  if (!window) return nullptr;
  for (QWindow* modal : QGuiApplication::topLevelWindows()) {
    if (modal == window || !modal->isVisible() || modal->modality() == Qt::NonModal) continue;
    // A window opened over the modal one is above it, not kept.
    if (modal->isAncestorOf(window) || Owns(modal, window)) continue;
    if (modal->modality() == Qt::ApplicationModal || Owns(window, modal)) return modal;
  }
  return nullptr;
}

// The top-level window of the program that the X window `id` belongs to, or none.
QWindow* TopLevelOfNative(quint32 id) {
  for (QWindow* window : QGuiApplication::allWindows()) {
    // Only windows that have their native window already: asking another for its id would make one.
    if (!window->handle() || window->winId() != id) continue;
    while (window->parent()) window = window->parent();
    return window;
  }
  return nullptr;
}

// The widget whose window is `window`, or none.
QWidget* WidgetOf(const QWindow* window) {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->windowHandle() == window) return widget;
  return nullptr;
}

}  // namespace

// Sees every input event of the program before its receiver: the window's controls get none of
// it while the window holds its commands, and what is a command (a shortcut, a toolbar item, an
// entry of the project list) waits in the window. The menu bar stays open to the user; a command
// chosen there reaches the window's hold through the bar's routing (HoldsMenuCommand).
//
// A key press given to the window, or to a dialog over it, while a modal window keeps that window
// (a dialog coming up before it has the keyboard, one over a dialog, one going away) never reaches
// a receiver: Qt drops it at once, shortcut check and all. So the hold also reads the presses the
// X server sends, before Qt: one whose window is kept when Qt comes to it is taken here and given
// on as if it had been typed into the modal window that keeps it (the dialog's controls and its
// own shortcuts claim it first, a command of the window waits for the dialog to close); with no
// modal window left by then, it is the window's. Each press is given on once: should Qt deliver
// it after all (the dialog closed in between), that delivery is swallowed.
class claWindowCommandHold : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit claWindowCommandHold(winDocument& window) : QObject(&window), mWindow(window) {
    qApp->installEventFilter(this);
    qApp->installNativeEventFilter(this);
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int kind = event->response_type & 0x7f;
    if (kind == XCB_MAPPING_NOTIFY) {
      mKeys.Forget();
      return false;
    }
    if (kind != XCB_KEY_PRESS) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    QWindow* target = TopLevelOfNative(key->event);
    if (!target || !IsOfThisWindow(target)) return false;
    // What was taken before goes on first, in the order given.
    GiveTaken();
    const Press press{key->detail, key->state, key->time, target};
    if (ModalOver(target)) {
      Take(press);
    } else {
      mPending.push_back(press);
      if (mPending.size() > kMaxPresses) mPending.pop_front();
    }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked && (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))) {
      // A modal window came up after the server sent these presses and before Qt delivers them.
      TakeKept();
      return false;
    }
    if ((event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) && event->spontaneous()) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (WasTaken(key->nativeScanCode(), key->timestamp())) {
        event->accept();
        return true;
      }
      Delivered(key->nativeScanCode(), key->timestamp());
    }
    if (!IsInput(event->type())) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress))
      if (QWidget* dialog = CommandDialogOf(widget))
        return HoldKeyOfDialog(*dialog, *widget, *static_cast<QKeyEvent*>(event));
    if (!widget || widget->window() != &mWindow) return false;
    // A key given to the window just before a modal dialog of a command took the keyboard (or
    // while one is up) is a command of the window all the same: the press itself never comes,
    // so it is kept at its shortcut check and carried out once the dialog has closed.
    if (event->type() == QEvent::ShortcutOverride) {
      if (QWindow* modal = ModalOver(mWindow.windowHandle())) {
        HoldKey(*static_cast<QKeyEvent*>(event), modal);
        event->accept();
        return true;
      }
    }
    if (!mWindow.HoldsInput()) return false;
    // The menus open while the window waits for a save or a fit, and what is chosen there waits
    // in its turn; while a job's worker reads the project they stay closed, since a menu's
    // enabling reads the project too.
    if (claMenuBar* bar = mWindow.MainMenu();
        bar && (widget == bar || bar->isAncestorOf(widget)) && !claPerformThread::Busy(&mWindow))
      return false;
    switch (event->type()) {
      case QEvent::ShortcutOverride:
        // Taken as a plain key: no shortcut of the window fires, and the key press that follows
        // comes here.
        event->accept();
        return true;
      case QEvent::KeyPress:
        HoldKey(*static_cast<QKeyEvent*>(event), nullptr);
        return true;
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) HoldClick(widget, mouse->position().toPoint());
        return true;
      }
      default:
        return true;
    }
  }

 public:
  // The commands that wait go on once `modal` has closed (once per dialog, however many wait).
  void RunWaitingAfter(QWindow* modal) {
    if (mWatchedModals.contains(modal)) return;
    mWatchedModals.append(modal);
    QPointer<winDocument> window(&mWindow);
    auto ended = std::make_shared<QMetaObject::Connection>();
    *ended = connect(modal, &QWindow::visibleChanged, this, [this, window, modal, ended](bool visible) {
      if (visible) return;
      QObject::disconnect(*ended);
      mWatchedModals.removeAll(modal);
      if (window) window->RunWaitingLater();
    });
    connect(modal, &QObject::destroyed, this, [this, modal] {
      mWatchedModals.removeAll(modal);
      mWindow.RunWaitingLater();
    });
  }

 private:
  // The modal dialog over this window that `widget` is in (the print dialog, Page Setup, a file
  // chooser, a message a command asks), or none.
  QWidget* CommandDialogOf(QWidget* widget) const {
    QWidget* dialog = widget->window();
    if (dialog == &mWindow || dialog->windowModality() == Qt::NonModal || !dialog->windowHandle()) return nullptr;
    for (QWidget* parent = dialog->parentWidget(); parent; parent = parent->parentWidget())
      if (parent == &mWindow) return dialog;
    return nullptr;
  }

  // A key given in a modal dialog that a command of this window opened. Qt gives the keys to the
  // dialog as soon as it has the keyboard, so a shortcut of the window given as the dialog opened
  // lands here too. The dialog answers it first, by Qt's own order for shortcuts: a control that
  // wants the key claims it at the shortcut check, and a shortcut of the dialog's own (an action,
  // a shortcut, a button's) keeps it. A shortcut of the window that went through unclaimed is the
  // window's command, held until the dialog has closed; its press then does nothing in the dialog
  // (a combo box or a file name field would take it as typing and do nothing with it).
  bool HoldKeyOfDialog(QWidget& dialog, QWidget& receiver, QKeyEvent& key) {
    claMenuBar* bar = mWindow.MainMenu();
    if (!bar || IsModifierOnly(key.key())) return false;
    const QKeyCombination combination = key.keyCombination();
    if (key.type() == QEvent::KeyPress) {
      const bool held = mUnclaimed.dialog == &dialog && mUnclaimed.key == combination;
      mUnclaimed = {};
      if (held) key.accept();
      return held;
    }
    // Still on its way up from the focused control, which may claim it.
    if (&receiver != &dialog) return false;
    const QKeySequence sequence(combination);
    if (bar->ItemOfShortcut(sequence).isEmpty()) return false;
    for (const QAction* item : dialog.findChildren<QAction*>())
      if (item->isEnabled() && item->shortcuts().contains(sequence)) return false;
    for (const QShortcut* shortcut : dialog.findChildren<QShortcut*>())
      if (shortcut->isEnabled() && shortcut->keys().contains(sequence)) return false;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->isEnabled() && button->shortcut() == sequence) return false;
    mUnclaimed = {&dialog, combination};
    HoldKey(key, dialog.windowHandle());
    key.accept();
    return true;
  }

  // Holds the menu command whose shortcut `key` is; with `modal`, until that window has gone.
  void HoldKey(const QKeyEvent& key, QWindow* modal) {
    claMenuBar* bar = mWindow.MainMenu();
    if (!bar || IsModifierOnly(key.key())) return;
    const QString name = bar->ItemOfShortcut(QKeySequence(key.keyCombination()));
    if (!name.isEmpty() && mWindow.HoldMenuCommand(name) && modal) RunWaitingAfter(modal);
  }

  void HoldClick(QWidget* widget, QPoint at) {
    if (auto* button = qobject_cast<QToolButton*>(widget); button && mWindow.tolMain &&
                                                           mWindow.tolMain->isAncestorOf(button)) {
      QAction* item = button->defaultAction();
      if (!item || item->objectName().isEmpty()) return;
      const QString name = item->objectName();
      QPointer<winDocument> window(&mWindow);
      QString caption = item->text();
      caption.remove(QLatin1Char('&'));
      mWindow.Hold({QStringLiteral("toolbar:") + name, caption, [window, name, caption] {
                      if (!window) return;
                      QAction* now = window->tolMain ? window->tolMain->Item(name) : nullptr;
                      if (now && now->isEnabled())
                        window->tolMain_Action(name);
                      else
                        Host().Error(Text("AppJobCommandRefused", caption));
                    }});
      return;
    }
    claProjectList* list = mWindow.canProjectList;
    if (!list || !(widget == list || list->isAncestorOf(widget)) || !mWindow.Project()) return;
    const QPoint inList = widget->mapTo(list, at);
    const qint64 id = list->GetIdFromPosition(inList.y(), false, false).Id();
    if (id < 1) return;
    claProject* project = mWindow.Project();
    QString name;
    if (claPage* page = project->GetPage(id))
      name = page->Dyn().GetString(u"Name");
    else if (claPage* templatePage = project->GetTemplatePage(id))
      name = templatePage->Dyn().GetString(u"Name");
    else if (claPageArea* area = project->GetTemplateArea(id))
      name = area->Dyn().GetString(u"Name");
    else
      return;
    const QString caption = Text("AppJobCommandShowPage", name);
    QPointer<winDocument> window(&mWindow);
    mWindow.Hold({QStringLiteral("page:") + QString::number(id), caption, [window, id, caption] {
                    claProject* now = window ? window->Project() : nullptr;
                    // The entry is looked up again: the job's end or a command before may have
                    // removed it.
                    if (!now || !window->canProjectList ||
                        !(now->GetPage(id) || now->GetTemplatePage(id) || now->GetTemplateArea(id))) {
                      Host().Error(Text("AppJobCommandRefused", caption));
                      return;
                    }
                    window->canProjectList->Show(id, false);
                  }});
  }

  // A key press as the X server sent it: the key code, the modifier and group state, the server's
  // time (Qt's key events carry the code and the time too) and the window it went to.
  struct Press {
    quint8 code;
    quint16 state;
    quint32 time;
    QPointer<QWindow> target;
  };
  static constexpr std::size_t kMaxPresses = 64;

  // Whether `target` is the window or a window opened over it.
  bool IsOfThisWindow(const QWindow* target) const {
    if (target == mWindow.windowHandle()) return true;
    const QWidget* widget = WidgetOf(target);
    return widget && mWindow.isAncestorOf(widget);
  }

  void Take(const Press& press) {
    mTaken.push_back(press);
    mTakenIds.push_back({press.code, press.time});
    if (mTakenIds.size() > kMaxPresses) mTakenIds.pop_front();
    if (mGiveScheduled) return;
    mGiveScheduled = true;
    // After Qt has delivered what came before it in the same read from the server.
    QTimer::singleShot(0, this, [this] {
      mGiveScheduled = false;
      GiveTaken();
    });
  }

  // The presses that Qt has not delivered yet and whose window a modal window now keeps.
  void TakeKept() {
    for (auto it = mPending.begin(); it != mPending.end();) {
      if (it->target && ModalOver(it->target)) {
        Take(*it);
        it = mPending.erase(it);
      } else {
        ++it;
      }
    }
  }

  bool WasTaken(quint32 code, quint64 time) const {
    return std::any_of(mTakenIds.begin(), mTakenIds.end(),
                       [&](const auto& id) { return id.first == code && id.second == time; });
  }

  // Qt delivered this press: it and any before it (dropped by Qt for reasons of its own, such as a
  // key no receiver wanted) are done with.
  void Delivered(quint32 code, quint64 time) {
    const auto it = std::find_if(mPending.begin(), mPending.end(),
                                 [&](const Press& p) { return p.code == code && p.time == time; });
    if (it != mPending.end()) mPending.erase(mPending.begin(), it + 1);
  }

  void GiveTaken() {
    if (mGiving) return;
    mGiving = true;
    while (!mTaken.empty()) {
      const Press press = mTaken.front();
      mTaken.pop_front();
      Give(press);
    }
    mGiving = false;
  }

  void Give(const Press& press) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const std::optional<claX11Keys::Key> key = x11 ? mKeys.Of(x11->connection(), press.code, press.state) : std::nullopt;
    if (!key || IsModifierOnly(key->combination.key())) return;
    const auto event = [&](QEvent::Type type) {
      auto made = std::make_unique<QKeyEvent>(type, key->combination.key(), key->combination.keyboardModifiers(),
                                              press.code, 0, press.state, key->text);
      made->setTimestamp(press.time);
      return made;
    };
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
      // The dialog has closed meanwhile: the key is the window's, given to it now.
      if (IsWindowCommand(key->combination)) {
        HoldKey(*event(QEvent::ShortcutOverride), nullptr);
        return;
      }
      QWidget* receiver = mWindow.focusWidget() ? mWindow.focusWidget() : &mWindow;
      QCoreApplication::sendEvent(receiver, event(QEvent::KeyPress).get());
      return;
    }
    QWidget* receiver = modal->focusWidget() ? modal->focusWidget() : modal;
    const auto override = event(QEvent::ShortcutOverride);
    if (!CommandDialogOf(receiver) && IsWindowCommand(key->combination)) {
      // A modal window that is not this window's (an application's message): a command of the
      // window waits for it to close, as it would for the window's own dialog.
      HoldKey(*override, modal->windowHandle());
      return;
    }
    // As Qt gives a key typed into the dialog: its shortcut check first (a control claims it, or
    // the window holds its command), then the dialog's own shortcuts, then the press.
    override->ignore();
    QCoreApplication::sendEvent(receiver, override.get());
    if (!override->isAccepted() && TriggerShortcutOf(*modal, QKeySequence(key->combination))) return;
    QCoreApplication::sendEvent(receiver, event(QEvent::KeyPress).get());
  }

  bool IsWindowCommand(QKeyCombination combination) const {
    const claMenuBar* bar = mWindow.MainMenu();
    return bar && !bar->ItemOfShortcut(QKeySequence(combination)).isEmpty();
  }

  // Carries out the dialog's own shortcut `sequence` (an action, a shortcut, a button's key), if
  // it has one that is enabled.
  static bool TriggerShortcutOf(QWidget& dialog, const QKeySequence& sequence) {
    for (QAction* item : dialog.findChildren<QAction*>())
      if (item->isEnabled() && item->shortcuts().contains(sequence)) {
        item->trigger();
        return true;
      }
    for (QShortcut* shortcut : dialog.findChildren<QShortcut*>())
      if (shortcut->isEnabled() && shortcut->keys().contains(sequence)) {
        Q_EMIT shortcut->activated();
        return true;
      }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
      if (button->isEnabled() && button->isVisible() && button->shortcut() == sequence) {
        button->animateClick();
        return true;
      }
    return false;
  }

  winDocument& mWindow;
  claX11Keys mKeys;
  std::deque<Press> mPending;  // sent by the server, not yet delivered by Qt
  std::deque<Press> mTaken;    // dropped by Qt: to be given on here
  std::deque<std::pair<quint32, quint64>> mTakenIds;  // key code and time of what was taken
  bool mGiveScheduled = false;
  bool mGiving = false;
  QList<QWindow*> mWatchedModals;  // the dialogs whose close goes on with the held commands
  // The key of a command's dialog held at its shortcut check; its press follows.
  struct {
    QPointer<QWidget> dialog;
    QKeyCombination key;
  } mUnclaimed;
};

winDocument::HoldScope::HoldScope(winDocument& window) : mWindow(&window) { ++window.mHolds; }

winDocument::HoldScope::~HoldScope() {
  if (!mWindow) return;
  if (--mWindow->mHolds <= 0) {
    mWindow->mHolds = 0;
    mWindow->RunWaitingLater();
  }
}

void winDocument::InstallCommandHold() {
  if (!mCommandHold) mCommandHold = new claWindowCommandHold(*this);
}

bool winDocument::HoldsInput() const {
  return mHolds > 0 || claPerformThread::Busy(this) || (!mWaiting.empty() && !mRunningWaiting);
}

bool winDocument::HoldingCommands() const { return HoldsInput(); }

QStringList winDocument::WaitingCommands() const {
  QStringList keys;
  for (const WaitingCommand& command : mWaiting) keys << command.key;
  return keys;
}

QStringList winDocument::WaitingCaptions() const {
  QStringList captions;
  for (const WaitingCommand& command : mWaiting) captions << command.caption;
  return captions;
}

bool winDocument::Hold(WaitingCommand command) {
  for (const WaitingCommand& waiting : mWaiting)
    if (waiting.key == command.key) return false;
  // A quit that waits closes this window too: it takes the place of a close that waits, and a
  // close given after it has nothing left to do.
  if (command.key == QLatin1String("FileClose") &&
      std::any_of(mWaiting.begin(), mWaiting.end(), [](const WaitingCommand& c) { return c.key == QLatin1String("FileQuit"); }))
    return false;
  if (command.key == QLatin1String("FileQuit"))
    std::erase_if(mWaiting, [](const WaitingCommand& c) { return c.key == QLatin1String("FileClose"); });
  mWaiting.push_back(std::move(command));
  // Nothing may end the hold before this command runs: when nothing else holds (a command that
  // waited for a save that has ended meanwhile), it runs at the next turn.
  RunWaitingLater();
  return true;
}

bool winDocument::HoldMenuCommand(const QString& name) {
  claMenuBar* bar = mMainMenu;
  if (!bar || !bar->HasItem(name)) return false;
  QPointer<winDocument> window(this);
  const QString caption = bar->CaptionOf(name);
  return Hold({name, caption, [window, name, caption] {
                 if (!window || !window->mMainMenu) return;
                 claMenuBar* now = window->mMainMenu;
                 if (now->Enabled(name))
                   now->Route(name);
                 else
                   Host().Error(Text("AppJobCommandRefused", caption));
               }});
}

bool winDocument::HoldsMenuCommand(const QString& name) {
  if (mRunningWaiting) return false;
  if (HoldsInput() || (Saving() && ActsOnTheFile(name))) {
    HoldMenuCommand(name);
    return true;
  }
  return false;
}

void winDocument::HoldClose() {
  const QString name = mCloseForQuit || claMenuBar::Quitting() ? QStringLiteral("FileQuit") : QStringLiteral("FileClose");
  HoldMenuCommand(name);
}

bool winDocument::CloseForQuit() {
  mCloseForQuit = true;
  const bool closed = close();
  mCloseForQuit = false;
  return closed;
}

void winDocument::RunWaitingLater() {
  if (mWaiting.empty() || mWaitingScheduled) return;
  mWaitingScheduled = true;
  QTimer::singleShot(0, this, [this] {
    mWaitingScheduled = false;
    RunWaiting();
  });
}

void winDocument::RunWaiting() {
  if (mRunningWaiting || mClosed) return;
  QPointer<winDocument> alive(this);
  mRunningWaiting = true;
  while (alive && !mWaiting.empty()) {
    // A command before this one started a job of its own, or a save writes what the next one
    // acts on: the rest waits for that end.
    if (mHolds > 0 || claPerformThread::Busy(this)) break;
    // A dialog keeps the window's input: what waits runs once it has closed.
    if (QWindow* modal = ModalOver(windowHandle())) {
      if (mCommandHold) static_cast<claWindowCommandHold*>(mCommandHold)->RunWaitingAfter(modal);
      break;
    }
    if (Saving() && ActsOnTheFile(mWaiting.front().key)) break;
    WaitingCommand command = std::move(mWaiting.front());
    mWaiting.erase(mWaiting.begin());
    command.run();
    if (alive && mClosed) break;
  }
  if (!alive) return;
  mRunningWaiting = false;
  if (mClosed) RefuseWaiting();
}

void winDocument::RefuseWaiting() {
  if (mWaiting.empty()) return;
  QStringList captions = WaitingCaptions();
  mWaiting.clear();
  for (const QString& caption : captions) Host().Error(Text("AppJobCommandClosed", caption));
}

QWidget* winDocument::SaveSheet() const { return mSaveSheet; }

void winDocument::ShowSaveSheet() {
  if (mSaveSheet || !mSaving) return;
  auto* sheet = new QDialog(this, Qt::Sheet | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  sheet->setObjectName(QStringLiteral("saveSheet"));
  sheet->setWindowTitle(QStringLiteral("Solvanto"));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(sheet);
  auto* message = new QLabel(Text("DocumentSaveBeforeClose", QFileInfo(mSaving->Path()).fileName()), sheet);
  message->setObjectName(QStringLiteral("staMessage"));
  message->setWordWrap(true);
  column->addWidget(message);
  auto* bar = new QProgressBar(sheet);
  bar->setObjectName(QStringLiteral("proSave"));
  bar->setTextVisible(false);
  column->addWidget(bar);
  auto* later = new QLabel(sheet);
  later->setObjectName(QStringLiteral("staLater"));
  later->setTextInteractionFlags(Qt::NoTextInteraction);
  later->hide();
  column->addWidget(later);
  constexpr int kWidth = 384;
  sheet->setFixedWidth(kWidth);
  // The bar follows the bytes written against the size the file had: a save of a like document
  // ends near the full bar; without a size to go by the bar shows that it works.
  auto* poll = new QTimer(sheet);
  poll->setInterval(50);
  QPointer<winDocument> window(this);
  auto shown = std::make_shared<std::optional<QStringList>>();
  auto update = [window, sheet, bar, later, shown] {
    if (!window || !window->mSaving) return;
    const qint64 total = window->mSaving->Progress.Maximum.load(std::memory_order_relaxed);
    const qint64 done = window->mSaving->Progress.Value.load(std::memory_order_relaxed);
    if (total <= 0) {
      bar->setRange(0, 0);
    } else {
      const qint64 divisor = total > std::numeric_limits<int>::max() ? total / std::numeric_limits<int>::max() + 1 : 1;
      bar->setRange(0, int(total / divisor));
      bar->setValue(int(std::clamp<qint64>(done, 0, total) / divisor));
    }
    const QStringList waiting = window->WaitingCaptions();
    if (*shown == waiting) return;
    *shown = waiting;
    const QMargins margins = sheet->layout()->contentsMargins();
    winPerform::ShowWaitingLine(*later, waiting, kWidth - margins.left() - margins.right());
    // The sheet grows with the wrapped line, whatever the number of commands it names.
    sheet->setFixedHeight(sheet->heightForWidth(kWidth));
  };
  connect(poll, &QTimer::timeout, sheet, update);
  update();
  poll->start();
  mSaveSheet = sheet;
  sheet->show();
}
