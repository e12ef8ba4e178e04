/*
 * Exercises a colour swatch and a text field that are linked to each other. Text typed or set in
 * the field is read as hex digit pairs and moves the swatch's ColorValue at once, while SetColor()
 * with true or a picker choice writes the field from the swatch. Action stands for a choice made
 * in the picker, so typing and SetColor() must leave the recorded actions empty. Tests that click
 * the swatch install fake services before they build their Pair, because the click asks those
 * services for a colour.
 */
#include "claColorEditField.h"
#include "claColorField.h"
#include "claControlTestSupport.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// A swatch and its text field, linked as an owner links them in their Open handlers.
struct Pair {
  Pair() {
    swatch = new claColorField(&window);
    field = new claColorEditField(&window);
    swatch->resize(20, 14);
    // Connected before EnsureOpen(), since a handler connected later would miss an Open raised
    // there.
    QObject::connect(swatch, &claColorField::Open, [this] { swatch->Field = field; });
    field->Field = swatch;
    swatch->EnsureOpen();
    // Stores the field's text as it stands when Action arrives, so a test can tell whether the
    // field was written before the signal or after it.
    QObject::connect(swatch, &claColorField::Action, [this] {
      actions.push_back({swatch->ColorValue, field->text()});
    });
    QObject::connect(field, &claColorEditField::TextChange, [this] { ++textChanges; });
  }
  // Sends one key press per character straight to the field, so neither a shown window nor real
  // focus is needed. The key code is 0, and only the event's text carries the character.
  void Type(const QString& text) {
    for (QChar c : text) {
      QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(field, &key);
    }
  }
  void FocusIn() {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(field, &in);
  }
  // Parent of both controls, so it deletes them.
  QWidget window;
  claColorField* swatch;
  claColorEditField* field;
  std::vector<std::pair<claColor, QString>> actions;
  int textChanges = 0;
};

}  // namespace

TEST(claColorField, SwatchFollowsEveryKeystroke) {
  Pair p;
  p.field->clear();
  // Digits pair up from the left and a lone last digit counts by itself: "1" is 1, "12" is 0x12 =
  // 18, "123" adds a green of 3, and "1234" turns that into 0x34 = 52. Channels without digits are
  // 0.
  const claColor expected[] = {{1, 0, 0}, {18, 0, 0}, {18, 3, 0}, {18, 52, 0}, {18, 52, 5}, {18, 52, 86}};
  p.Type(QStringLiteral("#"));
  EXPECT_EQ(p.swatch->ColorValue, claColor(0, 0, 0));
  int i = 0;
  for (QChar c : QStringLiteral("123456")) {
    p.Type(QString(c));
    EXPECT_EQ(p.swatch->ColorValue, expected[i]) << "after " << i + 1 << " digits";
    ++i;
  }
  EXPECT_EQ(p.field->text(), QStringLiteral("#123456")) << "typed text is never rewritten";
  EXPECT_EQ(p.textChanges, 7);  // "#" and six digits
  EXPECT_TRUE(p.actions.empty());
}

TEST(claColorField, CodesOfEitherCaseGiveTheSameColourAndKeepTheirText) {
  // Short codes are not widened: "#fff" is ff = 255, then a lone f = 15, then 0. A pair that is
  // not hex counts as 0, as in "zz8000", and whatever follows the sixth digit is ignored.
  const struct {
    const char* text;
    claColor colour;
  } cases[] = {{"#ff8000", {255, 128, 0}}, {"FF8000", {255, 128, 0}}, {"ff8000xyz", {255, 128, 0}},
               {"#fff", {255, 15, 0}},    {"#12", {18, 0, 0}},       {"", {0, 0, 0}},
               {"#", {0, 0, 0}},          {"zz8000", {0, 128, 0}}};
  for (const auto& c : cases) {
    Pair p;
    p.field->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(p.swatch->ColorValue, c.colour) << c.text;
    EXPECT_EQ(p.field->text(), QString::fromLatin1(c.text));
  }
}

TEST(claColorField, SetColorWritesTheFieldOnlyWhenAskedAndRaisesNoAction) {
  Pair p;
  p.field->setText(QStringLiteral("ABCDEF"));
  p.swatch->SetColor(claColor(1, 2, 3), false);
  EXPECT_EQ(p.field->text(), QStringLiteral("ABCDEF"));
  EXPECT_EQ(p.swatch->ColorValue, claColor(1, 2, 3));
  // 0x0C has to appear as "0c": each channel takes two digits, or later ones would shift into the
  // wrong pair when read back.
  p.swatch->SetColor(claColor(0xAB, 0x0C, 0xEF), true);
  EXPECT_EQ(p.field->text(), QStringLiteral("#ab0cef"));
  // A colour that is not opaque shows its rgba form while the swatch keeps the exact colour.
  const claColor translucent(10, 20, 30, 128);
  p.swatch->SetColor(translucent, true);
  EXPECT_TRUE(p.field->text().startsWith(QStringLiteral("rgba(10, 20, 30, ")));
  // Read as hex pairs, the rgba text could not give 10, 20, 30, 128, so the swatch must not adopt
  // the colour of the text it has just written.
  EXPECT_EQ(p.swatch->ColorValue, translucent);
  EXPECT_TRUE(p.actions.empty());
}

