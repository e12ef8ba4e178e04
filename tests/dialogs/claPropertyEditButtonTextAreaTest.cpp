// The longer texts of a sheet: the text row writes the confirmed text in one step and nothing on
// cancel, and the dialog gives back what was typed, its lines joined by LF.
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claPropertyEditButtonTextArea.h"
#include "claUndoManager.h"
#include "winEditTextArea.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {
struct StepLog : claUndoManager {
  QStringList steps;
  void StopStep(const QString& name) override { steps << name; }
};

class ScriptedText : public claPropertyEditButtonTextArea {
 public:
  using claPropertyEditButtonTextArea::claPropertyEditButtonTextArea;
  std::function<bool(QString&)> answer;
  QString seen;
  bool Press() { return Action(); }

 protected:
  bool EditText(QString& text) override {
    seen = text;
    return answer(text);
  }
};
}  // namespace

TEST(TextArea, ConfirmWritesTheTextInOneStepAndCancelOrNoChangeWritesNothing) {
  claProject project;
  auto journal = std::make_unique<StepLog>();
  StepLog* log = journal.get();
  project.SetUndoManager(std::move(journal));
  claDynamicVariables d(&project);
  d.SetDefault(u"StringThankYou", QStringLiteral("Thanks"));
  ScriptedText row(&d, QStringLiteral("Thank you"), QStringLiteral("StringThankYou"), nullptr, QString());

  row.answer = [](QString& text) { text = QStringLiteral("changed"); return false; };
  EXPECT_FALSE(row.Press());
  EXPECT_EQ(row.seen, QStringLiteral("Thanks"));
  EXPECT_EQ(d.GetString(u"StringThankYou"), QStringLiteral("Thanks"));
  row.answer = [](QString&) { return true; };
  EXPECT_FALSE(row.Press());
  EXPECT_TRUE(log->steps.isEmpty());

  row.answer = [](QString& text) { text = QStringLiteral("Thank you.\nSee you soon."); return true; };
  EXPECT_TRUE(row.Press());
  EXPECT_EQ(log->steps.size(), 1);
  EXPECT_EQ(d.GetString(u"StringThankYou"), QStringLiteral("Thank you.\nSee you soon."));
}

TEST(TextArea, TheDialogGivesBackItsLinesWithLineFeeds) {
  winEditTextArea dialog;
  dialog.SetText(QStringLiteral("one\r\ntwo\rthree"));
  EXPECT_EQ(dialog.txtText()->toPlainText(), QStringLiteral("one\ntwo\nthree"));
  dialog.txtText()->setPlainText(QStringLiteral("typed\nlines"));
  EXPECT_EQ(dialog.Text(), QStringLiteral("typed\nlines"));
}

// A confirmed dialog turned every non-breaking space of the text into a plain space.
TEST(TextArea, TheDialogKeepsNonBreakingSpacesAndOtherCharactersAsTheyAre) {
  winEditTextArea dialog;
  const QString text = QStringLiteral("10\u00a0kg \u2013 Preis\u00a0inkl.\nzweite Zeile \U0001F600");
  dialog.SetText(text);
  EXPECT_EQ(dialog.Text(), text);
}
