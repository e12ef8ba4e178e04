#include "claDisplayWatch.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claLanguageTable.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Held {
  QtMsgType type;
  QByteArray category;
  QString text;
};

QtMessageHandler previous = nullptr;
// The line in the user's language, read before the application object is made (there is no table
// yet, and the end comes inside Qt's fatal message).
QString gLine;
QList<Held>* held = nullptr;

void Pass(QtMessageHandler to, QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (to)
    to(type, context, text);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void Watch(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  // Qt's end when no platform could start: the one line, and no core dump.
  if (type == QtFatalMsg && held) {
    std::fprintf(stderr, "%s\n", qPrintable(claDisplayWatch::Line()));
    std::fflush(stderr);
    std::_Exit(claDisplayWatch::kNoDisplay);
  }
  const char* category = context.category ? context.category : "";
  if (held && std::strncmp(category, "qt.qpa.", 7) == 0) {
    held->append({type, QByteArray(category), text});
    return;
  }
  Pass(previous, type, context, text);
}

}  // namespace

QString claDisplayWatch::Line() {
  static const QString english = QStringLiteral(
      "No display to open the window on (DISPLAY is not set or its server cannot be reached); without one, run "
      "\"solvanto --build PROJECT.svp FOLDER\" or \"solvanto --publish PROJECT.svp\".");
  return gLine.isEmpty() ? english : gLine;
}

QString claDisplayWatch::LineIn(const QDir& multilingualFolder) {
  const QString said = claLanguageTable(multilingualFolder, Multilingual::SystemLanguage(multilingualFolder))
                           .GetString(QStringLiteral("ProgramNoDisplay"));
  return said.isEmpty() ? Line() : said;
}

claDisplayWatch::claDisplayWatch() {
  // The application object that finds the data folder is not made yet.
  const QString data = claHost::LocateDataFolder();
  if (!data.isEmpty()) gLine = LineIn(QDir(data + QStringLiteral("/Multilingual")));
  held = new QList<Held>;
  previous = qInstallMessageHandler(Watch);
}

claDisplayWatch::~claDisplayWatch() {
  // A handler installed after this one keeps its place; it passes on through Watch, which then
  // only passes on.
  if (const QtMessageHandler now = qInstallMessageHandler(previous); now != Watch) qInstallMessageHandler(now);
  QList<Held>* messages = held;
  held = nullptr;
  for (const Held& message : *messages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    Pass(previous, message.type, context, message.text);
  }
  delete messages;
}
