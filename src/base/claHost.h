#pragma once

#include <QDir>
#include <QList>
#include <QUrl>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "claBuildErrorReport.h"
#include "claSystemServices.h"

class QTemporaryDir;
class QSaveFile;
class claAnimation;
struct claAnimationValue;
class claClipboard;
class claDragItemStore;
class claFontUi;
class claLinkDialog;
class claLinkPageChoice;
class claMainThreadExecutor;
class claMediaDialogs;
class claMetaTags;
class claPasswordManager;
class claProject;
struct claPerformProgress;
struct claProgramErrorReport;
class claUiColor;
class claUserInterface;

// What the document, its export and the layers below the windows need of the program around them:
// messages to the user, the program's folders and version, its settings that the model reads,
// the shared clipboard, and the dialog services that the window layers install. The application
// object implements it; without one, a default host stands in that logs, answers every question
// with its default button and finds the data folder itself, so tools, tests and worker code run
// the same without a display.
//
// The slots for the dialog services are filled once at start-up, on the main thread, before any
// window opens; they are read from any thread afterwards.
class claHost {
 public:
  claHost();
  virtual ~claHost();
  claHost(const claHost&) = delete;
  claHost& operator=(const claHost&) = delete;

  // --- Messages. Error may be called from any thread: the box shows on the main thread and the
  // call returns once it has been dismissed.
  virtual void Error(const QString& text);
  // The error message of the latest Error, kept until the next one.
  std::shared_ptr<claMainThreadExecutor> ErrorExecutor() const;
  // A modal question; main thread only. An empty caption is the language table's "ButtonOK" for
  // the action and "ButtonCancel" for the cancel button. True when the action was chosen.
  bool Question(const QString& message, const QString& explanation, const QString& actionCaption,
                const QString& cancelCaption = {});
  void Beep();
  // Appends a line to the protocol log while the debug preference is on; nothing otherwise (the log
  // is not even made). Main thread. The default host writes the line to the program's log output.
  virtual void AddToProtocol(const QString& line);
  // Plays a sound effect while the user's sound effects are on (`evenWhenOff`: whatever that
  // setting); a missing sound or a host without a player is silent. Main thread.
  void PlaySound(const std::shared_ptr<const claSoundFile>& sound, bool evenWhenOff = false);
  void SetSoundOutput(std::shared_ptr<claSoundOutput> output);
  // The message boxes; the default logs and answers with the default button.
  claUserInterface& UserInterface() const { return *mUserInterface; }
  void SetUserInterface(std::unique_ptr<claUserInterface> ui);

  // The program error dialog for an unexpected error, from any thread: returns once the user has
  // answered it (Send, Copy or Ignore) and the answer has been carried out. `message` empty: the
  // default message. Kept as the latest error like Error's message box.
  virtual void ProgramError(const claProgramErrorReport& report, const QString& message = {});
  // The same for the exception being handled (a catch block's), with the catching thread's stack.
  void ProgramError(const QString& message = {});
  // Starts the upload of an error report's form body that the user chose to send; the answer of
  // the server is told to the user when it comes. The default host sends nothing.
  virtual void UploadErrorReport(const QByteArray& body);

  // Shows the progress sheet of a job over `document` (a window, or null) with `caption`, polling
  // `progress` until the returned sheet is destroyed. Main thread only. The default host shows
  // nothing and answers null.
  virtual std::unique_ptr<claJobSheet> OpenJobSheet(QObject* document, const QString& caption,
                                                    const claPerformProgress& progress);

  // Keeps the computer awake until the returned activity is destroyed; null when nothing can.
  std::unique_ptr<claSystemActivity> BeginActivity(const QString& reason);
  void SetSleepInhibitor(std::shared_ptr<claSleepInhibitor> inhibitor);
  // The system's notifications; null when the desktop offers none.
  std::shared_ptr<claUserNotifications> UserNotifications() const;
  void SetUserNotifications(std::shared_ptr<claUserNotifications> notifications);
  // The latest program error's message and report text; empty before the first. Any thread.
  QString LastProgramError() const;

