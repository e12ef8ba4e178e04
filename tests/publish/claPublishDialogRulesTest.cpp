// The publish dialog's window-free rules: the main button, the remote folder listing, the server
// text and the two memories of the preferences.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Multilingual.h"
#include "claPublishDialogRules.h"
#include "claPublishWindowServer.h"
#include "claSolvantoInfoFile.h"

namespace rules = claPublishDialogRules;
using rules::FolderRow;
using Status = claFtpSocket::ConnectionStatus;

namespace {

// Sets only what browse mode looks at; the login fields keep their defaults. Several rows below
// still expect an enabled button, so a filled login form is no condition once the dialog is
// browsing.
rules::ButtonInputs Browse(int protocol, const QString& kind, bool same, const QString& path) {
  rules::ButtonInputs in;
  in.BrowseMode = true;
  in.Protocol = protocol;
  in.SelectedKind = kind;
  in.SameWebsite = same;
  in.WorkingDirectoryPath = path;
  return in;
}

QStringList Names(const QList<FolderRow>& rows) {
  QStringList out;
  for (const FolderRow& r : rows) out << r.Shown + u'|' + r.Name + u'|' + r.Kind;
  return out;
}

}  // namespace

// A selected folder row decides first and gives Open, with its kind matched in either letter case
// ("file" and "File"). Otherwise the caption is Update for the same website and Publish for the
// rest. At the hosting root "/" both of these are disabled while Open stays enabled, because the
// user must first enter a folder there; below it, as in "/site/", publishing is offered.
TEST(claPublishDialogRules, BrowseModeCaptionAndState) {
  struct Case {
    const char* name;
    rules::ButtonInputs in;
    const char* caption;
    bool enabled;
  } cases[] = {
      {"B1 folder row opens", Browse(1, "file", false, "/"), "ButtonOpen", true},
      {"B2 same website updates", Browse(1, "", true, "/"), "ButtonUpdate", true},
      {"B2 website row selected updates", Browse(1, "Website", true, "/a/"), "ButtonUpdate", true},
      {"B3 no manifest publishes", Browse(1, "", false, "/"), "ButtonPublish", true},
      {"B4 hosting root without folder row", Browse(0, "", false, "/"), "ButtonPublish", false},
      {"B4 hosting root, same site", Browse(0, "Website", true, "/"), "ButtonUpdate", false},
      {"B4 hosting root with folder row", Browse(0, "File", false, "/"), "ButtonOpen", true},
      {"B5 hosting below root", Browse(0, "", false, "/site/"), "ButtonPublish", true},
  };
  for (const Case& c : cases) {
    const rules::ButtonState s = rules::PublishButton(c.in);
    // The state carries the key of the caption and not its translated text, so this test needs no
    // language file.
    EXPECT_EQ(s.CaptionKey, QString::fromLatin1(c.caption)) << c.name;
    EXPECT_EQ(s.Enabled, c.enabled) << c.name;
  }
}

// BrowseMode is left at its default, which has to mean login mode for these rows to hold. Several
// rows fill the tab that is not selected: "hosting without password" has a complete FTP form
// beside it, so a check that accepted either tab would wrongly enable the button. Protocol 7
// matches neither tab and stays disabled even with every field filled.
TEST(claPublishDialogRules, LoginModeCountsOnlyTheSelectedTab) {
  // The arguments are the hosting user and password, then the FTP server, user and password.
  const auto form = [](int protocol, QString hu, QString hp, QString fs, QString fu, QString fp) {
    rules::ButtonInputs in;
    in.Protocol = protocol;
    in.HostingUser = hu;
    in.HostingPassword = hp;
    in.FtpServer = fs;
    in.FtpUser = fu;
    in.FtpPassword = fp;
    return in;
  };
  // Takes the form by value and hands back the changed copy, so a row can wrap form(...) in place.
  const auto sftp = [](rules::ButtonInputs in) {
    in.FtpSftp = true;
    return in;
  };
  struct Case {
    const char* name;
    rules::ButtonInputs in;
    bool enabled;
  } cases[] = {
      {"L1 hosting complete, ftp empty", form(0, "acc", "pw", "", "", ""), true},
      {"L3 hosting without password", form(0, "acc", "", "s", "u", "p"), false},
      {"L2 ftp complete, hosting empty", form(1, "", "", "s", "u", "p"), true},
      {"L3 ftp without password", form(1, "acc", "pw", "s", "u", ""), false},
      {"L3 ftp without server", form(1, "", "", "", "u", "p"), false},
      {"L3 unknown login kind", form(7, "a", "b", "s", "u", "p"), false},
      {"L4 sftp logs in with keys: no password needed", sftp(form(1, "", "", "s", "u", "")), true},
      {"L4 sftp still needs the server", sftp(form(1, "", "", "", "u", "")), false},
      {"L4 sftp still needs the user", sftp(form(1, "", "", "s", "", "")), false},
  };
  for (const Case& c : cases) {
    const rules::ButtonState s = rules::PublishButton(c.in);
    EXPECT_EQ(s.Enabled, c.enabled) << c.name;
    EXPECT_TRUE(s.CaptionKey.isEmpty()) << c.name << ": login mode leaves the caption";
  }
}

TEST(claPublishDialogRules, MlsdListingShowsFoldersOnly) {
  // Each line carries its own type, so no long listing is passed. The entries for the folder
  // itself (cdir) and its parent (pdir) must not become rows, "Type=Dir" counts as "type=dir", and
  // the rows come out sorted although the server sent zeta before alpha.
  const QString mlsd = QStringLiteral(
      "type=cdir;modify=20240101000000; .\r\n"
      "type=pdir;modify=20240101000000; ..\r\n"
      "type=dir;modify=20240101000000; zeta\r\n"
      "Type=Dir;modify=20240101000000; alpha\r\n"
      "type=file;size=3; index.html\r\n"
      "type=file;size=3; a.css\r\n"
      "type=file;size=3; b.js\r\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, mlsd, {}, nullptr, {})),
            (QStringList{"alpha|alpha|File", "zeta|zeta|File"}));
}

