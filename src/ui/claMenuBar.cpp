#include "claMenuBar.h"

#include "Multilingual.h"
#include "claException.h"
#include "claUndoManager.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>

claMenuBar::claMenuBar(QWidget* parent) : QMenuBar(parent) {
  QMenu* file = AddMenu(QStringLiteral("FileMenu"));
  AddItem(file, QStringLiteral("FileNew"));
  AddItem(file, QStringLiteral("FileOpen"));
  AddSubmenu(file, QStringLiteral("FileOpenRecent"));
  file->addSeparator();
  // Each Window-menu window binds its close handler to this item (claWindowMenuWindow::BindFileClose).
  QAction* close = AddItem(file, QStringLiteral("FileClose"));
  close->setShortcut(QKeySequence::Close);
  AddItem(file, QStringLiteral("FileSave"));
  AddItem(file, QStringLiteral("FileSaveAs"));
  AddItem(file, QStringLiteral("FileRevertToSaved"));
  file->addSeparator();
  QMenu* exportMenu = AddSubmenu(file, QStringLiteral("FileExport"));
  AddItem(exportMenu, QStringLiteral("ExportDesign"));
  AddItem(exportMenu, QStringLiteral("ExportWebsite"));
  file->addSeparator();
  AddItem(file, QStringLiteral("FilePublishWebsite"));
  AddItem(file, QStringLiteral("FilePublishWebsiteAs"));
  file->addSeparator();
  AddItem(file, QStringLiteral("FilePageSetup"));
  AddItem(file, QStringLiteral("FilePrint"));
  file->addSeparator();
  QAction* quit = AddItem(file, QStringLiteral("FileQuit"));
  quit->setShortcut(QKeySequence::Quit);
  quit->setMenuRole(QAction::QuitRole);
  // Closing every window first gives each document the chance to ask about unsaved changes.
  connect(quit, &QAction::triggered, qApp, [] {
    QApplication::closeAllWindows();
    QApplication::quit();
  });

  QMenu* edit = AddMenu(QStringLiteral("EditMenu"));
  // Enabled only by EnableUndoItems, which also captions them with the step's name.
  QAction* undo = AddItem(edit, QStringLiteral("EditUndo"));
  undo->setShortcut(QKeySequence::Undo);
  undo->setEnabled(false);
  QAction* redo = AddItem(edit, QStringLiteral("EditRedo"));
  redo->setShortcut(QKeySequence::Redo);
  redo->setEnabled(false);
  edit->addSeparator();
  AddItem(edit, QStringLiteral("EditCut"));
  AddItem(edit, QStringLiteral("EditCopy"));
  AddItem(edit, QStringLiteral("EditPaste"));
  AddItem(edit, QStringLiteral("EditPasteAndMatchStyle"));
  AddItem(edit, QStringLiteral("EditClear"));
  AddItem(edit, QStringLiteral("EditDuplicate"));
  edit->addSeparator();
  AddItem(edit, QStringLiteral("EditSelectAll"));
  AddItem(edit, QStringLiteral("EditDeselectAll"));
  edit->addSeparator();
  AddItem(edit, QStringLiteral("EditFind"), QStringLiteral("Find…"));
  AddItem(edit, QStringLiteral("EditFindagain"), QStringLiteral("Find Again"));
  edit->addSeparator();
  AddItem(edit, QStringLiteral("EditPreferences"))->setMenuRole(QAction::PreferencesRole);

  QMenu* arrange = AddMenu(QStringLiteral("ArrangeMenu"));
  AddItem(arrange, QStringLiteral("FormatBringForward"));
  AddItem(arrange, QStringLiteral("FormatBringToFront"));
  AddItem(arrange, QStringLiteral("FormatSendBackward"));
  AddItem(arrange, QStringLiteral("FormatSendToBack"));
  arrange->addSeparator();
  QMenu* align = AddSubmenu(arrange, QStringLiteral("ArrangeAlignObjects"));
  AddItem(align, QStringLiteral("AlignObjectsLeft"));
  AddItem(align, QStringLiteral("AlignObjectsCenter"));
  AddItem(align, QStringLiteral("AlignObjectsRight"));
  align->addSeparator();
  AddItem(align, QStringLiteral("AlignObjectsTop"));
  AddItem(align, QStringLiteral("AlignObjectsMiddle"));
  AddItem(align, QStringLiteral("AlignObjectsBottom"));
  QMenu* distribute = AddSubmenu(arrange, QStringLiteral("ArrangeDistributeObjects"));
  AddItem(distribute, QStringLiteral("DistributeObjectsHorizontally"));
  AddItem(distribute, QStringLiteral("DistributeObjectsVertically"));
  AddItem(distribute, QStringLiteral("DistributeObjectsEvenly"));
  arrange->addSeparator();
  AddItem(arrange, QStringLiteral("FormatLock"));
  AddItem(arrange, QStringLiteral("FormatUnlock"));
  arrange->addSeparator();
  AddItem(arrange, QStringLiteral("FormatGroup"));
  AddItem(arrange, QStringLiteral("FormatUngroup"));

  QMenu* view = AddMenu(QStringLiteral("ViewMenu"));
  AddItem(view, QStringLiteral("ViewDesign"));
  AddItem(view, QStringLiteral("ViewCode"));
  AddItem(view, QStringLiteral("FormatPreview"));
  AddItem(view, QStringLiteral("ViewPreviewInBrowser"));
  view->addSeparator();
  AddItem(view, QStringLiteral("WindowProject"));
  AddItem(view, QStringLiteral("WindowTools"));
  AddItem(view, QStringLiteral("WindowProperties"));
  view->addSeparator();
  AddItem(view, QStringLiteral("FormatAlignmentGuides"));
  AddItem(view, QStringLiteral("FormatLockAlignmentGuides"));
  AddItem(view, QStringLiteral("ViewShowDistanceMeasurements"));
  view->addSeparator();
  AddItem(view, QStringLiteral("ViewEnterFullScreen"));
  AddItem(view, QStringLiteral("ViewHideToolbar"));

  QMenu* window = AddMenu(QStringLiteral("WindowMenu"));
  AddItem(window, QStringLiteral("WindowMinimize"));
  AddItem(window, QStringLiteral("WindowZoom"));
  window->addSeparator();
  AddItem(window, QStringLiteral("WindowBringAllToFront"));
  // The entries of the open windows follow this separator (claWindowMenuWindow::AttachWindowMenu).
  window->addSeparator();

  // On this desktop the About item has no application menu to go to; it ends the Help menu.
  QMenu* help = AddMenu(QStringLiteral("HelpMenu"));
  AddItem(help, QStringLiteral("HelpHelp"));
  AddItem(help, QStringLiteral("HelpAppManual"));
  AddItem(help, QStringLiteral("HelpAppTutorial"));
  AddItem(help, QStringLiteral("HelpAppNews"));
  AddItem(help, QStringLiteral("HelpReleaseNotes"), QStringLiteral("Release Notes"));
  help->addSeparator();
  AddItem(help, QStringLiteral("HelpTrevaluxNews"));
  AddItem(help, QStringLiteral("HelpTrevaluxSupport"));
  AddItem(help, QStringLiteral("HelpSolvantoMarsk"), QStringLiteral("Solvanto-Community"));
  help->addSeparator();
  AddItem(help, QStringLiteral("HelpSearchForUpdates"));
  help->addSeparator();
  AddItem(help, QStringLiteral("HelpAboutApp"))->setMenuRole(QAction::AboutRole);
}

