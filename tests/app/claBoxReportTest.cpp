// The program's box log (SOLVANTO_BOX_LOG): each box it shows is one line with its window, class,
// title and texts, each close another; a dialog that asks nobody anything is not told.
#include "claBoxReport.h"
#include "claWaitFor.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A log that cannot be opened gives no lines, the same as an empty one, so a case that expects
// nothing told passes whether or not the file was made. The empty piece after the last newline is
// skipped. A line that is not a JSON object still counts, as an empty object.
std::vector<QJsonObject> Lines(const QString& file) {
  QFile log(file);
  std::vector<QJsonObject> lines;
  if (!log.open(QIODevice::ReadOnly)) return lines;
  for (const QByteArray& line : log.readAll().split('\n'))
    if (!line.isEmpty()) lines.push_back(QJsonDocument::fromJson(line).object());
  return lines;
}

struct Shown {
  const char* name;
  // Builds the dialog anew in each case, so that it comes into being only once the report exists.
  std::function<std::unique_ptr<QDialog>()> make;  // shown by the test with open() or show()
  // True opens the dialog with open(), which makes it modal; false uses show().
  bool modal;
  bool told;
  const char* text;  // one of its texts, when told
};

}  // namespace

TEST(BoxReport, EachBoxShownAndClosedIsOneLineAndOtherDialogsNone) {
  const Shown cases[] = {
      {"AMessage",
       [] {
         return std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Solvanto"),
                                              QStringLiteral("The file \"a.svp\" is damaged."));
       },
       true, true, "The file \"a.svp\" is damaged."},
      {"AChooser",
       [] {
         auto chooser = std::make_unique<QFileDialog>(nullptr, QStringLiteral("Open a project"));
         chooser->setOption(QFileDialog::DontUseNativeDialog);
         return chooser;
       },
       true, true, "Open a project"},
      {"AModelessMessage",
       [] {
         auto message = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Solvanto"), QStringLiteral("x"));
         message->setWindowModality(Qt::NonModal);
         return message;
       },
       false, false, ""},
      {"AModalDialogThatAsksNothing", [] { return std::make_unique<QDialog>(); }, true, false, ""},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("boxes.log"));
    // Made before the dialog so that it is there when the dialog is shown, and deleted at the end
    // of the pass so that it does not go on watching during the next case.
    auto* report = new claBoxReport(qApp, file);
    std::unique_ptr<QDialog> dialog = c.make();
    if (c.modal) dialog->open();
    else dialog->show();
    ASSERT_WAIT_FOR(dialog->isVisible(), kWindowShown, "the dialog shown");
    // Read while the dialog is still up, because closing or deleting it may take the window id
    // away. Both lines are compared with it in decimal.
    const QString window = QString::number(quint64(dialog->internalWinId()));
    dialog->reject();
    DrainDeferredDeletes();
    // The log is read before the report is deleted, so the closing line must come from the
    // dialog's closing and not from the report's own end.
    const std::vector<QJsonObject> lines = Lines(file);
    delete report;
    if (!c.told) {
      EXPECT_TRUE(lines.empty()) << lines.size();
      continue;
    }
    // One line for opening and one for closing. The check ends the test on another count, since
    // the indexes below need both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0]["open"].toBool());
    EXPECT_EQ(lines[0]["window"].toString(), window);
    EXPECT_EQ(lines[0]["pid"].toInteger(), QCoreApplication::applicationPid());
    // The class name comes from the dialog's meta object at run time, so the first case expects
    // "QMessageBox" and the chooser "QFileDialog".
    EXPECT_EQ(lines[0]["kind"].toString(), QString::fromLatin1(dialog->metaObject()->className()));
    // Looks for one text among however many the box has; for the chooser that is its window title.
    EXPECT_TRUE(lines[0]["texts"].toArray().toVariantList().contains(QString::fromUtf8(c.text)))
        << QJsonDocument(lines[0]).toJson().toStdString();
    EXPECT_FALSE(lines[1]["open"].toBool());
    EXPECT_EQ(lines[1]["window"].toString(), window);
  }
}

// A box deleted while it is shown is told closed as well.
TEST(BoxReport, ABoxDeletedWhileShownIsToldClosed) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("boxes.log"));
  auto* report = new claBoxReport(qApp, file);
  auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Solvanto"), QStringLiteral("gone"));
  box->open();
  ASSERT_WAIT_FOR(box->isVisible(), kWindowShown, "the box shown");
  // Destroys the box with no reject() or close() before it, so the second line has to come from
  // the deletion alone.
  box.reset();
  DrainDeferredDeletes();
  const std::vector<QJsonObject> lines = Lines(file);
  delete report;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0]["open"].toBool());
  EXPECT_FALSE(lines[1]["open"].toBool());
}
