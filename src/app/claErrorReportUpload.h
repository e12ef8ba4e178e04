#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// One error report on its way to the report address: a network manager of its own and its one
// request. Every end (the answer, a refusal, a lost connection, the transfer time-out, an answer
// that comes late, the program ending first) ends the reply and then the manager with it, so that
// nothing of the upload outlives its request. It deletes itself once it has told its end; the
// destructor of one still under way cuts the request off first and tells nothing. Main thread.
class claErrorReportUpload : public QObject {
  Q_OBJECT
 public:
  // What the server answered: the HTTP status (0 when no answer came), its body, and the network
  // error's words when none came.
  struct Answer {
    int status = 0;
    QByteArray body;
    QString error;
  };
  // Posts `body` as a form to `address`; `told` runs once with the end, queued on `parent`'s
  // thread after the reply's signal, unless the upload is deleted before its end.
  static claErrorReportUpload* Start(const QUrl& address, const QByteArray& body, std::function<void(const Answer&)> told,
                                     QObject* parent);
  ~claErrorReportUpload() override;

  // How long the request may take in all.
  static constexpr int kTransferTimeoutMs = 60000;

 private:
  claErrorReportUpload(std::function<void(const Answer&)> told, QObject* parent);
  void Finished();

  std::function<void(const Answer&)> mTold;
  QNetworkAccessManager* mNetwork = nullptr;  // a child
  QNetworkReply* mReply = nullptr;            // the manager's child until it ends
};
