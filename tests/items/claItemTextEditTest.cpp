// Editing a text item on the canvas through its own handlers: keys, the mouse, the Edit menu,
// typing undo, text drags and the drawing.
#include "TextItemFixture.h"

#include "Multilingual.h"
#include "claGraphics.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
Qt::KeyboardModifiers gMods = Qt::NoModifier;
Qt::KeyboardModifiers Mods() { return gMods; }

const QString kLeft(QChar(28)), kRight(QChar(29)), kUp(QChar(30)), kDown(QChar(31));
const QString kBackspace(QChar(8)), kDelete(QChar(127));

class TextEditing : public TextItemTest {
 protected:
  QImage surface{500, 300, QImage::Format_ARGB32_Premultiplied};
  claItemText* text = nullptr;

  void SetUp() override {
    TextItemTest::SetUp();
    claItemText::SetModifierSource(&Mods);
    gMods = Qt::NoModifier;
    text = AddItem(11, Run(QStringLiteral("Hello world")));
    area->Selected.push_back(text);
    ASSERT_TRUE(text->CallEditActivate(-32000, -32000));
    Draw();
  }
  // Lays the text out on the canvas as a repaint does, content box at (20, 30).
  void Draw() {
    surface.fill(Qt::white);
    claGraphics g(surface, 1.0);
    text->CallUpdate(g, 20, 30, 400, 200, false);
  }
  void Key(const QString& key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    gMods = mods;
    text->CallKeyDown(key);
    gMods = Qt::NoModifier;
    Draw();
  }
  void Type(const QString& characters) {
    for (QChar c : characters) Key(QString(c));
  }
  QString Plain() const { return text->Text().GetText(0, 0); }
  std::pair<qint64, qint64> Sel() const { return {text->Text().SelFrom, text->Text().SelTo}; }
  claUndoManager& Journal() { return *project.UndoManager(); }
};
}  // namespace

TEST_F(TextEditing, TypingAtTheCaretAndShiftArrowsFromTheAnchor) {
  // Option moves by the word pieces of the caret's run.
  text->Text().SetSelection(11, 11);
  Key(kLeft, Qt::AltModifier);
  EXPECT_EQ(Sel().second, 6);
  Key(kLeft, Qt::AltModifier);
  EXPECT_EQ(Sel().second, 0);
  Key(kRight, Qt::AltModifier);
  EXPECT_EQ(Sel().second, 6);

  text->Text().SetSelection(5, 5);
  Type(QStringLiteral(","));
  EXPECT_EQ(Plain(), QStringLiteral("Hello, world"));
  EXPECT_EQ(Sel(), std::make_pair(qint64(6), qint64(6)));

  Key(kRight, Qt::ShiftModifier);
  Key(kRight, Qt::ShiftModifier);
  EXPECT_EQ(Sel(), std::make_pair(qint64(6), qint64(8)));
  Key(kLeft, Qt::ShiftModifier);
  EXPECT_EQ(Sel(), std::make_pair(qint64(6), qint64(7)));
  // Without Shift a selection collapses onto its moving end.
  Key(kLeft);
  EXPECT_EQ(Sel(), std::make_pair(qint64(7), qint64(7)));
  Key(kUp, Qt::ControlModifier);
  EXPECT_EQ(Sel(), std::make_pair(qint64(0), qint64(0)));
  Key(kLeft);
  EXPECT_EQ(Sel(), std::make_pair(qint64(0), qint64(0)));
  Key(kDown, Qt::ControlModifier);
  EXPECT_EQ(Sel().second, text->Text().GetCharCount());
  Key(kRight);
  EXPECT_EQ(Sel().second, text->Text().GetCharCount());
  // A typing key with Control beeps and types nothing.
  const int beeps = TestUserInterface().Beeps();
  Key(QStringLiteral("a"), Qt::ControlModifier);
  EXPECT_EQ(TestUserInterface().Beeps(), beeps + 1);
  EXPECT_EQ(Plain(), QStringLiteral("Hello, world"));
  EXPECT_FALSE(text->CallKeyDown(QString(QChar(27))));
}

