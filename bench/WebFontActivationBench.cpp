// Activating a project's embedded web fonts for the editor until text draws with them: 20 families
// (renamed copies of the test font) activated through the embedded fonts part, against writing the
// same 20 files and adding each to Qt's font database by hand. Every repetition uses new bytes, so
// neither side finds a font of an earlier repetition.
#include "BenchGuiMain.h"

#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claFontActivation.h"
#include "claFontList.h"
#include "claMedia.h"
#include "claProject.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {
constexpr int kFamilies = 20;

QByteArray TestFont() {
  QFile f(QStringLiteral(SOLVANTO_TEST_FONTS "/SolvantoTestSans.ttf"));
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The test font under the family "Solvanto Test S<nn>": the name records are rewritten in place
// (same length, both the Mac and the Windows encodings), so the font is another family to Qt.
// A trailer after the last table makes each repetition's bytes new.
QByteArray Renamed(const QByteArray& font, int family, int repetition) {
  QByteArray out = font;
  const QByteArray number = QByteArray::number(family).rightJustified(2, '0');
  auto utf16 = [](const QByteArray& latin) {
    QByteArray wide;
    for (const char c : latin) wide.append('\0').append(c);
    return wide;
  };
  for (const auto& [from, to] : {std::pair{QByteArray("Solvanto Test Sans"), QByteArray("Solvanto Test S" + number + "x")},
                                 std::pair{QByteArray("SolvantoTestSans"), QByteArray("SolvantoTestS" + number + "x")}}) {
    out.replace(from, to);
    out.replace(utf16(from), utf16(to));
  }
  out.append(QByteArray::number(repetition).rightJustified(8, '0'));
  return out;
}

// What shows that the editor can draw with a family: a line of text in it on a picture.
void Draw(const QStringList& families) {
  QImage canvas(400, 40, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&canvas);
  for (const QString& family : families) {
    canvas.fill(Qt::white);
    QFont font(family);
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(4, 28, QStringLiteral("Hamburgefonstiv"));
  }
}

int gRepetition = 0;

void WebFontActivation(benchmark::State& state) {
  const QByteArray font = TestFont();
  for (auto _ : state) {
    state.PauseTiming();
    claProject project;
    QStringList lines;
    for (int i = 0; i < kFamilies; ++i) {
      const qint64 key = project.Media().InsertMedia(Renamed(font, i, ++gRepetition),
                                                     QStringLiteral("face%1.ttf").arg(i), QImage(), QString());
      lines << QStringLiteral("Web %1\t0\t%2").arg(i).arg(key);
    }
    project.Dyn().Assign(u"EmbeddedFonts", lines.join(QChar(13)));
    state.ResumeTiming();

    project.EmbeddedFonts().UpdateFontNames();
    QStringList drawn;
    for (int i = 0; i < kFamilies; ++i)
      drawn << claFontList::ActivatedFont(QStringLiteral("Web %1").arg(i)).value_or(QString());
    Draw(drawn);
    if (drawn.count(QString()) != 0) state.SkipWithError("a family did not activate");
  }
}
BENCHMARK(WebFontActivation)->Unit(benchmark::kMillisecond)->Iterations(5);

void WebFontActivation_Baseline(benchmark::State& state) {
  const QByteArray font = TestFont();
  QTemporaryDir folder;
  for (auto _ : state) {
    state.PauseTiming();
    QList<QByteArray> files;
    for (int i = 0; i < kFamilies; ++i) files << Renamed(font, i, ++gRepetition);
    state.ResumeTiming();

    QStringList drawn;
    for (int i = 0; i < kFamilies; ++i) {
      QFile out(folder.filePath(QStringLiteral("r%1-%2.ttf").arg(gRepetition).arg(i)));
      out.open(QIODevice::WriteOnly);
      out.write(files[i]);
      out.close();
      const int id = QFontDatabase::addApplicationFont(out.fileName());
      drawn << QFontDatabase::applicationFontFamilies(id).value(0);
    }
    Draw(drawn);
    if (drawn.count(QString()) != 0) state.SkipWithError("a family did not activate");
  }
}
BENCHMARK(WebFontActivation_Baseline)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}
