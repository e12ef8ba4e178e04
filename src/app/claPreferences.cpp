#include "claPreferences.h"
#include "claSystemError.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claException.h"
#include "claPreferencesXml.h"
#include "claPublishDialogRules.h"
#include "claResources.h"
#include "claUserInterface.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The settings that the file holds besides plain fields.
enum class Special { PwmContent, LastNewsDate, Bookmarks };

using Field = std::variant<QString claPreferences::*, bool claPreferences::*, qint64 claPreferences::*,
                           double claPreferences::*, QStringList claPreferences::*, Special>;

// How a setting this record changed meets the file's: its value replaces the file's (Value); its
// entries replace the file's entries of the same key, the rest of the file's list staying (Lines:
// the whole line is the key; Accounts: the text before the tab, "host port user"); the members
// of a group of parallel lists replace the file's together, as one value.
enum class Merge { Value, Lines, Accounts, RecentServers, PublishedTargets };

struct Entry {
  QStringView key;
  Field field;
  Merge merge = Merge::Value;
};

// Every stored setting with its key, in the order of the file. Save writes and Load reads
// exactly these; the type of each item follows the field's type.
const Entry kEntries[] = {
    {u"Language", &claPreferences::Language},
    {u"RecentFiles", &claPreferences::RecentFiles},
    {u"SearchForUpdates", &claPreferences::SearchForUpdates},
    {u"SoundEffects", &claPreferences::SoundEffects},
    {u"AlignmentGuidesUse", &claPreferences::AlignmentGuidesUse},
    {u"AlignmentGuidesTemplate", &claPreferences::AlignmentGuidesTemplate},
    {u"AlignmentGuidesSnapIn", &claPreferences::AlignmentGuidesSnapIn},
    {u"AlignmentGuidePrecision", &claPreferences::AlignmentGuidePrecision},
    {u"WindowMenuWindowWidth", &claPreferences::WindowMenuWindowWidth},
    {u"WindowMenuWindowHeight", &claPreferences::WindowMenuWindowHeight},
    {u"ResizableDialogWidth", &claPreferences::ResizableDialogWidth},
    {u"ResizableDialogHeight", &claPreferences::ResizableDialogHeight},
    {u"FtpSsl", &claPreferences::FtpSsl},
    {u"FtpRecentServer", &claPreferences::FtpRecentServer, Merge::RecentServers},
    {u"FtpRecentUser", &claPreferences::FtpRecentUser, Merge::RecentServers},
    {u"FtpRecentWorkingDirectoryPath", &claPreferences::FtpRecentWorkingDirectoryPath, Merge::RecentServers},
    {u"PwmContent", Special::PwmContent},
    {u"ImportMediaReduce", &claPreferences::ImportMediaReduce},
    {u"ImportMediaReduceWidth", &claPreferences::ImportMediaReduceWidth},
    {u"ImportMediaReduceHeight", &claPreferences::ImportMediaReduceHeight},
    {u"PropertiesClose", &claPreferences::PropertiesClose},
    {u"DebugMode", &claPreferences::DebugMode},
    {u"UndoCount", &claPreferences::UndoCount},
    {u"InternalErrorMail", &claPreferences::InternalErrorMail},
    {u"InternalErrorSendProject", &claPreferences::InternalErrorSendProject},
    {u"InternalErrorReportAddress", &claPreferences::InternalErrorReportAddress},
    {u"ApplicationStartCount", &claPreferences::ApplicationStartCount},
    {u"ProjectWidth", &claPreferences::ProjectWidth},
    {u"ToolsHeight", &claPreferences::ToolsHeight},
    {u"PropertiesWidth", &claPreferences::PropertiesWidth},
    {u"ImportMediaFlipHorizontal", &claPreferences::ImportMediaFlipHorizontal},
    {u"ImportMediaFlipVertical", &claPreferences::ImportMediaFlipVertical},
    {u"ImportMediaRotate", &claPreferences::ImportMediaRotate},
    {u"ImportMediaRotateValue", &claPreferences::ImportMediaRotateValue},
    {u"AppStoreVoted", &claPreferences::AppStoreVoted},
    {u"LastNewsDate", Special::LastNewsDate},
    {u"ShowDistanceMeasurements", &claPreferences::ShowDistanceMeasurements},
    {u"DesignMobile", &claPreferences::DesignMobile},
    {u"SecurytyScopedBookmarks", Special::Bookmarks},
    {u"FtpPort", &claPreferences::FtpPort},
    {u"PublishedServer", &claPreferences::PublishedServer, Merge::PublishedTargets},
    {u"PublishedUser", &claPreferences::PublishedUser, Merge::PublishedTargets},
    {u"PublishedWorkingDirectoryPath", &claPreferences::PublishedWorkingDirectoryPath, Merge::PublishedTargets},
    {u"PublishSavePassword", &claPreferences::PublishSavePassword},
    {u"PublishTab", &claPreferences::PublishTab},
    {u"PublishTrevaluxUser", &claPreferences::PublishTrevaluxUser},
    {u"PathLastProject", &claPreferences::PathLastProject},
    {u"PathLastComponent", &claPreferences::PathLastComponent},
    {u"MetaTagsTab", &claPreferences::MetaTagsTab},
    {u"UseOldTextEditor", &claPreferences::UseOldTextEditor},
    {u"TrevaluxCloudRegistered", &claPreferences::trevaluxCloudRegistered},
    {u"Autosave", &claPreferences::Autosave},
    {u"AutosaveSeconds", &claPreferences::AutosaveSeconds},
    {u"FtpTrustedCertificates", &claPreferences::FtpTrustedCertificates, Merge::Lines},
    {u"FtpLeftProbes", &claPreferences::FtpLeftProbes, Merge::Lines},
    {u"FtpConnectionsTaken", &claPreferences::FtpConnectionsTaken, Merge::Accounts},
    {u"FtpConnections", &claPreferences::FtpConnections},
    {u"FtpTransfers", &claPreferences::FtpTransfers},
    {u"ServicesAddress", &claPreferences::ServicesAddress},
    {u"VideoEmbedAddresses", &claPreferences::VideoEmbedAddresses},
    {u"VideoPreviewAddresses", &claPreferences::VideoPreviewAddresses},
};

