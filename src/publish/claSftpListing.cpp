/*
 * Lists one remote folder by writing raw SFTP requests to the session and matching the answers by
 * id, so that many requests share a round trip. Run makes a first pass that sends the look at the
 * path and the open together, then a batch of reads with the close right behind them. A folder
 * whose end shows within those reads is done; a longer one is listed again from its start by a
 * second pass, which keeps reading until the server tells the end. Bodies are parsed through
 * Fields, which refuses to read past the bytes received.
 */
#include "claSftpListing.h"

#include "claPublishEvents.h"
#include "claSftpWire.h"

#include <QHash>
#include <QtEndian>
#include <limits>
#include <libssh/libssh.h>
#include <libssh/sftp.h>

namespace {
// A NAME answer holds one part of a listing: OpenSSH sends a hundred entries at most, each far
// below a kilobyte; a packet of the protocol is at most 256 KB.
constexpr quint32 kMaxAnswerBytes = 256 * 1024 + 1024;
constexpr quint32 kMaxHandleBytes = 256;

using claSftpWire::PutU32;

QByteArray String(const QByteArray& value) {
  QByteArray s;
  PutU32(s, quint32(value.size()));
  s.append(value);
  return s;
}

// Reads the protocol's fields from a body, each checked against what is left.
struct Fields {
  // Borrowed pointers into the answer's body, which must outlive the Fields. A read that fails may
  // already have moved At past a length, so callers give up on the whole answer then.
  const char* At;
  const char* End;
  bool U32(quint32* v) {
    if (End - At < 4) return false;
    *v = qFromBigEndian<quint32>(At);
    At += 4;
    return true;
  }
  bool U64(quint64* v) {
    if (End - At < 8) return false;
    *v = qFromBigEndian<quint64>(At);
    At += 8;
    return true;
  }
  bool Str(QByteArray* v) {
    quint32 n = 0;
    // At never passes End, so the difference is not negative, and the 64-bit comparison holds for
    // any length the server names.
    if (!U32(&n) || quint64(End - At) < n) return false;
    if (v) *v = QByteArray(At, qsizetype(n));
    At += n;
    return true;
  }
  // Attributes of the protocol's version 3: flags, then what they name.
  bool Attributes(claSftpListing::Entry* e) {
    // The fields must be consumed in this order, unwanted ones too: in a NAME answer the next
    // entry starts right where these attributes end.
    quint32 flags = 0;
    if (!U32(&flags)) return false;
    quint32 skip = 0;
    if (flags & SSH_FILEXFER_ATTR_SIZE) {
      quint64 size = 0;
      if (!U64(&size)) return false;
      e->Size = size > quint64(std::numeric_limits<qint64>::max()) ? 0 : qint64(size);
    }
    if ((flags & SSH_FILEXFER_ATTR_UIDGID) && !(U32(&skip) && U32(&skip))) return false;
    if (flags & SSH_FILEXFER_ATTR_PERMISSIONS) {
      quint32 mode = 0;
      if (!U32(&mode)) return false;
      constexpr quint32 kTypeBits = 0170000;
      constexpr quint32 kFolderType = 0040000;
      // Mode 0040755 masks to 0040000, a folder; 0100644 masks to 0100000, which is not. Without
      // permissions in the answer, Folder stays as it was.
      e->Folder = (mode & kTypeBits) == kFolderType;
    }
    if (flags & SSH_FILEXFER_ATTR_ACMODTIME) {
      quint32 mtime = 0;
      if (!(U32(&skip) && U32(&mtime))) return false;
      e->Modified = QDateTime::fromSecsSinceEpoch(qint64(mtime), Qt::UTC);
    }
    if (flags & SSH_FILEXFER_ATTR_EXTENDED) {
      quint32 count = 0;
      if (!U32(&count)) return false;
      // A huge count cannot keep this going: each pair takes at least 8 bytes, so the loop fails
      // once the body is used up.
      for (quint32 i = 0; i < count; ++i)
        if (!(Str(nullptr) && Str(nullptr))) return false;
    }
    return true;
  }
};
}  // namespace

