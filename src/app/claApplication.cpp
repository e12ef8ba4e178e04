#include "claApplication.h"

#include "claErrorMessage.h"
#include "claAppearance.h"
#include "claException.h"
#include "claGraphicsLibrary.h"
#include "claPreferences.h"
#include "claUserInterface.h"
#include "Multilingual.h"

#include <QEvent>
#include <QFileInfo>
#include <QPalette>
#include <QTemporaryDir>
#include <QThread>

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
  if (!mPreferences) mPreferences = std::make_unique<claPreferences>(GetAppName(false), LongVersion());
  return *mPreferences;
}

void claApplication::SetPreferences(std::unique_ptr<claPreferences> preferences) {
  mPreferences = std::move(preferences);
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

QString claApplication::TempFolder() {
  QMutexLocker lock(&mTempFolderMutex);
  if (!mTempFolder) {
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/Solvanto-XXXXXX"));
    if (!folder->isValid()) return QString();
    mTempFolder = std::move(folder);
  }
  return mTempFolder->path();
}
