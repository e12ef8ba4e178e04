#include "StyledTextFixture.h"
#include "claColor.h"
#include "claFont.h"

#include <QRandomGenerator>
#include <limits>

namespace {
const QString kDefaultFonts = QStringLiteral("Helvetica Neue\rHelvetica\rArial\rsans-serif");
}  // namespace

// A new text: one empty run, positions answered as for a text without characters.
TEST_F(StyledTextTest, NewTextHasOneEmptyRun) {
  EXPECT_EQ(text->RunCount(), 1);
  EXPECT_EQ(text->GetCharCount(), 0);
  EXPECT_EQ(text->GetStyleIdOfCharPos(0), 1);
  EXPECT_EQ(text->GetCharPosInStyle(0), 0);
  EXPECT_EQ(text->GetStyleIdOfCharPos(1), 0);
  EXPECT_EQ(text->GetText(0, 0), QString());
  EXPECT_EQ(text->GetStyledText(0, 0),
            QStringLiteral("|d~1|f~") + kDefaultFonts + QStringLiteral("|x~0|c~000000000|s~14|z~8|t~0~20~0|\\"));
  // The owner's store gets the link defaults; hover and click change the font of a new text.
  EXPECT_TRUE(owner.GetBool(u"HoverChangeFont"));
  EXPECT_TRUE(owner.GetBool(u"ActiveChangeFont"));
  EXPECT_FALSE(owner.GetBool(u"VisitedChangeFont"));
  EXPECT_EQ(text->SelectionDyn().GetInt(u"ListPadding"), 20);
  for (const QString& key : claStyledText::ChangeFlagKeys()) EXPECT_FALSE(text->SelectionChanged.value(key, true));
}

TEST_F(StyledTextTest, OwnerDefaultsDoNotOverrideStoredValues) {
  claDynamicVariables stored;
  stored.Assign(u"HoverChangeFont", false);
  claStyledText other(&stored, &project);
  EXPECT_FALSE(stored.GetBool(u"HoverChangeFont"));
}

