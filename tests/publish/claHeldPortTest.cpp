// A server made again on the address of the one before, as a test of a run that goes on from what
// the last run left at that address needs: the port stays the test's between the two.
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
