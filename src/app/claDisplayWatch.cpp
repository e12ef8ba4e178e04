#include "claDisplayWatch.h"

#include <QByteArray>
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
  return QStringLiteral(
      "No display to open the window on (DISPLAY is not set or its server cannot be reached); without one, run "
      "\"solvanto --build PROJECT.svp FOLDER\" or \"solvanto --publish PROJECT.svp\".");
}

claDisplayWatch::claDisplayWatch() {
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
