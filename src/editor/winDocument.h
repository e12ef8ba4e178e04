#pragma once

#include "claHtmTextEdit.h"
#include "claNewEditor.h"
#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QHash>
#include <QPageLayout>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "claFileIdentity.h"
#include "claFitFrames.h"
#include "claQuitEdit.h"
#include "claShowPageTimer.h"
#include "claTabbar.h"
#include "claToolPalette.h"
#include "claToolbar.h"
#include "claTools.h"
#include "claWindowMenuWindow.h"

class QAction;
class QComboBox;
class QImage;
class QLabel;
class QProgressBar;
class QLineEdit;
class QScrollBar;
class QStackedWidget;
class QUrl;
class claMiniButton;
class claPropertiesEdit;
class claPropertyField;
class claWindowButton;
class winDocumentShell;
class claAutosaveQuit;
class claContextMenu;
class claDocumentAutosave;
class claCodeTextArea;
class claHtmlPreview;
class claEditor;
class claMenuBar;
class winDesigns;
class claPerformThread;
class claProject;
class claProjectList;
class claProjectListField;
class QCloseEvent;
class QMenu;
class claPage;
class claPageArea;
class QImage;
class QPrinter;

// The window of one open project. It owns the project while it is open; the background jobs
// (load, builds), the autosave manager and the close guard of the application meet here.
//
// The window is still small: it carries what the jobs, autosave and quit coordination need.
// The page canvas, project list, panels and menus of a full document window attach to it.
class QLockFile;
class claSnapshotSave;

class winDocument : public claWindowMenuWindow, public claShowTarget {
  Q_OBJECT
 public:
  explicit winDocument(QWidget* parent = nullptr);
  ~winDocument() override;

  claProject* Project() const { return mProject.get(); }
  void SetProject(std::unique_ptr<claProject> project);
  // Fits the frames of the project just opened (claFitFrames::Later): the page shown first at
  // once, the rest while the window paints and answers, a long fit with a bar of its progress. A
  // frame that grew marks the document changed.
  void FitOpenedFrames();
  // Whether the fit of the open is still going on.
  bool FittingOpenedFrames() const { return mFitLater && !mFitLater->Done(); }
  // Ends the fit of the open now, its bar showing how far it is. Whatever takes the document
  // whole starts here: every job just before its worker starts (and the builds and the print
  // already in PrepareForJob), a save, a close; the fit's slices never run while a job holds the
  // document, nor inside a loop run on top of the window's.
  void FinishOpenedFrames();
  // The same for a command that needs the document whole (a save, the code view): the rest of the
  // fit runs under a window-modal sheet that shows how far it is and offers Stop; the window keeps
  // painting. False when the user stopped: the command is then not carried out, and the fit goes
  // on between the window's events as before.
  bool FinishOpenedFramesFor(const QString& what);

  // The document's file; empty while the document has never been saved.
  QString File;
  // The name offered at the first save, and the title while File is empty.
  QString SuggestionName;
  // Key of the window's autosave entry and copy files.
  qint64 AutosaveId = 0;
  // The document changed since its last autosave copy was taken.
  bool AutosaveContentChanged = false;
  // What the status line said of the last autosave copy that failed; empty since one was written.
  QString AutosaveFailure;
  // Counts the changes marked (SetSaveChanged): the autosave, which takes its copy over several
  // events, tells by it whether the user changed the document in between.
  quint64 SaveChanges = 0;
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

  // Marks the document changed: the window's changed state, no longer blank, and the autosave
  // period's flag.
  void SetSaveChanged();
  // What the user sees of the document: the display name of File, or SuggestionName while File is
  // empty.
  QString DocumentName() const;
  // The title: the document's name (the display name of File, or SuggestionName while File is
  // empty) with what is shown: the preview's page title, or the page or area template being edited.
  void SetTitle();

