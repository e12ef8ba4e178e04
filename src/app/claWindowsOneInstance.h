#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

// One running program serves every later start: the first process takes a lock and listens on a
// local socket; a later one hands its request (open this file, or a new document) over and ends.
// Two processes on one settings folder would reopen each other's autosave copies.
//
// The hand-over belongs to the desktop session: the lock and the socket live in the session's
// runtime folder ($XDG_RUNTIME_DIR), the display in the socket's name. Without one they live in a
// folder of this user's alone in the temporary folder (mode 0700, its owner checked), with the
// settings folder (which follows HOME) in the lock's name and in the socket's, so that a start with
// another HOME, or on another display, never hands its file to a program whose windows the user
// does not see. The socket accepts only this user. A request is one short message: "NewDocument", or
// "OpenDocument", a line end and the full path of the file.
class claWindowsOneInstance : public QObject {
  Q_OBJECT
 public:
  // `folder`: where the lock and the socket live; `identifier`: the program and its major version,
  // the names' stem. Both empty: the session's, as above.
  explicit claWindowsOneInstance(const QString& folder = {}, const QString& identifier = {});

  // The display a program's windows go to, as one text for the names: the platform and, for X11,
  // the display without its screen (":1.0" is ":1"), for Wayland the display's socket name.
  static QString DisplayOf(const QString& platform, const QString& x11Display, const QString& waylandDisplay);
  // Makes `folder` (mode 0700) unless it is there, and answers it once it is a real folder of this
  // user's that only this user can enter (a wider mode is narrowed); empty, with `error`, when not.
  static QString PrivateFolder(const QString& folder, QString* error = nullptr);
  // The settings folder the program reads, as the file system names it.
  static QString SettingsFolder();
  ~claWindowsOneInstance() override;

  // True when this process took the lock and serves the others.
  bool MainInstance() const { return mMainInstance; }
  // True when this process holds the lock and listens for the later starts. A process that holds
  // the lock but could not listen still keeps it, so no second program runs beside it on the same
  // autosave copies; later starts are then refused (the user is told why at this start).
  bool Listening() const { return mListening; }
  // The socket's path and why it could not listen; empty while it listens or when this process
  // does not serve.
  QString ListenError() const { return mListenError; }
  // The folder the lock could not be made in (it cannot be written, or is missing and cannot be
  // made); empty when the lock was taken or another program holds it. Such a start is no later
  // start: nothing runs that it could hand over to.
  QString LockFolderError() const { return mLockFolderError; }

  // In a later start: hands the request to the running program and answers true once it was
  // delivered. In the running program, or when none answers, false: nothing was handed over.
  // A program that holds the lock but does not listen yet (it is in the middle of its start) is
  // tried again for RetryMs before the request counts as undelivered.
  bool NewDocument();
  bool OpenDocument(const QString& file);

  // What the running program does with a request that arrived.
  std::function<void(const QString& file)> OpenRequested;
  std::function<void()> FrontRequested;
  // A "NewDocument" request, before FrontRequested.
  std::function<void()> NewRequested;
  // In a later start: each time the running program was not heard (it may be in the middle of its
  // start) and the request is about to be tried again; runs on the sending thread.
  std::function<void()> NotHeard;

  // The longest request taken; anything longer is no request of ours.
  static constexpr qint64 kMaxRequest = 64 * 1024;
  int RetryMs = 5000;

 private:
  bool Send(const QByteArray& request);
  void Receive(const QByteArray& request);

  std::unique_ptr<QLockFile> mLock;
  QLocalServer* mServer = nullptr;
  QString mSocketPath;
  bool mMainInstance = false;
  bool mListening = false;
  QString mListenError;
  QString mLockFolderError;
};
