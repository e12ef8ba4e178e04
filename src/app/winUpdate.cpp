/*
 * Offers an update in a modal dialog, downloads it and keeps the file only when its size and
 * digest match those offered. pusDownload_Action takes mState from Offered to Downloading; each
 * piece that arrives goes into a temporary file and into mHash, and tcpDownload_FileReceived
 * compares the totals, renames the file and sets Finished. A download that fails after its start
 * ends in Fail, which discards, reports and closes. The Download fields and FileName must be set
 * before the button is pressed, as the checks rest on them.
 */
#include "winUpdate.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claDialogButton.h"
#include "claPreferences.h"
#include "claWindowMenuWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QTextEdit>

QPointer<winUpdate> winUpdate::sShared;

namespace {
constexpr int kWidth = 497;
constexpr int kHeight = 217;
const QString kFallbackName = QStringLiteral("Solvanto Update");

QString Text(const char* key, const QString& p1 = {}) { return Multilingual::GetString(QString::fromLatin1(key), p1); }
}  // namespace

winUpdate::winUpdate(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winUpdate"));
  // Every close() also schedules the deletion of the dialog. Qt does this through the event loop,
  // so a method that calls close() may still return normally afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(kWidth, kHeight);

  mProgress = new QProgressBar(this);
  mProgress->setObjectName(QStringLiteral("proDownload"));
  mProgress->setGeometry(20, 146, 345, 20);
  mProgress->setRange(0, 100);
  mProgress->setValue(0);
  mProgress->setTextVisible(false);
  mProgress->hide();

  mStaticText1 = new QLabel(this);
  mStaticText1->setObjectName(QStringLiteral("StaticText1"));
  mStaticText1->setGeometry(20, 14, 457, 20);
  QFont bold = mStaticText1->font();
  bold.setBold(true);
  mStaticText1->setFont(bold);

  mDownload = new claDialogButton(this);
  mDownload->setObjectName(QStringLiteral("pusDownload"));
  mDownload->setGeometry(348, 145, 129, 20);
  mDownload->setDefault(true);
  mDownload->SetActionHandler([this] { return pusDownload_Action(); });

  mCancel = new claDialogButton(this);
  mCancel->setObjectName(QStringLiteral("pusCancel"));
  mCancel->setGeometry(236, 145, 100, 20);
  // One button serves two ends: it cancels until the download is finished, then carries the OK
  // text and only closes.
  mCancel->SetActionHandler([this] { return pusCancel_Action(); });

  mCheckAtStartup = new QCheckBox(this);
  mCheckAtStartup->setObjectName(QStringLiteral("cheCheckAtStartup"));
  mCheckAtStartup->setGeometry(20, 177, 457, 20);
  // toggled also fires when code changes the box, not just on a click, so setting its state writes
  // the preference as well.
  connect(mCheckAtStartup, &QCheckBox::toggled, this, [](bool on) { App().Preferences().SearchForUpdates = on; });

  mMessage = new QTextEdit(this);
  mMessage->setObjectName(QStringLiteral("txtMessage"));
  mMessage->setGeometry(20, 46, 457, 87);
  mMessage->setReadOnly(true);
  mMessage->setFocusPolicy(Qt::NoFocus);
  mMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  mMessage->setStyleSheet(QStringLiteral("QTextEdit { background: white; }"));
}

winUpdate::~winUpdate() { Discard(); }

// Creates the dialog at the first call and brings the same one to the front at later calls, until
// Event_Close lets go of it.
winUpdate* winUpdate::Shared() {
  if (!sShared) sShared = new winUpdate(claWindowMenuWindow::FrontmostWindow());
  sShared->show();
  sShared->raise();
  sShared->activateWindow();
  return sShared;
}

void winUpdate::Event_Open() {
  mStaticText1->setText(Text("SearchForUpdatesNewVersion"));
  mCheckAtStartup->setText(Text("SearchForUpdatesSearchAtStartup"));
  SetActionButton(mDownload);
  SetCancelButton(mCancel);
}

void winUpdate::Event_ChangeButtonCaption() { mDownload->setText(Text("ButtonDownloadNow")); }

