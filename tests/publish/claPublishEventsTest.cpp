// The words the publish window and the quick re-publish share for the end of a connection or a
// run, as a table of situations: each end says what is left and that the next publish sends it,
// one event is one line, and the server's words come once.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPublishTransport.h"

namespace {

using Owner = claPublishEvents::Owner;
using Facts = claPublishEvents::Facts;
using FtpError = claFtpSocket::FtpError;
using Link = claFtpSocket::ConnectionError;

// Looks the key up in whatever language table is loaded at the moment of the call, so an expected
// text must be built after SetUp has loaded the table. Both sides of a comparison then come from
// the same table, and rewording a string there does not break these tests.
QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }

// The language table belongs to Multilingual, not to the fixture object, so it outlives a single
// test. Loading it before each test gives them all the same English start, even after one that
// switched to German or to an empty table.
class PublishEvents : public ::testing::Test {
 protected:
  // The path is joined from adjacent string literals at compile time, so SOLVANTO_DATA_FOLDER has
  // to be defined as a quoted literal by the build.
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
};

// Starts from the defaults of Facts, so a row states only what differs from them. The setter runs
// before the function returns, which lets callers capture their locals by reference, and an empty
// setter is skipped because calling an empty std::function would throw.
Facts Of(Owner owner, std::function<void(Facts&)> set = {}) {
  Facts f;
  f.owner = owner;
  if (set) set(f);
  return f;
}

// Numbers start at 0: Files(3) gives media/photo0.jpg to media/photo2.jpg, and Files(0) an empty
// list.
QStringList Files(int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << QStringLiteral("media/photo%1.jpg").arg(i);
  return out;
}

}  // namespace

