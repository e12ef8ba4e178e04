#pragma once

#include <QRegularExpression>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "claWaitFor.h"
#include <QThread>

// One help page with the title `title`, served by Python's http.server on a free port of
// 127.0.0.1 from a folder of its own, for as long as the object lives.
class HelpPageServer {
 public:
  explicit HelpPageServer(const QByteArray& title) {
    if (!mFolder.isValid()) return;
    QFile page(mFolder.filePath(QStringLiteral("help.html")));
    if (!page.open(QIODevice::WriteOnly)) return;
    page.write("<!DOCTYPE html><html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>");
    page.close();
    // The server binds a port of its own choosing and says which: no other test can take it
    // between a pick and the start.
    mServer.setProcessChannelMode(QProcess::MergedChannels);
    mServer.start(QStringLiteral("python3"), {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                              QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                              QStringLiteral("--directory"), mFolder.path()});
    if (!mServer.waitForStarted()) return;
    static const QRegularExpression serving(QStringLiteral("Serving HTTP on \\S+ port (\\d+)"));
    QString printed;
    WaitFor(
        [&] {
          printed += QString::fromUtf8(mServer.readAll());
          mPort = quint16(serving.match(printed).captured(1).toUInt());
          return mPort != 0 || mServer.state() == QProcess::NotRunning;
        },
        kServerStart, "python's http.server to say its port");
    mReady = mPort != 0;
  }
  ~HelpPageServer() { Stop(); }

  // False when the page could not be written or python3 did not serve it.
  bool Ready() const { return mReady; }
  QString Url(const QString& query = {}) const {
    return QStringLiteral("http://127.0.0.1:%1/help.html").arg(mPort) + (query.isEmpty() ? QString() : '?' + query);
  }
  void Stop() {
    if (mServer.state() == QProcess::NotRunning) return;
    mServer.kill();
    mServer.waitForFinished();
  }

 private:
  QTemporaryDir mFolder;
  QProcess mServer;
  quint16 mPort = 0;
  bool mReady = false;
};
