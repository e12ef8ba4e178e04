#include "claHtmlChecker.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#ifndef SOLVANTO_VNU_JAR_DEFAULT
#define SOLVANTO_VNU_JAR_DEFAULT ""
#endif

namespace {

constexpr int kRunMs = 180000;  // a cold JVM on a loaded CI machine is slow; a hang still ends

claHtmlChecker::Message Failure(const QString& file, const QString& text) {
  claHtmlChecker::Message m;
  m.type = claHtmlChecker::Type::Error;
  m.file = file;
  m.text = text;
  return m;
}

}  // namespace

QString claHtmlChecker::JarPath() {
  const QString chosen = qEnvironmentVariable("SOLVANTO_VNU_JAR");
  return chosen.isEmpty() ? QStringLiteral(SOLVANTO_VNU_JAR_DEFAULT) : chosen;
}

QString claHtmlChecker::JavaPath() {
  const QString chosen = qEnvironmentVariable("SOLVANTO_JAVA");
  return chosen.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("java")) : chosen;
}

bool claHtmlChecker::Available(QString* why) {
  QString reason;
  if (JavaPath().isEmpty())
    reason = QStringLiteral("no java on the PATH");
  else if (JarPath().isEmpty() || !QFileInfo(JarPath()).isFile())
    reason = QStringLiteral("no vnu.jar at \"%1\" (SOLVANTO_VNU_JAR names another)").arg(JarPath());
  if (why) *why = reason;
  return reason.isEmpty();
}

QList<claHtmlChecker::Message> claHtmlChecker::Check(const QStringList& files) {
  return Run(files, QStringLiteral("--html"));
}

QList<claHtmlChecker::Message> claHtmlChecker::CheckCss(const QStringList& files) {
  return Run(files, QStringLiteral("--css"));
}

QList<claHtmlChecker::Message> claHtmlChecker::Run(const QStringList& files, const QString& kind) {
  QList<Message> messages;
  QStringList paths;
  for (const QString& file : files) {
    const QFileInfo info(file);
    // The checker passes over a path it cannot read without a word; a missing page is an error.
    if (!info.isFile() || !info.isReadable())
      messages.append(Failure(info.absoluteFilePath(), QStringLiteral("the file does not exist or cannot be read")));
    else
      paths << info.absoluteFilePath();
  }
  if (paths.isEmpty()) return messages;
  QString why;
  if (!Available(&why)) {
    messages.append(Failure(QString(), QStringLiteral("the checker cannot run: ") + why +
                                           QStringLiteral(" (scripts/install.sh installs what it needs)")));
    return messages;
  }

  // The client compiler alone starts several times faster for one short run; its deeper frames
  // need a larger stack than the checker's schema evaluation gets by default.
  QStringList arguments = {QStringLiteral("-Xss16m"), QStringLiteral("-XX:TieredStopAtLevel=1"),
                           QStringLiteral("-XX:+UseSerialGC"), QStringLiteral("-jar"), JarPath(),
                           QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--stdout"),
                           QStringLiteral("--exit-zero-always"), QStringLiteral("--verbose"), kind};
  arguments += paths;  // absolute paths, so none can be taken for an option
  QProcess java;
  java.start(JavaPath(), arguments);
  if (!java.waitForStarted(30000)) {
    messages.append(Failure(QString(), QStringLiteral("java did not start: ") + java.errorString()));
    return messages;
  }
  if (!java.waitForFinished(kRunMs)) {
    java.kill();
    java.waitForFinished(10000);
    messages.append(Failure(QString(), QStringLiteral("the checker did not finish in %1 s").arg(kRunMs / 1000)));
    return messages;
  }
  const QByteArray out = java.readAllStandardOutput();
  const QString err = QString::fromUtf8(java.readAllStandardError());
  QJsonParseError parse{};
  const QJsonDocument answer = QJsonDocument::fromJson(out, &parse);
  if (java.exitStatus() != QProcess::NormalExit || java.exitCode() != 0 || parse.error != QJsonParseError::NoError ||
      !answer.isObject()) {
    messages.append(Failure(QString(), QStringLiteral("the checker failed (exit %1): %2")
                                           .arg(java.exitCode())
                                           .arg(QString(err + QString::fromUtf8(out)).right(2000))));
    return messages;
  }

  for (const QJsonValue& v : answer.object().value(QStringLiteral("messages")).toArray()) {
    const QJsonObject o = v.toObject();
    Message m;
    const QString type = o.value(QStringLiteral("type")).toString();
    const QString subType = o.value(QStringLiteral("subType")).toString();
    // A non-document error (the file could not be read or parsed at all) is as bad as an error.
    if (type == QLatin1String("info"))
      m.type = subType == QLatin1String("warning") ? Type::Warning : Type::Info;
    else
      m.type = Type::Error;
    const QUrl url(o.value(QStringLiteral("url")).toString());
    m.file = url.isLocalFile() ? url.toLocalFile() : url.toString();
    m.line = o.value(QStringLiteral("firstLine")).toInt(o.value(QStringLiteral("lastLine")).toInt());
    m.column = o.value(QStringLiteral("firstColumn")).toInt();
    m.text = o.value(QStringLiteral("message")).toString();
    // "File not found." comes as a warning; a page that is not there is an error here.
    if (subType == QLatin1String("warning") && m.text == QLatin1String("File not found.")) m.type = Type::Error;
    messages.append(m);
  }

  // In verbose mode the checker names each file as it checks it; one it did not name was not
  // checked, and its silence must not pass for a clean page.
  QSet<QString> named;
  for (const QString& line : err.split(u'\n')) named.insert(line.trimmed());
  for (const QString& path : paths)
    if (!named.contains(path))
      messages.append(Failure(path, QStringLiteral("the checker did not report checking this file")));
  return messages;
}

QList<claHtmlChecker::Message> claHtmlChecker::Errors(const QList<Message>& messages) {
  QList<Message> errors;
  for (const Message& m : messages)
    if (m.type == Type::Error) errors.append(m);
  return errors;
}

QString claHtmlChecker::Text(const QList<Message>& messages) {
  QString text;
  for (const Message& m : messages) {
    const char* type = m.type == Type::Error ? "error" : m.type == Type::Warning ? "warning" : "info";
    text += QStringLiteral("%1:%2:%3: %4: %5\n")
                .arg(m.file.isEmpty() ? QStringLiteral("checker") : m.file)
                .arg(m.line)
                .arg(m.column)
                .arg(QLatin1String(type), m.text);
  }
  return text;
}
