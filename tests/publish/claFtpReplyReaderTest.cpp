// What every FTP conversation reads of a server's replies, without a server: lines cut in any
// chunk, multi-line replies ending only at their own code, the caps, and the replies that carry
// a value (227, 257, 213), each with the hostile rows a server could send.
#include <gtest/gtest.h>

#include "claFtpReplyReader.h"
#include "claWaitFor.h"

namespace {
// The final codes `bytes` holds, fed in chunks of `chunk` bytes (0: at once); a line inside a
// reply counts as 0.
QList<int> Finals(const QByteArray& bytes, qsizetype chunk) {
  claFtpReplyReader reader;
  QList<int> codes;
  for (qsizetype at = 0; at < bytes.size(); at += chunk > 0 ? chunk : bytes.size()) {
    reader.Append(bytes.mid(at, chunk > 0 ? chunk : bytes.size()));
    while (const std::optional<QString> line = reader.TakeLine()) codes.append(reader.Final(*line));
  }
  return codes;
}
}  // namespace

TEST(FtpReplyReader, AReplyEndsOnlyAtItsOwnCodeWhicheverChunksItComesIn) {
  struct Case {
    const char* name;
    QByteArray bytes;
    QList<int> codes;
  };
  const QList<Case> cases{
      {"one line", "220 ready\r\n", {220}},
      {"multi-line", "220-Welcome\r\n220-to the\r\n220 server\r\n", {0, 0, 220}},
      {"another code inside", "220-Welcome\r\n230 of the rules\r\n220 ready\r\n", {0, 0, 220}},
      {"a bare line inside", "211-Features:\r\n MLST size*;\r\n211 End\r\n", {0, 0, 211}},
      {"two replies", "150 go\r\n226 done\r\n", {150, 226}},
      {"lines ending in LF only", "331 password\n230 in\n", {331, 230}},
      {"a code of four digits is text", "2200 ready\r\n220 ready\r\n", {0, 220}},
      {"a line that opens nothing", "abc-def\r\n220 ready\r\n", {0, 220}},
  };
  for (const Case& c : cases) {
    for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(5)}) {
      SCOPED_TRACE(std::string(c.name) + ", chunks of " + std::to_string(chunk));
      EXPECT_EQ(Finals(c.bytes, chunk), c.codes);
    }
  }
}

TEST(FtpReplyReader, NoLineOrReplyBeyondItsCapIsKept) {
  claFtpReplyReader reader;
  reader.Append("220 " + QByteArray(claFtpReplyReader::kMaxLineBytes, 'x'));
  EXPECT_FALSE(reader.TakeLine().has_value());
  EXPECT_TRUE(reader.Overlong()) << "a line without its end that is past the cap";

  claFtpReplyReader endless;
  endless.Append("220-start\r\n");
  endless.Final(*endless.TakeLine());
  for (int i = 0; i < claFtpReplyReader::kMaxContinuationLines && !endless.TooLong(); ++i) {
    endless.Append("more\r\n");
    EXPECT_EQ(endless.Final(*endless.TakeLine()), 0);
  }
  EXPECT_TRUE(endless.TooLong());
  EXPECT_FALSE(claFtpReplyReader().Overlong());
}

// A reply's bound in time covers the whole reply, from its first line: one whose lines still come
// once the limit has passed is too long however few they are, while a reply that ended in time
// starts the next one's clock afresh, and lines outside any reply start none.
TEST(FtpReplyReader, AReplyStillComingPastItsTimeLimitIsTooLong) {
  claFtpReplyReader reader;
  reader.SetReplyTimeLimit(20);
  const auto feed = [&](const QByteArray& line) {
    reader.Append(line + "\r\n");
    return reader.Final(*reader.TakeLine());
  };
  EXPECT_EQ(feed("220-Welcome"), 0);
  EXPECT_FALSE(reader.TooLong());
  ASSERT_TRUE(WaitFor([&] { return reader.TooSlow(); }, kEventTurn, "the reply's time limit"));
  EXPECT_EQ(feed("still coming"), 0);
  EXPECT_TRUE(reader.TooLong()) << "a few lines, each soon after the last, past the reply's limit";
  EXPECT_EQ(feed("220 ready"), 220);
  EXPECT_FALSE(reader.TooLong()) << "the reply ended: its clock with it";
  EXPECT_EQ(feed("not in a reply"), 0);
  EXPECT_FALSE(reader.TooSlow()) << "a line that opens no reply starts no clock";
  EXPECT_EQ(feed("230 in"), 230);
  claFtpReplyReader unlimited;
  unlimited.Append("211-Features:\r\n");
  unlimited.Final(*unlimited.TakeLine());
  EXPECT_FALSE(unlimited.TooSlow()) << "no limit set";
}

TEST(FtpReplyReader, TheRepliesWithAValueAreReadAndHostileOnesRefused) {
  struct Passive {
    const char* reply;
    std::optional<quint16> port;
    const char* named;
  };
  for (const Passive& c : {Passive{"227 Entering Passive Mode (127,0,0,1,195,80).", quint16(195 * 256 + 80), "127.0.0.1"},
                           Passive{"227 ok (10,0,0,9, 4, 1)", quint16(4 * 256 + 1), "10.0.0.9"},
                           Passive{"227 ok (127,0,0,1,256,80)", std::nullopt, ""},
                           Passive{"227 ok (127,0,0,1,-1,80)", std::nullopt, ""},
                           Passive{"227 ok (127,0,0,1,80)", std::nullopt, ""},
                           Passive{"227 ok 127,0,0,1,4,1", std::nullopt, ""}}) {
    SCOPED_TRACE(c.reply);
    QString named;
    EXPECT_EQ(claFtpReplyReader::PassivePort(QLatin1String(c.reply), &named), c.port);
    if (c.port) EXPECT_EQ(named, QLatin1String(c.named));
  }
  for (const auto& [reply, folder] : {std::pair{"257 \"/home/site/\" is current", "/home/site"},
                                      std::pair{"257 \"/\" is current", ""}, std::pair{"257 no quotes", ""},
                                      std::pair{"257 \"unclosed", ""}}) {
    SCOPED_TRACE(reply);
    EXPECT_EQ(claFtpReplyReader::QuotedFolder(QLatin1String(reply)), QLatin1String(folder));
  }
  EXPECT_EQ(claFtpReplyReader::SizeOf(QStringLiteral("213 70000")), 70000);
  EXPECT_EQ(claFtpReplyReader::SizeOf(QStringLiteral("213 seventy")), std::nullopt);
  EXPECT_EQ(claFtpReplyReader::SizeOf(QStringLiteral("213")), std::nullopt);
  EXPECT_TRUE(claFtpReplyReader::DemandsTls(534, QStringLiteral("534 Policy")));
  EXPECT_TRUE(claFtpReplyReader::DemandsTls(550, QStringLiteral("550 SSL/TLS required on the control channel.")));
  EXPECT_FALSE(claFtpReplyReader::DemandsTls(530, QStringLiteral("530 Login incorrect.")));
}
