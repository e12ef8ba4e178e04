/*
 * Gives the program one central object for messages, sounds, folders, addresses and the stores for
 * clipboard and drag. Callers reach it through Current(), which returns the installed host or else
 * a default one built on demand. Dialogs, beeps and links go to mUserInterface, while errors
 * raised under a running application are parked in mErrorExecutor for the main thread to fetch.
 * mMutex guards the parked error, the notifications, the sound output, the folders and the video
 * addresses, so methods that call each other must not hold it across the call. The two stores are
 * made at first use and need SetStoreFactories() to have run before.
 */
#include "claHost.h"

#include "claBuildErrorReport.h"
#include "claErrorMessage.h"
#include "Multilingual.h"
#include "claException.h"
#include "claProgramError.h"
#include "claSystemServices.h"
#include "claUiColor.h"
#include "claUserInterface.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <atomic>

#include "claSafeFile.h"

namespace {
// Not owned. Atomic because Current() reads it without a lock while another thread may install a
// host or destroy one.
std::atomic<claHost*> gInstalled{nullptr};
const QString kTempFolderPrefix = QStringLiteral("Solvanto-");
std::atomic<claHost::ClipboardFactory> gClipboardFactory{nullptr};
std::atomic<claHost::DragItemFactory> gDragItemFactory{nullptr};

// A function static is built at the first call, and the language lets one thread alone build it,
// so no lock is needed.
claHost& DefaultHost() {
  static claHost host;
  return host;
}
}  // namespace

claHost::claHost() : mUserInterface(std::make_unique<claUserInterface>()) {}

// Unregisters this host only if it is still the installed one, so destroying an older host leaves
// its successor in place. The local copy is needed because a failed exchange writes the current
// value into its first argument.
claHost::~claHost() {
  claHost* self = this;
  gInstalled.compare_exchange_strong(self, nullptr);
}

claHost& claHost::Current() {
  if (claHost* host = gInstalled.load()) return *host;
  return DefaultHost();
}

// The caller keeps ownership and must keep the host alive while it is installed. Null brings the
// default host back.
void claHost::Install(claHost* host) { gInstalled.store(host); }

// Takes effect for a host that has not made its store yet; a store already made stays as it is.
void claHost::SetStoreFactories(ClipboardFactory clipboard, DragItemFactory dragItem) {
  gClipboardFactory.store(clipboard);
  gDragItemFactory.store(dragItem);
}

// --- Messages ---------------------------------------------------------------------------------

void claHost::Error(const QString& text) {
  // Without an application there is no main thread to show a box on (tools, benchmarks).
  if (!QCoreApplication::instance()) {
    mUserInterface->ShowError(text);
    return;
  }
  auto message = std::make_shared<claErrorMessage>(text);
  QMutexLocker lock(&mMutex);
  // There is a single slot: a newer error replaces one that has not been fetched.
  mErrorExecutor = std::move(message);
}

void claHost::ProgramError(const claProgramErrorReport& report, const QString& message) {
  {
    // The text is recorded before anything is shown, so LastProgramError() has it with or without
    // an application. The block ends the lock before the dialog or the second lock below. Message
    // "A" and report "B" are kept as "A", a line break, then "B".
    QMutexLocker lock(&mMutex);
    mLastProgramError = (message.isEmpty() ? QString() : message + QLatin1Char('\n')) + report.Text();
  }
  if (!QCoreApplication::instance()) {
    mUserInterface->ShowError((message.isEmpty() ? QString() : message + QLatin1Char('\n')) + report.Text());
    return;
  }
  auto job = std::make_shared<claProgramError>(report, message);
  QMutexLocker lock(&mMutex);
  mErrorExecutor = std::move(job);
}

// Belongs inside a catch block, since current_exception() is null when no exception is being
// handled.
void claHost::ProgramError(const QString& message) {
  ProgramError(claProgramErrorReport::FromException(std::current_exception()), message);
}

void claHost::UploadErrorReport(const QByteArray&) {
  qWarning("No error report can be sent from here.");
}

