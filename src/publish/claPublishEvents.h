#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "claFtpSocket.h"

class claCreateWebsite;
class claPublishPrompts;
class claPublishWindowServer;

// The events of a publish client that the publish window and the quick re-publish share: the
// questions a connection asks and the words of every way a connection or a run ends. One handler
// for both owners, so that a mend lands once.
//
// The words are plain functions over what the client knew when the end came (Facts), which a
// table tests without a display. The rule they keep: an end says what it changed on the server
// and what is left, and that the next publish sends what is left; one event is one line (the
// server's own words once, not wrapped in a sentence that repeats them); nothing is offered that
// the owner cannot do. The owners differ only where their Part does: the window stays for
// another try (its texts say nothing of an update), the quick re-publish ends with the run.
//
// The questions go through the owner's claPublishPrompts: asked once the client's event has
// returned, the connection held meanwhile, and answered with the refusal once the owner is gone
// (its window closed, its run ended). Main thread only, as the client.
class claPublishEvents {
 public:
  enum class Owner { Window, Quick };

  // What the client tells of an end, read once, when the end is told.
  struct Facts {
    Owner owner = Owner::Window;
    bool hosting = false;   // the FTP login came from the hosting service
    bool attended = true;   // somebody sees the run and answered its questions
    bool uploading = false; // the run had begun its upload (the window: its end says the rest)
    claFtpSocket::ConnectionError code = claFtpSocket::ConnectionError::None;
    QString lastError;      // the client's reason (LastError)
    QString socketWords;    // the socket's own words for a failure below the protocol
    bool certificateRefused = false;
    QString hostAndPort;
    QString server;            // where the run sent: protocol, host, port and folder, as a user reads it
    QStringList notPublished;  // what failed or was cut on the way (FailedEntries)
    QStringList left;          // every file the server lacks as the run left it (LeftEntries)
    bool writeSent = false;    // a writing command of the run reached the server
    bool stoppedAtRefusal = false;  // the user stopped at a refused file
    bool manifestLeft = false;  // the run failed while it wrote its final manifest
    bool probeLeft = false;     // the server check file may still be on the server (ProbeMayBeLeft)
  };
  // The facts of `client` now.
  static Facts Read(const claPublishWindowServer& client, Owner owner, bool hosting, bool attended);

  // A connection that failed below the protocol or whose end the client reported as an error.
  static QString ConnectionFailed(const Facts& facts);
  // The client's protocol error `code`; empty: nothing to tell for it now (the run's end will).
  static QString FtpError(claFtpSocket::FtpError code, const Facts& facts);
  // A run that ended without publishing everything; empty: nothing to tell (the window, before
  // an upload began).
  static QString NotFinished(const Facts& facts);
  // `end`, and the server check file the run may have left, in one message.
  static QString WithProbeLeft(const QString& end, const Facts& facts);
  // A run that published with `warnings` (a mode the server kept, rows it could not remove): what
  // the server did not do, as the command line prints it; empty without any.
  static QString PublishedWithWarnings(const QStringList& warnings);
  // What the run says of what the server did not do, in the window's language, naming `path`
  // (as claPublishTransport::Told gives it) and the server's `words`: it kept its own mode for
  // the path; a row of its manifest names a path no server can take; it did not remove the path.
  // Never empty, whatever language table is loaded: the run reads an empty text as "none".
  static QString ModeKept(const QString& path, const QString& words);
  static QString RowUnsendable(const QString& path);
  static QString NotRemoved(const QString& path, const QString& words);
  // Why a run ended before it sent anything: the folder it was made for is not on the server; the
  // site's address cannot be filled into `files`. Never empty, as above.
  static QString FolderMissing(const QString& folder);
  static QString PageUrlNotFilled(const QStringList& files);
  // A failure reason the transports and the run build, by its key in the language table and its
  // arguments, in the window's language. A table without `key` (a tool or a test that loaded none)
  // gives the English of Reasons(): never empty, since the run reads an empty reason as none.
  static QString Reason(const char* key, const QStringList& args = {});
  struct ReasonText {
    const char* key;
    const char* english;  // the arguments as %1 to %4
  };
  // Every reason Reason() builds.
  static const QList<ReasonText>& Reasons();
  // The hosting service's refusal by its code (-1 no connection, 0 the new password was not
  // given, 2 blocked, else the service's own error with its `message`); empty: nothing to tell.
  static QString HostingError(int code, const QString& message, const Facts& facts);
  // `message` with `reason` after it on a line of its own, where the reason says more than the
  // message: a reason that only repeats the message's sentence before the server's words keeps
  // the words alone.
  static QString WithServersWords(const QString& message, const QString& reason);

  // The server check file may still be on the server: stored, or its store cut on the way.
  static bool ProbeMayBeLeft(const claPublishWindowServer& client);

  // The pages' links and the server check need the site's address: none is set and no hosting
  // alias gives the folder `workingDirectoryPath` one.
  static bool SiteAddressMissing(claCreateWebsite* build, const QHash<QString, QString>& aliases,
                                 const QString& workingDirectoryPath);
  // Asks for the missing address with the build's own question for a missing value; true when one
  // was given (it is in the project then). A refusal cancels nothing of the build.
  static bool AskSiteAddress(claCreateWebsite* build);

  claPublishEvents(claPublishPrompts& prompts, std::function<bool()> gone);

  // TLS refused or not completed: `plain` true goes on unencrypted. Asked once a run: a
  // reconnection of the same run goes on as the user chose (`chosePlain` remembers it).
  void SslNotSupported(bool& chosePlain, std::function<void(bool stop)> answered,
                       std::function<void()> stoppedByUser = {});
  void Certificate(const QString& host, quint16 port, const QByteArray& sha256, const QStringList& errors,
                   std::function<void(claFtpSocket::CertificateAnswer)> answered);
  void HostKey(const QString& host, quint16 port, const QString& fingerprint,
               std::function<void(claFtpSocket::CertificateAnswer)> answered);
  void Passphrase(std::function<claFtpSocket::PassphraseAnswer()> ask,
                  std::function<void(claFtpSocket::PassphraseAnswer)> answered);
  // A file refused for want of permission: Continue leaves it out, Stop ends the run. `decided`
  // runs before the client hears the answer.
  void FileRefused(claPublishWindowServer& client, std::function<void(bool carryOn)> decided);
  // The server check's question or message, in turn with the other boxes; not once the window or
  // run is gone.
  void ServerCheckAsks(std::function<void()> ask);

 private:
  claPublishPrompts& mPrompts;
  std::function<bool()> mGone;
};
