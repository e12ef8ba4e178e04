#pragma once

#include <QByteArray>
#include <QString>

// The password hashes that protected pages carry for the login script on the web server, which
// checks them with PHP's password_verify.
//
// The hash is bcrypt ("$2y$", PHP's own prefix, cost 10) with a salt derived from a seed instead
// of a random one: the same password of the same user on the same protection gives the same
// bytes in every build, so an incremental upload does not see a changed page where nothing
// changed, while two users, two protections or two sites with one password still get different
// hashes.
class claPasswordHash {
 public:
  static constexpr int kCost = 10;

  // The bcrypt hash of `password` (its bytes as given, normally UTF-8), salted with 16 bytes of
  // the SHA-256 digest of `saltSeed`. As everywhere with bcrypt, only the first 72 bytes count and
  // a NUL byte ends the password. Thread-safe. Throws claException when the system's crypt
  // library refuses (a build without bcrypt).
  static QString Bcrypt(const QByteArray& password, const QByteArray& saltSeed);

  // The seed of a protection's hash: the site's "WebsiteId", the protection page's "Id" and the
  // user name (empty for a single password). The numbers cannot hold the separator, so no two
  // different triples give the same seed.
  static QByteArray SaltSeed(qint64 websiteId, qint64 pageId, const QString& userName);

  // `bytes` in bcrypt's base 64: its own alphabet ("./A-Za-z0-9"), no padding.
  static QByteArray BcryptBase64(const QByteArray& bytes);
};
