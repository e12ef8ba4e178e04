#pragma once

#include "claHost.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

class claPreferences;
class claAppearance;
class claUiColor;
class claGraphicsLibrary;
class claPasswordManager;
class claPreferencesSizes;
class claAutosave;
class QNetworkAccessManager;
class claErrorReportUpload;
class winDocument;
class claWindowsOneInstance;
class claClipsFolders;
class claClipsPackages;
class claNews;
class claSearchForUpdates;

// The application object: the program's host for everything below the windows, which reach it
// through Host(); the application layer itself reaches it through App().
class claApplication : public QApplication, public claHost {
  Q_OBJECT
 public:
  claApplication(int& argc, char** argv);
  ~claApplication() override;

  QString LongVersion() const override;
  // The program's name in title case, as texts and file names show it.
  QString GetAppName(bool flag = false) const;
  // The build number of this version, which the release notes show.
  static constexpr qint64 kBuildNumber = 960;
  qint64 GetNonReleaseVersion() const { return kBuildNumber; }
  // The ratio of device pixels to drawing units on the window's screen; 1 without a window.
  static float GetScalingFactor(const QWidget* window);

  // The interface language code ("en", "de") for `language` (a locale name; empty for the
  // language the program runs in), taken from the language folder's name; "en" when none fits.
  QString Language(const QString& language = {}) const;

  // The picture operations and codecs of the program run.
  claGraphicsLibrary& GraphicsLibrary() const { return *mGraphicsLibrary; }

  // The one password manager of the run (desktop keychain, password prompt), made at first use.
  claPasswordManager& PasswordManager();

  // What escapes an event handler goes to the program error dialog, and the program carries on.
  bool notify(QObject* receiver, QEvent* event) override;

  // Posts the report to the preference InternalErrorReportAddress (HTTPS; plain HTTP only to this
  // computer) with a 60 s time-out; a reply other than "success" or a failed request is told
  // through Error.
  void UploadErrorReport(const QByteArray& body) override;
  // The error reports on their way now (tests wait for their end).
  int ErrorReportUploads() const;
  // The program's own requests to the web (error reports, the maker's services), made at first use.
  QNetworkAccessManager& Network();
  // The checks a start made in the background; each ends itself once answered.
  QPointer<claSearchForUpdates> SearchForUpdates;
  QPointer<claNews> News;
  // The news window with the news page (the Help menu's and the toolbar's News).
  void TrevaluxNews();
  // The progress sheet (winPerform) over the document window.
  std::unique_ptr<claJobSheet> OpenJobSheet(QObject* document, const QString& caption,
                                            const claPerformProgress& progress) override;

  // The one settings record of the run, made with its defaults at first use (before any window);
  // the start-up sequence loads it. SetPreferences replaces it (tests).
  claPreferences& Preferences();
  void SetPreferences(std::unique_ptr<claPreferences> preferences);
  // Set once the start-up sequence has loaded the settings; only then are they saved at quit.
  bool Started() const { return mStarted; }
  void SetStarted(bool started) { mStarted = started; }

  // The autosave manager of the run; null until the start-up sequence made it.
  claAutosave* Autosave() const { return mAutosave.get(); }
  void SetAutosave(std::unique_ptr<claAutosave> autosave);
  // The guard that makes this process serve every later start; null in a process that does not
  // serve (tests, a later start).
  claWindowsOneInstance* WindowsOneInstance() const { return mWindowsOneInstance.get(); }
  void SetWindowsOneInstance(std::unique_ptr<claWindowsOneInstance> guard);
  // True while the program handles a quit request (its windows are being asked to close).
  bool Quitting() const { return mQuitting; }
  // The Quit command (also the quit the desktop asks for): the result boxes go, visible or not;
  // every document window is asked once, in the order they opened; a window whose job or save
  // runs keeps the quit and carries it out after its end (its sheet names it); a Cancel ends the
  // whole quit. Once every document window has closed the program ends, or says which window
  // still holds it. Answers whether the program ends.
  bool Quit();
  // How the program ends once its windows have closed; empty: QCoreApplication::quit (tests
  // record it instead, as they run no event loop of the application's own).
  std::function<void()> EndProgram;
  // The desktop session ends the program (SIGTERM, SIGHUP: a logout, a shutdown, a system tool),
  // and nobody is left to answer a question. From now on every box takes its cancel answer and
  // goes to the log, and the open ones are cancelled; then the program quits as Quit does, except
  // that no window asks: a running save or job is finished first (the window holds the quit), the
  // changes a file does not hold go into the window's recovery copy, which the next start opens
  // again, and the locks and temporaries go with the windows. The program then ends whatever
  // other window is open. Main thread; a second call does nothing.
  void EndSession();
  bool EndingSession() const { return mEndingSession; }

