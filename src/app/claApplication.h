#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QMutex>
#include <memory>

class claMainThreadExecutor;
class claPasswordManager;
class claUserInterface;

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

  // Reports an error to the user from any thread through a claErrorMessage; returns once the box
  // has been dismissed. The latest such message is kept in ErrorExecutor until the next error.
  void Error(const QString& text);
  std::shared_ptr<claMainThreadExecutor> ErrorExecutor() const;

  // The one way the program talks to the user in message boxes. Tests install one that answers.
  claUserInterface& UserInterface() const { return *mUserInterface; }
  void SetUserInterface(std::unique_ptr<claUserInterface> ui);

  // The one password manager of the run (desktop keychain, password prompt), made at first use.
  claPasswordManager& PasswordManager();

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QDir mDataFolder;
  std::unique_ptr<claUserInterface> mUserInterface;
  // Errors arrive from any thread, so the latest message is swapped under a lock.
  mutable QMutex mErrorExecutorMutex;
  std::shared_ptr<claMainThreadExecutor> mErrorExecutor;
  std::unique_ptr<claPasswordManager> mPasswordManager;
};

// The application object; a missing one is a claNilObjectException.
claApplication& App();
