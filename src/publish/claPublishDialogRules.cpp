/*
 * Works out what the publish dialog shows, accepts and remembers, from values its caller passes
 * in: button states, folder rows, server addresses, status lines and the certificate questions.
 * The functions keep no data between calls. The remembered lists (servers, left probes, connection
 * counts, certificates) belong to the caller and are changed in place, so storing them is the
 * caller's part. ParseServerText reads a typed or remembered address for SameRecentServer,
 * ProtocolOfEntry and ServerNamed alike. Probes, counts and certificates are strings whose key one
 * helper builds for writing and reading, so a changed key format no longer finds entries written
 * before.
 */
#include "claPublishDialogRules.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claPasswordManager.h"
#include "claServerFileNames.h"
#include "claSolvantoInfoFile.h"
#include "claUserInterface.h"

#include <QRegularExpression>
#include <algorithm>

namespace claPublishDialogRules {

namespace {

// The kinds a row gets in ParseFolderListing. A plain folder carries kFile too, as nothing but
// folders and the website itself become rows; PublishButton and SiteToolsEnabled compare with it.
const QString kFile = QStringLiteral("File");
const QString kWebsite = QStringLiteral("Website");
const QString kWebsiteDamaged = QStringLiteral("Website Damaged");

// What the login form lacks: the language table's key and its two values; no key when nothing.
struct MissingText {
  // Null means nothing is missing: PublishButton and MissingInput both test this pointer, not the
  // texts.
  const char* Key = nullptr;
  QString First, Second;
};

// Checks the fields one after another and returns the first one lacking, so the user is told one
// thing at a time. In browse mode the login is behind us and nothing counts as missing.
MissingText Missing(const ButtonInputs& in) {
  if (in.BrowseMode) return {};
  if (in.Protocol == kHostingLogin) {
    if (in.HostingUser.isEmpty()) return {"PublishMissingUser", {}, {}};
    if (in.HostingPassword.isEmpty()) return {"PublishMissingPassword", {}, {}};
    return {};
  }
  if (in.Protocol != kFtpLogin) return {"PublishMissingLoginKind", {}, {}};
  if (in.FtpServer.trimmed().isEmpty()) return {"PublishMissingServer", {}, {}};
  const bool schemeSftp = in.FtpScheme.compare(QLatin1String("sftp"), Qt::CaseInsensitive) == 0;
  if (!in.FtpScheme.isEmpty() && schemeSftp != in.FtpSftp)
    return {"PublishProtocolContradiction", in.FtpScheme.toLower() + QStringLiteral("://"), FtpTabCaption(in.FtpSftp)};
  if (in.FtpUser.isEmpty()) return {"PublishMissingUser", {}, {}};
  // An anonymous login (RFC 1635) needs no password; an SFTP one may use the user's keys.
  const bool anonymous = claPasswordManager::AnonymousLogin(in.FtpUser);
  if (!in.FtpSftp && !anonymous && in.FtpPassword.isEmpty()) return {"PublishMissingPassword", {}, {}};
  return {};
}

// CR LF is looked for first, because such a text contains a lone "\r" as well, and splitting there
// would leave "\n" in front of every later name. A text with no "\r" at all, an empty one
// included, gets "\n".
QString Separator(const QString& text) {
  if (text.contains(QLatin1String("\r\n"))) return QStringLiteral("\r\n");
  if (text.contains(QLatin1Char('\r'))) return QStringLiteral("\r");
  return QStringLiteral("\n");
}

// Every line but the first begins with a blank (some servers pad NLST replies so): the names are
// taken without their first character. The line end after the last name closes a line and starts
// none, so a one-name reply is judged by that name alone.
bool LeadingBlankListing(const QString& names, const QString& sep) {
  QStringList parts = names.split(sep);
  while (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
  // value(0) of an empty list is an empty string, so an empty reply counts as not padded.
  if (parts.size() < 2) return parts.value(0).startsWith(QLatin1Char(' '));
  for (qsizetype i = 1; i < parts.size(); ++i)
    if (!parts[i].startsWith(QLatin1Char(' '))) return false;
  return true;
}

// A name the dialog may hand back to the server as a folder to enter.
bool UsableName(const QString& name) {
  // Slashes and backslashes would turn a name into a path, and control characters could break the
  // command line it is put into. "." and ".." pass here: UsableFolderName refuses them on top, and
  // ParseFolderListing drops every name that begins with a dot.
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  for (const QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

// The reason never comes out empty, also where no language table is loaded.
QString Unusable(const QString& text) {
  const QString shown = text.trimmed();
  const QString message = Multilingual::GetString(QStringLiteral("PublishErrorServerUnusable"), shown);
  return message.isEmpty() ? QStringLiteral("\"%1\" is no server address.").arg(shown) : message;
}

}  // namespace

// Both manifests must be there; a null on either side means not the same. An Interrupted remote
// one counts as the same whatever its WebsiteId says.
bool SameWebsite(const claSolvantoInfoFile* remote, const claSolvantoInfoFile* local) {
  // A manifest cut off in its heading is this program's own publish that broke, and the folder
  // holds no other website's: its files go again, with no question that a command line or a
  // quick publish would answer no.
  return remote && local && (remote->Interrupted || remote->WebsiteId == local->WebsiteId);
}

// While browsing, the selection decides the caption: a selected folder is opened even if the
// folder around it holds this website, and only then does SameWebsite choose between update and
// publish. In login mode the caption key stays at its default and only Enabled is worked out.
ButtonState PublishButton(const ButtonInputs& in) {
  ButtonState state;
  if (in.BrowseMode) {
    if (in.SelectedKind.compare(kFile, Qt::CaseInsensitive) == 0)
      state.CaptionKey = QStringLiteral("ButtonOpen");
    else if (in.SameWebsite)
      state.CaptionKey = QStringLiteral("ButtonUpdate");
    else
      state.CaptionKey = QStringLiteral("ButtonPublish");
    // The top folder of a hosting login takes no website, so there the button works for opening a
    // folder alone. It reads the caption key set just above and must stay after it.
    state.Enabled = !(in.Protocol == kHostingLogin && in.WorkingDirectoryPath == QLatin1String("/") &&
                      state.CaptionKey != QLatin1String("ButtonOpen"));
    return state;
  }
  state.Enabled = (in.Protocol == kHostingLogin || in.Protocol == kFtpLogin) && !Missing(in).Key;
  return state;
}

// Asks the same Missing as PublishButton, so the reason shown and the disabled button cannot
// disagree. Empty when nothing is missing.
QString MissingInput(const ButtonInputs& in) {
  const MissingText missing = Missing(in);
  return missing.Key ? Multilingual::GetString(QString::fromLatin1(missing.Key), missing.First, missing.Second) : QString();
}

bool SiteToolsEnabled(const QString& selectedKind, bool sameWebsite) {
  return sameWebsite && selectedKind.compare(kFile, Qt::CaseInsensitive) != 0;
}

// Compares just the last folder name, without regard to case: "/a/b/" splits into "", "a", "b", ""
// and the last field but one, "b", is expected. A stored "/" or empty path expects an empty name,
// except over SFTP, where any folder is taken as the right one.
bool EnteredStoredFolder(const QString& listed, const QString& stored, bool sftp) {
  if (sftp && (stored.isEmpty() || stored == QLatin1String("/"))) return true;
  const QStringList fields = stored.split(QLatin1Char('/'));
  // "/a/b/" ends in an empty field; a folder kept without its closing "/" ends in its name.
  const QString expected = stored.endsWith(QLatin1Char('/')) ? (fields.size() >= 2 ? fields[fields.size() - 2] : QString())
                                                             : fields.last();
  return listed.compare(expected, Qt::CaseInsensitive) == 0;
}

// Resolves typed text against the current folder without asking the server. From "/a/b/", "../c"
// drops "b" and appends "c", giving "/a/c/"; a leading "/" starts from the top instead. The result
// begins and ends with "/", and an empty one means the text is no usable folder.
QString TypedFolder(const QString& current, const QString& typed) {
  const QString text = typed.trimmed();
  if (text.isEmpty()) return {};
  QStringList names = text.startsWith(QLatin1Char('/')) ? QStringList() : current.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  static const QRegularExpression bad(QStringLiteral(R"([\\\x00-\x1f\x7f])"));
  for (const QString& name : text.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (name == QLatin1String(".")) continue;
    if (name == QLatin1String("..")) {
      // Climbing above the top refuses the whole text rather than stopping at "/".
      if (names.isEmpty()) return {};
      names.removeLast();
      continue;
    }
    if (name.contains(bad)) return {};
    names << name;
  }
  return names.isEmpty() ? QStringLiteral("/") : QLatin1Char('/') + names.join(QLatin1Char('/')) + QLatin1Char('/');
}

QString FtpTabCaption(bool sftp) { return sftp ? QStringLiteral("SFTP") : QStringLiteral("FTP / FTPS"); }

// Walks the whole hash because the keys are compared without regard to case, which a hash lookup
// cannot do. Callers take an empty result for no alias.
QString AliasOf(const QHash<QString, QString>& aliases, const QString& key) {
  for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
    if (it.key().compare(key, Qt::CaseInsensitive) == 0) return it.value();
  return {};
}

QString ListLineName(const QString& line) {
  // Unix long format: mode, links, owner, group, size, three date fields, then the name, which may
  // hold blanks of its own.
  static const QRegularExpression unix(QStringLiteral(
      R"(^[-dlbcps][-rwxsStTlL+.@]{9,10}\s+\d+\s+\S+\s+\S+\s+\d+\s+\S+\s+\S+\s+\S+\s(.*)$)"));
  // The DOS form of some servers: date, time, "<DIR>" or size, the name.
  static const QRegularExpression dos(QStringLiteral(R"(^\d\d-\d\d-\d\d\s+\d\d:\d\d[AP]M\s+(?:<DIR>|\d+)\s+(.*)$)"),
                                      QRegularExpression::CaseInsensitiveOption);
  // The Unix form is tried first, then the DOS form; a line that fits neither is returned whole,
  // so a bare name stands for itself. Just one blank is taken off before the name in the Unix
  // form, which keeps blanks the name itself begins with.
  QRegularExpressionMatch m = unix.match(line);
  if (!m.hasMatch()) m = dos.match(line);
  if (!m.hasMatch()) return line;
  QString name = m.captured(1);
  // A symbolic link is listed as "www -> html": the part before the first arrow is its name. A DOS
  // line begins with a digit and is not affected.
  if (line.startsWith(QLatin1Char('l'))) name = name.section(QStringLiteral(" -> "), 0, 0);
  return name;
}

// Reads three kinds of reply into one list of folders: lines with facts (MLSD), which tell the
// type themselves, bare names, and bare names judged with the help of the detail list. Files are
// left out, the website's own folders are hidden behind one row for the website, and `partial`,
// which may be null, tells whether the list was cut.
QList<FolderRow> ParseFolderListing(const QString& folderName, const QString& nameList, const QString& detailList,
                                    const claSolvantoInfoFile* remote, const QHash<QString, QString>& aliases,
                                    bool* partial) {
  const QString sep = Separator(nameList);
  const bool leadingBlank = LeadingBlankListing(nameList, sep);
  const QStringList lines = nameList.split(sep);
  // Split at the name list's separator, so both lists need the same line ends for the lookups
  // below to work.
  const QStringList details = detailList.split(sep);
  // Detail lines by their name field: a line is matched by the name it lists, never because
  // another entry's line happens to contain the name.
  QHash<QString, QString> detailByName;
  // The case-folded name is the key, and of two lines whose names differ in case alone the later
  // one stays.
  detailByName.reserve(details.size());
  for (const QString& d : details)
    if (!d.isEmpty()) detailByName.insert(ListLineName(d).toCaseFolded(), d);

  QList<FolderRow> rows;
  int read = 0;
  if (partial) *partial = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // Empty lines, such as the one after the last line end, do not count towards the limit.
    // Exactly kMaxListingLines lines are read; the next one that is not empty sets `partial`.
    if (line.isEmpty()) continue;
    // A folder of many thousand entries is shown in part: the list stays usable.
    if (++read > kMaxListingLines) {
      if (partial) *partial = true;
      break;
    }
    const bool facts = line.contains(QLatin1String("type="), Qt::CaseInsensitive);
    QString name;
    // In a facts line the first "; " ends the facts: "type=dir;size=0; www" gives "www". Searching
    // from the front keeps a "; " inside the name itself whole.
    if (line.contains(QLatin1String("; ")))
      name = line.mid(line.indexOf(QLatin1String("; ")) + 2);
    else if (leadingBlank)
      name = line.mid(1);
    else
      name = line;

    bool folder;
    if (facts) {
      // The closing semicolon and the missing letter matter: "type=cdir;" and "type=pdir;", the
      // folder itself and its parent, do not contain "type=dir;" and are left out.
      folder = line.contains(QLatin1String("type=dir;"), Qt::CaseInsensitive);
    } else if (!name.contains(QLatin1Char('.'))) {
      // A name without a dot is taken for a folder without a look at the details, so a server that
      // sends no usable detail lines still shows folders.
      folder = true;
    } else {
      // With a dot in the name, as in "v1.2", the detail line decides: a leading "d" means folder.
      // A name not found yields a null string, and the line at the same position is used instead;
      // with none there either, the entry is not a folder.
      QString detail = detailByName.value(name.toCaseFolded());
      if (detail.isNull()) detail = i < details.size() ? details[i] : QString();
      folder = detail.startsWith(QLatin1Char('d'), Qt::CaseInsensitive);
    }
    if (!folder || !UsableName(name) || name.startsWith(QLatin1Char('.'))) continue;
    // The manifest lists its folders with a closing "/". Those belong to the website, which gets a
    // row of its own below.
    if (remote && remote->Entries().contains(name + QLatin1Char('/'))) continue;
    // Aliases hold for the top level alone, where `folderName` is empty. The row keeps the
    // server's own name beside the alias shown.
    const QString alias = folderName.isEmpty() ? AliasOf(aliases, name) : QString();
    rows.append({alias.isEmpty() ? name : alias, name, kFile});
  }
  // A manifest still marked as updating makes the website show as damaged. The row is added after
  // the loop, so a listing cut short still shows it.
  if (remote)
    rows.append({remote->WebsiteName, remote->WebsiteName, remote->Updating ? kWebsiteDamaged : kWebsite});
  // Sorted by the text shown, aliases included. Being stable, the sort keeps equal texts in the
  // order they were added, the website last among them.
  std::stable_sort(rows.begin(), rows.end(), [](const FolderRow& a, const FolderRow& b) {
    return a.Shown.localeAwareCompare(b.Shown) < 0;
  });
  return rows;
}

ServerText ParseServerText(const QString& text) {
  ServerText out;
  QString s = text.trimmed();
  for (const QLatin1String scheme : {QLatin1String("ftp://"), QLatin1String("ftps://"), QLatin1String("sftp://")})
    if (s.startsWith(scheme, Qt::CaseInsensitive)) {
      out.Sftp = scheme == QLatin1String("sftp://");
      // Cuts the "://" off, leaving "ftp", "ftps" or "sftp".
      out.Scheme = QString(scheme).chopped(3);
      s = s.mid(scheme.size());
    }
  if (s.endsWith(QLatin1Char('/'))) s.chop(1);
  // Taken after the scheme and one closing slash are gone, but with port and brackets still in
  // place.
  out.Shown = s;
  QString host = s;
  const qsizetype colon = s.lastIndexOf(QLatin1Char(':'));
  // One colon separates a port; more are an IPv6 address, taken whole (in brackets with a port).
  if (s.startsWith(QLatin1Char('['))) {
    // "[::1]:990" has its bracket closed at index 4: the host is the three characters "::1", the
    // rest ":990" gives port 990. An unclosed bracket is an error.
    const qsizetype close = s.indexOf(QLatin1Char(']'));
    if (close < 0) {
      out.Error = Unusable(text);
      return out;
    }
    host = s.mid(1, close - 1);
    const QString rest = s.mid(close + 1);
    if (!rest.isEmpty()) {
      bool ok = false;
      // Anything but a colon after the bracket leaves `ok` false and so ends in the error below,
      // as "[::1]990" does.
      const int port = rest.startsWith(QLatin1Char(':')) ? rest.mid(1).toInt(&ok) : 0;
      if (!ok || port < 1 || port > 65535) {
        out.Error = Unusable(text);
        return out;
      }
      out.Port = quint16(port);
    }
  } else if (colon >= 0 && s.count(QLatin1Char(':')) == 1) {
    // "host:" with nothing behind the colon fails as well, since an empty text converts to no
    // number.
    host = s.left(colon);
    bool ok = false;
    const int port = s.mid(colon + 1).toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
      out.Error = Unusable(text);
      return out;
    }
    out.Port = quint16(port);
  }
  // Refuses what would make the host more than a host: "user@host" or "host/folder" ends in an
  // error instead of being cut down to its host. Colons are let through for IPv6 addresses.
  static const QRegularExpression bad(QStringLiteral(R"([\s/\\@?#]|[\x00-\x1f\x7f])"));
  if (host.isEmpty() || host.contains(bad)) {
    out.Error = Unusable(text);
    return out;
  }
  out.Host = host;
  return out;
}

// One index names one entry across the three lists. Cutting them to the shortest restores that
// when stored lists differ in length, and makes the removals by index in the callers valid.
void EvenLists(QStringList& a, QStringList& b, QStringList& c) {
  const qsizetype n = std::min({a.size(), b.size(), c.size()});
  a.resize(n);
  b.resize(n);
  c.resize(n);
}

// TLS is the unwritten case: an FTPS entry is kept without a scheme, and ProtocolOfEntry reads a
// missing scheme back as TLS. The two must be changed together.
QString RecentServerEntry(const QString& shown, bool sftp, bool tls) {
  if (sftp) return QStringLiteral("sftp://") + shown;
  return tls ? shown : QStringLiteral("ftp://") + shown;
}

EntryProtocol ProtocolOfEntry(const QString& entry) {
  const ServerText text = ParseServerText(entry);
  EntryProtocol protocol;
  protocol.Sftp = text.Sftp;
  // Every scheme but kProtocolFtp sets Tls, that of an SFTP entry too, so Sftp has to be looked at
  // first.
  protocol.Tls = text.Scheme.compare(QLatin1String(kProtocolFtp), Qt::CaseInsensitive) != 0;
  return protocol;
}

// FTP and FTPS entries of one address count as the same server, SFTP as another. The port is part
// of Shown: "host" and "host:21" are two entries.
bool SameRecentServer(const QString& a, const QString& b) {
  const ServerText first = ParseServerText(a);
  const ServerText second = ParseServerText(b);
  return first.Sftp == second.Sftp && first.Shown.compare(second.Shown, Qt::CaseInsensitive) == 0;
}

// Puts the newest entry first and drops older ones of the same server, whatever their user was, so
// a server keeps the user and path used last.
void SaveForRecents(QStringList& servers, QStringList& users, QStringList& paths, const QString& server,
                    const QString& user, const QString& path) {
  EvenLists(servers, users, paths);
  // Runs backwards so that a removal does not shift the entries still to be looked at.
  for (qsizetype n = servers.size() - 1; n >= 0; --n) {
    if (SameRecentServer(servers[n], server)) {
      servers.removeAt(n);
      users.removeAt(n);
      paths.removeAt(n);
    }
  }
  servers.prepend(server);
  users.prepend(user);
  paths.prepend(path);
  // Cut after the new entry went in front, so it is the oldest that falls off.
  servers.resize(std::min<qsizetype>(servers.size(), kMaxRecentServers));
  users.resize(servers.size());
  paths.resize(servers.size());
}

void SaveForPublishUpdate(QStringList& servers, QStringList& users, QStringList& paths, bool hosting,
                          const QString& server, const QString& user, const QString& path) {
  EvenLists(servers, users, paths);
  for (qsizetype n = servers.size() - 1; n >= 0; --n) {
    const bool same = hosting ? servers[n].isEmpty() && users[n].compare(user, Qt::CaseInsensitive) == 0
                              : servers[n].compare(server, Qt::CaseInsensitive) == 0;
    if (same) {
      servers.removeAt(n);
      users.removeAt(n);
      paths.removeAt(n);
    }
  }
  servers.append(hosting ? QString() : server);
  users.append(user);
  paths.append(path);
}

QString ConnectedStatus(bool hosting, const QString& path, const QHash<QString, QString>& aliases, bool sameWebsite) {
  if (hosting && path == QLatin1String("/")) return Multilingual::GetString(QStringLiteral("PublishStatusChooseFolder"));
  QString shown = path;
  // Field 1 is the first folder, as field 0 is the empty text before the leading slash:
  // "/abc/def/" gives "abc".
  const QString first = path.section(QLatin1Char('/'), 1, 1);
  const QString alias = first.isEmpty() ? QString() : AliasOf(aliases, first);
  // Replaces that one place and not every match: in "/abc/abc/" the second folder keeps its name.
  if (!alias.isEmpty()) shown.replace(shown.indexOf(first), first.size(), alias);
  return Multilingual::GetString(sameWebsite ? QStringLiteral("PublishStatusConnectedUpdate")
                                             : QStringLiteral("PublishStatusConnectedPublish"),
                                 shown);
}

QString StatusText(claFtpSocket::ConnectionStatus status, const QString& text, qint64 percent, const QString& connected) {
  const auto tr = [](const char* key, const QString& p1 = {}, const QString& p2 = {}) {
    return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
  };
  using Status = claFtpSocket::ConnectionStatus;
  // `connected` is used as it comes in; the other texts are looked up. A percentage is shown from
  // 1 to 99, so 0, 100 or a negative value gives the plain uploading text.
  switch (status) {
    case Status::NotConnected: return tr("PublishStatusNotConnected");
    case Status::Connecting: return tr("PublishStatusConnecting");
    case Status::Reconnecting: return tr("PublishStatusReConnecting");
    case Status::Connected: return connected;
    case Status::ClearingUp: return tr("PublishStatusClearingUp");
    case Status::Uploading:
      return percent >= 1 && percent <= 99 ? tr("PublishStatusUploadingPercent", text, QString::number(percent))
                                           : tr("PublishStatusUploading", text);
    case Status::Finishing: return tr("PublishStatusFinishing");
  }
  return {};
}

namespace {
// The fingerprint is part of the key, so trust given to one certificate does not carry over to
// another one of the same host and port.
QString CertificateKey(const QString& host, quint16 port, const QByteArray& sha256) {
  return host + QLatin1Char(' ') + QString::number(port) + QLatin1Char(' ') + QString::fromLatin1(sha256.toHex());
}

// With the slash in front, the last part of a path must be the probe's name in full; a longer name
// that merely ends in it does not match.
const QString kLeftProbeSuffix = u'/' + QString(claServerFileNames::kServerCheck);

// The tab closes the user name: "h 21 bob\t" is no beginning of an entry for "bobby". Used as a
// prefix, it finds both probes and connection counts.
QString LeftProbeKey(const QString& host, quint16 port, const QString& user) {
  return host + QLatin1Char(' ') + QString::number(port) + QLatin1Char(' ') + user + QLatin1Char('\t');
}
}  // namespace

// Gives the first path remembered for this account, or an empty text. That first entry decides: if
// its path is not plain, later ones are not looked at. Several probes of one account come up one
// by one as ForgetLeftProbe takes them out.
QString LeftProbe(const QStringList& left, const QString& host, quint16 port, const QString& user) {
  const QString key = LeftProbeKey(host, port, user);
  for (const QString& entry : left) {
    if (!entry.startsWith(key)) continue;
    const QString path = entry.mid(key.size());
    // The settings file can be edited by hand: only a plain server path of a probe becomes a
    // command, so that no other file of the site can be deleted through it.
    const bool plain = path.startsWith(QLatin1Char('/')) && path.endsWith(kLeftProbeSuffix) &&
                       !path.split(QLatin1Char('/')).contains(QStringLiteral("..")) &&
                       std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return plain ? path : QString();
  }
  return {};
}

void AddLeftProbe(QStringList& left, const QString& host, quint16 port, const QString& user, const QString& path) {
  const QString entry = LeftProbeKey(host, port, user) + path;
  if (!left.contains(entry)) left.append(entry);
}

// Removes by the whole text, so `path` must be spelled as AddLeftProbe got it.
void ForgetLeftProbe(QStringList& left, const QString& host, quint16 port, const QString& user, const QString& path) {
  left.removeAll(LeftProbeKey(host, port, user) + path);
}

// Returns 0 where nothing usable is remembered: no entry, text that is no number, or a count
// outside 1 to kMaxFtpConnections.
int ConnectionsTaken(const QStringList& taken, const QString& host, quint16 port, const QString& user) {
  const QString key = LeftProbeKey(host, port, user);
  for (const QString& entry : taken) {
    if (!entry.startsWith(key)) continue;
    // Edited by hand, the count may be anything: what is not one a run could use names none.
    bool ok = false;
    const int count = entry.mid(key.size()).toInt(&ok);
    return ok && count >= 1 && count <= claFtpSocket::kMaxFtpConnections ? count : 0;
  }
  return 0;
}

void RememberConnectionsTaken(QStringList& taken, const QString& host, quint16 port, const QString& user, int count) {
  // A run that had no connection teaches nothing, and the earlier count stays.
  if (count < 1) return;
  const QString key = LeftProbeKey(host, port, user);
  // ConnectionsTaken reads the first match, so older entries of the account have to go before the
  // new one is appended.
  taken.erase(std::remove_if(taken.begin(), taken.end(), [&key](const QString& entry) { return entry.startsWith(key); }),
              taken.end());
  taken.append(key + QString::number(count));
}

bool CertificateTrusted(const QStringList& trusted, const QString& host, quint16 port, const QByteArray& sha256) {
  return trusted.contains(CertificateKey(host, port, sha256));
}

void TrustCertificate(QStringList& trusted, const QString& host, quint16 port, const QByteArray& sha256) {
  const QString key = CertificateKey(host, port, sha256);
  if (!trusted.contains(key)) trusted.append(key);
}

// Shows the errors one to a line, then the fingerprint as upper-case hex pairs with colons, and
// turns the button chosen into an answer. AcceptAlways is just returned: nothing is added to a
// trusted list here, which takes a call of TrustCertificate. Cancel means Refuse.
claFtpSocket::CertificateAnswer AskCertificate(const QString& host, quint16 port, const QByteArray& sha256,
                                               const QStringList& errors) {
  const auto tr = [](const char* key, const QString& p1 = {}, const QString& p2 = {}) {
    return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
  };
  const QString explanation =
      errors.join(QLatin1Char('\n')) + QStringLiteral("\nSHA-256: ") + QString::fromLatin1(sha256.toHex(':').toUpper());
  switch (Host().UserInterface().ShowChoice(tr("PublishCertificateQuestion", host + QLatin1Char(':') + QString::number(port)),
                                            tr("PublishCertificateExplanation", QString(), explanation),
                                            tr("ButtonAcceptOnce"), tr("ButtonAcceptAlways"), tr("ButtonCancel"))) {
    case claUserInterface::Choice::Action: return claFtpSocket::CertificateAnswer::AcceptOnce;
    case claUserInterface::Choice::Alternate: return claFtpSocket::CertificateAnswer::AcceptAlways;
    case claUserInterface::Choice::Cancel: break;
  }
  return claFtpSocket::CertificateAnswer::Refuse;
}

// The host key's counterpart of AskCertificate; the fingerprint is shown as it comes in.
claFtpSocket::CertificateAnswer AskHostKey(const QString& host, quint16 port, const QString& fingerprint) {
  const auto tr = [](const char* key, const QString& p1 = {}, const QString& p2 = {}) {
    return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
  };
  switch (Host().UserInterface().ShowChoice(tr("PublishHostKeyQuestion", host + QLatin1Char(':') + QString::number(port)),
                                            tr("PublishHostKeyExplanation", QString(), fingerprint),
                                            tr("ButtonAcceptOnce"), tr("ButtonAcceptAlways"), tr("ButtonCancel"))) {
    case claUserInterface::Choice::Action: return claFtpSocket::CertificateAnswer::AcceptOnce;
    case claUserInterface::Choice::Alternate: return claFtpSocket::CertificateAnswer::AcceptAlways;
    case claUserInterface::Choice::Cancel: break;
  }
  return claFtpSocket::CertificateAnswer::Refuse;
}

bool UsableFolderName(const QString& name) {
  return UsableName(name) && name != QLatin1String(".") && name != QLatin1String("..");
}

claPublishTransport::Kind KindOf(const QString& protocol, bool tlsPreference) {
  if (IsSftp(protocol)) return claPublishTransport::Kind::Sftp;
  return WantsTls(protocol, tlsPreference) ? claPublishTransport::Kind::Ftps : claPublishTransport::Kind::Ftp;
}

// A scheme written in the text overrides `kind`, which serves for a text without one. Text that
// cannot be read as an address is shown as it is, through Told, so a message still names what was
// typed.
QString ServerNamed(const QString& text, claPublishTransport::Kind kind) {
  const ServerText server = ParseServerText(text);
  if (!server.Error.isEmpty() || server.Host.isEmpty()) return claPublishTransport::Told(text);
  return ServerNamed(server.Host, server.Port, server.Scheme.isEmpty() ? kind : KindOf(server.Scheme, false));
}

QString ServerNamed(const QString& host, quint16 port, claPublishTransport::Kind kind) {
  const QString scheme = kind == claPublishTransport::Kind::Sftp   ? QStringLiteral("sftp://")
                         : kind == claPublishTransport::Kind::Ftps ? QStringLiteral("ftps://")
                                                                   : QStringLiteral("ftp://");
  const QString named = scheme + claPublishTransport::Told(host);
  // Port 0 stands for none given and is left out.
  return port ? named + u':' + QString::number(port) : named;
}

QString HostAndPort(const QString& host, quint16 port) {
  return claPublishTransport::Told(host) + u':' + QString::number(port);
}

// Joins names with commas and breaks lines between names, not inside them: a name longer than the
// limit gets a line to itself. `line` counts the characters of the current line, and at most
// kEntriesNamed names are written out.
QString EntryList(const QStringList& entries) {
  QString list;
  qsizetype line = 0;
  const qsizetype named = std::min(entries.size(), kEntriesNamed);
  for (qsizetype i = 0; i < named; ++i) {
    const QString entry = claPublishTransport::Told(entries[i]);
    if (i > 0) {
      list += u',';
      // Room for the comma that may follow it.
      if (line + 2 + entry.size() + 1 > kEntryLineChars) {
        list += u'\n';
        // The comma already written stays at the end of the old line, and the new one starts with
        // the name, without a blank.
        line = 0;
      } else {
        list += u' ';
        line += 2;
      }
    }
    list += entry;
    line += entry.size();
  }
  // Tells how many were left out: with 12 entries and 10 named, the number is 2.
  if (entries.size() > named)
    list += u'\n' + Multilingual::GetString(QStringLiteral("PublishEntriesMore"), QString::number(entries.size() - named));
  return list;
}

QString WithReason(const QString& message, const QString& reason) {
  // A message that already contains the reason is returned as it is, so the user does not read it
  // twice.
  if (reason.isEmpty() || message.contains(reason)) return message;
  return message + u'\n' + reason;
}

QString WithEntries(const QString& reason, const QStringList& entries) {
  if (entries.isEmpty()) return reason;
  // The line break goes in only after a reason, so a list without one does not begin with an empty
  // line.
  return reason + (reason.isEmpty() ? QString() : QStringLiteral("\n")) + EntryList(entries);
}

QString StoppedAtRefusal(const QStringList& notPublished) {
  return Multilingual::GetString(QStringLiteral("PublishErrorStoppedAtRefusal"), EntryList(notPublished));
}

}  // namespace claPublishDialogRules
