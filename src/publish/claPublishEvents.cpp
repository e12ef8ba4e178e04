#include "claPublishEvents.h"

#include "IdnDomain.h"
#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHost.h"
#include "claProject.h"
#include "claPublishDialogRules.h"
#include "claPublishPrompts.h"
#include "claPublishWindowServer.h"
#include "claServerFileNames.h"

#include <utility>

namespace rules = claPublishDialogRules;

namespace {

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

// A text of the run's own that it keeps as a fact: without a table that holds `key` (a tool or a
// test that loaded none) the facts alone, so that the text is never empty.
QString Fact(const char* key, const QString& what, const QString& words = {}) {
  const QString text = Text(key, what, words);
  if (!text.isEmpty()) return text;
  return words.isEmpty() ? what : what + QStringLiteral(": ") + words;
}

// What the server lacks as the run left it, the entries that failed first; the manifests and the
// probe are the run's own bookkeeping, which the user does not publish.
QStringList LeftEntries(const claPublishEvents::Facts& f) {
  static const QStringList kBookkeeping{QString(claServerFileNames::kManifest), QString(claServerFileNames::kUpdatingManifest),
                                        QString(claServerFileNames::kServerCheck)};
  QStringList left;
  for (const QStringList* from : {&f.notPublished, &f.left})
    for (const QString& entry : *from)
      if (!left.contains(entry) && !kBookkeeping.contains(entry)) left.append(entry);
  return left;
}

// What is left, and that the next publish sends it; empty when the server lacks nothing.
QString LeftText(const claPublishEvents::Facts& f) {
  const QStringList left = LeftEntries(f);
  // The next publish may go to another server (a stopped "Publish As" leaves the project's target
  // as it was): the end names the one that holds the half-sent site.
  if (!left.isEmpty())
    return f.server.isEmpty() ? Text("PublishErrorLeftForNextPublish", rules::EntryList(left))
                              : Text("PublishErrorLeftForPublishTo", rules::EntryList(left), f.server);
  // Only the run's own record is missing: said, since the server's says the publish is under way.
  if (f.manifestLeft) return Text("PublishErrorManifestLeftForNextPublish", QString(claServerFileNames::kManifest));
  return {};
}

QString Joined(const QString& first, const QString& second) {
  if (first.isEmpty()) return second;
  if (second.isEmpty()) return first;
  return first + u'\n' + second;
}

}  // namespace

claPublishEvents::Facts claPublishEvents::Read(const claPublishWindowServer& client, Owner owner, bool hosting,
                                               bool attended) {
  Facts f;
  f.owner = owner;
  f.hosting = hosting;
  f.attended = attended;
  f.code = client.LastErrorCode();
  f.lastError = client.LastError();
  f.socketWords = client.LastErrorText();
  f.certificateRefused = client.CertificateRefused();
  f.hostAndPort = rules::HostAndPort(client.Address, client.Port);
  if (!client.Address.isEmpty())
    f.server = rules::ServerNamed(client.Address, client.Port, client.UseSftp) + claPublishTransport::Told(client.WorkingDirectoryPath);
  f.notPublished = client.FailedEntries();
  f.left = client.LeftEntries();
  f.writeSent = client.WriteSent();
  f.manifestLeft = client.FailedAtTheManifest();
  f.probeLeft = ProbeMayBeLeft(client);
  return f;
}

QString claPublishEvents::WithServersWords(const QString& message, const QString& reason) {
  // The transports tell an end as "<what happened>: <the server's reply>"; the message says what
  // happened already, in the user's language.
  static const QStringList kSaidBefore{QStringLiteral("The server refused the connection: "),
                                       QStringLiteral("The server ended the connection: ")};
  QString words = reason;
  for (const QString& said : kSaidBefore)
    while (words.startsWith(said)) words = words.mid(said.size());
  if (message.isEmpty()) return words;
  return rules::WithReason(message, words);
}

QString claPublishEvents::ConnectionFailed(const Facts& f) {
  // Without a window nobody refused it: the command line tells how to trust it instead.
  if (f.certificateRefused && f.attended)
    return Text("PublishErrorCertificateRefusedByUser", f.hostAndPort);
  using Error = claFtpSocket::ConnectionError;
  const bool quick = f.owner == Owner::Quick;
  // The client's own account of a connection that never came up says most.
  if (quick && !f.lastError.isEmpty()) return f.lastError;
  if (!quick && f.hosting)
    return Text(f.code == Error::Closed ? "PublishErrorDropConnection" : "TrevaluxCloudErrorAccountUnreachable");
  if (f.code == Error::Closed) return Text(quick ? "PublishErrorDropConnectionUpdate" : "PublishErrorDropConnection");
  if (f.code == Error::HostNotFound) return Text("PublishErrorServerNotFound");
  // A failure the socket has no words for (an SSH session that ended) is told by the client.
  if (f.socketWords.isEmpty())
    return !f.lastError.isEmpty() ? f.lastError
                                  : Text(quick ? "PublishErrorDropConnectionUpdate" : "PublishErrorDropConnection");
  return Text("PublishInternetConnectionError", f.socketWords);
}

