#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QMutex>
#include <memory>

class claMainThreadExecutor;
class claPreferences;
class claAppearance;
class claUiColor;
class claGraphicsLibrary;
class claPasswordManager;
class claPreferencesSizes;
class claUserInterface;
class claClipboard;
class claDragItemStore;
class QTemporaryDir;

// The application object, reached from everywhere through App().
class claApplication : public QApplication {
  Q_OBJECT
 public:
  claApplication(int& argc, char** argv);
  ~claApplication() override;

  // The folder of resource files; found beside the executable ("data"), or given by
  // SOLVANTO_DATA_DIR. Empty until FindDataFolder() succeeded.
  const QDir& DataFolder() const { return mDataFolder; }
  void SetDataFolder(const QDir& folder) { mDataFolder = folder; }
  bool FindDataFolder();

  QString ShortVersion() const;
  QString LongVersion() const;
  // The program's name in title case, as texts and file names show it.
  QString GetAppName(bool flag = false) const;

  // The interface language code ("en", "de") for `language` (a locale name; empty for the
  // language the program runs in), taken from the language folder's name; "en" when none fits.
  QString Language(const QString& language = {}) const;

  // Reports an error to the user from any thread through a claErrorMessage; returns once the box
  // has been dismissed. The latest such message is kept in ErrorExecutor until the next error.
  void Error(const QString& text);
  std::shared_ptr<claMainThreadExecutor> ErrorExecutor() const;

  // A byte count as the user reads it: "AppBytes" up to 1024, "AppKB" up to 1048575, "AppMB" above,
  // the number rounded to the nearest whole (halves away from zero).
  static QString FormatByteString(qint64 n);

  // The one way the program talks to the user in message boxes. Tests install one that answers.
  claUserInterface& UserInterface() const { return *mUserInterface; }
  void SetUserInterface(std::unique_ptr<claUserInterface> ui);

  // The picture operations and codecs of the program run.
  claGraphicsLibrary& GraphicsLibrary() const { return *mGraphicsLibrary; }

  // The one password manager of the run (desktop keychain, password prompt), made at first use.
  claPasswordManager& PasswordManager();

  // The program's own clipboard and drag store for live project objects, shared by all documents.
  claClipboard& ClipBoard();
  claDragItemStore& DragItem();

  bool notify(QObject* receiver, QEvent* event) override;

  // The one settings record of the run, made with its defaults at first use (before any window);
  // the start-up sequence loads it. SetPreferences replaces it (tests).
  claPreferences& Preferences();
  void SetPreferences(std::unique_ptr<claPreferences> preferences);
  // Set once the start-up sequence has loaded the settings; only then are they saved at quit.
  bool Started() const { return mStarted; }
  void SetStarted(bool started) { mStarted = started; }

  // Copies a file, or a folder with everything in it (".DS_Store" items and symbolic links are
  // skipped), keeping modification dates. Into an existing destination folder it goes under
  // `newName`, or the source's name when that is empty; an existing destination file is replaced
  // (or, with `newName`, the copy goes beside it); a missing destination is the copy itself, or
  // with `newName` the copy goes beside it. Throws claIOException when anything cannot be copied.
  static void CopyFile(const QString& source, const QString& destination, const QString& newName);
  // The names of the items of `folder`, not recursive, in ascending order.
  static QStringList GetFolderContentSorted(const QString& folder);
  // The program run's temporary folder, private to the user (0700): made on first use, removed with
  // its contents when the application ends. Empty when it cannot be made.
  QString TempFolder();

  // The current appearance colours; replaced (not changed) when the system's appearance changes.
  std::shared_ptr<const claUiColor> UiColor() const;

 protected:
  bool event(QEvent* event) override;

 private:
  QDir mDataFolder;
  std::unique_ptr<claUserInterface> mUserInterface;
  // Errors arrive from any thread, so the latest message is swapped under a lock.
  mutable QMutex mErrorExecutorMutex;
  std::shared_ptr<claMainThreadExecutor> mErrorExecutor;
  std::unique_ptr<claAppearance> mAppearance;
  std::unique_ptr<claClipboard> mClipBoard;
  std::unique_ptr<claDragItemStore> mDragItem;
  std::unique_ptr<claGraphicsLibrary> mGraphicsLibrary;
  std::unique_ptr<claPreferences> mPreferences;
  bool mStarted = false;

  std::unique_ptr<claPasswordManager> mPasswordManager;
  std::unique_ptr<claPreferencesSizes> mRememberedSizes;
  QMutex mTempFolderMutex;
  std::unique_ptr<QTemporaryDir> mTempFolder;
};

// The application object; a missing one is a claNilObjectException.
claApplication& App();
