#pragma once

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "claFtpTimer.h"
#include "claPublishTransport.h"

class claFtpSocket;
class claPublishListingQueue;
class claSolvantoInfoFile;
class claUploadList;

// "Check the server": what the server holds of the site published in the client's folder against
// what it should hold. The walk starts from the listing of the site's folder that the client
// read with its manifest (both of one moment) and lists every folder of the manifest below it
// that is there by its path, one listing request each (claFtpSocket::ListFolder: MLSD with the
// path over FTP and FTPS, a directory read over SFTP), the client staying in the site's folder;
// the comparison then finds every file the server should hold unchanged that is missing there,
// has another size than the build's file or was written after the manifest. A listing that is
// cut, a folder that a listing shows and that cannot be listed or a lost connection ends the
// walk failed: nothing is compared and nothing is sent. The walk never writes to the server.
// Main thread.
//
// Servers leave names out of their listings that are there all the same (vsftpd hides every
// dot-file, ".htaccess" among them, by default). A manifest folder that its parent's listing does
// not show is entered all the same, and counts as missing only when it cannot be; the files the
// listings do not show are confirmed with SIZE, where the server answers it, before they count as
// missing (Confirm). A server without SIZE keeps the listings' word.
class claServerRepair {
 public:
  struct RemoteItem {
    qint64 Size = -1;  // -1: the listing gives none
    bool Folder = false;
    QString Modified;  // the listing's date, as given (see Dated)
  };
  // The seconds a listing's date stands for, From to To: one second of MLSD's "modify" fact and
  // SFTP's mtime (UTC), the minute or the day of a LIST line (the server's local time, its year
  // the latest that is not ahead of the clock). Empty when the listing gave no date it can read.
  // Dates of one server compare with each other only, never with this machine's clock.
  struct DateSpan {
    qint64 From = 0;
    qint64 To = -1;
    bool Known() const { return To >= From; }
  };
  static DateSpan Dated(const QString& modified);
  // The server's file was written after the manifest the same listing shows (the last thing a
  // publish writes, so no file of that publish is later): another writer changed it. False when
  // either date is unknown or could be the same.
  static bool WrittenAfter(const RemoteItem& file, const RemoteItem& manifest);
  // Decoded paths below the site's folder, a folder's without its closing "/".
  using Tree = QMap<QString, RemoteItem>;

  struct Findings {
    QString Error;           // the walk failed: nothing was compared
    QStringList Missing;     // manifest keys of files and folders the server lacks
    QStringList Differing;   // manifest keys of files of another size than the build's
    qsizetype Checked = 0;   // entries compared
    qsizetype AlsoChanged = 0;  // files of the build a run sends anyway (changed since the last publish)
    QSet<QString> FoldersShown;  // the folders the listings showed (FoldersIn of the tree)
    QStringList Damaged() const { return Missing + Differing; }
  };

  // One folder's listing: MLSD fact lines (as SFTP's listing gives them too) or bare NLST names,
  // with `details` the LIST lines of the same folder for sizes and kinds. "." and ".." and names
  // that could not be sent back to the server are left out.
  static Tree ParseListing(const QString& names, const QString& details);
  // A transport's listing of one folder: the server's own lines where it sent them, else its
  // entries, read as ParseListing reads them.
  static Tree ParseListing(const claPublishTransport::Listing& listing);

  // Compares the local manifest's entries that a publish would leave alone (DoNotOverwrite, as
  // claPublishUploadList::SyncWebsite marks them from the server's manifest) with `tree`, each by
  // its exact path: missing, of another size, or written after the tree's manifest
  // (WrittenAfter) are damaged. The build's files are the upload list's `uploads`; a file in `sizes` (local
  // path to size) is compared at that size (what the fill of its address makes of it), and of the
  // files in `sizeUnknown` (local paths, rewritten when they go up) only presence counts.
  static Findings Compare(const claSolvantoInfoFile& local, const claUploadList& uploads, const Tree& tree,
                          const QStringList& sizeUnknown = {}, const QHash<QString, qint64>& sizes = {});
  // The folders of `tree`, as claFtpSocket::ServerShows takes them.
  static QSet<QString> FoldersIn(const Tree& tree);
  // Unmarks the damaged entries and the folders they lie in, so that a publish run sends them.
  static void MarkForRepair(claSolvantoInfoFile& local, const Findings& findings);
  // What the check found, in the interface language: the counts and the first names.
  static QString Message(const Findings& findings);
  static QString Explanation(const Findings& findings);
  static constexpr int kNamesShown = 10;