// Opens no sheet, so callers must cope with null.
std::unique_ptr<claJobSheet> claHost::OpenJobSheet(QObject*, const QString&, const claPerformProgress&) {
  return nullptr;
}

std::unique_ptr<claSystemActivity> claHost::BeginActivity(const QString& reason) {
  QMutexLocker lock(&mMutex);
  // The copy keeps the inhibitor alive if SetSleepInhibitor() replaces it meanwhile, and the call
  // itself runs without the lock. The result is null when no inhibitor is set.
  std::shared_ptr<claSleepInhibitor> inhibitor = mSleepInhibitor;
  lock.unlock();
  return inhibitor ? inhibitor->BeginActivity(reason) : nullptr;
}

void claHost::SetSleepInhibitor(std::shared_ptr<claSleepInhibitor> inhibitor) {
  QMutexLocker lock(&mMutex);
  mSleepInhibitor = std::move(inhibitor);
}

std::shared_ptr<claUserNotifications> claHost::UserNotifications() const {
  QMutexLocker lock(&mMutex);
  return mUserNotifications;
}

void claHost::SetUserNotifications(std::shared_ptr<claUserNotifications> notifications) {
  QMutexLocker lock(&mMutex);
  mUserNotifications = std::move(notifications);
}

std::shared_ptr<claMainThreadExecutor> claHost::ErrorExecutor() const {
  QMutexLocker lock(&mMutex);
  return mErrorExecutor;
}

bool claHost::Question(const QString& message, const QString& explanation, const QString& actionCaption,
                       const QString& cancelCaption) {
  return mUserInterface->ShowQuestion(
      message, explanation, actionCaption.isEmpty() ? Multilingual::GetString(QStringLiteral("ButtonOK")) : actionCaption,
      cancelCaption.isEmpty() ? Multilingual::GetString(QStringLiteral("ButtonCancel")) : cancelCaption);
}

void claHost::AddToProtocol(const QString& line) {
  // The line is passed as an argument, not as the format, so a percent sign in it does no harm.
  if (DebugMode()) qInfo("%s", qUtf8Printable(line));
}

void claHost::PlaySound(const std::shared_ptr<const claSoundFile>& sound, bool evenWhenOff) {
  // evenWhenOff overrides the user's setting; the output is then copied and called outside the
  // lock, as in BeginActivity().
  if (!evenWhenOff && !SoundEffects()) return;
  QMutexLocker lock(&mMutex);
  std::shared_ptr<claSoundOutput> output = mSoundOutput;
  lock.unlock();
  // A sound file that is missing is no reason to stop what asked for it.
  if (sound && output) output->Play(*sound);
}

void claHost::SetSoundOutput(std::shared_ptr<claSoundOutput> output) {
  QMutexLocker lock(&mMutex);
  mSoundOutput = std::move(output);
}

void claHost::Beep() { mUserInterface->Beep(); }

QString claHost::ChooseExportFolder(const QString& startFolder, const QString& suggestedName) {
  return mUserInterface->ChooseSaveFile(startFolder, suggestedName);
}

void claHost::OpenUrl(const QUrl& url) { mUserInterface->OpenUrl(url); }

void claHost::RevealFolder(const QString& folder) { mUserInterface->OpenUrl(QUrl::fromLocalFile(folder)); }

QString claHost::PathLastProject() const {
  QMutexLocker lock(&mMutex);
  return mPathLastProject;
}

void claHost::SetPathLastProject(const QString& path) {
  QMutexLocker lock(&mMutex);
  mPathLastProject = path;
}

QList<claHost::PublishTarget> claHost::PublishedTargets() const { return {}; }

// A manager set on this host wins over the program-wide one. The raw pointer keeps nothing alive:
// it is good only as long as its manager is.
claPasswordManager* claHost::Passwords() { return mPasswords ? mPasswords.get() : ProgramPasswords(); }

void claHost::SetPasswords(std::shared_ptr<claPasswordManager> passwords) { mPasswords = std::move(passwords); }

void claHost::SetUserInterface(std::unique_ptr<claUserInterface> ui) {
  // Null is ignored, which keeps mUserInterface set from the constructor on; the other methods use
  // it without a check.
  if (ui) mUserInterface = std::move(ui);
}

