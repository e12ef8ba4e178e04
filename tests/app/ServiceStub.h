#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "claOwnListener.h"

// The maker's online service as far as a test needs it: answers every request with one canned
// reply, on a free port of 127.0.0.1, and remembers the paths asked for.
class ServiceStub {
 public:
  ServiceStub() {
    EXPECT_TRUE(mServer.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&mServer, &QTcpServer::newConnection, [this] {
      QTcpSocket* socket = mServer.nextPendingConnection();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        const QByteArray request = socket->readAll();
        path = request.split(' ').value(1);
        paths << path;
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
      });
    });
  }
  QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
  int status = 200;
  QByteArray body;
  QByteArray path;          // the last one
  QList<QByteArray> paths;  // every one, in order

 private:
  claOwnListener mServer;
};
