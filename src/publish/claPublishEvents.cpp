/*
 * Turns what a publish run knows into the sentences the user reads, and puts to the user the
 * questions a connection raises on its way. Read copies the client's state into a Facts, and the
 * text functions choose from that copy by testing cases in a fixed order, where the first match
 * wins and an empty string means there is nothing to say. Texts come from the language table by
 * key; Fact and Reason also have a wording for when the table lacks the key. The questions go
 * through mPrompts and come back later through a callback, so the code run by an answer asks mGone
 * before it touches the run.
 */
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

// Gives whatever the table holds, which may be an empty string. Callers that must have words go
// through Fact or Reason instead, and Joined drops an empty part without leaving a stray line
// break.
QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

// A text of the run's own that it keeps as a fact: without a table that holds `key` (a tool or a
// test that loaded none) the facts alone, so that the text is never empty.
QString Fact(const char* key, const QString& what, const QString& words = {}) {
  // With no table, a path "old.html" and the words "550 Denied" give "old.html: 550 Denied";
  // without words the result is "old.html" alone.
  const QString text = Text(key, what, words);
  if (!text.isEmpty()) return text;
  return words.isEmpty() ? what : what + QStringLiteral(": ") + words;
}

// What the server lacks as the run left it, the entries that failed first; the manifests and the
// probe are the run's own bookkeeping, which the user does not publish.
QStringList LeftEntries(const claPublishEvents::Facts& f) {
  // Entries are compared with these names by exact text, so only a bookkeeping file named just
  // like this is dropped; the same name with a folder before it stays in the list.
  static const QStringList kBookkeeping{QString(claServerFileNames::kManifest), QString(claServerFileNames::kUpdatingManifest),
                                        QString(claServerFileNames::kServerCheck)};
  // Failed entries come first because their list is walked first, and a name met again keeps its
  // first place. With notPublished {b, a} and left {a, c, the manifest} the result is {b, a, c}.
  QStringList left;
  for (const QStringList* from : {&f.notPublished, &f.left})
    for (const QString& entry : *from)
      if (!left.contains(entry) && !kBookkeeping.contains(entry)) left.append(entry);
  return left;
}

// What is left, and that the next publish sends it; empty when the server lacks nothing.
QString LeftText(const claPublishEvents::Facts& f) {
  // The test of manifestLeft below counts only when this list is empty. LeftEntries has already
  // taken the manifest out, so a run that lacks nothing but its manifest gets there with an empty
  // list and is still told about it.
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

// The line break goes in only between two parts that both have text, so callers can pass a part
// that may be empty without testing it first.
QString Joined(const QString& first, const QString& second) {
  if (first.isEmpty()) return second;
  if (second.isEmpty()) return first;
  return first + u'\n' + second;
}

}  // namespace

// Takes a copy of the client's state at this moment; what the client does later does not show in
// the Facts. The fields uploading and stoppedAtRefusal, which NotFinished and FtpError test, are
// not set here, so a caller that needs them sets them on the result. Without an address, server
// stays empty, and LeftText then picks the wording that names no server.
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
    f.server = rules::ServerNamed(client.Address, client.Port, client.TransportKind()) + claPublishTransport::Told(client.WorkingDirectoryPath);
  f.notPublished = client.FailedEntries();
  f.left = client.LeftEntries();
  f.writeSent = client.WriteSent();
  f.manifestLeft = client.FailedAtTheManifest();
  f.probeLeft = ProbeMayBeLeft(client);
  return f;
}

// Adds the server's reply to a message without telling twice what happened. Given the reason "The
// server ended the connection: 421 Timeout", only "421 Timeout" is added to the message.
QString claPublishEvents::WithServersWords(const QString& message, const QString& reason) {
  // The transports tell an end as "<what happened>: <the server's reply>"; the message says what
  // happened already, in the user's language.
  static const QStringList kSaidBefore{QStringLiteral("The server refused the connection: "),
                                       QStringLiteral("The server ended the connection: ")};
  // The loop takes a prefix off as often as it stands at the front, since one account of an end
  // may have been wrapped in another. The prefixes are matched letter for letter, so a change of
  // wording in the transports has to be made in this list too.
  QString words = reason;
  for (const QString& said : kSaidBefore)
    while (words.startsWith(said)) words = words.mid(said.size());
  // NotFinished uses this case: with no message of its own, it gets the server's bare words.
  if (message.isEmpty()) return words;
  return rules::WithReason(message, words);
}

