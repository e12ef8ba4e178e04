#include "claFolderOpener.h"

#include "Multilingual.h"

#include <QDir>
#include <QPointer>
#include <QProcess>

claFolderOpener::claFolderOpener(QString program, QStringList arguments)
    : mProgram(std::move(program)), mArguments(std::move(arguments)) {}

void claFolderOpener::Open(const QString& folder, QObject* context,
                           std::function<void(const QString& failure)> ended) const {
  // The opener may stay as long as the file manager it started: it belongs to no window, so that
  // closing one never ends a file manager the user works in.
  auto* process = new QProcess;
  const QPointer<QObject> asker(context);
  const QString shown = QDir::toNativeSeparators(folder);
  // Both signals can come for one run (a crash is an error and an end): the first one tells, and
  // nothing of the process is heard after it.
  auto tell = [ended, process, asker](const QString& failure) {
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    process->deleteLater();
    if (ended && asker) ended(failure);
  };
  QObject::connect(process, &QProcess::errorOccurred, process, [tell, process, shown](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
      tell(Multilingual::GetString(QStringLiteral("FolderOpenNoProgram"), shown));
    else if (error == QProcess::Crashed)
      tell(Multilingual::GetString(QStringLiteral("FolderOpenFailed"), shown, process->errorString()));
  });
  QObject::connect(process, &QProcess::finished, process, [tell, shown](int code, QProcess::ExitStatus status) {
    if (status == QProcess::NormalExit && code == 0)
      tell(QString());
    else
      tell(Multilingual::GetString(QStringLiteral("FolderOpenFailed"), shown, QString::number(code)));
  });
  // The opener's own words are no concern of the program's output.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->start(mProgram, QStringList(mArguments) << folder);
}
