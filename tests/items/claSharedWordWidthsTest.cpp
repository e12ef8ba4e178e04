// The widths of words that one thread's pass over many texts measured are found by the passes of
// other threads, later ones included, without measuring the words again, and only in the very
// font they were measured in: a text laid out from them breaks and grows exactly as one measured
// word by word, in every font, and a change of the fonts measures afresh.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claItemText.h"
#include "claMeasureMemo.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claStyledText.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// The same words in the font `font` (the run format's font fields).
QByteArray Runs(const QString& font, int size, bool bold, bool italic) {
  return (QStringLiteral("Shared words of a site wrap in a narrow column, "
                         "Rechtsschutzversicherungsgesellschaften included, on every page alike.") +
          QStringLiteral("|d~1|f~%1|x~0|c~000000000|se~1|s~%2|be~1|%3%4z~8|t~0~20~0|\\")
              .arg(font)
              .arg(size)
              .arg(bold ? QStringLiteral("b|") : QString())
              .arg(italic ? QStringLiteral("i|") : QString()))
      .toUtf8();
}

struct Font {
  const char* name;
  int size;
  bool bold, italic;
};
const Font kFonts[] = {{"regular", 14, false, false}, {"bold", 14, true, false}, {"italic", 14, false, true}, {"larger", 15, false, false}};

struct Laid {
  qint64 narrowest = 0, height = 0;
  bool operator==(const Laid&) const = default;
};

class MeasureMemoWordWidths : public ::testing::Test {
 public:
  claProject project;
  claPageArea* area = nullptr;
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claDynamicVariables::SetVarSet(0);
    project.Dyn().Assign(u"IdCounter", qint64(100));
    claPage* page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    area = claSiteFixtures::AddArea(project, *page, 980, 400);
    // What passes of earlier tests learnt is dropped with the fonts' generation.
    claMeasureMemo::FontsChanged();
  }
  // A text item never laid out before, in `font`.
  claItemText& Fresh(const Font& font) {
    auto store = std::make_unique<claDynamicVariables>(&project);
    store->Assign(u"Text", Runs(QStringLiteral("Arial"), font.size, font.bold, font.italic));
    auto text = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
    claItemText* raw = text.get();
    area->Item().push_back(std::move(text));
    raw->Initialize();
    return *raw;
  }
  static Laid Lay(claItemText& text) { return {text.Text().NarrowestWidth(), text.Text().ExtentAt(120).height}; }
  // `text` laid out on a thread of its own inside a pass; the words that thread measured.
  static quint64 LayInPass(claItemText& text, Laid& laid) {
    quint64 measured = 0;
    std::thread([&] {
      const claStyledText::SharedWordWidths pass;
      laid = Lay(text);
      measured = claStyledText::SharedWordWidths::WordsMeasuredHere();
    }).join();
    return measured;
  }
};

}  // namespace

TEST_F(MeasureMemoWordWidths, AnotherThreadsPassFindsTheWordsInTheSameFontOnly) {
  Laid alone[std::size(kFonts)];
  for (size_t f = 0; f < std::size(kFonts); ++f) alone[f] = Lay(Fresh(kFonts[f]));
  Laid laid;
  ASSERT_GT(LayInPass(Fresh(kFonts[0]), laid), 0u) << "the first pass found widths nobody measured";
  EXPECT_EQ(laid, alone[0]);
  for (size_t f = 0; f < std::size(kFonts); ++f) {
    SCOPED_TRACE(kFonts[f].name);
    const quint64 measured = LayInPass(Fresh(kFonts[f]), laid);
    EXPECT_EQ(laid, alone[f]) << "a text laid out from the widths of another pass breaks otherwise";
    if (f == 0) EXPECT_EQ(measured, 0u) << "a later pass measured again the words an earlier one measured";
    else EXPECT_GT(measured, 0u) << "a word took its width from another font";
  }
  // Activated or installed fonts may measure otherwise: the words are measured afresh.
  claMeasureMemo::FontsChanged();
  EXPECT_GT(LayInPass(Fresh(kFonts[0]), laid), 0u) << "widths of the fonts before were kept";
  EXPECT_EQ(laid, alone[0]);
}