QMenu* claMenuBar::AddMenu(const QString& name) {
  auto* menu = new QMenu(this);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  menu->setTitle(name);
  addMenu(menu);
  mItems.insert(name, menu->menuAction());
  connect(menu, &QMenu::aboutToShow, this, &claMenuBar::MenusAboutToShow);
  return menu;
}

QMenu* claMenuBar::AddSubmenu(QMenu* parent, const QString& name) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  menu->setTitle(name);
  parent->addMenu(menu);
  mItems.insert(name, menu->menuAction());
  return menu;
}

QAction* claMenuBar::AddItem(QMenu* menu, const QString& name, const QString& caption) {
  // Items without a caption of their own show their name until the language table captions them.
  QAction* action = menu->addAction(caption.isEmpty() ? name : caption);
  action->setObjectName(name);
  // Only About, Preferences and Quit go where the platform puts the application's own items; no
  // other item is moved there for what its caption says.
  action->setMenuRole(QAction::NoRole);
  mItems.insert(name, action);
  return action;
}

QAction* claMenuBar::Item(const QString& name) const {
  QAction* action = mItems.value(name);
  if (!action) throw claNilObjectException(QStringLiteral("The menu bar has no item \"%1\".").arg(name));
  return action;
}

void claMenuBar::EnableMenuItems(const QString& languageCode) {
  Item(QStringLiteral("EditFind"))->setVisible(false);
  Item(QStringLiteral("EditFindagain"))->setVisible(false);
  Item(QStringLiteral("HelpSolvantoMarsk"))->setVisible(languageCode == QLatin1String("de"));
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