claBuildErrorAnswer claHost::ShowBuildError(const claBuildErrorReport&, QString*) {
  // Nobody can answer: the report counts as closed by its cancel button, which cancels the build.
  return claBuildErrorAnswer::Declined;
}

// Asks for one report after another and stops at the first that is not answered with a value. Then
// the result is false and the caller's list is untouched; otherwise the list holds one value per
// report, in the same order. No reports at all give true and an empty list.
bool claHost::ShowMissingValues(const std::vector<claBuildErrorReport>& reports, QStringList* values) {
  QStringList given;
  for (const claBuildErrorReport& report : reports) {
    QString value;
    if (ShowBuildError(report, &value) != claBuildErrorAnswer::Given) return false;
    given << value;
  }
  if (values) *values = given;
  return true;
}

// --- Folders and version ----------------------------------------------------------------------

QDir claHost::DataFolder() const {
  QMutexLocker lock(&mMutex);
  if (!mHasDataFolder) {
    // SetDataFolder(), reached through FindDataFolder(), takes mMutex itself, so holding it here
    // would block. After a failed search mHasDataFolder stays false and the next call searches
    // again.
    lock.unlock();
    // Tools and tests without an application find the folder the same way the program does.
    const_cast<claHost*>(this)->FindDataFolder();
    lock.relock();
  }
  return mDataFolder;
}

void claHost::SetDataFolder(const QDir& folder) {
  QMutexLocker lock(&mMutex);
  mDataFolder = folder;
  mHasDataFolder = true;
}

// Tries the environment variable, then "data" beside the program, then the share folder next to
// the program's own. A candidate counts only if it has a Multilingual folder, so a wrong variable
// falls through to the others. For a program in /usr/bin the last two lie under /usr/bin and
// /usr/share.
QString claHost::LocateDataFolder() {
  QStringList candidates;
  const QString env = qEnvironmentVariable("SOLVANTO_DATA_DIR");
  if (!env.isEmpty()) candidates << env;
  // applicationDirPath() needs an application object; without one, the link to the running
  // executable gives the folder.
  const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  if (!exeDir.isEmpty()) candidates << exeDir + QStringLiteral("/data") << exeDir + QStringLiteral("/../share/solvanto/data");
  for (const QString& c : candidates)
    if (QFileInfo(c + QStringLiteral("/Multilingual")).isDir()) return QFileInfo(c).canonicalFilePath();
  return {};
}

bool claHost::FindDataFolder() {
  const QString found = LocateDataFolder();
  if (found.isEmpty()) return false;
  SetDataFolder(QDir(found));
  return true;
}

// Made at the first call and reused after. QTemporaryDir deletes the folder when it is destroyed,
// so the paths handed out last no longer than mTempFolder. If creation fails the result is empty
// and the next call tries again.
QString claHost::TempFolder() {
  QMutexLocker lock(&mMutex);
  if (!mTempFolder) {
    // Named with the pid, so a later run can tell the folder of a killed run from a live one's.
    auto folder = std::make_unique<QTemporaryDir>(claSafeFile::RunFolderTemplate(QDir::tempPath(), kTempFolderPrefix));
    if (!folder->isValid()) return QString();
    mTempFolder = std::move(folder);
  }
  return mTempFolder->path();
}

// Uses the same prefix as TempFolder(), so the two must change together. An empty parent means the
// system's temporary folder.
int claHost::RemoveStaleTempFolders(const QString& parent, const std::function<void(const QString&)>& settle) {
  return claSafeFile::RemoveStaleFolders(parent.isEmpty() ? QDir::tempPath() : parent, kTempFolderPrefix, settle);
}

QString claHost::LastProgramError() const {
  QMutexLocker lock(&mMutex);
  return mLastProgramError;
}

QStringList claHost::DefaultVideoEmbedAddresses() {
  // The privacy-enhanced player first: it sets no cookie before the visitor plays.
  return {QStringLiteral("https://www.youtube-nocookie.com/embed/"), QStringLiteral("https://www.youtube.com/embed/")};
}

