#pragma once

#include <QHash>
#include <QMenuBar>
#include <QString>

class QAction;
class QMenu;
class claUndoManager;

// The menu bar of a main window. Every item is a QAction whose object name is the item's name
// ("FileNew"); a menu's title is its menuAction(), named after the menu ("FileMenu"). Captions
// come from the language table (Multilingual::LocalizeMenu); the items built here with their own
// captions keep them.
class claMenuBar : public QMenuBar {
  Q_OBJECT
 public:
  explicit claMenuBar(QWidget* parent = nullptr);

  // The item of that name; throws claNilObjectException when the menu bar has none.
  QAction* Item(const QString& name) const;
  bool HasItem(const QString& name) const { return mItems.contains(name); }

  // Run every time the menus are shown: the find items are always hidden, and the community
  // site's item, whose caption is German, is there only while the interface language is German.
  void EnableMenuItems(const QString& languageCode);

  // Captions EditUndo and EditRedo with the journal's titles, which name the step they would take
  // back or bring back; each is enabled only when its title names a step and the design page is
  // shown. Without a journal both show the plain texts and are disabled.
  void EnableUndoItems(const claUndoManager* journal, bool designShown);

 Q_SIGNALS:
  // Emitted before any of its menus opens, so the owner can enable the items.
  void MenusAboutToShow();

 private:
  QMenu* AddMenu(const QString& name);
  QMenu* AddSubmenu(QMenu* parent, const QString& name);
  QAction* AddItem(QMenu* menu, const QString& name, const QString& caption = {});

  QHash<QString, QAction*> mItems;
};
