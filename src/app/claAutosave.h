#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

#include "claDocumentAutosave.h"

class QTimer;
class claAutosaveList;
class claAutosaveThread;
class winDocument;

// Keeps a copy of every open document in the folder "Autosave" of the preferences folder, so that
// the work of a run that ended without an orderly quit opens again at the next start.
//
// The folder holds the list "AutosaveInfo.json" (a JSON array of {"Id", "Path", "ContentsChanged",
// "SuggestionName", "FileIdentity"}, one entry per window autosaved since it opened;
// "FileIdentity", where known, is the document's file as the window last read or wrote it:
// device, inode, change seconds and nanoseconds, size and hex digest, as texts) and one project file
// "<id>.svp" per document; "<id>.saving.svp" is a copy being written. Entries keep the order of
// their first autosave; a window's later autosaves replace its entry in place; its close drops it.
// A copy outlives its entry until Clean prunes it at quit.
//
// One manager exists per run, made by the start-up sequence after the preferences; every call
// comes on the main thread. There is one writer for the whole program: a window whose period comes
// while another copy is made gets its entry updated and keeps its change flag for next time.
//
// A copy is made in two steps. The main thread serialises the project (only it may read the
// model) a slice at a time, each slice about SliceMilliseconds long, and serves the events waiting
// between slices, so that the window never freezes however large the project; a small project
// takes one slice, at once. When the document changed between two slices the copy starts again
// from the beginning, since pieces of two states would make no document; after MaxRestarts the
// rest is serialised in one go. A low-priority thread (claAutosaveThread) then writes the bytes.
//
// The list file is written by a thread of its own (claAutosaveList), in the order the lists were
// made: its sync may wait behind a copy's for a second, which the window must not. A copy takes its
// final name only once the list asked for with it has been written, so that after a crash the
// copy's document is listed; restoring reads only "<id>.svp", which is always whole. A list that
// could not be written is told when its end reaches the main thread: for an autosave, in the log,
// and the window keeps its change flag so that the next period writes the list again; for a
// window's close, as the program error it would have been in the close itself. The destructor and
// Clean (at quit) wait until the last list is on the disk.
class claAutosave : public QObject, public claDocumentAutosave {
  Q_OBJECT
 public:
  // Makes the folder inside `prefFolder` and reads the list. A list that is not JSON, or not an
  // array, is an empty list (and is replaced by the next list write). The windows reach the manager
  // once its owner installs it (winDocument::SetAutosave); it uninstalls itself when it goes.
  explicit claAutosave(const QString& prefFolder, QObject* parent = nullptr);
  ~claAutosave() override;  // stops and waits for a running write

  // The autosave period; 0 turns autosave off for windows opened afterwards.
  int Period = 60000;
  // Ids are drawn from 1 to IdMax.
  qint64 IdMax = 999999;
  // How long one slice of a copy's serialisation may hold the main thread (its last piece, one
  // page or one media entry, may run past it).
  int SliceMilliseconds = 10;
  // How often a copy starts again because the document changed meanwhile before it is serialised
  // in one go: a user who never pauses still gets a copy.
  int MaxRestarts = 3;

  // claDocumentAutosave.
  qint64 NewAutosaveId() override;
  int AutosavePeriod() const override { return Period; }
  bool Save(winDocument& window) override;
  bool SaveNow(winDocument& window) override;
  bool CancelQuit(winDocument& window) override;
  void RemoveWindow(winDocument& window) override;
  bool SessionEnding() const override { return SessionEnded; }
  bool KeepForNextStart(winDocument& window) override;
  // Set by the application once the session ends it.
  bool SessionEnded = false;

