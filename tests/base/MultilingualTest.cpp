/*
 * Checks the table of interface texts from the parsing of a strings.txt up to the tables the
 * program ships. The loaded table and the language folder are state shared by the whole process,
 * so a test loads what it needs first and each load replaces what the one before it left.
 * Initialize picks a language folder and keeps the English texts behind it, while LoadLanguageText
 * and LoadLanguageFile load one table alone. Tests of the loading rules write small folders into a
 * temporary directory; the later ones read the real tables under SOLVANTO_DATA_FOLDER and hold
 * them to those rules.
 */
#include "Multilingual.h"
#include "MultilingualChecks.h"
#include "claException.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The markers GetString replaces with its first to fourth argument, spelled as in the tables.
const QString P1 = QStringLiteral("<!%PLACEHOLDER#1%!>");
const QString P2 = QStringLiteral("<!%PLACEHOLDER#2%!>");
const QString P3 = QStringLiteral("<!%PLACEHOLDER#3%!>");
const QString P4 = QStringLiteral("<!%PLACEHOLDER#4%!>");

// Creates the missing parent folders first, since QFile does not. The ASSERT leaves only this
// helper, which is why it returns void; the calling test goes on after a failed open.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// One table text, one lookup in it. QString compares null and empty as equal, so an expected ""
// covers a missing key as well as an empty value.
struct LookupCase {
  const char* name;
  QString file;
  QString key;
  QString expected;
};

}  // namespace

TEST(Multilingual, ParsesLanguageFiles) {
  // An entry splits at its first colon followed by a blank, so "A: b: c" gives "b: c" and "A:x"
  // gives nothing. If the part before it has several words, the first must be a platform and the
  // second is the key: "LINUX Quit extra: L" defines Quit, "Two Words: x" defines nothing. The
  // rows expect LINUX to be the running platform. Among lines that apply, the first wins, prefixed
  // or plain, so a platform's line has to stand above the plain one.
  const LookupCase cases[] = {
      {"plain entry", "A: 1", "A", "1"},
      {"comment block skipped", "/*\nA: 1\n*/\nB: 2", "A", ""},
      {"line after comment block read", "/*\nA: 1\n*/\nB: 2", "B", "2"},
      {"blocks do not nest", "/*\n/*\nA: 1\n*/\nB: 2\n*/\nC: 3", "B", "2"},
      {"text after /* is an entry", "/*A: 1\nB: 2", "/*A", "1"},
      {"text after /* opens no block", "/*A: 1\nB: 2", "B", "2"},
      {"line comment", "//A: 1\nA: 2", "A", "2"},
      {"empty lines", "\n\nA: 1\n\n", "A", "1"},
      {"own platform prefix", "LINUX Quit: L", "Quit", "L"},
      {"prefix in any case", "linux Quit: l", "Quit", "l"},
      {"other platforms skipped", "MAC Quit: M\nWIN Quit: W", "Quit", ""},
      {"three words take the second", "LINUX Quit extra: L", "Quit", "L"},
      {"blank inside a key skipped", "Two Words: x", "Two", ""},
      {"blank before the colon skipped", "Key : x", "Key", ""},
      {"first line wins", "A: 1\nA: 2", "A", "1"},
      {"plain before prefixed", "A: plain\nLINUX A: linux", "A", "plain"},
      {"prefixed before plain", "LINUX A: linux\nA: plain", "A", "linux"},
      {"first wins across letter case", "key: 1\nKEY: 2", "Key", "1"},
      {"keys compare without case", "ButtonOK: OK", "ButtonOk", "OK"},
      {"case beyond ASCII folds", QStringLiteral("Äpfel: a"), QStringLiteral("äPFEL"), "a"},
      {"only the first separator splits", "A: b: c", "A", "b: c"},
      {"empty value", "A: \nB: 2", "A", ""},
      {"second blank belongs to the value", "A:  x", "A", " x"},
      {"no separator carries no entry", "A:x\nA: y", "A", "y"},
      {"CR LF line ends", "A: 1\r\nB: 2\r\n", "A", "1"},
      {"byte order mark", QStringLiteral("\uFEFFA: 1"), "A", "1"},
      {"missing key", "A: 1", "B", ""},
  };
  for (const LookupCase& c : cases) {
    Multilingual::LoadLanguageText(c.file);
    EXPECT_EQ(Multilingual::GetString(c.key), c.expected) << c.name;
  }
}

