#pragma once

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "claQuitEdit.h"

class QAction;
class QImage;
class QLabel;
class QStackedWidget;
class claAutosaveQuit;
class claMiniButton;
class claContextMenu;
class claDocumentAutosave;
class claCodeTextArea;
class claHtmlPreview;
class claEditor;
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
  // that the site is online (`update`: that it was updated; the action opens the showcase page).
  // A first publish, or any publish the notifications could not tell, then shows its result.
  void ShowWebsitePublishedMessage(bool update, const QString& address);

  // --- Code view, preview, publish and export starts (winDocument_Code.cpp, winDocument_Build.cpp).
  // The toolbar's page toggles "Design", "Code" and "Preview": the pushed one names the main page.
  QAction* tolDesign = nullptr;
  QAction* tolCode = nullptr;
  QAction* tolPreview = nullptr;
  // The bar above the code view: delete the user's code, edit the code that found no place, and
  // what the view does (in red while the page has code without a place).
  QWidget* canCodeTools = nullptr;
  claMiniButton* canDeleteCustomCode = nullptr;
  claMiniButton* canNotAllocatedCustomCode = nullptr;
  QLabel* staCodeExplanation = nullptr;
  // The bar above the preview: Back, the shown page's path, and the page in the system's browser.
  QWidget* canPreviewTools = nullptr;
  claMiniButton* canBrowserBack = nullptr;
  QLabel* staBrowserPath = nullptr;
  claMiniButton* canBrowserExternalPreview = nullptr;
  // The title of the page the preview shows; the window title carries it on the preview page.
  QString PreviewTitle;

  // The code view of the page in the editor, filled by a one-page build.
  void ShowCode();
  void ShowDesign();
  // The site built into a fresh folder and shown in the preview page, or in the system's browser.
  void PreviewWebsite(bool external);
  // `update`: again to the target of the last publish when there is one.
  void PublishWebsite(bool update);
  // The delete button follows the red runs of the code view, the other button and the explanation
  // the page's code that found no place.
  void EnableCodeButtons();
  void canDeleteCustomCode_Action();
  void canNotAllocatedCustomCode_Action();
  // The in-place edit of the editor's first selected item ends, so that a build sees its text.
  void EndInPlaceEdit();
  // The empty page the preview shows between builds.
  static QString EmptyPreviewPage();
  // The icon of the not-allocated button: red while the page has code without a place.
  static QImage CodeIcon(bool red);
  // Menu handlers; true: handled.
  bool _ViewCode_Action();
  bool _ViewDesign_Action();
  bool _FormatPreview_Action();
  bool _ViewPreviewInBrowser_Action();
  bool _FilePublishWebsite_Action();
  bool _FilePublishWebsiteAs_Action();
  bool _ExportWebsite_Action();
  // The code dialog on `code`; true with the new text in `code` when the user confirmed it.
  // Empty: a modal dialog.
  static std::function<bool(winDocument&, QString& code)> EditCode;
  // The views' events: every switch of the main page, an edit in the code view, and the preview's
  // title and path.
  void pagMain_Change(int page);
  void txtCode_TextChange();
  void htmPreview_TitleChanged(const QString& title);
  void htmPreview_SetPath(const QString& path);

 protected:
  // Refuses to close while a job works on this window's project or its autosave copy is being
  // written; otherwise a changed document asks first.
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateBuildViews();  // winDocument_Build.cpp

  std::unique_ptr<claProject> mProject;
  bool mClosed = false;
  qint64 mListId = 0;
};
