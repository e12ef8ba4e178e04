// The font-name box, its missing-font icon and the fallback fonts dialog offscreen.
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claFontCombobox.h"
#include "claFontDialog.h"
#include "claFontList.h"
#include "claFontMissingWarning.h"
#include "claMiniButton.h"
#include "claTestUserInterface.h"
#include "winAlternativeFont.h"
#include "winFont.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claProject.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {
// The current font list and the activated web fonts are static state shared by all tests. The
// fixture clears the activated fonts before and after each test; a test that sets a current list
// puts it back to null itself.
class FontBox : public ::testing::Test {
 protected:
  void SetUp() override {
    // The English strings are loaded because some tests compare tooltips and messages with literal
    // English text.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    claFontList::ClearActivatedFonts();
    TestUserInterface().Clear();
  }
  void TearDown() override { claFontList::ClearActivatedFonts(); }
};
}  // namespace

// The system's catalogue: families under their names, faces such as DejaVu Sans ExtraLight
// (Debian's fonts-dejavu-extra) after them; the project's web fonts first, then a separator.
TEST_F(FontBox, ListsWebFontsThenTheCataloguesFamiliesAndFaces) {
  // Uses the fonts installed on the machine, so the test needs DejaVu Sans and its ExtraLight face
  // to be there.
  claFontList::SetCurrent(claFontList::FromSystem());
  claFontCombobox box;
  box.Fill({QStringLiteral("Meadow Web")});
  ASSERT_GT(box.count(), 3);
  EXPECT_EQ(box.itemText(0), QStringLiteral("Meadow Web"));
  // Qt marks a combo box separator with this text in the accessible description role, which tells
  // it from an ordinary entry.
  EXPECT_TRUE(box.itemData(1, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator"));
  QStringList names;
  // Index 0 is the web font and 1 the separator, so the catalogue starts at 2 and must match the
  // display names in number and order.
  for (int i = 2; i < box.count(); ++i) names << box.itemText(i);
  EXPECT_EQ(names, claFontList::Current()->DisplayNames());
  const qsizetype family = names.indexOf(QStringLiteral("DejaVu Sans"));
  const qsizetype face = names.indexOf(QStringLiteral("DejaVu Sans ExtraLight"));
  ASSERT_GE(family, 0) << names.join(u',').toStdString();
  // Also covers a missing face: indexOf then gives -1, which cannot be greater than a family index
  // already known to be at least 0.
  EXPECT_GT(face, family) << names.join(u',').toStdString();
  // No bare bold or italic members.
  EXPECT_FALSE(names.contains(QStringLiteral("DejaVu Sans Bold")));
  claFontList::SetCurrent(nullptr);
}

// The list holds Arial alone, so the results do not depend on the machine's fonts. "arial" matches
// whatever its case; "Meadow Web" is warned about even though the box lists it, because being
// offered is not the same as being available; empty text is warned about too.
TEST_F(FontBox, WarningFollowsTheTextAndTheSeparatorTextIsRefused) {
  auto list = std::make_shared<claFontList>();
  list->Add(QStringLiteral("Arial"), QStringLiteral("ArialMT"), QStringLiteral("Arial"));
  claFontList::SetCurrent(list);
  QWidget window;
  // The box and the icon are children of the window but live on the stack. Declared after it, they
  // are destroyed first and leave it, so the window does not delete them a second time.
  claFontCombobox box(&window);
  claFontMissingWarning icon(&window);
  box.Warning = &icon;
  box.Fill({QStringLiteral("Meadow Web")});
  int passedOn = 0;
  QObject::connect(&box, &claFontCombobox::FontTextChanged, [&] { ++passedOn; });

  const struct {
    const char* text;
    bool warned;
  } rows[] = {{"Arial", false}, {"arial", false}, {"Nowhere Sans", true}, {"Meadow Web", true}, {"", true}};
  for (const auto& r : rows) {
    box.setEditText(QString::fromLatin1(r.text));
    // The window is never shown, so isVisible() would be false for every row; isHidden() reports
    // the icon's own state.
    EXPECT_EQ(!icon.isHidden(), r.warned) << r.text;
  }
  // An activated web font is available.
  claFontList::SetActivatedFont(QStringLiteral("Meadow Web"), QStringLiteral("Solvanto Test Sans"));
  // The last row left the box empty, so this is a real change of text and the warning is worked
  // out anew with the font now activated.
  box.setEditText(QStringLiteral("Meadow Web"));
  EXPECT_TRUE(icon.isHidden());

  const int before = passedOn;
  const int beeps = TestUserInterface().Beeps();
  // A lone "-" is the separator's text, not a font name. The box beeps once and goes back to the
  // text it held before.
  box.setEditText(QStringLiteral("-"));
  EXPECT_EQ(box.currentText(), QStringLiteral("Meadow Web"));
  EXPECT_EQ(TestUserInterface().Beeps(), beeps + 1);
  EXPECT_EQ(passedOn, before + 1);  // the restored text only

  // A holder's handler that throws leaves the box unlocked: the next text is handled.
  auto thrower = QObject::connect(&box, &claFontCombobox::FontTextChanged, [] { throw std::runtime_error("holder"); });
  EXPECT_THROW(box.setEditText(QStringLiteral("Arial")), std::runtime_error);
  EXPECT_FALSE(box.Locked());
  // Disconnected before the next text, which would otherwise throw as well.
  QObject::disconnect(thrower);
  box.setEditText(QStringLiteral("Nowhere"));
  EXPECT_FALSE(icon.isHidden());
  claFontList::SetCurrent(nullptr);
}

TEST_F(FontBox, WarningDrawsHalfSizeWhileEnabledAndExplainsOnClick) {
  QWidget window;
  claFontMissingWarning icon(&window);
  icon.show();
  QImage picture(22, 22, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it is cleared before rendering. It is cleared again
  // before the second rendering, so that the first triangle cannot be mistaken for the second.
  picture.fill(Qt::transparent);
  icon.render(&picture);
  EXPECT_GT(qAlpha(picture.pixel(11, 15)), 200);  // the triangle fills the middle
  EXPECT_EQ(icon.toolTip(), QStringLiteral("This font is not installed on this computer."));
  icon.setEnabled(false);
  picture.fill(Qt::transparent);
  icon.render(&picture);
  // A disabled icon leaves the pixel transparent that the enabled one covered, and it gives no
  // tooltip.
  EXPECT_EQ(qAlpha(picture.pixel(11, 15)), 0);
  EXPECT_TRUE(icon.toolTip().isEmpty());
  icon.setEnabled(true);
  // Called directly in place of a click; the message lands in the test user interface, so no box
  // opens that would hold the test.
  icon.Explain();
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].startsWith(QStringLiteral("This font is not installed")));
}

// Splitting takes a generic family off the end of the list and gives it as an index: 0 is serif, 1
// sans-serif, 4 monospace. Without one the index is 0, so joining does not always return the
// input: {"Arial"} splits into one row and index 0 and comes back as {"Arial", "serif"}.
TEST_F(FontBox, FallbackListsSplitAndJoin) {
  const struct {
    const char* name;
    QStringList in;
    QStringList rows;
    int generic;
    QStringList out;  // written back unchanged
  } rows[] = {
      {"two rows and sans-serif", {"Arial", "Helvetica", "sans-serif"}, {"Arial", "Helvetica"}, 1,
       {"Arial", "Helvetica", "sans-serif"}},
      {"family only", {}, {}, 0, {"serif"}},
      {"last is no generic: stays a row", {"Arial"}, {"Arial"}, 0, {"Arial", "serif"}},
      {"capital generic", {"MONOSPACE"}, {}, 4, {"monospace"}},
  };
  for (const auto& r : rows) {
    const claFontDialog::Alternatives split = claFontDialog::SplitAlternatives(r.in);
    EXPECT_EQ(split.rows, r.rows) << r.name;
    EXPECT_EQ(split.generic, r.generic) << r.name;
    EXPECT_EQ(claFontDialog::JoinAlternatives(split.rows, split.generic), r.out) << r.name;
  }
  // Empty rows are dropped.
  EXPECT_EQ(claFontDialog::JoinAlternatives({"", "Arial", "  "}, 2), QStringList({"Arial", "cursive"}));
}

// Each row adds 38 to the window's height and to the bottom panel's top. From 126 and 46 with no
// rows, two rows give a height of 202, and three give 240 with the panel at 160.
TEST_F(FontBox, FallbackDialogRowsPanelAndWindowGrowBy38) {
  auto list = std::make_shared<claFontList>();
  list->Add(QStringLiteral("Arial"), QStringLiteral("ArialMT"), QStringLiteral("Arial"));
  claFontList::SetCurrent(list);
  winAlternativeFont w(QStringLiteral("Georgia"), true, {});
  w.show();
  EXPECT_EQ(w.size(), QSize(588, 126));
  EXPECT_FALSE(w.canRemove()->isEnabled());
  EXPECT_FALSE(w.canFontWarningBase()->isHidden());
  EXPECT_EQ(w.staFontFamily()->text(), QStringLiteral("Georgia"));
  EXPECT_EQ(w.canBottom()->geometry(), QRect(20, 46, 548, 60));
  // mapTo gives the position in the window, whatever panel the button sits in.
  EXPECT_EQ(w.pusOK()->mapTo(&w, QPoint()), QPoint(488, 78));
  EXPECT_EQ(w.pusCancel()->mapTo(&w, QPoint()), QPoint(368, 78));
  EXPECT_EQ(w.popBase()->mapTo(&w, QPoint()), QPoint(241, 46));
  EXPECT_EQ(w.canAdd()->mapTo(&w, QPoint()), QPoint(20, 78));
  EXPECT_EQ(w.canRemove()->mapTo(&w, QPoint()), QPoint(50, 78));

  // The last entry is a generic family despite its capitals, so it selects index 1 in the popup,
  // and only two of the three names become rows.
  w.SetAlternatives({QStringLiteral("Arial"), QStringLiteral("Nowhere Sans"), QStringLiteral("Sans-Serif")});
  ASSERT_EQ(w.Count(), 2);
  EXPECT_EQ(w.size(), QSize(588, 202));
  EXPECT_EQ(w.popBase()->currentIndex(), 1);
  EXPECT_TRUE(w.canRemove()->isEnabled());
  EXPECT_TRUE(w.canFontWarning(1)->isHidden());  // Arial is installed
  EXPECT_FALSE(w.canFontWarning(2)->isHidden());
  w.AddAlternative(QString());
  // Rows are numbered from 1, so the first stands at 14 + 38 = 52 and the third at 128, above the
  // panel at 160.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(w.staAlternative(i)->geometry(), QRect(20, 14 + 38 * i, 175, 20)) << i;
    EXPECT_EQ(w.canFontWarning(i)->geometry(), QRect(207, 14 + 38 * i, 22, 22)) << i;
    EXPECT_EQ(w.comAlternative(i)->geometry(), QRect(241, 14 + 38 * i, 327, 18)) << i;
  }
  EXPECT_EQ(w.canBottom()->y(), 160);
  EXPECT_EQ(w.height(), 240);
  EXPECT_FALSE(w.canFontWarning(3)->isHidden());
  // The empty row is dropped on the way back.
  EXPECT_EQ(w.Result(), QStringList({"Arial", "Nowhere Sans", "sans-serif"}));
  for (int i = 0; i < 3; ++i) w.RemoveLastAlternative();
  EXPECT_EQ(w.size(), QSize(588, 126));
  EXPECT_FALSE(w.canRemove()->isEnabled());
  // Counts child objects whether shown or not, so the removed rows' icons must really be gone, not
  // just hidden.
  EXPECT_EQ(w.findChildren<claFontMissingWarning*>().size(), 1);  // only the base icon is left
  claFontList::SetCurrent(nullptr);
}

