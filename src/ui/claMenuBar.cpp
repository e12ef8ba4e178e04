#include "claMenuBar.h"

#include "Multilingual.h"
#include "claException.h"
#include "claMenuCommandTarget.h"
#include "claUndoManager.h"
#include "claWindowMenuWindow.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QStringList>
#include <algorithm>
#include <iterator>

namespace {

using Kind = claMenuBar::Kind;

QHash<QString, std::function<bool()>>& ApplicationHandlers() {
  static QHash<QString, std::function<bool()>> handlers;
  return handlers;
}

QString& LanguageCodeOfRun() {
  static QString code = QStringLiteral("en");
  return code;
}

// The click data of the contextual entry whose command runs; a nested route (a handler that
// chooses another item) sees none.
QVariant& CurrentClickData() {
  static QVariant data;
  return data;
}

// The quit command is the platform's: every window is asked to close first, so each document can
// ask about unsaved changes, and the program ends when none refused.
bool gQuitting = false;

bool Quit() {
  gQuitting = true;
  struct Done {
    ~Done() { gQuitting = false; }
  } done;
  QApplication::closeAllWindows();
  QApplication::quit();
  return true;
}

const char* const kSubmenus[] = {"ArrangeAlignObjects", "ArrangeDistributeObjects", "FileExport"};

// Items never shown in their menu whose shortcuts act all the same.
const char* const kHiddenItems[] = {"EditFind", "EditFindagain"};

}  // namespace

