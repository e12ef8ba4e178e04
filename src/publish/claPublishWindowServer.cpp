/*
 * Hands the client's events to the window in Parent and adds what a publish run needs around the
 * transfer: the pause for the server check, and the comparison of the server's files with the
 * manifest. Without a Parent, questions of trust are answered with a refusal. One walk at a time,
 * held in mRepair, serves both the window's own check and the look before a run; mLooked being set
 * marks it as a look. A walk ends through the timer mRepairWalked in RepairWalked, which goes on
 * to EndRepair or EndLook. Both may change the manifest's DoNotOverwrite marks, and this has to
 * happen before PublishWebsite is called.
 */
#include "claPublishWindowServer.h"

#include <QFileInfo>
#include <QSaveFile>
#include <utility>

#include "claCreateWebsite.h"
#include "claHost.h"
#include "claPublishEvents.h"
#include "claPublishDialogRules.h"
#include "claPublishUploadList.h"
#include "claServerCheck.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"

claPublishWindowServer::claPublishWindowServer() = default;
// The destructor may still add to the list behind LeftProbes, so that list has to outlive this
// object.
claPublishWindowServer::~claPublishWindowServer() { KeepLeftProbe(); }

void claPublishWindowServer::Event_CheckServer() {
  if (Parent) Parent->tcpServer_CheckServer();
  // The old check is set aside, not destroyed, because its own handler may still be on the call
  // stack. This assignment destroys the check that was set aside before it.
  if (mServerCheck) mEndedCheck = std::move(mServerCheck);
  mServerCheck = std::make_unique<claServerCheck>(*this);
  // The check may ask for the site's address: once the connection's event has returned.
  mStartCheck.Start();
}

void claPublishWindowServer::StartCheck() {
  // Time passes between the request and this timer call, so the check may be gone or the
  // connection given up by now; then nothing starts.
  if (!mServerCheck || QuitConnection()) return;
  mServerCheck->Start();
}

void claPublishWindowServer::ContinuePublish() {
  // Without a build there are no page addresses to fill in, and the upload simply resumes.
  if (claCreateWebsite* build = Parent ? Parent->PublishBuild() : nullptr) {
    const QStringList failed = build->PageUrlPlaceHolderReplace();
    if (!failed.isEmpty()) {
      FailRun(claPublishEvents::PageUrlNotFilled(failed));
      return;
    }
    // The address is in those files now, which so changed their sizes.
    Uploads.ForgetFacts(build->PageUrlPlaceholderFiles());
    // Their dates and digests in the final manifest follow what they now hold.
    if (build->ManifestRedated() && !RewriteFinalManifest()) return;
    // Comes after the manifest is rewritten, so that the filled files and the new manifest are
    // both on disk when the client is told that its inputs changed.
    InputsChanged();
  }
  SendNextFile(true);
}

bool claPublishWindowServer::RewriteFinalManifest() {
  // The upload list is read by positions that start at 1, so the count is also the position of the
  // last entry. With fewer than two entries, or with another file than the manifest at the end,
  // there is nothing to rewrite and true lets the run go on.
  const qsizetype last = Uploads.Count();
  if (!SolvantoInfoFile || last < 2 || Uploads.Remote(last) != QLatin1String(claServerFileNames::kManifest)) return true;
  const QString path = Uploads.Local(last);
  // The upload's copy is the final one: not the twin's "updating" mark.
  const bool updating = std::exchange(SolvantoInfoFile->Updating, false);
  const QByteArray bytes = SolvantoInfoFile->GetData(Host().LongVersion()).toUtf8();
  // Put back before any of the failure paths below can return, so the manifest in memory keeps its
  // mark whatever happens to the file.
  SolvantoInfoFile->Updating = updating;
  // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed or
  // short write leaves the previous manifest as it was.
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
    FailRun(claPublishEvents::Reason("PublishReasonFileNotWritten", {path, out.errorString()}));
    return false;
  }
  Uploads.ForgetFacts({path});
  return true;
}

