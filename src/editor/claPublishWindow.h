#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

class claCreateWebsite;
class claSolvantoInfoFile;
class winDocument;

// What the publish job asks of the two publish windows: the publish dialog (FTP or hosting login,
// remote folder, upload) and the quick re-publish window (straight to a remembered target). The
// job hands over the built folder and its manifests, shows the window modally and reads back how
// the upload ended and where it went.
class claPublishWindow {
 public:
  enum class Kind { Publish, PublishUpdate };
  virtual ~claPublishWindow() = default;

  // The windows of the program; empty until the publish windows are installed, and tests put
  // stand-ins here.
  static std::function<std::unique_ptr<claPublishWindow>(Kind)>& Factory();

  claCreateWebsite* CreateWebsite = nullptr;  // the build being published; not owned
  winDocument* Document = nullptr;
  // The local manifest the FTP client decides its uploads and deletions by; not owned.
  claSolvantoInfoFile* SolvantoInfoFile = nullptr;

  // Quick re-publish: the remembered target. An empty LoginServer means the hosting service.
  // The password is held only as long as the window: never logged or shown.
  QString LoginServer;
  QString LoginUser;
  QString LoginPassword;
  QString LoginPath;
  QString LoginProtocol;  // "sftp", or empty for FTP and FTPS
  QString ServerText;  // shown in the server and path labels
  QString PathText;

  // Builds the upload list from the output folder: "solvanto_info_updating.txt" first, under the
  // name "solvanto_info.txt", then the server probe, then every file and folder of the output
  // (what the pages name first, the pages after it, the start page last), and the final
  // "solvanto_info.txt" last.
  virtual void SetPublishFolder(const QString& folder, claCreateWebsite* website, const QString& root) = 0;
  // Shows the window modally; true when the upload finished.
  virtual bool ShowModal() = 0;

  // After a finished upload from the publish dialog: the target it went to.
  virtual bool HostingProtocol() const = 0;  // the hosting service rather than FTP
  virtual QString ServerFtp() const = 0;
  virtual QString UserFtp() const = 0;
  virtual QString UserHosting() const = 0;
  virtual QString WorkingDirectoryPath() const = 0;  // the FTP client's remote folder
  // "sftp" when the upload went over SFTP, else empty.
  virtual QString ProtocolFtp() const { return {}; }
  // Hosting folder names (keys compare without letter case) and the site address of each.
  virtual QHash<QString, QString> AliasNames() const = 0;

  // Remembers the target in the project's "LastPublishServer", "LastPublishUser",
  // "LastPublishPath" and "LastPublishProtocol", for the next quick re-publish; a target that
  // differs marks the document changed.
  void SetPublishUpdateData(const QString& server, const QString& user, const QString& path,
                            const QString& protocol = {});
};
