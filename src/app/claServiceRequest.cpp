#include "claServiceRequest.h"

#include "claApplication.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

claServiceRequest::claServiceRequest(QObject* parent) : QObject(parent) {}

claServiceRequest::~claServiceRequest() {
  if (!mReply) return;
  disconnect(mReply, nullptr, this, nullptr);
  mReply->abort();
}

void claServiceRequest::Send(const QUrl& address) {
  QNetworkRequest request(address);
  request.setTransferTimeout(60000);
  mReply = App().Network().get(request);
  connect(mReply, &QNetworkReply::finished, this, [this] {
    QNetworkReply* reply = mReply;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
      Event_ContentReceived(status.toInt(), reply->readAll());
    else
      Event_Error(reply->errorString());
    deleteLater();
  });
}
