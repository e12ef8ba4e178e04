#include "claSftpUploadBatch.h"

#include "claPublishEvents.h"

#include "claSftpWire.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <limits>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <utility>

namespace {
// An answer to these requests is a status, a handle or attributes; far more is not an answer of
// this protocol.
constexpr quint32 kMaxAnswerBytes = 64 * 1024;
// The protocol's own bound for a handle.
constexpr quint32 kMaxHandleBytes = 256;

using claSftpWire::PutU32;

void PutString(QByteArray& to, const QByteArray& value) {
  PutU32(to, quint32(value.size()));
  to.append(value);
}

// Whether attributes of the protocol's version 3 (flags, then size, owner and mode as the flags
// say) name a folder.
bool AttributesNameFolder(const char* data, quint32 size) {
  if (size < 4) return false;
  const quint32 flags = qFromBigEndian<quint32>(data);
  quint32 at = 4;
  if (flags & SSH_FILEXFER_ATTR_SIZE) at += 8;
  if (flags & SSH_FILEXFER_ATTR_UIDGID) at += 8;
  if (!(flags & SSH_FILEXFER_ATTR_PERMISSIONS) || size < at + 4) return false;
  constexpr quint32 kTypeBits = 0170000;
  constexpr quint32 kFolderType = 0040000;
  return (qFromBigEndian<quint32>(data + at) & kTypeBits) == kFolderType;
}

QByteArray ModeAttributes(int mode) {
  QByteArray attributes;
  PutU32(attributes, SSH_FILEXFER_ATTR_PERMISSIONS);
  PutU32(attributes, quint32(mode));
  return attributes;
}
}  // namespace

struct claSftpUploadBatch::Slot {
  qsizetype Index = 0;
  bool Folder = false;
  bool Made = false;       // the folder's MKDIR was answered OK
  bool ThereAlready = false;  // the STAT behind it names a folder
  bool Decided = false;    // the folder's two answers are in
  QByteArray Remote;
  int Permissions = 0;
  QFile In;
  QByteArray Handle;  // as a string of the protocol, length first
  bool Opened = false;
  bool Eof = false;
  bool Failed = false;  // refused, stopped or unreadable: no more writes, the close goes
  bool CloseSent = false;
  bool Closed = false;
  bool Done = false;
  int Out = 0;  // requests unanswered
  qint64 Offset = 0;
  qint64 Acknowledged = 0;
  qint64 SizeTold = -1;
  Result R;
};

claSftpUploadBatch::claSftpUploadBatch(sftp_session_struct* sftp, int timeoutMs, qint64 handleLimit)
    : mSftp(sftp), mTimeoutMs(timeoutMs), mFilesAtOnce(FilesAtOnce(handleLimit)), mChunk(kRequestBytes, Qt::Uninitialized) {}

int claSftpUploadBatch::FilesAtOnce(qint64 handleLimit) {
  if (handleLimit <= 0) return kFilesInFlight;
  return int(std::clamp<qint64>(handleLimit - kHandlesKept, 1, kMostFilesInFlight));
}

bool claSftpUploadBatch::ReadLimit(quint8 type, const char* data, quint32 size, qint64* limit) {
  if (type == SSH_FXP_STATUS) {
    *limit = kLimitNotTold;
    return true;
  }
  // Four counts: the packet's, a read's and a write's most bytes, and the handles open at once
  // (0: none said).
  if (type != SSH_FXP_EXTENDED_REPLY || size < 4 * 8) return false;
  const quint64 handles = qFromBigEndian<quint64>(data + 3 * 8);
  *limit = handles == 0 || handles > quint64(std::numeric_limits<qint64>::max()) ? kLimitNotTold : qint64(handles);
  return true;
}

claSftpUploadBatch::~claSftpUploadBatch() = default;

bool claSftpUploadBatch::Failed(const QString& why) {
  if (mConnectionError.isEmpty()) mConnectionError = why;
  return false;
}