void claPublishWindowServer::SelectProtocol(bool sftp, quint16 port, quint16 ftpPort) {
  UseSftp = sftp;
  // An explicit port wins over both defaults. With sftp true, port 0 gives kSftpPort and port 2222
  // stays 2222; with sftp false, port 0 and ftpPort 21 give 21.
  Port = port ? port : sftp ? claPublishDialogRules::kSftpPort : ftpPort;
}

QString claPublishWindowServer::ProtocolName() const {
  // SSH is tested first because UseSsl only separates the two FTP forms and must not influence the
  // name of an SSH target.
  if (ProtocolRules().Ssh) return QString::fromLatin1(claPublishDialogRules::kProtocolSftp);
  return QString::fromLatin1(UseSsl ? claPublishDialogRules::kProtocolFtps : claPublishDialogRules::kProtocolFtp);
}

QString claPublishWindowServer::RecentServerEntry(const QString& shown) const {
  return claPublishDialogRules::RecentServerEntry(shown, ProtocolRules().Ssh, UseSsl);
}

QString claPublishWindowServer::OwnEndReason() const {
  if (ProtocolRules().ErrorEventTellsEnd || Canceled()) return {};
  return LastError();
}

bool claPublishWindowServer::EnteredStoredFolder(const QString& expected) const {
  const QString& entered = WorkingDirectoryPath;
  // Other protocols need an exact match. With FoldersFromRoot, an expected "/site" accepts
  // "/home/u/site" but not "/home/u/mysite", since the leading slash is part of the comparison,
  // and an expected "/" accepts whatever folder the login entered.
  return entered == expected || (ProtocolRules().FoldersFromRoot && (expected == u"/" || entered.endsWith(expected)));
}

QString claPublishWindowServer::FolderToMake(const QString& stored) const {
  if (ProtocolRules().FoldersFromRoot && !stored.startsWith(u'/')) return RemoteFolder(QString(WorkingDirectoryPath + stored));
  return RemoteFolder(stored);
}

bool claPublishWindowServer::LoginUsesKeys() const { return ProtocolRules().KeysLogIn && Password.isEmpty(); }

void claPublishWindowServer::ConnectAccount() {
  // The left probe is looked up by address, port and user, so these three must be final before
  // this call; SelectProtocol, which sets the port, belongs before it.
  LeftProbe = LeftProbes ? claPublishDialogRules::LeftProbe(*LeftProbes, Address, Port, User) : QString();
  // A second copy is needed because Event_ProbeRemoved recognises the removal of the old probe by
  // LeftProbe having become empty, and then still needs its path to strike it from the list.
  mLeftProbeAsked = LeftProbe;
  mProbeRemoved = false;
  Connect();
}

// Whoever ends the client (a failed cancel, a lost connection, a closed window) leaves the probe
// to the next login of the account.
void claPublishWindowServer::KeepLeftProbe() {
  if (LeftProbes && ProbeOnServer()) claPublishDialogRules::AddLeftProbe(*LeftProbes, Address, Port, User, ProbePath());
}

void claPublishWindowServer::Event_ProbeRemoved() {
  // Two probes can be reported here. If an old one was asked for and LeftProbe is now empty, the
  // event is about that one; clearing mLeftProbeAsked makes the next event count for this run's
  // probe. Only the latter sets mProbeRemoved.
  if (!mLeftProbeAsked.isEmpty() && LeftProbe.isEmpty()) {
    if (LeftProbes) claPublishDialogRules::ForgetLeftProbe(*LeftProbes, Address, Port, User, mLeftProbeAsked);
    mLeftProbeAsked.clear();
    return;
  }
  mProbeRemoved = true;
  if (LeftProbes) claPublishDialogRules::ForgetLeftProbe(*LeftProbes, Address, Port, User, ProbePath());
}

bool claPublishWindowServer::Event_SslNotSupportedStop() { return Parent ? Parent->tcpServer_SslNotSupportedStop() : true; }

void claPublishWindowServer::Event_SslNotSupportedAsked(std::function<void(bool stop)> answered) {
  // The client waits for the callback, so it must be called even when nobody can be asked;
  // dropping it would leave the session held. The same goes for the other requests below that take
  // `answered`.
  if (!Parent) {
    answered(true);
    return;
  }
  Parent->tcpServer_SslNotSupportedAsked(std::move(answered));
}