// Tells why no connection came up. The order of the tests matters: a certificate the user refused
// comes before everything, then the client's own words for a Quick owner, then the hosting
// account, and only then the socket's error code. Moving a general case up would hide the more
// exact one below it.
QString claPublishEvents::ConnectionFailed(const Facts& f) {
  // Without a window nobody refused it: the command line tells how to trust it instead.
  if (f.certificateRefused && f.attended)
    return Text("PublishErrorCertificateRefusedByUser", f.hostAndPort);
  using Error = claFtpSocket::ConnectionError;
  const bool quick = f.owner == Owner::Quick;
  // The client's own account of a connection that never came up says most.
  if (quick && !f.lastError.isEmpty()) return f.lastError;
  // For the hosting service both outcomes end here, so a name that was not found is told as an
  // account that cannot be reached, and not as a server address the user should correct.
  if (!quick && f.hosting)
    return Text(f.code == Error::Closed ? "PublishErrorDropConnection" : "TrevaluxCloudErrorAccountUnreachable");
  if (f.code == Error::Closed) return Text(quick ? "PublishErrorDropConnectionUpdate" : "PublishErrorDropConnection");
  // Tested before socketWords, so that a wrong server name gets its own text even when the socket
  // has words for the error.
  if (f.code == Error::HostNotFound) return Text("PublishErrorServerNotFound");
  // A failure the socket has no words for (an SSH session that ended) is told by the client.
  if (f.socketWords.isEmpty())
    return !f.lastError.isEmpty() ? f.lastError
                                  : Text(quick ? "PublishErrorDropConnectionUpdate" : "PublishErrorDropConnection");
  return Text("PublishInternetConnectionError", f.socketWords);
}

