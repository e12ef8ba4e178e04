#include "claException.h"

#include <QFileDevice>
#include <cerrno>

namespace {
// Qt's text for a failure whose system error it lost on the way.
bool SaysNothing(const QString& reason) {
  return reason.trimmed().isEmpty() || reason == QLatin1String("Unknown error");
}
}  // namespace

claFileSystemException claFileSystemException::Of(const QString& doing, const QString& path, int error) {
  const QString reason = error ? qt_error_string(error) : QStringLiteral("Unknown error");
  return claFileSystemException(QStringLiteral("%1 %2: %3").arg(doing, path, reason), path, reason, error);
}

QString claFileSystemException::ReasonOf(const QFileDevice& device, int error) {
  QString reason = device.errorString();
  if (SaysNothing(reason) && error) reason = qt_error_string(error);
  if (SaysNothing(reason)) reason = QStringLiteral("Unknown error");
  return reason;
}

claFileSystemException claFileSystemException::Of(const QString& doing, const QString& path, const QFileDevice& device,
                                                  int error) {
  const QString reason = ReasonOf(device, error);
  return claFileSystemException(QStringLiteral("%1 %2: %3").arg(doing, path, reason), path, reason, error);
}

int claFileSystemException::ClearError() { return errno = 0; }

int claFileSystemException::LastError() { return errno; }
