/*
 * Checks how the settings record is read from, merged into and written to its XML file, using real
 * files in a temporary folder. The usual path is Make for a record, WriteFile for prepared bytes
 * or a Save by another record, then Load and a look at the fields. Records of the same version
 * within a test share one file, which is how several of them play several runs of the program. In
 * the merge tests the order of the loads and saves is the point: a record loaded before another
 * one saves holds stale values, and its own save must not bring them back.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include "Multilingual.h"
#include "claHost.h"
#include "claPreferences.h"
#include "claPreferencesXml.h"
#include "claPublishDialogRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>

namespace {
// Every test gets its own configuration and data folders, so nothing touches the user's files.
class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    mOldConfig = qgetenv("XDG_CONFIG_HOME");
    mOldData = qgetenv("XDG_DATA_HOME");
    // The variables must be set before the first Make, since a new record has its folder and file
    // name settled as soon as it is constructed.
    qputenv("XDG_CONFIG_HOME", mDir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", mDir.filePath(QStringLiteral("data")).toUtf8());
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  void TearDown() override {
    qputenv("XDG_CONFIG_HOME", mOldConfig);
    qputenv("XDG_DATA_HOME", mOldData);
  }

  // A record with a quiet environment: no Shift, messages collected, a 1920 x 1080 screen.
  std::unique_ptr<claPreferences> Make(const QString& version = QStringLiteral("4.6")) {
    auto p = std::make_unique<claPreferences>(QStringLiteral("Solvanto"), version);
    // The functions capture the fixture and read mShift when they are called, so a test may change
    // it after Make. A record must not outlive the fixture.
    p->Environment.ShiftHeld = [this] { return mShift; };
    // All records of a test report into the same list. A test that counts messages therefore
    // counts those of every record it made.
    p->Environment.ShowError = [this](const QString& text) { mMessages << text; };
    // The screen's size bounds the stored panel sizes: a ProjectWidth of 100000 in the file comes
    // back as 1920.
    p->Environment.ScreenSize = [] { return QSize(1920, 1080); };
    return p;
  }

  // Opening for writing only truncates the file, so the bytes replace whatever an earlier row left
  // there.
  void WriteFile(const claPreferences& p, const QByteArray& bytes) {
    QFile f(p.File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QByteArray ReadFile(const claPreferences& p) {
    QFile f(p.File);
    // A file that cannot be opened reads as an empty array, without failing the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir mDir;
  QByteArray mOldConfig, mOldData;
  bool mShift = false;
  QStringList mMessages;
};

// A host whose sound effects are off and whose player writes down what it was asked to play.
class SoundRecordingHost : public claHost {
 public:
  struct Output : claSoundOutput {
    void Play(const claSoundFile& sound) override { played << sound.File; }
    QStringList played;
  };
  // The host in place is remembered before this one is installed and comes back in the destructor,
  // so a host on the stack acts until the end of its scope. Nested hosts have to go in reverse
  // order.
  SoundRecordingHost() : mPrevious(&claHost::Current()) {
    SetDataFolder(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER)));
    SetSoundOutput(output);
    claHost::Install(this);
  }
  ~SoundRecordingHost() override { claHost::Install(mPrevious); }
  // The default initializer runs before the constructor's body, so SetSoundOutput gets a finished
  // object. Shared ownership lets the test read the list while the host uses the same output.
  std::shared_ptr<Output> output = std::make_shared<Output>();

 private:
  claHost* mPrevious;
};

// Wraps the items into a complete document, so that a row of a test gives only the entries it is
// about.
QByteArray Doc(const QByteArray& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><app><name>Solvanto</name><version>4.6</version>"
         "</app><items>" + items + "</items></preferences>";
}

// Fields compared after a load, with their defaults.
struct Snapshot {
  qint64 precision, autosaveSeconds, ftpPort, startCount, undoCount, projectWidth, toolsHeight;
  bool autosave, searchForUpdates;
  QString language;
  QStringList recentFiles;
};
// The values are matched to the fields by position. The first seven are all qint64, so a swapped
// pair would compile and compare the wrong settings.
Snapshot Take(const claPreferences& p) {
  return {p.AlignmentGuidePrecision, p.AutosaveSeconds, p.FtpPort, p.ApplicationStartCount, p.UndoCount,
          p.ProjectWidth, p.ToolsHeight, p.Autosave, p.SearchForUpdates, p.Language, p.RecentFiles};
}
}  // namespace

TEST_F(Preferences, NewRecordHoldsTheDefaultsAndNamesItsFileByVersion) {
  auto p = Make();
  EXPECT_EQ(p->PrefFolder, mDir.filePath(QStringLiteral("config/Solvanto")));
  // Making a record creates the folder but not the file, which comes with the first save.
  EXPECT_TRUE(QFileInfo(p->PrefFolder).isDir());
  EXPECT_EQ(p->File, mDir.filePath(QStringLiteral("config/Solvanto/Solvanto 4.6 Preferences")));
  EXPECT_FALSE(QFileInfo::exists(p->File));
  // The version is part of the file's name but not of the folder's, so two versions keep their
  // settings side by side.
  EXPECT_EQ(Make(QStringLiteral("4.7"))->File, mDir.filePath(QStringLiteral("config/Solvanto/Solvanto 4.7 Preferences")));
  EXPECT_EQ(p->UserDataFolder(), mDir.filePath(QStringLiteral("data/Solvanto")));
  EXPECT_TRUE(QFileInfo(p->UserDataFolder()).isDir());
  EXPECT_EQ(p->PreferencesVersion, QStringLiteral("Solvanto Preferences Version 4.6"));

  EXPECT_EQ(p->ResizableDialogWidth, 0);
  EXPECT_EQ(p->ResizableDialogHeight, 0);
  EXPECT_EQ(p->WindowMenuWindowWidth, 980);
  EXPECT_EQ(p->WindowMenuWindowHeight, 620);
  EXPECT_EQ(p->AlignmentGuidePrecision, 6);
  EXPECT_EQ(p->FtpPort, 21);
  EXPECT_EQ(p->FtpConnections, 8);
  EXPECT_EQ(p->AutosaveSeconds, 60);
  EXPECT_EQ(p->UndoCount, 50);
  EXPECT_EQ(p->ImportMediaReduceWidth, 500.0);
  // The loop checks many switches with one expectation, so a failure tells that one of them has
  // another default, but not which.
  for (bool on : {p->UseOldTextEditor, p->ShowDistanceMeasurements, p->DesignMobile, p->PropertiesClose,
                  p->InternalErrorSendProject, p->SoundEffects, p->SearchForUpdates, p->AlignmentGuidesSnapIn,
                  p->AlignmentGuidesTemplate, p->AlignmentGuidesUse, p->ImportMediaReduce, p->PublishSavePassword,
                  p->Autosave})
    EXPECT_TRUE(on);
  for (bool off : {p->FtpSsl, p->DebugMode, p->ImportMediaRotate, p->ImportMediaFlipHorizontal,
                   p->ImportMediaFlipVertical, p->AppStoreVoted, p->trevaluxCloudRegistered})
    EXPECT_FALSE(off);
  EXPECT_TRUE(p->RecentFiles.isEmpty());
  EXPECT_TRUE(p->SecurytyScopedBookmarks.isEmpty());
  // Earlier than any news: the first of January of the year 0.
  EXPECT_LT(p->LastNewsDate.seconds, -62167219200.0 + 86400.0);
  // Both bounds lie 86400 seconds, one day, from that date. That is wider than any time zone's
  // offset, so a start of the year taken in local time passes too.
  EXPECT_GT(p->LastNewsDate.seconds, -62167219200.0 - 86400.0);
}

TEST_F(Preferences, FirstStartAndShiftResetKeepDefaultsAndCountNothing) {
  auto first = Make();
  // There is no file yet. That is a normal first start: no message is shown and the start is not
  // counted.
  first->Load();
  EXPECT_EQ(first->ApplicationStartCount, 0);
  EXPECT_TRUE(mMessages.isEmpty());

  // These values differ from the defaults, 21 and 0, so the reset below can be told from a load
  // that read the file.
  first->FtpPort = 2121;
  first->ApplicationStartCount = 7;
  ASSERT_TRUE(first->Save());
  const QByteArray saved = ReadFile(*first);

  SoundRecordingHost host;
  first->Load();
  EXPECT_TRUE(host.output->played.isEmpty()) << "no Shift, no sound";
  mShift = true;
  // The reset needs a new record, which holds the defaults from the start. With Shift held, Load
  // leaves them alone and does not take 2121 and 7 from the file.
  auto reset = Make();
  reset->Load();
  // Heard although the user's sound effects are off: it tells that the settings were reset.
  ASSERT_EQ(host.output->played.size(), 1);
  EXPECT_EQ(QFileInfo(host.output->played.first()).fileName(), QStringLiteral("sndResetPreferences.wav"));
  EXPECT_EQ(reset->FtpPort, 21);
  EXPECT_EQ(reset->ApplicationStartCount, 0);
  EXPECT_EQ(ReadFile(*reset), saved);  // the file is replaced only at quit
}

TEST_F(Preferences, StartCounterCountsStartsThatReadTheFile) {
  for (int start = 1; start <= 4; ++start) {
    auto p = Make();
    p->Load();
    // Load raises the count, and Save brings it into the file. Start 1 finds no file and saves 0,
    // start 2 reads 0 and holds 1, start 3 holds 2 and start 4 holds 3.
    EXPECT_EQ(p->ApplicationStartCount, start - 1) << start;
    ASSERT_TRUE(p->Save());
  }
}

TEST_F(Preferences, SaveLoadRoundTripOfEveryField) {
  auto out = Make();
  out->Language = QStringLiteral("02 de");
  out->AlignmentGuidePrecision = 9;
  // An empty entry and a repeated one must both survive: the list is stored as it is, neither
  // filtered nor made unique.
  out->RecentFiles = {QStringLiteral("/home/a/Site 1.solvanto"), QString(), QStringLiteral("/home/a/Site 1.solvanto")};
  out->SearchForUpdates = false;
  out->AlignmentGuidesSnapIn = false;
  out->AlignmentGuidesTemplate = false;
  out->AlignmentGuidesUse = false;
  out->WindowMenuWindowWidth = 1200;
  out->WindowMenuWindowHeight = 800;
  out->ResizableDialogWidth = 640;
  out->ResizableDialogHeight = 480;
  out->FtpSsl = true;
  out->FtpRecentServer = {QStringLiteral("ftp.example.org"), QStringLiteral("ftp.example.net")};
  // These characters have a meaning in XML and must be escaped on writing. The blanks in the next
  // list must not be trimmed on reading.
  out->FtpRecentUser = {QStringLiteral("anna"), QStringLiteral("<b>&ben")};
  out->FtpRecentWorkingDirectoryPath = {QStringLiteral("/htdocs"), QStringLiteral("  ")};
  out->ImportMediaReduce = false;
  out->ImportMediaReduceWidth = 1024.5;
  // 0.1 has no exact binary form, so the text needs enough digits to read back as the same double.
  // The comparison below is exact.
  out->ImportMediaReduceHeight = 0.1;
  out->PropertiesClose = false;
  out->DebugMode = true;
  out->UndoCount = 12;
  out->InternalErrorMail = QStringLiteral("me@example.org");
  out->InternalErrorSendProject = false;
  out->ApplicationStartCount = 41;
  out->ProjectWidth = 300;
  out->SoundEffects = false;
  out->ToolsHeight = 250;
  out->PropertiesWidth = 320;
  out->ImportMediaRotate = true;
  out->ImportMediaRotateValue = 2;
  out->ImportMediaFlipHorizontal = true;
  out->ImportMediaFlipVertical = true;
  out->AppStoreVoted = true;
  out->LastNewsDate = claDate{1700000000.5};
  out->ShowDistanceMeasurements = false;
  out->DesignMobile = false;
  out->SetBookmark(QStringLiteral("/home/a/pic.png"), QStringLiteral("data1"));
  // A bookmark with an empty key is kept as well, as an item without a key.
  out->SetBookmark(QString(), QStringLiteral("keyless"));
  out->FtpPort = 2121;
  // The two counts differ on purpose in the file: were one read into the other's field, the pair
  // would not come back as 1 and 20.
  out->FtpConnections = 1;
  out->FtpTransfers = 20;
  out->PublishedServer = {QStringLiteral("s")};
  out->PublishedUser = {QStringLiteral("u")};
  out->PublishedWorkingDirectoryPath = {QStringLiteral("/w")};
  out->PublishSavePassword = false;
  out->PublishTab = 1;
  out->PublishTrevaluxUser = QStringLiteral("host-user");
  out->PathLastProject = QStringLiteral("/home/a/projects");
  out->PathLastComponent = QStringLiteral("/home/a/Bilder ä");
  out->MetaTagsTab = 3;
  out->UseOldTextEditor = false;
  out->trevaluxCloudRegistered = true;
  out->Autosave = false;
  out->AutosaveSeconds = 300;
  ASSERT_TRUE(out->Save());

  auto in = Make();
  in->Load();
  EXPECT_TRUE(mMessages.isEmpty()) << qPrintable(mMessages.join('\n'));
  EXPECT_EQ(in->Language, out->Language);
  EXPECT_EQ(in->AlignmentGuidePrecision, 9);
  EXPECT_EQ(in->RecentFiles, out->RecentFiles);
  EXPECT_FALSE(in->SearchForUpdates);
  EXPECT_FALSE(in->AlignmentGuidesSnapIn);
  EXPECT_FALSE(in->AlignmentGuidesTemplate);
  EXPECT_FALSE(in->AlignmentGuidesUse);
  EXPECT_EQ(in->WindowMenuWindowWidth, 1200);
  EXPECT_EQ(in->WindowMenuWindowHeight, 800);
  EXPECT_EQ(in->ResizableDialogWidth, 640);
  EXPECT_EQ(in->ResizableDialogHeight, 480);
  EXPECT_TRUE(in->FtpSsl);
  EXPECT_EQ(in->FtpRecentServer, out->FtpRecentServer);
  EXPECT_EQ(in->FtpRecentUser, out->FtpRecentUser);
  EXPECT_EQ(in->FtpRecentWorkingDirectoryPath, out->FtpRecentWorkingDirectoryPath);
  EXPECT_FALSE(in->ImportMediaReduce);
  EXPECT_EQ(in->ImportMediaReduceWidth, 1024.5);
  EXPECT_EQ(in->ImportMediaReduceHeight, 0.1);
  EXPECT_FALSE(in->PropertiesClose);
  EXPECT_TRUE(in->DebugMode);
  EXPECT_EQ(in->UndoCount, 12);
  EXPECT_EQ(in->InternalErrorMail, out->InternalErrorMail);
  EXPECT_FALSE(in->InternalErrorSendProject);
  // 41 was saved, and the load itself counts as a start.
  EXPECT_EQ(in->ApplicationStartCount, 42);
  EXPECT_EQ(in->ProjectWidth, 300);
  EXPECT_FALSE(in->SoundEffects);
  EXPECT_EQ(in->ToolsHeight, 250);
  EXPECT_EQ(in->PropertiesWidth, 320);
  EXPECT_TRUE(in->ImportMediaRotate);
  EXPECT_EQ(in->ImportMediaRotateValue, 2);
  EXPECT_TRUE(in->ImportMediaFlipHorizontal);
  EXPECT_TRUE(in->ImportMediaFlipVertical);
  EXPECT_TRUE(in->AppStoreVoted);
  EXPECT_EQ(in->LastNewsDate.seconds, 1700000000.5);
  EXPECT_FALSE(in->ShowDistanceMeasurements);
  EXPECT_FALSE(in->DesignMobile);
  EXPECT_EQ(in->SecurytyScopedBookmarks, out->SecurytyScopedBookmarks);
  EXPECT_EQ(in->FtpPort, 2121);
  EXPECT_EQ(in->FtpConnections, 1);
  EXPECT_EQ(in->FtpTransfers, 20);
  EXPECT_EQ(in->PublishedServer, out->PublishedServer);
  EXPECT_EQ(in->PublishedUser, out->PublishedUser);
  EXPECT_EQ(in->PublishedWorkingDirectoryPath, out->PublishedWorkingDirectoryPath);
  EXPECT_FALSE(in->PublishSavePassword);
  EXPECT_EQ(in->PublishTab, 1);
  EXPECT_EQ(in->PublishTrevaluxUser, out->PublishTrevaluxUser);
  EXPECT_EQ(in->PathLastProject, out->PathLastProject);
  EXPECT_EQ(in->PathLastComponent, out->PathLastComponent);
  EXPECT_EQ(in->MetaTagsTab, 3);
  EXPECT_FALSE(in->UseOldTextEditor);
  EXPECT_TRUE(in->trevaluxCloudRegistered);
  EXPECT_FALSE(in->Autosave);
  EXPECT_EQ(in->AutosaveSeconds, 300);

  // Saving what was loaded writes the same file, but for the start counter.
  in->ApplicationStartCount = 41;
  // Both records name the same file, so its bytes are taken before the second save writes over
  // them.
  const QByteArray first = ReadFile(*out);
  ASSERT_TRUE(in->Save());
  EXPECT_EQ(ReadFile(*in), first);
}

TEST_F(Preferences, FileHoldsTheFiftySevenEntriesInTheirOrder) {
  auto p = Make();
  // A list with one empty entry must differ in the file from an empty list: the first holds an
  // empty item, the second is a single closed tag.
  p->RecentFiles = {QString()};
  p->SetBookmark(QString(), QStringLiteral("x"));
  p->LastNewsDate = claDate{1700000000.0};
  ASSERT_TRUE(p->Save());
  const QString text = QString::fromUtf8(ReadFile(*p));

  // The file is read back with the XML class alone, so the order of the keys is seen as written
  // and not as the record would take it in.
  claPreferencesXml xml{QString(), QString()};
  xml.Load(p->File);
  ASSERT_NE(xml.Items(), nullptr);
  QStringList keys;
  for (const auto& child : xml.Items()->Children) {
    // The line breaks and indents between the entries may be children too, so only elements are
    // asked for their key.
    if (child->IsElement()) keys << child->Attribute(u"key");
  }
  // The list is compared as a whole: a new setting has to be added here at the place where it is
  // written.
  const QStringList expected = QStringLiteral(
      "Language RecentFiles SearchForUpdates SoundEffects AlignmentGuidesUse AlignmentGuidesTemplate "
      "AlignmentGuidesSnapIn AlignmentGuidePrecision WindowMenuWindowWidth WindowMenuWindowHeight "
      "ResizableDialogWidth ResizableDialogHeight FtpSsl FtpRecentServer FtpRecentUser "
      "FtpRecentWorkingDirectoryPath PwmContent ImportMediaReduce ImportMediaReduceWidth ImportMediaReduceHeight "
      "PropertiesClose DebugMode UndoCount InternalErrorMail InternalErrorSendProject InternalErrorReportAddress "
      "ApplicationStartCount "
      "ProjectWidth ToolsHeight PropertiesWidth ImportMediaFlipHorizontal ImportMediaFlipVertical ImportMediaRotate "
      "ImportMediaRotateValue AppStoreVoted LastNewsDate ShowDistanceMeasurements DesignMobile "
      "SecurytyScopedBookmarks FtpPort PublishedServer PublishedUser PublishedWorkingDirectoryPath "
      "PublishSavePassword PublishTab PublishTrevaluxUser PathLastProject PathLastComponent MetaTagsTab "
      "UseOldTextEditor TrevaluxCloudRegistered Autosave AutosaveSeconds FtpTrustedCertificates FtpLeftProbes FtpConnectionsTaken FtpConnections FtpTransfers "
      "ServicesAddress VideoEmbedAddresses VideoPreviewAddresses").split(u' ');
  EXPECT_EQ(keys, expected);

  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"Language\" type=\"string\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<items key=\"RecentFiles\">\n      <item type=\"string\"/>\n    </items>")))
      << qPrintable(text);
  EXPECT_TRUE(text.contains(QStringLiteral("<items key=\"FtpRecentServer\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"PwmContent\" type=\"string\"/>")));
  // A whole number in a double entry keeps its ".0", in contrast to the integer entries below.
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"ImportMediaReduceWidth\" type=\"double\">500.0</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"LastNewsDate\" type=\"double\">1700000000.0</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"AlignmentGuidePrecision\" type=\"integer\">6</item>")));
  // The key begins with a capital letter although the field does not.
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"TrevaluxCloudRegistered\" type=\"boolean\">false</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<items key=\"SecurytyScopedBookmarks\">\n      <item type=\"string\">x</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<name>Solvanto</name>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<version>4.6</version>")));
}

TEST_F(Preferences, PasswordManagerContentIsHandedOverButNeverStored) {
  auto p = Make();
  // The starting value tells a function that was not called from one that was called with an empty
  // text.
  QString loaded = QStringLiteral("unset");
  p->Environment.PasswordManagerSetLoad = [&](const QString& t) { loaded = t; };
  WriteFile(*p, Doc("<item key=\"PwmContent\" type=\"string\">secret</item>"));
  p->Load();
  EXPECT_EQ(loaded, QStringLiteral("secret"));
  ASSERT_TRUE(p->Save());
  // The entry itself still stands in a saved file, but without content.
  EXPECT_FALSE(ReadFile(*p).contains("secret"));
}

// Damaged, truncated and foreign files: the program starts with what can be read.
TEST_F(Preferences, DamagedFilesLoadWithFallbacks) {
  const Snapshot defaults = Take(*Make());
  struct Row {
    const char* name;
    QByteArray bytes;
    std::function<void(const claPreferences&, const Snapshot&)> check;
    // True for a row whose load must show exactly one message. The other rows leave it out and
    // expect silence.
    bool message = false;
  };
  // Used for files that cannot be read at all. The start count of 0 is the telling part: a file
  // that could be read, even one without any settings, makes it 1.
  const auto isDefault = [](const claPreferences& p, const Snapshot& d) {
    EXPECT_EQ(p.AlignmentGuidePrecision, d.precision);
    EXPECT_EQ(p.AutosaveSeconds, d.autosaveSeconds);
    EXPECT_EQ(p.FtpPort, d.ftpPort);
    EXPECT_EQ(p.ApplicationStartCount, 0);
    EXPECT_EQ(p.Language, d.language);
  };
  // The truncated row keeps 150 bytes: 113 up to the opening items tag, 35 for the item's tag and
  // the first two digits of 2121. The port would be 21 either way, so there the start count shows
  // that nothing was read. The binary row gives its length, 3 bytes and 13 characters, because the
  // text begins with a zero byte that would otherwise end it.
  const Row rows[] = {
      {"empty file", QByteArray(), isDefault},
      {"truncated", Doc("<item key=\"FtpPort\" type=\"integer\">2121</item>").left(150), isDefault},
      {"binary junk", QByteArray("\x00\xff\xfe<preferences>", 16), isDefault},
      {"wrong root without settings", "<html><head/><body>FtpPort 2121</body></html>",
       [&](const claPreferences& p, const Snapshot& d) {
         EXPECT_EQ(p.FtpPort, 21);
         EXPECT_EQ(p.ApplicationStartCount, 1);  // a readable file, though nothing in it
       }},
      {"wrong types keep defaults",
       Doc("<item key=\"FtpPort\" type=\"boolean\">true</item>"
           "<item key=\"Autosave\" type=\"integer\">0</item>"
           "<item key=\"Language\" type=\"integer\">5</item>"
           "<item key=\"AutosaveSeconds\" type=\"string\">120</item>"
           "<item key=\"SearchForUpdates\" type=\"string\">false</item>"
           "<item key=\"RecentFiles\" type=\"string\">not a list</item>"),
       [](const claPreferences& p, const Snapshot&) {
         // A boolean is not taken as a port, and in the next check the integer 0 is not taken as
         // false. Both fields keep their defaults.
         EXPECT_EQ(p.FtpPort, 21);
         EXPECT_TRUE(p.Autosave);
         EXPECT_EQ(p.Language, QStringLiteral("5"));  // a number reads as its text
         EXPECT_EQ(p.AutosaveSeconds, 120);           // a number in text form is a number
         // The word in a string item is enough for a switch: the default is true, so false can
         // only come from the file.
         EXPECT_FALSE(p.SearchForUpdates);
         EXPECT_TRUE(p.RecentFiles.isEmpty());
       }},
      {"non-numeric text",
       Doc("<item key=\"FtpPort\" type=\"integer\">abc</item>"
           "<item key=\"AutosaveSeconds\" type=\"string\">soon</item>"
           "<item key=\"AlignmentGuidePrecision\" type=\"integer\"></item>"
           "<item key=\"ImportMediaReduceWidth\" type=\"double\">wide</item>"
           "<item key=\"LastNewsDate\" type=\"double\">nan</item>"
           "<item key=\"UndoCount\" type=\"integer\">12abc</item>"),
       [](const claPreferences& p, const Snapshot& d) {
         EXPECT_EQ(p.FtpPort, 21);
         EXPECT_EQ(p.AutosaveSeconds, 60);
         EXPECT_EQ(p.AlignmentGuidePrecision, 6);
         EXPECT_EQ(p.ImportMediaReduceWidth, 500.0);
         // "nan" can be parsed as a double, so it needs a check of its own. Every order comparison
         // with such a date would be false.
         EXPECT_EQ(p.LastNewsDate, claPreferences::EarliestNewsDate());
         // The whole text must be a number. Reading only the leading digits of "12abc" would give
         // 12.
         EXPECT_EQ(p.UndoCount, 50);
       }},
      {"out of range values",
       Doc("<item key=\"FtpPort\" type=\"integer\">0</item>"
           "<item key=\"AutosaveSeconds\" type=\"integer\">-5</item>"
           "<item key=\"AlignmentGuidePrecision\" type=\"integer\">99</item>"
           "<item key=\"ProjectWidth\" type=\"integer\">100000</item>"
           "<item key=\"ToolsHeight\" type=\"integer\">-3</item>"
           "<item key=\"FtpConnections\" type=\"integer\">0</item>"
           "<item key=\"ApplicationStartCount\" type=\"integer\">9223372036854775807</item>"),
       [](const claPreferences& p, const Snapshot&) {
         // A port out of range falls back to the default, as no nearest port would make sense. The
         // other values here are brought into their range: 0 connections become 1, and a precision
         // of 99 becomes 10.
         EXPECT_EQ(p.FtpPort, 21);
         EXPECT_EQ(p.FtpConnections, 1);
         EXPECT_EQ(p.AutosaveSeconds, claPreferences::kAutosaveSecondsMin);
         EXPECT_EQ(p.AlignmentGuidePrecision, 10);
         EXPECT_EQ(p.ProjectWidth, 1920);
         EXPECT_EQ(p.ToolsHeight, 180);
         // The file holds the largest qint64. Counting this start would overflow, so the count
         // stays where it is.
         EXPECT_EQ(p.ApplicationStartCount, std::numeric_limits<qint64>::max());
       }},
      {"ports outside the range",
       Doc("<item key=\"FtpPort\" type=\"integer\">70000</item><item key=\"AutosaveSeconds\" type=\"integer\">1e12</item>"
           "<item key=\"AlignmentGuidePrecision\" type=\"integer\">-4</item>"
           "<item key=\"FtpConnections\" type=\"integer\">1000</item>"),
       [](const claPreferences& p, const Snapshot&) {
         // 70000 is beyond 65535, the highest port, and gives the default just as 0 does.
         EXPECT_EQ(p.FtpPort, 21);
         EXPECT_EQ(p.FtpConnections, claPreferences::kFtpConnectionsMax);
         // 1e12 in an integer item is read as a number and then held at the maximum. Were it
         // refused as text, the default of 60 would stand here.
         EXPECT_EQ(p.AutosaveSeconds, claPreferences::kAutosaveSecondsMax);
         EXPECT_EQ(p.AlignmentGuidePrecision, 2);
       }},
      {"unknown type is reported once and keeps the default",
       Doc("<item key=\"FtpPort\" type=\"colour\">1</item><item key=\"UndoCount\" type=\"\">7</item>"
           "<item key=\"undocount\" type=\"integer\">8</item>"),
       [](const claPreferences& p, const Snapshot&) {
         // The type "colour" and the empty type in the same file lead to one message between them.
         EXPECT_EQ(p.FtpPort, 21);
         // Keys are compared without regard to case, so "undocount" is a second item under the
         // same key. Its 8 is not used even though the first item gives no value.
         EXPECT_EQ(p.UndoCount, 50);  // the first item under the key counts
       },
       true},
      {"lists and bookmarks",
       Doc("<items key=\"RecentFiles\">\n  <item type=\"integer\">12</item>\n  <other>x</other>\n"
           "  <item type=\"string\"/>\n  <item type=\"string\">b</item>\n</items>"
           "<items key=\"SecurytyScopedBookmarks\"><item key=\"A\" type=\"string\">1</item>"
           "<item type=\"string\">none</item><item key=\"a\" type=\"string\">2</item></items>"
           "<item key=\"UNDOCOUNT\" type=\"integer\">7</item>"),
       [](const claPreferences& p, const Snapshot&) {
         // The integer item is taken as its text, the element with another name is skipped, and
         // the empty item stays as an empty entry.
         EXPECT_EQ(p.RecentFiles, (QStringList{QStringLiteral("12"), QString(), QStringLiteral("b")}));
         // "A" and "a" are one key: the later value 2 replaces 1 in the first one's place. The
         // item without a key is an entry of its own, so three items make two bookmarks.
         ASSERT_EQ(p.SecurytyScopedBookmarks.size(), 2);
         EXPECT_EQ(p.SecurytyScopedBookmarks[0].second, QStringLiteral("2"));
         EXPECT_EQ(p.SecurytyScopedBookmarks[1].first, QString());
         EXPECT_EQ(p.UndoCount, 7);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The list of messages belongs to the fixture and would otherwise carry over from the row
    // before.
    mMessages.clear();
    auto p = Make();
    WriteFile(*p, row.bytes);
    p->Load();
    row.check(*p, defaults);
    EXPECT_EQ(mMessages.size(), row.message ? 1 : 0) << qPrintable(mMessages.join('\n'));
  }
}

// The counts of connections at once: SFTP's in FtpConnections, FTP's in FtpTransfers, each with its
// own default. A file from before FtpTransfers held one count for both protocols, written whatever
// its value: a count the user chose stays FTP's too, the old default gives FTP its own, and what
// the file says of FtpTransfers wins. A row would lose the user's count, or keep a far FTP run
// at eight, were the migration wrong.
TEST_F(Preferences, FtpAndSftpCountsAreReadWrittenAndMigrated) {
  // Gives one integer entry as bytes. The value is text, so a row can also hold one that is no
  // number.
  const auto item = [](const char* key, const char* value) {
    return QStringLiteral("<item key=\"%1\" type=\"integer\">%2</item>").arg(QLatin1String(key), QLatin1String(value)).toUtf8();
  };
  // The count is brought into its range before it is passed on to FTP: 0 becomes 1 for both. A
  // FtpTransfers that cannot be read counts as absent, so with "many" in the file FTP takes the 4
  // of FtpConnections.
  const struct {
    const char* name;
    QByteArray items;
    qint64 sftp, ftp;
  } rows[] = {
      {"no file's word: the defaults", QByteArray(), 8, claPreferences::kFtpTransfersDefault},
      {"an older file at the old default", item("FtpConnections", "8"), 8, claPreferences::kFtpTransfersDefault},
      {"an older file with the user's count", item("FtpConnections", "3"), 3, 3},
      {"an older file with the largest count", item("FtpConnections", "32"), 32, 32},
      {"an older file's count out of range", item("FtpConnections", "0"), 1, 1},
      {"a newer file: each its own", item("FtpConnections", "8") + item("FtpTransfers", "20"), 8, 20},
      {"a newer file: FTP at the old default", item("FtpConnections", "5") + item("FtpTransfers", "8"), 5, 8},
      {"a newer file's FTP count out of range", item("FtpConnections", "8") + item("FtpTransfers", "1000"), 8,
       claPreferences::kFtpTransfersMax},
      {"a newer file's FTP count past SFTP's bound", item("FtpConnections", "8") + item("FtpTransfers", "50"), 8, 50},
      {"a newer file's FTP count damaged", item("FtpConnections", "4") + item("FtpTransfers", "many"), 4, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto p = Make();
    WriteFile(*p, Doc(row.items));
    p->Load();
    EXPECT_EQ(p->FtpConnections, row.sftp);
    EXPECT_EQ(p->FtpTransfers, row.ftp);
    // True asks for the SFTP count, false for the FTP count.
    EXPECT_EQ(p->PublishConnections(true), row.sftp);
    EXPECT_EQ(p->PublishConnections(false), row.ftp);
    // Written back, both counts come again as they are.
    ASSERT_TRUE(p->Save());
    auto again = Make();
    // The saved file must lead to the same pair, so a second load may not apply the migration to
    // it with another result.
    again->Load();
    EXPECT_EQ(again->FtpConnections, row.sftp);
    EXPECT_EQ(again->FtpTransfers, row.ftp);
  }
  // A count the user sets is every protocol's, within each protocol's bound.
  auto p = Make();
  p->SetPublishConnections(5);
  EXPECT_EQ(p->PublishConnections(true), 5);
  EXPECT_EQ(p->PublishConnections(false), 5);
  // FTP allows more than SFTP does, so the same number ends as two different counts.
  p->SetPublishConnections(claPreferences::kFtpTransfersMax);
  EXPECT_EQ(p->PublishConnections(true), claPreferences::kFtpConnectionsMax);
  EXPECT_EQ(p->PublishConnections(false), claPreferences::kFtpTransfersMax);
}

TEST_F(Preferences, FailedSaveIsReportedInWords) {
  auto p = Make();
  // The settings folder's place is taken by a file: nothing can be written there.
  QFile blocker(mDir.filePath(QStringLiteral("blocker")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A folder below a regular file cannot be created, not even by root, so this failure needs no
  // change of permissions.
  p->PrefFolder = blocker.fileName() + QStringLiteral("/Solvanto");
  p->File = p->PrefFolder + QStringLiteral("/Solvanto 4.6 Preferences");
  EXPECT_FALSE(p->Save());
  ASSERT_EQ(mMessages.size(), 1);
  EXPECT_TRUE(mMessages[0].startsWith(QStringLiteral("The settings could not be saved to \"") + p->File))
      << qPrintable(mMessages[0]);
}

namespace {
// Sets or clears the immutable attribute of a folder and tells whether that worked. It fails where
// the file system lacks the attribute or the process may not change it, and callers must expect
// that.
bool SetImmutable(const QString& folder, bool on) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first and written back with one bit changed, so the folder's other
  // attributes stay as they are.
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}
}  // namespace

TEST_F(Preferences, FailedSaveKeepsTheOldFile) {
  auto p = Make();
  p->Language = QStringLiteral("01 en");
  ASSERT_TRUE(p->Save());
  const QByteArray before = ReadFile(*p);
  // The folder cannot take a new file: the save fails with a reason, the old file stays.
  // Root ignores permissions, so the folder is also made immutable where the file system allows it.
  QFile::setPermissions(p->PrefFolder, QFile::ReadOwner | QFile::ExeOwner);
  // The result is kept because the attribute may be cleared only if it was set here.
  const bool immutable = SetImmutable(p->PrefFolder, true);
  p->Language = QStringLiteral("02 de");
  const bool saved = p->Save();
  // The attribute has to go first, since the permissions of an immutable folder cannot be changed.
  // Both are undone before any check can leave the test, otherwise the temporary folder could not
  // be removed.
  if (immutable) SetImmutable(p->PrefFolder, false);
  QFile::setPermissions(p->PrefFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // The save may still succeed, for instance for root on a file system without the attribute.
  // There is then no failure to examine.
  if (saved) GTEST_SKIP() << "no way to make the folder unwritable here";
  ASSERT_EQ(mMessages.size(), 1);
  EXPECT_TRUE(mMessages[0].contains(p->File)) << qPrintable(mMessages[0]);
  EXPECT_EQ(ReadFile(*p), before);
}

// A run that changes one setting and otherwise never saves (the command line's publish) writes
// that change into the file as it is at that moment: what another run (a window) saved since
// this record was read stays, its start count included; a file that is missing or cannot be
// read gets the whole record.
TEST_F(Preferences, ASavedChangeKeepsWhatAnotherRunWroteMeanwhile) {
  // An entry is the account, made of host, port and user, then a tab and the count.
  const QString mine = QStringLiteral("127.0.0.1 2121 site\t3");
  const QString theirs = QStringLiteral("ftp.example.com 21 anna\t5");
  enum class File { Missing, SavedMeanwhile, Unreadable };
  const struct {
    const char* name;
    File file;
  } rows[] = {{"no file yet", File::Missing}, {"a window saved meanwhile", File::SavedMeanwhile}, {"a damaged file", File::Unreadable}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto publish = Make();
    // The rows share one file, so the one left by the row before must go before this record is
    // loaded.
    QFile::remove(publish->File);
    // This record is read before the other run saves, so from then on it is out of date. The
    // change below must not write its old values back.
    publish->Load();
    publish->UndoCount = 17;  // a value only this run's record holds
    if (row.file == File::SavedMeanwhile) {
      auto window = Make();
      window->Load();
      window->FtpConnectionsTaken = {theirs};
      window->FtpTrustedCertificates = {QStringLiteral("ftp.example.com 21 ab12")};
      window->ApplicationStartCount = 41;
      ASSERT_TRUE(window->Save());
    } else if (row.file == File::Unreadable) {
      // The text breaks off inside a tag, so it cannot be parsed.
      WriteFile(*publish, "<preferences><items");
    }
    // The function is applied to the settings as the file holds them now, and this record gets the
    // change as well, as the next check shows.
    ASSERT_TRUE(publish->SaveChange([&](claPreferences& p) { p.FtpConnectionsTaken.append(mine); }));
    EXPECT_TRUE(publish->FtpConnectionsTaken.contains(mine));
    auto next = Make();
    next->Load();
    if (row.file == File::SavedMeanwhile) {
      // The other run's entry comes first, which shows that the new one was appended to the list
      // in the file and not to this record's empty one.
      EXPECT_EQ(next->FtpConnectionsTaken, QStringList({theirs, mine}));
      EXPECT_EQ(next->FtpTrustedCertificates, QStringList{QStringLiteral("ftp.example.com 21 ab12")});
      // The window saved 41 and this load makes it 42. The publishing record's own start is not
      // added to the file.
      EXPECT_EQ(next->ApplicationStartCount, 42) << "the window's count, and this start";
      EXPECT_NE(next->UndoCount, 17) << "nothing else of the record that made the change";
    } else {
      // With nothing to merge into, the record is written whole, and that is why its 17 arrives
      // too.
      EXPECT_EQ(next->FtpConnectionsTaken, QStringList{mine});
      EXPECT_EQ(next->UndoCount, 17);
    }
  }
}

// A window's save at quit writes what its run changed into the file as other runs left it
// meanwhile (a --publish that learnt a count, another window): per setting for plain values, per
// entry for the lists kept by account or server, per group for the parallel lists; a run's count
// or certificate is never written over by a window that only read it.
TEST_F(Preferences, ASaveWritesOnlyWhatThisRunChangedOverWhatOthersWroteMeanwhile) {
  const QString a = QStringLiteral("ftp.a.example 21 anna\t4");
  const QString b = QStringLiteral("ftp.b.example 21 ben\t6");
  const QString certificate = QStringLiteral("ftp.a.example 21 ab12");
  const struct {
    const char* name;
    // May be empty, so it is tested before the call. The other three functions are called in every
    // row and must be given.
    std::function<void(claPreferences&)> before;  // the file's settings when the window read them
    std::function<void(claPreferences&)> other;   // another run's change while the window is open
    std::function<void(claPreferences&)> window;  // the window's own changes
    std::function<void(const claPreferences&)> expect;
  } rows[] = {
      {"a count learnt by a --publish, the window changing another setting", {},
       [&](claPreferences& p) { p.FtpConnectionsTaken.append(a); }, [](claPreferences& p) { p.FtpSsl = true; },
       [&](const claPreferences& p) {
         EXPECT_EQ(p.FtpConnectionsTaken, QStringList{a});
         EXPECT_TRUE(p.FtpSsl);
       }},
      {"counts of two accounts, one learnt by each run", {},
       [&](claPreferences& p) { p.FtpConnectionsTaken.append(a); },
       [&](claPreferences& p) { p.FtpConnectionsTaken.append(b); },
       [&](const claPreferences& p) { EXPECT_EQ(p.FtpConnectionsTaken, QStringList({a, b})); }},
      {"one account's count learnt anew by the window", [&](claPreferences& p) { p.FtpConnectionsTaken = {a}; },
       [&](claPreferences& p) { p.FtpConnectionsTaken.append(b); },
       [&](claPreferences& p) { p.FtpConnectionsTaken = {QStringLiteral("ftp.a.example 21 anna\t9")}; },
       [&](const claPreferences& p) {
         // The account before the tab identifies an entry. The window's 9 replaces the 4 in the
         // same place, and the other account's entry, which the window does not know, stays.
         EXPECT_EQ(p.FtpConnectionsTaken, QStringList({QStringLiteral("ftp.a.example 21 anna\t9"), b}));
       }},
      {"a certificate accepted elsewhere, a probe the window removed",
       [](claPreferences& p) { p.FtpLeftProbes = {QStringLiteral("h 21 u\t/a.php"), QStringLiteral("h 21 u\t/b.php")}; },
       [&](claPreferences& p) { p.FtpTrustedCertificates.append(certificate); },
       [](claPreferences& p) { p.FtpLeftProbes.removeFirst(); },
       [&](const claPreferences& p) {
         EXPECT_EQ(p.FtpTrustedCertificates, QStringList{certificate});
         // The window read two probes and now holds one. The missing one counts as removed by it,
         // so the copy still in the file does not bring it back.
         EXPECT_EQ(p.FtpLeftProbes, QStringList{QStringLiteral("h 21 u\t/b.php")});
       }},
      {"a port set elsewhere, the recent servers changed by the window", {},
       [](claPreferences& p) {
         p.FtpPort = 2121;
         p.PublishedServer = {QStringLiteral("s")};
         p.PublishedUser = {QStringLiteral("u")};
         p.PublishedWorkingDirectoryPath = {QStringLiteral("/w/")};
       },
       [](claPreferences& p) {
         p.FtpRecentServer = {QStringLiteral("ftp.c.example")};
         p.FtpRecentUser = {QStringLiteral("cleo")};
         p.FtpRecentWorkingDirectoryPath = {QStringLiteral("/")};
       },
       [](const claPreferences& p) {
         // The window still holds port 21 from its load. As it did not change the port, that old
         // value must not replace 2121.
         EXPECT_EQ(p.FtpPort, 2121);
         // The three lists belong together by position, so they are taken over as a group. The
         // window changed only the FtpRecent group, and the Published group stays the other run's.
         EXPECT_EQ(p.PublishedServer, QStringList{QStringLiteral("s")});
         EXPECT_EQ(p.PublishedWorkingDirectoryPath, QStringList{QStringLiteral("/w/")});
         EXPECT_EQ(p.FtpRecentServer, QStringList{QStringLiteral("ftp.c.example")});
         EXPECT_EQ(p.FtpRecentUser, QStringList{QStringLiteral("cleo")});
       }},
      {"the same setting changed by both: the later save's", {}, [](claPreferences& p) { p.UndoCount = 7; },
       [](claPreferences& p) { p.UndoCount = 9; }, [](const claPreferences& p) { EXPECT_EQ(p.UndoCount, 9); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // This record is made only to learn the file's path. Each row starts without a file.
    QFile::remove(Make()->File);
    {
      auto first = Make();
      first->Load();
      if (row.before) row.before(*first);
      // Sets a known count in the file: 10 is stored, the window loads 11 and saves it, and the
      // last load makes 12.
      first->ApplicationStartCount = 10;
      ASSERT_TRUE(first->Save());
    }
    auto window = Make();
    // Window and other run both load before either writes, so both start from the same settings.
    // The other run then saves first, and the window has to merge over it.
    window->Load();
    auto other = Make();
    other->Load();
    ASSERT_TRUE(other->SaveChange(row.other));
    row.window(*window);
    ASSERT_TRUE(window->Save());
    auto next = Make();
    next->Load();
    row.expect(*next);
    EXPECT_EQ(next->ApplicationStartCount, 12) << "the window's start counted once, the change's not";
    EXPECT_TRUE(mMessages.isEmpty()) << qPrintable(mMessages.join(u'\n'));
  }
}

// Two runs that learn counts at the same moments (two --publish runs ending together), each on a
// record of its own: the file's read, merge and write is one at a time, so every entry of each
// stays. Run unlocked, one run's write takes the place of the other's.
TEST_F(Preferences, TwoRunsSavingChangesAtOnceKeepEveryEntryOfBoth) {
  constexpr int kRuns = 2;
  constexpr int kEntries = 60;
  {
    auto first = Make();
    first->Load();
    // The file must exist before the threads start, so that they merge into it from the first
    // change on.
    ASSERT_TRUE(first->Save());
  }
  std::vector<std::unique_ptr<claPreferences>> records;
  for (int run = 0; run < kRuns; ++run) {
    records.push_back(Make());
    records.back()->Load();
    // The fixture's function appends to a list that both threads would share without a lock. It is
    // taken away here, and failures are counted in an atomic instead.
    records.back()->Environment.ShowError = {};
  }
  std::atomic<int> failed{0};
  std::vector<std::thread> runs;
  for (int run = 0; run < kRuns; ++run)
    runs.emplace_back([&, run] {
      for (int i = 0; i < kEntries; ++i) {
        // The run and the number make each host unique, from ftp0-0 to ftp1-59, so no entry can
        // replace another and a missing one is a lost write.
        const QString host = QStringLiteral("ftp%1-%2.example").arg(run).arg(i);
        // Each thread uses its own record, so the file is all the two have in common, as it would
        // be with two processes.
        if (!records[size_t(run)]->SaveChange([&](claPreferences& p) {
              claPublishDialogRules::RememberConnectionsTaken(p.FtpConnectionsTaken, host, 21, QStringLiteral("u"), 4);
            }))
          ++failed;
      }
    });
  // The threads use local variables by reference, so they must end before the results are read and
  // before the test returns.
  for (std::thread& run : runs) run.join();
  EXPECT_EQ(failed.load(), 0);
  auto next = Make();
  next->Load();
  // 2 runs with 60 entries each must leave 120.
  EXPECT_EQ(next->FtpConnectionsTaken.size(), kRuns * kEntries);
  for (int run = 0; run < kRuns; ++run)
    for (int i = 0; i < kEntries; ++i)
      EXPECT_EQ(claPublishDialogRules::ConnectionsTaken(next->FtpConnectionsTaken, QStringLiteral("ftp%1-%2.example").arg(run).arg(i),
                                                        21, QStringLiteral("u")),
                4)
          << run << " " << i;
}

// A lock that another run keeps (a process stopped in a debugger) fails the save with a reason in
// words within its bound, and leaves the file as it was; once the lock is given back the save goes.
TEST_F(Preferences, ASaveWaitsForTheLockOnlyWithinItsBound) {
  auto p = Make();
  p->Load();
  ASSERT_TRUE(p->Save());
  const QByteArray before = ReadFile(*p);
  // The lock is a file of its own next to the settings, not the settings file itself. The
  // descriptor opened here is separate from the one Save uses, and flock keeps such descriptors
  // apart even within one process, so the test can play the other run.
  const int held = ::open(QFile::encodeName(p->File + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  p->UndoCount = 3;
  EXPECT_FALSE(p->Save());
  ASSERT_EQ(mMessages.size(), 1);
  // The expected text is taken from the language file with 10 filled in, so it changes together
  // with the wording but not with the bound.
  EXPECT_TRUE(mMessages[0].contains(Multilingual::GetString(QStringLiteral("PreferencesFileBusy"), QStringLiteral("10"))))
      << qPrintable(mMessages[0]);
  EXPECT_EQ(ReadFile(*p), before);
  ::close(held);
  // Closing the only descriptor gave the lock back. The record still holds the change that could
  // not be saved, so the same call now writes the 3.
  EXPECT_TRUE(p->Save());
  auto next = Make();
  next->Load();
  EXPECT_EQ(next->UndoCount, 3);
}