// Gives the text for an error the FTP client reports while it runs. An empty result means that
// this place says nothing, either because the run's end will tell it or because the code has no
// text here.
QString claPublishEvents::FtpError(claFtpSocket::FtpError code, const Facts& f) {
  using Error = claFtpSocket::FtpError;
  const bool quick = f.owner == Owner::Quick;
  // There is no default label: a code not listed leaves the switch and gets the empty text at the
  // end.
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
      // Only the closed connection has a wording of its own for a Quick owner; a refused one reads
      // the same for both. A Quick owner with ConnectionClosed and the last error "The server
      // ended the connection: 421 Timeout" gets the Update text with "421 Timeout" as its reason.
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

// Builds the one message for a run that did not complete. A stop the user chose at a refused file
// is told first, whatever else is known. A Window owner that was not uploading gets no text, while
// a Quick owner in the same state goes on to the cases below.
QString claPublishEvents::NotFinished(const Facts& f) {
  if (f.stoppedAtRefusal) return rules::StoppedAtRefusal(LeftEntries(f));
  if (f.owner == Owner::Window && !f.uploading) return {};
  // Both tests are needed: writeSent is false as long as no write went out, but an entry may have
  // failed before its write, and then the user must read about that entry and not that nothing was
  // sent.
  if (!f.writeSent && f.notPublished.isEmpty()) {
    // Nothing reached the server: the server is as it was, whatever the reason.
    return Joined(Text("PublishErrorPublishStoppedNothingSent"), WithServersWords(QString(), f.lastError));
  }
  // May be empty when the server lacks nothing, and Joined then gives the first sentence alone.
  // With the last error "The upload failed: 552" and left {a.html}, the result is the failure text
  // holding those words, a line break, and the text that names a.html.
  const QString left = LeftText(f);
  if (!f.lastError.isEmpty()) return Joined(Text("PublishErrorPublishFailed", f.lastError), left);
  return Joined(Text("PublishErrorPublishStopped"), left);
}

// Adds the note about the probe below whatever end text there is, set off by an empty line. The
// note is also given when the end itself is empty, so a probe that stays on the server is told
// even if nothing else is.
QString claPublishEvents::WithProbeLeft(const QString& end, const Facts& f) {
  if (!f.probeLeft) return end;
  return end.isEmpty() ? Text("PublishErrorProbeLeft") : end + QStringLiteral("\n\n") + Text("PublishErrorProbeLeft");
}

// No warnings give an empty text, so a publish without any adds no message; otherwise each warning
// stands on a line of its own.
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

// The table of reasons with their English wording, built once at the first call and kept until the
// program ends, so the reference stays valid. Each key may stand here once. The numbers %1 to %4
// are places in the caller's argument list: "The server holds %1 of the %2 bytes of %3" needs the
// count held, the full size and the name in that order, and a change of the numbers must be made
// at the callers as well.
const QList<claPublishEvents::ReasonText>& claPublishEvents::Reasons() {
  static const QList<ReasonText> kReasons{
      {"PublishWhereBeforeGreeting", "The server ended the last connection before it greeted."},
      {"PublishWhereDuringLogin", "The server ended the last connection during the login."},
      {"PublishWhereAfterLogin", "The server ended the last connection right after the login."},
      {"PublishWhereEnteringFolder", "The server ended the last connection while entering the folder %1."},
      {"PublishWhereListingFolder", "The server ended the last connection while listing the folder %1."},
      {"PublishWhereMakingFolder", "The server ended the last connection while making the folder %1."},
      {"PublishWhereDataConnection", "The server ended the last connection when asked for the data connection of %1."},
      {"PublishWhereBeingStored", "The server ended the last connection while %1 was being stored."},
      {"PublishWhereBeforeCheck", "The server ended the last connection after %1 was stored, before its check."},
      {"PublishWhereSettingMode", "The server ended the last connection while setting the mode of %1."},
      {"PublishWhereRemoving", "The server ended the last connection while removing %1."},
      {"PublishWhereRenaming", "The server ended the last connection while renaming %1 to %2."},
      {"PublishWhereStoring", "The server ended the last connection while storing %1."},
      {"PublishWhereBetweenCommands", "The server ended the last connection between two commands."},
      {"PublishReasonClosedTimes", "The server closed the connection %1 times. %2 Its last reply was: %3"},
      {"PublishReasonNoFileConfirmed", "No file was confirmed over %1 logins in a row."},
      {"PublishReasonNoFileConfirmedWhere", "No file was confirmed over %1 logins in a row. %2"},
      {"PublishReasonCutOffTimes", "%1 was cut off on %2 connections. %3"},
      {"PublishReasonCutOff", "%1 was cut off on %2 connections"},
      {"PublishReasonConnectionEndedWords", "The connection ended: %1"},
      {"PublishReasonEndedBeforeGreeting", "The server %1 ended the connection before it greeted: %2"},
      {"PublishReasonCannotConnect", "Cannot connect to %1: %2"},
      {"PublishReasonNoGreetingMs", "The server %1 stopped answering: no greeting within %2 ms"},
      {"PublishReasonNoGreetingS", "The server %1 took the connection but sent no greeting within %2 s"},
      {"PublishReasonNoAnswerS", "Cannot connect to %1: no answer within %2 s"},
      {"PublishReasonStoppedAnswering", "The server stopped answering; its last reply was: %1"},
      {"PublishReasonReplyTooSlow", "The server's reply did not end within %1 ms"},
      {"PublishReasonLoginRefused", "The server refused the login: %1"},
      {"PublishReasonLoginOfRefused", "The server refused the login of %1: %2"},
      {"PublishReasonTlsOnly", "The server accepts only encrypted connections (TLS): %1"},
      {"PublishReasonSftpUserOrPassword", "The server refused the user name or password"},
      {"PublishReasonSftpPasswordLoginFailed", "The login with the password failed"},
      {"PublishReasonSftpKeyRefused", "The server refused the key"},
      {"PublishReasonSftpNoKeyTaken", "The server took none of the keys"},
      {"PublishReasonSftpKeyLoginFailed", "The login with the key %1 failed"},
      {"PublishReasonRefusedEntry", "The server refused %1: %2"},
      {"PublishReasonUploadAborted", "The server aborted the upload: %1"},
      {"PublishReasonNotConfirmed", "The server does not confirm %1: %2"},
      {"PublishReasonHoldsBytes", "The server holds %1 of the %2 bytes of %3"},
      {"PublishReasonHoldsUnknownBytes", "The server holds an unknown number of the %1 bytes of %2"},
      {"PublishReasonUploadFailed", "The upload failed: %1"},
      {"PublishReasonNotWrittenWhole", "The file %1 was not written whole (%2)"},
      {"PublishReasonFolderNotMadeWords", "The folder %1 cannot be made (%2)"},
      {"PublishReasonUploadStopped", "The upload of %1 was stopped"},
      {"PublishReasonPathUnsendable", "The path %1 cannot be sent"},
      {"PublishReasonCannotRead", "Cannot read %1: %2"},
      {"PublishReasonFolderRefused", "The server refused the folder %1: %2"},
      {"PublishReasonFolderNotMade", "The server did not make the folder %1: %2"},
      {"PublishReasonServerRefused", "The server refused: %1"},
      {"PublishReasonAnsweredUnasked", "The server answered what was not asked: %1"},
      {"PublishReasonPasswordBeforeTls", "The password is not sent before TLS is up"},
      {"PublishReasonListingTooLarge", "The server sent more than %1 MB for one listing"},
      {"PublishReasonListingOrManifestTooLarge", "The server sent more than %1 MB for one listing or manifest"},
      {"PublishReasonFolderGoneWords", "The folder %1 is no longer on the server: %2"},
      {"PublishReasonFolderGone", "The folder %1 is no longer on the server"},
      {"PublishReasonNoDataPort", "No port of this computer takes the server's data connection"},
      {"PublishReasonPassiveUnreadable", "The server's passive-mode reply cannot be read: %1"},
      {"PublishReasonReplyLineTooLong", "The server sent a reply line longer than %1 KB"},
      {"PublishReasonReplyTooManyLines", "The server sent a reply of more than %1 lines"},
      {"PublishReasonTlsRefusedWords", "The server refused TLS: %1"},
      {"PublishReasonTlsHandshakeIncomplete", "The server accepted TLS but the handshake did not complete"},
      {"PublishReasonCertificateRefusedErrors", "The server's certificate was refused: %1"},
      {"PublishReasonCertificateOfNotAccepted", "The certificate of %1 was not accepted"},
      {"PublishReasonEndedWhileAsking", "The server ended the connection while the question was open"},
      {"PublishReasonHostKeyOfRefused", "The host key of %1:%2 (%3) was not accepted; nothing was sent."},
      {"PublishReasonPassphraseTries", "The passphrase given for the key %1 did not open it %2 times; the login ends."},
      {"PublishReasonPassphraseNotGiven", "The key %1 needs its passphrase, and none was given: the login was cancelled."},
      {"PublishReasonSftpHostKeyNotAccepted", "The host key was not accepted"},
      {"PublishReasonSftpNoHostKey", "The server showed no host key"},
      {"PublishReasonSftpNoSftp", "The server offers no SFTP"},
      {"PublishReasonSftpSessionNotStarted", "The SFTP session did not start"},
      {"PublishReasonSftpCannotConnect", "Cannot connect to %1:%2"},
      {"PublishReasonSftpCannotConnectWords", "Cannot connect to %1:%2: %3"},
      {"PublishReasonSftpHostKeyChanged", "The host key of %1:%2 is not the one on record (%3 now). Somebody may be intercepting the connection; nothing was sent."},
      {"PublishReasonSftpKnownHostsUnreadable", "The known hosts cannot be read"},
      {"PublishReasonSftpHostKeyNotAdded", "The host key cannot be added to the known hosts"},
      {"PublishReasonSftpLoginFailed", "The login failed"},
      {"PublishReasonSftpNoLockedKey", "No key waits for its passphrase"},
      {"PublishReasonSftpPassphraseWrong", "The passphrase does not open the key %1"},
      {"PublishReasonSftpKeyNeedsPassphrase", "The key %1 needs its passphrase"},
      {"PublishReasonSftpKeyUnreadable", "The key %1 cannot be read"},
      {"PublishReasonSftpNotLoggedIn", "Not logged in"},
      {"PublishReasonSftpFolderNotListed", "The folder %1 cannot be listed"},
      {"PublishReasonSftpFolderTooLong", "The folder %1 lists too many entries (more than %2)"},
      {"PublishReasonSftpFolderNotWhole", "The folder %1 was not listed whole"},
      {"PublishReasonSftpModeNotSet", "The permissions of %1 cannot be set"},
      {"PublishReasonSftpFolderNotRemoved", "The folder %1 cannot be removed"},
      {"PublishReasonSftpFolderNotMade", "The folder %1 cannot be made"},
      {"PublishReasonSftpNothingToAddTo", "The file %1 is not there to add to"},
      {"PublishReasonSftpFileNotWritable", "The file %1 cannot be written"},
      {"PublishReasonSftpBytesNotAdded", "The server did not add the bytes to %1: %2"},
      {"PublishReasonSftpFileNotRemoved", "The file %1 cannot be removed"},
      {"PublishReasonSftpRenameCode", "The file %1 cannot be renamed to %2: SFTP error %3"},
      {"PublishReasonSftpNotRenamed", "The file %1 cannot be renamed to %2"},
      {"PublishReasonSftpNotRemovedFor", "The file %1 cannot be removed for %2"},
      {"PublishReasonSftpFileUnreadable", "The file %1 cannot be read"},
      {"PublishReasonSftpFileTooLarge", "The file %1 is larger than %2 bytes"},
      {"PublishReasonSftpConnectionEnded", "the connection ended"},
      {"PublishReasonLaneKeyNeedsPassphrase", "The key %1 of an extra session needs a passphrase the run does not hold"},
      {"PublishReasonConnectionEnded", "The connection ended"},
      {"PublishReasonFolderNotEntered", "The folder %1 was not entered"},
      {"PublishReasonServerEndedConnection", "The server ended the connection"},
      {"PublishReasonConnectionLost", "The connection was lost"},
      {"PublishReasonManifestGone", "The site's manifest is no longer on the server"},
      {"PublishReasonFolderCannotBeEntered", "The folder %1 cannot be entered"},
      {"PublishReasonFolderCannotBeEnteredAgain", "The folder %1 cannot be entered again"},
      {"PublishReasonListingCut", "The listing of %1 was cut off by the client's limit"},
      {"PublishReasonSftpNoSession", "No SSH session can be made"},
      {"PublishReasonTempFolderMissing", "The program's temporary folder cannot be made."},
      {"PublishReasonTempFolderNotMade", "Cannot make a temporary folder: %1"},
      {"PublishReasonTempFileNotMade", "Cannot make a temporary file: %1"},
      {"PublishReasonFileNotRead", "Cannot read the file %1: %2"},
      {"PublishReasonFileNotWritten", "Cannot write the file %1: %2"},
      {"PublishLinkRefused", "the server refused the connection"},
      {"PublishLinkClosed", "the server closed the connection"},
      {"PublishLinkNameNotFound", "the server's name was not found"},
      {"PublishLinkTimedOut", "the server did not answer in time"},
      {"PublishLinkNetwork", "the network cannot reach the server"},
      {"PublishLinkNotAllowed", "this computer does not allow the connection"},
      {"PublishLinkProxy", "the proxy server did not pass the connection on"},
      {"PublishLinkTlsFailed", "the encrypted connection could not be set up"},
      {"PublishLinkFailed", "the connection failed"},
      {"PublishSftpSessionClosed", "the server closed the session"},
      {"PublishSftpConnectionFailedWords", "the connection failed: %1"},
      {"PublishSftpSendFailedWords", "the connection failed while sending: %1"},
      {"PublishSftpAdditionOutOfProtocol", "the server answered an addition out of the protocol"},
      {"PublishSftpUploadOutOfProtocol", "the server answered an upload out of the protocol"},
      {"PublishSftpRenameOutOfProtocol", "the server answered a rename out of the protocol"},
      {"PublishSftpWriteOutOfProtocol", "the server answered a write out of the protocol"},
      {"PublishSftpNoSizeAfterAddition", "the server did not tell the size after the addition"},
      {"PublishSftpBytesNotAtEnd", "the server did not add the bytes at its end"},
      {"PublishSftpFileUnreadable", "the file cannot be read"},
  };
  return kReasons;
}

// Takes the table's text first and the English of Reasons when the table has none. At most four
// arguments are used; one that the caller left out counts as an empty string, since
// QStringList::value gives that for an index beyond the end.
QString claPublishEvents::Reason(const char* key, const QStringList& args) {
  const QString text = Multilingual::GetString(QString::fromLatin1(key), args.value(0), args.value(1), args.value(2), args.value(3));
  if (!text.isEmpty()) return text;
  // Starting with the key means that a key unknown to Reasons still gives a text that can be
  // searched for, and never an empty one.
  QString english = QString::fromLatin1(key);
  for (const ReasonText& reason : Reasons())
    if (qstrcmp(reason.key, key) == 0) english = QString::fromUtf8(reason.english);
  // In one pass, so that an argument holding "%2" (a server's words) stays as it came.
  QString filled;
  // Walks the English once and never looks again at what it has put in. "%1 was cut off on %2
  // connections" with the arguments "a%2.html" and "3" becomes "a%2.html was cut off on 3
  // connections"; filling one number after the other would have put the 3 into the file's name
  // too.
  for (qsizetype i = 0; i < english.size(); ++i) {
    const QChar c = english.at(i);
    // Only a percent sign followed by 1 to 4 is a place to fill. A percent sign at the very end,
    // or before any other character, is copied as it is, and the length test keeps the look ahead
    // inside the text.
    if (c == u'%' && i + 1 < english.size() && english.at(i + 1) >= u'1' && english.at(i + 1) <= u'4') {
      // The step of i inside the call passes over the digit, and the loop's own step then goes on
      // behind it. The digit '1' gives index 0 and '4' gives index 3.
      filled += args.value(english.at(++i).unicode() - u'1');
      continue;
    }
    filled += c;
  }
  return filled;
}

// Words the hosting service's answer for the owner at hand; an empty text means there is no error
// to show.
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
      // A message from the service may be of any length, so it is cut to its first 500 characters
      // to keep the text readable.
      return Text(f.owner == Owner::Quick ? "TrevaluxCloudErrorServiceUnavailable" : "TrevaluxCloudErrorService",
                  message.left(500));
  }
}

