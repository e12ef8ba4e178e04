// The font code (Qt's font database and fontconfig beneath it) crashes when an allocation fails
// inside it, where a picture's decoder fails cleanly: every way the program measures or draws text
// asks for room first, and short of it ends the caller's work as memory that ran short, without
// having gone into the library, so that the job ends with its reason and the program lives on.
#include "StyledTextFixture.h"
#include "claGraphics.h"
#include "claOutOfMemory.h"
#include "support/claAddressSpaceRoom.h"

#include <QImage>
#include <QPainter>
#include <functional>
#include <new>

namespace {
class FontRoom : public StyledTextTest {};
}  // namespace

TEST_F(FontRoom, TextIsMeasuredAndDrawnOnlyWithRoomForTheFontCode) {
  if (claAddressSanitizerIn) GTEST_SKIP() << "the address sanitizer's runtime maps more address space than this room";
  SetRuns({{QStringLiteral("Datenschutzerklärung Impressum"), QString()}});
  QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
  // Each on a wrapper made afresh, in a font it has not set up yet, as a build's item measures.
  const struct {
    const char* name;
    std::function<void(claGraphics&)> call;
  } rows[] = {
      {"a string's width", [](claGraphics& g) { g.StringWidth(QStringLiteral("Über uns")); }},
      {"a wrapped string's height", [](claGraphics& g) { g.StringHeight(QStringLiteral("Über uns Impressum"), 40); }},
      {"a line's height", [](claGraphics& g) { g.TextHeight(); }},
      {"a string drawn", [](claGraphics& g) { g.DrawString(QStringLiteral("Über uns"), 5, 20); }},
      {"a string drawn wrapped", [](claGraphics& g) { g.DrawString(QStringLiteral("Über uns Impressum"), 5, 20, 40); }},
      {"a rich text's words", [this](claGraphics& g) { text->CalculateWidth(g); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const bool room : {false, true}) {
      QPainter painter(&image);
      claGraphics g(painter, 1.0);
      g.TextFont = QStringLiteral("DejaVu Serif");
      g.TextSize = room ? 17 : 19;  // a size not set up before in either pass
      bool thrown = false;
      {
        // Less than the font code must find, though plenty for the program's own work.
        const claAddressSpaceRoom cap(room ? qint64(1) << 40 : qint64(claOutOfMemory::kFontRoom / 2));
        ASSERT_TRUE(cap.Set());
        try {
          row.call(g);
        } catch (const std::bad_alloc&) {
          thrown = true;
        }
      }
      EXPECT_EQ(thrown, !room) << (room ? "refused with room to spare" : "went into the font code without room for it");
      EXPECT_FALSE(claOutOfMemory::InLibrary()) << "the refusal came out of the library, not before it";
    }
  }
}
