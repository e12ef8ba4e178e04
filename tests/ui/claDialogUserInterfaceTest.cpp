#include "claDialogUserInterface.h"
#include "support/claWaitFor.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

TEST(UserInterface, ErrorMessageBoxShowsStopIconTextsAndOneCaptionedButton) {
  QString title, text, informative, caption;
  int buttons = -1;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool modal = false;
  // The box is modal; inspect and close it from the event loop it runs.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    title = box->windowTitle();
    text = box->text();
    informative = box->informativeText();
    icon = box->icon();
    modal = box->isModal();
    buttons = int(box->buttons().size());
    if (!box->buttons().isEmpty()) {
      caption = box->buttons().first()->text();
      box->buttons().first()->click();
    } else {
      box->reject();
    }
  });
  poll.start(5);
  QTimer::singleShot(10000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });

  claDialogUserInterface ui;
  ui.ShowErrorMessage(QStringLiteral("Solvanto"), QStringLiteral("An error occurred."), QStringLiteral("Details"),
                      QStringLiteral("OK"));

  EXPECT_TRUE(title.contains(QStringLiteral("Solvanto")));
  EXPECT_EQ(text, QStringLiteral("An error occurred."));
  EXPECT_EQ(informative, QStringLiteral("Details"));
  EXPECT_EQ(icon, QMessageBox::Critical);
  EXPECT_TRUE(modal);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(caption, QStringLiteral("OK"));
}

// A host key's fingerprint is compared whole: in the question's box it stays on one line even
// where the box is narrower than it, though its base64 holds a "/" where text may break; the
// words around it still wrap, and the box reads as the text it was given.
TEST(UserInterface, AChoiceKeepsAOneWordLineWholeAndTheRestAsGiven) {
  const QString fingerprint = QStringLiteral("SHA256:q3V+9Jd0xk2/Lw8mNfE1oR7tYb5cZ4hA6uPgQsIjDvW");
  const QString explanation = QStringLiteral("Its host key has the fingerprint\n") + fingerprint +
                              QStringLiteral("\nAccept it only when you know that it is the server's own key & <yours>.");
  QString shown;
  QFont font;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    poll.stop();
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
      shown = label->text();
      font = label->font();
    }
    box->reject();
  });
  poll.start(5);
  // Past the deadline a box that was never found is closed, so that the test fails instead of hanging.
  QTimer::singleShot(claScaled(kWindowShown), [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  claDialogUserInterface ui;
  EXPECT_EQ(ui.ShowChoice(QStringLiteral("Unknown host"), explanation, QStringLiteral("Once"), QStringLiteral("Always"),
                          QStringLiteral("Cancel")),
            claUserInterface::Choice::Cancel);
  ASSERT_FALSE(shown.isEmpty()) << "no informative label";

  // Laid out as the word-wrapping label lays out its text, at half the fingerprint's width.
  QTextDocument document;
  document.setDefaultFont(font);
  QTextOption option = document.defaultTextOption();
  option.setWrapMode(QTextOption::WordWrap);
  document.setDefaultTextOption(option);
  if (Qt::mightBeRichText(shown)) document.setHtml(shown);
  else document.setPlainText(shown);
  document.setTextWidth(QFontMetricsF(font).horizontalAdvance(fingerprint) / 2);
  document.documentLayout();  // lays the blocks out
  EXPECT_EQ(document.toPlainText(), explanation);
  QStringList lines;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* layout = block.layout();
    for (int i = 0; i < layout->lineCount(); ++i)
      lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength()).trimmed();
  }
  EXPECT_TRUE(lines.contains(fingerprint)) << lines.join(u'|').toStdString();
  EXPECT_GT(lines.size(), 4) << "the sentences around it wrap";
}