TEST(Multilingual, FillsPlaceholdersAndLineEnds) {
  struct Case {
    const char* name;
    QString value;
    QStringList args;
    QString expected;
  };
  // Markers are filled in the order 1 to 4, each over the result so far. "<#1>" with "1#2" and "2"
  // therefore becomes "<1#2>" and then "<12>", while a marker 1 brought in by argument 2 comes too
  // late and stays. Line ends are converted in the table's value only, so the two characters \n
  // inside an argument survive.
  const Case cases[] = {
      {"one argument", "Open " + P1 + "?", {"a.svp"}, "Open a.svp?"},
      {"first occurrence only", P1 + " and " + P1, {"x"}, "x and " + P1},
      {"each marker its argument", P2 + "-" + P1 + "-" + P4 + "-" + P3, {"a", "b", "c", "d"}, "b-a-d-c"},
      {"empty argument removes its marker", "[" + P1 + "]", {""}, "[]"},
      {"argument brings a later marker", "<" + P1 + ">", {"1" + P2, "2"}, "<12>"},
      {"argument brings an earlier marker", "<" + P2 + ">", {"1", P1}, "<" + P1 + ">"},
      {"line ends in the value", "a\\nb\\nc", {}, "a\nb\nc"},
      // An argument is outside text (a server's name for a website): its "\n" forges no line.
      {"line ends in arguments stay as given", "<" + P1 + ">", {"x\\ny"}, "<x\\ny>"},
      {"line end of the value beside an argument", P1 + "\\n" + P2, {"a", "b\\nc"}, "a\nb\\nc"},
      {"backslash before \\n stays", "a\\\\nb", {}, "a\\\nb"},
  };
  for (const Case& c : cases) {
    Multilingual::LoadLanguageText(QString(QStringLiteral("Key: ") + c.value));
    // Padded with four empty texts so that a[0] to a[3] exist even for a row without arguments; an
    // index past the end of a QStringList is undefined.
    const QStringList a = c.args + QStringList{"", "", "", ""};
    EXPECT_EQ(Multilingual::GetString("Key", a[0], a[1], a[2], a[3]), c.expected) << c.name;
  }
  Multilingual::LoadLanguageText(QStringLiteral("Other: 1"));
  // Arguments do not bring a missing key to life: the result is empty, not the key or the
  // arguments.
  EXPECT_EQ(Multilingual::GetString("Key", "a", "b", "c", "d"), QString());
}

TEST(Multilingual, LoadingReplacesTheWholeTable) {
  Multilingual::LoadLanguageText(u"A: 1");
  Multilingual::LoadLanguageText(u"B: 2");
  EXPECT_EQ(Multilingual::GetString("A"), QString());
  EXPECT_EQ(Multilingual::GetString("B"), "2");

  // An unreadable file leaves nothing of the previous table behind.
  EXPECT_THROW(Multilingual::LoadLanguageFile("/nonexistent/strings.txt"), claIOException);
  EXPECT_EQ(Multilingual::GetString("B"), QString());
}

