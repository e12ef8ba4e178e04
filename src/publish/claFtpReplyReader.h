#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <optional>

// The reply side of one FTP control connection, shared by every conversation: what the server
// sends, cut into lines and read as replies (RFC 959), and the few replies whose text carries
// a value. Plain data on the connection's thread.
//
// Lines end as the server's first line ends ("\r\n", "\r" or "\n"); a line longer than
// kMaxLineBytes is never kept (Overlong says so and the conversation fails), nor a multi-line
// reply of more than kMaxContinuationLines, or one whose lines still come past the reply time
// limit after its first (TooLong): a server sends a whole reply at once, however long, and one
// that never ends would otherwise hold the conversation as long as it sends. A conversation that
// meets either is broken and cuts its connection (a QUIT's answer would wait behind the same
// reply). A reply opened by "ddd-" ends only at a line of the same code followed by a space,
// whichever chunk its lines came in: a line inside it that reads like another reply is text.
class claFtpReplyReader {
 public:
  static constexpr qsizetype kMaxLineBytes = 64 * 1024;
  static constexpr int kMaxContinuationLines = 10000;

  // A new connection: nothing of the last one's bytes or open reply carries over.
  void Clear();
  void Append(const QByteArray& bytes);
  // The next whole line within the cap, without its end, its control characters escaped
  // (claPublishTransport::Shown); none while no whole line waits.
  std::optional<QString> TakeLine();
  // The line waiting to be completed is longer than the cap: the server is not to be read on.
  bool Overlong() const;
  // No whole line waits.
  bool Empty() const;
  // A whole line with the final reply `code` waits.
  bool HoldsFinal(int code) const;
  // The line end to send with: the server's own, "\r\n" until it has sent one.
  QString LineEnd() const;

  // The code of the reply `line` ends, or 0 for a line inside a multi-line reply (or text).
  int Final(const QString& line);
  // More lines inside one reply than anyone sends, or its lines still coming past the time limit.
  bool TooLong() const { return mContinuationLines > kMaxContinuationLines || TooSlow(); }
  // The reply under way began longer ago than the time limit.
  bool TooSlow() const;
  // How long one reply may take from its first line to its last (0: no limit, as by default).
  void SetReplyTimeLimit(int ms) { mReplyLimitMs = ms; }

  // 227's port, with the address the reply names in `named`; none when it cannot be read. The
  // address is only for the log: data goes to the control connection's peer.
  static std::optional<quint16> PassivePort(const QString& reply, QString* named = nullptr);
  // The folder a 257 reply names between its quotes, without a closing "/"; empty for the root.
  static QString QuotedFolder(const QString& reply);
  // The size a 213 reply tells, or none.
  static std::optional<qint64> SizeOf(const QString& reply);
  // A reply to SIZE that says the server tells no sizes at all (not that one file is missing).
  static bool TellsNoSizes(int code) { return code == 500 || code == 502 || code == 504; }
  // A refusal of USER or PASS that says the server wants TLS first.
  static bool DemandsTls(int code, const QString& line);

 private:
  QByteArray mBuffer;
  QByteArray mSeparator;
  int mOpenCode = 0;
  int mContinuationLines = 0;
  int mReplyLimitMs = 0;
  QElapsedTimer mReplySince;  // from the first line of the reply under way
};