  // Reopens every listed document whose copy exists, the last listed first. An entry without its
  // copy is dropped (in memory; the file follows at the next list write). A copy that does not load
  // opens nothing: the user is told which document and which copy, and copy and entry stay.
  void LoadAutosaveWindows();
  // Gives a window loaded from an autosave copy its document's state: its own file (none when the
  // entry has none or the file is gone: the document is then untitled and Save asks for a place;
  // the copy in the autosave folder never becomes a document's file), its changed state and name.
  void PrepareWindow(winDocument& window);
  // Prunes the folder at quit: keeps the ten newest copies and every copy younger than a calendar
  // month, and every copy the list still names; deletes every unfinished ".saving.svp" file.
  void Clean();
  // Deletes every unfinished ".saving.svp" file, which a write that was killed or cut short left;
  // answers how many went. Only for the process that owns the folder (the start that holds the
  // single-instance lock, before its first write): another process's write would lose its file.
  int RemoveUnfinishedCopies();

  // Opens a copy into a new window (shown) and prepares it; answers whether it opened. Empty: the
  // copy is read whole here (a damaged one opens nothing) and the error is told through the host.
  std::function<bool(const QString& copy, qint64 id)> ReadFile;

  // --- Read by tests and the start-up sequence.
  const QString& Folder() const { return mFolder; }
  QString InfoFile() const;
  const QJsonArray& Entries() const { return mInfo; }
  claAutosaveThread* Writer() const { return mWriter.get(); }
  // Whether a copy is still being serialised (slices to come); then no writer runs yet.
  bool Serialising() const { return mSerialisation != nullptr; }
  // The times the copy being serialised started again (a change in between).
  int Restarts() const;
  // Waits until the running write (if any) has ended and its end has been handled, and then until
  // every list asked for is written (WaitForList); a copy still being serialised is finished first,
  // in one go.
  void WaitForWriter();
  // Waits until every list asked for is on the disk or has failed, and handles the ends.
  void WaitForList();
  // The writer of the list file.
  claAutosaveList& List() const { return *mList; }
  // Whether the program is in the middle of a quit (a close refused now waits to quit again).
  std::function<bool()> Quitting;

 private:
  struct Serialisation;
  int FindEntry(qint64 id) const;
  // Serialises the next slice of the copy; then, once it is whole, starts its writer. False when
  // the copy was given up (its window keeps its change flag).
  bool RunSlice();
  bool StartWriter();
  // Gives up the copy being serialised; its window's changes wait for the next one.
  void StopSerialising();
  // Hands the list as it is now to the list's writer; `window`: the autosave of that window asks
  // for it (none: a close). Answers the write's generation.
  quint64 SaveAutosaveInfo(winDocument* window);
  // Takes the ends of the list writes that have come and tells the failed ones.
  void ListWritesEnded();
  void WriteEnded(claAutosaveThread& writer);
  // A copy of `window` was not written for `reason`: the window's status line says so once, until
  // a copy is written again; every period tries again.
  static void TellCopyFailed(winDocument& window, const QString& saving, const QString& reason);
  static void CopyWritten(winDocument& window);
  bool OpenCopy(const QString& copy, qint64 id);
  QString CopyFile(qint64 id) const;
  QString SavingFile(qint64 id) const;

  QString mFolder;
  QJsonArray mInfo;
  // The windows whose entries outlive their close (KeepForNextStart), by autosave id.
  QSet<qint64> mKept;
  // While SaveNow makes its copy: the copy's bytes are written on the main thread.
  bool mWriteHere = false;
  // Who asked for the list writes whose ends have not been handled yet, oldest first.
  struct ListRequest {
    quint64 generation = 0;
    bool close = false;              // asked by a window's close, not by an autosave
    QPointer<winDocument> window;    // the autosaved window
    QString name;                    // its name when it asked
  };
  QList<ListRequest> mListRequests;
  bool mEnding = false;  // in the destructor: a failure goes to the log, no window is left to ask
  // Before the copy's writer: a copy's writer waits for the list and must go first.
  std::unique_ptr<claAutosaveList> mList;
  std::unique_ptr<claAutosaveThread> mWriter;
  std::unique_ptr<Serialisation> mSerialisation;
  QTimer* mSliceTimer = nullptr;  // child: the next slice, once the events waiting are served
};
