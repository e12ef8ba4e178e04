#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkReply;
class QUrl;

// One GET to a web service, answered on the main thread: a reply with any HTTP status goes to
// Event_ContentReceived, a request that got none (no connection, TLS refused, no whole answer
// within 60 s, an answer larger than kMaxReplyBytes) to Event_Error with what failed. The object
// deletes itself once one of them has run; deleting it earlier drops the request and its answer.
class claServiceRequest : public QObject {
  Q_OBJECT
 public:
  // The services answer with a few lines of text.
  static constexpr qint64 kMaxReplyBytes = 1024 * 1024;
  static constexpr int kTimeoutMs = 60000;

  explicit claServiceRequest(QObject* parent = nullptr);
  ~claServiceRequest() override;

 protected:
  void Send(const QUrl& address);
  virtual void Event_ContentReceived(int status, const QByteArray& body) = 0;
  virtual void Event_Error(const QString& reason) = 0;

 private:
  QPointer<QNetworkReply> mReply;
};