QString claPublishEvents::FtpError(claFtpSocket::FtpError code, const Facts& f) {
  using Error = claFtpSocket::FtpError;
  const bool quick = f.owner == Owner::Quick;
  switch (code) {
    case Error::LoginRefused:
      // The service hands out the FTP login: its refusal is the account's, not the user's typing.
      return Text(f.hosting ? "TrevaluxCloudErrorAccountUnreachable" : "PublishErrorUserPasswordIncorrect");
    case Error::UploadAborted:
      // The run's end says which file and why, in one message.
      return {};
    case Error::ConnectionRefused:
    case Error::ConnectionClosed: {
      // During an upload the run's end says it, with what is left.
      if (f.uploading) return {};
      const char* key = code == Error::ConnectionRefused ? "PublishErrorConnectionRefuse"
                        : quick                          ? "PublishErrorDropConnectionUpdate"
                                                         : "PublishErrorDropConnection";
      return WithServersWords(Text(key), f.lastError);
    }
    case Error::TlsRequired:
      return Joined(Text("PublishErrorTlsRequired"),
                    Text(quick ? "PublishErrorTlsRequiredUpdate" : "PublishErrorTlsRequiredQuestion"));
  }
  return {};
}

QString claPublishEvents::NotFinished(const Facts& f) {
  if (f.stoppedAtRefusal) return rules::StoppedAtRefusal(LeftEntries(f));
  if (f.owner == Owner::Window && !f.uploading) return {};
  if (!f.writeSent && f.notPublished.isEmpty()) {
    // Nothing reached the server: the server is as it was, whatever the reason.
    return Joined(Text("PublishErrorPublishStoppedNothingSent"), WithServersWords(QString(), f.lastError));
  }
  const QString left = LeftText(f);
  if (!f.lastError.isEmpty()) return Joined(Text("PublishErrorPublishFailed", f.lastError), left);
  return Joined(Text("PublishErrorPublishStopped"), left);
}

QString claPublishEvents::WithProbeLeft(const QString& end, const Facts& f) {
  if (!f.probeLeft) return end;
  return end.isEmpty() ? Text("PublishErrorProbeLeft") : end + QStringLiteral("\n\n") + Text("PublishErrorProbeLeft");
}

QString claPublishEvents::PublishedWithWarnings(const QStringList& warnings) {
  if (warnings.isEmpty()) return {};
  return Text("PublishWarningsPublished", warnings.join(u'\n'));
}

QString claPublishEvents::ModeKept(const QString& path, const QString& words) {
  return Fact("PublishWarningModeKept", path, words);
}

QString claPublishEvents::RowUnsendable(const QString& path) { return Fact("PublishWarningRowUnsendable", path); }

QString claPublishEvents::NotRemoved(const QString& path, const QString& words) {
  return Fact("PublishWarningNotRemoved", path, words);
}

QString claPublishEvents::FolderMissing(const QString& folder) { return Fact("PublishErrorFolderMissing", folder); }

QString claPublishEvents::PageUrlNotFilled(const QStringList& files) {
  return Fact("PublishErrorPageUrlNotFilled", files.join(QStringLiteral(", ")));
}

QString claPublishEvents::HostingError(int code, const QString& message, const Facts& f) {
  switch (code) {
    case 0:
      // The new password was not given: a window stays, not connected, until the user stops it;
      // a run that nobody watches can only end.
      if (f.owner == Owner::Quick && !f.attended)
        return Text("TrevaluxCloudInitialPasswordMessage") + u'\n' + Text("TrevaluxCloudInitialPasswordNobody");
      return {};
    case -1: return Text("TrevaluxCloudErrorConnection", message);
    case 2: return Text("TrevaluxCloudErrorBlocked");
    default:
      return Text(f.owner == Owner::Quick ? "TrevaluxCloudErrorServiceUnavailable" : "TrevaluxCloudErrorService",
                  message.left(500));
  }
}