bool claSftpUploadBatch::Run(const QList<File>& files, const std::function<bool()>& stopped,
                             const std::function<void(qsizetype, const Result&)>& told, Beside* beside) {
  mBeside = beside;
  std::deque<std::unique_ptr<Slot>> slots;
  qsizetype next = 0;
  bool connected = true;
  bool halted = false;
  const auto tellDone = [&] {
    while (!slots.empty() && slots.front()->Done) {
      told(slots.front()->Index, slots.front()->R);
      slots.pop_front();
    }
  };
  // Files whose handle is open or asked for: a file told through, or waiting only for an earlier
  // one to be told, holds none, so a large file at the front does not stop the small ones behind.
  const auto filesOut = [&] {
    return std::count_if(slots.cbegin(), slots.cend(), [](const auto& slot) { return !slot->Folder && !slot->Done; });
  };
  while (connected) {
    halted = halted || stopped();
    while (connected && !halted && next < files.size() && slots.size() < size_t(kEntriesWaiting) &&
           mPending.size() < kRequestsInFlight && (files.at(next).Folder || filesOut() < mFilesAtOnce)) {
      auto slot = std::make_unique<Slot>();
      slot->Index = next;
      slot->Folder = files.at(next).Folder;
      connected = Open(*slot, files.at(next));
      slots.push_back(std::move(slot));
      ++next;
      halted = stopped();
    }
    for (const auto& slot : slots)
      if (connected) connected = Feed(*slot, stopped);
    tellDone();
    if (!connected) break;
    if (mPending.isEmpty()) {
      if (slots.empty() && (halted || next >= files.size())) break;
      continue;
    }
    if (mBeside && !mBeside->SendDue()) {
      connected = Failed(claPublishEvents::Reason("PublishLinkFailed"));
      break;
    }
    connected = ReadAnswer();
  }
  // What the server confirmed stays as it was told; the rest was not confirmed.
  for (const auto& slot : slots) {
    if (!slot->Done) {
      slot->R.How = End::NotConfirmed;
      slot->R.Held = -1;
      slot->R.Error = mConnectionError;
    }
    told(slot->Index, slot->R);
  }
  for (; next < files.size(); ++next) {
    Result result;
    result.How = connected ? End::Stopped : End::NotConfirmed;
    result.Error = connected ? QStringLiteral("stopped") : mConnectionError;
    told(next, result);
  }
  mPending.clear();
  return connected;
}

bool claSftpUploadBatch::Open(Slot& slot, const File& file) {
  slot.Remote = file.Remote.toUtf8();
  slot.Permissions = file.Permissions;
  if (file.Folder) return OpenFolder(slot, file);
  slot.In.setFileName(file.Local);
  if (!slot.In.open(QIODevice::ReadOnly)) {
    slot.R.How = End::Unreadable;
    slot.R.Error = claPublishEvents::Reason("PublishReasonCannotRead", {file.Local, slot.In.errorString()});
    slot.Done = true;
    return true;
  }
  QByteArray body;
  PutString(body, slot.Remote);
  PutU32(body, SSH_FXF_WRITE | SSH_FXF_CREAT | SSH_FXF_TRUNC);
  body += ModeAttributes(file.Mode);
  return Request(slot, SSH_FXP_OPEN, body);
}

bool claSftpUploadBatch::OpenFolder(Slot& slot, const File&) {
  slot.Folder = true;
  QByteArray body;
  PutString(body, slot.Remote);
  body += ModeAttributes(0755);
  if (!Request(slot, SSH_FXP_MKDIR, body)) return false;
  // "Exists" and "cannot be made" read alike in SSH_FX_FAILURE: the STAT right behind tells them
  // apart in the same round trip.
  QByteArray path;
  PutString(path, slot.Remote);
  return Request(slot, SSH_FXP_STAT, path);
}

void claSftpUploadBatch::AllAnswered(Slot& slot) {
  if (!slot.Folder) {
    if (slot.Closed || (!slot.Opened && slot.Failed)) slot.Done = true;
    return;
  }
  if (std::exchange(slot.Decided, true)) {
    slot.Done = true;
    return;
  }
  if (!slot.Made && !slot.ThereAlready) {
    slot.Done = true;
    return;
  }
  slot.Failed = false;
  slot.R = Result{};
  slot.R.How = End::Stored;
  // A failed send fails the batch as the answer that led to it is read (ReadAnswer); the folder
  // is made all the same.
  if (slot.Permissions && SetMode(slot)) return;
  slot.Done = true;
}

