#include "claPreferences.h"

#include "Multilingual.h"
#include "claApplication.h"
#include "claException.h"
#include "claPreferencesXml.h"
#include "claResources.h"
#include "claUserInterface.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <cmath>
#include <limits>
#include <variant>

namespace {

// The settings that the file holds besides plain fields.
enum class Special { PwmContent, LastNewsDate, Bookmarks };

using Field = std::variant<QString claPreferences::*, bool claPreferences::*, qint64 claPreferences::*,
                           double claPreferences::*, QStringList claPreferences::*, Special>;

struct Entry {
  QStringView key;
  Field field;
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
    {u"FtpRecentServer", &claPreferences::FtpRecentServer},
    {u"FtpRecentUser", &claPreferences::FtpRecentUser},
    {u"FtpRecentWorkingDirectoryPath", &claPreferences::FtpRecentWorkingDirectoryPath},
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
    {u"PublishedServer", &claPreferences::PublishedServer},
    {u"PublishedUser", &claPreferences::PublishedUser},
    {u"PublishedWorkingDirectoryPath", &claPreferences::PublishedWorkingDirectoryPath},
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
    {u"FtpTrustedCertificates", &claPreferences::FtpTrustedCertificates},
    {u"FtpLeftProbes", &claPreferences::FtpLeftProbes},
    {u"FtpConnectionsTaken", &claPreferences::FtpConnectionsTaken},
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

  if (Environment.ShiftHeld && Environment.ShiftHeld()) {
    // Holding Shift starts from the defaults; the file is replaced with them at quit. The sound
    // tells the user the reset happened, so it plays whatever the sound effects setting says.
    Host().PlaySound(sndResetPreferences(), true);
  } else if (QFileInfo::exists(File)) {
    xml.Load(File);
    if (xml.Xml()) ReadFrom(xml);
  }
  Validate();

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
                if (Environment.PasswordManagerSetLoad)
                  Environment.PasswordManagerSetLoad(ToText(xml.GetItem(key, QString()), QString()));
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
  // Starts that read the settings file are counted.
  if (ApplicationStartCount < 0) ApplicationStartCount = 0;
  if (ApplicationStartCount < std::numeric_limits<qint64>::max()) ++ApplicationStartCount;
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
  FtpTransfers = std::clamp(FtpTransfers, kFtpConnectionsMin, kFtpConnectionsMax);
  AlignmentGuidePrecision = std::clamp(AlignmentGuidePrecision, kAlignmentGuidePrecisionMin, kAlignmentGuidePrecisionMax);
  AutosaveSeconds = std::clamp(AutosaveSeconds, kAutosaveSecondsMin, kAutosaveSecondsMax);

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

bool claPreferences::Save() {
  claPreferencesXml xml(mAppName, mLongVersion);

  for (const Entry& e : kEntries) {
    const QString key = e.key.toString();
    std::visit(
        [&](auto&& field) {
          using T = std::decay_t<decltype(field)>;
          if constexpr (std::is_same_v<T, QStringList claPreferences::*>) {
            auto list = xml.NewItems();
            for (const QString& entry : this->*field) xml.SetItem(QString(), entry, list.get());
            xml.SetItems(key, std::move(list));
          } else if constexpr (std::is_same_v<T, Special>) {
            switch (field) {
              case Special::PwmContent:
                xml.SetItem(key, Environment.PasswordManagerGetSave ? Environment.PasswordManagerGetSave() : QString());
                break;
              case Special::LastNewsDate:
                xml.SetItem(key, LastNewsDate.seconds);
                break;
              case Special::Bookmarks: {
                auto list = xml.NewItems();
                for (const auto& [k, v] : SecurytyScopedBookmarks) xml.SetItem(k, v, list.get());
                xml.SetItems(key, std::move(list));
                break;
              }
            }
          } else {
            xml.SetItem(key, QVariant::fromValue(this->*field));
          }
        },
        e.field);
  }

  QDir().mkpath(PrefFolder);
  QString reason;
  if (xml.Save(File, &reason)) return true;
  if (Environment.ShowError)
    Environment.ShowError(Multilingual::GetString(QStringLiteral("PreferencesSaveError"), File, reason));
  return false;
}

bool claPreferences::SaveChange(const std::function<void(claPreferences&)>& change) {
  claPreferencesXml xml(mAppName, mLongVersion);
  bool read = false;
  if (QFileInfo::exists(File)) {
    xml.Load(File);
    read = xml.Xml() != nullptr;
  }
  change(*this);
  if (!read) return Save();
  // The file's settings in a record of their own, read as Load reads them, written back whole
  // with the change: only what `change` touches differs from the file (this is no start to count).
  claPreferences onDisk(mAppName, mLongVersion);
  onDisk.File = File;
  onDisk.PrefFolder = PrefFolder;
  onDisk.Environment.ShowError = Environment.ShowError;
  onDisk.Environment.ScreenSize = Environment.ScreenSize;
  QString passwords;
  onDisk.Environment.PasswordManagerSetLoad = [&passwords](const QString& content) { passwords = content; };
  onDisk.Environment.PasswordManagerGetSave = [&passwords] { return passwords; };
  onDisk.ReadFrom(xml);
  onDisk.ApplicationStartCount = ToInteger(xml.GetItem(QStringLiteral("ApplicationStartCount"), qint64(0)), 0);
  onDisk.Validate();
  change(onDisk);
  const bool saved = onDisk.Save();
  passwords.fill(QChar(0));
  return saved;
}