bool claPublishEvents::ProbeMayBeLeft(const claPublishWindowServer& client) {
  // A probe whose store went and was cut is on the server as far as anybody knows; one whose
  // store never went (ProbeOnServer follows the STOR) is not, however its entry failed.
  return client.ProbeOnServer();
}

// Tells whether the user has to be asked for the site's address before the publish. It is not
// missing when the project has one, or when the folder published to has an alias that is a host
// name. Without a build or a project there is nobody to ask for, and the answer is false.
bool claPublishEvents::SiteAddressMissing(claCreateWebsite* build, const QHash<QString, QString>& aliases,
                                          const QString& workingDirectoryPath) {
  if (!build || !build->Project) return false;
  if (!build->Project->Dyn().GetString(u"PageUrl").trimmed().isEmpty()) return false;
  // The server check gives the site the address of the hosting folder's alias domain.
  const QString folder = workingDirectoryPath.section(u'/', -2, -2);
  // The folder is the last but one part of the path, which holds its name only if the path ends in
  // a slash: "/www/shop/" gives "shop". The root "/" gives an empty name, which no alias can
  // match, so the address counts as missing.
  if (folder.isEmpty()) return true;
  for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
    if (it.key().compare(folder, Qt::CaseInsensitive) == 0 && IdnDomain::IsHostName(it.value())) return false;
  // Reached when no alias fits. An entry whose folder matches but whose value is not a host name
  // does not end the search, as another key may differ from it only in case.
  return true;
}