bool claSftpUploadBatch::SetMode(Slot& slot) {
  QByteArray body;
  PutString(body, slot.Remote);
  body += ModeAttributes(slot.Permissions);
  if (Request(slot, SSH_FXP_SETSTAT, body)) return true;
  slot.R.PermissionsError = claPublishEvents::ModeKept(QString::fromUtf8(slot.Remote), mConnectionError);
  return false;
}

bool claSftpUploadBatch::Feed(Slot& slot, const std::function<bool()>& stopped) {
  if (slot.Done || !slot.Opened || slot.CloseSent) return true;
  while (!slot.Failed && !slot.Eof && mPending.size() < kRequestsInFlight && mBytesOut + kRequestBytes <= kBytesInFlight) {
    if (stopped()) {
      slot.Failed = true;
      slot.R.How = End::Stopped;
      slot.R.Error = QStringLiteral("stopped");
      break;
    }
    const qint64 n = slot.In.read(mChunk.data(), kRequestBytes);
    if (n < 0) {
      slot.Failed = true;
      slot.R.How = End::Unreadable;
      slot.R.Error = claPublishEvents::Reason("PublishReasonCannotRead", {slot.In.fileName(), slot.In.errorString()});
      break;
    }
    if (n == 0) {
      slot.Eof = true;
      break;
    }
    QByteArray body = slot.Handle;
    char offset[8];
    qToBigEndian(quint64(slot.Offset), offset);
    body.append(offset, 8);
    PutString(body, QByteArray::fromRawData(mChunk.constData(), n));
    if (!Request(slot, SSH_FXP_WRITE, body, n)) return false;
    slot.Offset += n;
    slot.R.Sent += n;
  }
  if (!slot.Eof && !slot.Failed) return true;
  // The size request and the close go right behind the last write: the server handles the
  // requests of one handle in order, so their answers come after the writes' and tell whether
  // the file is whole.
  if (!slot.Failed && !Request(slot, SSH_FXP_FSTAT, slot.Handle)) return false;
  if (!Request(slot, SSH_FXP_CLOSE, slot.Handle)) return false;
  slot.CloseSent = true;
  slot.In.close();
  return true;
}

bool claSftpUploadBatch::Request(Slot& slot, quint8 type, const QByteArray& body, qint64 bytes) {
  quint32 id = 0;
  if (const QString why = claSftpWire::Send(mSftp, type, body, &id, mTimeoutMs); !why.isEmpty()) return Failed(why);
  mPending.insert(id, Pending{&slot, type, bytes});
  ++slot.Out;
  mBytesOut += bytes;
  return true;
}

bool claSftpUploadBatch::ReadExactly(char* into, quint32 size) {
  const QString why = claSftpWire::ReadExactly(mSftp, into, size, mTimeoutMs);
  return why.isEmpty() || Failed(why);
}

bool claSftpUploadBatch::ReadAnswer() {
  char head[4];
  if (!ReadExactly(head, 4)) return false;
  const quint32 length = qFromBigEndian<quint32>(head);
  const QString outOfProtocol = claPublishEvents::Reason("PublishSftpUploadOutOfProtocol");
  if (length < 1 + 4 + 4 || length > kMaxAnswerBytes) return Failed(outOfProtocol);
  QByteArray body(qsizetype(length), Qt::Uninitialized);
  if (!ReadExactly(body.data(), length)) return false;
  const char* at = body.constData();
  const quint8 type = quint8(at[0]);
  const quint32 id = qFromBigEndian<quint32>(at + 1);
  const auto found = mPending.constFind(id);
  if (found == mPending.cend()) {
    if (mBeside && mBeside->Owns(id)) return mBeside->Take(at, length) || Failed(outOfProtocol);
    return Failed(outOfProtocol);
  }
  const Pending request = *found;
  mPending.erase(found);
  Slot& slot = *request.To;
  --slot.Out;
  mBytesOut -= request.Bytes;
  if (!Answered(slot, request, type, at, length)) return Failed(outOfProtocol);
  if (slot.Out == 0) AllAnswered(slot);
  // An answer may have been followed by a request (a mode to set) whose send failed: with
  // nothing else awaited, no later read would show it.
  return mConnectionError.isEmpty();
}