claFtpSocket::CertificateAnswer claPublishWindowServer::Event_CertificateQuestion(const QString& host, quint16 port,
                                                                                  const QByteArray& sha256,
                                                                                  const QStringList& errors) {
  return Parent ? Parent->tcpServer_CertificateQuestion(host, port, sha256, errors) : CertificateAnswer::Refuse;
}

void claPublishWindowServer::Event_CertificateAsked(const QString& host, quint16 port, const QByteArray& sha256,
                                                    const QStringList& errors,
                                                    std::function<void(CertificateAnswer)> answered) {
  if (!Parent) {
    answered(CertificateAnswer::Refuse);
    return;
  }
  Parent->tcpServer_CertificateAsked(host, port, sha256, errors, std::move(answered));
}

bool claPublishWindowServer::Event_CertificateTrusted(const QString& host, quint16 port, const QByteArray& sha256) {
  return Parent && Parent->tcpServer_CertificateTrusted(host, port, sha256);
}

void claPublishWindowServer::Event_TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  if (Parent) Parent->tcpServer_TrustCertificate(host, port, sha256);
}

claFtpSocket::CertificateAnswer claPublishWindowServer::Event_HostKeyQuestion(const QString& host, quint16 port,
                                                                              const QString& fingerprint) {
  return Parent ? Parent->tcpServer_HostKeyQuestion(host, port, fingerprint) : CertificateAnswer::Refuse;
}

void claPublishWindowServer::Event_HostKeyAsked(const QString& host, quint16 port, const QString& fingerprint,
                                                std::function<void(CertificateAnswer)> answered) {
  if (!Parent) {
    answered(CertificateAnswer::Refuse);
    return;
  }
  Parent->tcpServer_HostKeyAsked(host, port, fingerprint, std::move(answered));
}

void claPublishWindowServer::Event_KeyPassphraseAsked(const QString& keyFile, bool wrongBefore,
                                                      std::function<void(PassphraseAnswer)> answered) {
  if (!Parent) {
    answered({});
    return;
  }
  Parent->tcpServer_KeyPassphraseAsked(keyFile, wrongBefore, std::move(answered));
}

claFtpSocket::PassphraseAnswer claPublishWindowServer::Event_KeyPassphrase(const QString& keyFile, bool wrongBefore) {
  return Parent ? Parent->tcpServer_KeyPassphrase(keyFile, wrongBefore) : PassphraseAnswer{};
}

void claPublishWindowServer::Event_Disconnected() {
  // Done before Parent is told, so that a window which logs in again from this event already finds
  // the probe in the list.
  KeepLeftProbe();
  if (Parent) Parent->tcpServer_Disconnected();
}

void claPublishWindowServer::Event_LoggedIn() {
  if (Parent) Parent->tcpServer_LoggedIn();
}

void claPublishWindowServer::Event_SslStatusChanged(int state) {
  if (Parent) Parent->tcpServer_SslStatusChanged(state);
}

void claPublishWindowServer::Event_Error() {
  // The window tells a lost connection itself: the check just ends.
  DropRepair(LastError().isEmpty() ? claPublishEvents::Reason("PublishReasonConnectionLost") : LastError());
  // Told after DropRepair, so a window's check under way reports its end before the window hears
  // of the error.
  if (Parent) Parent->tcpServer_Error();
}

void claPublishWindowServer::Event_PublishFinished(bool finished) {
  // A session that gave up reconnecting says why; the check's failure names that.
  DropRepair(LastError().isEmpty() ? claPublishEvents::Reason("PublishReasonConnectionEnded") : LastError());
  if (Parent) Parent->tcpServer_PublishFinished(finished);
}

void claPublishWindowServer::Event_ProtocolMessage(const QString& line) {
  if (Parent) Parent->tcpServer_ProtocolMessage(line);
}

void claPublishWindowServer::Event_StatusChanged(ConnectionStatus status, qint64 progress, qint64 maximum, const QString& text,
                                                 qint64 percent) {
  if (Parent) Parent->tcpServer_StatusChanged(status, progress, maximum, text, percent);
}

