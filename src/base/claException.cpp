#include "claException.h"

#include "Multilingual.h"
#include "claSystemError.h"

#include <QFileDevice>
#include <cerrno>

namespace {
// Qt's text for a failure whose system error it lost on the way.
bool SaysNothing(const QString& reason) {
  return reason.trimmed().isEmpty() || reason == QLatin1String("Unknown error");
}

// "<doing> <path>: <reason>" as the user's language words it.
QString Sentence(const QString& doing, const QString& path, const QString& reason) {
  const QString said = Multilingual::GetStringOr(QStringLiteral("FileSystemFailure"), QStringLiteral("<!%PLACEHOLDER#1%!> <!%PLACEHOLDER#2%!>: <!%PLACEHOLDER#3%!>"), doing, path, reason);
  return said.isEmpty() ? QStringLiteral("%1 %2: %3").arg(doing, path, reason) : said;
}
}  // namespace

claFileSystemException claFileSystemException::Of(const QString& doing, const QString& path, int error) {
  const QString reason = claSystemError::Text(error);
  return claFileSystemException(Sentence(doing, path, reason), path, reason, error);
}

QString claFileSystemException::ReasonOf(const QFileDevice& device, int error) {
  // The system's error where it is known, in the user's language; Qt's own text (English) only
  // for a failure of Qt's that no system call reported.
  if (error) return claSystemError::Text(error);
  const QString reason = device.errorString();
  return SaysNothing(reason) ? claSystemError::Text(0) : reason;
}

claFileSystemException claFileSystemException::Of(const QString& doing, const QString& path, const QFileDevice& device,
                                                  int error) {
  const QString reason = ReasonOf(device, error);
  return claFileSystemException(Sentence(doing, path, reason), path, reason, error);
}

int claFileSystemException::ClearError() { return errno = 0; }

int claFileSystemException::LastError() { return errno; }
