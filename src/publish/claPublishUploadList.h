#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;
class QTemporaryFile;

class claCreateWebsite;
class claFtpSocket;
class claPublishWindowServer;
class claSolvantoInfoFile;

// The window-free half of the publish windows: the upload list the FTP client sends, the change
// detection that marks what the server already holds, and the server probe file.
class claPublishUploadList {
 public:
  // Fills the client's upload list from `folder` (remote paths relative to `root`, as
  // `website`'s GetPathToFile makes them, or percent-encoded names when there is none): the
  // updating manifest as "solvanto_info.txt"; the probe (when given) as
  // "solvantoServerCheck.php"; every item the manifest publishes (claSolvantoInfoFile::
  // IsPublishedName): the folders and every file a page may name (pictures, fonts, media, a
  // folder before its contents), then the styles and scripts, then the pages (".html", ".php",
  // ...), the start page (the index name at the top) last; the final manifest as
  // "solvanto_info.txt".
  static void SetPublishFolder(claFtpSocket& client, const QString& folder, claCreateWebsite* website,
                               const QString& root, const QString& probeFile);
  // Whether the remote path names a page a visitor opens (".html", ".php", ...), which names
  // other files of the site and so goes up after them and comes down before them.
  static bool IsPage(const QString& path);
  // The path of `item` below `root` in the manifest's form, folders ending "/".
  static QString RelativePath(const QString& root, const QString& item, bool folder);

  // The modes a run sets on the server after an entry is up (the build asks for no others; the
  // rest keep the server's default).
  static bool SetsMode(int permissions) { return permissions == 0700 || permissions == 0777; }

  // Marks the local manifest's entries the remote manifest holds with the same date (to the
  // second) DoNotOverwrite, and a file whose content digest both name alike, with the date the
  // remote names (one whose digests differ is sent, whatever the dates), folders whose mode is set
  // excepted: their MKD finds them and the mode
  // goes again, so that one the server lost (a connection dropped at it, another program) is
  // mended. Another program version on the server, or `force`, leaves every entry
  // outside the media folder unmarked, and with `media` every entry. Of a remote manifest marked
  // updating (a run broken off) only the entries that run confirmed count: its other dates may be
  // of files it never sent, or sent in part.
  static void SyncWebsite(claSolvantoInfoFile& local, const claSolvantoInfoFile& remote, const QString& mediaFolderName,
                          bool force, bool media, const QString& programVersion);

  // Writes the probe of one run into `folder` (the run's temporary folder): the data folder's
  // template with a fresh six-digit test id, which goes to `server`'s ServerTestId, in place of
  // its first placeholder; CR LF line ends. Answers the file; throws claIOException when the
  // template cannot be read or the file cannot be written.
  static QString CreateSolvantoServerCheck(claPublishWindowServer& server, const QString& folder);
  // A folder or file of a run's own (the probe's folder, a copy of a manifest) inside the program
  // run's temporary folder, never loose in the system's: it goes with the run, and a run killed
  // before its end leaves it to the next, which removes that run's folder whole. Throws
  // claIOException when there is no such folder or nothing can be made in it.
  static std::unique_ptr<QTemporaryDir> MakeRunFolder(const QString& stem);
  static std::unique_ptr<QTemporaryFile> MakeRunFile(const QString& stem);
};
