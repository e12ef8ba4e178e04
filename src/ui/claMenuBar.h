#pragma once

#include <QHash>
#include <QKeySequence>
#include <QMenuBar>
#include <QString>
#include <QVariant>
#include <functional>

class QAction;
class QMenu;
class claMenuCommandTarget;
class claUndoManager;

// The menu bar of a main window. Every window builds its own bar from the one table of items
// (Entries()), so every bar holds the same named QActions: an item's object name is its name
// ("FileNew"); a menu's title is its menuAction(), named after the menu ("FileMenu"). Captions
// come from the language table (Localize).
//
// Choosing an item or pressing its shortcut routes the command by name: the focused control and
// the widgets that hold it, then the bar's window (claMenuCommandTarget), then the handlers the
// application registered (SetApplicationHandler). Before a menu shows and before a shortcut of
// the window fires, one enabling pass sets every item (RunEnablingPass).
class claMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  enum class Kind { Menu, Item, Submenu, Separator };
  // One row of the item table, in menu order. `parent` names the menu or submenu holding it.
  struct Entry {
    Kind kind;
    const char* name;
    const char* parent;
    const char* shortcut;  // "Cmd+Shift+S" as written in the table; empty: none
    bool autoEnabled;      // enabled exactly while a handler is reachable; else only by enabling events
    const char* caption;   // the caption until the language table gives one (and for items it does not)
  };
  static const QList<Entry>& Entries();
  // "Cmd+Shift+Option+V" in the table's words (Cmd, Shift, Option, Control, then the key) as this
  // desktop's key sequence: Cmd is Ctrl, Option is Alt, Control is Meta. Empty for an empty text.
  static QKeySequence ShortcutFromTable(const QString& text);

  explicit claMenuBar(QWidget* parent = nullptr);

  // The item of that name; throws claNilObjectException when the menu bar has none.
  QAction* Item(const QString& name) const;
  bool HasItem(const QString& name) const { return mItems.contains(name); }

  // The captions of the language table; Undo and Redo take its plain words until a document
  // window names the step.
  void Localize(const QString& appName);

  // --- Routing.
  // The handler of the application level for `name`; an empty function removes it. Every bar
  // asks these last.
  static void SetApplicationHandler(const QString& name, std::function<bool()> handler);
  static bool HasApplicationHandler(const QString& name);
  // The application's part of every enabling pass, run last; empty: the built-in one
  // (EnableMenuItems with the language code of SetLanguageCode).
  static void SetLanguageCode(const QString& languageCode);
  // True when a handler for `name` is reachable from this bar now.
  bool HasHandler(const QString& name) const;
  // Runs the command: the first target with a handler runs it. `clickData` is the data of the
  // contextual-menu entry that was chosen (ClickData() while the handler runs); the bar's own
  // items pass none. Answers whether a handler took the command.
  bool Route(const QString& name, const QVariant& clickData = {});
  // The click data of the contextual-menu entry whose command runs now; invalid otherwise.
  static QVariant ClickData();
  // Whether the Window menu's commands act on `widget`: document windows and modeless dialogs;
  // modal dialogs, sheets, tool windows and pop-ups never.
  static bool TakesWindowCommands(const QWidget* widget);

  // --- Enabling.
  // Sets every item from its flag and reachable handlers, then runs the enabling events of the
  // focused control and its holders, of the window and, last, of the application.
  void RunEnablingPass();
  // The application's part: each submenu item follows its entries, Minimise and Zoom follow the
  // frontmost window, the find items are always hidden, and the community site's item, whose
  // caption is German, is there only while the interface language is German.
  void EnableMenuItems(const QString& languageCode);

  // Captions EditUndo and EditRedo with the journal's titles, which name the step they would take
  // back or bring back; each is enabled only when its title names a step and the design page is
  // shown. Without a journal both show the plain texts and are disabled.
  void EnableUndoItems(const claUndoManager* journal, bool designShown);

  // --- Commands given while a job works on the window's document: the bar's window holds them
  // (claMenuCommandTarget::HoldsMenuCommand, asked first by Route), and names them by these.
  // The item whose shortcut `key` is, hidden items included; empty when none.
  QString ItemOfShortcut(const QKeySequence& key) const;
  // The item's caption as a menu shows it, for the words that name the command.
  QString CaptionOf(const QString& name) const;
  // Whether the item `name` would run now: enabled after an enabling pass (a hidden item while a
  // handler is there, as its shortcut acts).
  bool Enabled(const QString& name);
  // True while the quit command asks every window to close.
  static bool Quitting();

  // --- Contextual menus.
  // Appends own copies of the Edit items (Cut, Copy, Paste, Paste and Match Style, Delete,
  // Duplicate, a separator, Select All, Deselect All) with their current state. A copy runs the
  // same command as the item; `clickData` rides in the copies of Cut, Copy, Paste, Delete and
  // Duplicate and goes with the menu when it closes.
  void AddContextualMenuEdit(QMenu* menu, const QVariant& clickData = {});
  // Appends own copies of the Help items (Help, Support, Manual, News, Release Notes).
  void AddContextualMenuHelp(QMenu* menu);
  // One copy of the item `name` in `menu`, or nullptr when the bar has no such item.
  QAction* AddContextualCopy(QMenu* menu, const QString& name, const QVariant& clickData = {});

 Q_SIGNALS:
  // Emitted by each enabling pass, after the items were set from their flags and before the
  // enabling events run.
  void MenusAboutToShow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<claMenuCommandTarget*> Targets() const;

  QHash<QString, QAction*> mItems;
  bool mEnabling = false;
};