// Conversions of what the file holds into the field's type. An item of another type converts
// when its value means the same thing; anything else keeps the field's value.
QString ToText(const QVariant& v, const QString& current) {
  switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    case QMetaType::Double: return claPreferencesXml::DoubleText(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return current;
  }
}

bool ToBool(const QVariant& v, bool current) {
  if (v.typeId() == QMetaType::Bool) return v.toBool();
  if (v.typeId() == QMetaType::QString) {
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  }
  return current;
}

qint64 ToInteger(const QVariant& v, qint64 current) {
  qint64 result = current;
  switch (v.typeId()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: {
      const double d = std::trunc(v.toDouble());
      return d >= -9223372036854775808.0 && d < 9223372036854775808.0 ? static_cast<qint64>(d) : current;
    }
    case QMetaType::QString: return claPreferencesXml::ParseInteger(v.toString(), &result) ? result : current;
    default: return current;
  }
}

double ToDouble(const QVariant& v, double current) {
  double result = current;
  switch (v.typeId()) {
    case QMetaType::Double: return v.toDouble();
    case QMetaType::LongLong: return static_cast<double>(v.toLongLong());
    case QMetaType::QString: return claPreferencesXml::ParseDouble(v.toString(), &result) ? result : current;
    default: return current;
  }
}

// Walks the "item" children of a list element in document order.
template <typename Fn>
void ForEachMember(const claPreferencesXml::Node* list, Fn fn) {
  if (!list) return;
  for (const auto& child : list->Children) {
    if (child->IsElement() && child->Name.compare(QLatin1String("item"), Qt::CaseInsensitive) == 0) fn(child.get());
  }
}

void ReportToUser(const QString& text) {
  try {
    App().UserInterface().ShowError(text);
  } catch (const claNilObjectException&) {
    qWarning().noquote() << text;
  }
}

bool ShiftHeldNow() {
  return QGuiApplication::instance() && QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QSize LargestScreen() {
  QSize size;
  if (QGuiApplication::instance()) {
    for (const QScreen* screen : QGuiApplication::screens()) size = size.expandedTo(screen->availableSize());
  }
  // Without a screen there is nothing to fit into; keep the values within a generous bound.
  return size.isEmpty() ? QSize(16384, 16384) : size;
}

// Whether two records hold the same value of the setting `e`. The password manager's part is
// no field: Save compares it on its own.
bool SameEntry(const claPreferences& a, const claPreferences& b, const Entry& e) {
  return std::visit(
      [&](auto&& field) -> bool {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, Special>) {
          switch (field) {
            case Special::PwmContent: return true;
            case Special::LastNewsDate: return a.LastNewsDate.seconds == b.LastNewsDate.seconds;
            case Special::Bookmarks: return a.SecurytyScopedBookmarks == b.SecurytyScopedBookmarks;
          }
          return true;
        } else {
          return a.*field == b.*field;
        }
      },
      e.field);
}

