// Page password hashes: bcrypt in PHP's form, the same bytes for the same inputs, and accepted by
// PHP's own password_verify (when php is installed) for the right password only.
#include "claPasswordHash.h"
#include "claTestTools.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <gtest/gtest.h>

// Checks claPasswordHash alone, then against PHP. BcryptBase64 is compared with fixed encodings;
// SaltSeed results are compared with each other and supply the salt for Bcrypt. The last test
// sends a single php process one line per case and matches the answers by position.
TEST(PasswordHash, BcryptBase64UsesBcryptsAlphabet) {
  // Six bits make one character, highest bits first, without padding signs. The bytes 00 10 83
  // split into 0, 1, 2, 3, giving "./AB"; fb ef splits into 62, 62 and four bits filled up with
  // zeros to 60, giving "886".
  const struct {
    QByteArray bytes;
    QByteArray encoded;
  } cases[] = {
      {QByteArray(), ""},
      {QByteArray(1, '\0'), ".."},
      {QByteArray::fromHex("001083"), "./AB"},
      {QByteArray::fromHex("ffffff"), "9999"},
      {QByteArray::fromHex("fbef"), "886"},
      {QByteArray(16, '\0'), "......................"},
  };
  for (const auto& c : cases) EXPECT_EQ(claPasswordHash::BcryptBase64(c.bytes), c.encoded) << c.bytes.toHex().toStdString();
}

TEST(PasswordHash, SameInputsGiveTheSameHashOtherInputsAnother) {
  const QString hash = claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(1, 2, "anna"));
  // "$2y$", the cost, 22 characters of salt (128 bits: the last one carries only two of them) and 31 of hash.
  static const QRegularExpression kForm(QStringLiteral("^\\$2y\\$10\\$[./A-Za-z0-9]{21}[.Oeu][./A-Za-z0-9]{31}$"));
  EXPECT_TRUE(kForm.match(hash).hasMatch()) << hash.toStdString();
  EXPECT_EQ(claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(1, 2, "anna")), hash);

  const QList<QString> others = {
      claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(9, 2, "anna")),
      claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(1, 9, "anna")),
      claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(1, 2, "bob")),
      claPasswordHash::Bcrypt("Geheim", claPasswordHash::SaltSeed(1, 2, "")),
      claPasswordHash::Bcrypt("geheim", claPasswordHash::SaltSeed(1, 2, "anna")),
  };
  QSet<QString> all = {hash};
  for (const QString& other : others) all.insert(other);
  EXPECT_EQ(all.size(), others.size() + 1);
}

TEST(PasswordHash, SeedsOfDifferentProtectionsDiffer) {
  // Joined without separators, (12, 3), (1, 23) and (1, 2, "3") would all read 123. The other rows
  // catch a line break in the name passing for a separator, a lost minus sign and a lost umlaut.
  const QList<QByteArray> seeds = {
      claPasswordHash::SaltSeed(12, 3, ""),     claPasswordHash::SaltSeed(1, 23, ""),
      claPasswordHash::SaltSeed(1, 2, "3"),     claPasswordHash::SaltSeed(1, 2, "\n3"),
      claPasswordHash::SaltSeed(-1, 2, ""),     claPasswordHash::SaltSeed(1, -2, ""),
      claPasswordHash::SaltSeed(1, 2, "änna"), claPasswordHash::SaltSeed(1, 2, "anna"),
  };
  EXPECT_EQ(QSet<QByteArray>(seeds.begin(), seeds.end()).size(), seeds.size());
}

// PHP checks each hash with password_verify (right and wrong password) and makes the same hash
// from the same salt with its own bcrypt.
TEST(PasswordHash, PhpVerifiesOnlyTheRightPassword) {
  const QString php = QStandardPaths::findExecutable(QStringLiteral("php"));
  SOLVANTO_REQUIRE_TOOL(!php.isEmpty(), QStringLiteral("php is not installed"));
  // Each pair is the right password and a wrong one. Bcrypt uses at most 72 bytes, so the two long
  // passwords differ in the last byte that still counts.
  const QList<QPair<QByteArray, QByteArray>> cases = {
      {"secret", "Secret"},
      {"Geheim wört €", "Geheim wort €"},
      {"' \" \\ $x {$x} ?> <?php", "' \" \\ $x {$x} ?> <?ph"},
      {QByteArray(71, 'a') + 'b', QByteArray(71, 'a') + 'c'},
      {"x", ""},
  };
  QByteArray input;
  for (const auto& c : cases) {
    const QString hash = claPasswordHash::Bcrypt(c.first, claPasswordHash::SaltSeed(7, 8, "u"));
    input += c.first.toBase64() + ' ' + c.second.toBase64() + ' ' + hash.toLatin1() + '\n';
  }
  QProcess p;
  p.start(php, {QStringLiteral("-n"), QStringLiteral("-r"),
                QStringLiteral("while (($l = fgets(STDIN)) !== false) {"
                               "  [$right, $wrong, $hash] = explode(' ', trim($l));"
                               "  $right = base64_decode($right); $wrong = base64_decode($wrong);"
                               "  echo (int)password_verify($right, $hash), (int)password_verify($wrong, $hash),"
                               "       (int)(crypt($right, substr($hash, 0, 29)) === $hash), \"\\n\";"
                               "}")});
  ASSERT_TRUE(p.waitForStarted(10000));
  p.write(input);
  // The script reads until its input ends; with the channel left open it would keep waiting and
  // waitForFinished would time out.
  p.closeWriteChannel();
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.readAllStandardError(), QByteArray());
  const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
  // The digits mean: right password accepted, wrong one refused, and crypt rebuilding the hash
  // from its first 29 characters, 7 of prefix and 22 of salt. A missing line reads as empty and
  // fails.
  for (qsizetype i = 0; i < cases.size(); ++i) EXPECT_EQ(lines.value(i), "101") << cases[i].first.toStdString();
}