// Both rounds make the same edits and differ only in the button pressed: OK writes rows and
// generic back to the list, while Cancel leaves it at Arial.
TEST_F(FontBox, FallbackDialogRunsAndWritesBackOnOkOnly) {
  claFontList::SetCurrent(std::make_shared<claFontList>());
  for (const bool ok : {false, true}) {
    QStringList list{QStringLiteral("Arial")};
    winAlternativeFont w(QStringLiteral("Georgia"), false, {});
    // Queued before Run() and fired inside the dialog's modal loop, which is the only time the
    // test can act, as Run() returns only after a button has closed the dialog.
    QTimer::singleShot(0, qApp, [&] {
      ASSERT_EQ(QApplication::activeModalWidget(), &w);
      w.AddAlternative(QStringLiteral("Verdana"));
      w.popBase()->setCurrentIndex(4);
      (ok ? w.pusOK() : w.pusCancel())->click();
    });
    // Run() also takes its starting rows from the list: Arial stands before the added Verdana in
    // the result.
    EXPECT_EQ(w.Run(list), ok);
    EXPECT_EQ(list, ok ? QStringList({"Arial", "Verdana", "monospace"}) : QStringList({"Arial"}));
  }
  claFontList::SetCurrent(nullptr);
}

// The text style dialog offers the project's web font first and, once activated, does not warn.
TEST_F(FontBox, StyleDialogListsTheProjectsWebFontFirstUnwarned) {
  claFontList::SetCurrent(claFontList::FromSystem());
  claProject project;
  project.Dyn().Assign(u"EmbeddedFonts", QStringLiteral("Meadow Web\t0\t"));
  // Must follow the assignment, so that the project's embedded fonts take up the family just
  // stored before the dialog fills its list.
  project.EmbeddedFonts().UpdateFontNames();
  // Gives the web font an installed family to stand behind it; without this the name would be
  // listed but still warned about.
  claFontList::SetActivatedFont(QStringLiteral("Meadow Web"), QStringLiteral("DejaVu Sans"));
  claFontDialog model;
  // The model is filled before the dialog is built from it. The dialog keeps working on this same
  // model, so the model is declared first and outlives it.
  model.EmbeddedFonts = &project.EmbeddedFonts();
  model.SetGroupChecked(claFontDialog::Group::Font, true);
  model.comFont = QStringLiteral("Meadow Web");
  winFont w(model);
  w.show();
  ASSERT_GT(w.comFont()->count(), 2);
  EXPECT_EQ(w.comFont()->itemText(0), QStringLiteral("Meadow Web"));
  EXPECT_EQ(w.comFont()->currentText(), QStringLiteral("Meadow Web"));
  EXPECT_TRUE(w.canFontWarning()->isHidden());
  w.comFont()->setEditText(QStringLiteral("Nowhere Sans"));
  EXPECT_FALSE(w.canFontWarning()->isHidden());
  // The typed name reaches the model at once, without OK being pressed.
  EXPECT_EQ(model.comFont, QStringLiteral("Nowhere Sans"));
  // The strike button draws the program's own picture.
  EXPECT_FALSE(w.canStrike()->Icon.isNull());
  claFontList::SetCurrent(nullptr);
}
