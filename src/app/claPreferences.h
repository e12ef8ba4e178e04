#pragma once

#include "claColor.h"
#include "claHost.h"

#include <QList>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>

// The program's settings record: one per run, held by the application object. Every part reads
// and writes its fields directly; Load fills it once during start-up. Several runs share the file
// (windows of this version, a --publish started beside them), so nothing writes it whole over
// another run's work: SaveChange writes one change into the file as it is at that moment, and Save
// writes only the settings this record changed since it last read or wrote the file (at quit, and
// where a window makes a setting a --publish reads). Both read, merge and write under a lock on
// "<file>.lock" beside the file, which the kernel frees with the process; the file itself is
// replaced whole by a rename, so a Load never meets half of it. The file is one per program version
// ("<program> <long version> Preferences" in the program's folder of the user's configuration
// folder).
//
// Load checks what it reads: values of the wrong kind keep their defaults, and the few values
// that could harm the program (autosave period, FTP port and connections, guide precision,
// panel sizes) are brought into their ranges. Between load and save nothing is checked; the preferences window
// checks what the user types.
class claPreferences {
 public:
  // Ranges of the values the record keeps sane.
  static constexpr qint64 kAlignmentGuidePrecisionMin = 2;
  static constexpr qint64 kAlignmentGuidePrecisionMax = 10;
  // Autosave writes the whole project; more often than this the program would do little else.
  static constexpr qint64 kAutosaveSecondsMin = 10;
  // A day; also keeps the timer's milliseconds within its range.
  static constexpr qint64 kAutosaveSecondsMax = 86400;
  static constexpr qint64 kFtpPortMin = 1;
  static constexpr qint64 kFtpPortMax = 65535;
  static constexpr qint64 kFtpPortDefault = 21;
  // Transfers at once: 1 is one connection. FtpConnections counts SFTP sessions (OpenSSH's
  // MaxStartups drops logins past ten), up to claFtpSocket::kMaxConnections; FtpTransfers FTP and
  // FTPS connections (a far link of small files needs 64), up to claFtpSocket::kMaxFtpConnections.
  static constexpr qint64 kFtpConnectionsMin = 1;
  static constexpr qint64 kFtpConnectionsMax = 32;
  static constexpr qint64 kFtpConnectionsDefault = 8;
  static constexpr qint64 kFtpTransfersMax = 64;
  static constexpr qint64 kFtpTransfersDefault = 64;

  // Program name and long version name the settings file; without them the application's.
  claPreferences();
  claPreferences(const QString& appName, const QString& longVersion);
  virtual ~claPreferences();
  claPreferences(const claPreferences&) = delete;
  claPreferences& operator=(const claPreferences&) = delete;

  // Fills the record from the settings file. A missing, unreadable or foreign file, or Shift
  // held at this moment, leaves the defaults; it never fails.
  virtual void Load();
  // Writes what this record changed since it last read or wrote the file into the file as it is
  // now: a setting this record left as it found it keeps what another run wrote meanwhile. Lists
  // of entries by account or server (certificates accepted always, connections taken, left
  // probes) merge entry by entry; the recent servers and the published targets, whose lists go
  // together, merge as one. A record that never read the file, one reset by Shift at Load, and a
  // missing or unreadable file are written whole. A failure is reported to the user and leaves
  // the previous file. Answers whether the file was written. The record itself keeps its values.
  virtual bool Save();
  // Writes what `change` does to the settings into the file as it is now, the rest of it as
  // another run of the program (a window open meanwhile) may have written it: `change` is applied
  // to the file's settings and to this record, and counts as written for a later Save. For a
  // setting made at one moment (a certificate accepted always, a count a run learnt). A missing or
  // unreadable file gets the whole record, as Save writes it. Answers whether the file was written.
  bool SaveChange(const std::function<void(claPreferences&)>& change);

  // Accepts an FTPS certificate always ("Accept always"), in this record and in the file at once:
  // a --publish started while the window that asked is open trusts it as well.
  void TrustCertificate(const QString& host, quint16 port, const QByteArray& sha256);

  // The folder for the program's own files besides the settings (autosave folder, clip package
  // list), in the user's data folder; created when missing.
  QString UserDataFolder() const;

  // What the record needs of its surroundings; tests replace them.
  struct Hooks {
    std::function<bool()> ShiftHeld;         // whether Shift is down at this moment
    std::function<void(const QString&)> ShowError;  // a message to the user
    std::function<QString()> PasswordManagerGetSave;  // "PwmContent" to save
    std::function<void(const QString&)> PasswordManagerSetLoad;  // "PwmContent" as loaded
    std::function<QSize()> ScreenSize;       // the largest available screen area
  };
  Hooks Environment;

  // Adds or replaces a bookmark; keys compare without regard to case.
  void SetBookmark(const QString& key, const QString& data);

