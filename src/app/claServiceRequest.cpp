/*
 * Sends one GET through the application's network manager and passes the outcome to exactly one of
 * two virtual handlers, then schedules its own deletion.
 */
#include "claServiceRequest.h"

#include "claApplication.h"
#include "claReplyReader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

claServiceRequest::claServiceRequest(QObject* parent) : QObject(parent) {}

claServiceRequest::~claServiceRequest() {
  if (!mReply) return;
  // Every connection of the reply goes, its reader's too, so that no answer reaches this object.
  disconnect(mReply, nullptr, nullptr, nullptr);
  mReply->abort();
  mReply->deleteLater();
}

void claServiceRequest::Send(const QUrl& address) {
  QNetworkRequest request(address);
  request.setTransferTimeout(kTimeoutMs);
  mReply = App().Network().get(request);
  claReplyReader::Read(mReply, kMaxReplyBytes, kTimeoutMs, [this](const claReplyReader::Result& result) {
    // Cleared before the handlers run, so the destructor finds no reply left to abort.
    mReply = nullptr;
    if (result.error.isEmpty())
      Event_ContentReceived(result.status, result.body);
    else
      Event_Error(result.error);
    // Deferred, so that the handler's object outlives this callback.
    deleteLater();
  });
}
