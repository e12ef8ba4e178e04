#include "claVideoPreviewLoader.h"

#include "claHost.h"
#include "claItemMedia.h"
#include "claReplyReader.h"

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
        request.setTransferTimeout(kTimeoutMs);
        QNetworkReply* reply = network->get(request);
        auto download = std::make_shared<Download>();
        download->reply = reply;
        claReplyReader::Read(reply, kMaxStillBytes, kTimeoutMs, [done, address](const claReplyReader::Result& result) {
          if (!result.error.isEmpty())
            Host().AddToProtocol(QStringLiteral("The video still %1 was not loaded: %2").arg(address.toString(), result.error));
          // The callback may release this download (a second try replaces it): it runs on a copy.
          const auto callback = done;
          callback(result.status, result.body);
        });
        return download;
      });
}
