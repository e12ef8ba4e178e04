#include "claErrorReportUpload.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

claErrorReportUpload::claErrorReportUpload(std::function<void(const Answer&)> told, QObject* parent)
    : QObject(parent), mTold(std::move(told)), mNetwork(new QNetworkAccessManager(this)) {}

claErrorReportUpload* claErrorReportUpload::Start(const QUrl& address, const QByteArray& body,
                                                  std::function<void(const Answer&)> told, QObject* parent) {
  auto* upload = new claErrorReportUpload(std::move(told), parent);
  QNetworkRequest request(address);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
  request.setTransferTimeout(kTransferTimeoutMs);
  upload->mReply = upload->mNetwork->post(request, body);
  connect(upload->mReply, &QNetworkReply::finished, upload, &claErrorReportUpload::Finished);
  return upload;
}

claErrorReportUpload::~claErrorReportUpload() {
  // Cut off before the manager goes: a manager deleted under a request still on its way leaves
  // that request's parts behind on its connection thread.
  if (mReply) {
    disconnect(mReply, nullptr, this, nullptr);
    mReply->abort();
    delete mReply;
    mReply = nullptr;
  }
  delete mNetwork;
  mNetwork = nullptr;
}

void claErrorReportUpload::Finished() {
  QNetworkReply* reply = std::exchange(mReply, nullptr);
  Answer answer;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && status.toInt() >= 1) {
    answer.status = status.toInt();
    answer.body = reply->readAll();
  } else {
    answer.error = reply->errorString();
  }
  // The reply and then its manager go once this signal has returned. The end is told after it,
  // from the event loop: a message box must not run its loop inside the reply's signal.
  reply->deleteLater();
  deleteLater();
  if (auto told = std::exchange(mTold, {}))
    QMetaObject::invokeMethod(parent() ? parent() : QCoreApplication::instance(),
                              [told = std::move(told), answer] { told(answer); }, Qt::QueuedConnection);
}