void winUpdate::Event_Close() {
  // The destructor discards too. Discard finds nothing the second time, so the order of the two
  // does not matter.
  Discard();
  // A closed dialog is done with; the next offer gets a fresh one.
  if (sShared == this) sShared = nullptr;
}

QString winUpdate::SafeFileName(const QString& name) {
  QString base = name;
  // The name is the service's; whatever it holds, the file lands in the Downloads folder itself.
  const qsizetype slash = std::max(base.lastIndexOf(u'/'), base.lastIndexOf(u'\\'));
  // "a/b\setup.zip" becomes "setup.zip". A name that ends in a slash becomes empty and gets the
  // fallback name below.
  if (slash >= 0) base = base.mid(slash + 1);
  base = base.trimmed();
  const bool control = std::any_of(base.cbegin(), base.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
  // Tested after trimming, so " .profile" counts as a hidden name too and is replaced.
  if (base.isEmpty() || base == u"." || base == u".." || base.startsWith(u'.') || control) return kFallbackName;
  return base;
}

QUrl winUpdate::DownloadAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  // Gives an empty QUrl for anything that is not a well-formed https address with a host; the
  // caller reports that as a server error.
  if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) return {};
  return url;
}

// The piece is added to the total, so the bar runs slightly behind: 550 of 1000 received with a
// piece of 100 gives 550 / 1100 = 50, and the last piece gives 90. With no total, 300 received in
// pieces of 100 gives 300 percent, and the -1 tells the caller that the length is unknown.
int winUpdate::Percent(qint64 received, qint64 total, qint64 piece) {
  const double whole = double(total) + double(piece);
  // Nothing announced yet: no share to show.
  if (whole <= 0) return 0;
  const double p = double(received) / whole * 100.0;
  if (p < 0) return 0;
  if (p > 100) return -1;
  return int(p);
}

QString winUpdate::DownloadsFolder() {
  const QFileInfo folder(QDir::home().filePath(QStringLiteral("Downloads")));
  // canonicalFilePath follows symbolic links and is empty when the folder does not exist, so a
  // linked Downloads folder works and a missing one is turned down.
  const QString canonical = folder.canonicalFilePath();
  if (canonical.isEmpty()) return {};
  const QFileInfo target(canonical);
  if (!target.isDir() || !target.isWritable()) return {};
  return canonical;
}

void winUpdate::OpenDownloadPage() {
  App().OpenWebAddress(DownloadPageUrl);
  close();
}

bool winUpdate::pusDownload_Action() {
  // A second press while a download runs, or after it, must not replace mPart and mReply.
  if (mState != State::Offered) return true;
  mFolder = DownloadsFolder();
  // Only a file the service vouched for by size and digest is fetched; else the page offers it.
  if (mFolder.isEmpty() || DownloadSize < 0 || DownloadSha256.size() != 32) {
    OpenDownloadPage();
    return true;
  }
  const QUrl address = DownloadAddress(DownloadUrl);
  if (address.isEmpty()) {
    App().Error(Text("SearchForUpdatesServerError"));
    close();
    return true;
  }
  // Created in the target folder itself, so the final rename stays on one file system and needs no
  // copying.
  mPart = std::make_unique<QTemporaryFile>(QDir(mFolder).filePath(QStringLiteral(".solvanto-download-XXXXXX")));
  if (!mPart->open()) {
    mPart.reset();
    OpenDownloadPage();
    return true;
  }
  mState = State::Downloading;
  mHash.reset();
  mWritten = 0;
  mFailed = false;
  mDownload->hide();
  // The progress bar spans 20 to 365 and would lie under the button at 236. At the initial width
  // the button moves to 497 - 100 - 20 = 377, clear of the bar.
  mCancel->move(width() - mCancel->width() - 20, mCancel->y());
  mProgress->show();

  QNetworkRequest request(address);
  // In milliseconds without any data, not for the whole download; a stalled transfer then ends
  // through finished with an error.
  request.setTransferTimeout(60000);
  mReply = App().Network().get(request);
  connect(mReply, &QNetworkReply::readyRead, this, [this] {
    const QByteArray piece = mReply->readAll();
    if (mFailed) return;
    mWritten += piece.size();
    // Past the named size the file cannot be the one offered; nothing more is written.
    if (mWritten > DownloadSize || mPart->write(piece) != piece.size()) {
      mFailed = true;
      // abort() emits finished at once, so tcpDownload_FileReceived has run and cleared mReply and
      // mPart by the time it returns. Nothing here may touch them afterwards.
      mReply->abort();
      return;
    }
    mHash.addData(piece);
    const QVariant announced = mReply->header(QNetworkRequest::ContentLengthHeader);
    // Without a Content-Length the total is passed as 0, which soon turns the bar indeterminate.
    tcpDownload_ReceivingProgressed(mWritten, announced.isValid() ? announced.toLongLong() : 0, piece.size());
  });
  connect(mReply, &QNetworkReply::finished, this, &winUpdate::tcpDownload_FileReceived);
  return true;
}