  // --- Opening and closing.
  // The window's set-up when it opens: it joins the program's document windows, takes a fresh
  // autosave id and starts its autosave timer when autosave is on.
  void Event_Open() override;
  // The autosave timer: a changed document gets a copy taken, unless a job works on the project
  // (the copy is taken at the first period after the job). The change flag is cleared only when a
  // copy was started; a write that fails or stops sets it again.
  void timAutosave_Action();
  // A changed document's autosave copy written now, whole (autosave on, no job at work): before
  // work goes to a part that may end the process, so that the work comes back at the next start.
  // True when a copy was written.
  bool SaveRecoveryCopy();
  // Before a job hands the document to library code that may end the process (a build's fonts and
  // pictures, the printer's drawing): the fit of the open ends (FinishOpenedFrames), so that the
  // job reads a whole document; what the editor still holds goes into the document (the code
  // view's text, an in-place edit), and a changed document's recovery copy is on the disk, so that
  // what the owner typed comes back at the next start whatever becomes of the process. Preview,
  // code view, export, publish and print start here. False when the user stopped the fit: the
  // job is then not started.
  bool PrepareForJob();
  // The close guard: true refuses the close. A window whose autosave copy is being written
  // refuses without a question; otherwise a changed document asks Save, Don't Save or Cancel.
  bool Event_CancelClose();
  // The window has closed: it leaves the document windows and its autosave entry goes.
  void Event_Close() override;
  // The open document windows, in the order they opened.
  static const QList<winDocument*>& DocumentWindows();

  // --- Saving. A save takes a snapshot of the document on the main thread (claProjectFile::
  // Snapshot: the save's own steps run, the stores are frozen, nothing is serialised) and a worker
  // streams it to a temporary that replaces the file only when complete (claSnapshotSave); the
  // window answers meanwhile, and what the user changes meanwhile stays marked changed: the mark
  // clears only when nothing was changed since the snapshot. Before it writes, the save compares
  // the file on disk with the one the document read or last wrote (FileRecord): another writer's
  // file is never replaced without the user's word (keep theirs and reopen, save as, overwrite).
  // A close waits for a running save.
  // The File menu's Save: to File, or to a place the user chooses when the document has none.
  // Waits for the write; true only when the file was written whole.
  bool Save();
  // Whether a save's write runs.
  bool Saving() const { return mSaving != nullptr; }
  // Waits until the running save, and what its end started (an overwrite the user chose, a save
  // as), has ended; true when the last of them saved.
  bool WaitForSave();
  // The file on disk as this document last read or wrote it; unknown when none was.
  claFileIdentity FileRecord;
  // The document was read from `path`, which was `read` throughout: it becomes FileRecord, and
  // its digest is taken on a thread of its own (the window answers meanwhile), and joins the
  // record once done if the file is still the one read. Main thread.
  void NoteFileRead(const QString& path, const claFileIdentity& read);
  // Holds the lock file beside `path` (QLockFile), which tells another process that opens the file
  // that this one has it open. A lock held by a process that runs asks the user whether to open
  // the file all the same (true: yes, and no lock is held); a lock of a process that is gone is
  // taken over. A folder where no lock can be made opens the file without one. Main thread.
  bool TakeFileLock(const QString& path);
  // The lock file of a project file.
  static QString LockFileOf(const QString& path);
  // The project file as bytes, written here on the main thread (the recovery copy's form);
  // `copy` (an autosave, a design) leaves the media library alone.
  QByteArray WriteFile1(bool copy, bool design);
  // When a close waits for this window's write (QuitAfterSave), hands the request to the main
  // thread through a claAutosaveQuit. Main thread only; the autosave writer makes its own.
  void RequestPendingClose();

  // --- Commands given while the window is held (winDocument_Commands.cpp).
  // From the instant a command asks for a job (a build, the code view, a print, the open's fit
  // that a save or a job waits for) until the last job of the window has ended, the window itself
  // holds what the user gives it: a shortcut of its menu bar, a command chosen in its menus, a
  // click on its toolbar or on an entry of its project list, a close, a quit. Each waits once, in
  // the order given, and the job's sheet names what waits; nothing else reaches the window's
  // controls meanwhile, so nothing touches the project a job reads. Once the window is free they
  // are carried out in that order: one that can no longer run (disabled by then, its page gone,
  // the window closed) is refused with a message that names it, and one that starts a job of its
  // own leaves the rest waiting for that job. While a save writes only the commands on the file
  // wait (Save As, Revert, Export Design, Close, Quit); the close or quit shows the save's sheet.
  // Whether commands are held now: a job asked for or running, a save's wait, or commands that
  // wait still (what comes later must not overtake them).
  bool HoldingCommands() const;
  // What waits, in order: a menu item's name ("FileSaveAs"), "toolbar:<item>" or "page:<id>".
  QStringList WaitingCommands() const;
  // The same as the user reads it (a menu item's caption, a toolbar item's, a page's name).
  QStringList WaitingCaptions() const;
  // Holds the menu command `name` once; false when it waits already.
  bool HoldMenuCommand(const QString& name);
  // The bar's question before it runs a command: held now, to run later.
  bool HoldsMenuCommand(const QString& name) override;
  // Asks the window to close as part of a quit: a window that must wait keeps a quit (not a
  // close) for afterwards. True when the window closed.
  bool CloseForQuit();
  // The sheet over the window while a close or quit waits for a save; null otherwise.
  QWidget* SaveSheet() const;
  // Holds the window's commands while it lives: a job's start before the job runs, a save's wait.
  class HoldScope {
   public:
    explicit HoldScope(winDocument& window);
    ~HoldScope();
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;