// The time-out is handed to each send and each read on its own; it does not limit the listing as a
// whole.
claSftpListing::claSftpListing(sftp_session_struct* sftp, int timeoutMs) : mSftp(sftp), mTimeoutMs(timeoutMs) {}

bool claSftpListing::Fail(const QString& why) {
  // The first reason is kept, as later failures may only follow from it.
  if (mError.isEmpty()) mError = why;
  return false;
}

bool claSftpListing::Send(quint8 type, const QByteArray& body, quint32* id) {
  const QString why = claSftpWire::Send(mSftp, type, body, id, mTimeoutMs);
  return why.isEmpty() || Fail(why);
}

bool claSftpListing::Read(Answer* answer) {
  char head[4];
  if (const QString why = claSftpWire::ReadExactly(mSftp, head, 4, mTimeoutMs); !why.isEmpty()) return Fail(why);
  const quint32 length = qFromBigEndian<quint32>(head);
  // The length counts the type byte and the 4-byte id, so 5 is the least; a length of 9 leaves 4
  // bytes of body. The upper limit is checked before the buffer is allocated.
  if (length < 1 + 4 || length > kMaxAnswerBytes) return Fail(claPublishEvents::Reason("PublishSftpListingOutOfProtocol"));
  QByteArray body(qsizetype(length), Qt::Uninitialized);
  if (const QString why = claSftpWire::ReadExactly(mSftp, body.data(), length, mTimeoutMs); !why.isEmpty()) return Fail(why);
  answer->Type = quint8(body.at(0));
  answer->Id = qFromBigEndian<quint32>(body.constData() + 1);
  answer->Body = body.mid(5);
  return true;
}

// False means a malformed answer; too many entries are told through `tooLong` instead. A body of
// 28 bytes can hold two entries at most (28 / 12), so a larger count is refused before the loop.
bool claSftpListing::TakeNames(const QByteArray& body, qsizetype maxEntries, QList<Entry>* entries, bool* tooLong) {
  Fields f{body.constData(), body.constData() + body.size()};
  quint32 count = 0;
  // Each entry takes three counts at least.
  if (!f.U32(&count) || count > quint32(body.size()) / 12) return false;
  for (quint32 i = 0; i < count; ++i) {
    QByteArray name;
    Entry entry;
    if (!f.Str(&name) || !f.Str(nullptr) || !f.Attributes(&entry)) return false;
    if (name == "." || name == "..") continue;
    // Exactly `maxEntries` entries still fit; only one more sets `tooLong`. The rest is parsed but
    // dropped, so a malformed tail is still noticed.
    if (entries->size() >= maxEntries) {
      *tooLong = true;
      continue;
    }
    entry.Name = QString::fromUtf8(name);
    entries->append(std::move(entry));
  }
  return true;
}

claSftpListing::End claSftpListing::Run(const QByteArray& path, qsizetype maxEntries, QList<Entry>* entries) {
  bool whole = false;
  const End end = Pass(path, true, true, maxEntries, entries, &whole);
  if (end != End::Listed || whole) return end;
  // This pass clears the entries first, so nothing is listed twice, and leaves mFolder as the
  // first pass found it.
  return Pass(path, false, false, maxEntries, entries, &whole);
}

