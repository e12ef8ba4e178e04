// The golden rich text against its reference markup, the run format's stability over a write and a
// read, and damaged run-format strings through the reader, the layout and the export.
//
// SOLVANTO_UPDATE_GOLDEN=1 writes the reference files instead of comparing; look at the difference
// before committing it. SOLVANTO_DAMAGE_CASES raises (or lowers) the number of random damages.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <array>
#include <fstream>
#include <set>
#include <string>

#include "claGolden.h"
#include "StyledTextGolden.h"
#include "claGraphics.h"
#include "claStylesheets.h"

// Under the sanitizers every case runs several times slower and freed memory is held back on
// purpose: fewer random cases by default, and no bound on the peak memory.
#if defined(__SANITIZE_ADDRESS__)
#define SOLVANTO_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define SOLVANTO_SANITIZED 1
#endif
#endif
#ifndef SOLVANTO_SANITIZED
#define SOLVANTO_SANITIZED 0
#endif

namespace {
using StyledTextGolden::ReadFixture;

void ExpectGolden(const QString& name, const QString& actual) {
  claExpectGolden(StyledTextGolden::Folder() + name, actual);
}

// A run as the reader left it: its text and every key of its record with its value.
std::string Describe(const claStyle& run) {
  std::string out = "\"" + run.TempText.toStdString() + "\"";
  const claDynamicVariables& d = run.Dyn();
  for (const QString& key : d.Keys()) out += " " + key.toStdString() + "=" + d.Value(key).ToString().toStdString();
  return out;
}

std::vector<std::string> Runs(claStyledText& text) {
  std::vector<std::string> out;
  for (qint64 i = 1; i <= text.RunCount(); ++i) out.push_back(Describe(text.Run(i)));
  return out;
}

// Small texts in the run format beside the golden one: each stresses one rule of the format.
struct Fixture {
  const char* name;
  QString runs;
};

QString Fields(const QString& extra = QString(), const QString& type = QStringLiteral("0~20~0")) {
  return QStringLiteral("|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~") + type + u'|' + extra + u'\\';
}

std::vector<Fixture> Fixtures() {
  return {
      {"golden", ReadFixture(QStringLiteral("golden.runs"))},
      {"empty text", QString()},
      {"one run", QStringLiteral("Hello") + Fields()},
      {"trailing empty run", QStringLiteral("Hello") + Fields(QStringLiteral("b|")) + Fields()},
      {"lists", QStringLiteral("one\r") + Fields(QString(), QStringLiteral("8~25~0")) + QStringLiteral("dot\r") +
                    Fields(QString(), QStringLiteral("9~25~0")) + QStringLiteral("pic") +
                    Fields(QString(), QStringLiteral("12~25~3"))},
      {"links with the separators",
       QStringLiteral("a <$%special-i%$> bar and a <$%special-/%$> backslash ") +
           Fields(QStringLiteral("q~3\t1\thttps://example.com/%7Euser/a%7Cb%5Cc%7Ed?x=1|")) + QStringLiteral("tail") +
           Fields(QStringLiteral("q~0\t0\t-1\tpart%7E2|"))},
  };
}

class StyledTextGoldenTest : public ::testing::Test {
 protected:
  QTemporaryDir temp;
};
}  // namespace

// --- The golden text ----------------------------------------------------------------------------