bool claPublishEvents::ProbeMayBeLeft(const claPublishWindowServer& client) {
  // A probe whose store was cut is on the server as far as anybody knows.
  return client.ProbeOnServer() || client.FailedEntries().contains(QString(claServerFileNames::kServerCheck));
}

bool claPublishEvents::SiteAddressMissing(claCreateWebsite* build, const QHash<QString, QString>& aliases,
                                          const QString& workingDirectoryPath) {
  if (!build || !build->Project) return false;
  if (!build->Project->Dyn().GetString(u"PageUrl").trimmed().isEmpty()) return false;
  // The server check gives the site the address of the hosting folder's alias domain.
  const QString folder = workingDirectoryPath.section(u'/', -2, -2);
  if (folder.isEmpty()) return true;
  for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
    if (it.key().compare(folder, Qt::CaseInsensitive) == 0 && IdnDomain::IsHostName(it.value())) return false;
  return true;
}

bool claPublishEvents::AskSiteAddress(claCreateWebsite* build) {
  if (!build || !build->Project) return false;
  // The build's round may have left its sheet of missing values on: this question is asked now,
  // on its own, before the server is touched.
  const bool collected = std::exchange(build->CollectMissingValues, false);
  const bool cancelledBefore = build->CancelBuild;
  build->CancelBuild = false;
  const QString address = build->GetPageUrl(QString(), true, false).trimmed();
  const bool given = !build->CancelBuild && !address.isEmpty();
  build->CollectMissingValues = collected;
  build->CancelBuild = cancelledBefore;
  return given;
}

claPublishEvents::claPublishEvents(claPublishPrompts& prompts, std::function<bool()> gone)
    : mPrompts(prompts), mGone(std::move(gone)) {}

void claPublishEvents::SslNotSupported(bool& chosePlain, std::function<void(bool stop)> answered,
                                       std::function<void()> stoppedByUser) {
  if (mGone() || chosePlain) {
    answered(mGone());
    return;
  }
  // The user decides, once the client's event has returned; without an explicit yes nothing goes
  // out unencrypted. The connection waits for the answer.
  mPrompts.Ask(Text("PublishErrorSslNotSupported"), Text("PublishErrorSslNotSupportedExplanation"), QString(), QString(),
               [this, &chosePlain, answered = std::move(answered), stoppedByUser = std::move(stoppedByUser)](bool plain) {
                 if (mGone()) {
                   answered(true);
                   return;
                 }
                 if (plain) {
                   chosePlain = true;
                   answered(false);
                   return;
                 }
                 if (stoppedByUser) stoppedByUser();
                 answered(true);
               });
}

void claPublishEvents::Certificate(const QString& host, quint16 port, const QByteArray& sha256, const QStringList& errors,
                                   std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  // Asked once the client's event has returned; the handshake waits for the answer.
  mPrompts.Request<claFtpSocket::CertificateAnswer>(
      mGone, claFtpSocket::CertificateAnswer::Refuse,
      [host, port, sha256, errors] { return rules::AskCertificate(host, port, sha256, errors); }, std::move(answered));
}

void claPublishEvents::HostKey(const QString& host, quint16 port, const QString& fingerprint,
                               std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  // Asked once the session's event has returned; the session waits for the answer (and logs in
  // again when the server ended its login meanwhile).
  mPrompts.Request<claFtpSocket::CertificateAnswer>(
      mGone, claFtpSocket::CertificateAnswer::Refuse,
      [host, port, fingerprint] { return rules::AskHostKey(host, port, fingerprint); }, std::move(answered));
}

void claPublishEvents::Passphrase(std::function<claFtpSocket::PassphraseAnswer()> ask,
                                  std::function<void(claFtpSocket::PassphraseAnswer)> answered) {
  mPrompts.Request<claFtpSocket::PassphraseAnswer>(mGone, {}, std::move(ask), std::move(answered));
}

void claPublishEvents::FileRefused(claPublishWindowServer& client, std::function<void(bool carryOn)> decided) {
  Host().Beep();
  // Asked once the client's event has returned; the run holds until the answer.
  mPrompts.Ask(Text("AppErrorMessage"), Text("PublishNoFilePermission", claPublishTransport::Told(client.RefusedPath())),
               Text("ButtonContinue"), Text("ButtonStop"), [this, &client, decided = std::move(decided)](bool carryOn) {
                 if (mGone()) return;
                 if (decided) decided(carryOn);
                 client.AnswerRefusal(carryOn);
               });
}

void claPublishEvents::ServerCheckAsks(std::function<void()> ask) {
  mPrompts.Later([gone = mGone, ask = std::move(ask)] {
    if (!gone()) ask();
  });
}
