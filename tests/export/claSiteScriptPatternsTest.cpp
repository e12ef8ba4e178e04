// The site's PHP scripts check what visitors send by patterns; one anchored at the end must end at
// the value's end. PHP's "$" also matches before a final line end, so without the D modifier a
// day, a number or a name with a line end after it passes as whole.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(SiteScriptPatterns, EveryPatternAnchoredAtTheEndMatchesTheValueWhole) {
  // A single-quoted pattern handed to preg_*: its delimiter, its body up to a closing "$", its
  // modifiers.
  static const QRegularExpression pattern(QStringLiteral(R"(preg_[a-z_]+\(\s*'([/#])((?:\\.|(?!\1).)*?)\$\1([a-zA-Z]*)')"));
  QStringList loose;
  int checked = 0;
  for (QDirIterator it(QStringLiteral(SOLVANTO_DATA_FOLDER), {QStringLiteral("*.php")}, QDir::Files,
                       QDirIterator::Subdirectories);
       it.hasNext();) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n)
      for (auto m = pattern.globalMatch(lines[n]); m.hasNext();) {
        const QString modifiers = m.next().captured(3);
        ++checked;
        // "m" asks for line ends on purpose; D means nothing there.
        if (!modifiers.contains(u'D') && !modifiers.contains(u'm'))
          loose << QStringLiteral("%1:%2: %3").arg(path).arg(n + 1).arg(lines[n].trimmed());
      }
  }
  EXPECT_GT(checked, 20) << "the scripts' patterns were not found";
  EXPECT_TRUE(loose.isEmpty()) << loose.join(u'\n').toStdString();
}
