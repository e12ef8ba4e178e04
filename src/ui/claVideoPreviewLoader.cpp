#include "claVideoPreviewLoader.h"

#include "claItemMedia.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
// Releasing the handle drops the download: a reply still running is aborted without its callback.
struct Download {
  QPointer<QNetworkReply> reply;
  ~Download() {
    if (!reply) return;
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->abort();
    reply->deleteLater();
  }
};
}  // namespace

void claVideoPreviewLoader::Install(QObject* owner) {
  if (!owner) {
    claItemMedia::SetPreviewFetcher({});
    return;
  }
  QPointer<QNetworkAccessManager> network = new QNetworkAccessManager(owner);
  claItemMedia::SetPreviewFetcher(
      [network](const QUrl& address, std::function<void(int, const QByteArray&)> done) -> std::shared_ptr<void> {
        if (!network) return {};
        QNetworkRequest request(address);
        request.setTransferTimeout(60000);
        QNetworkReply* reply = network->get(request);
        auto download = std::make_shared<Download>();
        download->reply = reply;
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
          const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
          const QByteArray body = reply->readAll();
          reply->deleteLater();
          // The callback may release this download (a second try replaces it): it runs on a copy.
          const auto callback = done;
          callback(status, body);
        });
        return download;
      });
}
