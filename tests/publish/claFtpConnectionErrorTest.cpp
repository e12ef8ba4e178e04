// A socket error reaches the windows as one of the failures they tell apart, and the protocol log
// as the number its readers know.
#include "claFtpSocket.h"

#include <gtest/gtest.h>

TEST(FtpConnectionError, EachSocketErrorIsToldAsTheWindowsNameItAndLoggedByItsNumber) {
  using Error = claFtpSocket::ConnectionError;
  const struct {
    const char* name;
    QAbstractSocket::SocketError socket;
    Error error;
    int logged;  // 0: not pinned
  } rows[] = {
      {"closed by the server", QAbstractSocket::RemoteHostClosedError, Error::Closed, 102},
      {"name not found", QAbstractSocket::HostNotFoundError, Error::HostNotFound, 103},
      {"refused", QAbstractSocket::ConnectionRefusedError, Error::Other, 104},
      {"timed out", QAbstractSocket::SocketTimeoutError, Error::Other, 109},
      {"handshake failed", QAbstractSocket::SslHandshakeFailedError, Error::Other, 104 + 13},
      // Its number, -1, once made the windows say the server's name was not found.
      {"unknown", QAbstractSocket::UnknownSocketError, Error::Other, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(claFtpSocket::ConnectionErrorOf(r.socket), r.error);
    if (r.logged) {
      EXPECT_EQ(claFtpSocket::LogNumber(r.socket), r.logged);
    }
  }
}

TEST(FtpConnectionError, AClientThatNeverConnectedHasNoError) {
  claFtpSocket client;
  EXPECT_EQ(client.LastErrorCode(), claFtpSocket::ConnectionError::None);
}