bool winUpdate::pusCancel_Action() {
  if (mState == State::Finished) {
    close();
    return true;
  }
  Discard();
  close();
  return true;
}

void winUpdate::tcpDownload_ReceivingProgressed(qint64 received, qint64 total, qint64 piece) {
  // Indeterminate stays indeterminate for the rest of the download.
  if (mProgress->maximum() == 0) return;
  const int p = Percent(received, std::max<qint64>(total, 0), piece);
  if (p >= 0)
    mProgress->setValue(p);
  else
    mProgress->setRange(0, 0);
}

void winUpdate::tcpDownload_FileReceived() {
  QNetworkReply* reply = mReply;
  if (!reply) return;
  // Deleted later because this runs inside the reply's own signal. Clearing mReply next keeps
  // Discard, reached through Fail, from deleting it here.
  reply->deleteLater();
  mReply = nullptr;
  mProgress->setRange(0, 0);
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Comes before the network checks: the abort that follows mFailed also sets an error on the
  // reply, which would otherwise be reported as a connection or server fault.
  if (mFailed) {
    Fail(Text("SearchForUpdatesChecksumError", FileName));
    return;
  }
  // No HTTP status means that no response arrived at all, so the network's own error text is
  // shown.
  if (!status.isValid()) {
    Fail(Text("SearchForUpdatesConnectionError", reply->errorString()));
    return;
  }
  if (status.toInt() != 200 || reply->error() != QNetworkReply::NoError) {
    Fail(Text("SearchForUpdatesServerError"));
    return;
  }
  // Catches a file that came out too short, which the check on each piece cannot see. flush()
  // brings out a write error, such as a full disk, before the file gets its final name.
  if (mWritten != DownloadSize || mHash.result() != DownloadSha256 || !mPart->flush()) {
    Fail(Text("SearchForUpdatesChecksumError", FileName));
    return;
  }
  // The free name is taken only now, for the file that was checked.
  const QString name = claHost::GetNotUsedName(SafeFileName(FileName), mFolder);
  const QString target = QDir(mFolder).filePath(name);
  if (name.isEmpty() || !mPart->rename(target)) {
    Fail(Text("SearchForUpdatesServerError"));
    return;
  }
  // After the rename mPart stands for the finished file, so without this the reset below would
  // delete the download.
  mPart->setAutoRemove(false);
  mPart.reset();
  DownloadFile = target;
  mState = State::Finished;
  mProgress->setRange(0, 100);
  mProgress->setValue(100);
  mMessage->setPlainText(Text("SearchForUpdatesDownloaded", target));
  mCancel->setText(Text("ButtonOK"));
  Host().RevealFolder(mFolder);
}

void winUpdate::Fail(const QString& message) {
  // Goes first, so no partial file or running reply is left while the error is shown.
  Discard();
  App().Error(message);
  close();
}

void winUpdate::Discard() {
  // The reply and what Qt's network thread holds for it go before a cancel returns. Discard never
  // runs inside one of the reply's own signals (the finished handler lets go of the reply first),
  // so the reply may be deleted at once instead of waiting for the event loop's next turn.
  if (QNetworkReply* reply = mReply) {
    // Cleared and disconnected before abort(), which emits finished at once and would otherwise
    // call tcpDownload_FileReceived and show an error for a plain cancel.
    mReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    delete reply;
  }
  // A partial or unchecked file never stays; QTemporaryFile removes it.
  mPart.reset();
}