// Asks for the address and tells whether one was given. The two flags of the build that the
// question depends on are set for it and put back afterwards, so the build goes on as if it had
// not been asked.
bool claPublishEvents::AskSiteAddress(claCreateWebsite* build) {
  if (!build || !build->Project) return false;
  // The build's round may have left its sheet of missing values on: this question is asked now,
  // on its own, before the server is touched.
  const bool collected = std::exchange(build->CollectMissingValues, false);
  const bool cancelledBefore = build->CancelBuild;
  // Cleared so that the flag, read after the question, speaks of this question alone; a build
  // cancelled earlier would otherwise make a given address count as refused.
  build->CancelBuild = false;
  const QString address = build->GetPageUrl(QString(), true, false).trimmed();
  // Must be read before CancelBuild is put back below, as the user's cancel is known only from
  // that flag. An answer of nothing but spaces counts as none.
  const bool given = !build->CancelBuild && !address.isEmpty();
  build->CollectMissingValues = collected;
  build->CancelBuild = cancelledBefore;
  return given;
}

// gone is called without a test whether it is set, so a callable must be passed.
claPublishEvents::claPublishEvents(claPublishPrompts& prompts, std::function<bool()> gone)
    : mPrompts(prompts), mGone(std::move(gone)) {}

// Asks whether to go on without encryption and gives the answer through answered, whose argument
// true means stop. The question refers to this object and to chosePlain itself, so both must still
// exist when the user answers.
void claPublishEvents::SslNotSupported(bool& chosePlain, std::function<void(bool stop)> answered,
                                       std::function<void()> stoppedByUser) {
  // A choice made earlier holds for later connections, which go on without a second question. When
  // the run is gone the callback still comes, with stop, so that the waiting connection is not
  // left without an answer.
  if (mGone() || chosePlain) {
    answered(mGone());
    return;
  }
  // The user decides, once the client's event has returned; without an explicit yes nothing goes
  // out unencrypted. The connection waits for the answer.
  mPrompts.Ask(Text("PublishErrorSslNotSupported"), Text("PublishErrorSslNotSupportedExplanation"), QString(), QString(),
               [this, &chosePlain, answered = std::move(answered), stoppedByUser = std::move(stoppedByUser)](bool plain) {
                 // The run may have ended while the question was open. It is then stopped without
                 // stoppedByUser, since the user did not decide that.
                 if (mGone()) {
                   answered(true);
                   return;
                 }
                 if (plain) {
                   // Noted before the connection goes on, so that a further connection asking from
                   // within answered already finds the choice made.
                   chosePlain = true;
                   answered(false);
                   return;
                 }
                 // Called before answered, so that the owner already knows that the user stopped
                 // it when the connection ends as a result.
                 if (stoppedByUser) stoppedByUser();
                 answered(true);
               });
}

