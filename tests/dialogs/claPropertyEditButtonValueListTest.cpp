/*
 * Checks how table and link properties pass between their stored string and the dialog that edits
 * them. Scripted subclasses answer in place of the modal dialogs, and a recording undo manager
 * lets a press be judged by its return value, the steps it logged and the text left in the store.
 * The remaining tests drive a real winEditValueList: columns are set first, then rows, then the
 * list is edited and read back through Rows. Number formats depend on the loaded language table,
 * which is shared state, so a test of a certain notation loads its table first.
 */
#include "claDynamicVariables.h"
#include "claEditableListbox.h"
#include "claLink.h"
#include "claProject.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditButtonValueList.h"
#include "claUndoManager.h"
#include "claMiniButton.h"
#include "winEditValueList.h"

#include <QLocale>
#include <QTableWidget>
#include "Multilingual.h"

#include <gtest/gtest.h>

namespace {
struct StepLog : claUndoManager {
  QStringList steps;
  // Does not call the base, so a finished step leaves just its name here and the tests can count
  // steps.
  void StopStep(const QString& name) override { steps << name; }
};

// A value list row whose dialog is a function of the test.
class ScriptedList : public claPropertyEditButtonValueList {
 public:
  using claPropertyEditButtonValueList::claPropertyEditButtonValueList;
  // Must be set before Press, because calling an empty std::function throws. It edits the rows in
  // place, and its result stands for confirm (true) or cancel (false).
  std::function<bool(QList<QStringList>&)> answer;
  bool Press() { return Action(); }

 protected:
  bool EditRows(QList<QStringList>& rows) override { return answer(rows); }
};

class ScriptedLink : public claLink {
 public:
  using claLink::claLink;
  bool confirm = true;
  QString typed;
  QString seen;
  // Keeps the link as it was on opening, which shows what the row loaded into it. A cancel leaves
  // Link untouched.
  bool Edit() override {
    seen = Link;
    if (confirm) Link = typed;
    return confirm;
  }
};

class PressableLink : public claPropertyEditButtonLink {
 public:
  using claPropertyEditButtonLink::claPropertyEditButtonLink;
  bool Press() { return Action(); }
};

// Numbers follow the window's language: its table for the scope, the English one afterwards.
struct LocaleScope {
  // Any language other than German loads the English table.
  explicit LocaleScope(QLocale::Language l) {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/") +
                                   (l == QLocale::German ? QStringLiteral("02 de") : QStringLiteral("01 en")) +
                                   QStringLiteral("/strings.txt"));
  }
  // Loads English whatever was active before, so a scope does not nest: leaving an inner one ends
  // the outer one's language too.
  ~LocaleScope() { Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt")); }
};
}  // namespace