// Feeds each set of facts to NotFinished and compares the text. A row is checked either against
// one exact text or, where the list of names is too long to spell out, by parts that must and must
// not occur.
TEST_F(PublishEvents, EveryEndOfARunSaysWhatIsLeftOnce) {
  // The sentence before the entries, and the one after them, of the end that names what is left.
  const QString leftHead = Text("PublishErrorLeftForNextPublish", QStringLiteral("\x01")).section(u'\x01', 0, 0);
  // The control character takes the place of the file list when the sentence is built, so cutting
  // at it yields the wording on both sides of the list without copying it here. Field 0 is what
  // comes before the list, field 1 onward what comes after.
  const QString nextSends = Text("PublishErrorLeftForNextPublish", QStringLiteral("\x01")).section(u'\x01', 1);
  // An empty half would make the later checks worthless, because every string contains the empty
  // string.
  ASSERT_FALSE(leftHead.isEmpty());
  ASSERT_FALSE(nextSends.isEmpty());
  // Has the form sentence, colon, server's reply. The loop below cuts at the last colon and space,
  // which leaves "451 Local error" as the part that may appear only once.
  const QString failed = QStringLiteral("The server refused the store of index.html: 451 Local error");

  struct Case {
    const char* name;
    Facts facts;
    // Null and empty differ here: {} gives a null string and skips the exact comparison, while
    // QString("") is empty but not null and demands that nothing is told.
    QString expected;             // the whole text, or null: checked by the lists below
    QStringList contains;
    QStringList absent;
  };
  const Case cases[] = {
      // What a run cut off after its first file left: hundreds of files, not the one in flight.
      {"cut with hundreds left names what is left, failed first",
       Of(Owner::Window,
          [&](Facts& f) {
            f.uploading = true;
            f.writeSent = true;
            // The failure is about index.html, which is also the first entry of what is left, so
            // the expected text can show it leading the list.
            f.lastError = failed;
            // The run's bookkeeping in flight: the manifest and the server check file.
            f.notPublished = {QStringLiteral("solvanto_info.txt"), QStringLiteral("index.html"),
                              QStringLiteral("solvantoServerCheck.php")};
            // 331 entries in all, index.html and 330 photos. The 311 expected in the text is 331
            // less 20, so the list is cut short and the remainder given as a number. The two
            // bookkeeping names stand only in notPublished and must not be told.
            f.left = QStringList{QStringLiteral("index.html")} + Files(330);
          }),
       {},
       {Text("PublishErrorPublishFailed", failed), leftHead, QStringLiteral("index.html, media/photo0.jpg"), nextSends,
        QStringLiteral("311")},
       {QStringLiteral("solvanto_info.txt"), QStringLiteral("solvantoServerCheck.php")}},
      {"the quick re-publish says the same",
       Of(Owner::Quick,
          [&](Facts& f) {
            // Uploading stays at its default here, yet the end of the run is told. For the window
            // the same flag decides: a later row without it expects an empty text.
            f.writeSent = true;
            f.lastError = failed;
            f.left = Files(3);
          }),
       Text("PublishErrorPublishFailed", failed) + u'\n' +
           Text("PublishErrorLeftForNextPublish", QStringLiteral("media/photo0.jpg, media/photo1.jpg, media/photo2.jpg")),
       {},
       {}},
      {"stopped without a reason, part of the site up",
       Of(Owner::Window,
          [](Facts& f) {
            // No lastError is set, so the first line is the plain "stopped" sentence instead of
            // the "failed" one, which needs a reason to quote.
            f.uploading = true;
            f.writeSent = true;
            f.left = Files(1);
          }),
       Text("PublishErrorPublishStopped") + u'\n' + Text("PublishErrorLeftForNextPublish", QStringLiteral("media/photo0.jpg")),
       {},
       {}},
      {"nothing reached the server: it is as it was, the server's words once",
       Of(Owner::Quick,
          [](Facts& f) {
            // With writeSent left unset the two files in left are not named, since the site on the
            // server has not changed. Of the error only the part after the colon is kept, on a
            // line of its own.
            f.lastError = QStringLiteral("The server ended the connection: 421 Idle timeout");
            f.left = Files(2);
          }),
       Text("PublishErrorPublishStoppedNothingSent") + QStringLiteral("\n421 Idle timeout"),
       {},
       {}},
      {"stopped at a refused file names it first, then the rest",
       Of(Owner::Window,
          [](Facts& f) {
            f.uploading = true;
            f.writeSent = true;
            f.stoppedAtRefusal = true;
            // page2.html is in both lists. The expected order is page2.html, about.html: the
            // refused file moves to the front and is not repeated when the rest of left follows.
            f.notPublished = {QStringLiteral("page2.html")};
            f.left = QStringList{QStringLiteral("about.html"), QStringLiteral("page2.html")};
          }),
       claPublishDialogRules::StoppedAtRefusal({QStringLiteral("page2.html"), QStringLiteral("about.html")}),
       {},
       {}},
      {"the window before its upload tells no run's end", Of(Owner::Window), QString(""), {}, {}},
      {"bad input: an upload with nothing known", Of(Owner::Window, [](Facts& f) { f.uploading = true; }),
       Text("PublishErrorPublishStoppedNothingSent"), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString told = claPublishEvents::NotFinished(c.facts);
    // Compared as std::string so that a failure prints readable text. This also makes a null and
    // an empty result equal, so only the expected side has to keep them apart.
    if (!c.expected.isNull()) EXPECT_EQ(told.toStdString(), c.expected.toStdString());
    for (const QString& part : c.contains) EXPECT_TRUE(told.contains(part)) << told.toStdString() << "\nlacks " << part.toStdString();
    for (const QString& part : c.absent) EXPECT_FALSE(told.contains(part)) << told.toStdString();
    // Takes the text after the last colon and space, or the whole error if it has none, so "The
    // server ended the connection: 421 Idle timeout" is counted as "421 Idle timeout". An empty
    // error is skipped because an empty string matches at every position and the count would
    // exceed one.
    if (!c.facts.lastError.isEmpty()) EXPECT_LE(told.count(c.facts.lastError.section(QStringLiteral(": "), -1)), 1);
    // Zero is allowed too, as the rows where nothing was sent do not promise a next publish.
    EXPECT_LE(told.count(nextSends), 1) << told.toStdString();
  }
}

// Covers two entry points, FtpError for what the FTP session reports and ConnectionFailed for a
// connection that did not come about. An empty result means that nothing is shown at this point.
TEST_F(PublishEvents, AConnectionsEndIsOneLineOfItsOwnWithTheServersWordsOnce) {
  // Both errors carry a sentence in front of the server's reply. The expected texts put a
  // translated sentence there instead and keep only the part from 421 on.
  const QString refused421 = QStringLiteral("The server refused the connection: 421 Too many connections (1) from this IP");
  const QString ended421 = QStringLiteral("The server ended the connection: 421 No transfer timeout (300 seconds)");
  struct Case {
    const char* name;
    // A callable rather than Facts, because the rows call different functions. The lambdas capture
    // the two strings above by reference and are run inside this test, while those are still
    // alive.
    std::function<QString()> told;
    QString expected;
  };
  const Case cases[] = {
      {"a 421 at the run's own login", [&] {
         return claPublishEvents::FtpError(FtpError::ConnectionRefused, Of(Owner::Quick, [&](Facts& f) { f.lastError = refused421; }));
       },
       Text("PublishErrorConnectionRefuse") + QStringLiteral("\n421 Too many connections (1) from this IP")},
      {"an idle close while browsing", [&] {
         // The window is not uploading, so the closed connection gets its own message. The quick
         // re-publish expects a different sentence for the same event, the one whose key ends in
         // Update.
         return claPublishEvents::FtpError(FtpError::ConnectionClosed, Of(Owner::Window, [&](Facts& f) { f.lastError = ended421; }));
       },
       Text("PublishErrorDropConnection") + QStringLiteral("\n421 No transfer timeout (300 seconds)")},
      {"the reason wrapped twice by the layers below", [&] {
         return claPublishEvents::FtpError(FtpError::ConnectionClosed, Of(Owner::Quick, [&](Facts& f) {
           // Gives "The server ended the connection: The server ended the connection: 421 No
           // transfer timeout (300 seconds)". Both wrappers have to go, so removing just one
           // leading sentence would not pass.
           f.lastError = QStringLiteral("The server ended the connection: ") + ended421;
         }));
       },
       Text("PublishErrorDropConnectionUpdate") + QStringLiteral("\n421 No transfer timeout (300 seconds)")},
      {"during the upload the run's end tells it", [&] {
         return claPublishEvents::FtpError(FtpError::ConnectionClosed, Of(Owner::Window, [&](Facts& f) {
           // This flag alone turns the message of the idle close above into an empty one.
           // NotFinished reports the end of an upload, and a text here as well would tell the user
           // the same event twice.
           f.uploading = true;
           f.lastError = ended421;
         }));
       },
       QString("")},
      {"an aborted upload is told by the run's end", [&] {
         return claPublishEvents::FtpError(FtpError::UploadAborted, Of(Owner::Quick, [&](Facts& f) { f.lastError = ended421; }));
       },
       QString("")},
      {"a refused login", [] { return claPublishEvents::FtpError(FtpError::LoginRefused, Of(Owner::Window)); },
       Text("PublishErrorUserPasswordIncorrect")},
      {"a refused login the hosting service handed out",
       [] { return claPublishEvents::FtpError(FtpError::LoginRefused, Of(Owner::Quick, [](Facts& f) { f.hosting = true; })); },
       Text("TrevaluxCloudErrorAccountUnreachable")},
      {"TLS required, the quick re-publish says how to turn it on",
       [] { return claPublishEvents::FtpError(FtpError::TlsRequired, Of(Owner::Quick)); },
       Text("PublishErrorTlsRequired") + u'\n' + Text("PublishErrorTlsRequiredUpdate")},
      {"a certificate the user refused", [] {
         return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) {
           // Attended keeps its default here, and the text names the host and port that were
           // refused. The lastError is set to show that it is not repeated in the message.
           f.certificateRefused = true;
           f.hostAndPort = QStringLiteral("127.0.0.1:2121");
           f.lastError = QStringLiteral("certificate refused");
         }));
       },
       Text("PublishErrorCertificateRefusedByUser", QStringLiteral("127.0.0.1:2121"))},
      {"a certificate refused where nobody was asked says the client's reason", [] {
         return claPublishEvents::ConnectionFailed(Of(Owner::Quick, [](Facts& f) {
           // With nobody there to refuse anything, blaming the user would be wrong, so the
           // client's own reason is the whole text, without a sentence around it.
           f.attended = false;
           f.certificateRefused = true;
           f.lastError = QStringLiteral("The certificate is not trusted");
         }));
       },
       QStringLiteral("The certificate is not trusted")},
      {"a server not found", [] {
         return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) {
           // The code takes precedence over socketWords: although words are given, the expected
           // text is the "server not found" sentence without them.
           f.code = Link::HostNotFound;
           f.socketWords = QStringLiteral("Host not found");
         }));
       },
       Text("PublishErrorServerNotFound")},
      {"a failure the socket has no words for is the client's, never an empty colon", [] {
         return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) {
           // Without socketWords the general connection sentence would have nothing to put after
           // its colon, so lastError replaces it entirely.
           f.code = Link::Other;
           f.lastError = QStringLiteral("The server offers no SFTP");
         }));
       },
       QStringLiteral("The server offers no SFTP")},
      {"bad input: nothing known at all", [] { return claPublishEvents::ConnectionFailed(Of(Owner::Quick)); },
       Text("PublishErrorDropConnectionUpdate")},
      {"a socket's words", [] {
         // With words from the socket and no special code, the words go into the general
         // connection sentence as its argument.
         return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) { f.socketWords = QStringLiteral("Connection refused"); }));
       },
       Text("PublishInternetConnectionError", QStringLiteral("Connection refused"))},
      {"the hosting service unreachable from the window",
       [] { return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) { f.hosting = true; })); },
       Text("TrevaluxCloudErrorAccountUnreachable")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString told = c.told();
    EXPECT_EQ(told.toStdString(), c.expected.toStdString());
    // Rows without a server reply count zero, so the limit holds for the whole table.
    EXPECT_LE(told.count(QStringLiteral("421")), 1) << told.toStdString();
    // These are the traces of a sentence whose argument was empty: a colon followed by a line end,
    // by nothing, or by a lone full stop.
    EXPECT_FALSE(told.contains(QStringLiteral(": \n")) || told.endsWith(QStringLiteral(": ")) || told.endsWith(QStringLiteral(": ."))) << told.toStdString();
  }
}

