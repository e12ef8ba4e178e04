#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "claQuitEdit.h"

class QAction;
class QStackedWidget;
class QToolBar;
class QUrl;
class claAutosaveQuit;
class claContextMenu;
class claDocumentAutosave;
class claCodeTextArea;
class claHtmlPreview;
class claEditor;
class claMenuBar;
class claPerformThread;
class claProject;
class QCloseEvent;

// The window of one open project. It owns the project while it is open; the background jobs
// (load, builds), the autosave manager and the close guard of the application meet here.
//
// The window is still small: it carries what the jobs, autosave and quit coordination need.
// The page canvas, project list, panels and menus of a full document window attach to it.
class winDocument : public QMainWindow {
  Q_OBJECT
 public:
  explicit winDocument(QWidget* parent = nullptr);
  ~winDocument() override;

  claProject* Project() const { return mProject.get(); }
  void SetProject(std::unique_ptr<claProject> project);

  // The document's file; empty while the document has never been saved.
  QString File;
  // The name offered at the first save, and the title while File is empty.
  QString SuggestionName;
  // Key of the window's autosave entry and copy files.
  qint64 AutosaveId = 0;
  // The document changed since its last autosave copy was taken.
  bool AutosaveContentChanged = false;
  // A close of this window waits until the write of its autosave copy has stopped; then the
  // window is closed again, or the whole program quits again when the waiting close was part of
  // a quit (QuitAfterSaveApplication).
  bool QuitAfterSave = false;
  bool QuitAfterSaveApplication = false;
  // Keeps the latest quit request alive while it waits for the main thread.
  std::shared_ptr<claAutosaveQuit> AutosaveQuit;
  // The job of the file open, started by timOpen; kept after it has run. The job also keeps itself
  // alive while it runs.
  std::shared_ptr<claPerformThread> PerformThread;

  claEditor* canEditor = nullptr;
  QTimer timOpen;       // one-shot
  QTimer timAutosave;   // off when the window is created

  // --- The views the build jobs show their results in, and what they keep between builds.
  // The main pages: 0 design, 1 code view, 2 preview, 3 web-based editor.
  QStackedWidget* pagMain = nullptr;
  claCodeTextArea* txtCode = nullptr;
  claHtmlPreview* htmPreview = nullptr;
  QTimer timScrollCode;  // one-shot, 10 ms: the code view's scroll position once its text is laid out
  // The temporary folder of the window's last preview or code build; the next such build deletes it.
  QString PreviewFolder;
  // Set while the web text editor writes an in-place edit back into its item.
  claQuitEdit QuitEdit;

  // The platform window's changed state.
  bool ContentsChanged() const { return isWindowModified(); }
  void SetContentsChanged(bool changed);

  // Marks the document changed: the window's changed state, and the autosave period's flag.
  void SetSaveChanged();
  // The title: the display name of File, or SuggestionName while File is empty.
  void SetTitle();

  // --- Opening and closing.
  // The window's set-up when it opens: it joins the program's document windows, takes a fresh
  // autosave id and starts its autosave timer when autosave is on.
  void Event_Open();
  // The autosave timer: a changed document gets a copy taken, unless a job works on the project
  // (the copy is taken at the first period after the job). The change flag is cleared only when a
  // copy was started; a write that fails or stops sets it again.
  void timAutosave_Action();
  // The close guard: true refuses the close. A window whose autosave copy is being written
  // refuses without a question; otherwise a changed document asks Save, Don't Save or Cancel.
  bool Event_CancelClose();
  // The window has closed: it leaves the document windows and its autosave entry goes.
  void Event_Close();
  // The open document windows, in the order they opened.
  static const QList<winDocument*>& DocumentWindows();

  // --- Saving. A save takes its bytes on the main thread (WriteFile1) and writes them through a
  // temporary that replaces the file only when complete (WriteFile2).
  // Saves to File, or asks for a place when the document has none. True when it was saved.
  bool Save();
  // The project file as bytes, written here on the main thread so that no other thread ever reads
  // the model; `copy` (an autosave) leaves the media library alone.
  QByteArray WriteFile1(bool copy, bool design);
  // Writes the bytes to `file`. A normal save (copy false) then makes `file` the document's file
  // and clears the changed state; a copy leaves the window as it is. A failure is told to the user.
  // At its end, whether it went well or not, a close waiting for a write of this window is asked
  // again (RequestPendingClose).
  bool WriteFile2(const QString& file, const QByteArray& bytes, bool copy, bool design);
  // When a close waits for this window's write (QuitAfterSave), hands the request to the main
  // thread through a claAutosaveQuit. Main thread only; the autosave writer makes its own.
  void RequestPendingClose();

  // --- Services of the layers above, installed once at start-up (tests install their own).
  static void SetAutosave(claDocumentAutosave* autosave);
  static claDocumentAutosave* Autosave();
  enum class SaveAnswer { Save, DontSave, Cancel };
  // The question before a changed document closes; empty: a message box.
  static std::function<SaveAnswer(winDocument&)> AskSaveChanges;
  // Where a document without a file is saved; empty answer: cancelled. Empty: a file dialog.
  static std::function<QString(winDocument&)> ChooseSaveFile;

