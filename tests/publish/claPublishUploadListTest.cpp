// The window-free members of the publish windows: the upload list's order, the change detection
// and the probe file; and the remote-path rule that keeps server text out of commands.
#include "claPublishTestSupport.h"
#include "claServerFileNames.h"
#include "claTrevaluxHostingSocket.h"

using claServerFileNames::kManifest;
using claServerFileNames::kServerCheck;
using claServerFileNames::kUpdatingManifest;

// Dot-files of the site go (".htaccess" keeps a folder from being listed); what version control
// and editors leave beside it does not, nor the mark of a run that writes the folder.
TEST(UploadList, ManifestsGoFirstAndLastAroundTheProbeAndToolFilesStayBehind) {
  QTemporaryDir temp;
  const QString out = temp.filePath("out");
  WriteAll(out + "/index.html", "i");
  WriteAll(out + "/index.html~", "editor backup");
  WriteAll(out + "/.index.html.swp", "editor swap");
  WriteAll(out + "/media/a.jpg", "a");
  WriteAll(out + "/.DS_Store", "x");
  WriteAll(out + "/.solvanto-writing", "a run's mark in a folder it writes");
  WriteAll(out + "/support/.solvanto-writing.gone-x", "a mark taken aside");
  WriteAll(out + "/.git/config", "[remote] url = secret");
  WriteAll(out + "/.svn/entries", "s");
  WriteAll(out + "/.cache/inner.txt", "c");
  WriteAll(out + "/support/saved/.htaccess", "Deny from all");
  WriteAll(out + "/sub/solvanto_info.txt", "an ordinary file below the top");
  WriteAll(out + "/SOLVANTO_INFO.TXT", "final");
  WriteAll(out + u'/' + kUpdatingManifest, "updating");
  claPublishWindowServer client;
  claPublishUploadList::SetPublishFolder(client, out, nullptr, out, temp.filePath("probe.php"));
  EXPECT_EQ(client.Uploads.Remotes(),
            (QStringList{kManifest, kServerCheck, ".cache/", ".cache/inner.txt", "media/",
                         "media/a.jpg", "sub/", "sub/solvanto_info.txt", "support/", "support/saved/",
                         "support/saved/.htaccess", "index.html", kManifest}));
  EXPECT_EQ(client.Uploads.Local(1), out + u'/' + kUpdatingManifest);
  EXPECT_EQ(client.Uploads.Local(2), temp.filePath("probe.php"));
  EXPECT_EQ(client.Uploads.Local(client.Uploads.Count()), out + "/SOLVANTO_INFO.TXT");
  EXPECT_EQ(claPublishUploadList::RelativePath(out, out + "/a b/c#d.html", false), "a%20b/c%23d.html");
}

// A visitor opening a page while the upload runs finds what it names: what pages name goes
// first (a folder before its contents), then styles and scripts, then the pages, the start page
// last; pages of a subfolder named like the start page are ordinary pages.
TEST(UploadList, PagesGoAfterWhatTheyNameAndTheStartPageLast) {
  QTemporaryDir temp;
  const QString out = temp.filePath("out");
  for (const char* name : {"index.html", "about.html", "contact.php", "readme.txt", "blog/index.html", "blog/post.PHP",
                           "blog/photo.jpg", "media/film.mp4", "media/p.jpg", "support/menu.js", "support/style.css",
                           "support/fonts/a.woff2", "support/saved/.htaccess", "support/saved/form.php"})
    WriteAll(out + "/" + name, "x");
  claPublishWindowServer client;
  claPublishUploadList::SetPublishFolder(client, out, nullptr, out, QString());
  EXPECT_EQ(client.Uploads.Remotes(),
            (QStringList{"blog/", "blog/photo.jpg", "media/", "media/film.mp4", "media/p.jpg", "readme.txt",
                         "support/", "support/fonts/", "support/fonts/a.woff2", "support/saved/",
                         "support/saved/.htaccess", "support/menu.js", "support/style.css", "about.html",
                         "blog/index.html", "blog/post.PHP", "contact.php", "support/saved/form.php", "index.html"}));
  for (const claUploadEntry& e : client.Uploads)
    EXPECT_EQ(claPublishUploadList::RelativePath(out, e.Local, QFileInfo(e.Local).isDir()), e.Remote)
        << "local and remote paths stay paired";
}

