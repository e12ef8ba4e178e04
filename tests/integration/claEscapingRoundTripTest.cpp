// Hostile values go through each escaping rule into a small PHP and a small JavaScript program,
// run by the real interpreters: every value must come back as it went in, and none may run code.
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claProject.h"
#include "claTestTools.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds one program text per test from escaped values, runs it once in an interpreter found on
// the path, and compares the decoded output with the inputs. Values travel back as base64 lines,
// so line ends, NUL and non-ASCII characters survive standard output. Results are matched to
// inputs by position alone, so the programs must print in the order of the list. Several values
// try to create a marker file in the temporary folder; its absence at the end shows that none of
// them ran.
class EscapingRoundTrip : public ::testing::Test {
 protected:
  QTemporaryDir temp;
  claProject project;
  // Members are initialised in the order they are declared, so this must stay below the folder and
  // the project it uses.
  claCreateWebsite c{&project, temp.path() + QStringLiteral("/out"), BuildKind::Preview};

  QString Marker() const { return temp.path() + QStringLiteral("/executed"); }

  QStringList Values() const {
    const QString m = Marker();
    return {
        QStringLiteral("plain"),
        QStringLiteral("quotes \" and ' and `"),
        QStringLiteral("dollar $x ${x} {$x} $_SERVER[1]"),
        QStringLiteral("backslash \\ \\\\ \\n \\x41 \\u0041 \\' \\\""),
        QStringLiteral("line\nends\r\nmixed\rhere\n"),
        QStringLiteral("</script><script>alert(1)</script><!-- ?> <?php"),
        QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"),
        QStringLiteral("umlaut äöü € 😀 \u2028 \u2029"),
        QStringLiteral("\"; touch(\"%1\"); $a=\"").arg(m),
        QStringLiteral("{${touch('%1')}}").arg(m),
        QStringLiteral("'+require('fs').writeFileSync('%1','x')+'").arg(m),
        QStringLiteral("\"+require('fs').writeFileSync('%1','x')+\"").arg(m),
        QStringLiteral("${require('fs').writeFileSync('%1','x')}").arg(m),
    };
  }

  // Runs `program` (written to a file) and answers its standard output, one base64 line per value.
  QStringList Run(const QString& interpreter, const QString& suffix, const QString& program) {
    // Each run overwrites the previous program with the same suffix.
    const QString file = temp.path() + QStringLiteral("/program.") + suffix;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(program.toUtf8());
    f.close();
    QProcess p;
    p.start(interpreter, {file});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Dropping empty parts removes the one after the last line end. An empty value would also
    // encode to an empty line and vanish, so the list must not hold one, or the counts differ.
    return QString::fromLatin1(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  }

  static QString Decode(const QString& base64) { return QString::fromUtf8(QByteArray::fromBase64(base64.toLatin1())); }

  // The pair goes first: replacing a lone CR first would turn "\r\n" into two line feeds instead
  // of one.
  static QString LineEndsToLf(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  }
};

QString Interpreter(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }
}  // namespace

TEST_F(EscapingRoundTrip, PhpDoubleQuotedStringsGiveBackEveryValue) {
  const QString php = Interpreter("php");
  SOLVANTO_REQUIRE_TOOL(!php.isEmpty(), QStringLiteral("php is not installed"));
  struct Rule {
    const char* name;
    std::function<QString(const QString&)> escape;
    // What the interpreter should hold afterwards; it differs from the input where a rule changes
    // line ends or adds markup.
    std::function<QString(const QString&)> expected;
  };
  const Rule rules[] = {
      {"GetPhpString", [this](const QString& v) { return c.GetPhpString(v); }, [](const QString& v) { return v; }},
      {"GetPhpArgumentString", [this](const QString& v) { return c.GetPhpArgumentString(v); },
       [](const QString& v) { return LineEndsToLf(v); }},
      {"GetHtmlPhpString", [this](const QString& v) { return c.GetHtmlPhpString(v); },
       [](const QString& v) {
         // The breaks are put in after the HTML escaping, which would otherwise escape their angle
         // brackets.
         return LineEndsToLf(claCreateWebsite::GetHtmlString(v)).replace(u'\n', QStringLiteral("<br>"));
       }},
  };
  for (const Rule& rule : rules) {
    QString program = QStringLiteral("<?php\n");
    for (const QString& v : Values())
      program += QStringLiteral("echo base64_encode(\"") + rule.escape(v) + QStringLiteral("\"), \"\\n\";\n");
    const QStringList out = Run(php, QStringLiteral("php"), program);
    // Stops here on a wrong count, since the loop below indexes both lists together.
    ASSERT_EQ(out.size(), Values().size()) << rule.name;
    for (qsizetype i = 0; i < out.size(); ++i)
      EXPECT_EQ(Decode(out[i]), rule.expected(Values()[i])) << rule.name << " value " << i;
  }
  EXPECT_FALSE(QFileInfo::exists(Marker()));
}

TEST_F(EscapingRoundTrip, JavaScriptStringsGiveBackEveryValue) {
  QString node = Interpreter("node");
  if (node.isEmpty()) node = Interpreter("nodejs");
  SOLVANTO_REQUIRE_TOOL(!node.isEmpty(), QStringLiteral("node is not installed"));
  QString program;
  const auto out64 = QStringLiteral("process.stdout.write(Buffer.from(%1, 'utf8').toString('base64') + '\\n');\n");
  for (const QString& v : Values()) {
    const QString js = claCreateWebsite::GetJavaScriptString(v);
    // Node would accept this sequence, but in a page it could close the script element, so the
    // text itself is checked.
    EXPECT_FALSE(js.contains(u"</")) << v.toStdString();
    program += out64.arg(u'"' + js + u'"');
    program += out64.arg(u'\'' + js + u'\'');
    program += out64.arg(u'"' + c.GetPhpArgumentString(v) + u'"');
  }
  const QStringList out = Run(node, QStringLiteral("js"), program);
  ASSERT_EQ(out.size(), Values().size() * 3);
  for (qsizetype i = 0; i < Values().size(); ++i) {
    EXPECT_EQ(Decode(out[3 * i]), Values()[i]) << "double quotes, value " << i;
    EXPECT_EQ(Decode(out[3 * i + 1]), Values()[i]) << "single quotes, value " << i;
    EXPECT_EQ(Decode(out[3 * i + 2]), LineEndsToLf(Values()[i])) << "PHP argument rule, value " << i;
  }
  EXPECT_FALSE(QFileInfo::exists(Marker()));
}