void CopyEntry(claPreferences& to, const claPreferences& from, const Entry& e) {
  std::visit(
      [&](auto&& field) {
        using T = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<T, Special>) {
          switch (field) {
            case Special::PwmContent: break;
            case Special::LastNewsDate: to.LastNewsDate = from.LastNewsDate; break;
            case Special::Bookmarks: to.SecurytyScopedBookmarks = from.SecurytyScopedBookmarks; break;
          }
        } else {
          to.*field = from.*field;
        }
      },
      e.field);
}

QStringView LineKey(const QString& line, Merge merge) {
  return merge == Merge::Accounts ? QStringView(line).left(line.indexOf(u'\t') < 0 ? line.size() : line.indexOf(u'\t'))
                                  : QStringView(line);
}

// The file's list with this record's changes since `stored`: an entry it dropped goes from the
// file's list, one it added or changed replaces the file's entry of the same key where that stands
// (else it is appended); entries it left alone keep what the file says of them.
QStringList MergedLines(const QStringList& disk, const QStringList& mine, const QStringList& stored, Merge merge) {
  if (mine == stored) return disk;
  auto find = [merge](const QStringList& list, QStringView key) -> qsizetype {
    for (qsizetype i = 0; i < list.size(); ++i)
      if (LineKey(list[i], merge) == key) return i;
    return -1;
  };
  QStringList result = disk;
  for (const QString& old : stored) {
    const QStringView key = LineKey(old, merge);
    if (find(mine, key) >= 0) continue;
    for (qsizetype i = find(result, key); i >= 0; i = find(result, key)) result.removeAt(i);
  }
  for (const QString& line : mine) {
    if (stored.contains(line)) continue;
    const qsizetype at = find(result, LineKey(line, merge));
    if (at >= 0)
      result[at] = line;
    else
      result.append(line);
  }
  return result;
}

// The settings could not be written: the message says the earlier settings are kept only where
// an earlier settings file is there to keep.
QString SaveErrorText(const QString& file, const QString& reason) {
  return Multilingual::GetString(QFileInfo::exists(file) ? QStringLiteral("PreferencesSaveError")
                                                         : QStringLiteral("PreferencesSaveErrorNoFile"),
                                 file, reason);
}

// One read, merge and write of the settings file at a time, across the runs of the program: an
// exclusive flock(2) on "<file>.lock" beside the file, given back when this object goes and by
// the kernel when the process ends, however it ends. A holder keeps it for one read and one
// write; one that keeps it longer than kSettingsLockMs (a process stopped in a debugger) fails the
// save with a reason rather than hang the window. A file system without locks writes unlocked.
class SettingsLock {
 public:
  static constexpr int kSettingsLockMs = 10000;
  explicit SettingsLock(const QString& file) {
    const QByteArray path = QFile::encodeName(file + QStringLiteral(".lock"));
    mFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mFd < 0) {
      mReason = claSystemError::Text(errno);
      return;
    }
    const QDeadlineTimer deadline(kSettingsLockMs);
    for (;;) {
      if (::flock(mFd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) break;
      if (deadline.hasExpired()) {
        mReason = Multilingual::GetString(QStringLiteral("PreferencesFileBusy"), QString::number(kSettingsLockMs / 1000));
        return;
      }
      QThread::msleep(5);
    }
    mHeld = true;
  }
  ~SettingsLock() {
    if (mFd >= 0) ::close(mFd);
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  bool Held() const { return mHeld; }
  const QString& Reason() const { return mReason; }

 private:
  int mFd = -1;
  bool mHeld = false;
  QString mReason;
};

}  // namespace

claPreferences::claPreferences() {
  const claApplication& app = App();
  Constructor(app.GetAppName(false), app.LongVersion());
}

claPreferences::claPreferences(const QString& appName, const QString& longVersion) {
  Constructor(appName, longVersion);
}

claPreferences::~claPreferences() = default;

