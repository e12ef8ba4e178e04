#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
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
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return;
    mPort = probe.serverPort();
    probe.close();
    mServer.start(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(mPort),
                                              QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                              QStringLiteral("--directory"), mFolder.path()});
    if (!mServer.waitForStarted()) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
      QTcpSocket s;
      s.connectToHost(QHostAddress::LocalHost, mPort);
      if (s.waitForConnected(200)) {
        mReady = true;
        return;
      }
      QThread::msleep(50);
    }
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