  // Shows a build's error report on the main thread and returns once the user has closed it.
  // Given when the user confirmed a value (stored in `value`) for a report that asks for one;
  // anything else cancels the build, Dismissed also what the cancel button would let go on. The
  // default host cannot ask anybody and answers Declined.
  virtual claBuildErrorAnswer ShowBuildError(const claBuildErrorReport& report, QString* value);
  // Asks for several missing settings at once, one field each, on the main thread. True when the
  // user confirmed them all (one value per report in `values`, in their order); false cancels the
  // build. The default asks for them one by one through ShowBuildError and stops at the first
  // that is not confirmed.
  virtual bool ShowMissingValues(const std::vector<claBuildErrorReport>& reports, QStringList* values);

  // --- Folders and version.
  // The folder of resource files; found beside the executable ("data"), or given by
  // SOLVANTO_DATA_DIR. Empty until FindDataFolder() succeeded or one was set.
  QDir DataFolder() const;
  void SetDataFolder(const QDir& folder);
  bool FindDataFolder();
  // The data folder where the program looks for it (SOLVANTO_DATA_DIR, else beside the program's
  // executable), or an empty string; needs no application object, so that what runs before it
  // (the line without a display) finds the same folder.
  static QString LocateDataFolder();
  // The program run's temporary folder, private to the user (0700): made on first use, removed with
  // its contents when the host ends. Empty when it cannot be made.
  QString TempFolder();
  // Removes the temporary folders that runs killed before their end left in `parent` (empty: the
  // system's temporary folder). Folders of runs that still go on stay. Answers how many went.
  // `settle` is handed each of them before it goes (claSafeFile::RemoveStaleFolders).
  static int RemoveStaleTempFolders(const QString& parent = {}, const std::function<void(const QString&)>& settle = {});
  virtual QString LongVersion() const;
  virtual QString ShortVersion() const;

  // Copies a file, or a folder with everything in it, keeping modification dates. Into an existing
  // destination folder it goes under `newName`, or the source's name when that is empty; an existing
  // destination file is replaced (with `newName`, the copy goes beside it and the old file is removed
  // once the copy is complete); a missing destination is the copy itself, or with `newName` the copy
  // goes beside it. ".DS_Store" items are left out, devices and pipes are skipped; a folder's
  // entries are listed once before they are copied. A link is what it leads to: a file link becomes
  // a copy of its file's bytes, a folder link a folder with the copy of what that folder holds. A
  // link below the source that leads nowhere, or to a folder the copy is inside (or one the copy
  // made), is left out: the answer names each one in the language table's words, for the caller to
  // tell. Each file is streamed into a file beside its target and renamed over it when complete. A
  // folder copied into its own tree is refused, and so is a source that is a link leading nowhere.
  // Throws claIOException when anything cannot be copied, claFileSystemException when the copy
  // cannot be written; what was copied stays. `leaveOut`, when given, names what the caller's
  // kind of copy never brings along: an entry of a copied folder whose name it answers true for
  // is not copied, nor anything below it (the copy's own name is the caller's to choose).
  using LeaveOut = bool (*)(const QString& name);
  static QStringList CopyFile(const QString& source, const QString& destination, const QString& newName,
                              LeaveOut leaveOut = nullptr);
  // Makes `folder` and the folders above it that are missing; an existing folder is left as it is.
  // Throws claFileSystemException with the system's reason when it cannot be made.
  static void MakeFolder(const QString& folder);
  // Deletes a file, or a folder with everything in it; links are deleted as links, never followed.
  // Answers 0, or the system's error number of the first delete that failed; `continueOnError`
  // false stops there, true deletes all it can (the folders holding what failed remain). A missing
  // item is 0.
  static qint64 DeleteFolder(const QString& item, bool continueOnError);
  // The first of "name", "name 1", "name 2" ... that nothing in `folder` is called, the last
  // extension kept, or replaced by `extension` when that is given (a name without one gets none).
  // Empty only when a million candidates are all taken.
  static QString GetNotUsedName(const QString& name, const QString& folder, const QString& extension = {});
  // Opens `file` for writing through a file beside it that commit() renames over it, so a failed
  // write never damages the old file. Null when the file cannot be written: the user has been told
  // why ("AppFileSaveErrorNoPermissions", or "AppFileSaveError" with the error number). Any thread.
  static std::unique_ptr<QSaveFile> CreateBinaryStream(const QString& file, bool overwrite);