void claPreferences::Constructor(const QString& appName, const QString& longVersion) {
  mAppName = appName;
  mLongVersion = longVersion;
  Environment.ShiftHeld = ShiftHeldNow;
  Environment.ShowError = ReportToUser;
  // The password manager keeps nothing in this file; wire its GetSave/SetLoad here when it does.
  Environment.PasswordManagerGetSave = [] { return QString(); };
  Environment.PasswordManagerSetLoad = [](const QString&) {};
  Environment.ScreenSize = LargestScreen;

  PreferencesVersion = QStringLiteral("Solvanto Preferences Version ") + longVersion;
  LastNewsDate = EarliestNewsDate();

  // One file per program version, so two versions side by side never read each other's settings.
  // A folder that cannot be made is not reported here: Load finds no file, Save says why it failed.
  const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  PrefFolder = QDir(config).filePath(appName);
  QDir().mkpath(PrefFolder);
  File = QDir(PrefFolder).filePath(appName + QLatin1Char(' ') + longVersion + QStringLiteral(" Preferences"));
}

claDate claPreferences::EarliestNewsDate() {
  // Qt counts no year 0: its year -1 is the year before 1, the year 0 of the calendar.
  const QDateTime start(QDate(-1, 1, 1), QTime(0, 0), Qt::LocalTime);
  return claDate{static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0};
}

QString claPreferences::DefaultServicesAddress() {
  const QString own = qEnvironmentVariable("SOLVANTO_SERVICES_ADDRESS");
  return own.isEmpty() ? QStringLiteral("https://www.solvanto.com") : own;
}

QString claPreferences::UserDataFolder() const {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  const QString folder = QDir(data).filePath(mAppName);
  QDir().mkpath(folder);
  return folder;
}

void claPreferences::SetBookmark(const QString& key, const QString& data) {
  for (auto& [k, v] : SecurytyScopedBookmarks) {
    if (k.compare(key, Qt::CaseInsensitive) == 0) {
      v = data;
      return;
    }
  }
  SecurytyScopedBookmarks.append({key, data});
}

void claPreferences::Load() {
  claPreferencesXml xml(mAppName, mLongVersion);
  QStringList unknownTypes;
  xml.Report = [&unknownTypes](claPreferencesXml::Problem, const QString& key, const QString& detail) {
    unknownTypes << QStringLiteral("%1 (%2)").arg(key, detail);
  };

  bool read = false;
  bool reset = false;
  if (Environment.ShiftHeld && Environment.ShiftHeld()) {
    // Holding Shift starts from the defaults; the file is replaced with them at quit. The sound
    // tells the user the reset happened, so it plays whatever the sound effects setting says.
    Host().PlaySound(sndResetPreferences(), true);
    reset = true;
  } else if (QFileInfo::exists(File)) {
    xml.Load(File);
    if (xml.Xml()) {
      ReadFrom(xml);
      read = true;
    }
  }
  Validate();
  // What Save compares with: the file as read (the defaults when there was none). A reset is
  // written whole, over whatever the file holds then.
  if (reset) {
    mStored.reset();
  } else {
    KeepAsStored();
  }
  // Starts that read the settings file are counted: the count is this run's change.
  if (read && ApplicationStartCount < std::numeric_limits<qint64>::max()) ++ApplicationStartCount;

  if (!unknownTypes.isEmpty() && Environment.ShowError) {
    Environment.ShowError(Multilingual::GetString(QStringLiteral("PreferencesLoadUnknownType"), File,
                                                  unknownTypes.join(QStringLiteral(", "))));
  }
}

