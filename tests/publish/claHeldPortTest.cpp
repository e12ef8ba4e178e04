// Ports a test holds itself: one where a server made again on the address of the one before
// listens (a run that goes on from what the last run left there), and one where nobody answers.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "claPublishTestSupport.h"

TEST(HeldPort, NoOtherProcessTakesTheAddressBetweenOneServerAndTheNext) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString root = temp.filePath(QStringLiteral("remote"));
  QDir().mkpath(root);
  const claHeldPort held;
  ASSERT_NE(held.Port(), 0);
  const auto greets = [&] {
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, held.Port());
    if (!client.waitForConnected(claScaled(kEventTurn))) return QByteArray();
    WaitFor([&] { return client.canReadLine() || client.waitForReadyRead(10); }, kServerStart, "the server's greeting");
    return client.readLine();
  };
  for (const char* server : {"the first server", "the server made again"}) {
    SCOPED_TRACE(server);
    claPyFtpd ftp(root, temp.filePath(QStringLiteral("log")), {}, &held);
    ASSERT_EQ(ftp.Port, held.Port());
    EXPECT_TRUE(greets().startsWith("220")) << ftp.mProcess.Output().toStdString();
  }
  // With no server running, the address is still taken for anyone else.
  QTcpServer other;
  EXPECT_FALSE(other.listen(QHostAddress::LocalHost, held.Port()));
  EXPECT_EQ(other.serverError(), QAbstractSocket::AddressInUseError);
}

// A port meant to find nobody: connections there are refused, and no server of another process
// can take it meanwhile.
TEST(ClosedPort, AConnectionIsRefusedAndNoServerTakesThePort) {
  const claClosedPort nobody;
  ASSERT_NE(nobody.Port(), 0);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, nobody.Port());
  EXPECT_FALSE(client.waitForConnected(claScaled(kEventTurn)));
  EXPECT_EQ(client.error(), QAbstractSocket::ConnectionRefusedError) << client.errorString().toStdString();
  QTcpServer other;
  EXPECT_FALSE(other.listen(QHostAddress::LocalHost, nobody.Port()));
  EXPECT_EQ(other.serverError(), QAbstractSocket::AddressInUseError);
}