// The answer depends on the code, the owner and whether somebody is there. Code 5 gives a
// different sentence in the window and in the quick re-publish, and code 0 gives a text only when
// unattended, because a user at a window who did not choose a password already knows why it ended.
TEST_F(PublishEvents, TheHostingServicesRefusalsOfferNothingThatCannotBeDone) {
  struct Case {
    const char* name;
    int code;
    Owner owner;
    bool attended;
    QString expected;
  };
  // Passed in with every row, but it may appear only where the expected text takes it as an
  // argument. For code 2 it is dropped.
  const QString said = QStringLiteral("maintenance");
  const Case cases[] = {
      {"the window: the new password not given, nothing to tell", 0, Owner::Window, true, QString("")},
      {"the quick window: the same", 0, Owner::Quick, true, QString("")},
      {"without a window nobody can choose it", 0, Owner::Quick, false,
       Text("TrevaluxCloudInitialPasswordMessage") + u'\n' + Text("TrevaluxCloudInitialPasswordNobody")},
      {"no connection", -1, Owner::Window, true, Text("TrevaluxCloudErrorConnection", said)},
      {"blocked", 2, Owner::Quick, true, Text("TrevaluxCloudErrorBlocked")},
      {"the service's own error, in the window", 5, Owner::Window, true, Text("TrevaluxCloudErrorService", said)},
      {"the service's own error, in the quick re-publish", 5, Owner::Quick, true, Text("TrevaluxCloudErrorServiceUnavailable", said)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(claPublishEvents::HostingError(c.code, said, Of(c.owner, [&](Facts& f) { f.attended = c.attended; })).toStdString(),
              c.expected.toStdString());
  }
}

// An address counts as present if PageUrl holds more than blanks, or if the first folder's alias
// leads to a usable host name. The publish folder alone is not enough, as the row for the root
// shows.
TEST_F(PublishEvents, TheSitesAddressIsMissingUnlessSetOrGivenByTheFoldersAlias) {
  claProject project;
  // The build is given the address of project, so project is declared first and destroyed last.
  // One build serves all rows.
  claCreateWebsite build(&project, QStringLiteral("/nonexistent-build"), BuildKind::Publish);
  struct Case {
    const char* name;
    QByteArray pageUrl;
    QHash<QString, QString> aliases;
    QString folder;
    bool missing;
  };
  // The key is written "Shop" while the matching row publishes to "/shop/", so the lookup must
  // ignore letter case and the slashes around the folder.
  const QHash<QString, QString> alias{{QStringLiteral("Shop"), QStringLiteral("shop.example.com")}};
  const Case cases[] = {
      {"set", "https://example.com", {}, QStringLiteral("/www/"), false},
      {"blank is not set", "   ", {}, QStringLiteral("/www/"), true},
      {"empty, no alias", "", {}, QStringLiteral("/www/"), true},
      {"empty, the folder's alias gives it (letter case aside)", "", alias, QStringLiteral("/shop/"), false},
      {"empty, another folder's alias", "", alias, QStringLiteral("/blog/"), true},
      {"bad input: an alias that is no host name", "", {{QStringLiteral("shop"), QStringLiteral("shop example/")}},
       QStringLiteral("/shop/"), true},
      {"the root", "", alias, QStringLiteral("/"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes the project after the build was created. The check therefore has to read PageUrl at
    // the time of the call, as a value copied by the constructor would be out of date from the
    // first row on.
    project.Dyn().Assign(u"PageUrl", c.pageUrl);
    EXPECT_EQ(claPublishEvents::SiteAddressMissing(&build, c.aliases, c.folder), c.missing);
  }
  // The null build is a permitted argument and is answered with false, so a caller without a build
  // raises no warning about the address.
  EXPECT_FALSE(claPublishEvents::SiteAddressMissing(nullptr, {}, QStringLiteral("/"))) << "no build, nothing to ask";
}

// What the run says of the server's doing, and why it ended before it sent anything, is in the
// window's language: in German no sentence of the English text is left, and the names and the
// server's words are there as told; without any language table the facts are still said.
TEST_F(PublishEvents, TheRunsOwnWordsAreInTheWindowsLanguage) {
  const QString path = QStringLiteral("support/saved/");
  const QString words = QStringLiteral("550 Permission denied.");
  const struct {
    const char* name;
    // Kept as a callable because the language is chosen when the text is built. The same row is
    // run under English, under German and without a table.
    std::function<QString()> text;
    QStringList told;  // what the text names, in every language
  } rows[] = {
      {"a mode the server kept", [&] { return claPublishEvents::ModeKept(path, words); }, {path, words}},
      {"a manifest row no server takes", [&] { return claPublishEvents::RowUnsendable(path); }, {path}},
      {"a removal the server refused", [&] { return claPublishEvents::NotRemoved(path, words); }, {path, words}},
      {"the run's folder missing", [&] { return claPublishEvents::FolderMissing(path); }, {path}},
      {"the address not filled in",
       [&] { return claPublishEvents::PageUrlNotFilled({QStringLiteral("a.html"), QStringLiteral("b.php")}); },
       {QStringLiteral("a.html, b.php")}},
  };
  const auto load = [](const char* folder) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/%1/strings.txt").arg(QLatin1String(folder)));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    load("01 en");
    // Holds a finished string, so loading German afterwards does not change it.
    const QString english = row.text();
    load("02 de");
    const QString german = row.text();
    for (const QString& told : row.told) {
      EXPECT_TRUE(english.contains(told)) << english.toStdString();
      EXPECT_TRUE(german.contains(told)) << german.toStdString();
    }
    // The English text's sentence, the names and words taken out, word by word.
    QString sentence = english;
    // The path and the server's reply are the same in both languages. Left in, "Permission" from
    // the 550 reply would be counted as English in the German text. A space is put in their place
    // so that the words on either side do not run together.
    for (const QString& told : row.told) sentence.replace(told, QStringLiteral(" "));
    const QStringList englishWords = sentence.split(QRegularExpression(QStringLiteral("[^A-Za-z']+")), Qt::SkipEmptyParts);
    // Guards the count below: with hardly any words to look for, it would be zero whatever the
    // German text says.
    ASSERT_GE(englishWords.size(), 4) << english.toStdString();
    // Counts English words of four letters or more found anywhere in the German text, even inside
    // a longer word. Letter case matters, so an English "server" does not match a German "Server".
    // Shorter words are passed over because they turn up by chance within German ones.
    int kept = 0;
    for (const QString& word : englishWords)
      if (word.size() > 3 && german.contains(word)) ++kept;
    EXPECT_EQ(kept, 0) << "English in the German text: " << german.toStdString();
  }
  // No table: the run's facts alone, never an empty text (which the run reads as "nothing to say").
  Multilingual::LoadLanguageText(u"");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const QString bare = row.text();
    // Only the facts are required here. The wording without a table is left open, but a text that
    // lost its path or its server reply would fail.
    for (const QString& told : row.told) EXPECT_TRUE(bare.contains(told)) << bare.toStdString();
  }
  // Puts the shared table back to English for whatever runs next in the same process without this
  // fixture's SetUp.
  load("01 en");
}

// Every end the two publish windows show comes in the window's language: in German each end of
// the table below differs from its English text, and both keep what the run knew as told (the
// server's words, the files, the server that holds the half-sent site).
TEST_F(PublishEvents, EveryEndTextIsInTheWindowsLanguage) {
  // Has no sentence with a colon in front, so the whole string is the server's reply and must come
  // through unchanged.
  const QString words = QStringLiteral("421 Too many connections.");
  const QString where = QStringLiteral("sftp://example.invalid:22/www/");
  // Sets up a run that is under way and has already written to the server, then applies more last,
  // so that a row can take something back. The "nothing sent" row does this by setting writeSent
  // to false again.
  const auto uploading = [&](Owner owner, std::function<void(Facts&)> more = {}) {
    return Of(owner, [&, more](Facts& f) {
      f.uploading = true;
      f.writeSent = true;
      f.server = where;
      if (more) more(f);
    });
  };
  const struct {
    const char* name;
    std::function<QString()> text;
    QStringList told;
  } rows[] = {
      {"nothing sent", [&] { return claPublishEvents::NotFinished(uploading(Owner::Window, [](Facts& f) { f.writeSent = false; })); }, {}},
      {"stopped with files left",
       [&] { return claPublishEvents::NotFinished(uploading(Owner::Window, [](Facts& f) { f.left = {QStringLiteral("a.html")}; })); },
       {QStringLiteral("a.html"), where}},
      {"failed with files left, quick",
       [&] {
         // The fullest end: the reply, the file left and the server's address must all survive in
         // both languages.
         return claPublishEvents::NotFinished(uploading(Owner::Quick, [&](Facts& f) {
           f.lastError = words;
           f.left = {QStringLiteral("a.html")};
         }));
       },
       {words, QStringLiteral("a.html"), where}},
      {"only the manifest left",
       [&] { return claPublishEvents::NotFinished(uploading(Owner::Window, [](Facts& f) { f.manifestLeft = true; })); }, {}},
      {"stopped at a refused file",
       [&] {
         return claPublishEvents::NotFinished(uploading(Owner::Window, [](Facts& f) {
           f.stoppedAtRefusal = true;
           f.left = {QStringLiteral("a.html")};
         }));
       },
       {QStringLiteral("a.html")}},
      {"the check file left", [&] { return claPublishEvents::WithProbeLeft(QString(), Of(Owner::Window, [](Facts& f) { f.probeLeft = true; })); }, {}},
      {"published with warnings", [&] { return claPublishEvents::PublishedWithWarnings({words}); }, {words}},
      {"the connection dropped", [&] { return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) { f.code = Link::Closed; })); }, {}},
      {"the server not found",
       [&] { return claPublishEvents::ConnectionFailed(Of(Owner::Window, [](Facts& f) { f.code = Link::HostNotFound; })); }, {}},
      {"the login refused", [&] { return claPublishEvents::FtpError(FtpError::LoginRefused, Of(Owner::Window)); }, {}},
      {"the connection refused",
       [&] { return claPublishEvents::FtpError(FtpError::ConnectionRefused, Of(Owner::Quick, [&](Facts& f) { f.lastError = words; })); },
       {words}},
      {"TLS required", [&] { return claPublishEvents::FtpError(FtpError::TlsRequired, Of(Owner::Quick)); }, {}},
      {"the hosting service blocked", [&] { return claPublishEvents::HostingError(2, QString(), Of(Owner::Window)); }, {}},
  };
  const auto load = [](const char* folder) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/%1/strings.txt").arg(QLatin1String(folder)));
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    load("01 en");
    const QString english = row.text();
    load("02 de");
    const QString german = row.text();
    // An empty text stands for "nothing to tell", so these facts must be ones that do produce a
    // message.
    EXPECT_FALSE(english.isEmpty());
    // Compares the texts as a whole. A German entry that merely repeats the English one is caught
    // here, and the loop below then checks that the facts are still in it.
    EXPECT_NE(german, english) << "the German end is the English one: " << german.toStdString();
    for (const QString& told : row.told) {
      EXPECT_TRUE(english.contains(told)) << english.toStdString();
      EXPECT_TRUE(german.contains(told)) << german.toStdString();
    }
  }
  load("01 en");
}

