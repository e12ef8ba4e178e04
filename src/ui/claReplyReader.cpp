#include "claReplyReader.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <algorithm>

namespace {
constexpr qint64 kReadBufferBytes = 256 * 1024;
}  // namespace

void claReplyReader::Read(QNetworkReply* reply, qint64 maxBytes, int timeoutMs, Done done) {
  if (!reply) return;
  new claReplyReader(reply, maxBytes, timeoutMs, std::move(done));
}

QString claReplyReader::TooLargeError(qint64 maxBytes) {
  return QStringLiteral("the server's answer is larger than %1 bytes").arg(maxBytes);
}

QString claReplyReader::TimeoutError(int timeoutMs) {
  return QStringLiteral("the server sent no complete answer within %1 seconds").arg(double(timeoutMs) / 1000.0);
}

claReplyReader::claReplyReader(QNetworkReply* reply, qint64 maxBytes, int timeoutMs, Done done)
    : QObject(reply), mReply(reply), mMaxBytes(maxBytes), mTimeoutMs(timeoutMs), mDone(std::move(done)),
      mTimer(new QTimer(this)) {
  // Qt's network thread reads ahead into the reply as fast as the peer sends unless the reply's
  // buffer is bounded; bounded, it waits until this reader has taken what came.
  reply->setReadBufferSize(std::min<qint64>(kReadBufferBytes, maxBytes + 1));
  mTimer->setSingleShot(true);
  connect(mTimer, &QTimer::timeout, this, [this] { Fail(Failure::TimedOut, TimeoutError(mTimeoutMs)); });
  mTimer->start(mTimeoutMs);
  // A stated length beyond the cap is refused before its first byte is kept.
  connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant length = mReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > mMaxBytes) Fail(Failure::TooLarge, TooLargeError(mMaxBytes));
  });
  connect(reply, &QNetworkReply::readyRead, this, &claReplyReader::Take);
  connect(reply, &QNetworkReply::finished, this, &claReplyReader::Finished);
}

void claReplyReader::Take() {
  if (mFailure != Failure::None) return;
  // Read as it comes, so that the reply's own buffer never holds more than one delivery.
  const qint64 available = mReply->bytesAvailable();
  if (mBody.size() + available > mMaxBytes) {
    Fail(Failure::TooLarge, TooLargeError(mMaxBytes));
    return;
  }
  mBody += mReply->read(available);
}

void claReplyReader::Fail(Failure failure, const QString& error) {
  if (mFailure != Failure::None) return;
  mFailure = failure;
  mError = error;
  mBody.clear();
  mBody.squeeze();
  // Abort ends the reply: finished follows, at once or from the event loop.
  if (mReply->isRunning()) mReply->abort();
}

void claReplyReader::Finished() {
  mTimer->stop();
  Take();
  Result result;
  if (mFailure != Failure::None) {
    result.failure = mFailure;
    result.error = mError;
  } else {
    const QVariant status = mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
      result.status = status.toInt();
      result.body = std::move(mBody);
    } else {
      result.failure = Failure::NoAnswer;
      result.error = mReply->errorString();
    }
  }
  // `done` may drop its request and with it this reader: it runs on a copy, last.
  const Done done = std::move(mDone);
  mReply->deleteLater();
  disconnect(mReply, nullptr, this, nullptr);
  if (done) done(result);
}
