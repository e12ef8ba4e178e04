// The editable list: its blank entry row, removal of emptied rows, popup texts, and rows moved by
// a drop of its own drag, with the drags it must refuse.
#include "claEditableListbox.h"

#include "claControlPictures.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include "Multilingual.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
// Hands a drop to the list as the view's drop handling does once the pointer is released.
struct DropInto : claEditableListbox {
  static void On(claEditableListbox& list, QDropEvent& drop) { (list.*(&DropInto::dropEvent))(&drop); }
};

class EditableList : public ::testing::Test {
 protected:
  void SetUp() override {
    list.setColumnCount(2);
    list.PopupMenu.resize(2);
    list.PopupMenu[1] = {{0, QStringLiteral("Regular")}, {1, QStringLiteral("Bold")}};
    list.resize(300, 300);
    list.show();
  }
  // Rows with these first cells, then the entry row.
  void Fill(const QStringList& names) {
    list.setRowCount(0);
    for (const QString& name : names) {
      const int row = list.rowCount();
      list.insertRow(row);
      list.setItem(row, 0, new QTableWidgetItem(name));
      list.setItem(row, 1, new QTableWidgetItem(QStringLiteral("x")));
    }
    list.Add();
  }
  QStringList Names() const {
    QStringList names;
    for (int row = 0; row < list.rowCount(); ++row) names << (list.item(row, 0) ? list.item(row, 0)->text() : "?");
    return names;
  }
  QList<int> Selected() const {
    QList<int> rows;
    for (const QModelIndex& i : list.selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  void Select(std::initializer_list<int> rows) {
    list.clearSelection();
    for (const int row : rows)
      list.selectionModel()->select(list.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // A drop of `data` at the middle of row `row`'s upper half (before it) on the list's viewport.
  bool Drop(QMimeData* data, int row) {
    const QRect box = list.visualRect(list.model()->index(row, 0));
    QDropEvent drop(QPointF(box.center().x(), box.top() + 2), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    DropInto::On(list, drop);
    return drop.isAccepted();
  }
  std::unique_ptr<QMimeData> OwnDrag() {
    return std::unique_ptr<QMimeData>(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
  }
  claEditableListbox list;
};
}  // namespace

TEST_F(EditableList, AddDropsEmptyRowsAndAppendsTheEntryRowWithTheFirstMenuEntry) {
  Fill({"A", "", "B"});
  EXPECT_EQ(Names(), QStringList({"A", "B", ""}));
  EXPECT_EQ(list.item(2, 1)->text(), QStringLiteral("Regular"));
  EXPECT_EQ(list.CellTag(2, 1), QVariant(0));
  // A row whose first cell is empty but tagged stays.
  list.SetCellTag(2, 0, 7);
  list.Add();
  EXPECT_EQ(Names(), QStringList({"A", "B", "", ""}));
}

TEST_F(EditableList, DeleteEmptiesTheSelectionButTheEntryRowAndSelectsTheRowBefore) {
  struct Case {
    const char* name;
    std::initializer_list<int> selected;
    QStringList names;
    QList<int> selectedAfter;
  } cases[] = {
      {"middle rows", {1, 3}, {"A", "C", "E", ""}, {0}},
      {"first row", {0}, {"B", "C", "D", "E", ""}, {0}},
      {"entry row only", {5}, {"A", "B", "C", "D", "E", ""}, {5}},
      {"all and entry", {0, 1, 2, 3, 4, 5}, {""}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({"A", "B", "C", "D", "E"});
    Select(c.selected);
    list.Delete();
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Selected(), c.selectedAfter);
  }
}

TEST_F(EditableList, PopupTextIsTheFirstEntryOfTheTag) {
  const claEditableListbox::Menu menu = {{1, "One"}, {2, "Two"}, {1, "Again"}};
  EXPECT_EQ(claEditableListbox::GetPopupText(1, menu), QStringLiteral("One"));
  EXPECT_EQ(claEditableListbox::GetPopupText(2, menu), QStringLiteral("Two"));
  EXPECT_EQ(claEditableListbox::GetPopupText(7, menu), QString());
}

TEST_F(EditableList, ADropOfItsOwnRowsMovesThemBeforeTheTargetRow) {
  struct Case {
    const char* name;
    std::initializer_list<int> selected;
    int target;
    QStringList names;
    QList<int> selectedAfter;
  } cases[] = {
      {"down before the entry row", {0}, 4, {"B", "C", "D", "A", ""}, {3}},
      {"up to the top", {3}, 0, {"D", "A", "B", "C", ""}, {0}},
      {"two apart, together", {0, 2}, 4, {"B", "D", "A", "C", ""}, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({"A", "B", "C", "D"});
    for (int row = 0; row < 4; ++row) list.SetRowTag(row, row + 1);
    Select(c.selected);
    int movedTo = -1;
    const auto connection = QObject::connect(&list, &claEditableListbox::RowsMoved, [&](int first) { movedTo = first; });
    auto data = OwnDrag();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(Drop(data.get(), c.target));
    QObject::disconnect(connection);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Selected(), c.selectedAfter);
    EXPECT_EQ(movedTo, c.selectedAfter.first());
    // The tags went with their rows.
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(list.RowTag(row).toInt(), QStringLiteral("ABCD").indexOf(Names()[row]) + 1) << row;
  }
}

TEST_F(EditableList, DragsOfTheEntryRowOrFromElsewhereAreRefused) {
  Fill({"A", "B"});
  Select({1, 2});  // the entry row goes along
  auto data = OwnDrag();
  EXPECT_FALSE(list.MoveSelectedRows(0));
  Drop(data.get(), 0);
  EXPECT_EQ(Names(), QStringList({"A", "B", ""}));

  Select({0});
  EXPECT_FALSE(list.CanReorderTo(list.rowCount()));  // after the entry row
  EXPECT_TRUE(list.CanReorderTo(list.rowCount() - 1));

  // The same rows' data from another list is no reorder of this one.
  claEditableListbox other;
  other.setColumnCount(1);
  other.setRowCount(1);
  other.setItem(0, 0, new QTableWidgetItem("X"));
  other.selectRow(0);
  std::unique_ptr<QMimeData> foreign(other.model()->mimeData(other.selectionModel()->selectedIndexes()));
  EXPECT_FALSE(Drop(foreign.get(), 0));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.ttf")});
  EXPECT_FALSE(Drop(&files, 0));
  EXPECT_EQ(Names(), QStringList({"A", "B", ""}));
}

// Add dropped every row whose first cell was empty, with the values typed or chosen in its other
// cells; and a tab or line end typed into a cell split it in the clipboard's lines.
TEST_F(EditableList, ARowWithAnyValueIsKeptAndNoCellHoldsATabOrLineEnd) {
  Fill({"A"});
  ASSERT_EQ(Names(), QStringList({"A", ""}));
  list.item(1, 1)->setText(QStringLiteral("Bold"));
  list.SetCellTag(1, 1, 1);  // only the popup column of the entry row was chosen
  list.Add();
  EXPECT_EQ(Names(), QStringList({"A", "", ""}));
  EXPECT_EQ(list.CellTag(1, 1), QVariant(1));
  list.Add();  // the new entry row shows only the first entry: it is no row of the user's
  EXPECT_EQ(Names(), QStringList({"A", "", ""}));

  list.item(0, 0)->setText(QStringLiteral("a\tb\r\nc\u2028d"));
  EXPECT_EQ(list.item(0, 0)->text(), QStringLiteral("a b  c d"));
  Select({0, 1});
  list.EditCopy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("a b  c d\tx\n\tBold"));
}

namespace {
// A list of a typed column, a check-box column, a popup column and a second typed column of
// amounts, with one data row and the entry row.
class KindList : public ::testing::Test {
 protected:
  void SetUp() override {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    list.setColumnCount(4);
    list.Type = {claEditableListbox::KindText, claEditableListbox::KindCheckbox, claEditableListbox::KindText,
                 claEditableListbox::KindDecimal};
    list.PopupMenu.resize(4);
    list.PopupMenu[2] = {{10, QStringLiteral("Regular")}, {11, QStringLiteral("Bold")}};
    list.resize(400, 200);
    list.show();
    list.Add();
    list.item(0, 0)->setText(QStringLiteral("A"));
    list.Add();
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  QPoint Centre(int row, int column) const { return list.visualRect(list.model()->index(row, column)).center(); }
  // The open cell editor: the one line edit in the list that is shown.
  QLineEdit* Editor() const {
    for (QLineEdit* edit : list.findChildren<QLineEdit*>())
      if (edit->isVisible()) return edit;
    return nullptr;
  }
  claEditableListbox list;
};
}  // namespace

TEST(EditableListText, ShownFormFollowsTheColumnKindInTheUsersLocale) {
  struct Case {
    QLocale locale;
    const char* typed;
    qint64 kind;
    const char* shown;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "1000.5", 2, "1,000.50"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1,000.5", 3, "1,000.5"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "2.6", 1, "3"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "-2.6", 1, "-3"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "abc", 2, "0.00"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "abc", 3, "0.0"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "abc", 1, "0"},
      {QLocale(QLocale::English, QLocale::UnitedStates), " 7 x", 0, " 7 x"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "7 x", 4, "7 x"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1", 6, ""},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1", 5, ""},
      {QLocale(QLocale::German), "1234,5", 2, "1.234,50"},
      {QLocale(QLocale::German), "0,26", 3, "0,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " kind " + std::to_string(c.kind));
    // The window's language decides how numbers read and show.
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") +
                                   (c.locale.language() == QLocale::German ? QStringLiteral("02 de") : QStringLiteral("01 en")) +
                                   QStringLiteral("/strings.txt"));
    EXPECT_EQ(claEditableListbox::GetText(QString::fromUtf8(c.typed), c.kind), QString::fromUtf8(c.shown));
  }
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
}

TEST(EditableListText, PopupValueMatchesTheEntryTextWithoutRegardToCase) {
  const claEditableListbox::Menu menu = {{1, "Bold"}, {2, "Italic"}, {3, "bold"}};
  EXPECT_EQ(claEditableListbox::GetPopupValue(QStringLiteral("BOLD"), menu), QVariant(1));
  EXPECT_EQ(claEditableListbox::GetPopupValue(QStringLiteral("italic"), menu), QVariant(2));
  EXPECT_FALSE(claEditableListbox::GetPopupValue(QStringLiteral("Light"), menu).isValid());
}

TEST_F(KindList, CheckBoxCellsAreTickedByAClickAndNeverTypedInto) {
  QTableWidgetItem* box = list.item(1, 1);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(box->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(box->checkState(), Qt::Unchecked);
  EXPECT_EQ(list.item(1, 2)->text(), QStringLiteral("Regular"));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(0, 1));
  EXPECT_EQ(Editor(), nullptr);
  EXPECT_FALSE(list.EditingCell());

  // A tick alone makes the entry row the user's: Add keeps it, and a Delete of another row too.
  list.item(1, 1)->setCheckState(Qt::Checked);
  list.Add();
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_TRUE(list.IsChecked(1, 1));
  list.selectRow(0);
  list.Delete();
  ASSERT_EQ(list.rowCount(), 2);
  EXPECT_TRUE(list.IsChecked(0, 1));
  // Deleting the ticked row itself removes it.
  list.selectRow(0);
  list.Delete();
  EXPECT_EQ(list.rowCount(), 1);
}

TEST_F(KindList, TabMovesTheEditingToTheNextTypedColumnOfTheRow) {
  QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(0, 0));
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, Centre(0, 0));
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(list.EditingCell());
  Editor()->setText(QStringLiteral("B"));
  // Backspace while typing edits the text; it deletes no row.
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  Editor()->setText(QStringLiteral("B"));
  QTest::keyClick(Editor(), Qt::Key_Tab);
  EXPECT_EQ(list.item(0, 0)->text(), QStringLiteral("B"));
  EXPECT_EQ(list.rowCount(), 2);
  // The check-box and the popup column are passed over.
  EXPECT_EQ(list.currentIndex().row(), 0);
  EXPECT_EQ(list.currentIndex().column(), 3);
  EXPECT_TRUE(list.EditingCell());
  ASSERT_NE(Editor(), nullptr);
  Editor()->setText(QStringLiteral("1234.5"));
  // No typed column further right: the key is the framework's, and the edit is over.
  QTest::keyClick(Editor(), Qt::Key_Tab);
  EXPECT_EQ(list.item(0, 3)->text(), QStringLiteral("1,234.50"));
  EXPECT_FALSE(list.EditingCell());

  // A cell the owner opens leaves Tab to the framework.
  list.setCurrentIndex(list.model()->index(0, 0));
  list.editItem(list.item(0, 0));
  EXPECT_FALSE(list.EditingCell());
}

TEST_F(KindList, PastedFieldsTakeTheColumnsForms) {
  QApplication::clipboard()->setText(QStringLiteral("C\tx\tbold\t2.5\r\nD\t\tnone"));
  list.EditPaste();
  ASSERT_EQ(list.rowCount(), 4);
  EXPECT_EQ(list.item(1, 0)->text(), QStringLiteral("C"));
  EXPECT_FALSE(list.IsChecked(1, 1));
  EXPECT_EQ(list.item(1, 1)->text(), QString());
  EXPECT_EQ(list.item(1, 2)->text(), QStringLiteral("Bold"));
  EXPECT_EQ(list.CellTag(1, 2), QVariant(11));
  EXPECT_EQ(list.item(1, 3)->text(), QStringLiteral("2.50"));
  EXPECT_FALSE(list.CellTag(2, 2).isValid());
  EXPECT_EQ(list.item(2, 2)->text(), QString());
}

TEST_F(KindList, PopupCellsShowTheirArrowAtTheRightEdge) {
  const QImage arrow = claControlPictures::Resource(QStringLiteral("picListPopupArrow.png"));
  ASSERT_FALSE(arrow.isNull());
  list.clearSelection();
  const QRect cell = list.visualRect(list.model()->index(0, 2));
  const QRect plain = list.visualRect(list.model()->index(0, 0));
  const QImage shot = list.viewport()->grab().toImage();
  // The arrow's half-size box at the popup cell's right edge differs from the same box of a plain
  // cell's right edge.
  const QSize half(arrow.width() / 2, arrow.height() / 2);
  const QImage withArrow = shot.copy(QRect(QPoint(cell.right() + 1 - half.width(), cell.top()), half));
  const QImage without = shot.copy(QRect(QPoint(plain.right() + 1 - half.width(), plain.top()), half));
  EXPECT_NE(withArrow, without);
}

TEST_F(EditableList, PasteGoesBeforeTheSelectionReplacesSeveralRowsAndSelectsWhatCame) {
  struct Case {
    const char* name;
    std::initializer_list<int> selected;
    const char* clipboard;
    QStringList names;
    QList<int> selectedAfter;
  } cases[] = {
      {"one row selected", {2}, "X\nY\nZ", {"A", "B", "X", "Y", "Z", "C", "D", "E", ""}, {2, 3, 4}},
      {"several rows replaced", {2, 3, 4}, "X\r\nY\r\nZ\r\n", {"A", "B", "X", "Y", "Z", ""}, {2, 3, 4}},
      {"nothing selected", {}, "X", {"A", "B", "C", "D", "E", "X", ""}, {5}},
      {"a leading empty cell stays in its column", {0}, "\tRegular", {"", "A", "B", "C", "D", "E", ""}, {0}},
      {"no text", {1}, " \n ", {"A", "B", "C", "D", "E", ""}, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({"A", "B", "C", "D", "E"});
    Select(c.selected);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    list.EditPaste();
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Selected(), c.selectedAfter);
  }
  Fill({"A"});
  Select({0});
  QApplication::clipboard()->setText(QStringLiteral("\tbold"));
  list.EditPaste();
  EXPECT_EQ(list.item(0, 1)->text(), QStringLiteral("Bold"));
  EXPECT_EQ(list.CellTag(0, 1), QVariant(1));
}

TEST_F(EditableList, EditItemsFollowTheSelectionAndTheClipboard) {
  struct Case {
    const char* name;
    std::initializer_list<int> selected;
    const char* clipboard;
    bool cut, paste, selectAll, deselectAll;
  } cases[] = {
      {"nothing selected", {}, "x", false, false, true, false},
      {"a data row", {1}, "x", true, true, true, true},
      {"the entry row only", {3}, "x", false, true, true, true},
      {"every row", {0, 1, 2, 3}, "x", true, true, false, true},
      {"blank clipboard", {1}, "  \n", true, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill({"A", "B", "C"});
    Select(c.selected);
    QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
    QAction cut, copy, paste, clear, selectAll, deselectAll;
    list.EnableMenuItems({&cut, &copy, &paste, &clear, &selectAll, &deselectAll});
    EXPECT_EQ(cut.isEnabled(), c.cut);
    EXPECT_EQ(copy.isEnabled(), c.cut);
    EXPECT_EQ(clear.isEnabled(), c.cut);
    EXPECT_EQ(paste.isEnabled(), c.paste);
    EXPECT_EQ(selectAll.isEnabled(), c.selectAll);
    EXPECT_EQ(deselectAll.isEnabled(), c.deselectAll);
  }
}