TEST(Multilingual, InitializeFallsBackToTheBuiltInLanguage) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir root(dir.path());
  WriteFile(root.filePath("01 en/strings.txt"), "Hello: Hello");
  WriteFile(root.filePath("02 de/strings.txt"), "Hello: Hallo");
  QDir().mkpath(root.filePath("03 fr"));  // a folder without its table is not a language

  struct Case {
    QString requested;
    QString folder;
    QString hello;
  };
  // The last three rows are the ways a request can fail: nothing asked for, a folder that does not
  // exist, and a folder without strings.txt. Each ends at "01 en", and LanguageFolder must then
  // name the folder really used, not the one requested.
  const Case cases[] = {
      {"02 de", "02 de", "Hallo"},
      {"01 en", "01 en", "Hello"},
      {"", "01 en", "Hello"},
      {"09 xx", "01 en", "Hello"},
      {"03 fr", "01 en", "Hello"},
  };
  for (const Case& c : cases) {
    Multilingual::Initialize(root, c.requested);
    EXPECT_EQ(QFileInfo(Multilingual::LanguageFolder()).fileName(), c.folder) << c.requested.toStdString();
    EXPECT_TRUE(QFileInfo(Multilingual::LanguageFolder()).isAbsolute());
    EXPECT_EQ(Multilingual::GetString("hello"), c.hello) << c.requested.toStdString();
  }
}

// Where Initialize falls back for a whole language, this is the fallback for a single key: German
// is asked first, English only if German has no such line.
TEST(Multilingual, AKeyTheChosenTableLacksTakesTheEnglishText) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir root(dir.path());
  WriteFile(root.filePath("01 en/strings.txt"),
            "Hello: Hello\nOnlyEnglish: Only in English\nFilled: Open <!%PLACEHOLDER#1%!>?\\nSure\nEmpty: e\n");
  WriteFile(root.filePath("02 de/strings.txt"), "Hello: Hallo\nEmpty: \nOnlyGerman: Nur deutsch\n");

  Multilingual::Initialize(root, "02 de");
  struct Case {
    const char* key;
    QString expected;
  };
  // Presence decides, not content: German has the line "Empty: ", so the result is "" and not the
  // English "e".
  const Case cases[] = {
      {"Hello", "Hallo"},
      {"onlyenglish", "Only in English"},
      {"OnlyGerman", "Nur deutsch"},
      {"Empty", ""},  // a translation that is empty on purpose is kept
      {"Nowhere", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Multilingual::GetString(c.key), c.expected) << c.key;
  EXPECT_EQ(Multilingual::GetString("Filled", "a.svp"), "Open a.svp?\nSure") << "the English text is filled in too";

  // A table loaded on its own has no English table behind it.
  Multilingual::LoadLanguageText(u"Hello: Hallo");
  EXPECT_EQ(Multilingual::GetString("OnlyEnglish"), QString());
  // German is loaded again so that its table is really there when the switch to English has to
  // drop it.
  Multilingual::Initialize(root, "02 de");
  Multilingual::Initialize(root, "01 en");
  EXPECT_EQ(Multilingual::GetString("OnlyGerman"), QString()) << "the German table does not stay behind English";
}

TEST(Multilingual, TextsInEveryLanguageGathersEachKeyFromEveryTable) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir root(dir.path());
  // Label is traced through two tables: German is current and comes first, where "label: E-Mail"
  // wins over the later "Label: later line"; English then adds "Email". The order thus follows the
  // current language, not the folder numbers.
  WriteFile(root.filePath("01 en/strings.txt"), "Label: Email\nLines: a\\nb\nSame: x\n");
  WriteFile(root.filePath("02 de/strings.txt"), "label: E-Mail\nLabel: later line\nSame: x\nOnlyHere: nur hier\n");
  WriteFile(root.filePath("03 fr/strings.txt"), "// no texts of these keys\n");
  QDir().mkpath(root.filePath("04 xx"));  // no table: no language
  Multilingual::Initialize(root, "02 de");
  const QHash<QString, QStringList> texts =
      Multilingual::TextsInEveryLanguage({"Label", "Lines", "Same", "OnlyHere", "Nowhere"});
  EXPECT_EQ(texts.value("Label"), (QStringList{"E-Mail", "Email"})) << "the current table first, its first line";
  EXPECT_EQ(texts.value("Lines"), QStringList{"a\nb"}) << "\\n is a line end, as GetString gives it";
  EXPECT_EQ(texts.value("Same"), QStringList{"x"}) << "each text once";
  EXPECT_EQ(texts.value("OnlyHere"), QStringList{"nur hier"});
  // A key found nowhere still has its entry. This needs contains(), because value() returns an
  // empty list for an absent key too.
  EXPECT_TRUE(texts.contains("Nowhere"));
  EXPECT_TRUE(texts.value("Nowhere").isEmpty());
}