  explicit claServerRepair(claFtpSocket& client);
  ~claServerRepair();
  claServerRepair(const claServerRepair&) = delete;
  claServerRepair& operator=(const claServerRepair&) = delete;
  // Starts the walk from the client's current folder, whose listing the client read with its
  // manifest (claFtpSocket::HeldListing; without one the walk lists it first); `folders` are the manifest keys of the folders to
  // list (URL form, ending "/"). With `listers` (not owned; it outlives the walk) the folders
  // found are listed on its connections too, as they come free, beside the client's own: the
  // walk decides the same. A folder whose listing a lost connection took is listed again
  // (kListingTries in all), else the walk fails; the walk ends the queue once it has listed all.
  // `walked` is called (from a timer, never inside the client's handler) once the walk is through
  // (Returned) or failed.
  void Start(const QStringList& folders, claPublishListingQueue* listers, std::function<void()> walked);
  static constexpr int kListingTries = 3;
  // After the walk returned: asks the server for each file of `keys` (manifest keys the listings
  // do not show) through the client's AskFileSize, one at a time, and adds what it holds to the
  // tree, with the folders it lies in. `done` is called (from a timer, never inside the client's
  // handler) once every file is answered or the server turns out not to tell sizes, when
  // Confirmed() is true, or when the connection is gone, when Failed() is.
  void Confirm(const QStringList& keys, std::function<void()> done);
  // An answer to the client's AskFileSize. True when it was the check's.
  bool SizeAnswered(const QString& key, qint64 size);
  // Ends the check failed with `reason`, whatever it was doing.
  void Fail(const QString& reason);
  bool Walking() const { return mState == State::Walking; }
  bool Returned() const { return mState == State::Returned; }
  bool Confirming() const { return mState == State::Confirming; }
  bool Confirmed() const { return mState == State::Confirmed; }
  bool Failed() const { return mState == State::Failed; }
  QString Error() const { return mError; }
  const Tree& RemoteTree() const { return mTree; }
  QSet<QString> FoldersShown() const { return FoldersIn(mTree); }
  // The folders listed so far, and the files asked with SIZE and found, for the protocol view.
  int FoldersListed() const { return mFoldersListed; }
  // The folders listed on the queue's connections, and how many of them gave one.
  int FoldersListedBeside() const { return mListedBeside; }
  int ListersUsed() const;
  int SizesAsked() const { return mSizesAsked; }
  int SizesFound() const { return mSizesFound; }

 private:
  enum class State { Idle, Walking, Returned, Confirming, Confirmed, Failed };
  void Next();
  void ListNext();
  // A listing of `folder` came, over the client's connection (`own`) or the queue's.
  void Took(const QString& folder, const claPublishTransport::Listing& listing, bool own);
  void Walked();
  // What a listing of `folder` shows goes into the tree, and the manifest's folders in it queue.
  void Add(const QString& folder, const Tree& listed);
  // Hands queued folders to the queue's free connections.
  void HandOut();
  // The walk cannot see everything: it ends where it began, failed with `reason`.
  void WalkFails(const QString& reason);
  void EndListers();
  void AskNext();

  claFtpSocket& mClient;
  State mState = State::Idle;
  QString mStart;          // the site's folder, "/" first and last
  bool mOwnListing = false;  // the client's connection lists a folder
  std::function<void()> mWalked;
  QStringList mQueue;      // folders to enter, from the login folder's root
  QSet<QString> mWanted;   // decoded manifest folders below the site's folder
  QSet<QString> mUnlisted; // folders to enter that their parent's listing does not show
  Tree mTree;
  QString mError;
  int mFoldersListed = 0;
  claPublishListingQueue* mListers = nullptr;
  int mInFlight = 0;         // folders on the queue's connections
  QHash<QString, int> mTries;
  int mListedBeside = 0;
  QStringList mToAsk;      // the files Confirm still asks for
  QString mAsked;          // the one whose answer is awaited
  std::function<void()> mConfirmed;
  int mSizesAsked = 0;
  int mSizesFound = 0;
  // The next listing or SIZE goes once the client's handler has returned.
  claFtpTimer mNext;
  claFtpTimer mTellWalked;
  // Watched by the client's listing callbacks, which may come after the walk is gone.
  struct Standing {};
  std::shared_ptr<Standing> mAlive = std::make_shared<Standing>();
};