TEST(ValueList, CellsConvertBetweenStoredAndShownForms) {
  LocaleScope german(QLocale::German);
  using L = claPropertyEditButtonValueList;
  // The columns follow one cell on its way: stored, cell kind, shown, and stored again. With kind
  // 2, "1234.5" is shown as "1.234,50" and returns as "1234.5"; "abc" is no number, so it shows
  // "0,00" and returns as "0".
  struct Case { const char* stored; qint64 kind; const char* shown; const char* back; };
  const Case cases[] = {
      {"a\u00e4 b", 0, "a\u00e4 b", "a\u00e4 b"}, {"x", 4, "x", "x"},
      {"2.7", 1, "3", "3"},                       {"1234.5", 2, "1.234,50", "1234.5"},
      {"7.0", 3, "7,0", "7"},                     {"abc", 2, "0,00", "0"},
      {"", 1, "0", "0"},                          {"x", 5, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(L::GetText(QString::fromUtf8(c.stored), c.kind), QString::fromUtf8(c.shown)) << c.stored;
    // Converts back from the shown text, not the stored one, so rounding sticks: "2.7" of kind 1
    // shows "3" and is stored as "3".
    EXPECT_EQ(L::GetValue(L::GetText(QString::fromUtf8(c.stored), c.kind), c.kind), QString::fromUtf8(c.back))
        << c.stored;
  }
}

TEST(ValueList, ConfirmWritesTheTableInOneStepAndCancelWritesNothing) {
  claProject project;
  auto journal = std::make_unique<StepLog>();
  // Taken before the move, since the project owns the log afterwards; the pointer is good as long
  // as the project keeps that manager.
  StepLog* log = journal.get();
  project.SetUndoManager(std::move(journal));
  claDynamicVariables d(&project);
  // CR separates rows and tab separates cells. In the box column "1" is ticked while "true" reads
  // as "0", and the fourth cell of the last row is dropped because the row has three columns.
  d.SetDefault(u"Tax", QStringLiteral("DE\t19\t1\rAT\t20\ttrue\rextra\t1\t1\tignored"));
  ScriptedList row(&d, QStringLiteral("Tax"), QStringLiteral("Tax"), {"Country", "Rate", "On"}, {0, 3, 6}, nullptr,
                   QString());
  EXPECT_EQ(row.ShownRows(), (QList<QStringList>{{"DE", "19.0", "1"}, {"AT", "20.0", "0"}, {"extra", "1.0", "1"}}));

  // Changes the rows before cancelling, so the test also proves that edits to the working copy do
  // not reach the property.
  row.answer = [](QList<QStringList>& rows) {
    rows.removeLast();
    rows << QStringList{"CH\tx", "7.7"};  // a pasted tab must not split the row
    return false;
  };
  EXPECT_FALSE(row.Press());
  EXPECT_TRUE(log->steps.isEmpty());
  row.answer = [](QList<QStringList>& rows) {
    rows.removeLast();
    rows << QStringList{"CH\tx", "7.7"};
    return true;
  };
  EXPECT_TRUE(row.Press());
  EXPECT_EQ(log->steps.size(), 1);
  // "19.0" goes back to its short form "19", the tab inside "CH\tx" becomes a space, and the
  // missing third cell of the new row is filled with "0".
  EXPECT_EQ(d.GetString(u"Tax"), QStringLiteral("DE\t19\t1\rAT\t20\t0\rCH x\t7.7\t0"));

  // A table without rows is stored as an empty string.
  row.answer = [](QList<QStringList>& rows) { rows.clear(); return true; };
  EXPECT_TRUE(row.Press());
  EXPECT_EQ(d.GetString(u"Tax"), QString());
}

TEST(ValueList, DialogKeepsOneBlankEntryRowAndMasksSecretColumns) {
  winEditValueList dialog;
  dialog.SetColumns({"User", "Password"}, {0, 0}, {1});
  dialog.SetRows({{"anna", "pw"}, {"", "orphan"}, {"", ""}});
  // Three given rows plus the blank entry row. Rows leaves out that last row but still returns the
  // empty third one until Add tidies up.
  EXPECT_EQ(dialog.lstValues()->rowCount(), 4);
  EXPECT_EQ(dialog.Rows(), (QList<QStringList>{{"anna", "pw"}, {"", "orphan"}, {"", ""}}));
  // Drops the row that holds nothing, keeps one blank row at the end; a password without a user
  // name is still the user's and stays.
  dialog.Add();
  EXPECT_EQ(dialog.Rows(), (QList<QStringList>{{"anna", "pw"}, {"", "orphan"}}));
  EXPECT_EQ(dialog.lstValues()->rowCount(), 3);
  auto* delegate = dialog.lstValues()->itemDelegateForColumn(1);
  ASSERT_NE(delegate, nullptr);
  dialog.lstValues()->selectRow(2);  // the blank row cannot be removed
  dialog.Delete();
  EXPECT_EQ(dialog.Rows().size(), 2);
  // Goes from the bottom up, so removing a row does not shift the one still to be removed. The
  // entry row is what remains.
  dialog.lstValues()->selectRow(1);
  dialog.Delete();
  dialog.lstValues()->selectRow(0);
  dialog.Delete();
  EXPECT_TRUE(dialog.Rows().isEmpty());
  EXPECT_EQ(dialog.lstValues()->rowCount(), 1);
}

TEST(LinkButton, ConfirmedLinksAreWrittenWithAStepCancelledOnesNot) {
  claProject project;
  auto journal = std::make_unique<StepLog>();
  StepLog* log = journal.get();
  project.SetUndoManager(std::move(journal));
  claDynamicVariables d(&project);
  d.SetDefault(u"ExternalMenuLink", QStringLiteral("3\t1\thttps://old.example"));
  d.SetDefault(u"UseExternalMenuLink", true);
  ScriptedLink link(&project);
  PressableLink row(&d, QStringLiteral("Link"), QStringLiteral("ExternalMenuLink"), &link, QString(), nullptr,
                    QStringLiteral("UseExternalMenuLink"));
  link.confirm = false;
  EXPECT_FALSE(row.Press());
  // The stored link was put into the shared link object before its dialog opened.
  EXPECT_EQ(link.seen, QStringLiteral("3\t1\thttps://old.example"));
  EXPECT_TRUE(log->steps.isEmpty());
  link.confirm = true;
  link.typed = QStringLiteral("3\t0\thttps://new.example");
  EXPECT_TRUE(row.Press());
  EXPECT_EQ(log->steps.size(), 1);
  EXPECT_EQ(d.GetString(u"ExternalMenuLink"), link.typed);
  EXPECT_FALSE(row.MqAcessible());
  EXPECT_TRUE(row.HasCheckbox());
}

// A row whose text cells are empty but whose box is ticked is the user's: the next new row must
// not delete it.
TEST(ValueList, ATickedRowWithEmptyTextIsKept) {
  winEditValueList dialog;
  dialog.SetColumns({"Value", "Shown", "Selected"}, {4, 0, 6}, {});
  // An unticked box, "0", counts as empty, so the second row is dropped by Add while the first
  // stays for its tick.
  dialog.SetRows({{"", "", "1"}, {"", "", "0"}});
  dialog.Add();
  EXPECT_EQ(dialog.Rows(), (QList<QStringList>{{"", "", "1"}}));
}

// The dialog's list is the editable list: its check-box column is ticked in place, a tick or a
// committed cell turns the entry row into a row with a fresh entry row after it, and typed numbers
// take their shown form, which the row stores in its locale-independent form.
TEST(ValueList, TheDialogsListTicksAndFormatsCellsAndStoresThemBack) {
  LocaleScope english(QLocale::English);
  winEditValueList dialog;
  const QVector<qint64> kinds = {4, 2, 6};
  dialog.SetColumns({"Value", "Fee", "Selected"}, kinds, {});
  dialog.SetRows({{"a", "1.50", "0"}});
  claEditableListbox* list = dialog.lstValues();
  ASSERT_EQ(list->Type, (QList<qint64>{4, 2, 6}));
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_TRUE(list->item(1, 2)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(list->item(1, 2)->flags() & Qt::ItemIsEditable);

  // The list grows from two rows to three: row 1 becomes a data row and row 2 is the new entry
  // row, which the edit further down fills in turn.
  list->item(1, 2)->setCheckState(Qt::Checked);  // a click on the entry row's box
  ASSERT_EQ(list->rowCount(), 3);
  list->item(0, 1)->setText(QStringLiteral("1234.5"));  // a committed edit
  EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("1,234.50"));
  list->item(2, 0)->setText(QStringLiteral("c"));
  ASSERT_EQ(list->rowCount(), 4);
  const QList<QStringList> rows = dialog.Rows();
  // The untouched number cells stay empty here; StoredText below turns them into "0", and
  // "1,234.50" into "1234.5".
  EXPECT_EQ(rows, (QList<QStringList>{{"a", "1,234.50", "0"}, {"", "", "1"}, {"c", "", "0"}}));

  claDynamicVariables d(nullptr);
  d.SetDefault(u"Options", QString());
  claPropertyEditButtonValueList row(&d, QStringLiteral("Options"), QStringLiteral("Options"),
                                     {"Value", "Fee", "Selected"}, kinds, nullptr, QString());
  EXPECT_EQ(row.StoredText(rows), QStringLiteral("a\t1234.5\t0\r\t0\t1\rc\t0\t0"));
}

TEST(ValueList, TheRemoveButtonFollowsTheSelectedRow) {
  winEditValueList dialog;
  dialog.SetColumns({"User", "Password"}, {0, 0}, {});
  dialog.SetRows({{"anna", "pw"}, {"bert", "pw2"}});
  EXPECT_FALSE(dialog.canRemove()->isEnabled());
  dialog.lstValues()->selectRow(2);
  EXPECT_FALSE(dialog.canRemove()->isEnabled());
  dialog.lstValues()->selectRow(1);
  EXPECT_TRUE(dialog.canRemove()->isEnabled());
  // The selection now includes the entry row as well. Delete still takes the two data rows and
  // leaves the entry row standing.
  dialog.lstValues()->EditSelectAll();
  EXPECT_TRUE(dialog.canRemove()->isEnabled());
  dialog.Delete();
  EXPECT_TRUE(dialog.Rows().isEmpty());
  EXPECT_FALSE(dialog.canRemove()->isEnabled());
}
