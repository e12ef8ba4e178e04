#include "winPublishUpdate.h"

#include "Multilingual.h"
#include "canSslStatus.h"
#include "claHost.h"
#include "claUserInterface.h"
#include "claPublishDialogRules.h"
#include "claPublishEvents.h"
#include "claPasswordManager.h"
#include "claPreferences.h"
#include "winDocument.h"
#include "winKeyPassphrase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <optional>

namespace {

QString Text(const char* key, const QString& p1 = {}, const QString& p2 = {}) {
  return Multilingual::GetString(QString::fromLatin1(key), p1, p2);
}

}  // namespace

winPublishUpdate::winPublishUpdate(claPreferences& preferences, claPasswordManager* passwords, QWidget* parent)
    : QDialog(parent),
      mPreferences(preferences),
      mPasswords(passwords),
      mRun(std::make_unique<claPublishUpdateRun>(preferences, passwords, static_cast<claPublishUpdateRun::View&>(*this),
                                                 this)),
      timStart(mRun->timStart),
      timPublish(mRun->timPublish) {
  setWindowModality(Qt::WindowModal);
  setWindowTitle(Text("PublishTitle"));
  auto* grid = new QGridLayout(this);
  mStaServer = new QLabel(this);
  mStaPath = new QLabel(this);
  mStaStatus = new QLabel(Text("PublishStatusNotConnected"), this);
  mCanSsl = new canSslStatus(this);
  mCanSsl->setObjectName(QStringLiteral("canSsl"));
  mProStatus = new QProgressBar(this);
  mProStatus->setTextVisible(false);
  mPusCancel = new QPushButton(Text("ButtonStop"), this);
  mTxtProtocol = new QPlainTextEdit(this);
  mTxtProtocol->setReadOnly(true);
  mTxtProtocol->setVisible(mPreferences.DebugMode);
  grid->addWidget(new QLabel(Text("PublishServer")), 0, 0);
  grid->addWidget(mStaServer, 0, 1);
  grid->addWidget(mStaPath, 1, 1);
  grid->addWidget(mStaStatus, 2, 0, 1, 2);
  grid->addWidget(mCanSsl, 2, 1, Qt::AlignRight);
  grid->addWidget(mProStatus, 3, 0, 1, 2);
  grid->addWidget(mTxtProtocol, 4, 0, 1, 2);
  grid->addWidget(mPusCancel, 5, 1, Qt::AlignRight);
  connect(mPusCancel, &QPushButton::clicked, this, &winPublishUpdate::pusCancel_Action);
}

// The run goes first: its end tells this window nothing more.
winPublishUpdate::~winPublishUpdate() { mRun.reset(); }

void winPublishUpdate::SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) {
  mRun->SetPublishFolder(folder, website, root);
}

void winPublishUpdate::Start() {
  // The server is named as the run's end names it: a stopped run elsewhere may have left a
  // half-sent site on another server, which this publish does not finish.
  mStaServer->setText(LoginServer.isEmpty() ? ServerText
                                            : claPublishDialogRules::ServerNamed(
                                                  LoginServer, claPublishDialogRules::KindOf(LoginProtocol, mPreferences.FtpSsl)));
  // The hosting target names no server: its folder is the path to show.
  mStaPath->setText(PathText.isEmpty() && LoginServer.isEmpty() ? LoginPath : PathText);
  claPublishUpdateRun& run = *mRun;
  run.CreateWebsite = CreateWebsite;
  run.SolvantoInfoFile = SolvantoInfoFile;
  run.LoginServer = LoginServer;
  run.LoginUser = LoginUser;
  run.LoginPassword = LoginPassword;
  run.LoginPath = LoginPath;
  run.LoginProtocol = LoginProtocol;
  run.Start();
}

bool winPublishUpdate::ShowModal() {
  if (!mRun->Ready()) return false;
  if (Document && !parentWidget()) setParent(Document, windowFlags() | Qt::Dialog);
  Start();
  if (!mRun->Ended()) exec();
  // What the run learnt of the server (the connections it took, a probe it left) is written for
  // the runs after it, a --publish beside this process's windows included.
  mPreferences.Save();
  return mRun->RunResult() == Result::Published;
}

void winPublishUpdate::pusCancel_Action() { mRun->Stop(); }
void winPublishUpdate::reject() { mRun->Stop(); }

void winPublishUpdate::closeEvent(QCloseEvent* event) {
  // The close box is a Stop: nothing counts as published but a finished run.
  if (mRun->RunResult() != Result::Published) mRun->Stop();
  QDialog::closeEvent(event);
}

void winPublishUpdate::ShowStatus(const QString& line) { mStaStatus->setText(line); }

void winPublishUpdate::ShowProgress(qint64 value, qint64 maximum) {
  const qint64 scale = std::max<qint64>(1, maximum / 1000000000 + 1);
  mProStatus->setRange(0, int(maximum / scale));
  mProStatus->setValue(int(value / scale));
}

void winPublishUpdate::ShowPath(const QString& path) { mStaPath->setText(path); }

void winPublishUpdate::ShowSslStatus(int state) { mCanSsl->SetStatus(state); }

void winPublishUpdate::ShowProtocolLine(const QString& line) {
  if (mTxtProtocol->isVisible()) mTxtProtocol->appendPlainText(line);
}

claFtpSocket::PassphraseAnswer winPublishUpdate::AskPassphrase(const QString& keyFile, bool wrongBefore) {
  std::optional<QString> typed = winKeyPassphrase::AskRemembered(this, mPasswords, keyFile, wrongBefore);
  if (!typed) return {false, {}, Text("PublishKeyPassphraseCancelled", QDir::toNativeSeparators(keyFile))};
  return {true, std::move(*typed), {}};
}

void winPublishUpdate::RunEnded(Result result) {
  // What the server did not do of what it was asked (a folder's mode it kept leaves the forms,
  // the blog and the shop unable to store anything) is told as the command line prints it, once
  // the window has gone with its own queue of boxes.
  const QString warnings =
      result == Result::Published ? claPublishEvents::PublishedWithWarnings(mRun->Server().Warnings()) : QString();
  done(result == Result::Published ? QDialog::Accepted : QDialog::Rejected);
  // Published: what the server left undone is a warning, no error.
  if (!warnings.isEmpty()) QTimer::singleShot(0, qApp, [warnings] { Host().UserInterface().ShowMessage(warnings); });
}