void claPreferences::ReadFrom(const claPreferencesXml& xml) {
  for (const Entry& e : kEntries) {
    const QString key = e.key.toString();
    std::visit(
        [&](auto&& field) {
          using T = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<T, QString claPreferences::*>) {
            this->*field = ToText(xml.GetItem(key, this->*field), this->*field);
          } else if constexpr (std::is_same_v<T, bool claPreferences::*>) {
            this->*field = ToBool(xml.GetItem(key, this->*field), this->*field);
          } else if constexpr (std::is_same_v<T, qint64 claPreferences::*>) {
            this->*field = ToInteger(xml.GetItem(key, this->*field), this->*field);
          } else if constexpr (std::is_same_v<T, double claPreferences::*>) {
            this->*field = ToDouble(xml.GetItem(key, this->*field), this->*field);
          } else if constexpr (std::is_same_v<T, QStringList claPreferences::*>) {
            QStringList& list = this->*field;
            list.clear();
            ForEachMember(xml.GetItems(key), [&](const claPreferencesXml::Node* item) {
              list.append(ToText(xml.GetItemValue(item, QString()), QString()));
            });
          } else {
            switch (field) {
              case Special::PwmContent:
                mStoredPasswords = ToText(xml.GetItem(key, QString()), QString());
                if (Environment.PasswordManagerSetLoad) Environment.PasswordManagerSetLoad(mStoredPasswords);
                break;
              case Special::LastNewsDate:
                LastNewsDate.seconds = ToDouble(xml.GetItem(key, LastNewsDate.seconds), LastNewsDate.seconds);
                break;
              case Special::Bookmarks:
                SecurytyScopedBookmarks.clear();
                ForEachMember(xml.GetItems(key), [&](const claPreferencesXml::Node* item) {
                  SetBookmark(item->Attribute(u"key"), ToText(xml.GetItemValue(item, QString()), QString()));
                });
                break;
            }
          }
        },
        e.field);
  }
  TransfersFromOlderFile(xml);
}

void claPreferences::TransfersFromOlderFile(const claPreferencesXml& xml) {
  if (xml.GetItem(QStringLiteral("FtpTransfers"), QVariant()).isValid()) return;
  if (!xml.GetItem(QStringLiteral("FtpConnections"), QVariant()).isValid()) return;
  if (FtpConnections != kFtpConnectionsDefault) FtpTransfers = FtpConnections;
}

void claPreferences::Validate() {
  // A port of 0 is the old way of saying "the standard port"; other ports outside the range
  // cannot be connected to.
  if (FtpPort < kFtpPortMin || FtpPort > kFtpPortMax) FtpPort = kFtpPortDefault;
  FtpConnections = std::clamp(FtpConnections, kFtpConnectionsMin, kFtpConnectionsMax);
  FtpTransfers = std::clamp(FtpTransfers, kFtpConnectionsMin, kFtpTransfersMax);
  AlignmentGuidePrecision = std::clamp(AlignmentGuidePrecision, kAlignmentGuidePrecisionMin, kAlignmentGuidePrecisionMax);
  AutosaveSeconds = std::clamp(AutosaveSeconds, kAutosaveSecondsMin, kAutosaveSecondsMax);
  if (ApplicationStartCount < 0) ApplicationStartCount = 0;

  // Panels of the document window: a negative size is no size; none is larger than the screen.
  const QSize screen = Environment.ScreenSize ? Environment.ScreenSize() : QSize(16384, 16384);
  auto fit = [](qint64& value, qint64 fallback, qint64 limit) {
    if (value < 0) value = fallback;
    if (value > limit) value = limit;
  };
  fit(ProjectWidth, 170, screen.width());
  fit(PropertiesWidth, 210, screen.width());
  fit(ToolsHeight, 180, screen.height());

  if (!std::isfinite(LastNewsDate.seconds)) LastNewsDate = EarliestNewsDate();
}

void claPreferences::CopyStoredFrom(const claPreferences& from) {
  for (const Entry& e : kEntries) CopyEntry(*this, from, e);
}

void claPreferences::KeepAsStored() {
  if (!mStored) mStored = std::make_unique<claPreferences>(mAppName, mLongVersion);
  mStored->CopyStoredFrom(*this);
}

std::unique_ptr<claPreferences> claPreferences::ReadFile() const {
  if (!QFileInfo::exists(File)) return nullptr;
  claPreferencesXml xml(mAppName, mLongVersion);
  xml.Load(File);
  if (!xml.Xml()) return nullptr;
  auto onDisk = std::make_unique<claPreferences>(mAppName, mLongVersion);
  onDisk->File = File;
  onDisk->PrefFolder = PrefFolder;
  onDisk->Environment.ShowError = Environment.ShowError;
  onDisk->Environment.ScreenSize = Environment.ScreenSize;
  // The file's part for the password manager stays with the record read (mStoredPasswords).
  onDisk->Environment.PasswordManagerSetLoad = {};
  onDisk->ReadFrom(xml);
  onDisk->Validate();
  return onDisk;
}