TEST_F(StyledTextGoldenTest, MarkupStylesheetAndEditorHtmlMatchTheReferences) {
  StyledTextGolden::Site site(temp.path() + QStringLiteral("/out"));
  ASSERT_EQ(site.next->Dyn().GetInt(u"Id"), 2);
  ASSERT_EQ(site.picture, 1);
  ASSERT_EQ(site.file, 2);
  ASSERT_EQ(site.style, 1);
  ASSERT_GT(site.text->RunCount(), 40);

  const QString body = site.Body();
  const QString css = site.website->Style->ExportStyle();
  const QString editor = site.text->ExportForHtmlEditField();
  ExpectGolden(QStringLiteral("golden.body.html"), body);
  ExpectGolden(QStringLiteral("golden.css"), css);
  ExpectGolden(QStringLiteral("golden.editor.txt"), editor);

  // What the references must show, so that a rewrite cannot make a wrong output golden unnoticed.
  for (const char* expected :
       {"<h1 class=", "<h2 class=", "<h3 class=", "<h4 class=", "<h5 class=", "<h6 class=", "<br>", "white-space:pre",
        "&nbsp;", "href=\"next.html\"", "href=\"#top\"", "href=\"mailto:info@example.com\"",
        "title=\"Our opening hours\"", "href=\"https://example.com/a?b=1&amp;c=2\" target=\"_blank\"",
        "<ol class=", "</ol></div><div class=", "<p class=\"paragraph"})
    EXPECT_TRUE(body.contains(QLatin1String(expected))) << expected;
  EXPECT_EQ(body.count(QStringLiteral("<ol ")), 3) << "numbers start again after a bullet and after a paragraph";
  EXPECT_EQ(body.count(QStringLiteral("<ul ")), 5) << "one list for each other kind";
  EXPECT_EQ(body.count(QStringLiteral("<li ")), 9);
  // A blank that begins a run after a word is one the browser may break at, as the canvas does; at
  // the start of a line and after another blank it is a fixed one, so that it shows.
  EXPECT_TRUE(body.contains(QStringLiteral("\"> and </span>")));
  EXPECT_TRUE(body.contains(QStringLiteral("two &nbsp;blanks")));
  EXPECT_FALSE(body.contains(temp.path())) << "no path of the machine in the page";
  for (const char* expected : {"font-weight:bold",
                               "font-style:italic",
                               "text-decoration:underline",
                               "line-through",
                               "color:#c81e28",
                               "font-size:24px",
                               "text-align:center",
                               "text-align:right",
                               "text-align:justify",
                               "list-style-type:decimal",
                               "list-style-type:disc",
                               "list-style-type:circle",
                               "list-style-type:square",
                               "list-style-type:none",
                               "list-style-image:url('",
                               "marker.png",
                               ":hover",
                               ":active",
                               ":visited",
                               "#C80000",
                               "#00A000",
                               "#6E008C",
                               "#005A3C",
                               "Georgia"})
    EXPECT_TRUE(css.contains(QLatin1String(expected), Qt::CaseInsensitive)) << expected;
  EXPECT_FALSE(css.contains(temp.path()));
  EXPECT_TRUE(editor.startsWith(QStringLiteral("<h1 style=\\\"")));
  EXPECT_FALSE(editor.contains(QLatin1Char('\r')));
}

// --- Round trip ---------------------------------------------------------------------------------

TEST_F(StyledTextGoldenTest, WrittenTextReadsAndWritesBackUnchanged) {
  claProject project;
  claDynamicVariables owner;
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    claStyledText first(&owner, &project), second(&owner, &project);
    ASSERT_TRUE(first.SetStyledText(f.runs));
    const std::vector<std::string> read = Runs(first);
    const QString written = first.GetStyledText(0, 0);
    ASSERT_TRUE(second.SetStyledText(written));
    EXPECT_EQ(Runs(second), read) << "both reads give the same runs";
    EXPECT_EQ(second.GetText(0, 0), first.GetText(0, 0));
    EXPECT_EQ(second.GetStyledText(0, 0).toStdString(), written.toStdString());
    // The old text's last run stays behind, empty, after the runs read.
    ASSERT_FALSE(read.empty());
    EXPECT_TRUE(first.Run(first.RunCount()).TempText.isEmpty());
    EXPECT_TRUE(written.endsWith(QStringLiteral("|t~0~20~0|\\")));
  }
  // The separators inside a link come back as they were written.
  claStyledText text(&owner, &project);
  ASSERT_TRUE(text.SetStyledText(Fixtures().back().runs));
  EXPECT_EQ(text.Run(1).Dyn().GetString(u"Link"), QStringLiteral("3\t1\thttps://example.com/~user/a|b\\c~d?x=1"));
  EXPECT_EQ(text.Run(1).TempText, QStringLiteral("a | bar and a \\ backslash "));
}

// --- Damaged input ------------------------------------------------------------------------------

namespace {
qint64 PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  return 0;
}

// One damage of a fixture: a byte flipped, separators, digits or a huge number put in, a piece cut
// out. The result is bytes, as a damaged file or clipboard holds them.
QByteArray Damage(QByteArray bytes, QRandomGenerator& random) {
  const int steps = 1 + int(random.bounded(4));
  for (int s = 0; s < steps; ++s) {
    const qsizetype at = bytes.isEmpty() ? 0 : qsizetype(random.bounded(quint32(bytes.size() + 1)));
    switch (random.bounded(7)) {
      case 0:
        if (at < bytes.size()) bytes[at] = char(bytes[at] ^ char(1 << random.bounded(8)));
        break;
      case 1: bytes.insert(at, "|\\~"[random.bounded(3)]); break;
      case 2: bytes.insert(at, QByteArray::number(random.bounded(1000))); break;
      case 3: bytes.insert(at, random.bounded(2) ? "99999999999999999999999999" : "-9223372036854775809"); break;
      case 4: bytes.remove(at, qsizetype(random.bounded(40))); break;
      case 5: bytes.insert(at, random.bounded(2) ? "\\\\\\\\\\\\" : "|t~12~9999999~77|"); break;
      default: bytes.insert(at, "\r"); break;
    }
  }
  return bytes;
}

