#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QNetworkReply;
class QTimer;

// Reads the body of one reply from a web service the program asks on its own (news, update check,
// video stills, the clip package list) into memory, within bounds: a server that sends without end,
// or sends too slowly to finish, must not fill the memory or keep the request open for ever.
//
// Once the reply ends, `done` runs once on the reply's thread with what came: the HTTP status (0
// when no reply came) and the body, or an error that says what failed (no connection, a body
// larger than `maxBytes`, no complete body within `timeoutMs`); a failed read hands over no body.
// The reader lives as a child of the reply and deletes the reply when done. A caller that drops
// the request disconnects the reply's signals and aborts it: `done` then never runs.
class claReplyReader : public QObject {
  Q_OBJECT
 public:
  enum class Failure { None, NoAnswer, TooLarge, TimedOut };
  struct Result {
    int status = 0;
    QByteArray body;
    Failure failure = Failure::None;
    QString error;  // what failed; empty exactly when a whole reply came, of any status
  };
  using Done = std::function<void(const Result&)>;

  // The timeout counts from the start of the request to its last byte, whatever trickles in.
  static void Read(QNetworkReply* reply, qint64 maxBytes, int timeoutMs, Done done);

  // The error texts, for the callers' messages and the tests.
  static QString TooLargeError(qint64 maxBytes);
  static QString TimeoutError(int timeoutMs);

 private:
  claReplyReader(QNetworkReply* reply, qint64 maxBytes, int timeoutMs, Done done);
  void Take();
  void Fail(Failure failure, const QString& error);
  void Finished();

  QNetworkReply* mReply;
  qint64 mMaxBytes;
  int mTimeoutMs;
  Done mDone;
  QTimer* mTimer;
  QByteArray mBody;
  Failure mFailure = Failure::None;
  QString mError;
};
