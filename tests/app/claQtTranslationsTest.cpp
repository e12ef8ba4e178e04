// Qt's own texts follow the interface language: the menus' key names and the file dialog's
// captions come from Debian's Qt tables, and English needs none.
#include "claQtTranslations.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <gtest/gtest.h>

TEST(claQtTranslations, ShortcutNamesAndFileDialogCaptionsFollowTheLanguage) {
  const struct {
    const char* language;
    bool qtbase;  // a table of Qt's base module is installed
    const char* shortcut;
    const char* lookIn;
  } cases[] = {
      {"de", true, "Strg+N", "Suchen in:"},
      {"en", false, "Ctrl+N", "Look in:"},
      {"", false, "Ctrl+N", "Look in:"},
      {"xx-unknown", false, "Ctrl+N", "Look in:"},
      // A second call replaces the first's tables.
      {"de", true, "Strg+N", "Suchen in:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const QStringList found = claQtTranslations::Install(QString::fromLatin1(c.language));
    EXPECT_EQ(found.contains(QStringLiteral("qtbase")), c.qtbase) << found.join(u',').toStdString();
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText), QString::fromUtf8(c.shortcut));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8(c.lookIn));
  }
  claQtTranslations::Install(QString());
  EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText), QStringLiteral("Ctrl+N"));
}