// The details of the certificate are copied into the question, because it is shown after the event
// that brought them has returned and references to them would no longer be valid.
void claPublishEvents::Certificate(const QString& host, quint16 port, const QByteArray& sha256, const QStringList& errors,
                                   std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  // Asked once the client's event has returned; the handshake waits for the answer.
  mPrompts.Request<claFtpSocket::CertificateAnswer>(
      mGone, claFtpSocket::CertificateAnswer::Refuse,
      [host, port, sha256, errors] { return rules::AskCertificate(host, port, sha256, errors); }, std::move(answered));
}

// Uses the same answer type as Certificate, so the owner handles trust in a TLS certificate and in
// an SSH host key in one way. The fingerprint is copied into the question for the same reason as
// there.
void claPublishEvents::HostKey(const QString& host, quint16 port, const QString& fingerprint,
                               std::function<void(claFtpSocket::CertificateAnswer)> answered) {
  // Asked once the session's event has returned; the session waits for the answer (and logs in
  // again when the server ended its login meanwhile).
  mPrompts.Request<claFtpSocket::CertificateAnswer>(
      mGone, claFtpSocket::CertificateAnswer::Refuse,
      [host, port, fingerprint] { return rules::AskHostKey(host, port, fingerprint); }, std::move(answered));
}