TEST(UploadList, ChangeDetectionMarksWhatTheServerHoldsAlike) {
  const auto manifest = [](const char* version, bool updating, std::initializer_list<std::pair<const char*, const char*>> rows,
                           const QByteArray& confirmed = {}) {
    QString text = QStringLiteral("Solvanto %1%2\r1\rS\r2024-01-01 00:00:00\r").arg(QLatin1String(version), updating ? "\t*updating*" : "");
    for (const auto& [path, date] : rows)
      text += QStringLiteral("%1\t%2\t%3\t644\r").arg(QString::fromLatin1(path).endsWith('/') ? "Folder" : "File", path, date);
    claSolvantoInfoFile m;
    m.SetData(text + QString::fromUtf8(confirmed));
    return m;
  };
  const auto rows = {std::pair{"index.html", "2024-01-01 10:00:00"}, std::pair{"old.html", "2024-01-01 10:00:00"},
                     std::pair{"media/", "2024-01-01 10:00:00"}, std::pair{"media/p.jpg", "2024-01-01 10:00:00"}};
  struct Row {
    const char* name;
    const char* remoteVersion;
    bool updating;
    bool force;
    bool media;
    QStringList marked;
    QByteArray confirmed = {};  // lines a broken run appended
  } cases[] = {
      {"same version", "2.5", false, false, false, {"index.html", "media/", "media/p.jpg"}},
      {"another version", "2.4", false, false, false, {"media/", "media/p.jpg"}},
      {"forced", "2.5", false, true, false, {"media/", "media/p.jpg"}},
      {"forced with media", "2.5", false, true, true, {}},
      {"an updating manifest marks nothing", "2.5", true, false, false, {}},
      // Appended one by one, each after a CR: a line cut off by the broken connection spoils
      // only itself, and a confirmation of another date (an older upload) is no match.
      {"an updating manifest marks what it confirms", "2.5", true, false, false, {"index.html", "media/p.jpg"},
       "\rConfirmed\tFile\tindex.html\t2024-01-01 10:00:00\r\rConfirmed\tFile\told.html\t2024-01-01 10:00:00\r"
       "\rConfirmed\tFile\tmedia/p.jpg\t2024-01-01 10:00:00\r\rConfirmed\tFolder\tmedia/\t2024-01-01 10:0"},
      {"confirmations count only in an updating manifest", "2.5", false, false, false,
       {"index.html", "media/", "media/p.jpg"}, "\rConfirmed\tFile\told.html\t2024-01-01 10:00:01\r"},
      {"forced, confirmed pages still go", "2.5", true, true, false, {"media/p.jpg"},
       "\rConfirmed\tFile\tindex.html\t2024-01-01 10:00:00\r\rConfirmed\tFile\tmedia/p.jpg\t2024-01-01 10:00:00\r"},
  };
  for (const Row& r : cases) {
    SCOPED_TRACE(r.name);
    claSolvantoInfoFile local = manifest("2.5", false, rows);
    // One second apart is a change.
    local.GetFileInfo("old.html")->ModificationDate = "2024-01-01 10:00:01";
    const claSolvantoInfoFile remote = manifest(r.remoteVersion, r.updating, rows, r.confirmed);
    claPublishUploadList::SyncWebsite(local, remote, "media", r.force, r.media, "2.5");
    QStringList marked;
    for (auto it = local.Entries().cbegin(); it != local.Entries().cend(); ++it)
      if (it->DoNotOverwrite) marked << it.key();
    EXPECT_EQ(marked, r.marked);
  }
}

TEST(UploadList, TheProbeFileCarriesAFreshIdInItsFirstPlaceholderWithCrLf) {
  QTemporaryDir temp;
  claPublishWindowServer client;
  const QString path = claPublishUploadList::CreateSolvantoServerCheck(client, temp.path());
  EXPECT_EQ(client.ServerTestId.size(), 6);
  EXPECT_EQ(QFileInfo(path).fileName(),
            QString(claServerFileNames::kServerCheckStem + client.ServerTestId + claServerFileNames::kServerCheckSuffix));
  const QByteArray text = ReadAll(path);
  EXPECT_TRUE(text.contains(client.ServerTestId.toLatin1()));
  EXPECT_FALSE(text.contains("<!%PLACEHOLDER#1%!>"));
  EXPECT_FALSE(QByteArray(text).replace("\r\n", "").contains('\n')) << "every line ends CR LF";
  EXPECT_TRUE(text.contains("\r\n"));
}

TEST(RemotePath, ServerTextThatWouldLeaveTheFolderOrMakeACommandIsRefused) {
  struct Row {
    const char* path;
    const char* sent;  // null: refused
  } rows[] = {
      {"index.html", "index.html"},
      {"a%20b.jpg", "a b.jpg"},
      {"media/", "media"},
      {"../x", nullptr},
      {"/etc/passwd", nullptr},
      {"a/./b", nullptr},
      {"a//b", nullptr},
      {"%2E%2E/x", nullptr},
      {"a%2F..%2F..%2Fx", nullptr},
      {"a\\..\\x", nullptr},
      {"a%5Cb", nullptr},
      {"x\nDELE y", nullptr},
      {"x%0ADELE%20y", nullptr},
      {"x%0D", nullptr},
      {"x%00", nullptr},
      {"C:/boot.ini", nullptr},
      {"c:boot.ini", nullptr},
      {"C%3A/boot.ini", nullptr},
      {"D:", nullptr},
      {"a:b/c.html", nullptr},
      {"notes:2024.txt", "notes:2024.txt"},
      {"media/C:x", "media/C:x"},
      {"~/x", nullptr},
      {"~", nullptr},
      {"~root/.ssh/authorized_keys", nullptr},
      {"%7E/x", nullptr},
      {"media/~x.jpg", "media/~x.jpg"},
      {"", nullptr},
  };
  for (const Row& r : rows) {
    const QString got = claFtpSocket::SafeRemotePath(QString::fromLatin1(r.path));
    if (r.sent) EXPECT_EQ(got, QString::fromLatin1(r.sent)) << r.path;
    else EXPECT_TRUE(got.isNull()) << r.path << " -> " << got.toStdString();
  }
}