void claPublishWindowServer::Event_FileListReceived(const QString& folder, const QString& names, const QString& details) {
  // The flag mCheckEntering is cleared by the first listing that arrives during a walk, so later
  // listings do not start the walk again. LookAtServer does not set it, as it starts its walk
  // directly.
  if (Parent) Parent->tcpServer_FileListReceived(folder, names, details);
  // The check's walk starts from the site's folder listed afresh with its manifest.
  if (mRepair && std::exchange(mCheckEntering, false) && !mRepair->Failed())
    mRepair->Start(mCheckFolders, OpenListers(mCheckFolders.size()), [this] { mRepairWalked.Start(); });
}

bool claPublishWindowServer::CheckServerFiles(const QString& mediaFolder, const QString& programVersion) {
  if (mRepair || !IsConnected() || !SolvantoInfoFile || !RemoteSolvantoInfoFile ||
      !claPublishDialogRules::SameWebsite(RemoteSolvantoInfoFile.get(), SolvantoInfoFile))
    return false;
  mRepairMedia = mediaFolder;
  mRepairVersion = programVersion;
  QStringList folders;
  for (auto it = SolvantoInfoFile->Entries().cbegin(); it != SolvantoInfoFile->Entries().cend(); ++it)
    if (it->IsFolder) folders.append(it.key());
  CallProtocolMessage(QStringLiteral("Check: listing %1 and its folders").arg(WorkingDirectoryPath));
  // The walk, its folders and the flag are all set before the directory change, because the
  // listing event that answers it uses all three.
  mRepair = std::make_unique<claServerRepair>(*this);
  mCheckFolders = folders;
  mCheckEntering = true;
  WorkingDirectoryChange(WorkingDirectoryPath.size() > 1 ? WorkingDirectoryPath : QStringLiteral("/"));
  return true;
}

// Ends a walk whose connection is gone. A window's check reports findings that hold only an error.
// A look is dropped without calling its callback, so the publish waiting in that callback is not
// started.
void claPublishWindowServer::DropRepair(const QString& reason) {
  if (!mRepair) return;
  if (mLooked) {
    // The connection went: the run's own end follows, and the look tells nothing.
    mLooked = nullptr;
    mRepairWalked.Cancel();
    mRepair.reset();
    return;
  }
  mRepair->Fail(reason);
  // A timer still pending from this walk must not run into a later one.
  mRepairWalked.Cancel();
  claServerRepair::Findings found;
  found.Error = mRepair->Error();
  // Released before Parent is called, since CheckServerFiles refuses to start while mRepair is
  // set; the error was copied out for that reason.
  mRepair.reset();
  CallProtocolMessage(QStringLiteral("Check: ") + found.Error);
  // A check that ends with its connection still says that it found nothing out.
  if (Parent) Parent->tcpServer_ServerChecked(found);
}

void claPublishWindowServer::Event_FileSizeAnswered(const QString& key, qint64 size) {
  // An answer that arrives after the walk was dropped is ignored.
  if (mRepair) mRepair->SizeAnswered(key, size);
}

