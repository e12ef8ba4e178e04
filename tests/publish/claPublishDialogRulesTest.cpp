// The publish dialog's window-free rules: the main button, the remote folder listing, the server
// text and the two memories of the preferences.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Multilingual.h"
#include "claPublishDialogRules.h"
#include "claSolvantoInfoFile.h"

namespace rules = claPublishDialogRules;
using rules::FolderRow;

namespace {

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
    EXPECT_EQ(s.CaptionKey, QString::fromLatin1(c.caption)) << c.name;
    EXPECT_EQ(s.Enabled, c.enabled) << c.name;
  }
}

TEST(claPublishDialogRules, LoginModeCountsOnlyTheSelectedTab) {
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
  };
  for (const Case& c : cases) {
    const rules::ButtonState s = rules::PublishButton(c.in);
    EXPECT_EQ(s.Enabled, c.enabled) << c.name;
    EXPECT_TRUE(s.CaptionKey.isEmpty()) << c.name << ": login mode leaves the caption";
  }
}

TEST(claPublishDialogRules, MlsdListingShowsFoldersOnly) {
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
  const QString list = QStringLiteral(
      "drwxr-xr-x 2 u g 4096 Jan  1 12:00 xa.b.d\n"
      "-rw-r--r-- 1 u g   10 Jan  1 12:00 a.b\n");
  EXPECT_EQ(Names(rules::ParseFolderListing({}, nlst, list, nullptr, {})), (QStringList{"xa.b.d|xa.b.d|File"}));
}

TEST(claPublishDialogRules, LeadingBlankListingsDropTheBlank) {
  EXPECT_EQ(Names(rules::ParseFolderListing({}, QStringLiteral(" one\n two\n three\n"), {}, nullptr, {})),
            (QStringList{"one|one|File", "three|three|File", "two|two|File"}));
  EXPECT_EQ(Names(rules::ParseFolderListing({}, QStringLiteral(" solo"), {}, nullptr, {})),
            (QStringList{"solo|solo|File"}));
}

// A name listing keeps every character of every name, whatever its length and line ends: a
// one-folder server listed "upload" as "pload" and the folder could not be entered.
TEST(claPublishDialogRules, NameListingsOfAnyShapeKeepWholeNames) {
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
  remote.WebsiteName = QStringLiteral("My Site");
  remote.Updating = true;
  // The folder entry the manifest lists.
  QTemporaryDir dir;
  QDir().mkpath(dir.path() + QStringLiteral("/media"));
  remote.AddFile(dir.path() + QStringLiteral("/media"), QStringLiteral("media/"));
  const QString mlsd = QStringLiteral("type=dir; media\r\ntype=dir; other\r\n");
  EXPECT_EQ(Names(rules::ParseFolderListing(QStringLiteral("x"), mlsd, {}, &remote, {})),
            (QStringList{"My Site|My Site|Website Damaged", "other|other|File"}));
}

