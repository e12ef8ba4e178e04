/*
 * Tells whether a path still holds the file seen earlier, first by its stat fields and, where
 * these differ but the size does not, by hashing its bytes. Compare drives the rest: Of takes the
 * stat, and WithDigest sets DigestOf between two stats, so that a digest belongs to one identity.
 */
#include "claFileIdentity.h"

#include <QCryptographicHash>
#include <QFile>
#include <sys/stat.h>

static_assert(claFileIdentity::kDigestAlgorithm == int(QCryptographicHash::Blake2b_256));

claFileIdentity claFileIdentity::Of(const QString& path) {
  claFileIdentity id;
  struct stat status;
  // A folder or device counts as no file too: the record keeps its size of -1 and Known() stays
  // false.
  if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode)) return id;
  id.device = quint64(status.st_dev);
  id.inode = quint64(status.st_ino);
  id.changeSeconds = qint64(status.st_ctim.tv_sec);
  id.changeNanoseconds = qint64(status.st_ctim.tv_nsec);
  id.size = qint64(status.st_size);
  return id;
}

QByteArray claFileIdentity::DigestOf(const QString& path, const std::atomic<bool>* stop) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash{QCryptographicHash::Algorithm(kDigestAlgorithm)};
  QByteArray chunk(1 << 20, Qt::Uninitialized);
  for (;;) {
    if (stop && stop->load(std::memory_order_relaxed)) return {};
    const qint64 n = file.read(chunk.data(), chunk.size());
    if (n < 0) return {};
    if (n == 0) break;
    hash.addData(QByteArrayView(chunk.constData(), n));
  }
  return hash.result();
}

claFileIdentity claFileIdentity::WithDigest(const QString& path) {
  claFileIdentity before = Of(path);
  if (!before.Known()) return before;
  const QByteArray digest = DigestOf(path);
  const claFileIdentity after = Of(path);
  if (!after.SameIdentity(before) || digest.isEmpty()) return after;
  before.digest = digest;
  return before;
}

claFileIdentity::Compared claFileIdentity::Compare(const claFileIdentity& recorded, const QString& path) {
  const claFileIdentity now = Of(path);
  if (!now.Known()) return Compared::Gone;
  if (now.SameIdentity(recorded)) return Compared::Same;
  if (!recorded.Known() || recorded.digest.isEmpty() || now.size != recorded.size) return Compared::Changed;
  // If the file changes during the hashing, WithDigest leaves the digest empty; the recorded one
  // is not empty here, so the answer is Changed.
  return WithDigest(path).digest == recorded.digest ? Compared::Same : Compared::Changed;
}