// Reads, lays out and exports one input; a text left in the fixture's site.
class DamageRun {
 public:
  explicit DamageRun(const QString& folder) : mSite(folder, QString()) {}

  // `width` is the box the text is laid out in: a few kinds of box, so that cases spread over them.
  void Check(const QString& input, const char* what, qint64 width = 200) {
    SCOPED_TRACE(what);
    claStyledText& text = *mSite.text;
    const bool yieldsRuns = !text.ReadRuns(input).empty();
    const qint64 charsBefore = text.GetCharCount();
    if (!input.isEmpty() && !yieldsRuns) {
      // Not the run format: refused, and the text stays as it was, so the caller can paste plain text.
      const QString before = text.GetStyledText(0, 0);
      EXPECT_FALSE(text.SetStyledText(input));
      EXPECT_EQ(text.GetStyledText(0, 0), before);
    } else {
      EXPECT_TRUE(text.SetStyledText(input));
    }
    // The reader keeps the runs a small multiple of the input.
    EXPECT_LE(text.RunCount(), std::max<qint64>(64, input.size() / 40 + 1) + 1);
    EXPECT_LE(text.GetCharCount(), std::max<qint64>(input.size(), charsBefore));
    claGraphics g(mImage, 1.0);
    const qint64 height = text.Update(g, 5, 5, width, true, 0, 0, 0);
    EXPECT_GE(height, 0);
    EXPECT_LE(text.DrawLineStart.back(), text.GetCharCount());
    mSite.html = std::make_unique<claHtmlFile>(mSite.output.get(), mSite.page, &mSite.project);
    mSite.Body();
    text.ExportForHtmlEditField();
  }

 private:
  StyledTextGolden::Site mSite;
  QImage mImage{240, 120, QImage::Format_ARGB32_Premultiplied};
};
}  // namespace

TEST_F(StyledTextGoldenTest, EveryTruncationIsReadLaidOutAndExported) {
  DamageRun run(temp.path() + QStringLiteral("/out"));
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    // A cut inside a run drops that run, so cuts between two run ends read alike: each distinct
    // reading goes through the layout and the export once, every cut through the reader.
    claProject project;
    claDynamicVariables owner;
    std::set<QString> seen;
    const QByteArray bytes = f.runs.toUtf8();
    for (qsizetype n = 0; n <= bytes.size(); ++n) {
      const QString input = QString::fromUtf8(bytes.left(n));
      claStyledText probe(&owner, &project);
      probe.SetStyledText(input);
      if (!seen.insert(probe.GetStyledText(0, 0)).second && !input.isEmpty()) continue;
      run.Check(input, "a truncation");
      if (HasFailure()) return;
    }
  }
}

TEST_F(StyledTextGoldenTest, RandomDamagesAreReadLaidOutAndExported) {
  bool ok = false;
  const int count = qEnvironmentVariableIntValue("SOLVANTO_DAMAGE_CASES", &ok);
  const int cases = ok ? count : SOLVANTO_SANITIZED ? 1000 : 5000;
  const std::vector<Fixture> fixtures = Fixtures();
  QRandomGenerator random(20261217);
  DamageRun run(temp.path() + QStringLiteral("/out"));
  const qint64 peakBefore = PeakMemoryKb();
  for (int i = 0; i < cases; ++i) {
    const Fixture& f = fixtures[size_t(random.bounded(quint32(fixtures.size())))];
    const QByteArray damaged = Damage(f.runs.toUtf8(), random);
    SCOPED_TRACE(QStringLiteral("case %1 from %2: %3")
                     .arg(i)
                     .arg(QLatin1String(f.name))
                     .arg(QString::fromUtf8(damaged.left(300)))
                     .toStdString());
    run.Check(QString::fromUtf8(damaged), "a random damage", std::array<qint64, 4>{0, 1, 37, 200}[size_t(i % 4)]);
    if (HasFailure()) return;
  }
  // The texts are a few kilobytes: the whole run must not hold on to more than a few megabytes each.
  if (!SOLVANTO_SANITIZED) {
    EXPECT_LT(PeakMemoryKb() - peakBefore, 256 * 1024) << "kB of peak memory";
  }
}