TEST_F(TextEditing, StartingOnTheSampleTextSelectsItAll) {
  item->CallEditActivate(100, 100);
  EXPECT_EQ(item->Text().SelStart(), 0);
  EXPECT_EQ(item->Text().SelLength(), item->Text().GetCharCount());
  item->CallEditDeactivate(0, 0);
  EXPECT_EQ(item->Text().SelFrom, 0);
  EXPECT_EQ(item->Text().SelTo, 0);
  EXPECT_EQ(item->TypingUndoCount, 0);
}

// Regression: Delete with the caret at the very start removed nothing.
TEST_F(TextEditing, BackspaceAndDeleteAtTheEdges) {
  text->Text().SetSelection(0, 0);
  Key(kBackspace);
  EXPECT_EQ(Plain(), QStringLiteral("Hello world"));
  Key(kDelete);
  EXPECT_EQ(Plain(), QStringLiteral("ello world"));
  text->Text().SetSelection(text->Text().GetCharCount(), text->Text().GetCharCount());
  Key(kBackspace);
  EXPECT_EQ(Plain(), QStringLiteral("ello worl"));
  Key(kDelete);
  EXPECT_EQ(Plain(), QStringLiteral("ello worl"));
}

TEST_F(TextEditing, MouseDownPlacesTheCaretAndADragSelectsFromIt) {
  text->CallMouseDown(21, 35);
  EXPECT_EQ(Sel(), std::make_pair(qint64(0), qint64(0)));
  text->CallMouseDrag(400, 35);
  EXPECT_EQ(Sel(), std::make_pair(qint64(0), text->Text().GetCharCount()));
  text->CallDoubleClick(20 + 3, 35);
  EXPECT_EQ(text->Text().SelStart(), 0);
  EXPECT_EQ(text->Text().SelLength(), 5);  // "Hello" without the blank
}

// Twelve characters make two typing steps; an undo goes back exactly before the group.
TEST_F(TextEditing, TypingGroupsHoldElevenEditsAndUndoRestoresTheTextBeforeThem) {
  text->Text().SetSelection(11, 11);
  const QString before = text->Text().GetStyledText(0, 0);
  Type(QStringLiteral(" abcdefghijk"));  // twelve edits
  EXPECT_EQ(Journal().StepNames().count(Multilingual::GetString(QStringLiteral("UndoTyping"))), 2);
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world abcdefghij"));
  Journal().Undo();
  EXPECT_EQ(text->Text().GetStyledText(0, 0), before);
  EXPECT_EQ(Sel(), std::make_pair(qint64(11), qint64(11)));
}