const QList<claMenuBar::Entry>& claMenuBar::Entries() {
  static const QList<Entry> entries = {
      {Kind::Menu, "FileMenu", "", "", true, "File"},
      {Kind::Item, "FileNew", "FileMenu", "Cmd+N", true, "New"},
      {Kind::Item, "FileOpen", "FileMenu", "Cmd+O", true, "Open…"},
      {Kind::Submenu, "FileOpenRecent", "FileMenu", "", true, "Open Recent"},
      {Kind::Separator, "UntitledSeparator0", "FileMenu", "", true, ""},
      {Kind::Item, "FileClose", "FileMenu", "Cmd+W", true, "Close"},
      {Kind::Item, "FileSave", "FileMenu", "Cmd+S", false, "Save"},
      {Kind::Item, "FileSaveAs", "FileMenu", "Cmd+Shift+S", true, "Save As…"},
      {Kind::Item, "FileRevertToSaved", "FileMenu", "", false, "Revert to Saved"},
      {Kind::Separator, "UntitledSeparator", "FileMenu", "", true, ""},
      {Kind::Item, "FilePublishWebsite", "FileMenu", "Cmd+E", true, "Publish Website…"},
      {Kind::Item, "FilePublishWebsiteAs", "FileMenu", "Cmd+Shift+E", true, "Publish Website As…"},
      {Kind::Submenu, "FileExport", "FileMenu", "", true, "Export"},
      {Kind::Item, "ExportWebsite", "FileExport", "", true, "Website…"},
      {Kind::Item, "ExportDesign", "FileExport", "", true, "Design…"},
      {Kind::Separator, "UntitledSeparator2", "FileMenu", "", true, ""},
      {Kind::Item, "FilePageSetup", "FileMenu", "Cmd+Shift+P", true, "Page Setup…"},
      {Kind::Item, "FilePrint", "FileMenu", "Cmd+P", true, "Print…"},
      {Kind::Separator, "UntitledSeparator1", "FileMenu", "", true, ""},
      {Kind::Item, "FileQuit", "FileMenu", "Cmd+Q", true, "Quit"},

      {Kind::Menu, "EditMenu", "", "", true, "Edit"},
      {Kind::Item, "EditUndo", "EditMenu", "Cmd+Z", false, "Undo"},
      {Kind::Item, "EditRedo", "EditMenu", "Cmd+Shift+Z", false, "Redo"},
      {Kind::Separator, "UntitledMenu1", "EditMenu", "", true, ""},
      {Kind::Item, "EditCut", "EditMenu", "Cmd+X", false, "Cut"},
      {Kind::Item, "EditCopy", "EditMenu", "Cmd+C", false, "Copy"},
      {Kind::Item, "EditPaste", "EditMenu", "Cmd+V", false, "Paste"},
      {Kind::Item, "EditPasteAndMatchStyle", "EditMenu", "Cmd+Shift+Option+V", false, "Paste and Match Style"},
      {Kind::Item, "EditClear", "EditMenu", "", false, "Delete"},
      {Kind::Item, "EditDuplicate", "EditMenu", "Cmd+D", false, "Duplicate"},
      {Kind::Separator, "UntitledMenu0", "EditMenu", "", true, ""},
      {Kind::Item, "EditSelectAll", "EditMenu", "Cmd+A", false, "Select All"},
      {Kind::Item, "EditDeselectAll", "EditMenu", "Cmd+Shift+A", false, "Deselect All"},
      {Kind::Separator, "UntitledSeparator4", "EditMenu", "", true, ""},
      {Kind::Item, "EditFind", "EditMenu", "Cmd+F", true, "Find…"},
      {Kind::Item, "EditFindagain", "EditMenu", "Cmd+G", false, "Find Again"},
      {Kind::Separator, "PreferencesSeperator", "EditMenu", "", true, ""},
      {Kind::Item, "EditPreferences", "EditMenu", "", true, "Preferences…"},

      {Kind::Menu, "ArrangeMenu", "", "", true, "Arrange"},
      {Kind::Item, "FormatBringForward", "ArrangeMenu", "Cmd+Option+F", false, "Bring Forward"},
      {Kind::Item, "FormatBringToFront", "ArrangeMenu", "Cmd+Shift+Option+F", false, "Bring To Front"},
      {Kind::Item, "FormatSendBackward", "ArrangeMenu", "Cmd+Option+B", false, "Send Backward"},
      {Kind::Item, "FormatSendToBack", "ArrangeMenu", "Cmd+Shift+Option+B", false, "Send To Back"},
      {Kind::Separator, "UntitledSeparator20", "ArrangeMenu", "", true, ""},
      {Kind::Submenu, "ArrangeAlignObjects", "ArrangeMenu", "", false, "Align Objects"},
      {Kind::Item, "AlignObjectsLeft", "ArrangeAlignObjects", "", false, "Left"},
      {Kind::Item, "AlignObjectsCenter", "ArrangeAlignObjects", "", false, "Centre"},
      {Kind::Item, "AlignObjectsRight", "ArrangeAlignObjects", "", false, "Right"},
      {Kind::Separator, "UntitledSeparator21", "ArrangeAlignObjects", "", true, ""},
      {Kind::Item, "AlignObjectsTop", "ArrangeAlignObjects", "", false, "Top"},
      {Kind::Item, "AlignObjectsMiddle", "ArrangeAlignObjects", "", false, "Middle"},
      {Kind::Item, "AlignObjectsBottom", "ArrangeAlignObjects", "", false, "Bottom"},
      {Kind::Submenu, "ArrangeDistributeObjects", "ArrangeMenu", "", false, "Distribute Objects"},
      {Kind::Item, "DistributeObjectsHorizontally", "ArrangeDistributeObjects", "", false, "Horizontally"},
      {Kind::Item, "DistributeObjectsVertically", "ArrangeDistributeObjects", "", false, "Vertically"},
      {Kind::Item, "DistributeObjectsEvenly", "ArrangeDistributeObjects", "", false, "Evenly"},
      {Kind::Separator, "UntitledSeparator18", "ArrangeMenu", "", true, ""},
      {Kind::Item, "FormatLock", "ArrangeMenu", "Cmd+L", false, "Lock"},
      {Kind::Item, "FormatUnlock", "ArrangeMenu", "Cmd+Shift+Option+L", false, "Unlock"},
      {Kind::Separator, "UntitledSeparator19", "ArrangeMenu", "", true, ""},
      {Kind::Item, "FormatGroup", "ArrangeMenu", "Cmd+Option+G", false, "Group"},
      {Kind::Item, "FormatUngroup", "ArrangeMenu", "Cmd+Shift+Option+G", false, "Ungroup"},

      {Kind::Menu, "ViewMenu", "", "", true, "View"},
      {Kind::Item, "ViewDesign", "ViewMenu", "Cmd+R", true, "Design"},
      {Kind::Item, "ViewCode", "ViewMenu", "Cmd+K", true, "Code"},
      {Kind::Item, "FormatPreview", "ViewMenu", "Cmd+B", true, "Preview"},
      {Kind::Item, "ViewPreviewInBrowser", "ViewMenu", "Cmd+Shift+B", true, "Preview in Browser"},
      {Kind::Separator, "UntitledSeparator17", "ViewMenu", "", true, ""},
      {Kind::Item, "WindowProject", "ViewMenu", "Cmd+1", false, "Show Project"},
      {Kind::Item, "WindowTools", "ViewMenu", "Cmd+2", false, "Show Objects"},
      {Kind::Item, "WindowProperties", "ViewMenu", "Cmd+3", false, "Show Properties"},
      {Kind::Separator, "UntitledSeparator14", "ViewMenu", "", true, ""},
      {Kind::Item, "FormatAlignmentGuides", "ViewMenu", "Cmd+,", false, "Use Alignment Guides"},
      {Kind::Item, "FormatLockAlignmentGuides", "ViewMenu", "Cmd+Shift+,", false, "Lock Alignment Guides"},
      {Kind::Item, "ViewShowDistanceMeasurements", "ViewMenu", "", false, "Show Distances"},
      {Kind::Separator, "UntitledSeparator15", "ViewMenu", "", true, ""},
      {Kind::Item, "ViewEnterFullScreen", "ViewMenu", "Cmd+Control+F", true, "Enter Full Screen"},
      {Kind::Separator, "ViewHideToolbarSeparator", "ViewMenu", "", true, ""},
      {Kind::Item, "ViewHideToolbar", "ViewMenu", "Cmd+Option+T", true, "Hide Toolbar"},

      {Kind::Menu, "WindowMenu", "", "", true, "Window"},
      {Kind::Item, "WindowMinimize", "WindowMenu", "Cmd+M", false, "Minimise"},
      {Kind::Item, "WindowZoom", "WindowMenu", "", false, "Zoom"},
      {Kind::Separator, "WindowBringAllToFrontSeparator", "WindowMenu", "", true, ""},
      {Kind::Item, "WindowBringAllToFront", "WindowMenu", "", true, "Bring All to Front"},
      // The entries of the open windows follow this separator (claWindowMenuWindow::AttachWindowMenu).
      {Kind::Separator, "UntitledSeparator13", "WindowMenu", "", true, ""},

      {Kind::Menu, "HelpMenu", "", "", true, "Help"},
      {Kind::Item, "HelpHelp", "HelpMenu", "Cmd+?", true, "Help"},
      {Kind::Separator, "UntitledSeparator11", "HelpMenu", "", true, ""},
      {Kind::Item, "HelpTrevaluxSupport", "HelpMenu", "", true, "Trevalux Support"},
      {Kind::Item, "HelpAppManual", "HelpMenu", "", true, "Manual"},
      {Kind::Item, "HelpTrevaluxNews", "HelpMenu", "", true, "Trevalux News"},
      {Kind::Item, "HelpReleaseNotes", "HelpMenu", "", true, "Release Notes"},
      {Kind::Separator, "UntitledSeparator5", "HelpMenu", "", true, ""},
      {Kind::Item, "HelpAppNews", "HelpMenu", "", true, "What's New"},
      {Kind::Item, "HelpAppTutorial", "HelpMenu", "", true, "Getting Started"},
      {Kind::Item, "HelpSolvantoMarsk", "HelpMenu", "", true, "Solvanto-Community"},
      {Kind::Separator, "UntitledSeparator6", "HelpMenu", "", true, ""},
      {Kind::Item, "HelpSearchForUpdates", "HelpMenu", "", true, "Check for Updates"},
      {Kind::Separator, "UntitledSeparator7", "HelpMenu", "", true, ""},
      // On this desktop the About item has no application menu to go to; it ends the Help menu.
      {Kind::Item, "HelpAboutApp", "HelpMenu", "", true, "About"},
  };
  return entries;
}