  // Asks whether a project file of an earlier format may be overwritten (it then no longer opens in
  // the versions that wrote it); true when the user allows it. Main thread.
  bool GetAllowOverwiteEarlierVersionFile(const QString& fileName);

  // --- Files and folders a project refers to (alias pages).
  // The stored reference of `item`: its path relative to the folder of `projectFile`, one "../" per
  // level up, each name percent-encoded, a folder ending in "/"; the item's "file:///" address
  // when the project file does not exist yet. Names compare as the file system does (with case).
  static QString GetRelativePath(const QString& item, const QString& projectFile);
  // The existing file or folder that a stored reference names: a path relative to the folder of
  // `projectFile` (percent-encoded, or plain as earlier versions wrote it), an absolute path (older
  // projects) or a "file:" address; empty when the reference is empty or names nothing that exists
  // (a relative one also when the project has no file yet).
  static QString GetRelativeFile(const QString& reference, const QString& projectFile);
  // The place a stored reference names (read as GetRelativeFile reads it) where that place is a
  // link that leads nowhere, for a message that names it as a link; empty otherwise.
  static QString LinkLeadingNowhere(const QString& reference, const QString& projectFile);
  static QString ResolveSaveInfo(const QString& saveInfo, const QString& projectFile);  // GetRelativeFile
  // Whether a resolved item may be used (it can be read); Stop ends that use. Nothing more is
  // needed where there are no sandbox bookmarks.
  static bool SecurityScopeStart(const QString& item);
  static void SecurityScopeStop(const QString& item);
  // Resolves the reference and, when its target is missing or unreadable, may ask the user to
  // locate it (a folder chooser when `isFolder`, titled with `name` when that is not empty); a
  // choice sets `changed` and is the answer. Empty when nothing was found or chosen; `changed`
  // stays as it was unless the user chose. Main thread only. The default host cannot ask anybody:
  // it only resolves.
  virtual QString GetFolderItemFromSaveInfo(const QString& saveInfo, const QString& projectFile, claProject* project,
                                            bool& changed, const QString& name, bool isFolder);

  // The names of the items of `folder`, not recursive, in ascending order.
  static QStringList GetFolderContentSorted(const QString& folder);
  // A byte count as the user reads it: "AppBytes" up to 1024, "AppKB" up to 1048575, "AppMB" above,
  // the number rounded to the nearest whole (halves away from zero).
  static QString FormatByteString(qint64 n);

  // --- Settings the document reads.
  // The editor's switches: alignment guides while dragging, distances to the neighbours.
  virtual bool AlignmentGuidesUse() const { return true; }
  virtual bool ShowDistanceMeasurements() const { return true; }
  // The current appearance colours.
  virtual std::shared_ptr<const claUiColor> UiColor() const;
  // Which in-place editor text items use: their own on the canvas (true), or the web text editor.
  virtual bool UseOldTextEditor() const { return true; }
  // Diagnostic messages for typed keys, and the protocol log.
  virtual bool DebugMode() const { return false; }
  // The user's switch for sound effects.
  virtual bool SoundEffects() const { return false; }
  // Whether opening a section of the property panel closes the others.
  virtual bool PropertiesClose() const { return true; }

  // --- The video platform's addresses, a program setting and never a project's: the embed
  // endpoints (each ending in "/embed/") and the folders of the stills (each ending in "/") the
  // program may use, the first of each its default. A project's or design's own address is used
  // only when it is one of them, so a file cannot send the user's video ids or the site's visitors
  // to another host. Any thread.
  QStringList VideoEmbedAddresses() const;
  QStringList VideoPreviewAddresses() const;
  // Addresses that are no https address of the right shape (http only for this machine, a test's
  // server) are left out; a list left empty keeps the defaults.
  void SetVideoAddresses(const QStringList& embed, const QStringList& preview);
  static QStringList DefaultVideoEmbedAddresses();
  static QStringList DefaultVideoPreviewAddresses();