// Positions: a boundary belongs to the earlier run, an empty run in between is never the answer,
// and the index follows text changes made through a run.
TEST_F(StyledTextTest, PositionsMapToRunsAndOffsets) {
  SetRuns({{"ab", ""}, {"", "b|"}, {"cde", "i|"}});
  // SetStyledText tidies: the empty run in between is gone, the trailing empty run stays.
  ASSERT_EQ(Texts(), (QStringList{"ab", "cde", ""}));
  struct Case {
    qint64 p, run, offset;
  } cases[] = {{-3, 1, 0}, {0, 1, 0}, {2, 1, 2}, {3, 2, 1}, {5, 2, 3}, {6, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(text->GetStyleIdOfCharPos(c.p), c.run) << c.p;
    EXPECT_EQ(text->GetCharPosInStyle(c.p), c.offset) << c.p;
  }
  text->Run(1).SetText(QStringLiteral("abcd"));
  EXPECT_EQ(text->GetCharCount(), 7);
  EXPECT_EQ(text->GetStyleIdOfCharPos(5), 2);
  EXPECT_EQ(text->GetCharPosInStyle(5), 1);
}

TEST_F(StyledTextTest, SelectionEndsAreUnordered) {
  text->SelFrom = 7;
  text->SelTo = 3;
  EXPECT_EQ(text->SelStart(), 3);
  EXPECT_EQ(text->SelLength(), 4);
}

// What the writer writes the reader reads back unchanged, for every field and hostile text.
TEST_F(StyledTextTest, RunFormatRoundTrip) {
  const QString hostile = QStringLiteral("<script>alert(\"x&y\")</script> ") + QChar(0) + QChar(0xD800) +
                          QStringLiteral(" a") + QChar(0xDC00) + QChar(0x202E) + QStringLiteral("|\\~%7C");
  const struct {
    const char* name;
    QString format;
  } cases[] = {
      {"plain", QStringLiteral("Hello|d~1|f~Georgia|x~0|c~000000000|s~14|z~8|t~0~20~0|\\")},
      {"every field",
       QStringLiteral("All|de~1|d~3|fe~1|f~Georgia\rserif|x~-2|ce~1|c~255128000|se~1|s~18|be~1|b|i|u|l|ze~1|z~12|"
                      "t~9~30~0|\\")},
      {"mixed alignment marker", QStringLiteral("m|d~0|f~A|x~0|c~000000000|s~14|z~8|t~0~20~0|\\")},
      {"link with separators",
       QStringLiteral("go|d~1|f~A|x~0|c~000000000|s~14|z~8|t~0~20~0|q~3\t1\thttp://host/%7Euser/a%7Cb%5Cc|\\")},
      {"picture list", QStringLiteral("item\r|d~2|f~A|x~5|c~001002003|s~14|z~8|t~12~25~7|\\")},
      {"paragraphs", QStringLiteral("one\r|d~1|f~A|x~0|c~000000000|s~14|z~8|t~1~20~0|\\two|d~2|f~A|x~0|c~000000000|"
                                    "s~14|z~8|t~0~20~0|\\")},
      {"worked example",
       QStringLiteral("Open Mon<$%special-i%$>Fri |d~1|fe~1|f~Georgia|x~0|ce~1|c~255128000|se~1|s~18|be~1|b|z~8|"
                      "t~0~20~0|\\see you|d~1|f~Georgia|x~0|c~000000000|s~14|z~8|t~0~20~0|\\")},
      {"hostile text", QString(hostile)
                               .replace(u'|', QStringLiteral("<$%special-i%$>"))
                               .replace(u'\\', QStringLiteral("<$%special-/%$>")) +
                           QStringLiteral("|d~1|f~A|x~0|c~000000000|s~14|z~8|t~0~20~0|\\")},
  };
  for (const auto& c : cases) {
    claStyledText t(&owner, &project);
    ASSERT_TRUE(t.SetStyledText(c.format)) << c.name;
    EXPECT_EQ(t.GetStyledText(0, t.GetCharCount()), c.format) << c.name;
  }
  claStyledText t(&owner, &project);
  ASSERT_TRUE(t.SetStyledText(cases[7].format));
  EXPECT_EQ(t.GetText(0, 0), hostile);
  ASSERT_TRUE(t.SetStyledText(cases[3].format));
  EXPECT_EQ(t.Run(1).Dyn().GetString(u"Link"), QStringLiteral("3\t1\thttp://host/~user/a|b\\c"));
}

// A text holding the format's own escapes, in any letter case, comes back as it was written: read
// as the characters they stand for, it lost them on every save, paste and undo.
TEST_F(StyledTextTest, TextHoldingTheEscapesComesBackAsWritten) {
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"bar escape", QStringLiteral("<$%special-i%$>")},
      {"backslash escape", QStringLiteral("a<$%special-/%$>b")},
      {"capitals", QStringLiteral("<$%SPECIAL-I%$> and <$%Special-/%$>")},
      {"escape of the escape", QStringLiteral("<$%special-<%$>")},
      {"escape after a less-than", QStringLiteral("<<$%special-i%$>")},
      {"escape inside an escape", QStringLiteral("<$%special-<$%special-i%$>%$>")},
      {"escape beside the characters it stands for", QStringLiteral("|<$%special-i%$>\\<$%special-/%$>|")},
      {"escapes in a row", QStringLiteral("<$%special-i%$>").repeated(3)},
      {"long s folds to s", QStringLiteral("<$%") + QChar(0x017F) + QStringLiteral("pecial-i%$>")},
      {"cut short", QStringLiteral("<$%special-i%$")},
      {"bar in the place of the letter", QStringLiteral("<$%special-|%$>")},
      {"line break inside", QStringLiteral("<$%special-\ri%$>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    claStyledText t(&owner, &project);
    t.InsertText(c.text);
    ASSERT_EQ(t.GetText(0, 0).toStdString(), c.text.toStdString());
    const QString written = t.GetStyledText(0, 0);
    claStyledText back(&owner, &project);
    ASSERT_TRUE(back.SetStyledText(written)) << written.toStdString();
    EXPECT_EQ(back.GetText(0, 0).toStdString(), c.text.toStdString()) << written.toStdString();
    // Written again, the same format: a save after a reopen changes no byte.
    EXPECT_EQ(back.GetStyledText(0, 0).toStdString(), written.toStdString());
  }
}

// What older versions wrote reads as it did: their two escapes in any letter case, and the text
// around them unchanged.
TEST_F(StyledTextTest, EscapesOfOlderFilesKeepTheirMeaning) {
  const struct {
    const char* format;
    const char* text;
  } cases[] = {
      {"a<$%special-i%$>b|\\", "a|b"},
      {"<$%SPECIAL-/%$>|\\", "\\"},
      {"<$%sPeCiAl-I%$><$%special-/%$>|\\", "|\\"},
      {"<$%special-<$%special-i%$>|\\", "<$%special-|"},
      {"<$%special-x%$>|\\", "<$%special-x%$>"},
      {"<$%special-i%$|\\", "<$%special-i%$"},
  };
  for (const auto& c : cases) {
    claStyledText t(&owner, &project);
    ASSERT_TRUE(t.SetStyledText(QString::fromUtf8(c.format))) << c.format;
    EXPECT_EQ(t.GetText(0, 0).toStdString(), c.text) << c.format;
  }
}

// Texts made of the escapes' pieces, in two runs so that pieces meet across a run boundary as a
// tidy-up joins the runs: every one writes and reads back to its characters.
TEST_F(StyledTextTest, RandomTextsOfEscapePiecesComeBackAsWritten) {
  const QStringList pieces = {QStringLiteral("<$%special-"), QStringLiteral("<$%SPECIAL-"),
                              QStringLiteral("<$%") + QChar(0x017F) + QStringLiteral("pecial-"),
                              QStringLiteral("i"), QStringLiteral("I"), QStringLiteral("/"), QStringLiteral("<"),
                              QStringLiteral("%$>"), QStringLiteral("|"), QStringLiteral("\\"),
                              QStringLiteral("~"), QStringLiteral("$"), QStringLiteral("a"), QStringLiteral("\r")};
  QRandomGenerator random(20261228);
  auto randomText = [&] {
    QString s;
    for (int n = random.bounded(12); n > 0; --n) s += pieces.at(random.bounded(pieces.size()));
    return s;
  };
  for (int round = 0; round < 2000; ++round) {
    SetRuns({{"x", ""}, {"y", random.bounded(2) ? "b|" : ""}});
    text->Run(1).SetText(randomText());
    text->Run(2).SetText(randomText());
    const QString characters = text->GetText(0, 0);
    claStyledText back(&owner, &project);
    ASSERT_TRUE(back.SetStyledText(text->GetStyledText(0, 0)));
    ASSERT_EQ(back.GetText(0, 0).toStdString(), characters.toStdString());
  }
}

TEST_F(StyledTextTest, WriterEscapesWhatTheFormatCannotCarry) {
  SetRuns({{"x", ""}});
  RunDyn(1).Assign(u"HasLink", true);
  RunDyn(1).Assign(u"Link", QStringLiteral("3\t0\thttp://host/~user/?a|b\\c"));
  RunDyn(1).Assign(u"Font", QStringLiteral("Ti~me|s\\\rserif"));
  RunDyn(1).Assign(u"Color", claColor(255, 128, 0));
  const QString written = text->GetStyledText(0, 1);
  EXPECT_TRUE(written.contains(QStringLiteral("|q~3\t0\thttp://host/%7Euser/?a%7Cb%5Cc|"))) << written.toStdString();
  EXPECT_TRUE(written.contains(QStringLiteral("|f~Times\rserif|")));
  EXPECT_TRUE(written.contains(QStringLiteral("|c~255128000|")));
  claStyledText copy(&owner, &project);
  ASSERT_TRUE(copy.SetStyledText(written));
  EXPECT_EQ(copy.Run(1).Dyn().GetString(u"Link"), QStringLiteral("3\t0\thttp://host/~user/?a|b\\c"));
  EXPECT_EQ(copy.RunCount(), 2);
}

TEST_F(StyledTextTest, UppercaseCodesAndEscapesRead) {
  ASSERT_TRUE(text->SetStyledText(QStringLiteral("A<$%SPECIAL-I%$>B|D~3|FE~1|B|T~8~5~0|Q~x|\\")));
  claDynamicVariables& d = RunDyn(1);
  EXPECT_EQ(text->Run(1).TempText, QStringLiteral("A|B"));
  EXPECT_EQ(d.GetInt(u"Alignment"), 2);
  EXPECT_TRUE(d.GetBool(u"FontEnabled"));
  EXPECT_TRUE(d.GetBool(u"Bold"));
  EXPECT_EQ(d.GetInt(u"TextType"), 8);
  EXPECT_EQ(d.GetInt(u"ListPadding"), 5);
  EXPECT_TRUE(d.GetBool(u"HasLink"));
  EXPECT_EQ(d.GetString(u"Link"), QStringLiteral("x"));
}

// Damaged input: every field read, clamped or ignored; what a run does not say keeps its default.
TEST_F(StyledTextTest, ReaderClampsAndIgnoresDamagedFields) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  const struct {
    const char* input;
    const char16_t* key;
    claValue expected;
  } cases[] = {
      {"a|\\", u"Size", qint64(14)},
      {"a|\\", u"LineSpace", qint64(8)},
      {"a|\\", u"ListPadding", qint64(20)},
      {"a|\\", u"Font", QStringLiteral("Helvetica Neue\rHelvetica\rArial\rsans-serif")},
      {"a|s~20\\", u"Size", qint64(14)},  // a field without its "|" is not read
      {"a|s~12|s~20|\\", u"Size", qint64(20)},
      {"a|s~1000000000|\\", u"Size", claFont::kMaxSize},
      {"a|s~9999999999999999999999999|\\", u"Size", claFont::kMaxSize},
      {"a|s~0|\\", u"Size", claFont::kMinSize},
      {"a|s~big|\\", u"Size", claFont::kMinSize},
      {"a|z~-50000|\\", u"LineSpace", -claFont::kMaxLineSpace},
      {"a|x~-9999999999999999999999999|\\", u"TemplateFont", -kMax},
      {"a|x~-3|\\", u"TemplateFont", qint64(-3)},
      {"a|c~999999999|\\", u"Color", claColor(255, 255, 255)},
      {"a|c~7|\\", u"Color", claColor(7, 0, 0)},
      {"a|c~12|\\", u"Color", claColor(12, 0, 0)},
      {"a|c~255000128|\\", u"Color", claColor(255, 0, 128)},
      {"a|c|\\", u"Color", claColor(0, 0, 0)},
      {"a|d~|\\", u"Alignment", qint64(-1)},
      {"a|d~0|\\", u"Alignment", qint64(-1)},
      {"a|d~2.7|\\", u"Alignment", qint64(1)},
      {"a|d~999|\\", u"Alignment", qint64(3)},
      {"a|d~-5|\\", u"Alignment", qint64(-1)},
      {"a|de~0|\\", u"AlignmentEnabled", true},
      {"a|t~3|\\", u"TextType", qint64(3)},
      {"a|t~3|\\", u"ListPadding", qint64(0)},
      {"a|t~99~20~0|\\", u"TextType", qint64(0)},
      {"a|t~-1~20~0|\\", u"TextType", qint64(0)},
      {"a|t~8~-5~0|\\", u"ListPadding", qint64(0)},
      {"a|t~8~20~-4|\\", u"ListPictureId", qint64(0)},
      {"a|t~8~20~-4|\\", u"ListHasPicture", false},
      {"a|t~12~20~5|\\", u"ListHasPicture", true},
      {"a|k~5|b|\\", u"Bold", true},
      {"a|q|\\", u"HasLink", true},
      {"a|q|\\", u"Link", QByteArray()},
      {"a|q~x~y|\\", u"Link", QStringLiteral("x")},
  };
  for (const auto& c : cases) {
    claStyledText t(&owner, &project);
    ASSERT_TRUE(t.SetStyledText(QString::fromUtf8(c.input))) << c.input;
    EXPECT_EQ(t.Run(1).Dyn().Value(c.key), c.expected) << c.input << " " << QStringView(c.key).toString().toStdString();
  }
}