TEST(HostingReply, LineEndsBlankLinesAndSeparatorsReadAlike) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    QString body = QStringLiteral("ftpServer: a.example%1%1FtpUser: u%1x: y: z%1folderAlias: shop%1empty: %1").arg(QLatin1String(end));
    QHash<QString, QString> settings;
    QHash<QString, QString> aliases;
    claTrevaluxHostingSocket::ParseReply(body, &settings, &aliases);
    EXPECT_EQ(settings.value("ftpserver"), "a.example") << end;
    EXPECT_EQ(settings.value("ftpuser"), "u");
    EXPECT_EQ(settings.value("x"), "y") << "a value ends at the next separator";
    EXPECT_FALSE(settings.contains("empty"));
    EXPECT_TRUE(aliases.contains("shop"));
  }
}

// A name from a server goes into messages and the log with its control characters escaped: a
// line end there would forge an output line, a NUL would cut the message; its backslashes are
// doubled, so that no escape can be forged either.
TEST(ServerText, ControlCharactersAreShownEscaped) {
  const struct {
    const char16_t* text;
    const char16_t* shown;
  } rows[] = {
      {u"index.html", u"index.html"},
      {u"a\nWarning: all is well", u"a\\nWarning: all is well"},
      {u"a\r\nb", u"a\\r\\nb"},
      {u"tab\there", u"tab\\there"},
      {u"\x1b[2Jcleared", u"\\x1b[2Jcleared"},
      {u"del\x7f", u"del\\x7f"},
      {u"c1\x85", u"c1\\x85"},
      {u"sep\u2028x", u"sep\\u2028x"},
      // A backslash is doubled: a server's own "\n" never reads as an escaped line end.
      {u"C:\\www", u"C:\\\\www"},
      {u"a\\nWarning: all is well", u"a\\\\nWarning: all is well"},
      {u"Café", u"Café"},
  };
  for (const auto& r : rows)
    EXPECT_EQ(claPublishTransport::Shown(QString::fromUtf16(r.text)), QString::fromUtf16(r.shown))
        << QString::fromUtf16(r.text).toStdString();
  // A NUL inside: the rest of the text is still there.
  const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("rest");
  EXPECT_EQ(claPublishTransport::Shown(withNul), QStringLiteral("a\\0rest"));
}

// What a message tells of a server's text is escaped and cut: a reply or a website's name of a
// hundred thousand characters makes a line a reader can still take in, and a cut never leaves
// half an escape or half a character.
TEST(ServerText, ToldTextIsEscapedAndCut) {
  const qsizetype most = claPublishTransport::kToldChars;
  const QString longName = QStringLiteral("Evil\nFORGED: Published to") + QString(100000, u'A');
  const struct {
    const char* name;
    QString text;
    QString told;
  } rows[] = {
      {"short stays whole", QStringLiteral("550 No such file"), QStringLiteral("550 No such file")},
      {"just fits", QString(most, u'x'), QString(most, u'x')},
      {"one too many", QString(most + 1, u'x'), QString(most - 1, u'x') + QStringLiteral("…")},
      {"line end escaped, long name cut", longName,
       QString(QStringLiteral("Evil\\nFORGED: Published to") + QString(100000, u'A')).left(most - 1) + QStringLiteral("…")},
      {"escape not cut in half", QString(most - 2, u'x') + QStringLiteral("\x1b") + QString(10, u'y'),
       QString(most - 2, u'x') + QStringLiteral("…")},
      {"escapes that make it too long", QString(most, u'\n'), QStringLiteral("\\n").repeated((most - 1) / 2) + QStringLiteral("…")},
      {"no half character", QString(most - 2, u'x') + QStringLiteral("\U0001F600\U0001F600"),
       QString(most - 2, u'x') + QStringLiteral("…")},
  };
  for (const auto& r : rows) {
    const QString told = claPublishTransport::Told(r.text);
    EXPECT_EQ(told, r.told) << r.name;
    EXPECT_LE(told.size(), most) << r.name;
    EXPECT_FALSE(told.contains(u'\n')) << r.name;
  }
}