// The caller brings the question itself, unlike the two above. Where those pass Refuse, this
// passes an empty PassphraseAnswer.
void claPublishEvents::Passphrase(std::function<claFtpSocket::PassphraseAnswer()> ask,
                                  std::function<void(claFtpSocket::PassphraseAnswer)> answered) {
  mPrompts.Request<claFtpSocket::PassphraseAnswer>(mGone, {}, std::move(ask), std::move(answered));
}

// Asks whether to go on after the server refused a file. The path is read now, while the client
// still stands at that refusal, and not when the answer comes.
void claPublishEvents::FileRefused(claPublishWindowServer& client, std::function<void(bool carryOn)> decided) {
  Host().Beep();
  // Asked once the client's event has returned; the run holds until the answer.
  mPrompts.Ask(Text("AppErrorMessage"), Text("PublishNoFilePermission", claPublishTransport::Told(client.RefusedPath())),
               Text("ButtonContinue"), Text("ButtonStop"), [this, &client, decided = std::move(decided)](bool carryOn) {
                 // Tested before the client is touched, since it is held by reference and may have
                 // ended with the run. Neither decided nor the client hears anything then.
                 if (mGone()) return;
                 // The owner learns of the decision before the client gets it, because
                 // AnswerRefusal lets the run move on and what follows may already depend on it.
                 if (decided) decided(carryOn);
                 client.AnswerRefusal(carryOn);
               });
}

void claPublishEvents::ServerCheckAsks(std::function<void()> ask) {
  // Holds its own copy of mGone and not this object, so the delayed call can still ask whether the
  // run is gone after this object was destroyed. The test is made when the call comes, not when it
  // is queued.
  mPrompts.Later([gone = mGone, ask = std::move(ask)] {
    if (!gone()) ask();
  });
}