claSftpListing::End claSftpListing::Pass(const QByteArray& path, bool look, bool closeEarly, qsizetype maxEntries,
                                         QList<Entry>* entries, bool* whole) {
  entries->clear();
  *whole = false;
  const QString outOfProtocol = claPublishEvents::Reason("PublishSftpListingOutOfProtocol");
  const auto broken = [&] {
    Fail(outOfProtocol);
    return End::Failed;
  };
  // Type of each unanswered request by its id. Answers may thus come in any order, and an id that
  // is unknown or answered twice ends the listing as out of protocol.
  QHash<quint32, quint8> pending;
  const auto request = [&](quint8 type, const QByteArray& body) {
    quint32 id = 0;
    if (!Send(type, body, &id)) return false;
    pending.insert(id, type);
    return true;
  };
  if (look) mFolder = false;
  if (look && !request(SSH_FXP_STAT, String(path))) return End::Failed;
  if (!request(SSH_FXP_OPENDIR, String(path))) return End::Failed;
  QByteArray handle;
  bool opened = false;
  bool closeSent = false;
  bool ended = false;  // a read told the end, failed, or the entries are too many
  bool readRefused = false;
  bool tooLong = false;
  const auto close = [&] {
    closeSent = true;
    return request(SSH_FXP_CLOSE, handle);
  };
  // Unless the pass fails, it returns only once every request is answered, so no late answer is
  // left for the session's next call to trip over.
  while (!pending.isEmpty()) {
    Answer answer;
    if (!Read(&answer)) return End::Failed;
    const auto found = pending.constFind(answer.Id);
    if (found == pending.cend()) return broken();
    const quint8 asked = *found;
    pending.erase(found);
    Fields f{answer.Body.constData(), answer.Body.constData() + answer.Body.size()};
    quint32 code = 0;
    // The code is read only from a status; for other answers `f` still stands at the start of the
    // body.
    const bool status = answer.Type == SSH_FXP_STATUS && f.U32(&code);
    if (answer.Type == SSH_FXP_STATUS && !status) return broken();
    switch (asked) {
      case SSH_FXP_STAT: {
        Entry attributes;
        if (answer.Type == SSH_FXP_ATTRS) {
          if (!f.Attributes(&attributes)) return broken();
          mFolder = attributes.Folder;
        } else if (!status) {
          return broken();
        }
        break;
      }
      case SSH_FXP_OPENDIR: {
        if (status) {
          // No handle came, so no read or close is sent; the loop only waits for the look's answer
          // if that is still due.
          mCode = code;
          break;
        }
        quint32 size = 0;
        if (answer.Type != SSH_FXP_HANDLE || !f.U32(&size) || size == 0 || size > kMaxHandleBytes ||
            qsizetype(size) > answer.Body.size() - 4)
          return broken();
        // As a string of the protocol, its length first.
        handle = answer.Body.left(qsizetype(4 + size));
        opened = true;
        for (int i = 0; i < kReadsAhead; ++i)
          if (!request(SSH_FXP_READDIR, handle)) return End::Failed;
        // A listing of k NAME answers needs k + 1 reads, the last to tell the end. Were
        // kReadsAhead 4, a folder of up to three answers would be whole here.
        if (closeEarly && !close()) return End::Failed;
        break;
      }
      case SSH_FXP_READDIR: {
        if (status) {
          // A refusal counts only before the end: reads still in flight after it may be answered
          // with some other status.
          if (code != SSH_FX_EOF && !ended) {
            readRefused = true;
            mCode = code;
          }
          // Whatever comes after the first end says the same.
          if (code == SSH_FX_EOF && !readRefused) *whole = true;
          ended = true;
        } else if (answer.Type == SSH_FXP_NAME) {
          if (!TakeNames(answer.Body, maxEntries, entries, &tooLong)) return broken();
          if (tooLong) ended = true;
          // Kept in flight until the end is told.
          if (!ended && !closeSent && !request(SSH_FXP_READDIR, handle)) return End::Failed;
        } else {
          return broken();
        }
        // closeSent keeps this to one close, though several reads may still report the end after
        // it.
        if (ended && !closeSent && !close()) return End::Failed;
        break;
      }
      case SSH_FXP_CLOSE:
        if (!status) return broken();
        break;
    }
  }
  // The look decides first: when it was refused or found no folder, the result is NotAFolder
  // whatever the open answered.
  if (look && !mFolder) return End::NotAFolder;
  if (!opened) return End::Refused;
  if (tooLong) return End::TooLong;
  if (readRefused) return End::NotWhole;
  // Not whole after the reads ahead of an early close: the listing goes on past them.
  if (!*whole && !closeEarly) return End::NotWhole;
  return End::Listed;
}
