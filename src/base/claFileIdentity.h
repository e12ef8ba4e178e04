#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>

// What a file on disk is, to tell whether it is still the one a document read or last wrote: its
// identity (device, inode, change time, size) and, where known, a digest of its bytes.
//
// The change time moves with every write and rename, and no program can set it back, so an
// unchanged identity is the same file. A changed identity with the same size is compared by its
// bytes (another program may have copied the same file back, a sync tool touched it): equal
// digests are the same file. Anything else, or no record at all, is another writer's file.
struct claFileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 changeSeconds = 0;
  qint64 changeNanoseconds = 0;
  qint64 size = -1;  // -1: no such file, or no record
  QByteArray digest;  // empty: not known

  bool Known() const { return size >= 0; }
  // Identity alone: device, inode, change time and size.
  bool SameIdentity(const claFileIdentity& other) const {
    return Known() && other.Known() && device == other.device && inode == other.inode &&
           changeSeconds == other.changeSeconds && changeNanoseconds == other.changeNanoseconds && size == other.size;
  }

  // The identity of `path` now (a link followed); unknown when there is no such file. Any thread.
  static claFileIdentity Of(const QString& path);
  // The digest of the bytes of `path` now; empty when it cannot be read or `stop` (when given)
  // was set meanwhile. Any thread.
  static QByteArray DigestOf(const QString& path, const std::atomic<bool>* stop = nullptr);
  // The hash the digests are made with (BLAKE2b, the fastest of Qt's).
  static constexpr int kDigestAlgorithm = 16;  // QCryptographicHash::Blake2b_256
  // Identity and digest, the digest taken only while the identity held (another writer in between
  // leaves it unknown). Any thread.
  static claFileIdentity WithDigest(const QString& path);

  enum class Compared { Same, Changed, Gone };
  // Whether `path` is still the file `recorded` describes. Gone: no file there now (nothing of
  // another writer's would be overwritten). Changed also when nothing was recorded and a file is
  // there: what cannot be proved is not taken as the same. Reads the file only when the identity
  // changed and the size did not. Any thread.
  static Compared Compare(const claFileIdentity& recorded, const QString& path);
};
