#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "claFtpSocket.h"

class claSolvantoInfoFile;

// The window-free rules of the publish dialog: the main button's caption and state, the remote
// folder listing, the server text of the FTP form and the two memories of the preferences. The
// dialog feeds them what its controls hold; tests call them without a window.
namespace claPublishDialogRules {

// The login kinds of the dialog's tabs.
constexpr int kHostingLogin = 0;
constexpr int kFtpLogin = 1;

// A row of the remote folder list: the text shown, the name the server knows it by, and its kind:
// "File" for a folder that can be opened, "Website" or "Website Damaged" for the site published in
// the folder shown.
struct FolderRow {
  QString Shown;
  QString Name;
  QString Kind;
  bool operator==(const FolderRow&) const = default;
};

// What the main button's rule reads.
struct ButtonInputs {
  bool BrowseMode = false;       // the folder list is enabled: connecting, connected, browsing
  int Protocol = kHostingLogin;  // the selected tab's login kind
  QString SelectedKind;          // kind cell of the selected row; empty without a selection
  bool SameWebsite = false;      // the folder's manifest carries this build's website identifier
  QString WorkingDirectoryPath = QStringLiteral("/");
  // The form fields of both tabs; only the selected tab's count.
  QString HostingUser, HostingPassword;
  QString FtpServer, FtpUser, FtpPassword;
  // SFTP (chosen in the protocol box) logs in with the user's keys as well: the password may
  // stay empty.
  bool FtpSftp = false;
  // The scheme the server text begins with ("ftp", "ftps", "sftp"), empty without one.
  QString FtpScheme;
};
struct ButtonState {
  bool Enabled = false;
  QString CaptionKey;  // empty in login mode: the caption stays as it is
};
// Browse mode: Open for a selected folder row, else Update for this website's folder, else
// Publish; disabled at the root of a hosting account unless a folder row is selected. Login mode:
// enabled when nothing is missing (MissingInput).
ButtonState PublishButton(const ButtonInputs& in);
// In login mode, what keeps the selected tab from connecting, as the user reads it: a field left
// empty, or a server text whose scheme names the other protocol than the one chosen. Empty when
// the form can connect (and in browse mode).
QString MissingInput(const ButtonInputs& in);

// Whether the site tools (send every page again, check the server) act: on the folder shown, when
// its manifest is this website's and no other folder is selected in it.
bool SiteToolsEnabled(const QString& selectedKind, bool sameWebsite);

// Whether the listing after a login is of the stored folder `stored`, by the name of the folder
// listed: its last name, or for SFTP with no folder stored ("/"), the login folder, which is always
// there.
bool EnteredStoredFolder(const QString& listed, const QString& stored, bool sftp);

// The folder to open for a path typed in the folder field while `current` is shown: from the root
// when it begins with "/", else below `current`; "." and ".." are taken apart and doubled "/"
// dropped. Empty when the path leads above the root or holds a name that cannot go to the server
// (control characters, "\\").
QString TypedFolder(const QString& current, const QString& typed);

// The caption of the FTP tab for the protocol chosen (the captions are names, the same in every
// language).
QString FtpTabCaption(bool sftp);

// Whether the manifests describe one website: the same website id, or a remote manifest that is
// Interrupted (what a publish of this program left when it was cut off while writing it).
bool SameWebsite(const claSolvantoInfoFile* remote, const claSolvantoInfoFile* local);

// The folder rows of one listing. `nameList` holds MLSD lines or bare NLST names, `detailList` the
// LIST reply of the same folder; a name line's detail line is the LIST line whose name field is
// that name (else the line at the same position). Names that would not survive the way back to
// the server (control characters, "/") are never listed, nor names beginning with "." or folders
// the folder's manifest lists; the website row follows from the manifest; sorted by the shown text.
// Only the first kMaxListingLines lines of the name list are read; `partial`, when given, says
// whether there were more.
constexpr int kMaxListingLines = 10000;
QList<FolderRow> ParseFolderListing(const QString& folderName, const QString& nameList, const QString& detailList,
                                    const claSolvantoInfoFile* remote, const QHash<QString, QString>& aliases,
                                    bool* partial = nullptr);
// The name field of a LIST line in the long format ("drwxr-xr-x 2 u g 4096 Jan 1 12:00 name"), or
// the line itself when it has another form.
QString ListLineName(const QString& line);
// Whether a folder name from outside (a listing, the hosting service's aliases) may be sent back
// to the server as one folder to enter: not empty, not "." or "..", no "/", "\\" or control
// characters.
bool UsableFolderName(const QString& name);
// `key` in `aliases`, without regard to letter case; null when absent.
QString AliasOf(const QHash<QString, QString>& aliases, const QString& key);

// The FTP form's server text: trimmed, a leading "ftp://", "ftps://" or "sftp://" dropped, a ":port"
// after the host split off. Error is set (a readable reason) when no host is left or the rest is
// unusable.
struct ServerText {
  QString Shown;  // what the box and the recent list keep: the text without the scheme
  QString Host;
  quint16 Port = 0;  // 0: the preference's port (FTP) or 22 (SFTP)
  bool Sftp = false;  // the text began "sftp://"
  QString Scheme;     // "ftp", "ftps" or "sftp" as the text began; empty without one
  QString Error;
};
ServerText ParseServerText(const QString& text);

// The recent servers' entry for a server logged in to: the text as the box showed it with the
// protocol it was used with before it ("sftp://"; "ftp://" for FTP without TLS; none for FTP
// with TLS), so that choosing it again logs in the same way.
QString RecentServerEntry(const QString& shown, bool sftp, bool tls);
// What choosing recent entry `entry` sets in the form besides its user and folder: SFTP, or FTP
// and the TLS box (off only for an "ftp://" entry). An entry without a scheme (also one written
// before entries named their TLS) asks for TLS: the login tries it first and asks before it goes
// on in plain text.
struct EntryProtocol {
  bool Sftp = false;
  bool Tls = true;
  bool operator==(const EntryProtocol&) const = default;
};
EntryProtocol ProtocolOfEntry(const QString& entry);
// Whether two entries of the recent list name one server: the same text without its scheme, in
// any letter case, and both SFTP or both FTP (with or without TLS).
bool SameRecentServer(const QString& a, const QString& b);
// The recent servers: `server`'s earlier entries go, the new one stands first, at most 10 remain.
void SaveForRecents(QStringList& servers, QStringList& users, QStringList& paths, const QString& server,
                    const QString& user, const QString& path);
constexpr int kMaxRecentServers = 10;
// The published targets: one per FTP server, one per hosting account (server empty), the newest
// appended at the end.
void SaveForPublishUpdate(QStringList& servers, QStringList& users, QStringList& paths, bool hosting,
                          const QString& server, const QString& user, const QString& path);
// Parallel lists from a damaged settings file are cut to the shortest.
void EvenLists(QStringList& a, QStringList& b, QStringList& c);

// The status line text of the connected state for `path`; with `hosting` at the root the user is
// asked to choose a folder.
QString ConnectedStatus(bool hosting, const QString& path, const QHash<QString, QString>& aliases, bool sameWebsite);

// The status line for the FTP client's status `status` (a value outside the enumeration: a null
// string, the line stays); `connected` is the text of Connected.
QString StatusText(claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent, const QString& connected);

// The certificates accepted always, kept in the preferences as "host port sha256-hex".
bool CertificateTrusted(const QStringList& trusted, const QString& host, quint16 port, const QByteArray& sha256);
void TrustCertificate(QStringList& trusted, const QString& host, quint16 port, const QByteArray& sha256);
// Probes runs could not remove, kept in the preferences as "host port user" TAB "server path":
// the account's next login deletes one first. LeftProbe answers the account's first (only a
// plain server path; "" when none).
QString LeftProbe(const QStringList& left, const QString& host, quint16 port, const QString& user);
void AddLeftProbe(QStringList& left, const QString& host, quint16 port, const QString& user, const QString& path);
void ForgetLeftProbe(QStringList& left, const QString& host, quint16 port, const QString& user, const QString& path);
// The connections an account's server took at once when it last refused one more, 0 when none is
// known ("host port user" TAB count each); a publish there starts with at most that many, and a
// refusal below it lowers it again.
int ConnectionsTaken(const QStringList& taken, const QString& host, quint16 port, const QString& user);
void RememberConnectionsTaken(QStringList& taken, const QString& host, quint16 port, const QString& user, int count);
// Asks the user about a certificate that does not verify: accept once, accept always, or refuse
// (the cancel button, and whatever closes the box).
claFtpSocket::CertificateAnswer AskCertificate(const QString& host, quint16 port, const QByteArray& sha256,
                                               const QStringList& errors);
// The same question for an SSH host key the known hosts do not hold, by its "SHA256:..." fingerprint.
claFtpSocket::CertificateAnswer AskHostKey(const QString& host, quint16 port, const QString& fingerprint);

// The protocol a project remembers for its quick re-publish ("LastPublishProtocol"): "sftp",
// "ftps" (FTP with TLS), "ftp" (plain), or nothing, as older projects have it: FTP with the TLS
// choice of the preferences.
inline constexpr char kProtocolSftp[] = "sftp";
inline constexpr char kProtocolFtps[] = "ftps";
inline constexpr char kProtocolFtp[] = "ftp";
inline bool IsSftp(const QString& protocol) { return protocol.compare(QLatin1String(kProtocolSftp), Qt::CaseInsensitive) == 0; }
// Whether a publish to a target remembered with `protocol` asks for TLS.
inline bool WantsTls(const QString& protocol, bool preference) {
  if (protocol.compare(QLatin1String(kProtocolFtps), Qt::CaseInsensitive) == 0) return true;
  if (protocol.compare(QLatin1String(kProtocolFtp), Qt::CaseInsensitive) == 0) return false;
  return !IsSftp(protocol) && preference;
}
constexpr quint16 kSftpPort = 22;

// "host:port" as a message names a server, told as a server's text is.
QString HostAndPort(const QString& host, quint16 port);
// The protocol of a target remembered with `protocol` ("sftp", "ftps", "ftp", or none: FTP, with
// TLS as `tlsPreference` says).
claPublishTransport::Kind KindOf(const QString& protocol, bool tlsPreference);
// A server as the publish windows and the ends of a run name it, so that the user can tell one
// from another: "sftp://", "ftps://" or "ftp://", the host, and the port when one is given.
// `text` as the server box or the quick re-publish's target holds it, a scheme it begins with
// before `kind`. A text that cannot be read stays.
QString ServerNamed(const QString& text, claPublishTransport::Kind kind);
QString ServerNamed(const QString& host, quint16 port, claPublishTransport::Kind kind);
// Entries a message names (files not published, refused): each as a server's text is told, a
// few to a line, at most kEntriesNamed of them, then how many more there are.
inline constexpr qsizetype kEntriesNamed = 20;
inline constexpr qsizetype kEntryLineChars = 80;
QString EntryList(const QStringList& entries);
// A message and, on a line of its own, the client's reason (already told as a server's text is),
// unless the message says it all.
QString WithReason(const QString& message, const QString& reason);
// The reason a run ended and the entries it did not publish, in one text.
QString WithEntries(const QString& reason, const QStringList& entries);
// The end of a run the user stopped at a refused file: the files not published, and that the
// next publish sends them with the rest of the website.
QString StoppedAtRefusal(const QStringList& notPublished);

}  // namespace claPublishDialogRules
