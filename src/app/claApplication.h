#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>
#include <memory>

class claGraphicsLibrary;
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

  // Reports an error to the user from any thread; returns once it has been dismissed.
  void Error(const QString& text);

  // The one way the program talks to the user in message boxes. Tests install one that answers.
  claUserInterface& UserInterface() const { return *mUserInterface; }
  void SetUserInterface(std::unique_ptr<claUserInterface> ui);

  // The picture operations and codecs of the program run.
  claGraphicsLibrary& GraphicsLibrary() const { return *mGraphicsLibrary; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  QDir mDataFolder;
  std::unique_ptr<claUserInterface> mUserInterface;
  std::unique_ptr<claGraphicsLibrary> mGraphicsLibrary;
};

// The application object; a missing one is a claNilObjectException.
claApplication& App();