  // --- The settings, in declaration order.
  QString Language;
  QString File;  // the settings file; not stored
  qint64 AlignmentGuidePrecision = 6;
  QStringList RecentFiles;
  bool SearchForUpdates = true;
  bool AlignmentGuidesSnapIn = true;
  bool AlignmentGuidesTemplate = true;
  bool AlignmentGuidesUse = true;
  qint64 WindowMenuWindowWidth = 980;
  qint64 WindowMenuWindowHeight = 620;
  qint64 ResizableDialogWidth = 0;  // 0: none remembered
  qint64 ResizableDialogHeight = 0;
  bool FtpSsl = false;
  QStringList FtpRecentServer;  // parallel to FtpRecentUser and FtpRecentWorkingDirectoryPath
  QStringList FtpRecentUser;
  bool ImportMediaReduce = true;
  double ImportMediaReduceWidth = 500.0;
  double ImportMediaReduceHeight = 500.0;
  bool PropertiesClose = true;
  bool DebugMode = false;
  qint64 UndoCount = 50;  // kept in the settings file only: the undo journal keeps every step
  QString PreferencesVersion;  // not stored
  QStringList FtpRecentWorkingDirectoryPath;
  QString InternalErrorMail;
  bool InternalErrorSendProject = true;
  // Where the program error dialog's Send posts the report.
  QString InternalErrorReportAddress = QStringLiteral("https://www.solvanto.com/feedback/");
  qint64 ApplicationStartCount = 0;
  qint64 ProjectWidth = 170;
  bool SoundEffects = true;
  qint64 ToolsHeight = 180;
  qint64 PropertiesWidth = 210;
  bool ImportMediaRotate = false;
  qint64 ImportMediaRotateValue = 0;
  bool ImportMediaFlipHorizontal = false;
  bool ImportMediaFlipVertical = false;
  bool AppStoreVoted = false;
  claDate LastNewsDate;  // seconds since 1970 UTC; starts at 1 January of the year 0, local time
  QString PrefFolder;    // the settings folder; not stored
  bool ShowDistanceMeasurements = true;
  bool DesignMobile = true;
  // Bookmark data by key, in the order they were added. This platform has no security-scoped
  // bookmarks; the collection is kept so that the file format stays whole.
  QList<QPair<QString, QString>> SecurytyScopedBookmarks;
  qint64 FtpPort = kFtpPortDefault;
  qint64 FtpConnections = kFtpConnectionsDefault;
  // A settings file written before this key had FtpConnections alone, for both protocols: see
  // TransfersFromOlderFile.
  qint64 FtpTransfers = kFtpTransfersDefault;
  // The count a run over the given protocol opens at most.
  qint64 PublishConnections(bool sftp) const { return sftp ? FtpConnections : FtpTransfers; }
  // A count the user chose (the preferences window has one field) is every protocol's, within
  // each protocol's bound.
  void SetPublishConnections(qint64 connections) {
    FtpTransfers = connections;
    FtpConnections = std::min(connections, kFtpConnectionsMax);
  }
  QStringList PublishedServer;  // parallel to PublishedUser and PublishedWorkingDirectoryPath
  QStringList PublishedUser;
  QStringList PublishedWorkingDirectoryPath;
  bool PublishSavePassword = true;
  qint64 PublishTab = 0;
  QString PublishTrevaluxUser;
  // FTPS certificates the user accepted always: "host port sha256-hex" each.
  QStringList FtpTrustedCertificates;
  // Server probes a run could not remove, deleted at the account's next login (see
  // claPublishDialogRules::LeftProbe).
  QStringList FtpLeftProbes;
  // The connections each server took when it refused one more (see
  // claPublishDialogRules::ConnectionsTaken): the next publish there starts with no more.
  QStringList FtpConnectionsTaken;
  // The maker's services (update check, news pages): scheme and host, no path. Its default is the
  // environment's SOLVANTO_SERVICES_ADDRESS when set (a test or a private deployment), else the
  // maker's site.
  QString ServicesAddress = DefaultServicesAddress();
  // The video platform's embed endpoints and still folders the program may use, the first of each
  // its default (see claHost::VideoEmbedAddresses); projects cannot choose others.
  QStringList VideoEmbedAddresses = claHost::DefaultVideoEmbedAddresses();
  QStringList VideoPreviewAddresses = claHost::DefaultVideoPreviewAddresses();
  QString PathLastProject;
  QString PathLastComponent;
  qint64 MetaTagsTab = 0;
  bool UseOldTextEditor = true;
  bool trevaluxCloudRegistered = false;  // key "TrevaluxCloudRegistered"
  bool Autosave = true;
  qint64 AutosaveSeconds = 60;

  // The date the record starts LastNewsDate with, earlier than any news.
  static claDate EarliestNewsDate();
  static QString DefaultServicesAddress();

 private:
  void Constructor(const QString& appName, const QString& longVersion);
  void ReadFrom(const class claPreferencesXml& xml);
  // The file's settings as Load reads them, or none when the file is missing or unreadable.
  std::unique_ptr<claPreferences> ReadFile() const;
  // Writes `record`'s settings (the password manager's part: `passwords`) to this record's file.
  bool Write(const claPreferences& record, const QString& passwords) const;
  // This record's changes since mStored, carried into `onDisk` (and its password part).
  void MergeInto(claPreferences& onDisk, QString& passwords) const;
  // Copies of every stored setting of `from`.
  void CopyStoredFrom(const claPreferences& from);
  void KeepAsStored();
  // A file without FtpTransfers kept one count for both protocols in FtpConnections, written
  // whatever its value: a count other than the old default was the user's and stays FTP's too;
  // the old default cannot be told from no choice and gives FTP its own default.
  void TransfersFromOlderFile(const class claPreferencesXml& xml);
  void Validate();

  QString mAppName;
  QString mLongVersion;
  // The settings as this record last read or wrote them, against which Save tells its own
  // changes; none when the record is to be written whole.
  std::unique_ptr<claPreferences> mStored;
  // What the file held for the password manager when this record last read or wrote it.
  QString mStoredPasswords;
};