TEST(claColorField, PickerChoiceWritesLowerCaseCodeThenRaisesAction) {
  claScopedFakeServices services;
  Pair p;
  p.swatch->SetColor(claColor(1, 2, 3), true);
  services->colourAnswer = claColor(0xAA, 0xBB, 0xCC);
  Press(p.swatch, {5, 5});
  Release(p.swatch, {60, 60});  // outside: still opens the picker
  ASSERT_EQ(services->pickerStarts.size(), 1u);
  EXPECT_EQ(services->pickerStarts[0], claColor(1, 2, 3));
  ASSERT_EQ(p.actions.size(), 1u);
  EXPECT_EQ(p.actions[0].first, claColor(0xAA, 0xBB, 0xCC));
  EXPECT_EQ(p.actions[0].second, QStringLiteral("#aabbcc"));

  // The exact chosen colour wins over what its code carries.
  services->colourAnswer = claColor(5, 6, 7, 200);
  Click(p.swatch, {5, 5});
  EXPECT_EQ(p.swatch->ColorValue, claColor(5, 6, 7, 200));

  // With no answer the fake picker reports a cancel: it still counts as started, but colour and
  // action count stay as they were.
  services->colourAnswer.reset();
  Click(p.swatch, {5, 5});
  EXPECT_EQ(p.swatch->ColorValue, claColor(5, 6, 7, 200));
  EXPECT_EQ(p.actions.size(), 2u);

  p.swatch->setEnabled(false);
  Click(p.swatch, {5, 5});
  // Two answered pickers and one cancelled make three; the click on the disabled swatch adds none.
  EXPECT_EQ(services->pickerStarts.size(), 3u) << "a disabled swatch ignores clicks";
}

TEST(claColorField, IncompleteTextIsRefusedWhenEditingEnds) {
  Pair p;
  p.swatch->SetColor(claColor(0x12, 0x34, 0x56), true);
  p.FocusIn();
  p.field->selectAll();
  p.Type(QStringLiteral("#abc"));
  EXPECT_EQ(p.swatch->ColorValue, claColor(0xAB, 0x0C, 0));
  // Emitted by hand because the window is never shown, so the field cannot lose real focus.
  Q_EMIT p.field->editingFinished();
  EXPECT_EQ(p.field->text(), QStringLiteral("#123456"));
  EXPECT_EQ(p.swatch->ColorValue, claColor(0x12, 0x34, 0x56));

  // A complete code, with or without "#", in either case, is kept.
  p.FocusIn();
  // Selects the old text so that the first typed character replaces it instead of being added to
  // it.
  p.field->selectAll();
  p.Type(QStringLiteral("A0B1C2"));
  Q_EMIT p.field->editingFinished();
  EXPECT_EQ(p.field->text(), QStringLiteral("A0B1C2"));
  EXPECT_EQ(p.swatch->ColorValue, claColor(0xA0, 0xB1, 0xC2));

  // The exact colour of an rgba form comes back too.
  const claColor translucent(10, 20, 30, 128);
  p.swatch->SetColor(translucent, true);
  p.FocusIn();
  p.field->selectAll();
  p.Type(QStringLiteral("xyz"));
  Q_EMIT p.field->editingFinished();
  EXPECT_TRUE(p.field->text().startsWith(QStringLiteral("rgba(")));
  EXPECT_EQ(p.swatch->ColorValue, translucent);
}

TEST(claColorField, SwatchDrawsColourInsideGreyFrame) {
  Pair p;
  p.swatch->SetColor(claColor(200, 10, 20), false);
  const QImage image = Render(p.swatch);
  EXPECT_EQ(Pixel(image, 10, 7), QColor(200, 10, 20));
  // The swatch is 20 by 14, so these points are the middle of each edge: the top one is darker
  // than the other three.
  EXPECT_EQ(Pixel(image, 10, 0), QColor(117, 117, 117));
  EXPECT_EQ(Pixel(image, 0, 7), QColor(200, 200, 200));
  EXPECT_EQ(Pixel(image, 10, 13), QColor(200, 200, 200));
  EXPECT_EQ(Pixel(image, 19, 7), QColor(200, 200, 200));
  p.swatch->setEnabled(false);
  EXPECT_EQ(Render(p.swatch), image) << "a disabled swatch looks the same";
}
