// The combo box that reports only real changes of its row, and the grey hint over a field.
#include "claComboBox.h"
#include "claCueLabel.h"
#include "support/claWaitFor.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ComboBox, ChangeOnlyWhenTheChosenRowDiffersFromTheLastReported) {
  claComboBox box;
  QList<int> reported;
  QObject::connect(&box, &claComboBox::Change, [&] { reported << box.currentIndex(); });
  EXPECT_EQ(box.OldIndex, -1);
  // Qt selects row 0 by itself when items enter an empty box that is not editable, so filling the
  // list already raises Change.
  box.addItems({QStringLiteral("a.example.com"), QStringLiteral("b.example.com")});  // row 0 chosen
  EXPECT_EQ(reported, QList<int>{0});
  box.setCurrentIndex(0);
  EXPECT_EQ(reported, QList<int>{0}) << "row 0 again: nothing";
  box.setCurrentIndex(1);
  box.setCurrentIndex(-1);
  EXPECT_EQ(reported, (QList<int>{0, 1, -1})) << "no row is reported like any row";
  box.setCurrentIndex(1);
  EXPECT_EQ(reported, (QList<int>{0, 1, -1, 1}));
  {
    // An owner refilling the list quietly: the index last reported stays 1.
    const QSignalBlocker quiet(&box);
    // The box's index really moves to -1 and then to 0 here, but with its signals blocked nothing
    // is reported.
    box.clear();
    box.addItems({QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e")});
  }
  // Qt's own index goes from 0 to 1, a true change, yet OldIndex is still 1 and Change stays
  // silent, although row 1 now reads "d" instead of "b.example.com".
  box.setCurrentIndex(1);
  EXPECT_EQ(reported, (QList<int>{0, 1, -1, 1})) << "the same number after a refill is not reported";
  box.setCurrentIndex(2);
  EXPECT_EQ(reported, (QList<int>{0, 1, -1, 1, 2}));
  EXPECT_EQ(box.OldIndex, 2);

  // Typing reaches the owner through the base's own signal.
  claComboBox editable;
  editable.setEditable(true);
  int texts = 0;
  QObject::connect(&editable, &QComboBox::editTextChanged, [&] { ++texts; });
  QTest::keyClicks(editable.lineEdit(), QStringLiteral("ftp"));
  EXPECT_EQ(texts, 3);
}

TEST(CueLabel, GreyWhenItsOwnerHearsOfItAndAPressFocusesTheField) {
  QWidget window;
  auto* field = new QLineEdit(&window);
  auto* cue = new claCueLabel(field);
  QColor atOpen;
  // Connected before show(). The colour is read before it is replaced, so atOpen proves that the
  // grey was in place when Open was raised, and the later check for blue proves that it is not
  // applied again.
  QObject::connect(cue, &claCueLabel::Open, [&] {
    atOpen = cue->palette().color(QPalette::WindowText);
    cue->ParentControl = field;
    QPalette p = cue->palette();
    p.setColor(QPalette::WindowText, Qt::blue);
    cue->setPalette(p);
  });
  auto* other = new QLineEdit(&window);
  other->move(0, 40);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(atOpen, QColor(192, 192, 192));
  EXPECT_EQ(cue->palette().color(QPalette::WindowText), QColor(Qt::blue)) << "the owner's colour stays";
  // A widget reports hasFocus() only in the active window, so the window is activated first. Focus
  // then goes to the other field, so that the press has something to change.
  QApplication::setActiveWindow(&window);
  other->setFocus();
  QTest::mouseClick(cue, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, claScaled(kWindowShown)));
}