   private:
    QPointer<winDocument> mWindow;
  };

  // --- Services of the layers above, installed once at start-up (tests install their own).
  static void SetAutosave(claDocumentAutosave* autosave);
  static claDocumentAutosave* Autosave();
  enum class SaveAnswer { Save, DontSave, Cancel };
  // The question before a changed document closes; empty: a message box.
  static std::function<SaveAnswer(winDocument&)> AskSaveChanges;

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

  // --- The project list's part in the page commands.
  // The selected entry: 0 the project entry, else a page, template page or area template.
  qint64 ListId() const;
  void SetListId(qint64 id);
  // The entry drawn above the selection at the list's last paint; before the list was ever laid
  // out, the one drawn above it with every disclosure open.
  virtual qint64 PreviousEntryDrawOrder() const;
  // Selects the entry (the project entry when nothing has `id`) and shows it in the editor.
  virtual void ShowListEntry(qint64 id);
  virtual void InvalidateProjectList();

  // ===== Saving, title, closing, design export and printing (winDocument_Save.cpp,
  // winDocument_Print.cpp).
  enum class FileType { Project, Design };  // ".svp", ".svd"
  static QString FileExtension(FileType type);
  // Decides the target (the save dialog when `saveAs` or no `file`), asks before a file of an
  // earlier format is overwritten, fetches the text being edited in place and writes. `copy`
  // writes without making the target the document's file. True only when the file was written.
  bool Save(const QString& file, bool copy, const QString& suggestedName, FileType type, bool design, bool saveAs);
  // Starts a save as Save(file, ...) does and returns while it writes; false when none started (a
  // refusal, a cancelled choice or a stopped fit). A save asked while one writes waits for it.
  bool StartSave(const QString& file, bool copy, const QString& suggestedName, FileType type, bool design,
                 bool saveAs);
  // The document came from a file of an earlier format: the next save asks before writing.
  bool OldVersionFileOverwriteWarning = false;
  // The title of the page the preview shows; empty when it has none.
  QString PreviewTitle;
  // The open window whose document is `file` (compared as the file system does), or none.
  static winDocument* WindowOfFile(const QString& file);
  // The period of the autosave timer for a period asked in milliseconds: 0 (off) stays off, anything
  // else is at least kAutosaveMinimumMs, so that a bad setting cannot make the timer spin.
  static int AutosaveTimerPeriod(int askedMs);
  static constexpr int kAutosaveMinimumMs = 10000;

  // The File and Export menu commands; each answers whether the menu system is done with it.
  bool _FileSave_Action();
  bool _FileSaveAs_Action();
  bool _FileRevertToSaved_Action();
  bool _ExportDesign_Action();
  bool _FilePrint_Action();
  bool _FilePageSetup_Action();

  // The picture Print puts on the sheet: what the canvas shows, drawn whole.
  QImage PrintPicture() const;
  // Where a picture of `picture` lands on a printable area of `paper`: shrunk to fit, keeping
  // its proportions (never enlarged), and centred on both axes.
  static QRect PrintPlacement(const QSize& picture, const QSizeF& paper);
  // Draws the print picture onto `printer`'s first sheet.
  void PrintTo(QPrinter& printer) const;
  // The printer settings of Page Setup, kept for the window's life (never saved).
  QPageLayout PageSetup;
  QString PageSetupPrinter;

