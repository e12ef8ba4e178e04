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
#include <functional>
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

// Every box shows its texts as given: a server's words in a message or its explanation are never
// read as markup, in each kind of box the program shows.
TEST(UserInterface, EveryBoxShowsMarkupInItsTextsAsText) {
  const QString markup = QStringLiteral("<b>The server</b> said <img src=\"file:///etc/passwd\">");
  claDialogUserInterface ui;
  const std::pair<const char*, std::function<void()>> boxes[] = {
      {"error", [&] { ui.ShowError(markup); }},
      {"message", [&] { ui.ShowMessage(markup); }},
      {"error message", [&] { ui.ShowErrorMessage(QStringLiteral("Solvanto"), markup, markup, QStringLiteral("OK")); }},
      {"question", [&] { ui.ShowQuestion(markup, markup, QStringLiteral("Go"), QStringLiteral("Cancel")); }},
      {"choice", [&] { ui.ShowChoice(markup, markup, QStringLiteral("Once"), QStringLiteral("Always"), QStringLiteral("Cancel")); }},
  };
  for (const auto& [name, show] : boxes) {
    SCOPED_TRACE(name);
    QStringList parsed;
    int labels = 0;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      seen = true;
      for (QLabel* label : box->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("The server"))) continue;
        ++labels;
        // Shown as markup, the label's text would lose its tags.
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich && !label->text().contains(QStringLiteral("&lt;b&gt;"))) parsed << label->text();
      }
      box->reject();
    });
    poll.start(5);
    QTimer::singleShot(claScaled(kWindowShown), [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    show();
    EXPECT_TRUE(seen);
    EXPECT_GE(labels, 1);
    EXPECT_TRUE(parsed.isEmpty()) << parsed.join(u'|').toStdString();
  }
}