// Can run twice for one check: first when the listings are in, and again when Confirm has asked
// for the files they did not show. A timer call that finds no walk, or one that has not reached an
// end, does nothing.
void claPublishWindowServer::RepairWalked() {
  if (!mRepair || !(mRepair->Returned() || mRepair->Confirmed() || mRepair->Failed())) return;
  if (mLooked) {
    EndLook();
    return;
  }
  claServerRepair::Findings found;
  if (mRepair->Failed() || !mRepair->Error().isEmpty()) {
    found.Error = mRepair->Error();
  } else if (!SolvantoInfoFile || !RemoteSolvantoInfoFile ||
             !claPublishDialogRules::SameWebsite(RemoteSolvantoInfoFile.get(), SolvantoInfoFile)) {
    found.Error = claPublishEvents::Reason("PublishReasonManifestGone");
  } else {
    // True on the pass after the listings. On the pass after Confirm it is false, so the marks are
    // not worked out again and the files are not asked for a second time.
    const bool walked = mRepair->Returned();
    // What the server should hold unchanged is what a publish would leave alone.
    if (walked)
      claPublishUploadList::SyncWebsite(*SolvantoInfoFile, *RemoteSolvantoInfoFile, mRepairMedia, false, false,
                                        mRepairVersion);
    claCreateWebsite* build = Parent ? Parent->PublishBuild() : nullptr;
    // The build's files with address tokens are compared at their filled size, because the local
    // file may still hold the tokens and would seem to differ.
    found = claServerRepair::Compare(*SolvantoInfoFile, Uploads, mRepair->RemoteTree(),
                                     build ? build->PageUrlPlaceholderFiles() : QStringList(), FilledSizes());
    QStringList unseen;
    // Keys that end in "/" are folders, and SIZE is asked for files only.
    for (const QString& key : std::as_const(found.Missing))
      if (!key.endsWith(u'/')) unseen.append(key);
    // Missing from a listing is not yet proof that a file is gone. Where the server answers SIZE,
    // the result is held back and this method compares again after the answers; otherwise the
    // listings decide.
    if (walked && !unseen.isEmpty() && TellsSizes()) {
      CallProtocolMessage(QStringLiteral("Check: the listings do not show %1 files, asking the server for each").arg(unseen.size()));
      mRepair->Confirm(unseen, [this] { mRepairWalked.Start(); });
      return;
    }
    if (!walked)
      CallProtocolMessage(QStringLiteral("Check: SIZE found %1 of the %2 files asked for")
                              .arg(mRepair->SizesFound())
                              .arg(mRepair->SizesAsked()));
  }
  EndRepair(std::move(found));
}

void claPublishWindowServer::EndRepair(claServerRepair::Findings found) {
  // Moving the walk out frees mRepair before Parent is called, while the tree stays alive for the
  // lines logged below.
  const std::unique_ptr<claServerRepair> walk = std::move(mRepair);
  TellListers(*walk, QStringLiteral("Check: "));
  if (found.Error.isEmpty())
    CallProtocolMessage(QStringLiteral("Check: %1 folders listed, %2 entries compared, %3 missing, %4 of another size")
                            .arg(walk->FoldersListed())
                            .arg(found.Checked)
                            .arg(found.Missing.size())
                            .arg(found.Differing.size()));
  else
    CallProtocolMessage(QStringLiteral("Check: ") + found.Error);
  // What the server holds of each damaged file, its date as the listing gave it.
  qsizetype told = 0;
  for (const QString& key : found.Damaged()) {
    // Counts before comparing, so exactly kRepairLinesLogged entries are named and the next one
    // ends the loop.
    if (++told > kRepairLinesLogged) break;
    // The tree is searched by the path SafeRemotePath gives, not by the manifest key itself.
    const QString path = claFtpSocket::SafeRemotePath(key);
    const auto there = walk->RemoteTree().constFind(path);
    if (there == walk->RemoteTree().cend())
      CallProtocolMessage(QStringLiteral("Check: %1 is missing").arg(path));
    else
      CallProtocolMessage(QStringLiteral("Check: %1 holds %2 bytes (%3)")
                              .arg(path, there->Folder ? QStringLiteral("a folder, no") : QString::number(there->Size),
                                   there->Modified.isEmpty() ? QStringLiteral("no date") : there->Modified));
  }
  // A false answer also covers an owner that shows its question first and calls SendRepairs itself
  // on a later yes.
  const bool send = Parent && Parent->tcpServer_ServerChecked(found);
  if (!send) return;
  // An owner that answered at once held nothing: a session the server ended meanwhile is gone.
  if (SessionEndedByServer()) {
    CallProtocolMessage(QStringLiteral("Check: the connection ended before the answer; nothing was sent"));
    if (Parent) Parent->tcpServer_PublishFinished(false);
    return;
  }
  SendRepairs(found);
}

void claPublishWindowServer::SendRepairs(const claServerRepair::Findings& found) {
  // The owner's answer can come much later, so findings, manifest and connection are all tested
  // again here.
  if (!found.Error.isEmpty() || found.Damaged().isEmpty() || !SolvantoInfoFile) return;
  if (QuitConnection() || !InitialConnected()) {
    // The connection ended while the question was shown: the window, switched to the upload on
    // the yes, hears that no run follows.
    CallProtocolMessage(QStringLiteral("Check: the connection ended before the answer; nothing was sent"));
    if (Parent) Parent->tcpServer_PublishFinished(false);
    return;
  }
  // A connection the server closed while the question was held is made again by the run, as for
  // any publish from an idle window.
  claServerRepair::MarkForRepair(*SolvantoInfoFile, found);
  // The marks and the folders known to exist must both be in place before PublishWebsite starts
  // the run.
  ServerShows(found.FoldersShown);
  PublishWebsite();
}

