#include "claPasswordHash.h"

#include "claException.h"

#include <QCryptographicHash>
#include <crypt.h>
#include <memory>

QByteArray claPasswordHash::BcryptBase64(const QByteArray& bytes) {
  // Same bit order as standard base 64, only another alphabet: translate index for index.
  static constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  static constexpr char kBcrypt[] = "./ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  char map[256] = {};
  for (int i = 0; i < 64; ++i) map[static_cast<unsigned char>(kStandard[i])] = kBcrypt[i];
  QByteArray out = bytes.toBase64(QByteArray::OmitTrailingEquals);
  for (char& c : out) c = map[static_cast<unsigned char>(c)];
  return out;
}

QByteArray claPasswordHash::SaltSeed(qint64 websiteId, qint64 pageId, const QString& userName) {
  return QByteArray::number(websiteId) + '\n' + QByteArray::number(pageId) + '\n' + userName.toUtf8();
}

QString claPasswordHash::Bcrypt(const QByteArray& password, const QByteArray& saltSeed) {
  const QByteArray salt = QCryptographicHash::hash(saltSeed, QCryptographicHash::Sha256).left(16);
  const QByteArray setting = QByteArrayLiteral("$2y$") + QByteArray::number(kCost).rightJustified(2, '0') + '$' +
                             BcryptBase64(salt);
  // crypt_r keeps its whole state in this block (tens of kilobytes): on the heap, one per call,
  // so that builds on several threads never share it.
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_r(password.constData(), setting.constData(), data.get());
  // On failure crypt answers null or a short text that starts with "*", never a hash.
  if (!hash || hash[0] != '$')
    throw claException(QStringLiteral("The system's crypt library cannot make bcrypt password hashes."));
  return QString::fromLatin1(hash);
}
