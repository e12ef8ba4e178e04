// The web fonts a project embeds: what keeps their files at save, the @font-face rules of a build,
// the dialog's value round trip and the activation that lets the editor draw with them.
#include "core/MediaTestSupport.h"
#include "core/claFontTestSupport.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claEmbeddedFontsDialog.h"
#include "claFontActivation.h"
#include "claFontList.h"
#include "claMedia.h"
#include "claProject.h"
#include "claPropertyRows.h"
#include "claTextFile.h"
#include "claUsedMedia.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

namespace {
// Ends in a slash because the tests append the bare file name to it.
const QString kFonts = QStringLiteral(SOLVANTO_TESTS_DIR "/integration/fonts/");

// A file that cannot be opened reads as empty bytes, so a missing output file fails the comparison
// with its expected content instead of stopping the test.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the third field of a value line, the media ids parted by single spaces: Ids({3, 4}) gives
// "3 4". An empty list gives an empty field.
QString Ids(std::initializer_list<qint64> keys) {
  QStringList list;
  for (qint64 k : keys) list << QString::number(k);
  return list.join(u' ');
}

// Gives each test a project, a scripted font UI and a temporary folder of its own. The value under
// test is one string: faces are parted by a carriage return, and each face is family, tab, style,
// tab, media ids. Style 0 is regular, 1 bold, 2 italic and 3 bold italic.
class EmbeddedFonts : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    // The property row test compares captions with English literals, so the English texts must be
    // loaded first.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    auto ui = std::make_unique<claScriptedFontUi>();
    // The raw pointer is taken before the move, which leaves the unique_ptr empty. Tests set their
    // scripts and read the call counters through it while Install holds the object.
    Ui = ui.get();
    mPreviousUi = claFontUi::Install(std::move(ui));
    ASSERT_TRUE(temp.isValid());
  }
  void TearDown() override {
    // Scripts set by a test capture its local variables by reference, so the scripted UI has to be
    // out of use once the test body has ended. Ui must not be used after this line.
    claFontUi::Install(std::move(mPreviousUi));
    MediaTest::TearDown();
  }
  // Writes the raw string only. Tests that need the family list or the activation call
  // UpdateFontNames or CallLoaded afterwards.
  void SetValue(const QString& value) { project.Dyn().Assign(u"EmbeddedFonts", value); }
  QString Value() { return project.Dyn().GetString(u"EmbeddedFonts"); }
  // Returns the key of the new media entry, the number that a value line lists as a file.
  qint64 Add(const QString& name, const QByteArray& bytes) { return AddEntry(project.Media(), name, bytes); }
  QString Out() const { return temp.path() + QStringLiteral("/out"); }

  claProject project;
  claScriptedFontUi* Ui = nullptr;
  QTemporaryDir temp;

 private:
  std::shared_ptr<claFontUi> mPreviousUi;
};
}  // namespace

// Regression: the font files were not counted, so every save's clean-up deleted them.
TEST_F(EmbeddedFonts, SaveCleanUpKeepsTheFilesOfTheValueAndOfTheOpenDialog) {
  const qint64 regular = Add(QStringLiteral("a.woff2"), "regular");
  const qint64 bold = Add(QStringLiteral("b.ttf"), "bold");
  const qint64 held = Add(QStringLiteral("c.woff"), "held by the dialog");
  const qint64 unused = Add(QStringLiteral("d.woff"), "nobody");
  SetValue("Meadow\t0\t" + Ids({regular}) + "\rMeadow\t1\t" + Ids({bold}));
  // The id held is in neither line of the value, so this list alone keeps it through the clean-up.
  // The id unused is in neither place and has to go.
  project.EmbeddedFonts().TempMediaId = {held};
  project.Media().DeleteNotUsedMedia();
  EXPECT_TRUE(project.Media().HasEntry(regular));
  EXPECT_TRUE(project.Media().HasEntry(bold));
  EXPECT_TRUE(project.Media().HasEntry(held));
  EXPECT_FALSE(project.Media().HasEntry(unused));
}