  // The current appearance colours; replaced (not changed) when the system's appearance changes.
  std::shared_ptr<const claUiColor> UiColor() const override;

  // --- What the host answers from the settings and windows of the program.
  bool AlignmentGuidesUse() const override;
  bool ShowDistanceMeasurements() const override;
  bool UseOldTextEditor() const override;
  bool DebugMode() const override;
  bool SoundEffects() const override;
  bool PropertiesClose() const override;
  // Into the protocol log window (made at the first line) while the debug preference is on.
  void AddToProtocol(const QString& line) override;
  claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value) override;
  bool ShowMissingValues(const std::vector<claBuildErrorReport>& reports, QStringList* values) override;
  // The preferences PathLastProject and the lists of earlier publish targets.
  QString PathLastProject() const override;
  void SetPathLastProject(const QString& path) override;
  QList<PublishTarget> PublishedTargets() const override;
  // A target that is missing is asked of the user through ItemChooser. The chooser opens in the
  // first existing folder of: the one an older project file remembered under "PathLastComponent"
  // (read only: a project must not carry a folder of this computer), the project file's folder,
  // the user's last folder. The chosen item's folder becomes the user's last folder.
  QString GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject* project,
                                    bool& changed, const QString& name, bool isFolder) override;

  // What the chooser of a file or folder that cannot be found is asked.
  struct ItemChooserRequest {
    bool folder = false;  // a folder chooser, else one for a file of any type
    QString title;        // empty: the chooser's own
    QString prompt;       // the explanation shown with the list; empty: none
    QString startFolder;  // empty: the chooser's own
  };
  // Answers the chosen path, empty when the user cancelled. Empty function: ShowItemChooser.
  // Tests install their own.
  std::function<QString(const ItemChooserRequest&)> ItemChooser;
  // The modal file dialog that asks for the item.
  static QString ShowItemChooser(const ItemChooserRequest& request);

  // --- Bringing documents into document windows (claApplication_Documents.cpp).
  // Opens a project file in a document window: an open window of the file comes to the front; a
  // file of another kind or of a newer format is refused; otherwise the file is read in a load job
  // into `target`, the first blank window, or a new window. The window takes the file, and Open
  // Recent notes it, only once it was read whole, so a failed read never leaves a window that
  // would save over the file, nor a recent entry that cannot open.
  // `asDesign`: the file is the template of a new, untitled project. `autosaveId`: the autosave
  // entry of a document reopened after a crash, else 0. Answers the window the file goes to, or
  // none when nothing is read.
  winDocument* ReadFile(const QString& file, bool asDesign = false, winDocument* target = nullptr,
                        qint64 autosaveId = 0);
  // A new untitled document window with one empty page, shown.
  winDocument* NewFile();
  // A request to open a file (command line, a later start, Open Recent): read at once once the
  // start-up has loaded the settings, before that kept in FileToOpen in the order asked; the
  // start-up opens the queue when it reaches Started.
  void OpenDocumentEvent(const QString& file);
  const QStringList& FileToOpen() const { return mFileToOpen; }
  void ClearFileToOpen() { mFileToOpen.clear(); }
  // Asks whether the design file `file` goes into the designs folder; on yes copies it there under
  // a free name with the project extension. The file itself is never moved or renamed. Answers
  // whether it was copied; a failed copy is told.
  bool InstallDesign(const QString& file);
  // The user's designs folder: a design file opened from elsewhere is copied in here. Empty
  // until the start-up set it.
  QString DesignsFolder() const { return mDesignsFolder; }
  void SetDesignsFolder(const QString& folder) { mDesignsFolder = folder; }
  // The clip folders the start-up found in the installed clip packages, with their categories and
  // the icon cache folder; null until the start-up searched them.
  claClipsFolders* ClipsFolders() const { return mClipsFolders.get(); }
  void SetClipsFolders(std::unique_ptr<claClipsFolders> folders);
  // The clip package list of the run; null until the start-up made it.
  claClipsPackages* ClipsPackages() const { return mClipsPackages.get(); }
  void SetClipsPackages(std::unique_ptr<claClipsPackages> packages);

  // --- The application's menu commands (claApplication_Menus.cpp).
  // Registers the commands that need no document on every menu bar: New, Open, Preferences, the
  // Help pages and release notes, and the Window commands.
  void AddMenuHandlers();
  // The Open dialog's filter: project and design files.
  static QString OpenFileFilter();
  // Opens the address that the language text `key` gives, followed by the help suffix when
  // `withSuffix`, in the user's browser. A missing, empty or other than http(s) address opens
  // nothing (a language file is outside input). Answers whether an address was opened.
  bool OpenHelpAddress(const QString& key, bool withSuffix);
  // Opens `address` in the user's browser when it is an http(s) address with a host; anything
  // else (empty, another scheme) opens nothing. Answers whether it was opened.
  bool OpenWebAddress(const QString& address);
  // A message box with the information `text` (the about text, a service that is not there);
  // ShowInformation, when set, gets it instead (tests).
  void Inform(const QString& text);
  std::function<void(const QString& text)> ShowInformation;
  // The address of the users' community site, which the German Help menu offers; a setting of the
  // program, empty while there is none (the command then says so).
  QString CommunityAddress;
  // The maker's web site, which the about window links to, and the tutorial, which the start
  // window's tile and Help > Tutorial open: settings of the program.
  QString MakerWebSiteAddress = QStringLiteral("https://www.trevalux.com/solvanto/");
  QString TutorialAddress = QStringLiteral("https://www.trevalux.com/solvanto/tutorial/");
  // The tutorial in the user's browser: the language file's address when it gives one, else the
  // setting. Answers whether an address was opened.
  bool ShowHelpTutorial();
  // The release notes of the interface language ("releaseNotes.html" of its folder), with every
  // "{currentBuild}" (any letter case) replaced by the build number, written into the run's
  // temporary folder and opened in the desktop's program for web pages; beeps when there are none
  // or the copy cannot be written.
  bool ShowReleaseNotes();
  // The Window commands: every qualifying window minimised; the frontmost one zoomed (or back
  // from zoomed); every window of the program raised, the active one staying in front.
  bool WindowMinimize();
  bool WindowZoom();
  bool WindowBringAllToFront();
  // Appended to the manual, tutorial and news addresses.
  QString HelpUrlSuffix;
  // Opens an address or a file in the desktop's program for it; tests install their own.
  std::function<void(const QUrl&)> OpenAddress;
  // "Untitled N", counting the untitled documents of the run from 1.
  QString GetNewFilenameSuggestion();

 protected:
  bool event(QEvent* event) override;
  claPasswordManager* ProgramPasswords() override { return &PasswordManager(); }

 private:
  std::unique_ptr<claAppearance> mAppearance;
  std::unique_ptr<claGraphicsLibrary> mGraphicsLibrary;
  std::unique_ptr<claPreferences> mPreferences;
  bool mStarted = false;
  QStringList mFileToOpen;
  QString mDesignsFolder;
  std::unique_ptr<claClipsFolders> mClipsFolders;
  std::unique_ptr<claClipsPackages> mClipsPackages;
  bool mQuitting = false;
  bool mEndingSession = false;
  qint64 mNewFileCounter = 0;
  // The result boxes and document windows asked to close for a quit; false: the quit ends here.
  bool CloseWindowsForQuit();
  // A quit that Qt's own close of the remaining windows did not carry out: the user is told by
  // which window.
  void TellWhatHoldsTheQuit();
  // One step of EndSession: cancels what waits for a person, then quits once no box or wait of
  // its own runs a loop under this one any more.
  void EndSessionStep();

  std::unique_ptr<claPasswordManager> mPasswordManager;
  std::unique_ptr<claPreferencesSizes> mRememberedSizes;
  std::unique_ptr<claAutosave> mAutosave;
  std::unique_ptr<claWindowsOneInstance> mWindowsOneInstance;
  QNetworkAccessManager* mNetwork = nullptr;  // a child of the application
  // The error reports sent; each deletes itself at its end.
  QList<QPointer<claErrorReportUpload>> mUploads;
};

// The application object; a missing one is a claNilObjectException.
claApplication& App();
