/*
 * Checks how claMenuPopup ties its selected tag, the caption on its face and its menu of rows
 * together, and when it raises Changed. Popup builds a control with four tagged rows and a
 * separator and counts the signals. Choose plays the user: it opens the menu, reports the checked
 * rows and picks or dismisses by key. Selecting by code and choosing from the menu are tested
 * apart because they treat a repeated tag differently.
 */
#include "claMenuPopup.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Popup {
  Popup() {
    popup.resize(300, 26);
    // Connected before the rows are added, so the counts in the tests also show that adding rows
    // raises nothing.
    QObject::connect(&popup, &claMenuPopup::Changed, [this] { ++changes; });
    popup.AddRow(QStringLiteral("Current page"), -1, true);
    popup.AddSeparator();
    popup.AddRow(QStringLiteral("Home"), 1, true);
    popup.AddRow(QStringLiteral("Hidden"), 7, false);
    popup.AddRow(QStringLiteral("About"), 2, true);
    popup.show();
  }
  QAction* Row(const QString& caption) const {
    const QList<QAction*> rows = popup.Menu()->actions();
    for (QAction* row : rows)
      if (row->text().trimmed() == caption) return row;
    return nullptr;
  }
  // Opens the menu as a click does and, while it is shown, notes the check marks and chooses
  // `caption` (empty: dismisses the menu).
  QStringList Choose(const QString& caption) {
    QStringList checkedRows;
    // Must be queued before showPopup, which does not return until the menu closes; the timer then
    // fires inside the menu's own event loop. Capturing locals by reference works because Choose
    // is still waiting at that time.
    QTimer::singleShot(0, &popup, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // ASSERT needs a function returning void, which this lambda is and Choose is not.
      ASSERT_NE(menu, nullptr);
      for (QAction* row : menu->actions())
        if (row->isChecked()) checkedRows << row->text().trimmed();
      if (!caption.isEmpty()) menu->setActiveAction(Row(caption));
      // Return triggers the active row and Escape closes the menu without a choice.
      QKeyEvent key(QEvent::KeyPress, caption.isEmpty() ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(menu, &key);
    });
    popup.showPopup();
    return checkedRows;
  }
  claMenuPopup popup;
  int changes = 0;
};

TEST(MenuPopup, SelectsByTagAndShowsTheRowsCaption) {
  Popup p;
  EXPECT_FALSE(p.popup.GetSelectedTag().isValid());
  p.popup.SetSelectedTag(2);
  EXPECT_EQ(p.popup.GetSelectedTag(), QVariant(2));
  // The control itself holds a single item, the chosen caption, while the rows live in its menu.
  EXPECT_EQ(p.popup.count(), 1);
  EXPECT_EQ(p.popup.currentText().trimmed(), QStringLiteral("About"));
  EXPECT_EQ(p.changes, 1);

  // The same tag again is heard again.
  p.popup.SetSelectedTag(2);
  EXPECT_EQ(p.changes, 2);

  // A tag no row has: stored, the face stays, nobody hears of it.
  p.popup.SetSelectedTag(QStringLiteral("nowhere"));
  EXPECT_EQ(p.popup.GetSelectedTag(), QVariant(QStringLiteral("nowhere")));
  EXPECT_EQ(p.popup.currentText().trimmed(), QStringLiteral("About"));
  EXPECT_EQ(p.changes, 2);
}

// Emptying the menu leaves the selection alone, so the tag can name a row that no longer exists
// until another one is selected.
TEST(MenuPopup, DeleteAllRowsKeepsFaceAndTagUntilTheNextSelection) {
  Popup p;
  p.popup.SetSelectedTag(1);
  p.popup.DeleteAllRows();
  EXPECT_TRUE(p.popup.Menu()->actions().isEmpty());
  EXPECT_EQ(p.popup.GetSelectedTag(), QVariant(1));
  EXPECT_EQ(p.popup.currentText().trimmed(), QStringLiteral("Home"));
  p.popup.AddRow(QStringLiteral("Contact"), 5, true);
  p.popup.SetSelectedTag(5);
  EXPECT_EQ(p.popup.currentText().trimmed(), QStringLiteral("Contact"));
}

TEST(MenuPopup, MenuChoiceSelectsTheRowsTagOnlyWhenItDiffers) {
  Popup p;
  p.popup.SetSelectedTag(1);
  // Drops the signal from the selection by code, leaving only those of menu choices to count.
  p.changes = 0;

  // The returned list holds the row checked when the menu opened, which is the selection before
  // this choice.
  EXPECT_EQ(p.Choose(QStringLiteral("About")), QStringList{QStringLiteral("Home")});
  EXPECT_EQ(p.popup.GetSelectedTag(), QVariant(2));
  EXPECT_EQ(p.changes, 1);
  // The face shows the padded caption of the chosen row.
  EXPECT_EQ(p.popup.currentText(), p.Row(QStringLiteral("About"))->text());

  // The check mark follows the selection; choosing the selected row again changes nothing.
  EXPECT_EQ(p.Choose(QStringLiteral("About")), QStringList{QStringLiteral("About")});
  EXPECT_EQ(p.changes, 1);

  // Dismissed: nothing changes.
  p.Choose({});
  EXPECT_EQ(p.popup.GetSelectedTag(), QVariant(2));
  EXPECT_EQ(p.changes, 1);
}

// Blanks are added while the caption still fits into the width less 65, so one blank more would
// exceed it. Width 400 leaves 335 pixels to fill; width 40 gives -25, and the caption stays as it
// is.
TEST(MenuPopup, CaptionsArePaddedToTheControlWidthLessSixtyFive) {
  QFont font;
  // The bounds below hold only if this is the font that PaddedCaption measures with.
  font.setPixelSize(14);
  const QFontMetricsF metrics(font);
  const QString caption = QStringLiteral("Start page");
  struct Case {
    const char* name;
    int width;
  };
  for (const Case& c : {Case{"narrower than 65", 40}, Case{"caption fills it", 90}, Case{"wide", 400},
                        Case{"very wide", 2000}}) {
    SCOPED_TRACE(c.name);
    const QString padded = claMenuPopup::PaddedCaption(caption, c.width);
    ASSERT_TRUE(padded.startsWith(caption));
    EXPECT_TRUE(padded.mid(caption.size()).trimmed().isEmpty());
    const qreal limit = c.width - 65;
    EXPECT_GT(metrics.horizontalAdvance(padded + QLatin1Char(' ')), limit);
    // Skipped for an unpadded caption, which may by itself be wider than the limit.
    if (padded.size() > caption.size()) EXPECT_LE(metrics.horizontalAdvance(padded), limit);
  }
  EXPECT_EQ(claMenuPopup::PaddedCaption(caption, 40), caption);
  EXPECT_GT(claMenuPopup::PaddedCaption(caption, 400).size(), caption.size());
}

}  // namespace
