// The text and picture items' in-place editing, reached through the real canvas: the area hands
// presses, drags, keys and clipboard commands to the item being edited.
#include "AreaPointerFixture.h"

#include "claItemPicture.h"
#include "claItemText.h"
#include "claMedia.h"
#include "claStyledText.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {
Qt::KeyboardModifiers gKeys;
Qt::KeyboardModifiers Keys() { return gKeys; }

QString Whole(claItemText& item) { return item.Text().GetText(0, item.Text().GetCharCount()); }

// A typed text's state as the undo steps restore it.
struct TypedState {
  QString text;
  qint64 height, belowTop, areaHeight;
  bool operator==(const TypedState&) const = default;
};
void PrintTo(const TypedState& s, std::ostream* os) {
  *os << s.text.size() << " characters, height " << s.height << ", shape at " << s.belowTop << ", area "
      << s.areaHeight;
}
}  // namespace

TEST(AreaEditMode, TypingSelectingCuttingAndPastingInATextItemOnTheCanvas) {
  AreaPointerFixture f;
  auto& text = dynamic_cast<claItemText&>(f.Add(100, 100, 300, 120, "Text"));
  claItemText::SetModifierSource(&Keys);
  const QPoint inside = f.Content(150, 130);
  f.Gesture(inside, inside);  // selects it
  QTest::mouseDClick(f.canvas, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(text.Edit);
  ASSERT_EQ(f.area->Selected, (std::vector<claPageItem*>{nullptr, &text}));

  f.canvas->EditSelectAll_Action();
  QTest::keyClicks(f.canvas, QStringLiteral("abc"));
  EXPECT_EQ(Whole(text), QStringLiteral("abc"));
  // Shift with the left arrow twice selects "bc"; cut takes it, paste brings it back.
  gKeys = Qt::ShiftModifier;
  QTest::keyClick(f.canvas, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(f.canvas, Qt::Key_Left, Qt::ShiftModifier);
  gKeys = {};
  EXPECT_EQ(text.Text().GetText(std::min(text.Text().SelFrom, text.Text().SelTo),
                                std::abs(text.Text().SelTo - text.Text().SelFrom)),
            QStringLiteral("bc"));
  f.canvas->EditCut_Action();
  EXPECT_EQ(Whole(text), QStringLiteral("a"));
  f.canvas->EditPaste_Action();
  EXPECT_EQ(Whole(text), QStringLiteral("abc"));
  // Undo takes the edits back (typing groups several into one step), redo brings them again.
  f.project.UndoManager()->Undo();
  EXPECT_NE(Whole(text), QStringLiteral("abc"));
  f.project.UndoManager()->Redo();
  EXPECT_EQ(Whole(text), QStringLiteral("abc"));

  // A drag with the mouse inside the text selects characters.
  f.Paint();
  const QPoint from(int(text.DrawContentX + 1), int(text.DrawContentY + 5));
  f.Press(from);
  f.Drag(from + QPoint(200, 0));
  f.Release(from + QPoint(200, 0));
  EXPECT_TRUE(text.Edit);
  EXPECT_NE(text.Text().SelFrom, text.Text().SelTo);

  // A press on empty space outside ends the editing.
  f.Gesture(f.Content(700, 450), f.Content(700, 450));
  EXPECT_FALSE(text.Edit);
  claItemText::SetModifierSource(nullptr);
}

// Twenty lines typed through the canvas's key input into a text above a shape: each line that
// wraps below the frame grows it and pushes the shape down inside the open typing group, so the
// typing makes one step per group of eleven keystrokes (more than fifty here), one Undo takes the
// last group back with its growth and push, and every step goes back to the start and forth again.
TEST(AreaEditMode, TwentyTypedLinesAreUndoneGroupByGroupWithTheirGrowth) {
  AreaPointerFixture f;
  auto& text = dynamic_cast<claItemText&>(f.Add(100, 40, 300, 40, "Text"));
  claPageItem& below = f.Add(100, 120, 200, 50);
  claItemText::SetModifierSource(&Keys);
  const QPoint inside = f.Content(150, 50);
  f.Gesture(inside, inside);
  QTest::mouseDClick(f.canvas, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(text.Edit);
  f.canvas->EditSelectAll_Action();
  claUndoManager& journal = *f.project.UndoManager();
  const qsizetype stepsBefore = journal.StepNames().size();

  const auto now = [&] {
    return TypedState{Whole(text), text.Dyn().GetInt(u"Height"), below.Dyn().GetInt(u"Top"), f.area->GetAreaHeight()};
  };
  std::vector<TypedState> groups{now()};  // before the typing, then at the end of each group
  int keystrokes = 0;
  const auto key = [&](Qt::Key k, char c) {
    if (k == Qt::Key_unknown)
      QTest::keyClick(f.canvas, c);
    else
      QTest::keyClick(f.canvas, k);
    if (++keystrokes % 11 == 0) groups.push_back(now());
  };
  for (int line = 1; line <= 20; ++line) {
    if (line > 1) key(Qt::Key_Return, 0);
    for (char c : QStringLiteral("line %1 of the owner's words").arg(line, 2, 10, QLatin1Char('0')).toLatin1())
      key(Qt::Key_unknown, c);
  }
  if (keystrokes % 11 != 0) groups.push_back(now());
  const TypedState typed = now();
  ASSERT_TRUE(Whole(text).startsWith(QStringLiteral("line 01 ")) && Whole(text).endsWith(QStringLiteral("line 20 of the owner's words")));
  ASSERT_GT(typed.height, 300) << "the frame grew with the lines";
  ASSERT_EQ(typed.belowTop, 120 + typed.height - 40) << "the shape below moved down by the growth";
  ASSERT_GT(qsizetype(groups.size()) - 1, 50);
  EXPECT_EQ(journal.StepNames().size() - stepsBefore, qsizetype(groups.size()) - 1);

  // One Undo: the last group, with the growth and the push it made.
  journal.Undo();
  EXPECT_EQ(now(), groups[groups.size() - 2]);
  for (size_t g = groups.size() - 2; g-- > 0;) {
    ASSERT_NE(journal.GetUndoMenuTitle(), Multilingual::GetString(QStringLiteral("MenuEditUndo"))) << "group " << g;
    journal.Undo();
    ASSERT_EQ(now(), groups[g]) << "group " << g;
  }
  for (size_t g = 1; g < groups.size(); ++g) {
    journal.Redo();
    ASSERT_EQ(now(), groups[g]) << "group " << g;
  }
  EXPECT_EQ(now(), typed);
  claItemText::SetModifierSource(nullptr);
}

TEST(AreaEditMode, APictureIsCroppedByDraggingItsEdge) {
  AreaPointerFixture f;
  QImage image(80, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::darkGreen);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter(&buffer, "png").write(image);
  const qint64 key = f.project.Media().InsertMedia(png, QStringLiteral("green.png"), image, QString());
  auto& picture = dynamic_cast<claItemPicture&>(f.Add(100, 100, 80, 60, "Picture"));
  claDynamicVariables& d = picture.Dyn();
  d.Assign(u"FileId", key);
  d.Assign(u"HasPicture", true);
  d.Assign(u"SourceWidth", qint64(80));
  d.Assign(u"SourceHeight", qint64(60));
  d.Assign(u"OrginalWidth", qint64(80));
  d.Assign(u"OrginalHeight", qint64(60));
  const QPoint inside = f.Content(140, 130);
  f.Gesture(inside, inside);
  QTest::mouseDClick(f.canvas, Qt::LeftButton, {}, inside);
  QTest::mouseRelease(f.canvas, Qt::LeftButton, {}, inside);
  ASSERT_TRUE(picture.Edit);
  const int steps = f.Steps();

  // The pointer rests on the left edge, then drags it 20 px in.
  f.Paint();
  const QPoint edge(int(picture.DrawContentX - 1), int(picture.DrawContentY + 30));
  f.canvas->Event_MouseMove(edge.x(), edge.y());
  f.Press(edge);
  f.Drag(edge + QPoint(10, 0));
  f.Drag(edge + QPoint(20, 0));
  f.Release(edge + QPoint(20, 0));
  EXPECT_TRUE(picture.Edit);
  EXPECT_GT(d.GetInt(u"SourceLeft"), 0);
  EXPECT_LT(d.GetInt(u"SourceWidth"), 80);

  // Leaving the mode by a press elsewhere makes the crop one undo step.
  f.Gesture(f.Content(700, 450), f.Content(700, 450));
  EXPECT_FALSE(picture.Edit);
  EXPECT_EQ(f.Steps(), steps + 1);
  f.project.UndoManager()->Undo();
  EXPECT_EQ(d.GetInt(u"SourceLeft"), 0);
  EXPECT_EQ(d.GetInt(u"SourceWidth"), 80);
}
