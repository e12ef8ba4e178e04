#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>
#include <memory>

#include "claPublishUpdateRun.h"
#include "claPublishWindow.h"

class QLabel;
class canSslStatus;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class claPasswordManager;
class claPreferences;

// The quick re-publish window: shows a claPublishUpdateRun to the remembered target (server,
// folder, status, progress, TLS state, the protocol in debug mode) with its Stop button, and ends
// as the run ends; only a finished upload ends it Published.
class winPublishUpdate : public QDialog, public claPublishWindow, private claPublishUpdateRun::View {
  // First, as the timers below refer into the run.
  claPreferences& mPreferences;
  claPasswordManager* mPasswords;
  std::unique_ptr<claPublishUpdateRun> mRun;

 public:
  using Result = claPublishUpdateRun::Result;

  explicit winPublishUpdate(claPreferences& preferences, claPasswordManager* passwords = nullptr,
                            QWidget* parent = nullptr);
  ~winPublishUpdate() override;

  void SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) override;
  bool ShowModal() override;
  bool HostingProtocol() const override { return LoginServer.isEmpty(); }
  QString ServerFtp() const override { return LoginServer; }
  QString UserFtp() const override { return LoginUser; }
  QString UserHosting() const override { return LoginServer.isEmpty() ? LoginUser : QString(); }
  QString WorkingDirectoryPath() const override { return mRun->Server().WorkingDirectoryPath; }
  QHash<QString, QString> AliasNames() const override { return mRun->AliasNames(); }

  Result RunResult() const { return mRun->RunResult(); }
  bool Ready() const { return mRun->Ready(); }
  claPublishUpdateRun& Run() { return *mRun; }
  claPublishWindowServer& Server() { return mRun->Server(); }
  claPublishHostingLogin& Hosting() { return mRun->Hosting(); }
  // The two pauses of the run (500 ms each): tests shorten them.
  QTimer& timStart;
  QTimer& timPublish;
  // Hands the target to the run and starts it without the modal loop (ShowModal does it, tests
  // call it after show()).
  void Start();
  void pusCancel_Action();
  QLabel* staStatus() const { return mStaStatus; }
  canSslStatus* canSsl() const { return mCanSsl; }
  QLabel* staPath() const { return mStaPath; }
  QLabel* staServer() const { return mStaServer; }
  QPlainTextEdit* txtProtocol() const { return mTxtProtocol; }

 protected:
  void reject() override;
  void closeEvent(class QCloseEvent* event) override;

 private:
  // claPublishUpdateRun::View
  void ShowStatus(const QString& line) override;
  void ShowProgress(qint64 value, qint64 maximum) override;
  void ShowPath(const QString& path) override;
  void ShowSslStatus(int state) override;
  void ShowProtocolLine(const QString& line) override;
  claFtpSocket::PassphraseAnswer AskPassphrase(const QString& keyFile, bool wrongBefore) override;
  void RunEnded(Result result) override;

  QLabel* mStaServer = nullptr;
  QLabel* mStaPath = nullptr;
  QLabel* mStaStatus = nullptr;
  canSslStatus* mCanSsl = nullptr;
  QProgressBar* mProStatus = nullptr;
  QPushButton* mPusCancel = nullptr;
  QPlainTextEdit* mTxtProtocol = nullptr;
};