  // --- What the build jobs ask of the user and of the program's settings.
  // The save dialog whose chosen name is an export's target folder: opens in `startFolder` (when
  // it exists) with `suggestedName`; empty when cancelled. Main thread; the user interface answers.
  QString ChooseExportFolder(const QString& startFolder, const QString& suggestedName);
  // Opens an address in the system's browser, or a folder in the file manager; the user interface
  // carries it out.
  void OpenUrl(const QUrl& url);
  void RevealFolder(const QString& folder);
  // The folder the last export went into or the last project came from (a preference).
  virtual QString PathLastProject() const;
  virtual void SetPathLastProject(const QString& path);
  // The targets of earlier publishes, in the preferences' order: the server (empty for the hosting
  // service), the user and the remote folder of each.
  struct PublishTarget {
    QString Server;
    QString User;
    QString Path;
  };
  virtual QList<PublishTarget> PublishedTargets() const;
  // The password manager of the program run: the one set with SetPasswords, else the program's;
  // null where there is none. Main thread.
  claPasswordManager* Passwords();
  void SetPasswords(std::shared_ptr<claPasswordManager> passwords);

  // --- The program's own clipboard and drag store for live project objects, shared by all
  // documents; made at first use.
  claClipboard& ClipBoard();
  claDragItemStore& DragItem();
  // The system clipboard's text, which other programs paste. Main thread. The default host sets
  // it when the program runs as a graphical application, and does nothing otherwise.
  virtual void SetClipboardText(const QString& text);

  // --- Dialog services, installed by the window layers (claApplication does it in one place).
  // A new link dialog each time a link is edited.
  std::function<std::unique_ptr<claLinkDialog>()> LinkDialogFactory;
  // The pages, areas and items a link dialog offers.
  claLinkPageChoice* LinkPageChoice = nullptr;
  // The media list and import windows.
  std::shared_ptr<claMediaDialogs> MediaDialogs;
  // The text style dialogs and style rows.
  std::shared_ptr<claFontUi> FontUi;
  // The meta tags window; answers whether the user confirmed it.
  std::function<bool(claMetaTags&)> MetaTagsEditor;
  // The animation editor: edits `value` in place and returns when the user closed it, however
  // closed (it has no cancel). `animation` lends its page objects and its project.
  std::function<void(claAnimation& animation, claAnimationValue& value)> AnimationEditor;
  // Where the error box takes its localised texts from (a key in, the text out); none: the
  // language table, or the key itself.
  std::function<QString(const QString&)> ErrorTextSource;

  // The host in charge: the one installed, else the default host.
  static claHost& Current();
  // Makes `host` the one in charge (null: back to the default). The caller keeps ownership.
  static void Install(claHost* host);
  // The layer that owns the clipboard types provides the default host's clipboard and drag store.
  using ClipboardFactory = std::shared_ptr<claClipboard> (*)();
  using DragItemFactory = std::shared_ptr<claDragItemStore> (*)();
  static void SetStoreFactories(ClipboardFactory clipboard, DragItemFactory dragItem);

 protected:
  virtual claPasswordManager* ProgramPasswords() { return nullptr; }

 private:
  std::shared_ptr<claPasswordManager> mPasswords;
  QString mPathLastProject;
  std::unique_ptr<claUserInterface> mUserInterface;
  mutable QMutex mMutex;  // the error executor, the folders and the stores
  QStringList mVideoEmbedAddresses = DefaultVideoEmbedAddresses();
  QStringList mVideoPreviewAddresses = DefaultVideoPreviewAddresses();
  std::shared_ptr<claMainThreadExecutor> mErrorExecutor;
  QDir mDataFolder;
  bool mHasDataFolder = false;
  std::unique_ptr<QTemporaryDir> mTempFolder;
  std::shared_ptr<claClipboard> mClipBoard;
  std::shared_ptr<claDragItemStore> mDragItem;
  std::shared_ptr<claSleepInhibitor> mSleepInhibitor;
  std::shared_ptr<claUserNotifications> mUserNotifications;
  std::shared_ptr<claSoundOutput> mSoundOutput;
  QString mLastProgramError;
};

// The host in charge.
inline claHost& Host() { return claHost::Current(); }