bool claSftpUploadBatch::Answered(Slot& slot, const Pending& request, quint8 type, const char* at, quint32 length) {
  // Past the type and the id.
  const quint32 rest = length - 5;
  const char* data = at + 5;
  if (request.Type == SSH_FXP_FSTAT) {
    // A server that refuses to tell the size leaves it unknown; the writes are not in doubt for that.
    if (type == SSH_FXP_ATTRS && rest >= 4 + 8 && (qFromBigEndian<quint32>(data) & SSH_FILEXFER_ATTR_SIZE))
      slot.SizeTold = qint64(qFromBigEndian<quint64>(data + 4));
    return type == SSH_FXP_ATTRS || type == SSH_FXP_STATUS;
  }
  if (request.Type == SSH_FXP_STAT) {
    if (type == SSH_FXP_ATTRS) slot.ThereAlready = AttributesNameFolder(data, rest);
    return type == SSH_FXP_ATTRS || type == SSH_FXP_STATUS;
  }
  if (request.Type == SSH_FXP_OPEN && type == SSH_FXP_HANDLE) {
    if (rest < 4) return false;
    const quint32 size = qFromBigEndian<quint32>(data);
    if (size == 0 || size > kMaxHandleBytes || size > rest - 4) return false;
    slot.Handle = QByteArray(data, qsizetype(4 + size));
    slot.Opened = true;
    return true;
  }
  if (type != SSH_FXP_STATUS || rest < 4) return false;
  const quint32 code = qFromBigEndian<quint32>(data);
  switch (request.Type) {
    case SSH_FXP_OPEN:
      if (code == SSH_FX_OK) return false;
      Refused(slot, code, data, rest);
      return true;
    case SSH_FXP_MKDIR:
      if (code == SSH_FX_OK) slot.Made = true;
      else Refused(slot, code, data, rest);
      return true;
    case SSH_FXP_WRITE:
      if (code == SSH_FX_OK) slot.Acknowledged += request.Bytes;
      else Refused(slot, code, data, rest);
      return true;
    case SSH_FXP_CLOSE:
      slot.Closed = true;
      if (code != SSH_FX_OK) {
        Refused(slot, code, data, rest);
        return true;
      }
      if (slot.Failed) return true;
      slot.R.How = End::Stored;
      slot.R.Held = slot.SizeTold >= 0 ? slot.SizeTold : slot.Acknowledged;
      // Only a file that arrived whole gets its mode. A failed send fails the batch as this
      // answer's read ends (ReadAnswer); the file is whole all the same.
      if (slot.Permissions && slot.R.Held == slot.R.Sent) SetMode(slot);
      return true;
    case SSH_FXP_SETSTAT:
      if (code != SSH_FX_OK)
        slot.R.PermissionsError =
            claPublishEvents::ModeKept(QString::fromUtf8(slot.Remote), QStringLiteral("SFTP error %1").arg(code));
      return true;
  }
  return false;
}

void claSftpUploadBatch::Refused(Slot& slot, quint32 code, const char* data, quint32 rest) {
  slot.R.Held = -1;
  // Only the first failure is told; later refusals of the same file follow from it.
  if (slot.Failed) return;
  slot.Failed = true;
  slot.R.How = End::Refused;
  slot.R.Code = code;
  QString message;
  if (rest >= 8) {
    const quint32 textSize = qFromBigEndian<quint32>(data + 4);
    if (textSize <= rest - 8) message = QString::fromUtf8(data + 8, qsizetype(textSize));
  }
  slot.R.Error = message.isEmpty() ? QStringLiteral("SFTP error %1").arg(code) : QStringLiteral("SFTP error %1 (%2)").arg(code).arg(message);
}