QStringList claHost::DefaultVideoPreviewAddresses() {
  return {QStringLiteral("https://img.youtube.com/vi/"), QStringLiteral("https://i.ytimg.com/vi/")};
}

namespace {
// An address the setting may hold: https, or http to this machine; a host; the path's end as
// `ending` asks; nothing that could leave an HTML attribute or add a query.
bool IsVideoAddress(const QString& address, QStringView ending) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
    return false;
  // QUrl gives an IPv6 host without its brackets, hence the bare "::1".
  const bool loopback = url.host() == u"127.0.0.1" || url.host() == u"localhost" || url.host() == u"::1";
  if (url.scheme() != u"https" && !(url.scheme() == u"http" && loopback)) return false;
  // Checks the text as given rather than the parsed URL, because that text is what
  // VideoAddresses() keeps.
  for (QChar c : address)
    if (c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c.isSpace()) return false;
  return address.endsWith(ending);
}

// Keeps the valid addresses in their given order, each once. The defaults step in only when none
// is left: one good and one bad address give a list of one, two bad ones give the defaults.
QStringList VideoAddresses(const QStringList& given, QStringView ending, const QStringList& defaults) {
  QStringList out;
  for (const QString& a : given)
    if (IsVideoAddress(a, ending) && !out.contains(a)) out << a;
  return out.isEmpty() ? defaults : out;
}
}  // namespace

QStringList claHost::VideoEmbedAddresses() const {
  QMutexLocker lock(&mMutex);
  return mVideoEmbedAddresses;
}

QStringList claHost::VideoPreviewAddresses() const {
  QMutexLocker lock(&mMutex);
  return mVideoPreviewAddresses;
}

void claHost::SetVideoAddresses(const QStringList& embed, const QStringList& preview) {
  // Both lists are checked before the lock is taken, then swapped in together.
  const QStringList e = VideoAddresses(embed, u"/embed/", DefaultVideoEmbedAddresses());
  const QStringList p = VideoAddresses(preview, u"/", DefaultVideoPreviewAddresses());
  QMutexLocker lock(&mMutex);
  mVideoEmbedAddresses = e;
  mVideoPreviewAddresses = p;
}

QString claHost::LongVersion() const { return QStringLiteral(SOLVANTO_VERSION_TEXT); }

// "3.10.2" becomes "3.10"; a version without a dot is returned whole.
QString claHost::ShortVersion() const {
  const QString version = LongVersion();
  const QStringList parts = version.split(QLatin1Char('.'));
  return parts.size() >= 2 ? parts[0] + QLatin1Char('.') + parts[1] : version;
}

// --- Settings ---------------------------------------------------------------------------------

std::shared_ptr<const claUiColor> claHost::UiColor() const {
  static const std::shared_ptr<const claUiColor> light = std::make_shared<const claUiColor>();
  return light;
}

// --- Clipboard --------------------------------------------------------------------------------

claClipboard& claHost::ClipBoard() {
  // Held while the factory runs, so two threads cannot make two clipboards; the factory must
  // therefore not call back into methods that lock mMutex. The reference points at an object this
  // host holds. Nothing is remembered on failure, so a call after a factory is set succeeds.
  QMutexLocker lock(&mMutex);
  ClipboardFactory make = gClipboardFactory.load();
  if (!mClipBoard && make) mClipBoard = make();
  if (!mClipBoard) throw claNilObjectException(QStringLiteral("The program has no clipboard."));
  return *mClipBoard;
}

void claHost::SetClipboardText(const QString& text) {
  // Without a GUI application the cast gives null and the text is dropped silently.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) gui->clipboard()->setText(text);
}

// Works like ClipBoard(): made once under the lock, and throws while there is neither a store nor
// a factory.
claDragItemStore& claHost::DragItem() {
  QMutexLocker lock(&mMutex);
  DragItemFactory make = gDragItemFactory.load();
  if (!mDragItem && make) mDragItem = make();
  if (!mDragItem) throw claNilObjectException(QStringLiteral("The program has no drag store."));
  return *mDragItem;
}