  // --- Where the window asks the user; tests answer here. Empty: the real dialogs.
  // The save dialog: starts in `folder` (may be empty) offering `fileName`; empty answer: cancelled.
  static std::function<QString(winDocument&, const QString& folder, const QString& fileName, FileType type)>
      ChooseSaveFile;
  // The design export dialog over the project's information text and preview picture; false: cancelled.
  static std::function<bool(winDocument&, QString& information, QImage& picture)> EditDesignInfo;
  // The print dialog for `printer`; false: cancelled.
  static std::function<bool(winDocument&, QPrinter& printer)> PrintDialog;
  // The page setup dialog for `printer`; false: cancelled, and the window's settings stay.
  static std::function<bool(winDocument&, QPrinter& printer)> PageSetupDialog;
  // A completed save of the document's own file, for the Open Recent menu.
  static std::function<void(const QString& file)> AddToRecentMenu;
  // Completes a new window's menu bar with what the application fills itself (Open Recent);
  // installed at start-up.
  static std::function<void(claMenuBar& bar)> BindApplicationItems;
  // ===== end of saving, title, closing, design export and printing

 Q_SIGNALS:
  void ProjectListSelected(qint64 id);
  void ProjectListInvalidated();

 public:
  // The end of a publish: tells the user through the system's notifications, when it has them,
  // that the site is online (`update`: that it was updated; the action opens the showcase page).
  // A first publish, or any publish the notifications could not tell, then shows its result.
  void ShowWebsitePublishedMessage(bool update, const QString& address);


  // --- The window shell (winDocument_Layout.cpp): the design page's four blocks and their
  // controls, the column sizing and splitters, the canvas viewport, the side controls, and the
  // window's part in the events of its canvas, project list and property panel.
  // The layout size the controls are placed for; the window may not get smaller than the minimum.
  static constexpr int kLayoutWidth = 806;
  static constexpr int kLayoutHeight = 418;
  static constexpr int kMinimumWidth = 690;
  static constexpr int kMinimumHeight = 380;
  // Below these a column or the palette is hidden, and the threshold is what is remembered.
  static constexpr qint64 kProjectWidthMin = 120;
  static constexpr qint64 kToolsHeightMin = 96;
  static constexpr qint64 kPropertiesWidthMin = 100;

  bool ShowProject = false;
  bool ShowTools = false;
  bool ShowProperties = false;
  // A new document nobody has touched yet; the first change, a start layout or a file read into
  // the window ends it.
  bool BlankWindow = false;

  QWidget* canProjectArea = nullptr;
  claProjectList* canProjectList = nullptr;
  claProjectListField* ProjectListField = nullptr;
  QScrollBar* scrProject = nullptr;
  claWindowButton* canAddPage = nullptr;
  claWindowButton* canDuplicate = nullptr;
  claWindowButton* canRemove = nullptr;
  claWindowButton* canActivate = nullptr;
  QWidget* canEditorArea = nullptr;
  claHtmTextEdit* htmTextEdit = nullptr;
  QScrollBar* scrEditorVertical = nullptr;
  QScrollBar* scrEditorHorizontal = nullptr;
  QWidget* canToolsArea = nullptr;
  claToolPalette* canToolsPalette = nullptr;  // shows Tools
  QScrollBar* scrTools = nullptr;
  claPropertiesEdit* canProperties = nullptr;
  claPropertyField* txtProperties = nullptr;
  QScrollBar* scrProperties = nullptr;
  QComboBox* popVarSets = nullptr;
  // The tool strips of the code page and the preview page are the build views' (below).
  QWidget* htmlNewWindow = nullptr;  // stands in for the view that takes what the preview opens in a new window
  claNewEditor* newEditor = nullptr;
  QComboBox* comZoom = nullptr;
  QTimer timDesigns;  // one-shot, started by the new-file command