TEST(Multilingual, InitializeWithoutAnyLanguageFails) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Neither the requested "04 it" nor the fallback "01 en" exists, and a usable German folder is
  // not taken in their place.
  WriteFile(QDir(dir.path()).filePath("02 de/strings.txt"), "Hello: Hallo");
  Multilingual::LoadLanguageText(u"Hello: stale");
  // Caught by hand instead of with EXPECT_THROW, so that the message can be compared as well.
  try {
    Multilingual::Initialize(QDir(dir.path()), "04 it");
    FAIL() << "Initialize succeeded without a usable language folder";
  } catch (const claIOException& e) {
    EXPECT_TRUE(e.Message().startsWith("Internal Language Error. The language \"04 it\" was not found"))
        << e.Message().toStdString();
  }
  // A failed Initialize leaves neither a folder nor the stale table loaded above, so a caller that
  // catches the exception has no texts to show.
  EXPECT_EQ(Multilingual::LanguageFolder(), QString());
  EXPECT_EQ(Multilingual::GetString("Hello"), QString());
}

TEST(Multilingual, SystemLanguageMapsLocalesToFolders) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QDir root(dir.path());
  // The full locale is looked up before its language alone: pt_BR has a line of its own, pt_PT has
  // none and takes the one for pt. Letter case and the choice of - or _ do not matter. The first
  // line for a language wins, so the second de is ignored, and fr_FR, which has no line at all,
  // gets "01 en".
  WriteFile(root.filePath("languages.txt"),
            "// system language: folder\nen: 01 en\nde: 02 de\npt: 04 pt\npt_BR: 05 pt-br\nde: 09 duplicate\n");
  const std::pair<QString, QString> cases[] = {
      {"de", "02 de"},       {"DE", "02 de"},       {"de_CH", "02 de"}, {"de-AT", "02 de"},
      {"pt_BR", "05 pt-br"}, {"pt-br", "05 pt-br"}, {"pt_PT", "04 pt"}, {"fr_FR", "01 en"},
  };
  for (const auto& [language, folder] : cases) {
    EXPECT_EQ(Multilingual::SystemLanguage(root, language), folder) << language.toStdString();
  }
  // Without a language given, the test cannot name the folder to expect, only that there is one.
  EXPECT_FALSE(Multilingual::SystemLanguage(root).isEmpty());

  QTemporaryDir empty;
  // With no languages.txt to read, even "de" gives the English folder.
  EXPECT_EQ(Multilingual::SystemLanguage(QDir(empty.path()), "de"), "01 en");
}

TEST(Multilingual, LanguageCodeOfAFolderName) {
  // The code is what follows the number and the blank; a region after a hyphen stays part of it.
  EXPECT_EQ(Multilingual::LanguageCode("02 de"), "de");
  EXPECT_EQ(Multilingual::LanguageCode("05 pt-br"), "pt-br");
  EXPECT_EQ(Multilingual::LanguageCode(""), "");
}

