#include "claApplication.h"

#include "claLink.h"
#include "claPageLinkChoice.h"
#include "winLink.h"

#include "claErrorMessage.h"
#include "claAppearance.h"
#include "claClipboard.h"
#include "claDragItemStore.h"
#include "claException.h"
#include "claGraphicsLibrary.h"
#include "claPreferences.h"
#include "claPreferencesSizes.h"
#include "claUserInterface.h"
#include "Multilingual.h"
#include "claPasswordManager.h"
#include "claQtKeychain.h"
#include "winEnterPassword.h"

#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>

namespace {
claApplication* gApp = nullptr;
}

claApplication& App() {
  if (!gApp) throw claNilObjectException(QStringLiteral("The application object does not exist."));
  return *gApp;
}

claApplication::claApplication(int& argc, char** argv)
    : QApplication(argc, argv),
      mUserInterface(std::make_unique<claUserInterface>()),
      mGraphicsLibrary(std::make_unique<claGraphicsLibrary>()) {
  gApp = this;
  setApplicationName(QStringLiteral("Solvanto"));
  setApplicationDisplayName(QStringLiteral("Solvanto"));
  setApplicationVersion(QStringLiteral(SOLVANTO_VERSION_TEXT));
  setOrganizationName(QStringLiteral("Solvanto"));
  mAppearance = std::make_unique<claAppearance>(palette());
  // A link is edited in a fresh dialog each time.
  claLink::SetDialogFactory([] { return std::make_unique<winLink>(); });
  claPageLinkChoice::Install();
}

claApplication::~claApplication() {
  if (gApp == this) gApp = nullptr;
}

bool claApplication::FindDataFolder() {
  QStringList candidates;
  const QString env = qEnvironmentVariable("SOLVANTO_DATA_DIR");
  if (!env.isEmpty()) candidates << env;
  const QString exeDir = applicationDirPath();
  candidates << exeDir + QStringLiteral("/data") << exeDir + QStringLiteral("/../share/solvanto/data");
  for (const QString& c : candidates) {
    if (QFileInfo(c + QStringLiteral("/Multilingual")).isDir()) {
      mDataFolder = QDir(QFileInfo(c).canonicalFilePath());
      return true;
    }
  }
  return false;
}

QString claApplication::ShortVersion() const {
  const QStringList parts = applicationVersion().split(QLatin1Char('.'));
  return parts.size() >= 2 ? parts[0] + QLatin1Char('.') + parts[1] : applicationVersion();
}

QString claApplication::LongVersion() const { return applicationVersion(); }

QString claApplication::GetAppName(bool) const {
  const QString name = QFileInfo(applicationFilePath()).fileName().section(QLatin1Char('.'), 0, 0);
  if (name.isEmpty()) return applicationName();
  return name.left(1).toUpper() + name.mid(1).toLower();
}

claPasswordManager& claApplication::PasswordManager() {
  if (!mPasswordManager)
    mPasswordManager = std::make_unique<claPasswordManager>(std::make_unique<claQtKeychain>(), &winEnterPassword::Ask,
                                                            [this](const QString& text) { Error(text); });
  return *mPasswordManager;
}

QString claApplication::Language(const QString& language) const {
  QString folderName;
  if (language.isEmpty()) {
    const QString folder = Multilingual::LanguageFolder();
    if (!folder.isEmpty()) folderName = QFileInfo(folder).fileName();
  } else {
    const QDir multilingual(mDataFolder.filePath(QStringLiteral("Multilingual")));
    folderName = Multilingual::SystemLanguage(multilingual, language);
    if (!QFileInfo(multilingual.filePath(folderName)).isDir()) folderName.clear();
  }
  const QString code = Multilingual::LanguageCode(folderName);
  return code.isEmpty() ? QStringLiteral("en") : code;
}

claPreferences& claApplication::Preferences() {
  if (!mPreferences) SetPreferences(std::make_unique<claPreferences>(GetAppName(false), LongVersion()));
  return *mPreferences;
}

void claApplication::SetPreferences(std::unique_ptr<claPreferences> preferences) {
  // The window bases keep their sizes in the record; the old adapter goes before its record.
  claRememberedSizes::SetCurrent(nullptr);
  mRememberedSizes.reset();
  mPreferences = std::move(preferences);
  if (!mPreferences) return;
  mPreferences->Environment.PasswordManagerGetSave = [this] { return PasswordManager().GetSave(); };
  mPreferences->Environment.PasswordManagerSetLoad = [this](const QString& text) { PasswordManager().SetLoad(text); };
  mRememberedSizes = std::make_unique<claPreferencesSizes>(*mPreferences);
  claRememberedSizes::SetCurrent(mRememberedSizes.get());
}

QString claApplication::FormatByteString(qint64 n) {
  // std::llround rounds halves away from zero.
  if (n <= 1024) return Multilingual::GetString(QStringLiteral("AppBytes"), QString::number(n));
  if (n < 1048576)
    return Multilingual::GetString(QStringLiteral("AppKB"), QString::number(std::llround(double(n) / 1024.0)));
  return Multilingual::GetString(QStringLiteral("AppMB"), QString::number(std::llround(double(n) / 1048576.0)));
}

void claApplication::SetUserInterface(std::unique_ptr<claUserInterface> ui) {
  if (ui) mUserInterface = std::move(ui);
}

void claApplication::Error(const QString& text) {
  auto message = std::make_shared<claErrorMessage>(text);
  QMutexLocker lock(&mErrorExecutorMutex);
  mErrorExecutor = std::move(message);
}

std::shared_ptr<claMainThreadExecutor> claApplication::ErrorExecutor() const {
  QMutexLocker lock(&mErrorExecutorMutex);
  return mErrorExecutor;
}

bool claApplication::notify(QObject* receiver, QEvent* event) {
  // What escapes an event handler is shown and the program carries on.
  try {
    return QApplication::notify(receiver, event);
  } catch (const claException& e) {
    mUserInterface->ShowError(e.Message());
  } catch (const std::exception& e) {
    mUserInterface->ShowError(QString::fromUtf8(e.what()));
  }
  return false;
}

std::shared_ptr<const claUiColor> claApplication::UiColor() const { return mAppearance->UiColor(); }

bool claApplication::event(QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)
    mAppearance->PaletteChanged(palette());
  return QApplication::event(event);
}

claClipboard& claApplication::ClipBoard() {
  if (!mClipBoard) mClipBoard = std::make_unique<claClipboard>();
  return *mClipBoard;
}

claDragItemStore& claApplication::DragItem() {
  if (!mDragItem) mDragItem = std::make_unique<claDragItemStore>();
  return *mDragItem;
}

QString claApplication::TempFolder() {
  QMutexLocker lock(&mTempFolderMutex);
  if (!mTempFolder) {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Solvanto-XXXXXX"));
    if (!folder->isValid()) return QString();
    mTempFolder = std::move(folder);
  }
  return mTempFolder->path();
}
