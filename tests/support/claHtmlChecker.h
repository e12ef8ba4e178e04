#pragma once

// The Nu Html Checker (vnu.jar, pinned in scripts/tools.env and installed by scripts/install.sh
// outside the checkout) run on exported files, for tests.
//
// Everything that keeps a file from being checked is reported as an error message of that file,
// never as silence: a file that does not exist, a checker that is not installed, a Java that does
// not start, an answer that cannot be read, a file the checker did not get to. So a test that
// expects no errors fails whenever the check did not really happen.
//
// The checker reads files only: it refuses to fetch from 127.0.0.1, so a page served by a test
// server is checked from a copy of what the server answered.
#include <QList>
#include <QString>
#include <QStringList>
#include "claTestTools.h"

class claHtmlChecker {
 public:
  enum class Type { Error, Warning, Info };

  struct Message {
    Type type = Type::Error;
    QString file;  // the absolute path of the file; empty for a failure of the checker as a whole
    int line = 0;  // 1-based; 0 when the message has no place
    int column = 0;
    QString text;
  };

  // vnu.jar: $SOLVANTO_VNU_JAR when set, else where the build was told install.sh puts it.
  static QString JarPath();
  // Java: $SOLVANTO_JAVA when set, else java on the PATH; empty when there is none.
  static QString JavaPath();
  // Whether both are there; `why` says what is missing.
  static bool Available(QString* why = nullptr);

  // Checks the files (HTML whatever their extension, so that .php pages are read as the HTML they
  // hold) in one run of the checker and answers its messages, the files' in the order the checker
  // gave them.
  static QList<Message> Check(const QStringList& files);
  // The same for style sheets, read as CSS whatever their extension.
  static QList<Message> CheckCss(const QStringList& files);

  static QList<Message> Errors(const QList<Message>& messages);
  // One message a line: "file:line:column: type: text", for assertion messages.
  static QString Text(const QList<Message>& messages);

 private:
  static QList<Message> Run(const QStringList& files, const QString& kind);
};

// Ends a test that validates pages when the Nu Html Checker cannot run (see SOLVANTO_REQUIRE_TOOL).
#define SOLVANTO_REQUIRE_CHECKER()                                        \
  do {                                                                    \
    QString solvantoCheckerMissing;                                       \
    SOLVANTO_REQUIRE_TOOL(claHtmlChecker::Available(&solvantoCheckerMissing), solvantoCheckerMissing); \
  } while (false)