TEST(claPublishDialogRules, AliasesNameTheRootFolders) {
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
  struct Case {
    const char* text;
    const char* shown;
    const char* host;
    int port;
    bool error;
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
      {"sftp://host", "", "", 0, true},
      {"two words", "", "", 0, true},
      {"host/path", "", "", 0, true},
      {"   ", "", "", 0, true},
  };
  for (const Case& c : cases) {
    const rules::ServerText s = rules::ParseServerText(QString::fromUtf8(c.text));
    EXPECT_EQ(!s.Error.isEmpty(), c.error) << c.text;
    if (c.error) continue;
    EXPECT_EQ(s.Shown, QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(s.Host, QString::fromUtf8(c.host)) << c.text;
    EXPECT_EQ(s.Port, c.port) << c.text;
  }
}

TEST(claPublishDialogRules, RecentServersKeepTenNewestFirst) {
  QStringList servers, users, paths;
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
  EXPECT_EQ(servers.count(QStringLiteral("s7")), 0);
  EXPECT_EQ(servers[1], "s10");
}

TEST(claPublishDialogRules, UnequalListsAreCutToTheShortest) {
  QStringList servers{"a", "b", "c"}, users{"x"}, paths{"/", "/"};
  rules::SaveForRecents(servers, users, paths, QStringLiteral("d"), QStringLiteral("y"), "/");
  EXPECT_EQ(servers, (QStringList{"d", "a"}));
  EXPECT_EQ(users, (QStringList{"y", "x"}));
  EXPECT_EQ(paths.size(), 2);
}

TEST(claPublishDialogRules, PublishedTargetsOnePerServerAndAccount) {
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
  EXPECT_EQ(servers, (QStringList{"ftp.b", "FTP.A", ""}));
  EXPECT_EQ(users, (QStringList{"account", "u2", "ACCOUNT"}));
  EXPECT_EQ(paths, (QStringList{"/", "/two/", "/x/"}));
}

TEST(claPublishDialogRules, UploadStatusNamesThePercentOnlyWithinAFile) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  EXPECT_EQ(rules::StatusText(4, QStringLiteral("a.html"), 0, {}), QStringLiteral("Uploading a.html"));
  EXPECT_EQ(rules::StatusText(4, QStringLiteral("a.html"), 100, {}), QStringLiteral("Uploading a.html"));
  EXPECT_EQ(rules::StatusText(4, QStringLiteral("a.html"), 1, {}), QStringLiteral("Uploading a.html (1 %)"));
  EXPECT_EQ(rules::StatusText(4, QStringLiteral("a.html"), 99, {}), QStringLiteral("Uploading a.html (99 %)"));
  EXPECT_EQ(rules::StatusText(2, {}, 0, QStringLiteral("there")), QStringLiteral("there"));
  EXPECT_TRUE(rules::StatusText(9, {}, 0, {}).isNull()) << "an unknown status leaves the line";
  EXPECT_EQ(rules::ConnectedStatus(true, QStringLiteral("/"), {}, false), Multilingual::GetString(QStringLiteral("PublishStatusChooseFolder")));
  const QHash<QString, QString> aliases{{QStringLiteral("site1"), QStringLiteral("www.example.org")}};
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
    for (int i = 0; i < r.folders; ++i) listing += QStringLiteral("d%1\r\n").arg(i, 6, 10, QLatin1Char('0'));
    bool partial = !r.partial;
    const QList<rules::FolderRow> shown = rules::ParseFolderListing({}, listing, {}, nullptr, {}, &partial);
    EXPECT_EQ(partial, r.partial);
    ASSERT_EQ(shown.size(), rules::kMaxListingLines);
    EXPECT_EQ(shown.first().Name, QStringLiteral("d000000"));
    EXPECT_EQ(shown.last().Name, QStringLiteral("d%1").arg(rules::kMaxListingLines - 1, 6, 10, QLatin1Char('0')));
  }
}

TEST(claPublishDialogRules, LeftProbesByAccountAndPath) {
  QStringList left;
  rules::AddLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  rules::AddLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_EQ(left.size(), 1);
  EXPECT_EQ(rules::LeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master")), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_TRUE(rules::LeftProbe(left, QStringLiteral("h"), 2121, QStringLiteral("web master")).isEmpty());
  EXPECT_TRUE(rules::LeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web")).isEmpty());
  rules::ForgetLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/other/solvantoServerCheck.php"));
  EXPECT_EQ(left.size(), 1);
  rules::ForgetLeftProbe(left, QStringLiteral("h"), 21, QStringLiteral("web master"), QStringLiteral("/www/solvantoServerCheck.php"));
  EXPECT_TRUE(left.isEmpty());
  // A hand-edited entry that is no plain server path never becomes a command.
  for (const char* path : {"www/solvantoServerCheck.php", "/www/solvantoServerCheck.php\r\nDELE /index.html",
                           "/www/index.html", "/www/../solvantoServerCheck.php"}) {
    SCOPED_TRACE(path);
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
  EXPECT_FALSE(rules::CertificateTrusted(trusted, QStringLiteral("h"), 21, QByteArray(32, '\x5b')));
}
