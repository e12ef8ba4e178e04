#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "claPublishLife.h"
#include "claPublishTransport.h"

class claFtpSocket;

// One extra SFTP session of a publish run: a transport of its own, made by the run's maker, that
// this lane owns and drives. It stores the files the run's walk hands it, one at a time, and asks
// the run (the lanes' book of the client's claPublishRun) what to send next; the manifests, the
// folders, the probe, the confirmations and the removals stay on the run's own session.
//
// It logs in with what the user settled for the run's first session and asks nobody: the host
// key accepted there and no other, the passphrase given there for that key and no other, never a
// second try. Whatever it logs goes to the run's protocol marked "[n] " with its number.
//
// How it ends decides what the run does (the run's LaneEnded): a session refused before its
// login is through (a closed or refused connection, a refused login, no SFTP channel) leaves its
// files to the others; one that fails once logged in fails the run, and the file it was storing
// counts as failed. Its end reaches the run in an event of its own, never from inside the lane's.
// The run ends its lanes with its run: a lane logged in ends its session (the store under way
// stops at its next chunk), one still on its way in is let go; neither tells the run.
//
// Main thread only, as the client that makes it; the client outlives its lanes.
class claSftpLane final : public QObject, private claPublishTransport::Owner {
 public:
  claSftpLane(claFtpSocket& client, int number);
  ~claSftpLane() override;

  int Number() const { return mNumber; }
  // Opens the session with the run's account.
  void Connect();
  // The run handed the lane the entry at `pos` of its upload list (its book names it).
  void Take(qsizetype pos);
  // The run needs the lane no longer.
  void End();

  bool Quitting() const { return mLife.Quitting(); }
  // The first reason the lane recorded, for the run's messages.
  QString LastError() const { return mLife.Reason(); }
  // The entries the lane failed to store since the run took them last, each once.
  QStringList TakeFailed();

 private:
  void TransportMessage(const QString& line) override;
  void TransportConnected(const QString& hostKey) override;
  void TransportLoggingIn() override;
  claPublishTransport::KeyAnswer TransportHostKeyQuestion(const QString& fingerprint) override;
  claPublishTransport::PassphraseAnswer TransportKeyPassphrase(const QString& keyFile, bool wrongBefore) override;
  bool TransportGoesOn() const override { return !Quitting(); }

  void Log(const QString& line);
  void LoggedIn();
  void SendEntry();
  // The entry is through: the lane asks the run for more, unless its session ends.
  void Ready();
  void EntryFailed(const QString& reason);
  // Ends the session; a non-empty `reason` fails the lane, and the entry in flight with it.
  void Close(const QString& reason);
  void Closed();
  // The lane's life is over: the run hears of it in an event of its own.
  void Finish();

  claFtpSocket& mClient;
  const int mNumber;
  const QString mPrefix;
  QString mFolder;  // the run's folder on the server, "/" first and last
  claPublishLife mLife;
  std::unique_ptr<claPublishTransport> mTransport;
  qsizetype mPos = 0;  // the run's index of the entry being stored, 0 between entries
  QStringList mFailed;
};
