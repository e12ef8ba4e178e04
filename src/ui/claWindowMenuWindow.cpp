#include "claWindowMenuWindow.h"

#include "claRememberedSizes.h"
#include "claScreenPlacement.h"
#include "claWindowMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QWindow>

namespace {

// The open windows in the order they opened; the Window menus list them so.
QList<claWindowMenuWindow*>& Registry() {
  static QList<claWindowMenuWindow*> windows;
  return windows;
}

std::function<void()>& StartWindowCloser() {
  static std::function<void()> closer;
  return closer;
}

// Qt keeps no front-to-back list of windows; the order in which windows were last activated is
// that list for our purpose: the front window is the one activated last.
QList<QPointer<QWidget>>& ActivationOrder() {
  static QList<QPointer<QWidget>> order;
  return order;
}

void TrackActivation() {
  static bool tracking = false;
  if (tracking || !qApp) return;
  tracking = true;
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* focused) {
    if (!focused) return;
    const QList<QWidget*> topLevels = QApplication::topLevelWidgets();
    for (QWidget* widget : topLevels) {
      if (widget->windowHandle() != focused) continue;
      QList<QPointer<QWidget>>& order = ActivationOrder();
      order.removeIf([widget](const QPointer<QWidget>& p) { return !p || p == widget; });
      order.prepend(widget);
      return;
    }
  });
}

// Document-like windows and modeless dialogs decide which entry is checked; modal dialogs, tool
// windows, pop-ups and minimised windows are passed over.
bool IsOrdinaryWindow(const QWidget* widget) {
  if (!widget || !widget->isVisible() || widget->isMinimized()) return false;
  if (widget->windowModality() != Qt::NonModal) return false;
  const Qt::WindowType type = widget->windowType();
  return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

claWindowMenuWindow::claWindowMenuWindow(QWidget* parent) : QMainWindow(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  TrackActivation();
}

claWindowMenuWindow::~claWindowMenuWindow() { RemoveEntry(); }

void claWindowMenuWindow::setVisible(bool visible) {
  if (!visible || Opend) {
    QMainWindow::setVisible(visible);
    return;
  }
  Opening();
  mShowing = true;
  QMainWindow::setVisible(true);
  mShowing = false;
}

void claWindowMenuWindow::Opening() {
  // The closer tests whether the start window is open before it touches it.
  if (const auto& closer = StartWindowCloser()) closer();

  h = new claWindowMenuItem(this);
  Registry().append(this);

  Event_OpenBeforeResize();
  const bool dontRemember = Event_DontRememberSize();

  // Sizing a window takes it out of full screen or maximised: a window asked to open so (the full
  // screen command before its first show) gets that state back after its normal size is set.
  const Qt::WindowStates wanted = windowState();
  ensurePolished();
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  const QRect available = claScreenPlacement::AvailableArea();
  const QSize frame = claScreenPlacement::FrameExtra(this);
  if (!dontRemember) {
    const QSize remembered = claRememberedSizes::Current().WindowMenuWindowSize();
    if (remembered.width() >= 1 && remembered.height() >= 1)
      resize(claScreenPlacement::FitSize(remembered, frame, available));
  }
  move(claScreenPlacement::CentredPosition(size(), frame, available));
  if (wanted & (Qt::WindowFullScreen | Qt::WindowMaximized)) setWindowState(wanted);

  Opend = true;
  Event_Open();
}

void claWindowMenuWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The resizes of the first show only carry out the opening's own sizing.
  if (Opend && !mShowing && !Event_DontRememberSize() && !isFullScreen())
    claRememberedSizes::Current().SetWindowMenuWindowSize(size());
  Event_Resized();
}

void claWindowMenuWindow::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  if (!event->isAccepted() || !h) return;
  RemoveEntry();
  Event_Close();
}

void claWindowMenuWindow::RemoveEntry() {
  Registry().removeAll(this);
  // Deleting the action takes it out of every menu that shows it.
  delete h;
  h = nullptr;
}

bool claWindowMenuWindow::FileClose() {
  close();
  return true;
}

void claWindowMenuWindow::SetClosesOnEscape(bool closes) {
  mClosesOnEscape = closes;
  if (closes && !mEscape) {
    mEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    mEscape->setContext(Qt::WindowShortcut);
    connect(mEscape, &QShortcut::activated, this, [this] { FileClose(); });
  }
  if (mEscape) mEscape->setEnabled(closes);
}

void claWindowMenuWindow::keyPressEvent(QKeyEvent* event) {
  if (mClosesOnEscape && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    FileClose();
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void claWindowMenuWindow::BindFileClose(QAction* fileCloseItem) {
  if (!fileCloseItem) return;
  connect(fileCloseItem, &QAction::triggered, this, [this] { FileClose(); });
}

void claWindowMenuWindow::AddFileCloseItem() {
  auto* close = new QAction(this);
  close->setObjectName(QStringLiteral("FileClose"));
  close->setShortcut(QKeySequence::Close);
  close->setShortcutContext(Qt::WindowShortcut);
  addAction(close);
  BindFileClose(close);
}

void claWindowMenuWindow::AttachWindowMenu(QMenu* menu) {
  if (!menu) return;
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
      if (qobject_cast<claWindowMenuItem*>(action)) menu->removeAction(action);
    for (claWindowMenuWindow* window : std::as_const(Registry())) {
      if (!window->h) continue;
      window->h->EnableMenu();
      menu->addAction(window->h);
    }
  });
}

QList<claWindowMenuWindow*> claWindowMenuWindow::OpenWindows() { return Registry(); }

QWidget* claWindowMenuWindow::FrontmostWindow() {
  // The active window is in front even when its activation has not been reported yet.
  QWidget* active = QApplication::activeWindow();
  if (IsOrdinaryWindow(active)) return active;
  for (const QPointer<QWidget>& widget : std::as_const(ActivationOrder()))
    if (IsOrdinaryWindow(widget)) return widget;
  return nullptr;
}

QList<QWidget*> claWindowMenuWindow::WindowsFrontToBack() {
  TrackActivation();
  QList<QWidget*> windows;
  auto add = [&windows](QWidget* widget) {
    if (widget && widget->isWindow() && widget->isVisible() && !windows.contains(widget)) windows << widget;
  };
  add(QApplication::activeWindow());
  for (const QPointer<QWidget>& widget : std::as_const(ActivationOrder())) add(widget);
  for (QWidget* widget : QApplication::topLevelWidgets()) add(widget);
  return windows;
}

bool claWindowMenuWindow::HasMenuHandler(const QString& name) const { return name == QLatin1String("FileClose"); }

bool claWindowMenuWindow::RunMenuHandler(const QString& name) {
  return name == QLatin1String("FileClose") && FileClose();
}

void claWindowMenuWindow::SetStartWindowCloser(std::function<void()> closer) {
  StartWindowCloser() = std::move(closer);
}