// Every reason the FTP and SFTP transports and the run end with is in the window's language: in
// German no word of its English sentence is left, what it names is there as told, and a reason
// that holds where the server ended the last connection holds that as a German sentence too.
// Without a table each reason says what the English table says.
TEST_F(PublishEvents, EveryReasonOfTheTransportsIsInTheWindowsLanguage) {
  const auto load = [](const char* folder) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/%1/strings.txt").arg(QLatin1String(folder)));
  };
  // Rows nest calls to this, one reason being the argument of another. The inner call sits inside
  // the row's lambda as well, so it is translated together with the outer one. Built beforehand,
  // it would stay English within a German sentence.
  const auto reason = [](const char* key, const QStringList& args) { return claPublishEvents::Reason(key, args); };
  const QString file = QStringLiteral("media/a.png");
  const QString reply = QStringLiteral("421 Bye.");
  struct Row {
    std::string name;
    std::function<QString()> text;
    QStringList told;  // what the text names, in every language
  };
  // A vector, since the loop below adds one row for each entry of Reasons(). The rows written by
  // hand cover what that loop does not: reasons nested in each other, and the two outcomes of
  // SizeCheck, where a size of -1 means that the server's size is not known and so is not expected
  // in the text.
  std::vector<Row> rows = {
      {"the server closed the connection, the last time while storing",
       [&] { return reason("PublishReasonClosedTimes", {QStringLiteral("3"), reason("PublishWhereBeingStored", {file}), reply}); },
       {QStringLiteral("3"), file, reply}},
      {"no file confirmed, the last end before a check",
       [&] { return reason("PublishReasonNoFileConfirmedWhere", {QStringLiteral("6"), reason("PublishWhereBeforeCheck", {file})}); },
       {QStringLiteral("6"), file}},
      {"a file cut off on every connection, the last between two commands",
       [&] { return reason("PublishReasonCutOffTimes", {file, QStringLiteral("3"), reason("PublishWhereBetweenCommands", {})}); },
       {file, QStringLiteral("3")}},
      {"the server holds part of a file",
       [&] { return claPublishTransport::SizeCheck(35000, 70000, file); },
       {QStringLiteral("35000"), QStringLiteral("70000"), file}},
      {"the server holds an unknown part of a file",
       [&] { return claPublishTransport::SizeCheck(-1, 70000, file); },
       {QStringLiteral("70000"), file}},
  };
  // Takes the keys from the table itself, so a newly added reason is tested without a change here,
  // and fails until both language files have it.
  for (const claPublishEvents::ReasonText& each : claPublishEvents::Reasons()) {
    QStringList args;
    // The pattern "%%1" becomes "%2" for n = 2, which is then searched for in the English text. A
    // sentence with %1 and %2 gets the arguments "#1#" and "#2#". Arguments are filled by
    // position, so the placeholders of a reason must be numbered from 1 without gaps, and one
    // above %4 would get no argument.
    for (int n = 1; n <= 4; ++n)
      if (QString::fromUtf8(each.english).contains(QStringLiteral("%%1").arg(n))) args << QStringLiteral("#%1#").arg(n);
    // Copies the pointer so that the lambda stored in rows does not depend on the loop variable,
    // which is gone by the time the lambda runs.
    const char* key = each.key;
    // The arguments serve as the expected names too, so a translation that leaves out a
    // placeholder fails. As they hold no letters, they add nothing to the words compared later.
    rows.push_back({key, [key, args] { return claPublishEvents::Reason(key, args); }, args});
  }
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Multilingual::LoadLanguageText(u"");
    const QString bare = row.text();
    load("01 en");
    const QString english = row.text();
    load("02 de");
    const QString german = row.text();
    // Ties the English sentence in the code to the one in strings.txt: a change to either has to
    // be made in both, down to the punctuation.
    EXPECT_EQ(bare, english) << "the English table and the reason without a table differ";
    for (const QString& told : row.told) {
      EXPECT_TRUE(english.contains(told)) << told.toStdString() << " not in " << english.toStdString();
      EXPECT_TRUE(german.contains(told)) << told.toStdString() << " not in " << german.toStdString();
    }
    QString sentence = english;
    for (const QString& told : row.told) sentence.replace(told, QStringLiteral(" "));
    const QStringList englishWords = sentence.split(QRegularExpression(QStringLiteral("[^A-Za-z']+")), Qt::SkipEmptyParts);
    // The limit is lower than in the test of the run's own words, as some reasons are very short
    // once their arguments are taken out.
    ASSERT_GE(englishWords.size(), 2) << english.toStdString();
    // Whole words: a German compound may hold an English one ("Benutzernamen"); a protocol's
    // name ("SFTP") is the same in every language.
    const QStringList germanWords = german.split(QRegularExpression(QStringLiteral("[^\\p{L}']+")), Qt::SkipEmptyParts);
    // Collects the words themselves so that the failure message can name them. The German text was
    // split at anything that is not a letter in Unicode's sense. Splitting at A to Z only would
    // break words at their umlauts and leave pieces that could match an English word.
    QStringList kept;
    for (const QString& word : englishWords)
      if (word.size() > 3 && word != word.toUpper() && germanWords.contains(word)) kept << word;
    EXPECT_TRUE(kept.isEmpty()) << "English (" << kept.join(u' ').toStdString() << ") in the German text: " << german.toStdString();
  }
  load("01 en");
}