bool claPublishWindowServer::Event_FtpError(FtpError code) { return Parent ? Parent->tcpServer_FtpError(code) : true; }

bool claPublishWindowServer::Event_FileRefused() { return Parent && Parent->tcpServer_FileRefused(*this); }

QHash<QString, qint64> claPublishWindowServer::FilledSizes() const {
  QHash<QString, qint64> sizes;
  claCreateWebsite* build = Parent ? Parent->PublishBuild() : nullptr;
  if (!build) return sizes;
  for (const QString& path : build->PageUrlPlaceholderFiles()) {
    const QByteArray bytes = build->FilledBytes(path);
    // Null and empty differ here: a null result leaves the file out, while an empty one is entered
    // with size 0. A page of 500 bytes that fills to 512 is entered with 512.
    if (!bytes.isNull()) sizes.insert(QFileInfo(path).absoluteFilePath(), bytes.size());
  }
  return sizes;
}

QMap<QString, qint64> claPublishWindowServer::SiteSizes() const {
  QMap<QString, qint64> sizes;
  if (!SolvantoInfoFile) return sizes;
  QHash<QString, QString> source;
  // The manifest knows only remote names, so the upload list supplies the local file for each. A
  // manifest entry that has no upload entry of exactly the same name is left out of the result.
  for (const claUploadEntry& e : Uploads) source.insert(e.Remote, e.Local);
  for (auto it = SolvantoInfoFile->Entries().cbegin(); it != SolvantoInfoFile->Entries().cend(); ++it) {
    if (it->IsFolder || it.key() == QLatin1String(claServerFileNames::kManifest)) continue;
    const QString path = SafeRemotePath(it.key());
    const QString file = source.value(it.key());
    if (path.isNull() || file.isEmpty()) continue;
    // QFileInfo gives 0 for a file that does not exist, so such an entry appears with size 0 and
    // is not left out.
    sizes.insert(path, QFileInfo(file).size());
  }
  return sizes;
}

bool claPublishWindowServer::LookAtServer(const QStringList& folders, const QStringList& files,
                                          std::function<void(const claServerRepair&)> looked) {
  // An empty callback is refused because a set mLooked is what tells RepairWalked and DropRepair
  // that the walk is a look.
  if (mRepair || !IsConnected() || !looked) return false;
  mLooked = std::move(looked);
  mLookFiles = files;
  CallProtocolMessage(QStringLiteral("Look: listing %1 and its %2 folders for the %3 files the server should hold")
                          .arg(WorkingDirectoryPath)
                          .arg(folders.size())
                          .arg(files.size()));
  mRepair = std::make_unique<claServerRepair>(*this);
  mRepair->Start(folders, OpenListers(folders.size()), [this] { mRepairWalked.Start(); });
  return true;
}

void claPublishWindowServer::TellListers(const claServerRepair& walk, const QString& tag) {
  if (walk.FoldersListedBeside() > 0)
    CallProtocolMessage(tag + QStringLiteral("%1 of the %2 folders listed over %3 more connections")
                                  .arg(walk.FoldersListedBeside())
                                  .arg(walk.FoldersListed())
                                  .arg(walk.ListersUsed()));
}

