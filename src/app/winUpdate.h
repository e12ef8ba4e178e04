#pragma once

#include "claDialogWindow.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

class QCheckBox;
class QLabel;
class QNetworkReply;
class QProgressBar;
class QTemporaryFile;
class QTextEdit;

// The offer of a new version. Download fetches the file over HTTPS into the user's Downloads
// folder and keeps it only when its size and SHA-256 are the ones the update service named; the
// file is never opened or run: its folder is shown and the program keeps running. Without a
// usable Downloads folder, or without the file's size and digest, the download page opens in the
// browser instead. There is at most one dialog; it is modal but shown without waiting.
class winUpdate : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winUpdate(QWidget* parent = nullptr);
  ~winUpdate() override;

  // The open dialog, or a new one; shown and brought to the front.
  static winUpdate* Shared();

  // Filled by the update check.
  QString FileName;
  QString DownloadUrl;
  QString DownloadPageUrl;
  qint64 DownloadSize = -1;  // -1: not named
  QByteArray DownloadSha256;  // 32 bytes, or empty: not named
  // The file the download was kept as; empty before.
  QString DownloadFile;

  enum class State { Offered, Downloading, Finished };
  State CurrentState() const { return mState; }

  QTextEdit* txtMessage() const { return mMessage; }
  QCheckBox* cheCheckAtStartup() const { return mCheckAtStartup; }
  claDialogButton* pusDownload() const { return mDownload; }
  claDialogButton* pusCancel() const { return mCancel; }
  QProgressBar* proDownload() const { return mProgress; }

  // The name a download may take in the Downloads folder: the base name of `name`; a fixed name
  // when that is empty, "." or "..", or holds a separator or a control character.
  static QString SafeFileName(const QString& name);
  // The address to fetch: `address` when it is an https address with a host; empty otherwise.
  static QUrl DownloadAddress(const QString& address);
  // The bar's value for a report of the download, or -1 when it goes past 100 (the bar then
  // turns indeterminate).
  static int Percent(qint64 received, qint64 total, qint64 piece);
  // The user's Downloads folder with links followed; empty when it is missing or not writable.
  static QString DownloadsFolder();

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;
  void Event_Close() override;

 private:
  bool pusDownload_Action();
  bool pusCancel_Action();
  // Each piece of the file as it arrives: the bytes so far, the size the server announced, the piece.
  void tcpDownload_ReceivingProgressed(qint64 received, qint64 total, qint64 piece);
  void tcpDownload_FileReceived();
  // Ends a download that cannot be kept: the partial file goes, `message` is told, the dialog closes.
  void Fail(const QString& message);
  void Discard();
  void OpenDownloadPage();

  static QPointer<winUpdate> sShared;
  QLabel* mStaticText1 = nullptr;
  QTextEdit* mMessage = nullptr;
  QCheckBox* mCheckAtStartup = nullptr;
  claDialogButton* mDownload = nullptr;
  claDialogButton* mCancel = nullptr;
  QProgressBar* mProgress = nullptr;

  State mState = State::Offered;
  QString mFolder;
  std::unique_ptr<QTemporaryFile> mPart;
  QCryptographicHash mHash{QCryptographicHash::Sha256};
  qint64 mWritten = 0;
  bool mFailed = false;
  QPointer<QNetworkReply> mReply;
};