void claPreferences::MergeInto(claPreferences& onDisk, QString& passwords) const {
  const claPreferences& stored = *mStored;
  // A group of parallel lists is this record's when any of its lists is.
  QList<Merge> groupsChanged;
  for (const Entry& e : kEntries)
    if ((e.merge == Merge::RecentServers || e.merge == Merge::PublishedTargets) && !SameEntry(*this, stored, e))
      groupsChanged << e.merge;
  for (const Entry& e : kEntries) {
    switch (e.merge) {
      case Merge::Value:
        if (!SameEntry(*this, stored, e)) CopyEntry(onDisk, *this, e);
        break;
      case Merge::Lines:
      case Merge::Accounts: {
        const auto field = std::get<QStringList claPreferences::*>(e.field);
        onDisk.*field = MergedLines(onDisk.*field, this->*field, stored.*field, e.merge);
        break;
      }
      case Merge::RecentServers:
      case Merge::PublishedTargets:
        if (groupsChanged.contains(e.merge)) CopyEntry(onDisk, *this, e);
        break;
    }
  }
  const QString mine = Environment.PasswordManagerGetSave ? Environment.PasswordManagerGetSave() : QString();
  passwords = mine != mStoredPasswords ? mine : onDisk.mStoredPasswords;
}

bool claPreferences::Write(const claPreferences& record, const QString& passwords) const {
  claPreferencesXml xml(mAppName, mLongVersion);

  for (const Entry& e : kEntries) {
    const QString key = e.key.toString();
    std::visit(
        [&](auto&& field) {
          using T = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<T, QStringList claPreferences::*>) {
            auto list = xml.NewItems();
            for (const QString& entry : record.*field) xml.SetItem(QString(), entry, list.get());
            xml.SetItems(key, std::move(list));
          } else if constexpr (std::is_same_v<T, Special>) {
            switch (field) {
              case Special::PwmContent:
                xml.SetItem(key, passwords);
                break;
              case Special::LastNewsDate:
                xml.SetItem(key, record.LastNewsDate.seconds);
                break;
              case Special::Bookmarks: {
                auto list = xml.NewItems();
                for (const auto& [k, v] : record.SecurytyScopedBookmarks) xml.SetItem(k, v, list.get());
                xml.SetItems(key, std::move(list));
                break;
              }
            }
          } else {
            xml.SetItem(key, QVariant::fromValue(record.*field));
          }
        },
        e.field);
  }

  QString reason;
  if (xml.Save(File, &reason)) return true;
  if (Environment.ShowError)
    Environment.ShowError(SaveErrorText(File, reason));
  return false;
}

bool claPreferences::Save() {
  QDir().mkpath(PrefFolder);
  const SettingsLock lock(File);
  if (!lock.Held()) {
    if (Environment.ShowError)
      Environment.ShowError(SaveErrorText(File, lock.Reason()));
    return false;
  }
  const QString mine = Environment.PasswordManagerGetSave ? Environment.PasswordManagerGetSave() : QString();
  bool saved = false;
  if (std::unique_ptr<claPreferences> onDisk = mStored ? ReadFile() : nullptr) {
    QString passwords;
    MergeInto(*onDisk, passwords);
    saved = Write(*onDisk, passwords);
    passwords.fill(QChar(0));
    onDisk->mStoredPasswords.fill(QChar(0));
  } else {
    saved = Write(*this, mine);
  }
  if (saved) {
    KeepAsStored();
    mStoredPasswords = mine;
  }
  return saved;
}

bool claPreferences::SaveChange(const std::function<void(claPreferences&)>& change) {
  QDir().mkpath(PrefFolder);
  const SettingsLock lock(File);
  change(*this);
  if (!lock.Held()) {
    if (Environment.ShowError)
      Environment.ShowError(SaveErrorText(File, lock.Reason()));
    return false;
  }
  std::unique_ptr<claPreferences> onDisk = ReadFile();
  if (!onDisk) {
    const QString mine = Environment.PasswordManagerGetSave ? Environment.PasswordManagerGetSave() : QString();
    if (!Write(*this, mine)) return false;
    KeepAsStored();
    mStoredPasswords = mine;
    return true;
  }
  change(*onDisk);
  // Written: a later Save finds the change already in the file and leaves whatever another run
  // writes there afterwards.
  if (mStored) change(*mStored);
  const bool saved = Write(*onDisk, onDisk->mStoredPasswords);
  onDisk->mStoredPasswords.fill(QChar(0));
  return saved;
}

void claPreferences::TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256) {
  SaveChange([&](claPreferences& preferences) {
    claPublishDialogRules::TrustCertificate(preferences.FtpTrustedCertificates, host, port, sha256);
  });
}