void claPublishWindowServer::EndLook() {
  // True only on the first pass; after Confirm the method falls through to the end, so the files
  // are asked for once at most.
  if (mRepair->Returned() && mRepair->Error().isEmpty()) {
    // The names the listings leave out (a server that hides dot-files) are asked one by one.
    QStringList unseen;
    for (const QString& key : std::as_const(mLookFiles))
      if (const QString path = SafeRemotePath(key); !path.isNull() && !mRepair->RemoteTree().contains(path)) unseen.append(key);
    if (!unseen.isEmpty() && TellsSizes()) {
      mRepair->Confirm(unseen, [this] { mRepairWalked.Start(); });
      return;
    }
  }
  const std::unique_ptr<claServerRepair> walk = std::move(mRepair);
  // Both members are emptied before the callback runs, because it may start a publish run, and the
  // events of that run must not find a look still under way.
  const std::function<void(const claServerRepair&)> looked = std::exchange(mLooked, nullptr);
  mLookFiles.clear();
  TellListers(*walk, QStringLiteral("Look: "));
  if (!walk->Error().isEmpty()) CallProtocolMessage(QStringLiteral("Look: ") + walk->Error());
  // The walk is destroyed when this method returns, so the callback must not keep the reference.
  looked(*walk);
}

void claPublishWindowServer::PublishWhatTheServerLacks() {
  QStringList folders;
  QStringList files;
  if (SolvantoInfoFile && !mRepair)
    for (auto it = SolvantoInfoFile->Entries().cbegin(); it != SolvantoInfoFile->Entries().cend(); ++it) {
      // The manifest itself is not looked for. With a folder "img/", a marked "img/a.png" and an
      // unmarked "index.html", folders gets "img/" and files gets "img/a.png", so a look follows;
      // without that mark files stays empty and the run starts at once.
      if (it.key() == QLatin1String(claServerFileNames::kManifest)) continue;
      if (it->IsFolder) folders.append(it.key());
      else if (it->DoNotOverwrite) files.append(it.key());
    }
  if (files.isEmpty()) {
    // Nothing is left alone and no listing is asked for: no folder counts as there, each is
    // made before anything goes into it, whatever the manifest says.
    if (SolvantoInfoFile)
      for (const QString& key : folders)
        if (claSolvantoInfoFile::Entry* e = SolvantoInfoFile->GetFileInfo(key)) e->DoNotOverwrite = false;
    PublishWebsite();
    return;
  }
  if (!LookAtServer(folders, files, [this](const claServerRepair& walk) {
        // The callback runs later from a timer, and the manifest may have been released since;
        // then no run starts.
        if (!SolvantoInfoFile) return;
        if (walk.Failed() || !walk.Error().isEmpty()) {
          // Nothing the walk could not see is left alone.
          qsizetype unmarked = 0;
          // keys() returns a list of its own, so the entries can be changed while the loop runs.
          for (const QString& key : SolvantoInfoFile->Entries().keys())
            if (claSolvantoInfoFile::Entry* e = SolvantoInfoFile->GetFileInfo(key); e && e->DoNotOverwrite) {
              e->DoNotOverwrite = false;
              // Folders lose their mark too, but only files are counted for the message.
              if (!e->IsFolder) ++unmarked;
            }
          CallProtocolMessage(QStringLiteral("Look: the server's files could not all be seen: %1 go again").arg(unmarked));
        } else {
          claCreateWebsite* build = Parent ? Parent->PublishBuild() : nullptr;
          const claServerRepair::Findings found =
              claServerRepair::Compare(*SolvantoInfoFile, Uploads, walk.RemoteTree(),
                                       build ? build->PageUrlPlaceholderFiles() : QStringList(), FilledSizes());
          CallProtocolMessage(QStringLiteral("Look: %1 entries compared, %2 missing, %3 of another size")
                                  .arg(found.Checked)
                                  .arg(found.Missing.size())
                                  .arg(found.Differing.size()));
          qsizetype told = 0;
          // The loop goes through all damaged entries but names only the first kRepairLinesLogged
          // of them.
          for (const QString& key : found.Damaged())
            if (++told <= kRepairLinesLogged) CallProtocolMessage(QStringLiteral("Look: %1 goes again").arg(SafeRemotePath(key)));
          claServerRepair::MarkForRepair(*SolvantoInfoFile, found);
          ServerShows(walk.FoldersShown());
        }
        // The connection may have been given up during the look, and a run must not start after
        // that.
        if (QuitConnection()) return;
        PublishWebsite();
      })) {
    // The look could not start. Since files is filled only when no walk is under way, this means
    // there is no connection; the run then starts with the marks unchanged.
    PublishWebsite();
  }
}