  // --- The design chooser of a new window (winDocument_Designs.cpp). The new-file command fills
  // these before it starts timDesigns.
  QString DesignsFolder;
  bool DesignMobile = true;
  QString MoreDesignsLink;
  // The chooser while the hand-off shows it: a file opened meanwhile takes the window over by
  // setting its DontCloseParent and cancelling it. Owned by the hand-off, released on every path.
  QPointer<winDesigns> Designs;
  // Shows the chooser modally within the window and makes its answer the window's content:
  // Cancel closes the window; a design file is handed on (DesignFileChosen); a built-in layout is
  // built whole, with the mobile start page when asked, or, when that fails, the user is told and
  // the window closes with nothing half-built left in it.
  void timDesigns_Action();
 Q_SIGNALS:
  void DesignFileChosen(const QString& file);
  void DesignMobileChanged(bool value);

 public:
  // The palette's content, which the shown page or area fills on every selection change.
  claTools Tools;
  // The zoom the web-based editor was last asked for (percent).
  qint64 EditorZoom = 100;
  // The toolbar's Code command applies to what the canvas shows (an ordinary page).
  bool CodeViewApplies = false;

  // Column and palette sizing: toggle flips the panel and takes the remembered size; force applies
  // `size` and keeps the visibility; otherwise a size under the threshold hides the panel.
  void SetWidthProject(qint64 size, bool toggle, bool force);
  void SetHeightTools(qint64 size, bool toggle, bool force);
  void SetWidthProperties(qint64 size, bool toggle, bool force);
  // Lays the three panels out again at their remembered sizes (a resize of the window).
  void ApplyRememberedPanelSizes();
  // The three splitter zones: a move sets the cursor, a press in a zone starts the drag.
  void canToolsArea_MouseMove(int x, int y);
  bool canToolsArea_MouseDown(int x, int y);
  void canToolsArea_MouseDrag(int x, int y);
  void canProjectArea_MouseMove(int x, int y);
  bool canProjectArea_MouseDown(int x, int y);
  void canProjectArea_MouseDrag(int x, int y);
  void canProperties_MouseMove(int x, int y);
  bool canProperties_MouseDown(int x, int y);
  void canProperties_MouseDrag(int x, int y);
  // The canvas viewport.
  bool canEditor_MouseWheel(int x, int y, int deltaX, int deltaY);
  void comZoom_Change();
  // The side controls.
  void canActivate_MouseEnter();
  // The window's handlers of its panels' events.
  void canEditor_ItemChanged(claPage* page, claPageArea* area);
  void canProjectList_Change();
  void canProjectList_EditItem();
  bool canProjectList_ConstructContextualMenu(QMenu* base, int x, int y);
  void canProperties_PropertyChanged();
  // Leads the user to one setting of a list entry, one step every 200 ms; a new call replaces a
  // pending one.
  void Show(qint64 id, const QString& propertyName);
  void ShowInProjectList(qint64 id) override { ShowListEntry(id); }
  claPropertiesEdit* PropertiesPanel() override { return canProperties; }
  // Variant sets: the tab bar's tabs, the popup's rows from the canvas, and the chosen set.
  void canResponsive_ResetTabs();
  void canEditor_VarSetsChange(const QStringList& names);
  void popVarSets_Change();
  // The zoom the web-based editor is asked for, bounded to what it can show.
  static constexpr qint64 kZoomMin = 10;
  static constexpr qint64 kZoomMax = 1000;
  std::function<void(qint64 zoom)> ZoomEditor;
  // The application's help entries at the end of the project list's contextual menu.
  static inline std::function<void(QMenu*)> ContextMenuHelp;
  // The window becomes the active one: the canvas takes the focus unless text is edited in place.
  void Event_Activate();
  // The timer started by a file read into the window: repaint, then run the load job.
  void timOpen_Action();
  // Makes the window's project while it opens; empty: a new, empty project. A failure is reported
  // and the window is not shown.
  static std::function<std::unique_ptr<claProject>(winDocument&)> NewProject;
  // The window could not be built when it was to be shown; it stays hidden.
  bool BuildFailed = false;
  void setVisible(bool visible) override;
 Q_SIGNALS:
  void CodeViewAppliesChanged(bool applies);
 public:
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
  // Takes the code view's edits into its page's snippets (when the view holds any) and marks the
  // document changed when the snippets changed; a close must not drop them unasked.
  void ParseCode();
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
  // The window's level of the menu bar's routing: its bound handlers, and the Edit and Arrange
  // commands, which it passes on to the focused text field or the canvas.
  bool HasMenuHandler(const QString& name) const override;
  // Runs the handler bound to `name` and answers what it answers; false when none is bound.
  bool RunMenuHandler(const QString& name) override;
  // Enabled states, captions and check marks of the window's items, from the window's state. The
  // menu bar's enabling pass runs it before a menu opens and before a shortcut is looked up.
  void Event_EnableMenuItems();
  void EnableMenuItems(claMenuBar&) override { Event_EnableMenuItems(); }