TEST_F(EmbeddedFonts, UseMediaCountsEveryIdByTheReadingRules) {
  // Ids are counted per mention, not once per project: in the second case 3 is counted once and 4
  // twice, once for each line. A fraction is cut, so 5.9 counts as 5. Zero and text must not turn
  // up as a use of key 0. In the last case line A has no file field, and 7 reaches two through
  // line B and the open dialog's list.
  struct Case {
    const char* name;
    QString value;
    QList<qint64> temp;
    QList<std::pair<qint64, qint64>> counts;  // key, expected count
  } cases[] = {
      {"empty value", QString(), {}, {{1, 0}}},
      {"two lines share an id", "A\t0\t3 4\rA\t1\t4", {}, {{3, 1}, {4, 2}}},
      {"empty file field", "A\t0\t", {}, {{1, 0}}},
      {"zero, negative, text and fraction", "A\t0\t0 -2 x 5.9", {}, {{5, 1}, {0, 0}}},
      {"missing fields and trailing CR", "A\rB\t2\t7\r", {7}, {{7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(c.value);
    project.EmbeddedFonts().TempMediaId = c.temp;
    // A new counter for each case, since CallUseMedia adds to what the counter already holds.
    claUsedMedia used;
    project.EmbeddedFonts().CallUseMedia(&used);
    for (const auto& [key, count] : c.counts) EXPECT_EQ(used.GetCounter(key), count) << key;
  }
}

TEST_F(EmbeddedFonts, PropertyRowIsAButtonThatRunsTheDialog) {
  claPropertyRows rows;
  project.EmbeddedFonts().CallBuildProperties(&rows, false);
  ASSERT_EQ(rows.Count(), 1);
  EXPECT_EQ(rows[0].kind, claPropertyRow::Kind::EmbeddedFontsButton);
  EXPECT_EQ(rows[0].part, &project.EmbeddedFonts());
  EXPECT_EQ(rows[0].caption, QStringLiteral("Web Fonts"));
  EXPECT_EQ(rows[0].buttonCaption, QStringLiteral("Choose..."));
  int runs = 0;
  // The comma expression counts the call and then answers false, which is Cancel. The row's action
  // has to pass that answer on.
  Ui->EmbeddedFontsScript = [&](claEmbeddedFontsDialog&) { return ++runs, false; };
  EXPECT_FALSE(rows[0].action());
  EXPECT_EQ(runs, 1);
}

// Cancel stores nothing and, like OK, ends the dialog's hold on its imports.
TEST_F(EmbeddedFonts, EditStoresOnOkOnlyAndClearsTheDialogsImports) {
  const qint64 file = Add(QStringLiteral("a.woff"), "a");
  SetValue("A\t0\t" + Ids({file}));
  // The script runs inside Edit in place of a user at the dialog, and its return value stands for
  // the button: true is OK, false is Cancel.
  Ui->EmbeddedFontsScript = [&](claEmbeddedFontsDialog& d) {
    EXPECT_EQ(d.Faces().size(), 1);
    // A real change before the Cancel, so that a value stored by mistake would show style 3
    // instead of 0.
    d.SetStyle(d.Faces()[0].row, 3);
    // Stands in for imports made while the dialog is open. The check after Edit proves that Edit
    // itself empties the list.
    project.EmbeddedFonts().TempMediaId = {file, 9};
    return false;
  };
  EXPECT_FALSE(project.EmbeddedFonts().Edit());
  EXPECT_EQ(Value(), "A\t0\t" + Ids({file}));
  EXPECT_TRUE(project.EmbeddedFonts().TempMediaId.isEmpty());

  Ui->EmbeddedFontsScript = [&](claEmbeddedFontsDialog& d) {
    d.SetStyle(d.Faces()[0].row, 3);
    d.AddFace(QStringLiteral("B"));
    project.EmbeddedFonts().TempMediaId = {9};
    return true;
  };
  EXPECT_TRUE(project.EmbeddedFonts().Edit());
  // The new face B has style 0 and no files, and its line still ends in a tab, so the empty file
  // field stays in place.
  EXPECT_EQ(Value(), "A\t3\t" + Ids({file}) + "\rB\t0\t");
  EXPECT_TRUE(project.EmbeddedFonts().TempMediaId.isEmpty());
  // The test does not call UpdateFontNames, so the new family list comes from Edit.
  EXPECT_EQ(project.EmbeddedFonts().FontName(), QStringList({"A", "B"}));
}

// --- The stylesheet rules ---------------------------------------------------------------------

class EmbeddedFontsExport : public EmbeddedFonts {
 protected:
  // Returns the rules as text and, as a side effect, writes the files they name to the site's
  // media folder. Failures are collected in site.Errors().
  QString Export(claCreateWebsite& site) { return project.EmbeddedFonts().Export(site); }
};

TEST_F(EmbeddedFontsExport, WorkedExampleWithThePercentEncodedSvgFragment) {
  const qint64 woff2 = Add(QStringLiteral("meadow-regular.woff2"), "w2");
  const qint64 woff = Add(QStringLiteral("meadow-regular.woff"), "w1");
  const qint64 eot = Add(QStringLiteral("meadow-regular.eot"), "eo");
  const qint64 ttf = Add(QStringLiteral("meadow-bold.ttf"), "tt");
  const qint64 svg = Add(QStringLiteral("meadow-bold.svg"), "sv");
  // The first face shows the eot treatment: a src line of its own, then a second src that lists
  // the file again with ?#iefix. The order matters, because in CSS a later src replaces an earlier
  // one in browsers that can read the list. The second face shows the svg address, whose fragment
  // is the family name with the space written as %20.
  SetValue("Meadow Sans\t0\t" + Ids({eot, woff2, woff}) + "\rMeadow Sans\t1\t" + Ids({ttf, svg}));
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  // The addresses start with ../media/ because a browser resolves them against the folder of the
  // stylesheet, not of the page.
  EXPECT_EQ(Export(site),
            "@font-face{\n"
            "\tfont-family:'Meadow Sans';\n"
            "\tfont-style:normal;\n"
            "\tfont-weight:normal;\n"
            "\tsrc:url('../media/meadow-regular.eot');\n"
            "\tsrc:local('Meadow Sans'),local('Meadow Sans-Regular'),\n"
            "\turl('../media/meadow-regular.eot?#iefix') format('embedded-opentype'),\n"
            "\turl('../media/meadow-regular.woff2') format('woff2'),\n"
            "\turl('../media/meadow-regular.woff') format('woff');\n"
            "}\n"
            "@font-face{\n"
            "\tfont-family:'Meadow Sans';\n"
            "\tfont-style:normal;\n"
            "\tfont-weight:bold;\n"
            "\tsrc:local('Meadow Sans Bold'),local('Meadow Sans-Bold'),\n"
            "\turl('../media/meadow-bold.ttf') format('truetype'),\n"
            "\turl('../media/meadow-bold.svg#Meadow%20Sans') format('svg');\n"
            "}\n");
  EXPECT_TRUE(site.Errors().isEmpty());
  // The files must arrive with their bytes unchanged and under the names the rules use.
  for (const auto& [name, bytes] : {std::pair{"meadow-regular.eot", "eo"}, {"meadow-regular.woff2", "w2"},
                                    {"meadow-regular.woff", "w1"}, {"meadow-bold.ttf", "tt"}, {"meadow-bold.svg", "sv"}})
    EXPECT_EQ(ReadAll(Out() + "/media/" + name), QByteArray(bytes)) << name;
}

TEST_F(EmbeddedFontsExport, RulesByStyleTypeAndBadInput) {
  const qint64 eot1 = Add(QStringLiteral("f1.eot"), "e1");
  const qint64 eot2 = Add(QStringLiteral("f2.eot"), "e2");
  const qint64 woffA = Add(QStringLiteral("f3.woff"), "wa");
  const qint64 woffB = Add(QStringLiteral("f4.woff"), "wb");
  const qint64 otf = Add(QStringLiteral("f5.otf"), "ot");
  const qint64 ttc = Add(QStringLiteral("f6.ttc"), "tc");
  const qint64 svg = Add(QStringLiteral("f7.svg"), "sv");
  // With style 7 the font-style and font-weight lines are left out, and both local() names shrink
  // to the bare family. Each eot gets its own src line, but only the first one enters the list. Of
  // two woff files the one listed first wins, so f4.woff is named and f3.woff is not. Types
  // without a special name, such as ttc and otf, use their extension as the format.
  struct Case {
    const char* name;
    QString line;
    // In the family with special characters, the quoted CSS string escapes the apostrophe and the
    // backslash with a backslash and drops the line break. The svg fragment percent-encodes the
    // same name instead: %27, %5C and %7D.
    QString rule;
    // One error is expected for each id without an entry: 41 and 42 give two, while the woff
    // between them still gets its url.
    int errors;
  } cases[] = {
      {"regular without files", "F\t0\t",
       "@font-face{\n\tfont-family:'F';\n\tfont-style:normal;\n\tfont-weight:normal;\n"
       "\tsrc:local('F'),local('F-Regular');\n}\n", 0},
      {"bold", "F\t1\t", "@font-face{\n\tfont-family:'F';\n\tfont-style:normal;\n\tfont-weight:bold;\n"
       "\tsrc:local('F Bold'),local('F-Bold');\n}\n", 0},
      {"italic", "F\t2\t", "@font-face{\n\tfont-family:'F';\n\tfont-style:italic;\n\tfont-weight:normal;\n"
       "\tsrc:local('F Italic'),local('F-Italic');\n}\n", 0},
      {"bold italic", "F\t3\t", "@font-face{\n\tfont-family:'F';\n\tfont-style:italic;\n\tfont-weight:bold;\n"
       "\tsrc:local('F Bold Italic'),local('F-BoldItalic');\n}\n", 0},
      {"style 7 has no style lines", "F\t7\t" + Ids({woffA}),
       "@font-face{\n\tfont-family:'F';\n\tsrc:local('F'),local('F'),\n\turl('../media/f3.woff') format('woff');\n}\n",
       0},
      {"two eot files, two woff files", "F\t0\t" + Ids({eot1, woffB, eot2, woffA}),
       "@font-face{\n\tfont-family:'F';\n\tfont-style:normal;\n\tfont-weight:normal;\n"
       "\tsrc:url('../media/f1.eot');\n\tsrc:url('../media/f2.eot');\n"
       "\tsrc:local('F'),local('F-Regular'),\n\turl('../media/f1.eot?#iefix') format('embedded-opentype'),\n"
       "\turl('../media/f4.woff') format('woff');\n}\n", 0},
      {"other types keep their order", "F\t0\t" + Ids({ttc, otf}),
       "@font-face{\n\tfont-family:'F';\n\tfont-style:normal;\n\tfont-weight:normal;\n"
       "\tsrc:local('F'),local('F-Regular'),\n\turl('../media/f6.ttc') format('ttc'),\n"
       "\turl('../media/f5.otf') format('otf');\n}\n", 0},
      {"missing ids get no url and an error", "F\t0\t" + Ids({41, woffA, 42}),
       "@font-face{\n\tfont-family:'F';\n\tfont-style:normal;\n\tfont-weight:normal;\n"
       "\tsrc:local('F'),local('F-Regular'),\n\turl('../media/f3.woff') format('woff');\n}\n", 2},
      {"apostrophe, backslash and line break in the family", "O'Br\\ien\n}x\t0\t" + Ids({svg}),
       "@font-face{\n\tfont-family:'O\\'Br\\\\ien}x';\n\tfont-style:normal;\n\tfont-weight:normal;\n"
       "\tsrc:local('O\\'Br\\\\ien}x'),local('O\\'Br\\\\ien}x-Regular'),\n"
       "\turl('../media/f7.svg#O%27Br%5Cien%7Dx') format('svg');\n}\n", 0},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetValue(c.line);
    // Each case builds into its own folder, out1, out2 and so on. In a shared folder, files left
    // by an earlier case would fail the check below that each file is named in the rule.
    const QString folder = Out() + QString::number(++run);
    claCreateWebsite site(&project, folder, BuildKind::Export);
    const QString css = Export(site);
    EXPECT_EQ(css, c.rule);
    EXPECT_EQ(site.Errors().size(), c.errors) << site.Errors().join(u'\n').toStdString();
    // An empty url would make the browser request the stylesheet's own address as a font.
    EXPECT_FALSE(css.contains(u"url('')"));
    // Only the files a rule names are written: the second woff of a face is not.
    for (const QString& name : QDir(folder + "/media").entryList(QDir::Files))
      EXPECT_TRUE(css.contains("/media/" + name)) << name.toStdString();
  }
}

// The media entry exists but no face names it, so being in the project's media is not enough to be
// exported.
TEST_F(EmbeddedFontsExport, NoFacesNoRulesNoFiles) {
  Add(QStringLiteral("a.woff"), "a");
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  EXPECT_EQ(Export(site), QString());
  EXPECT_FALSE(QFile::exists(Out() + "/media/a.woff"));
}

// A file that cannot be written is a build error, and the rule does not name it.
TEST_F(EmbeddedFontsExport, UnwritableFileGetsNoUrlAndABuildError) {
  const qint64 woff = Add(QStringLiteral("blocked.woff"), "b");
  const qint64 ttf = Add(QStringLiteral("fine.ttf"), "f");
  SetValue("F\t0\t" + Ids({woff, ttf}));
  claCreateWebsite site(&project, Out(), BuildKind::Export);
  // A folder where the file goes: no write can replace it, whoever runs the test.
  ASSERT_TRUE(QDir().mkpath(site.GetMediaFolder() + "/blocked.woff/inside"));
  // The failed woff must cost only its own url: the ttf of the same face is still written and
  // named.
  const QString css = Export(site);
  EXPECT_FALSE(css.contains(u"blocked.woff")) << css.toStdString();
  EXPECT_TRUE(css.contains(u"url('../media/fine.ttf') format('truetype')")) << css.toStdString();
  EXPECT_EQ(site.Errors().size(), 1);
  // The failure is reported through the site's error list alone, without a message to the user.
  EXPECT_TRUE(TestUserInterface().Messages().isEmpty());
}

// --- The dialog's value ------------------------------------------------------------------------

TEST_F(EmbeddedFonts, DialogValueRoundTrip) {
  // The output is the cleaned form of the input. Style 1.9 is cut to 1 and text becomes 0, but 7
  // is kept although it names no style. A line without a family disappears together with its files
  // 4 and 6. The test adds no media entries, so ids must survive the round trip even when nothing
  // stands behind them.
  struct Case {
    const char* name;
    QString in;
    QString out;
    int faces;
  } cases[] = {
      {"empty", "", "", 0},
      {"trailing CR gives no face", "A\t1\t3 5\r", "A\t1\t3 5", 1},
      {"face without files", "A\t0\t", "A\t0\t", 1},
      {"empty family is dropped", "\t1\t4 6\rB\t0\t", "B\t0\t", 1},
      {"style 7 and 1.9 and text", "A\t7\t\rB\t1.9\t\rC\tx\t", "A\t7\t\rB\t1\t\rC\t0\t", 3},
      {"two faces", "A\t1\t3 5\rB\t0\t", "A\t1\t3 5\rB\t0\t", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claEmbeddedFontsDialog d(&project.Media(), &project.EmbeddedFonts());
    d.SetEmbeddedFonts(c.in);
    // Counted before the value is written back: the line with the empty family is already dropped
    // on reading.
    EXPECT_EQ(d.Faces().size(), c.faces);
    EXPECT_EQ(d.FaceSelected(), c.faces > 0);  // the first face is selected
    EXPECT_EQ(d.GetEmbeddedFonts(), c.out);
  }
}

TEST_F(EmbeddedFonts, DialogEnableRules) {
  claEmbeddedFontsDialog d(&project.Media(), &project.EmbeddedFonts());
  d.SetEmbeddedFonts("A\t0\t1 2\rB\t0\t");
  // A row is a handle for a face, not its position; selecting, restyling and moving all take it.
  const qint64 a = d.Faces()[0].row, b = d.Faces()[1].row;
  EXPECT_TRUE(d.RemoveFontEnabled() && d.FileListEnabled() && d.AddFileEnabled());
  EXPECT_FALSE(d.RemoveFileEnabled());
  // Files are selected by position in the list, not by media id: position 1 is the file with id 2.
  d.SelectFiles({1});
  EXPECT_TRUE(d.RemoveFileEnabled());
  // No face, two faces and the entry row. Without exactly one real face selected there is no file
  // list to show or change.
  for (const QList<qint64>& selection : {QList<qint64>{}, QList<qint64>{a, b},
                                         QList<qint64>{claEmbeddedFontsDialog::kEntryRow}}) {
    d.SelectFaces(selection);
    EXPECT_FALSE(d.RemoveFontEnabled() || d.FileListEnabled() || d.AddFileEnabled() || d.RemoveFileEnabled());
    EXPECT_TRUE(d.Files().isEmpty());
  }
}

// The shown files go back to the face they were read from, whatever moved in between.
TEST_F(EmbeddedFonts, DialogWritesFilesBackToTheShownFaceAfterMovesAndRemovals) {
  claEmbeddedFontsDialog d(&project.Media(), &project.EmbeddedFonts());
  d.SetEmbeddedFonts("A\t0\t1\rB\t0\t2\rC\t0\t3");
  // The handles are taken once and used after faces have moved and gone, so they must stay valid
  // through both.
  const qint64 a = d.Faces()[0].row, b = d.Faces()[1].row, c = d.Faces()[2].row;
  d.SelectFaces({b});
  d.SelectFiles({0});
  d.RemoveSelectedFiles();  // B has no file now
  // The order is now B, A, C, and emptying A leaves B, C. Position 1, where B stood when its files
  // were read, then belongs to C. Writing the shown list back by position would wipe C's file 3
  // and leave B with its removed file 2.
  d.MoveFace(b, 0);         // dragged to the top while shown
  d.SetFamily(a, QString());  // A emptied: removed
  d.SelectFaces({c});
  EXPECT_EQ(d.GetEmbeddedFonts(), "B\t0\t\rC\t0\t3");

  d.SelectFaces({c});
  d.RemoveSelectedFiles();
  d.SelectFiles({0});
  d.RemoveSelectedFiles();
  d.SelectFaces({b});
  d.RemoveSelectedFaces();  // the shown face goes; C is selected and shown
  EXPECT_EQ(d.ShownFace(), c);
  EXPECT_EQ(d.GetEmbeddedFonts(), "C\t0\t");
}

TEST_F(EmbeddedFonts, DialogRemovesFilesAndSelectsTheRowBefore) {
  claEmbeddedFontsDialog d(&project.Media(), &project.EmbeddedFonts());
  d.SetEmbeddedFonts("A\t0\t10 11 12 13 14");
  // Positions 2 and 4 hold the ids 12 and 14. The selection then moves to row 1, the one before
  // the first removed row.
  d.SelectFiles({2, 4});
  d.RemoveSelectedFiles();
  EXPECT_EQ(d.Files(), QList<qint64>({10, 11, 13}));
  EXPECT_EQ(d.SelectedFiles(), QList<int>({1}));
  // Nothing stands before row 0, so the selection stays at 0, which now holds 11.
  d.SelectFiles({0});
  d.RemoveSelectedFiles();
  EXPECT_EQ(d.SelectedFiles(), QList<int>({0}));
}

TEST_F(EmbeddedFonts, DialogImportsFilesAndHoldsThemUntilClosed) {
  const qint64 stored = Add(QStringLiteral("old.woff"), "old");
  SetValue("A\t0\t" + Ids({stored}) + "\rB\t0\t");
  claEmbeddedFontsDialog d(&project.Media(), &project.EmbeddedFonts());
  d.SetEmbeddedFonts(Value());
  // Selects B, since added files go to the shown face and the dialog starts with the first one.
  d.SelectFaces({d.Faces()[1].row});
  // A copy under another name, which FileName has to report below.
  const QString font = WriteFile(QStringLiteral("Test.ttf"), ReadAll(kFonts + "SolvantoTestSans.ttf"));
  d.AddFiles({font, font});
  ASSERT_EQ(d.Files().size(), 2);
  EXPECT_EQ(d.Files()[0], d.Files()[1]);  // the same content: the same entry, listed twice
  EXPECT_EQ(d.SelectedFiles(), QList<int>({0, 1}));
  // The dialog also holds the file of A, a face that is not shown, and not just the new import.
  EXPECT_TRUE(project.EmbeddedFonts().TempMediaId.contains(stored));
  EXPECT_TRUE(project.EmbeddedFonts().TempMediaId.contains(d.Files()[0]));
  // While the dialog is open, a clean-up keeps the import the value does not name yet.
  project.Media().DeleteNotUsedMedia();
  EXPECT_TRUE(project.Media().HasEntry(d.Files()[0]));
  EXPECT_EQ(d.FileName(0), QStringLiteral("Test.ttf"));

  // A stop in the import lists none of the call's files.
  Dialogs().import = [](claMediaImportDialog&) { return claMediaImportDialog::Button::Stop; };
  d.AddFiles({WriteFile(QStringLiteral("x.woff"), "x"), WriteFile(QStringLiteral("y.woff"), "y")});
  EXPECT_EQ(d.Files().size(), 2);
}

TEST_F(EmbeddedFonts, FontFilesOfAFolder) {
  QTemporaryDir dir;
  // A hidden file and a .txt are left out, while the extension matches in any letter case, as in
  // d.WOFF2.
  for (const char* name : {".hidden.ttf", "a.ttf", "b.svg", "c.txt", "d.WOFF2"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // A folder that is named like a font file must not be listed, and neither is the subfolder above
  // it.
  ASSERT_TRUE(QDir(dir.path()).mkpath("sub/e.ttf"));
  QStringList names;
  for (const QString& path : claEmbeddedFontsDialog::FontFilesOfFolder(dir.path())) names << QFileInfo(path).fileName();
  EXPECT_EQ(names, QStringList({"a.ttf", "b.svg", "d.WOFF2"}));
}

// --- Activation --------------------------------------------------------------------------------

TEST_F(EmbeddedFonts, FontNamesAreTheDistinctFamiliesAndWebOnlyFilesActivateNothing) {
  const qint64 woff = Add(QStringLiteral("a.woff2"), "not a font");
  // Families are compared without regard to letter case and the first spelling is kept, so Meadow
  // and MEADOW give one name.
  SetValue("Meadow\t0\t" + Ids({woff}) + "\rMEADOW\t1\t\rOther\t0\t");
  // The count is kept for the whole process and other tests raise it, so it is compared with its
  // earlier value and not with zero.
  const qint64 before = claFontActivation::AddedFiles();
  project.EmbeddedFonts().UpdateFontNames();
  EXPECT_EQ(project.EmbeddedFonts().FontName(), QStringList({"Meadow", "Other"}));
  EXPECT_EQ(claFontActivation::AddedFiles(), before);
  EXPECT_EQ(Ui->ClearBufferCalls, 0);
}

// Two different fonts under one file name, in two projects, both activate: files are named by
// content. The editor is asked to draw anew.
TEST_F(EmbeddedFonts, ActivationLetsTheEditorDrawWithTheFamily) {
  const qint64 regular = Add(QStringLiteral("font.ttf"), ReadAll(kFonts + "SolvantoTestSans.ttf"));
  SetValue("Meadow Sans\t0\t" + Ids({regular}));
  project.EmbeddedFonts().UpdateFontNames();
  // The project calls the family Meadow Sans, but the file itself carries the name Solvanto Test
  // Sans. ActivatedFont maps the first to the second, the name Qt knows the font by.
  ASSERT_EQ(claFontList::ActivatedFont(QStringLiteral("Meadow Sans")), QStringLiteral("Solvanto Test Sans"));
  EXPECT_EQ(Ui->ClearBufferCalls, 1);
  // exactMatch is false when Qt falls back to another font, so this proves that the file really
  // reached the font database.
  EXPECT_TRUE(QFontInfo(QFont(QStringLiteral("Solvanto Test Sans"))).exactMatch());

  claProject other;
  AddEntry(other.Media(), QStringLiteral("font.ttf"), ReadAll(kFonts + "SolvantoTestSans-Bold.ttf"));
  // The last 1 is the media id: it relies on the first entry of a new project getting key 1.
  other.Dyn().Assign(u"EmbeddedFonts", QStringLiteral("Heavy\t1\t1"));
  other.EmbeddedFonts().UpdateFontNames();
  EXPECT_EQ(claFontList::ActivatedFont(QStringLiteral("Heavy")), QStringLiteral("Solvanto Test Sans"));
  // The bold file is a face of its own, not a stand-in for the regular one.
  EXPECT_TRUE(QFontDatabase::styles(QStringLiteral("Solvanto Test Sans")).contains(QStringLiteral("Bold")))
      << QFontDatabase::styles(QStringLiteral("Solvanto Test Sans")).join(u',').toStdString();

  // Again in the same run: nothing is added twice.
  const qint64 added = claFontActivation::AddedFiles();
  project.EmbeddedFonts().UpdateFontNames();
  other.EmbeddedFonts().UpdateFontNames();
  EXPECT_EQ(claFontActivation::AddedFiles(), added);
}

// A project loads on a job thread; the font database is the main thread's.
TEST_F(EmbeddedFonts, LoadOnAWorkerQueuesTheActivationToTheMainThread) {
  QByteArray bytes = ReadAll(kFonts + "SolvantoTestSans.ttf");
  bytes.append("worker");  // other content than the other tests' file: a file of its own
  Add(QStringLiteral("w.ttf"), bytes);
  // Names the entry added above by its literal key 1, the first in this project.
  SetValue("Worker Face\t0\t1");
  const qint64 before = claFontActivation::AddedFiles();
  // The lambda borrows the test's project by reference, so the test has to wait for the thread
  // before it uses the project again.
  QThread* worker = QThread::create([&] { project.EmbeddedFonts().CallLoaded(); });
  worker->start();
  ASSERT_TRUE(worker->wait(10000));
  // QThread::create leaves the object to its caller, and it may be deleted only after the thread
  // has finished.
  delete worker;
  EXPECT_EQ(claFontActivation::AddedFiles(), before);  // nothing ran on the worker
  EXPECT_FALSE(claFontList::ActivatedFont(QStringLiteral("Worker Face")));
  // The test body runs on the main thread, so the queued activation can run only when its events
  // are processed here.
  QCoreApplication::processEvents();
  EXPECT_EQ(claFontActivation::AddedFiles(), before + 1);
  EXPECT_EQ(claFontList::ActivatedFont(QStringLiteral("Worker Face")), QStringLiteral("Solvanto Test Sans"));
  EXPECT_EQ(Ui->ClearBufferCalls, 1);
}