  // --- The page commands of the project panel (winDocument_PageCommands.cpp): each is one undo
  // step; one that changes nothing opens none and leaves the document unchanged.
  // The add button's menu, built anew each time it opens: six kinds of new entries.
  void canAddPage_ConstructingMenu(claContextMenu& menu);
  // Adds the entry of the menu's `tag` (1 page, 2 template page, 3 area template, 4 menu link,
  // 5 external file, 6 external folder) and selects it.
  void canAddPage_MenuAction(qint64 tag);
  // Copy, remove, or switch on or off the selected entry with the pages below it.
  void canDuplicate_Action();
  void canRemove_Action();
  void canActivate_Action();
  // The file or folder a new external entry stands for; empty answer: cancelled. Empty: the
  // application's chooser.
  static std::function<QString(winDocument&, bool folder)> ChooseAliasItem;

  // --- The project list's part in the page commands, until the list itself takes it over.
  // The selected entry: 0 the project entry, else a page, template page or area template.
  qint64 ListId() const { return mListId; }
  void SetListId(qint64 id) { mListId = id; }
  // The entry drawn above the selection: here the one of the list with every disclosure open.
  virtual qint64 PreviousEntryDrawOrder() const;
  // Selects the entry (the project entry when nothing has `id`) and shows it in the editor.
  virtual void ShowListEntry(qint64 id);
  virtual void InvalidateProjectList();

 Q_SIGNALS:
  void ProjectListSelected(qint64 id);
  void ProjectListInvalidated();

 public:
  // The end of a publish: tells the user through the system's notifications, when it has them,
  // that the site is online (`update`: that it was updated); the action opens the showcase page.
  void ShowWebsitePublishedMessage(bool update, const QString& address);

  // ===== Menu bar, toolbar and menu enabling (winDocument_Menus.cpp).
  // The window's menu bar: every item a QAction named after it (claMenuBar), made with the window.
  // The window binds its own commands to the items by name; the Edit and Arrange commands go to
  // the canvas (claEditor::RunCommand), or to the text field that has the focus.
  claMenuBar* MainMenu() const { return mMainMenu; }
  // The item of that name anywhere in the menus, submenus included; null when the bar has none
  // (an item left out for the interface language).
  QAction* MenuItem(const QString& name) const;
  // Binds the window's commands to their items, once, while the window is built. A command whose
  // handler this window does not have is left unbound, and its item stays disabled.
  void AddMenuHandlers();
  // The commands that act on one window's project, in binding order; no other window offers them.
  static const QStringList& WindowCommandNames();
  // The item names bound to this window's handlers, in binding order.
  const QStringList& MenuHandlerNames() const { return mMenuHandlerNames; }
  // Runs the handler bound to `name` and answers what it answers; false when none is bound.
  bool RunMenuHandler(const QString& name);
  // Enabled states, captions and check marks of the window's items, from the window's state. Run
  // before a menu opens and before a shortcut is looked up.
  void Event_EnableMenuItems();

  // The toolbar: the page toggles "Design", "Code" and "Preview", then "Publish", "Visit", and
  // "Help", "Manual", "News", "Trevalux". Each item is a QAction named like that.
  QToolBar* tolMain = nullptr;
  // A click on the toolbar item of that name; an unknown name does nothing.
  void tolMain_Action(const QString& itemName);

  // The View, Window and Undo commands the window handles itself; each answers whether the menu
  // system is done with the command.
  bool _WindowProject_Action();
  bool _WindowTools_Action();
  bool _WindowProperties_Action();
  bool _FormatAlignmentGuides_Action();
  bool _FormatLockAlignmentGuides_Action();
  bool _ViewShowDistanceMeasurements_Action();
  bool _ViewEnterFullScreen_Action();
  bool _ViewHideToolbar_Action();
  bool _EditUndo_Action();
  bool _EditRedo_Action();

  // Keeps the canvas's alignment-guide and distance switches for the next window that opens (the
  // application stores them in the preferences); empty: nowhere.
  static std::function<void(bool use)> RememberAlignmentGuidesUse;
  static std::function<void(bool show)> RememberShowDistanceMeasurements;
  // Where an address is opened: the default browser; tests record instead.
  static std::function<void(const QUrl&)> OpenAddress;
  // The maker's website, which the toolbar's "Trevalux" item opens.
  static QString MakerWebsite;
  // ===== end of menu bar, toolbar and menu enabling

 protected:
  // Refuses to close while a job works on this window's project or its autosave copy is being
  // written; otherwise a changed document asks first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateBuildViews();  // winDocument_Build.cpp

  // Menu bar, toolbar and menu enabling (winDocument_Menus.cpp).
  void CreateMenus();
  void CreateToolbar();
  void BindMenuHandler(const QString& name, std::function<bool()> handler);
  void RunEditCommand(const QString& name);
  bool UndoOrRedo(bool undo);
  claMenuBar* mMainMenu = nullptr;
  QHash<QString, std::function<bool()>> mMenuHandlers;
  QStringList mMenuHandlerNames;

  std::unique_ptr<claProject> mProject;
  bool mClosed = false;
  qint64 mListId = 0;
};