// Regression: a typing step's record kept only its first edit, so Redo brought back one character.
TEST_F(TextEditing, RedoOfATypingStepRestoresTheWholeGroup) {
  text->Text().SetSelection(11, 11);
  Type(QStringLiteral("!!!"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world"));
  Journal().Redo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world!!!"));
  EXPECT_EQ(Sel(), std::make_pair(qint64(14), qint64(14)));
}

// Regression: typing right after an undo went on in the undone group and had no record of its own.
TEST_F(TextEditing, UndoAndRedoCloseTheOpenGroup) {
  text->Text().SetSelection(11, 11);
  Type(QStringLiteral("ab"));
  Journal().Undo();
  Draw();
  text->Text().SetSelection(11, 11);
  Type(QStringLiteral("cd"));
  EXPECT_EQ(Plain(), QStringLiteral("Hello worldcd"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world"));
  Journal().Redo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello worldcd"));

  // A redo closes the group as well.
  Journal().Undo();
  Journal().Redo();
  text->Text().SetSelection(13, 13);
  Type(QStringLiteral("e"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello worldcd"));
}

TEST_F(TextEditing, CutPasteAndUndoRedoOfTheClipboardSteps) {
  text->Text().SetSelection(5, 11);
  text->CallMenuEditCut();
  EXPECT_EQ(Plain(), QStringLiteral("Hello"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" world"));
  EXPECT_TRUE(canvas.log.contains(QStringLiteral("SetSaveChanges")));
  text->Text().SetSelection(0, 0);
  text->CallMenuEditPaste();
  EXPECT_EQ(Plain(), QStringLiteral(" worldHello"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world"));
  EXPECT_EQ(Sel(), std::make_pair(qint64(5), qint64(11)));
  Journal().Redo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello"));
  // Typing after a paste opens a step of its own.
  text->Text().SetSelection(5, 5);
  text->CallMenuEditPaste();
  Type(QStringLiteral("X"));
  Journal().Undo();
  EXPECT_EQ(Plain(), QStringLiteral("Hello world"));
}

TEST_F(TextEditing, StyledRunsPasteWithTheirAttributesPlainTextSplitsLines) {
  auto data = std::make_unique<QMimeData>();
  data->setData(claItemText::StyledTextMimeType(), Run(QStringLiteral("BIG"), 40).toUtf8());
  data->setText(QStringLiteral("BIG"));
  QGuiApplication::clipboard()->setMimeData(data.release());
  text->Text().SetSelection(0, 0);
  text->CallMenuEditPaste();
  EXPECT_EQ(Plain(), QStringLiteral("BIGHello world"));
  EXPECT_TRUE(text->Text().GetStyledText(0, 3).contains(QStringLiteral("|s~40|")));

  QGuiApplication::clipboard()->setText(QStringLiteral("one\r\ntwo"));
  text->Text().SetSelection(0, 0);
  text->CallMenuEditPasteAndMatchStyle();
  EXPECT_TRUE(Plain().startsWith(QStringLiteral("one\rtwo")));
}

// Regression: bytes under the styled type that are not UTF-8 went straight to the run reader.
TEST_F(TextEditing, StyledBytesThatAreNotUtf8PasteThePlainText) {
  auto data = std::make_unique<QMimeData>();
  data->setData(claItemText::StyledTextMimeType(), QByteArray("\xff\xfe|s~\xc3(|\\", 9));
  data->setText(QStringLiteral("plain"));
  QGuiApplication::clipboard()->setMimeData(data.release());
  text->Text().SetSelection(0, 0);
  text->CallMenuEditPaste();
  EXPECT_EQ(Plain(), QStringLiteral("plainHello world"));
}

TEST_F(TextEditing, MenuEnablingFollowsSelectionAndClipboard) {
  QGuiApplication::clipboard()->clear();
  auto data = std::make_unique<QMimeData>();
  data->setData(claItemText::StyledTextMimeType(), Run(QStringLiteral("x")).toUtf8());
  QGuiApplication::clipboard()->setMimeData(data.release());
  text->Text().SetSelection(2, 2);
  text->CallEnableMenuItems();
  EXPECT_EQ(canvas.enabled, (QStringList{QStringLiteral("EditPaste"), QStringLiteral("EditSelectAll")}));
  canvas.enabled.clear();
  text->CallMenuEditSelectAll();
  text->CallEnableMenuItems();
  EXPECT_FALSE(canvas.enabled.contains(QStringLiteral("EditSelectAll")));
  EXPECT_TRUE(canvas.enabled.contains(QStringLiteral("EditCut")));
  EXPECT_TRUE(canvas.enabled.contains(QStringLiteral("EditDeselectAll")));
}

TEST_F(TextEditing, ATextDragShowsTheDropPointAndLeavingRestoresTheSelection) {
  text->Text().SetSelection(1, 4);
  QMimeData drag;
  drag.setText(QStringLiteral("dropped "));
  EXPECT_FALSE(text->CallDragEnter(&drag, 0));
  EXPECT_FALSE(text->CallDragOver(21, 35, &drag, 0));
  EXPECT_EQ(Sel(), std::make_pair(qint64(0), qint64(0)));
  text->CallDragExit(&drag, 0);
  EXPECT_EQ(Sel(), std::make_pair(qint64(1), qint64(4)));
  text->CallDragEnter(&drag, 0);
  text->CallDragOver(21, 35, &drag, 0);
  text->CallDropObject(&drag, 0);
  EXPECT_EQ(Plain(), QStringLiteral("dropped Hello world"));
  QMimeData empty;
  EXPECT_TRUE(text->CallDragEnter(&empty, 0));
}

// The caret and a selection drawn on the canvas, kept as a picture to look at.
TEST_F(TextEditing, TheEditorDrawsTextSelectionAndCaret) {
  text->Text().SetSelection(6, 11);
  Draw();
  const QImage& shot = surface;
  // Somewhere in the selected word the highlight differs from the page's white.
  bool highlighted = false;
  for (int x = 60; x < 200 && !highlighted; ++x)
    for (int y = 30; y < 50 && !highlighted; ++y)
      if (shot.pixelColor(x, y) != QColor(Qt::white) && shot.pixelColor(x, y).lightness() > 60) highlighted = true;
  EXPECT_TRUE(highlighted);
  const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOT_DIR");
  if (!folder.isEmpty()) shot.save(folder + QStringLiteral("/textEditor.png"));
  // A caret between the words: a thin dark line where the blank was white.
  text->Text().SetSelection(5, 5);
  Draw();
  if (!folder.isEmpty()) surface.save(folder + QStringLiteral("/textEditorCaret.png"));
  // The height follows the laid-out text; the width stays the owner's, whatever its words.
  text->MeasureContent();
  EXPECT_EQ(text->MinWidth, 1);
  EXPECT_GT(text->MinHeight, 1);
}

// Outside editing the text is drawn from a picture that only a new size rebuilds.
TEST_F(TextEditing, TheCacheIsKeptForTheSameSizeAndRebuiltForANewOne) {
  text->CallEditDeactivate(0, 0);
  canvas.scale = 2.0;
  claGraphics g(surface, 1.0);
  text->CallUpdate(g, 20, 30, 300, 100, false);
  EXPECT_EQ(text->BufferText.size(), QSize(600, 200));
  const qint64 key = text->BufferText.cacheKey();
  text->CallUpdate(g, 50, 60, 300, 100, false);
  EXPECT_EQ(text->BufferText.cacheKey(), key);
  text->CallUpdate(g, 50, 60, 300, 101, false);
  EXPECT_EQ(text->BufferText.size(), QSize(600, 202));
  text->CallUpdate(g, 50, 60, 20000, 10, false);
  EXPECT_EQ(text->BufferText.width(), 32000);
  text->CallUpdate(g, 50, 60, 0, 10, false);  // no pixel: nothing drawn, no failure
  EXPECT_TRUE(text->BufferText.isNull());
  EXPECT_EQ(text->LastWidth, 0);
}

// Regression: Home, End and Ctrl+Home were ignored while editing, so the next typing went into
// the middle of a word. They go to the ends of the caret's line and, with Ctrl, of the text.
TEST_F(TextEditing, HomeAndEndGoToTheEndsOfTheLineAndWithControlOfTheText) {
  const QString kHome(QChar(1)), kEnd(QChar(4));
  text->Text().SetSelection(11, 11);
  Type(QString(QChar(13)) + QStringLiteral("Second line"));
  ASSERT_EQ(text->Text().GetCharCount(), 23);
  const struct {
    const char* name;
    qint64 caret;
    QString key;
    Qt::KeyboardModifiers mods;
    std::pair<qint64, qint64> selection;
  } cases[] = {
      {"Home on the second line", 15, kHome, Qt::NoModifier, {12, 12}},
      {"End on the second line", 15, kEnd, Qt::NoModifier, {23, 23}},
      {"End on the first line stops before its break", 3, kEnd, Qt::NoModifier, {11, 11}},
      {"Home on the first line", 3, kHome, Qt::NoModifier, {0, 0}},
      {"Ctrl+Home", 15, kHome, Qt::ControlModifier, {0, 0}},
      {"Ctrl+End", 3, kEnd, Qt::ControlModifier, {23, 23}},
      {"Shift+Home selects back to the line's start", 15, kHome, Qt::ShiftModifier, {15, 12}},
      {"Ctrl+Shift+End selects to the end", 3, kEnd, Qt::ControlModifier | Qt::ShiftModifier, {3, 23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text->Text().SetSelection(c.caret, c.caret);
    Draw();
    Key(c.key, c.mods);
    EXPECT_EQ(Sel(), c.selection);
  }
  // What is typed next lands there.
  text->Text().SetSelection(15, 15);
  Key(kHome, Qt::ControlModifier);
  Type(QStringLiteral(">"));
  EXPECT_TRUE(Plain().startsWith(QStringLiteral(">Hello world")));
}
