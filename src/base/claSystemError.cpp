#include "claSystemError.h"

#include "Multilingual.h"

#include <cerrno>
#include <cstring>

namespace {
// The errors a file, a folder or a connection of the program meets in practice: the ones worth a
// text of the program's own.
const char* NameOf(int error) {
  switch (error) {
    case EPERM: return "EPERM";
    case ENOENT: return "ENOENT";
    case EIO: return "EIO";
    case EBADF: return "EBADF";
    case ENOMEM: return "ENOMEM";
    case EACCES: return "EACCES";
    case EBUSY: return "EBUSY";
    case EEXIST: return "EEXIST";
    case EXDEV: return "EXDEV";
    case ENOTDIR: return "ENOTDIR";
    case EISDIR: return "EISDIR";
    case EINVAL: return "EINVAL";
    case ENFILE: return "ENFILE";
    case EMFILE: return "EMFILE";
    case ETXTBSY: return "ETXTBSY";
    case EFBIG: return "EFBIG";
    case ENOSPC: return "ENOSPC";
    case EROFS: return "EROFS";
    case EMLINK: return "EMLINK";
    case ENAMETOOLONG: return "ENAMETOOLONG";
    case ENOTEMPTY: return "ENOTEMPTY";
    case ELOOP: return "ELOOP";
    case EDQUOT: return "EDQUOT";
    case ESTALE: return "ESTALE";
    case EOPNOTSUPP: return "EOPNOTSUPP";
    case ECONNREFUSED: return "ECONNREFUSED";
    case ECONNRESET: return "ECONNRESET";
    case ETIMEDOUT: return "ETIMEDOUT";
    case EHOSTUNREACH: return "EHOSTUNREACH";
    case ENETUNREACH: return "ENETUNREACH";
    case EPIPE: return "EPIPE";
    case EAGAIN: return "EAGAIN";
    case EINTR: return "EINTR";
    case ECANCELED: return "ECANCELED";
    default: return nullptr;
  }
}
}  // namespace

QString claSystemError::Text(int error) {
  if (const char* name = NameOf(error)) {
    const QString text = Multilingual::GetString(QStringLiteral("SystemError") + QLatin1String(name));
    if (!text.isEmpty()) return text;
  }
  if (error == 0) {
    const QString unknown = Multilingual::GetString(QStringLiteral("SystemErrorUnknown"));
    return unknown.isEmpty() ? QStringLiteral("Unknown error") : unknown;
  }
  // strerror_r's GNU form: the text may be a static one rather than the buffer.
  char buffer[256] = {};
  const QString raw = QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
  const QString text = Multilingual::GetString(QStringLiteral("SystemErrorOther"), raw, QString::number(error));
  // Without a table (a tool, a test before its start-up) the C library's text alone.
  return text.isEmpty() ? raw : text;
}