// Every key the program asks for has a text in each shipped language, so no caption comes out empty.
TEST(Multilingual, ShippedLanguagesHoldEveryKey) {
  QStringList keys = {"ButtonOK",         "ButtonCancel",  "AppErrorMessage", "ProjectLoadException",
                      "ProjectSaveException", "AppOpenHigerVersionError", "LoadingFile"};
  // Menu keys come from the program's own list, so a new menu entry is checked without a change
  // here. The keys above are kept by hand.
  for (const Multilingual::MenuCaption& c : Multilingual::MenuCaptions()) keys << c.key;
  const QDir multilingual(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  for (const QString folder : {"01 en", "02 de"}) {
    // Loaded directly and not through Initialize, which would answer a key missing in German with
    // the English text and so hide the gap.
    Multilingual::LoadLanguageFile(multilingual.filePath(folder + "/strings.txt"));
    for (const QString& key : keys) {
      EXPECT_FALSE(Multilingual::GetString(key).isEmpty()) << folder.toStdString() << ": " << key.toStdString();
    }
  }
  // Reads the shipped languages.txt, so its folder names have to match the folders beside it.
  EXPECT_EQ(Multilingual::SystemLanguage(multilingual, "de_DE"), "02 de");
  EXPECT_EQ(Multilingual::SystemLanguage(multilingual, "en_GB"), "01 en");
}

// Only a key's first line is read: a second definition is an edit that changes nothing on screen.
TEST(Multilingual, RepeatedKeysAreFoundAndNoShippedTableHasOne) {
  // A repeat is reported in the spelling of the later line (KEY after Key), and a key once,
  // however its lines are prefixed. A platform's line above the plain one is the normal way to
  // override a text and does not count; two lines of the same platform do.
  const struct {
    const char* name;
    QString text;
    QStringList repeated;
  } cases[] = {
      {"distinct keys", "A: 1\nB: 2\n", {}},
      {"a key twice", "A: 1\nB: 2\nA: 3\n", {"A"}},
      {"letter case aside", "Key: 1\nKEY: 2\n", {"KEY"}},
      {"a platform's line above its plain line", "LINUX A: 1\nA: 2\n", {}},
      {"a platform's line twice", "LINUX A: 1\nLINUX A: 2\nA: 3\n", {"A"}},
      {"commented lines are no definitions", "A: 1\n// A: 2\n/*\nA: 3\n*/\n", {}},
      {"a line without separator", "A: 1\nA 2\n", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MultilingualChecks::RepeatedKeys(c.text), c.repeated) << c.name;

  const QDir multilingual(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  for (const QString folder : {"01 en", "02 de"}) {
    QFile file(multilingual.filePath(folder + "/strings.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << folder.toStdString();
    EXPECT_EQ(MultilingualChecks::RepeatedKeys(QString::fromUtf8(file.readAll())), QStringList())
        << folder.toStdString();
  }
}

// A marker is filled at its first place only: one that a text of the program's tables names twice
// would reach the user raw, as "<!%PLACEHOLDER#2%!>" did in a warning of the build.
TEST(Multilingual, NoTextOfTheProgramsTablesNamesAPlaceholderTwice) {
  const QDir tables(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  // Takes the languages from the disk, so a newly added folder is checked as well.
  const QStringList languages = tables.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Guards the loop below: a wrong path would give an empty list, and the test would pass without
  // having read a line.
  ASSERT_GE(languages.size(), 2);
  for (const QString& language : languages) {
    QFile file(tables.filePath(language + QStringLiteral("/strings.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
      for (const QString& marker : {P1, P2, P3, P4})
        EXPECT_LE(line.count(marker), 1) << language.toStdString() << ": " << line.left(60).toStdString();
  }
}

// A count's word agrees with it in the table's own text: "<!%PLURAL#n|one|other%!>" by argument n.
TEST(Multilingual, ACountsWordAgreesWithTheCount) {
  const QString files = QStringLiteral("<!%PLURAL#1|file|files%!>");
  struct Case {
    const char* name;
    QString value;
    QStringList args;
    QString expected;
  };
  // Only an argument that is exactly "1" takes the first form; "0" and "1,001" take the second,
  // although the latter begins with a 1. The number after # names the argument to count by, not a
  // position, so a choice may stand before its marker or use another argument than its neighbour.
  // Choices are settled before arguments go in, which is why one inside an argument stays plain
  // text.
  const Case cases[] = {
      {"one", P1 + " " + files, {"1"}, "1 file"},
      {"none", P1 + " " + files, {"0"}, "0 files"},
      {"many, as the locale writes them", P1 + " " + files, {"1,001"}, "1,001 files"},
      {"each by its own count", P1 + " <!%PLURAL#1|is|are%!> new, " + P2 + " <!%PLURAL#2|is|are%!> gone", {"1", "3"},
       "1 is new, 3 are gone"},
      {"a form may be empty", "page<!%PLURAL#1||s%!> " + P1, {"2"}, "pages 2"},
      {"an argument's text is never a choice", "<" + P1 + ">", {"<!%PLURAL#1|a|b%!>"}, "<<!%PLURAL#1|a|b%!>>"},
      // Bad input in a table stays as written rather than losing text.
      {"bad input: no end", "x <!%PLURAL#1|a|b", {"1"}, "x <!%PLURAL#1|a|b"},
      {"bad input: one form only", "x <!%PLURAL#1|a%!>", {"1"}, "x <!%PLURAL#1|a%!>"},
      {"bad input: no argument number", "x <!%PLURAL#9|a|b%!> " + P1, {"1"}, "x <!%PLURAL#9|a|b%!> 1"},
  };
  for (const Case& c : cases) {
    Multilingual::LoadLanguageText(QString(QStringLiteral("Key: ") + c.value));
    const QStringList a = c.args + QStringList{"", "", "", ""};
    EXPECT_EQ(Multilingual::GetString("Key", a[0], a[1], a[2], a[3]), c.expected) << c.name;
  }
}

// No text of the program's tables puts a count right before a plural word: "1 files" and
// "1 Dateien" cannot be said.
TEST(Multilingual, NoCountOfTheProgramsTablesSaysOneWithAPluralWord) {
  const QDir tables(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual"));
  // Matches a marker, one blank and a plural word, as in "#1 files". A text that leaves the word
  // to a PLURAL choice passes, because "<" follows the blank there.
  static const QRegularExpression countBeforePlural(
      QStringLiteral("<!%PLACEHOLDER#\\d%!> (files|folders|pages|entries|Dateien|Ordner|Seiten|Einträge)\\b"));
  for (const QString& language : tables.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile file(tables.filePath(language + QStringLiteral("/strings.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << language.toStdString();
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      // The site's scripts fill their texts themselves, and these counts are never one.
      if (line.startsWith(QStringLiteral("SiteScript")) || line.startsWith(QStringLiteral("FormUploadsMoreThanServer")) ||
          line.startsWith(QStringLiteral("PublishFolderListingPartial")))
        continue;
      EXPECT_FALSE(line.contains(countBeforePlural)) << language.toStdString() << ": " << line.left(100).toStdString();
    }
    // The texts that count files and pages, with a count of one, in the language's own words.
    Multilingual::LoadLanguageFile(tables.filePath(language + QStringLiteral("/strings.txt")));
    // Every count is given as 1, so each choice must take its singular. The third text has its
    // count in the second argument, after the name.
    const QString one = Multilingual::GetString(QStringLiteral("PublishCheckServerFound"), QStringLiteral("1"), QStringLiteral("1")) +
                        Multilingual::GetString(QStringLiteral("PublishCheckServerAlsoChanged"), QStringLiteral("1")) +
                        Multilingual::GetString(QStringLiteral("CleanPagesDocumentLine"), QStringLiteral("Site"), QStringLiteral("1"));
    // The leading \b keeps the 1 a number of its own: "21 files" would not match.
    static const QRegularExpression onePlural(QStringLiteral("\\b1 (files|pages|Dateien|Seiten)\\b"));
    EXPECT_FALSE(one.contains(onePlural)) << language.toStdString() << ": " << one.toStdString();
    // GetString leaves a malformed choice as written, so the word PLURAL in the result means that
    // the table's text has a broken one.
    EXPECT_FALSE(one.contains(QStringLiteral("PLURAL"))) << one.toStdString();
  }
  // The loop leaves the last folder's table loaded for the whole process; English is put back for
  // whatever runs next.
  Multilingual::LoadLanguageFile(tables.filePath(QStringLiteral("01 en/strings.txt")));
}