  // The toolbar: the page toggles "Design", "Code" and "Preview", then "Publish", "Visit", and
  // "Help", "Manual", "News", "Trevalux". Each item is a QAction named like that.
  claToolbar* tolMain = nullptr;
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
  void Event_OpenBeforeResize() override;
  // Refuses to close while a job works on this window's project or its autosave copy is being
  // written; otherwise a changed document asks first.
  void closeEvent(QCloseEvent* event) override;
  // A job's start and end (claPerformThread::StartedEvent, EndedEvent) freeze and thaw the canvas.
  bool event(QEvent* event) override;

 private:
  void CreateBuildViews();  // winDocument_Build.cpp
  void CreateControls();    // winDocument_Layout.cpp
  void OpenShell();             // the shell's part of the opening
  void JoinDocumentWindows();   // winDocument.cpp
  void AttachProject();         // the canvas and its views follow the window's project
  void DetachProject();
  claTabbar* canResponsive = nullptr;
  winDocumentShell* mShell = nullptr;
  bool mShellOpened = false;
  bool mOpenDone = false;
  QTimer mTextEditBackground;  // the in-place editor's background, 100 ms after the last scroll
  std::vector<std::function<void()>> mAddMenuActions;  // the event filter of the splitters, anchors and activation
  qint64 StartX = 0;
  qint64 StartY = 0;
  // Takes the window out of the program's document windows (at its close).
  void LeaveDocumentWindows();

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
  // The fit of the open going on; declared after the project, so it goes first.
  std::unique_ptr<claFitFrames::Later> mFitLater;
  QProgressBar* mFitProgress = nullptr;
  bool mFinishingFit = false;
  // The running save and what it was asked for.
  struct SaveRequest {
    QString target;
    bool copy = false;
    bool design = false;
    bool chosen = false;
    FileType type = FileType::Project;
    QString suggestedName;
    quint64 changes = 0;  // SaveChanges when the snapshot was taken
  };
  std::unique_ptr<claSnapshotSave> mSaving;
  SaveRequest mSaveRequest;
  bool mLastSaveSaved = false;
  bool mSaveAgain = false;  // the menu's Save came while a save wrote
  std::unique_ptr<QLockFile> mFileLock;
  QString mFileLockPath;
  std::unique_ptr<QLockFile> mNewFileLock;  // the lock of a save's new file, until it is saved
  void SaveEnded();
  bool StartSnapshotSave(SaveRequest request, bool overwrite);
  // The digest of the file read, being taken (NoteFileRead); stopped and waited for when the
  // window lets go of the file.
  struct FileDigest;
  std::unique_ptr<FileDigest> mFileDigest;
  void StopFileDigest();
  // The fit's bar in the strip of the page buttons, beside the last of them: it covers none.
  void PlaceFitProgress();

  // The commands that wait (winDocument_Commands.cpp).
  struct WaitingCommand {
    QString key;      // see WaitingCommands
    QString caption;  // see WaitingCaptions
    std::function<void()> run;  // carries it out, or refuses it in words
  };
  friend class claWindowCommandHold;
  std::vector<WaitingCommand> mWaiting;
  // Steps under way that hold the window's commands (a job's start, a save's wait): counted,
  // since they nest.
  int mHolds = 0;
  bool mRunningWaiting = false;
  bool mWaitingScheduled = false;
  bool mCloseForQuit = false;
  QObject* mCommandHold = nullptr;  // the input filter, owned by the window
  QPointer<QWidget> mSaveSheet;
  void InstallCommandHold();
  bool HoldsInput() const;
  bool Hold(WaitingCommand command);
  void HoldClose();
  // Runs what waits at the next turn of the event loop (a job's end, a save's end).
  void RunWaitingLater();
  void RunWaiting();
  // Tells the user of the commands that wait when the window closes under them.
  void RefuseWaiting();
  void ShowSaveSheet();
  bool mClosed = false;
  qint64 mListId = 0;
};