// A name listing does not say what is a folder. A name without a dot is taken for one; a name with
// a dot is looked up in the long listing, where the first character of the line decides: "d" keeps
// site.old, "-" drops notes.txt. Without a long listing a dotted name is left out, which the rows
// with index.html further down rely on.
TEST(claPublishDialogRules, NlstListingAsksTheLongListingForDottedNames) {
  const QString nlst = QStringLiteral("plain\nnotes.txt\nsite.old\n");
  const QString list = QStringLiteral(
      "drwxr-xr-x 2 u g 4096 Jan  1 12:00 plain\n"
      "-rw-r--r-- 1 u g   10 Jan  1 12:00 notes.txt\n"
      "drwxr-xr-x 2 u g 4096 Jan  1 12:00 site.old\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, nlst, list, nullptr, {})),
            (QStringList{"plain|plain|File", "site.old|site.old|File"}));
}

TEST(claPublishDialogRules, LongListingLineMatchesByItsNameField) {
  // "a.b" is a file; another entry's line contains "a.b" as a substring and is a folder.
  const QString nlst = QStringLiteral("xa.b.d\na.b\n");
  // The folder's line stands first on purpose: a plain substring search for "a.b" would stop at
  // "xa.b.d", read its "d" and show the file a.b as a folder.
  const QString list = QStringLiteral(
      "drwxr-xr-x 2 u g 4096 Jan  1 12:00 xa.b.d\n"
      "-rw-r--r-- 1 u g   10 Jan  1 12:00 a.b\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, nlst, list, nullptr, {})), (QStringList{"xa.b.d|xa.b.d|File"}));
}

TEST(claPublishDialogRules, LeadingBlankListingsDropTheBlank) {
  // The blank is dropped from each line, not only from the first, and the result is sorted by
  // name: one, three, two.
  EXPECT_EQ(Names(rules::ParseFolderListing({}, QStringLiteral(" one\n two\n three\n"), {}, nullptr, {})),
            (QStringList{"one|one|File", "three|three|File", "two|two|File"}));
  EXPECT_EQ(Names(rules::ParseFolderListing({}, QStringLiteral(" solo"), {}, nullptr, {})),
            (QStringList{"solo|solo|File"}));
}

// A name listing keeps every character of every name, whatever its length and line ends: a
// one-folder server listed "upload" as "pload" and the folder could not be entered.
TEST(claPublishDialogRules, NameListingsOfAnyShapeKeepWholeNames) {
  // The expected rows are in the form Names() gives. index.html is missing from the three-entry
  // row because it has a dot and no long listing is passed to tell what it is. With CRLF the "\r"
  // must go as part of the line end, or it would become the last character of the folder's name.
  struct Row {
    const char* name;
    const char* listing;
    QStringList expected;
  } rows[] = {
      {"one entry, CRLF", "upload\r\n", {"upload|upload|File"}},
      {"one entry, LF", "upload\n", {"upload|upload|File"}},
      {"one entry, no line end", "upload", {"upload|upload|File"}},
      {"three entries, CRLF", "upload\r\nindex.html\r\nwww\r\n", {"upload|upload|File", "www|www|File"}},
      {"two entries, no last line end", "upload\nwww", {"upload|upload|File", "www|www|File"}},
      {"padded, no last line end", " upload\n www", {"upload|upload|File", "www|www|File"}},
      {"padded, CRLF", " upload\r\n www\r\n", {"upload|upload|File", "www|www|File"}},
      {"empty", "", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Names(rules::ParseFolderListing({}, QString::fromLatin1(r.listing), {}, nullptr, {})), r.expected);
  }
}

TEST(claPublishDialogRules, NamesThatCannotGoBackToTheServerAreRefused) {
  // A control character, a tab, a slash or a backslash inside a name takes the entry out of the
  // list, and so does a leading dot. Mind the escape when editing: "\x01" ends here only because
  // "n" is no hex digit; a following letter from a to f would be read as part of the character's
  // number.
  const QString mlsd = QStringLiteral(
      "type=dir; good\r\n"
      "type=dir; bad\x01name\r\n"
      "type=dir; evil\tname\r\n"
      "type=dir; sub/dir\r\n"
      "type=dir; back\\slash\r\n"
      "type=dir; .hidden\r\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, mlsd, {}, nullptr, {})), (QStringList{"good|good|File"}));
}

TEST(claPublishDialogRules, ManifestHidesItsFoldersAndAddsTheWebsiteRow) {
  claSolvantoInfoFile remote;
  remote.SetData(QStringLiteral("Solvanto 1.0\rWebsiteIdentifer\t7\rWebsiteName\tMy Site\r\r"));
  // Name and flag are set directly after SetData, so the expected row does not depend on what the
  // text above is parsed to. With Updating set, the website's row is expected with the kind
  // "Website Damaged" instead of "Website".
  remote.WebsiteName = QStringLiteral("My Site");
  remote.Updating = true;
  // The folder entry the manifest lists.
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + QStringLiteral("/media"));
  // The manifest knows the folder as "media/" with a closing slash, the server lists it as
  // "media". The two have to be matched all the same for the folder to vanish from the rows;
  // "other" is not in the manifest and stays.
  remote.AddFile(dir.path() + QStringLiteral("/media"), QStringLiteral("media/"));
  const QString mlsd = QStringLiteral("type=dir; media\r\ntype=dir; other\r\n");
  EXPECT_EQ(Names(rules::ParseFolderListing(QStringLiteral("x"), mlsd, {}, &remote, {})),
            (QStringList{"My Site|My Site|Website Damaged", "other|other|File"}));
}

TEST(claPublishDialogRules, AliasesNameTheRootFolders) {
  // The key is written "Site1" and the server's folder "site1": aliases are found whatever the
  // letter case. Only the shown text changes; Name keeps the server's spelling, which is the one a
  // later command has to use.
  const QHash<QString, QString> aliases{{QStringLiteral("Site1"), QStringLiteral("www.example.org")}};
  const QString mlsd = QStringLiteral("type=dir; site1\r\ntype=dir; plain\r\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, mlsd, {}, nullptr, aliases)),
            (QStringList{"plain|plain|File", "www.example.org|site1|File"}));
  // Below the root the folder's own name is shown.
  EXPECT_EQ(Names(rules::ParseFolderListing(QStringLiteral("site1"), mlsd, {}, nullptr, aliases)),
            (QStringList{"plain|plain|File", "site1|site1|File"}));
}

TEST(claPublishDialogRules, EmptyListingHasNoRows) {
  EXPECT_TRUE(rules::ParseFolderListing({}, {}, {}, nullptr, {}).isEmpty());
}

TEST(claPublishDialogRules, ServerText) {
  // In rows with an error only the error is compared. "::1" has several colons and no brackets, so
  // it is a host without a port; the brackets in "[::1]:21" are what separates address and port,
  // and they are not part of Host.
  struct Case {
    const char* text;
    const char* shown;
    const char* host;
    // 0 means that the text names no port. For that reason "host:0" has to be an error: it could
    // not be told from a text without a port. 99999 is past the largest TCP port, 65535.
    int port;
    bool error;
    // Defaults to false, so only the rows with an sftp scheme have to give it.
    bool sftp = false;
  } cases[] = {
      {"  ftp.example.com ", "ftp.example.com", "ftp.example.com", 0, false},
      {"FTP://ftp.example.com", "ftp.example.com", "ftp.example.com", 0, false},
      {"ftps://host.example", "host.example", "host.example", 0, false},
      {"127.0.0.1:2121", "127.0.0.1:2121", "127.0.0.1", 2121, false},
      {"[::1]:21", "[::1]:21", "::1", 21, false},
      {"::1", "::1", "::1", 0, false},
      {"host:0", "", "", 0, true},
      {"host:99999", "", "", 0, true},
      {"host:port", "", "", 0, true},
      {"sftp://host", "host", "host", 0, false, true},
      {"SFTP://host.example:2222", "host.example:2222", "host.example", 2222, false, true},
      {"sftp://", "", "", 0, true},
      {"two words", "", "", 0, true},
      {"host/path", "", "", 0, true},
      {"   ", "", "", 0, true},
  };
  for (const Case& c : cases) {
    const rules::ServerText s = rules::ParseServerText(QString::fromUtf8(c.text));
    EXPECT_EQ(!s.Error.isEmpty(), c.error) << c.text;
    // A refused text promises nothing about its other fields, so they are not looked at.
    if (c.error) continue;
    EXPECT_EQ(s.Shown, QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(s.Host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(s.Port, c.port) << c.text;
    EXPECT_EQ(s.Sftp, c.sftp) << c.text;
  }
}

TEST(claPublishDialogRules, RecentServersKeepTenNewestFirst) {
  QStringList servers, users, paths;
  // Eleven saves, s0 to s10, each put in front. The eleventh pushes out the oldest, s0, which
  // leaves s10 first and s1 last.
  for (int i = 0; i < 11; ++i)
    rules::SaveForRecents(servers, users, paths, QStringLiteral("s%1").arg(i), QStringLiteral("u%1").arg(i), "/");
  ASSERT_EQ(servers.size(), 10);
  EXPECT_EQ(servers.first(), "s10");
  EXPECT_EQ(servers.last(), "s1");
  // The same server in other letter case replaces its entry, which moves to the front.
  rules::SaveForRecents(servers, users, paths, QStringLiteral("S7"), QStringLiteral("other"), "/sub/");
  ASSERT_EQ(servers.size(), 10);
  EXPECT_EQ(servers[0], "S7");
  EXPECT_EQ(users[0], "other");
  EXPECT_EQ(paths[0], "/sub/");
  // This count compares letter case exactly, so 0 shows that the old spelling "s7" is gone and not
  // merely joined by "S7". As one entry left and one came, the list still holds ten and none of
  // the others was pushed out.
  EXPECT_EQ(servers.count(QStringLiteral("s7")), 0);
  EXPECT_EQ(servers[1], "s10");
}

// A recent entry names the protocol and TLS choice it was used with, and choosing it gives them
// back; an entry without a scheme (also one of an older version) asks for TLS, never for plain
// text; one server is one entry whatever its TLS choice or letter case, SFTP a server of its own.
TEST(claPublishDialogRules, ARecentEntryKeepsItsProtocolAndTlsChoice) {
  const struct {
    const char* name;
    bool sftp, tls;
    const char* entry;
  } made[] = {{"FTP with TLS", false, true, "ftp.example.com:2121"},
              {"FTP without TLS", false, false, "ftp://ftp.example.com:2121"},
              {"SFTP", true, true, "sftp://ftp.example.com"},
              {"SFTP, the TLS box off", true, false, "sftp://ftp.example.com"}};
  for (const auto& row : made) {
    const QString shown = QString::fromLatin1(row.entry).section(QStringLiteral("://"), -1);
    const QString entry = rules::RecentServerEntry(shown, row.sftp, row.tls);
    EXPECT_EQ(entry, QString::fromLatin1(row.entry)) << row.name;
    // An SFTP entry has no place for the TLS box, so it reads back with TLS on whatever the box
    // was. For the last row, sftp true and tls false, the expected pair is therefore {true, true}.
    EXPECT_EQ(rules::ProtocolOfEntry(entry), (rules::EntryProtocol{row.sftp, row.sftp || row.tls})) << row.name;
  }
  const struct {
    const char* entry;
    rules::EntryProtocol protocol;
  } read[] = {{"ftps://host", {false, true}}, {"FTP://host", {false, false}}, {"host", {false, true}},
              {" sftp://host:22 ", {true, true}}, {"", {false, true}}};
  for (const auto& row : read) EXPECT_EQ(rules::ProtocolOfEntry(QString::fromLatin1(row.entry)), row.protocol) << row.entry;

  QStringList servers{"ftp://a.example", "sftp://a.example", "b.example"}, users{"u1", "u2", "u3"}, paths{"/", "/", "/"};
  rules::SaveForRecents(servers, users, paths, QStringLiteral("A.example"), QStringLiteral("tls"), "/t/");
  EXPECT_EQ(servers, (QStringList{"A.example", "sftp://a.example", "b.example"}));
  EXPECT_EQ(users, (QStringList{"tls", "u2", "u3"}));
  rules::SaveForRecents(servers, users, paths, QStringLiteral("ftp://b.example"), QStringLiteral("plain"), "/");
  EXPECT_EQ(servers, (QStringList{"ftp://b.example", "A.example", "sftp://a.example"}));
  EXPECT_TRUE(rules::SameRecentServer(QStringLiteral("ftps://x:21"), QStringLiteral("X:21")));
  EXPECT_FALSE(rules::SameRecentServer(QStringLiteral("sftp://x"), QStringLiteral("x")));
  EXPECT_FALSE(rules::SameRecentServer(QStringLiteral("x:21"), QStringLiteral("x:2121")));
}

TEST(claPublishDialogRules, UnequalListsAreCutToTheShortest) {
  // With three servers, one user and two paths only index 0 is a complete entry, so b and c are
  // dropped before "d" goes in front. Kept, they would be paired with the user or path of another
  // entry after the next insertion.
  QStringList servers{"a", "b", "c"}, users{"x"}, paths{"/", "/"};
  rules::SaveForRecents(servers, users, paths, QStringLiteral("d"), QStringLiteral("y"), "/");
  EXPECT_EQ(servers, (QStringList{"d", "a"}));
  EXPECT_EQ(users, (QStringList{"y", "x"}));
  EXPECT_EQ(paths.size(), 2);
}

TEST(claPublishDialogRules, PublishedTargetsOnePerServerAndAccount) {
  // Unlike the recent servers, the newest target goes to the end. A hosting target is saved with
  // an empty server and known by its account; an FTP target is known by its server alone, which is
  // why u2's publish to "FTP.A" removes u1's target on "ftp.a".
  QStringList servers, users, paths;
  rules::SaveForPublishUpdate(servers, users, paths, false, "ftp.a", "u1", "/one/");
  rules::SaveForPublishUpdate(servers, users, paths, true, "", "Account", "/site/");
  rules::SaveForPublishUpdate(servers, users, paths, false, "ftp.b", "account", "/");
  // Another publish to ftp.a: its old target goes, the new one is appended.
  rules::SaveForPublishUpdate(servers, users, paths, false, "FTP.A", "u2", "/two/");
  EXPECT_EQ(servers, (QStringList{"", "ftp.b", "FTP.A"}));
  EXPECT_EQ(users, (QStringList{"Account", "account", "u2"}));
  // The hosting account in other case replaces the hosting entry, not the FTP one of that name.
  rules::SaveForPublishUpdate(servers, users, paths, true, "", "ACCOUNT", "/x/");
  // "ACCOUNT" removes the hosting entry saved as "Account" and is appended. The user "account" on
  // ftp.b stays, because its entry has a server and so is no hosting target.
  EXPECT_EQ(servers, (QStringList{"ftp.b", "FTP.A", ""}));
  EXPECT_EQ(users, (QStringList{"account", "u2", "ACCOUNT"}));
  EXPECT_EQ(paths, (QStringList{"/", "/two/", "/x/"}));
}

TEST(claPublishDialogRules, UploadStatusNamesThePercentOnlyWithinAFile) {
  // The expected texts below are English, so the strings have to be loaded before the first one is
  // compared.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  // The percent is left out at both ends: 0 and 100 give the bare file name, 1 and 99 give "(1 %)"
  // and "(99 %)".
  EXPECT_EQ(rules::StatusText(Status::Uploading, QStringLiteral("a.html"), 0, {}), QStringLiteral("Uploading a.html"));
  EXPECT_EQ(rules::StatusText(Status::Uploading, QStringLiteral("a.html"), 100, {}), QStringLiteral("Uploading a.html"));
  EXPECT_EQ(rules::StatusText(Status::Uploading, QStringLiteral("a.html"), 1, {}), QStringLiteral("Uploading a.html (1 %)"));
  EXPECT_EQ(rules::StatusText(Status::Uploading, QStringLiteral("a.html"), 99, {}), QStringLiteral("Uploading a.html (99 %)"));
  EXPECT_EQ(rules::StatusText(Status::Connected, {}, 0, QStringLiteral("there")), QStringLiteral("there"));
  // The check is for a null string and not merely an empty one: null tells the caller to keep the
  // line as it is, whereas an empty text could be meant to clear it.
  EXPECT_TRUE(rules::StatusText(Status(9), {}, 0, {}).isNull()) << "an unknown status leaves the line";
  EXPECT_EQ(rules::ConnectedStatus(true, QStringLiteral("/"), {}, false), Multilingual::GetString(QStringLiteral("PublishStatusChooseFolder")));
  const QHash<QString, QString> aliases{{QStringLiteral("site1"), QStringLiteral("www.example.org")}};
  // Only the path shown is translated: the first folder "site1" becomes its alias and "/sub/"
  // stays. The last argument chooses between "will be updated" and "will be published". At "/" the
  // first argument decides whether the user is asked to choose a folder or told that the website
  // goes there.
  EXPECT_EQ(rules::ConnectedStatus(false, QStringLiteral("/site1/sub/"), aliases, true),
            QStringLiteral("Connected; the website in /www.example.org/sub/ will be updated"));
  EXPECT_EQ(rules::ConnectedStatus(false, QStringLiteral("/"), aliases, false),
            QStringLiteral("Connected; the website will be published into /"));
}

TEST(claPublishDialogRules, ALongListingIsReadToItsFirstLinesOnly) {
  struct Row {
    const char* name;
    int folders;
    bool partial;
  } rows[] = {
      {"exactly the lines read", rules::kMaxListingLines, false},
      {"one line more", rules::kMaxListingLines + 1, true},
      {"many more", rules::kMaxListingLines * 3, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QString listing;
    // Six digits with leading zeros make the sorted order the same as the numeric one, so first()
    // and last() below can be foretold. The names have no dot and therefore count as folders
    // without a long listing.
    for (int i = 0; i < r.folders; ++i) listing += QStringLiteral("d%1\r\n").arg(i, 6, 10, QLatin1Char('0'));
    // Starts as the opposite of what is expected, so a call that never writes the flag fails in
    // every row.
    bool partial = !r.partial;
    const QList<rules::FolderRow> shown = rules::ParseFolderListing({}, listing, {}, nullptr, {}, &partial);
    EXPECT_EQ(partial, r.partial);
    // Asserted and not just expected, because first() and last() must not be called on an empty
    // list.
    ASSERT_EQ(shown.size(), rules::kMaxListingLines);
    EXPECT_EQ(shown.first().Name, QStringLiteral("d000000"));
    // The rows kept are the first ones sent and not the last: the highest number is one below the
    // limit, however many lines followed.
    EXPECT_EQ(shown.last().Name, QStringLiteral("d%1").arg(rules::kMaxListingLines - 1, 6, 10, QLatin1Char('0')));
  }
}

TEST(claPublishDialogRules, LeftProbesByAccountAndPath) {
  QStringList left;
  // The user name contains a blank, and blanks also separate host, port and user in an entry. The
  // path is set off by a tab, so such a name can still be read back, and asking for "web" below
  // must not find the entry of "web master".
  rules::AddLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  rules::AddLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_EQ(left.size(), 1);
  EXPECT_EQ(rules::LeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master")), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_TRUE(rules::LeftProbe(left, QStringLiteral("h"), 2121, QStringLiteral("web master")).isEmpty());
  EXPECT_TRUE(rules::LeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web")).isEmpty());
  // Forgetting needs the path to match as well as the account: a probe left in another folder is a
  // different file, and its entry has to outlast the removal of this one.
  rules::ForgetLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/other/solvantoServerCheck.php"));
  EXPECT_EQ(left.size(), 1);
  rules::ForgetLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_TRUE(left.isEmpty());
  // A hand-edited entry that is no plain server path never becomes a command.
  for (const char* path : {"www/solvantoServerCheck.php", "/www/solvantoServerCheck.php\r\nDELE /index.html",
                           "/www/index.html", "/www/../solvantoServerCheck.php"}) {
    SCOPED_TRACE(path);
    // Builds the entry by hand, since AddLeftProbe is not the only way into the settings. Host,
    // port and user match, so only the path can cause the refusal: one is relative, one has a line
    // end that would start a second command, one names another file and one contains "..".
    const QStringList edited{QStringLiteral("h 21 u\t") + QString::fromLatin1(path)};
    EXPECT_TRUE(rules::LeftProbe(edited, QStringLiteral("h"), 21, QStringLiteral("u")).isEmpty());
  }
}

TEST(claPublishDialogRules, CertificatesAcceptedAlwaysByHostPortAndFingerprint) {
  QStringList trusted;
  const QByteArray sha(32, '\x5a');
  rules::TrustCertificate(trusted, QStringLiteral("h"), 21, sha);
  rules::TrustCertificate(trusted, QStringLiteral("h"), 21, sha);
  EXPECT_EQ(trusted.size(), 1);
  EXPECT_TRUE(rules::CertificateTrusted(trusted, QStringLiteral("h"), 21, sha));
  EXPECT_FALSE(rules::CertificateTrusted(trusted, QStringLiteral("h"), 2121, sha));
  // Same host and port with another fingerprint is not covered by the entry, so a server that
  // changes its certificate has to be accepted anew.
  EXPECT_FALSE(rules::CertificateTrusted(trusted, QStringLiteral("h"), 21, QByteArray(32, '\x5b')));
}

// What the login form tells the user it still needs, and when the server text and the protocol
// chosen contradict each other.
TEST(claPublishDialogRules, MissingInputNamesWhatKeepsTheFormFromConnecting) {
  // Has to come before the table of cases: its expected texts are fetched from the loaded strings
  // while the table is built.
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const auto ftp = [](QString server, QString user, QString password, bool sftp) {
    rules::ButtonInputs in;
    in.Protocol = rules::kFtpLogin;
    in.FtpServer = server;
    in.FtpUser = user;
    in.FtpPassword = password;
    in.FtpSftp = sftp;
    // The scheme is taken from the server text, as "Host" and "Shown" no longer tell it.
    // MissingInput compares it with FtpSftp to find a contradiction; without this line the "sftp
    // scheme, ftp chosen" row would look like a complete form.
    in.FtpScheme = rules::ParseServerText(server).Scheme;
    return in;
  };
  const auto hosting = [](QString user, QString password) {
    rules::ButtonInputs in;
    in.Protocol = rules::kHostingLogin;
    in.HostingUser = user;
    in.HostingPassword = password;
    return in;
  };
  const auto text = [](const char* key, const QString& p1 = {}, const QString& p2 = {}) {
    return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
  };
  struct Case {
    const char* name;
    rules::ButtonInputs in;
    // Empty means that nothing keeps the form from connecting.
    QString expected;
  } cases[] = {
      {"complete ftp form", ftp("host", "u", "p", false), {}},
      {"sftp without password logs in with keys", ftp("host", "u", "", true), {}},
      {"sftp scheme with sftp chosen", ftp("sftp://host", "u", "", true), {}},
      {"ftps scheme with ftp chosen", ftp("ftps://host", "u", "p", false), {}},
      {"no server", ftp("  ", "u", "p", false), text("PublishMissingServer")},
      {"no user", ftp("host", "", "p", false), text("PublishMissingUser")},
      {"no password for ftp", ftp("host", "u", "", false), text("PublishMissingPassword")},
      {"anonymous ftp without password", ftp("host", "anonymous", "", false), {}},
      {"anonymous ftp by its other name", ftp("host", "FTP", "", false), {}},
      {"a user named like it is not anonymous", ftp("host", "anonymous1", "", false), text("PublishMissingPassword")},
      {"sftp scheme, ftp chosen", ftp("sftp://host", "u", "p", false),
       text("PublishProtocolContradiction", QStringLiteral("sftp://"), QStringLiteral("FTP / FTPS"))},
      {"ftp scheme, sftp chosen", ftp("FTP://host", "u", "p", true),
       text("PublishProtocolContradiction", QStringLiteral("ftp://"), QStringLiteral("SFTP"))},
      {"complete hosting form", hosting("acc", "pw"), {}},
      {"hosting without user", hosting("", "pw"), text("PublishMissingUser")},
      {"hosting without password", hosting("acc", ""), text("PublishMissingPassword")},
  };
  // Guards the table: if the lookup gave empty texts, the rows that name a missing input would
  // claim that nothing is missing.
  ASSERT_FALSE(text("PublishMissingServer").isEmpty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::MissingInput(c.in), c.expected);
    // Connect is offered exactly when nothing is missing.
    EXPECT_EQ(rules::PublishButton(c.in).Enabled, c.expected.isEmpty());
  }
  // The login fields are empty, which would give a message in login mode. While browsing, the
  // login is already done, so nothing is asked for.
  rules::ButtonInputs browsing = ftp("", "", "", false);
  browsing.BrowseMode = true;
  EXPECT_TRUE(rules::MissingInput(browsing).isEmpty());
}

TEST(claPublishDialogRules, ServerTextKeepsItsScheme) {
  struct Case {
    const char* text;
    const char* scheme;
  } cases[] = {{"host", ""}, {"ftp://host", "ftp"}, {"FTPS://host:990", "ftps"}, {"sftp://host", "sftp"}};
  for (const Case& c : cases)
    EXPECT_EQ(rules::ParseServerText(QString::fromLatin1(c.text)).Scheme, QString::fromLatin1(c.scheme)) << c.text;
}

// Both conditions are needed: the folder shown holds this website, and the selection is not some
// other folder. A "Website" row alone does not enable the tools, as it may be another website's.
TEST(claPublishDialogRules, SiteToolsActOnTheFolderShownWhenItHoldsThisWebsite) {
  struct Case {
    const char* kind;
    bool same;
    bool enabled;
  } cases[] = {
      {"", true, true},              // right after connecting, nothing selected
      {"Website", true, true},       // the website row
      {"Website Damaged", true, true},
      {"File", true, false},         // another folder selected: the tools would not act on it
      {"", false, false},            // another website, or none, in the folder shown
      {"Website", false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rules::SiteToolsEnabled(QString::fromLatin1(c.kind), c.same), c.enabled) << c.kind << ' ' << c.same;
}

TEST(claPublishDialogRules, TypedFolderFromTheRootOrBelowTheFolderShown) {
  // Every accepted result starts and ends with "/". From "/home/u/" the text "../../srv/./x" goes
  // up twice to "/", enters srv, skips "." and ends at "/srv/x/". A ".." above the root is refused
  // instead of staying at the root, so "/" with ".." gives an empty result while a typed "/" is
  // valid.
  struct Case {
    const char* current;
    const char* typed;
    const char* folder;  // empty: refused
  } cases[] = {
      {"/home/u/", "/var/www", "/var/www/"},
      {"/home/u/", "/var/www/", "/var/www/"},
      {"/home/u/", "  /var//www/  ", "/var/www/"},
      {"/home/u/", "site", "/home/u/site/"},
      {"/home/u/", "a/b", "/home/u/a/b/"},
      {"/home/u/", "..", "/home/"},
      {"/home/u/", "../../srv/./x", "/srv/x/"},
      {"/home/u/", "/", "/"},
      {"/", "..", ""},
      {"/home/u/", "/../etc", ""},
      {"/home/u/", "bad\x01name", ""},
      {"/home/u/", "back\\slash", ""},
      {"/home/u/", "   ", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rules::TypedFolder(QString::fromLatin1(c.current), QString::fromLatin1(c.typed)), QString::fromLatin1(c.folder))
        << c.current << " + " << c.typed;
}

TEST(claPublishDialogRules, TheListingAfterALoginIsOfTheStoredFolder) {
  // The listed text is the folder's own name and not its path, so "www" matches "/var/www/" by the
  // last part, in any letter case. A stored "/" means the login folder: FTP lists that with an
  // empty name, whereas SFTP lists it under the user's folder name, here "u". The same "u" for "/"
  // over FTP is therefore a mismatch.
  struct Case {
    const char* listed;
    const char* stored;
    bool sftp;
    bool entered;
  } cases[] = {
      {"www", "/www/", false, true},
      {"", "/www/", false, false},       // the server lacked it: the login folder was listed
      {"", "/", false, true},
      {"u", "/", true, true},            // SFTP's login folder is the user's, always there
      {"u", "", true, true},
      {"u", "/", false, false},
      {"www", "/var/www/", true, true},
      {"u", "/var/www/", true, false},
      {"site", "/site", false, true},    // kept without the closing "/"
      {"WWW", "/www/", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rules::EnteredStoredFolder(QString::fromLatin1(c.listed), QString::fromLatin1(c.stored), c.sftp), c.entered)
        << c.listed << " / " << c.stored << ' ' << c.sftp;
}

// A message names at most kEntriesNamed entries, a few to a line, then how many more there are:
// a run that leaves thousands out still tells it in a box that fits the screen. Each name is
// told as a server's text is, so that none forges a line.
TEST(claPublishDialogRules, EntryListsAreWrappedAndCutWithTheCountOfTheRest) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  const struct {
    qsizetype entries;
    qsizetype named;
  } rows[] = {{0, 0}, {1, 1}, {3, 3}, {rules::kEntriesNamed, rules::kEntriesNamed},
              {rules::kEntriesNamed + 1, rules::kEntriesNamed}, {4000, rules::kEntriesNamed}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.entries);
    QStringList entries;
    // One arg() call replaces both "%1", so i = 7 gives "media/folder_7/picture_7.jpg". Each entry
    // contains ".jpg" exactly once, which lets the loop below count names by counting that text.
    for (qsizetype i = 0; i < row.entries; ++i) entries << QStringLiteral("media/folder_%1/picture_%1.jpg").arg(i);
    const QString list = rules::EntryList(entries);
    // Without SkipEmptyParts an empty list would still split into one empty line.
    const QStringList lines = list.split(u'\n', Qt::SkipEmptyParts);
    qsizetype named = 0;
    for (const QString& line : lines) {
      named += line.count(QStringLiteral(".jpg"));
      EXPECT_LE(line.size(), rules::kEntryLineChars) << line.toStdString();
    }
    EXPECT_EQ(named, row.named) << list.toStdString();
    // The count is of the entries left out, for example 4000 less kEntriesNamed. When all are
    // named the number is 0, and the check below then makes sure that no "0 more" sentence is
    // added.
    const QString more = Multilingual::GetString(QStringLiteral("PublishEntriesMore"), QString::number(row.entries - row.named));
    EXPECT_EQ(list.contains(more), row.entries > row.named) << list.toStdString();
    if (row.entries > 1) EXPECT_GT(lines.size(), 1) << "a few to a line";
  }
  // The first entry tries to put a sentence on a line of its own. The second is 400 characters
  // long, so a total below 400 for both is only possible when the name itself is shortened.
  const QString forged = rules::EntryList({QStringLiteral("a.html\nThe website was published."), QString(400, u'x')});
  EXPECT_FALSE(forged.contains(QStringLiteral("\nThe website"))) << forged.toStdString();
  EXPECT_LT(forged.size(), 400) << "a long name is cut";
}

// A manifest a cut publish left empty or cut in its heading is this program's own broken publish:
// never another website's, whose question a command line or a quick publish answers no.
TEST(claPublishDialogRules, SameWebsiteTakesAnInterruptedManifestForThisWebsite) {
  claSolvantoInfoFile local;
  local.WebsiteId = 4711;
  // A heading is the version, id, name and time, each closed by "\r". Only a manifest with a
  // complete heading and another id is another website's. In "cut inside the id" the text ends at
  // 47, which is not 4711, but the missing "\r" shows that the number may be incomplete, so it is
  // taken for this website.
  struct Case {
    const char* name;
    QString text;
    bool same;
  } cases[] = {
      {"this website's", QStringLiteral("Solvanto 2.5\r4711\rSite\r2024-01-01 00:00:00\r"), true},
      {"this website's, updating", QStringLiteral("Solvanto 2.5\t*updating*\r4711\rSite\r2024-01-01 00:00:00\r"), true},
      {"another website's", QStringLiteral("Solvanto 2.5\r815\rOther\r2024-01-01 00:00:00\r"), false},
      {"another website's, updating", QStringLiteral("Solvanto 2.5\t*updating*\r815\rOther\r2024-01-01 00:00:00\r"), false},
      {"empty", QString(), true},
      {"cut inside the id", QStringLiteral("Solvanto 2.5\r47"), true},
      {"cut inside the heading", QStringLiteral("Solvanto 2.5\r4711\rSi"), true},
      {"no heading", QStringLiteral("File\ta.html\t2024-01-01 00:00:00\t644\r"), true},
  };
  for (const Case& c : cases) {
    claSolvantoInfoFile remote;
    remote.SetData(c.text);
    EXPECT_EQ(rules::SameWebsite(&remote, &local), c.same) << c.name;
    // The window's button follows the same rule: Update, not Publish over another website.
    EXPECT_EQ(rules::PublishButton(Browse(1, "", rules::SameWebsite(&remote, &local), "/")).CaptionKey,
              c.same ? QStringLiteral("ButtonUpdate") : QStringLiteral("ButtonPublish"))
        << c.name;
  }
  // No manifest at all is not the same as an empty one: null gives false and so leads to Publish,
  // whereas the "empty" row above gives true and leads to Update.
  EXPECT_FALSE(rules::SameWebsite(nullptr, &local));
}

// The publish windows and the ends of a run name a server alike, so that a user can tell the FTP
// server a stopped run left half-sent from the SFTP server the quick re-publish goes to, and an
// FTPS server from a plain one.
TEST(claPublishDialogRules, AServerIsNamedWithItsProtocolAndPort) {
  using Kind = claPublishTransport::Kind;
  const struct {
    const char* name;
    const char* text;
    Kind kind;
    const char* named;
  } rows[] = {
      {"FTP, the preference's port", "example.com", Kind::Ftp, "ftp://example.com"},
      {"FTP with a port", "example.com:2121", Kind::Ftp, "ftp://example.com:2121"},
      {"SFTP by the target's protocol", "example.com", Kind::Sftp, "sftp://example.com"},
      {"SFTP by the text's scheme", "sftp://example.com:2222", Kind::Ftp, "sftp://example.com:2222"},
      {"FTPS by the target's protocol", "example.com", Kind::Ftps, "ftps://example.com"},
      {"FTPS by the text's scheme", "ftps://example.com", Kind::Ftp, "ftps://example.com"},
      {"FTP by the text's scheme before the target's", "ftp://example.com", Kind::Ftps, "ftp://example.com"},
      {"a line end in the text is told, not kept", "exa\nmple.com", Kind::Ftp, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString named = claPublishDialogRules::ServerNamed(QString::fromLatin1(row.text), row.kind);
    // The row with the line end has no expected name; for it only the absence of the line break is
    // checked below.
    if (row.named) EXPECT_EQ(named, QString::fromLatin1(row.named));
    EXPECT_FALSE(named.contains(u'\n')) << named.toStdString();
  }
  // This overload is given the port in use and always expects it in the name, even when it is the
  // protocol's standard one, such as 22 for SFTP.
  EXPECT_EQ(claPublishDialogRules::ServerNamed(QStringLiteral("127.0.0.1"), 22, Kind::Sftp), QStringLiteral("sftp://127.0.0.1:22"));
  EXPECT_EQ(claPublishDialogRules::ServerNamed(QStringLiteral("127.0.0.1"), 21, Kind::Ftps), QStringLiteral("ftps://127.0.0.1:21"));
  // A remembered target's protocol, and without one the TLS preference.
  EXPECT_EQ(claPublishDialogRules::KindOf(QStringLiteral("sftp"), true), Kind::Sftp);
  // A remembered protocol wins over the TLS preference in both directions: "ftps" stays FTPS with
  // the preference off, and "ftp" stays plain FTP with it on. Only an empty one leaves the choice
  // to the preference.
  EXPECT_EQ(claPublishDialogRules::KindOf(QStringLiteral("ftps"), false), Kind::Ftps);
  EXPECT_EQ(claPublishDialogRules::KindOf(QStringLiteral("ftp"), true), Kind::Ftp);
  EXPECT_EQ(claPublishDialogRules::KindOf(QString(), true), Kind::Ftps);
  EXPECT_EQ(claPublishDialogRules::KindOf(QString(), false), Kind::Ftp);
  // The run names its own server by the kind it hands out.
  claPublishWindowServer client;
  client.UseSsl = true;
  EXPECT_EQ(client.TransportKind(), Kind::Ftps);
  // UseSsl is still true here, so this also shows that SFTP takes precedence when both flags are
  // set.
  client.UseSftp = true;
  EXPECT_EQ(client.TransportKind(), Kind::Sftp);
}

// What a server took is kept per account, one entry each, and read back only as a count a run can
// use: the settings file may be edited by hand.
TEST(claPublishDialogRules, TheConnectionsAServerTookAreKeptPerAccountAndReadSafely) {
  const QString host = QStringLiteral("example.com");
  // An entry is host, port and user separated by blanks, then a tab and the count. A result of 0
  // means that nothing usable is known. A count past the largest is dropped and not lowered to it:
  // 99 reads as 0, not as 32.
  const struct {
    const char* name;
    const char* entry;
    int read;
  } rows[] = {
      {"a count", "example.com 21 site\t5", 5},
      {"the largest", "example.com 21 site\t32", 32},
      {"past the largest", "example.com 21 site\t99", 0},
      {"none", "example.com 21 site\t0", 0},
      {"not a number", "example.com 21 site\tfive", 0},
      {"another user's", "example.com 21 other\t3", 0},
      {"another port's", "example.com 2121 site\t3", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(claPublishDialogRules::ConnectionsTaken({QString::fromUtf8(row.entry)}, host, 21, QStringLiteral("site")), row.read);
  }
  QStringList taken{QStringLiteral("example.com 21 other\t3")};
  // The second call replaces the first, so the latest count is kept and not the highest: 6, then
  // 4, reads back as 4. The size of 2 is this entry and the one of the user "other", which stays
  // at 3.
  claPublishDialogRules::RememberConnectionsTaken(taken, host, 21, QStringLiteral("site"), 6);
  claPublishDialogRules::RememberConnectionsTaken(taken, host, 21, QStringLiteral("site"), 4);
  EXPECT_EQ(taken.size(), 2) << taken.join(u'|').toStdString();
  EXPECT_EQ(claPublishDialogRules::ConnectionsTaken(taken, host, 21, QStringLiteral("site")), 4);
  EXPECT_EQ(claPublishDialogRules::ConnectionsTaken(taken, host, 21, QStringLiteral("other")), 3);
  // A count of 0 is not stored. It would otherwise overwrite the 4 learnt before with a value that
  // reads back as nothing known.
  claPublishDialogRules::RememberConnectionsTaken(taken, host, 21, QStringLiteral("site"), 0);
  EXPECT_EQ(claPublishDialogRules::ConnectionsTaken(taken, host, 21, QStringLiteral("site")), 4) << "nothing learnt, nothing kept";
}