TEST_F(StyledTextTest, ReaderTextRules) {
  const struct {
    QString input;
    QStringList runs;  // the runs after reading into a new text (the trailing empty one included)
  } cases[] = {
      {QStringLiteral("abc|s~20"), {}},                      // no closed run: refused
      {QStringLiteral("plain words"), {}},                   // not the run format: refused
      {QStringLiteral("ab|\\cd"), {"ab", ""}},               // a run without its "\" is lost
      {QStringLiteral("\\\\\\"), {""}},                      // empty runs only: an empty text
      {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b|\\"), {"a b", ""}},
      {QStringLiteral("no bar\\"), {"no bar", ""}},
      {QStringLiteral("x<$%special-/%$>y|\\"), {"x\\y", ""}},
  };
  for (const auto& c : cases) {
    claStyledText t(&owner, &project);
    t.InsertText(QStringLiteral("keep"));
    const bool read = t.SetStyledText(c.input);
    QStringList runs;
    for (qint64 i = 1; i <= t.RunCount(); ++i) runs << t.Run(i).TempText;
    if (c.runs.isEmpty()) {
      EXPECT_FALSE(read) << c.input.toStdString();
      EXPECT_EQ(t.GetText(0, 0), QStringLiteral("keep")) << c.input.toStdString();
    } else {
      EXPECT_TRUE(read) << c.input.toStdString();
      EXPECT_EQ(runs, c.runs) << c.input.toStdString();
    }
  }
  EXPECT_TRUE(text->SetStyledText(QString()));
  EXPECT_EQ(text->GetCharCount(), 0);
}

// Whatever the string, the reader ends, and damaged or hostile input that packs runs tightly
// cannot make the run list grow beyond a small multiple of the input.
TEST_F(StyledTextTest, ReaderSurvivesArbitraryInput) {
  QString tight;
  for (int i = 0; i < 20000; ++i) tight += (i % 2) ? QStringLiteral("a|b|\\") : QStringLiteral("a|\\");
  ASSERT_TRUE(text->SetStyledText(tight));
  EXPECT_EQ(text->GetCharCount(), 20000);
  EXPECT_LE(text->RunCount(), tight.size() / 40 + 2);
  // Equal runs in a row become one.
  ASSERT_TRUE(text->SetStyledText(QStringLiteral("a|\\").repeated(30000)));
  EXPECT_EQ(text->GetCharCount(), 30000);
  EXPECT_EQ(text->RunCount(), 2);

  const QString alphabet = QStringLiteral("|\\~abdefiltqsxcz0123456789-.<$%>special/ \r\n\t") + QChar(0xD800);
  QRandomGenerator random(20261217);
  for (int round = 0; round < 300; ++round) {
    QString input;
    const int length = random.bounded(200);
    for (int i = 0; i < length; ++i) input += alphabet.at(random.bounded(alphabet.size()));
    claStyledText t(&owner, &project);
    t.SetStyledText(input);
    const qint64 count = t.GetCharCount();
    EXPECT_LE(count, input.size());
    // Whatever was read writes and reads back to the same characters.
    claStyledText again(&owner, &project);
    ASSERT_TRUE(again.SetStyledText(t.GetStyledText(0, 0)));
    EXPECT_EQ(again.GetText(0, 0), t.GetText(0, 0)) << input.toStdString();
  }
}

TEST_F(StyledTextTest, WriterRanges) {
  SetRuns({{"abc", "b|"}, {"def", ""}});
  EXPECT_EQ(text->GetStyledText(5, 0), QString());
  // A range starting on a boundary begins with an empty run of the run before it.
  const QString range = text->GetStyledText(3, 3);
  claStyledText t(&owner, &project);
  ASSERT_TRUE(t.SetStyledText(range));
  EXPECT_EQ(t.GetText(0, 0), QStringLiteral("def"));
  EXPECT_TRUE(range.startsWith(QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|b|")));
  // A range past the end runs through the last run; the source keeps its characters.
  EXPECT_TRUE(text->GetStyledText(4, 100).startsWith(QStringLiteral("ef|")));
  EXPECT_EQ(text->GetText(0, 0), QStringLiteral("abcdef"));
  EXPECT_EQ(Texts(), (QStringList{"abc", "def", ""}));
}
