#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "claPublishTransport.h"

// What a connection beside the run's own takes over from it: the protocol's maker, the account,
// and what the user settled for the first session (the host key accepted there and no other, the
// passphrase given there; the certificate the transport holds), with where its lines go.
struct claPublishSettled {
  std::function<std::unique_ptr<claPublishTransport>(claPublishTransport::Owner&)> Make;
  claPublishTransport::Account Account;
  QString AcceptedHostKey;
  std::function<QString(const QString& keyFile)> Passphrase;
  std::function<void(const QString& line)> Log;
  QString Tag;  // the protocol's prefix in the log ("FTP", "SFTP")
};

// The owner of such a connection, which asks nobody: the questions get what the run's own
// connection settled, and a connection that goes silent or ends is not made again (its work is
// its user's to hand on). Its lines go to the run's log behind `prefix`.
class claPublishSettledOwner : public claPublishTransport::Owner {
 protected:
  claPublishSettledOwner(const claPublishSettled& settled, QString prefix) : mSettled(settled), mPrefix(std::move(prefix)) {}

  void Log(const QString& line) const {
    if (mSettled.Log) mSettled.Log(mPrefix + line);
  }
  void TransportMessage(const QString& line) override { Log(line); }
  void TransportConnected(const QString& hostKey) override {
    if (!hostKey.isEmpty()) Log(mSettled.Tag + QStringLiteral(": connected, host key %1").arg(hostKey));
  }
  void TransportLoggingIn() override {}
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) override {
    return !fingerprint.isEmpty() && fingerprint == mSettled.AcceptedHostKey ? claPublishTransport::KeyAnswer::AcceptOnce
                                                                              : claPublishTransport::KeyAnswer::Refuse;
  }
  claPublishTransport::PassphraseAnswer TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) override {
    claPublishTransport::PassphraseAnswer answer;
    if (QString held = mSettled.Passphrase ? mSettled.Passphrase(keyFile) : QString(); !wrongBefore && !held.isEmpty()) {
      answer.Given = true;
      answer.Passphrase = std::move(held);
    }
    return answer;
  }
  bool TransportTimedOut() override { return false; }
  QString TransportReconnects(const QString& where) override { return where.isEmpty() ? QStringLiteral("lost") : where; }

  const claPublishSettled& mSettled;
  const QString mPrefix;
};