QKeySequence claMenuBar::ShortcutFromTable(const QString& text) {
  if (text.isEmpty()) return {};
  // The key is what follows the last "+" that is not itself the key ("Cmd+?" and "Cmd+Shift+,").
  QStringList words = text.split(QLatin1Char('+'));
  QString key = words.takeLast();
  if (key.isEmpty() && !words.isEmpty() && words.last().isEmpty()) {
    words.removeLast();
    key = QStringLiteral("+");
  }
  QStringList parts;
  for (const QString& word : words) {
    if (word == QLatin1String("Cmd"))
      parts << QStringLiteral("Ctrl");
    else if (word == QLatin1String("Shift"))
      parts << QStringLiteral("Shift");
    else if (word == QLatin1String("Option"))
      parts << QStringLiteral("Alt");
    else if (word == QLatin1String("Control"))
      parts << QStringLiteral("Meta");
    else
      return {};  // a word the table does not use: no shortcut rather than a wrong one
  }
  parts << key;
  return QKeySequence(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

claMenuBar::claMenuBar(QWidget* parent) : QMenuBar(parent) {
  QHash<QString, QMenu*> menus;
  for (const Entry& e : Entries()) {
    const QString name = QString::fromLatin1(e.name);
    const QString caption = QString::fromUtf8(e.caption);
    QMenu* parentMenu = menus.value(QString::fromLatin1(e.parent));
    QAction* action = nullptr;
    switch (e.kind) {
      case Kind::Menu:
      case Kind::Submenu: {
        auto* menu = new QMenu(caption, parentMenu ? static_cast<QWidget*>(parentMenu) : this);
        menu->setObjectName(name);
        action = menu->menuAction();
        if (parentMenu)
          parentMenu->addMenu(menu);
        else
          addMenu(menu);
        menus.insert(name, menu);
        if (e.kind == Kind::Menu) connect(menu, &QMenu::aboutToShow, this, &claMenuBar::RunEnablingPass);
        break;
      }
      case Kind::Separator:
        action = parentMenu->addSeparator();
        break;
      case Kind::Item:
        action = parentMenu->addAction(caption);
        action->setShortcut(ShortcutFromTable(QString::fromLatin1(e.shortcut)));
        // The window's shortcuts act only in the window that has the bar.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, name] { Route(name); });
        break;
    }
    action->setObjectName(name);
    // Only About, Preferences and Quit go where the platform puts the application's own items; no
    // other item is moved there for what its caption says.
    action->setMenuRole(QAction::NoRole);
    mItems.insert(name, action);
  }
  Item(QStringLiteral("FileQuit"))->setMenuRole(QAction::QuitRole);
  Item(QStringLiteral("EditPreferences"))->setMenuRole(QAction::PreferencesRole);
  Item(QStringLiteral("HelpAboutApp"))->setMenuRole(QAction::AboutRole);
  // Enabled only by the window's enabling, which also captions them with the step's name.
  Item(QStringLiteral("EditUndo"))->setEnabled(false);
  Item(QStringLiteral("EditRedo"))->setEnabled(false);
  claWindowMenuWindow::AttachWindowMenu(Item(QStringLiteral("WindowMenu"))->menu());
  // Qt fires no shortcut of a hidden action, so a hidden item's key is a shortcut of the bar's
  // window of its own. The item stays hidden from the start: shown, it would make the key ambiguous.
  for (const Entry& e : Entries()) {
    const QString name = QString::fromLatin1(e.name);
    if (std::find_if(std::begin(kHiddenItems), std::end(kHiddenItems),
                     [&name](const char* hidden) { return name == QLatin1String(hidden); }) == std::end(kHiddenItems))
      continue;
    QAction* item = Item(name);
    item->setVisible(false);
    auto* key = new QShortcut(item->shortcut(), this);
    key->setContext(Qt::WindowShortcut);
    const bool autoEnabled = e.autoEnabled;
    // Routed as the item's own shortcut would be: only while the item would be enabled.
    connect(key, &QShortcut::activated, this, [this, name, autoEnabled] {
      if (autoEnabled && HasHandler(name)) Route(name);
    });
  }
  // A shortcut is offered to the focus first (ShortcutOverride); the pass run then decides
  // whether Qt finds the item enabled, exactly as its menu would show it.
  qApp->installEventFilter(this);
}

QAction* claMenuBar::Item(const QString& name) const {
  QAction* action = mItems.value(name);
  if (!action) throw claNilObjectException(QStringLiteral("The menu bar has no item \"%1\".").arg(name));
  return action;
}

void claMenuBar::Localize(const QString& appName) {
  Multilingual::LocalizeMenu(*this, appName);
  for (const char* name : {"EditUndo", "EditRedo"}) {
    const QString key = QStringLiteral("Menu") + QString::fromLatin1(name);
    const QString text = Multilingual::GetString(key);
    if (!text.isEmpty() && text != key) Item(QString::fromLatin1(name))->setText(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Routing.

void claMenuBar::SetApplicationHandler(const QString& name, std::function<bool()> handler) {
  if (handler)
    ApplicationHandlers().insert(name, std::move(handler));
  else
    ApplicationHandlers().remove(name);
}

bool claMenuBar::HasApplicationHandler(const QString& name) {
  return ApplicationHandlers().contains(name) || name == QLatin1String("FileQuit");
}

void claMenuBar::SetLanguageCode(const QString& languageCode) { LanguageCodeOfRun() = languageCode; }

QList<claMenuCommandTarget*> claMenuBar::Targets() const {
  QList<claMenuCommandTarget*> targets;
  QWidget* top = window();
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == top) {
    for (QWidget* w = focus; w && w != top; w = w->parentWidget())
      if (auto* target = dynamic_cast<claMenuCommandTarget*>(w)) targets << target;
  }
  if (auto* target = dynamic_cast<claMenuCommandTarget*>(top)) targets << target;
  return targets;
}

bool claMenuBar::HasHandler(const QString& name) const {
  for (claMenuCommandTarget* target : Targets())
    if (target->HasMenuHandler(name)) return true;
  return HasApplicationHandler(name);
}

bool claMenuBar::Route(const QString& name, const QVariant& clickData) {
  const QVariant outer = CurrentClickData();
  CurrentClickData() = clickData;
  struct Restore {
    QVariant value;
    ~Restore() { CurrentClickData() = value; }
  } restore{outer};
  // The window keeps what it is given while a job holds it, whoever would run the command.
  if (auto* holder = dynamic_cast<claMenuCommandTarget*>(window()); holder && holder->HoldsMenuCommand(name))
    return true;
  for (claMenuCommandTarget* target : Targets())
    if (target->HasMenuHandler(name)) return target->RunMenuHandler(name);
  if (name == QLatin1String("FileQuit") && !ApplicationHandlers().contains(name)) return Quit();
  const auto it = ApplicationHandlers().constFind(name);
  if (it == ApplicationHandlers().cend()) return false;
  // A copy: the handler may register or remove handlers while it runs.
  const std::function<bool()> handler = *it;
  return handler();
}

QVariant claMenuBar::ClickData() { return CurrentClickData(); }

// ---------------------------------------------------------------------------------------------
// Commands given during a job.

bool claMenuBar::Quitting() { return gQuitting; }

QString claMenuBar::ItemOfShortcut(const QKeySequence& key) const {
  if (key.isEmpty()) return {};
  for (const Entry& e : Entries()) {
    if (e.kind != Kind::Item || !*e.shortcut) continue;
    if (ShortcutFromTable(QString::fromLatin1(e.shortcut)).matches(key) == QKeySequence::ExactMatch)
      return QString::fromLatin1(e.name);
  }
  return {};
}

QString claMenuBar::CaptionOf(const QString& name) const {
  const QAction* item = mItems.value(name);
  if (!item) return name;
  QString caption = item->text();
  caption.remove(QLatin1Char('&'));
  return caption;
}

bool claMenuBar::Enabled(const QString& name) {
  RunEnablingPass();
  QAction* item = mItems.value(name);
  // A hidden item's shortcut acts while a handler is there (see the constructor).
  return item && (item->isVisible() ? item->isEnabled() : HasHandler(name));
}

// ---------------------------------------------------------------------------------------------
// Enabling.

void claMenuBar::RunEnablingPass() {
  // An enabling event that opens a menu of its own must not start the pass again.
  if (mEnabling) return;
  mEnabling = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{mEnabling};

  const QList<claMenuCommandTarget*> targets = Targets();
  auto reachable = [&targets](const QString& name) {
    for (claMenuCommandTarget* target : targets)
      if (target->HasMenuHandler(name)) return true;
    return HasApplicationHandler(name);
  };
  for (const Entry& e : Entries()) {
    if (e.kind != Kind::Item) continue;
    const QString name = QString::fromLatin1(e.name);
    Item(name)->setEnabled(e.autoEnabled && reachable(name));
  }
  // Open Recent's entries act on their own: the submenu opens whenever it holds any.
  if (QMenu* recent = Item(QStringLiteral("FileOpenRecent"))->menu())
    Item(QStringLiteral("FileOpenRecent"))->setEnabled(!recent->isEmpty());
  Q_EMIT MenusAboutToShow();
  // The control's events first, then the holders', then the window's; the application's last,
  // because it reads what they set.
  for (claMenuCommandTarget* target : targets) target->EnableMenuItems(*this);
  EnableMenuItems(LanguageCodeOfRun());
}

bool claMenuBar::TakesWindowCommands(const QWidget* widget) {
  if (!widget || !widget->isWindow() || !widget->isVisible()) return false;
  const Qt::WindowType type = widget->windowType();
  if (type == Qt::Window) return true;
  return type == Qt::Dialog && widget->windowModality() == Qt::NonModal;
}

namespace {

bool HasButton(const QWidget* widget, Qt::WindowType hint) {
  const Qt::WindowFlags flags = widget->windowFlags();
  // Without customised hints the desktop decorates a window with both buttons, a dialog with
  // neither.
  if (!(flags & Qt::CustomizeWindowHint)) return widget->windowType() == Qt::Window;
  return flags.testFlag(hint);
}

}  // namespace

void claMenuBar::EnableMenuItems(const QString& languageCode) {
  for (const char* submenu : kSubmenus) {
    QAction* item = Item(QString::fromLatin1(submenu));
    bool any = false;
    for (QAction* entry : item->menu()->actions()) {
      if (!entry->isSeparator() && entry->isEnabled()) {
        any = true;
        break;
      }
    }
    item->setEnabled(any);
  }
  // The frontmost window that is not minimised decides; a minimised one ahead of it does not.
  for (QWidget* window : claWindowMenuWindow::WindowsFrontToBack()) {
    if (window->isMinimized() || !claMenuBar::TakesWindowCommands(window)) continue;
    if (HasButton(window, Qt::WindowMinimizeButtonHint)) Item(QStringLiteral("WindowMinimize"))->setEnabled(true);
    if (HasButton(window, Qt::WindowMaximizeButtonHint)) Item(QStringLiteral("WindowZoom"))->setEnabled(true);
    break;
  }
  Item(QStringLiteral("EditFind"))->setVisible(false);
  Item(QStringLiteral("EditFindagain"))->setVisible(false);
  Item(QStringLiteral("HelpSolvantoMarsk"))->setVisible(languageCode.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0);
}

bool claMenuBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == window() &&
        key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
      RunEnablingPass();
  }
  return QMenuBar::eventFilter(watched, event);
}

void claMenuBar::EnableUndoItems(const claUndoManager* journal, bool designShown) {
  const QString plainUndo = Multilingual::GetString(QStringLiteral("MenuEditUndo"));
  const QString plainRedo = Multilingual::GetString(QStringLiteral("MenuEditRedo"));
  const QString undo = journal ? journal->GetUndoMenuTitle() : plainUndo;
  const QString redo = journal ? journal->GetRedoMenuTitle() : plainRedo;
  QAction* undoItem = Item(QStringLiteral("EditUndo"));
  QAction* redoItem = Item(QStringLiteral("EditRedo"));
  undoItem->setText(undo);
  redoItem->setText(redo);
  undoItem->setEnabled(designShown && undo != plainUndo);
  redoItem->setEnabled(designShown && redo != plainRedo);
}

// ---------------------------------------------------------------------------------------------
// Contextual menus.

QAction* claMenuBar::AddContextualCopy(QMenu* menu, const QString& name, const QVariant& clickData) {
  if (!menu || !HasItem(name)) return nullptr;
  const QAction* item = Item(name);
  auto* copy = new QAction(item->text(), menu);
  copy->setObjectName(name);
  copy->setShortcut(item->shortcut());
  // The shortcut belongs to the bar's item; the copy only shows it.
  copy->setShortcutContext(Qt::WidgetShortcut);
  copy->setEnabled(item->isEnabled());
  copy->setVisible(item->isVisible());
  copy->setCheckable(item->isCheckable());
  copy->setChecked(item->isChecked());
  copy->setData(clickData);
  QPointer<claMenuBar> bar = this;
  connect(copy, &QAction::triggered, menu, [bar, copy, name] {
    if (bar) bar->Route(name, copy->data());
  });
  menu->addAction(copy);
  return copy;
}

void claMenuBar::AddContextualMenuEdit(QMenu* menu, const QVariant& clickData) {
  if (!menu) return;
  for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditPasteAndMatchStyle", "EditClear", "EditDuplicate"}) {
    const bool carries = qstrcmp(name, "EditPasteAndMatchStyle") != 0;
    AddContextualCopy(menu, QString::fromLatin1(name), carries ? clickData : QVariant());
  }
  menu->addSeparator();
  AddContextualCopy(menu, QStringLiteral("EditSelectAll"));
  AddContextualCopy(menu, QStringLiteral("EditDeselectAll"));
  // The click data names what was under the pointer; once the menu is gone it names nothing. The
  // chosen entry's command runs before the menu hides (QAction::triggered), so it still sees it.
  QPointer<QMenu> guard = menu;
  connect(menu, &QMenu::aboutToHide, menu, [guard] {
    if (!guard) return;
    // The triggered entry is delivered after aboutToHide; clear once the event loop is back.
    QMetaObject::invokeMethod(
        guard.data(),
        [guard] {
          if (!guard) return;
          for (QAction* action : guard->actions()) action->setData(QVariant());
        },
        Qt::QueuedConnection);
  });
}

void claMenuBar::AddContextualMenuHelp(QMenu* menu) {
  for (const char* name : {"HelpHelp", "HelpTrevaluxSupport", "HelpAppManual", "HelpTrevaluxNews", "HelpReleaseNotes"})
    AddContextualCopy(menu, QString::fromLatin1(name));
}
