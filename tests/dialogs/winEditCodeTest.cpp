// The code dialog holds plain text: every character can be deleted and replaced, whatever its
// colour (the code view's rules about generated code are not the dialog's).
#include "Multilingual.h"
#include "claDialogButton.h"
#include "claTextAreaSelectAll.h"
#include "winEditCode.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
void Key(QWidget* target, int key, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(target, &press);
}
}  // namespace

TEST(EditCodeDialog, PlainTextAtItsSizeAndOnlyOKGivesItBack) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  winEditCode dialog(QStringLiteral("<b>old</b>"));
  EXPECT_EQ(dialog.windowTitle(), Multilingual::GetString(QStringLiteral("EditCodeTitle")));
  EXPECT_EQ(dialog.size(), QSize(719, 412));
  EXPECT_EQ(dialog.minimumSize(), QSize(500, 400));
  EXPECT_EQ(dialog.Area()->font().pointSize(), 12);
  EXPECT_EQ(dialog.OK()->size(), QSize(80, 20));
  EXPECT_EQ(dialog.Cancel()->size(), QSize(108, 20));

  claTextAreaSelectAll* area = dialog.Area();
  area->SetSelStart(3);  // after "<b>"
  Key(area, Qt::Key_Backspace);
  EXPECT_EQ(area->Text(), QStringLiteral("<bold</b>"));
  area->_EditSelectAll_Action();
  EXPECT_FALSE(area->isReadOnly());
  Key(area, Qt::Key_X, QStringLiteral("x"));
  Key(area, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(area->Text(), QStringLiteral("x\t"));

  QTimer::singleShot(0, [&] { dialog.Cancel()->click(); });
  EXPECT_EQ(dialog.Run(), std::nullopt);
  winEditCode again(QStringLiteral("kept\n"));
  QTimer::singleShot(0, [&] { again.OK()->click(); });
  EXPECT_EQ(again.Run(), std::optional<QString>(QStringLiteral("kept\n")));
}

// Every code edit goes through one dialog: while it runs, asking for it gives the same dialog and
// a second edit is refused; each edit starts from a freshly filled one.
TEST(EditCodeDialog, OneSharedDialogFilledAfreshForEveryEdit) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  EXPECT_FALSE(winEditCode::SharedExists());
  winEditCode* running = nullptr;
  bool sameWhileRunning = false;
  std::optional<QString> nested = QStringLiteral("not asked");
  QTimer::singleShot(0, [&] {
    running = &winEditCode::Shared();
    sameWhileRunning = &winEditCode::Shared() == running;
    nested = winEditCode::Edit(QStringLiteral("other"));
    EXPECT_EQ(running->windowTitle(), QStringLiteral("Not placed"));
    EXPECT_EQ(running->Area()->Text(), QStringLiteral("<p>one</p>"));
    running->Area()->AssignText(QStringLiteral("<p>two</p>"));
    running->OK()->click();
  });
  EXPECT_EQ(winEditCode::Edit(QStringLiteral("<p>one</p>"), QStringLiteral("Not placed")),
            std::optional<QString>(QStringLiteral("<p>two</p>")));
  EXPECT_TRUE(sameWhileRunning);
  EXPECT_EQ(nested, std::nullopt);
  EXPECT_FALSE(winEditCode::SharedExists());

  QString shown;
  QString title;
  bool undoable = true;
  QTimer::singleShot(0, [&] {
    winEditCode& dialog = winEditCode::Shared();
    shown = dialog.Area()->Text();
    title = dialog.windowTitle();
    undoable = dialog.Area()->document()->isUndoAvailable();
    dialog.Cancel()->click();
  });
  EXPECT_EQ(winEditCode::Edit(QStringLiteral("second")), std::nullopt);
  EXPECT_EQ(shown, QStringLiteral("second"));
  EXPECT_EQ(title, Multilingual::GetString(QStringLiteral("EditCodeTitle")));
  // The fill is no edit of the user's: Undo cannot take it back.
  EXPECT_FALSE(undoable);
}
