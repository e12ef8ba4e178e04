#pragma once

#include "claPropertyJournal.h"
#include "claValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class claBinaryStream;
class claCodeSnippet;
class claDynamicVariables;
class claJournalChange;
class claMedia;
class claPage;
class claPageArea;
class claPageItem;
class claProject;
class QFile;

// The undo journal of one project.
//
// Every journaled change (SetValue on a store of the project, and the recorders the editing code
// calls when it adds or removes objects or edits a text) is one tagged record in a journal file;
// the editing code opens a named step (StopStep) before its changes, and Undo and Redo replay one
// step backwards or forwards. Records are big-endian and carry no length: the manager keeps each
// record's start offset in memory, so a record's extent is the gap to the next one.
//
// The file is private to this manager: it lives in the run's temporary folder under a name no
// other document can draw (two open copies of one project never share it), is readable by the
// user only, is made at the first record and removed with the manager.
//
// Every step is kept while the project is open (the undo-count preference is not applied to it).
// Only live records beyond a large size limit make the oldest steps go, and the owner is told the
// first time; the bytes of dropped steps are reclaimed once they outweigh the live ones.
//
// Failures never leave the journal half-trusted: a record that cannot be written drops the step
// it belongs to (and the rest of that step is not recorded); a step whose records are damaged or
// no longer fit the model is not replayed at all, the changes made before the fault are taken
// back, and the history beyond it is forgotten. Each failure is told once, in words, through
// Host().Error; the next step records again.
//
// Main thread only. `Writing` keeps the journal from recording while it writes or replays.
class claUndoManager : public claPropertyJournal {
 public:
  // Without a project the manager keeps no journal: the recorders, Undo and Redo do nothing.
  explicit claUndoManager(claProject* project = nullptr);
  virtual ~claUndoManager();
  claUndoManager(const claUndoManager&) = delete;
  claUndoManager& operator=(const claUndoManager&) = delete;

  // Takes back the newest applied step, newest record first.
  virtual void Undo();
  // Applies the oldest step of the redo tail again, oldest record first. Nothing without a tail.
  virtual void Redo();

  claProject* Base() const { return mBase; }
  void SetBase(claProject* project) { mBase = project; }

  // The Edit menu's titles: the plain texts when there is nothing to take back or bring back (or
  // an item is edited in place), else the texts naming the step.
  virtual QString GetUndoMenuTitle() const;
  virtual QString GetRedoMenuTitle() const;

  // --- Recorders.
  // Captures the entry that the change will overwrite: the key itself, or its override in the
  // active responsive variant set (absent when the set has none yet). `before` is not used.
  void ChangeProperty1(const claDynamicVariables& store, QStringView key, const claValue& before) override;
  // Writes the "PROPERTY" record with the captured entry and the entry as it is now.
  void ChangeProperty2(const claDynamicVariables& store, QStringView key, const claValue& after) override;
  // Opens a new step named `name` (a localised text): the records after it belong to it.
  virtual void StopStep(const QString& name);
  // Records a media entry before the library drops it.
  virtual void ChangeDeleteMedia(const claMedia& media, qint64 key);
  // An area added to or removed from a page at `position`, with the area's record as it is now.
  virtual void ChangeAddArea(const claPageArea& area, const claPage& page, qint64 position);
  virtual void ChangeRemoveArea(const claPageArea& area, const claPage& page, qint64 position);
  // A page removed from the project's page list at `position`, with the page's record.
  virtual void ChangeRemovePage(claPage& page, qint64 position);
  // An item added to or removed from the shown space of `area`, at `position` of its item list;
  // the record holds the whole item.
  virtual void ChangeAddItem(claPageItem& item, const claPageArea& area, qint64 position);
  virtual void ChangeRemoveItem(claPageItem& item, const claPageArea& area, qint64 position);
  // A page added to the project's page list; page templates and area templates added to or
  // removed from theirs. Each record holds the whole object.
  virtual void ChangeAddPage(claPage& page, qint64 position);
  virtual void ChangeAddTemplatePage(claPage& page, qint64 position);
  virtual void ChangeRemoveTemplatePage(claPage& page, qint64 position);
  virtual void ChangeAddTemplateArea(const claPageArea& area, qint64 position);
  virtual void ChangeRemoveTemplateArea(const claPageArea& area, qint64 position);
  virtual void ChangeAddCodeSnippet(const claCodeSnippet& snippet, const claPage& page, qint64 position);
  virtual void ChangeRemoveCodeSnippet(const claCodeSnippet& snippet, const claPage& page, qint64 position);
  // A text item's text and selection before an edit (the start of a run of typing included)...
  virtual void ChangeText1(const QString& text, qint64 selStart, qint64 selEnd);
  // ...and after it: one "TEXT" record with both sides in full.
  virtual void ChangeText2(qint64 itemId, const QString& text, qint64 selStart, qint64 selEnd);
  // A run of typing goes on: the newest record, when it is the text record of `itemId` written
  // last and nothing was recorded, undone or redone since, takes this text as its new side, so a
  // redo brings the whole run back. False, with nothing recorded, when that record is gone.
  virtual bool UpdateText2(qint64 itemId, const QString& text, qint64 selStart, qint64 selEnd);
  // Counts every record written and every step undone or redone: an editor that remembers it can
  // tell whether anything happened to the journal since.
  quint64 ChangeCount() const { return mChangeCount; }
  // What frames need changed outside the journal (a font template's change), or frames were
  // raised outside it (claItemGrowth::FitAreas: a build fitted a frame too small, and what lay
  // below it moved): the sizes and places the earlier steps recorded may no longer hold their
  // content. From then on each Undo and Redo fits the frames of the areas it touched or brought
  // back (an item, an area, a page, a template page or area template put back whole), as that
  // change did, so that no step brings back a frame too small for its text or an item lying under
  // a text grown since. The fit's writes join the step replayed (FitIntoStep): one Undo and one
  // Redo still take the step back and forth whole, however often, and nothing the fit pushed
  // drifts further at each turn.
  void FramesFittedOutside() { mFittedOutside = true; }

  // --- State.
  bool Writing() const { return mWriting; }
  void SetWriting(bool writing) { mWriting = writing; }
  // Set while an item is edited in place: both menu titles are then the plain texts.
  bool UndoLock() const { return mUndoLock; }
  void SetUndoLock(bool lock) { mUndoLock = lock; }

  // Index of the last applied record; -1 when none is.
  qint64 Pos() const { return mPos; }
  // Records in the journal, step openings included.
  qsizetype Records() const { return static_cast<qsizetype>(mEntries.size()); }
  // The change records (step openings not counted) and the names of the steps in the journal.
  int RecordCount() const;
  QStringList StepNames() const;
  // The journal's live bytes, oldest record first (tests).
  QByteArray JournalBytes();
  // The journal file's path; empty until the first record made it.
  QString JournalFileName() const;

  // The most bytes of live records kept; older steps go first. The newest step always stays.
  void SetSizeLimit(qint64 bytes) { mSizeLimit = bytes; }
  qint64 SizeLimit() const { return mSizeLimit; }
  static constexpr qint64 kDefaultSizeLimit = 1024ll * 1024 * 1024;

  // Overridable for tests: what a "TEXT" record does to its text item. The replay calls it with the
  // side it restores.
  virtual void ApplyText(qint64 itemId, const QByteArray& styledText, qint64 selFrom, qint64 selTo);

 private:
  // One per record, so kept small: a step's name is an index into mNames (0: no name), not a
  // string of its own.
  struct Entry {
    quint64 pos = 0;   // start offset in the file
    quint32 name = 0;  // the step's display name for a step opening, else 0
    bool step = false;
  };

  bool Recording() const;
  // Builds one record through `body` straight at the end of the pending bytes and appends it; a
  // failure drops the open step.
  template <typename Body>
  void Record(const char* tag, Body&& body, const QString& name = QString(), bool step = false);
  // Readies the journal for a record built past the committed bytes: the file is there and the
  // redo tail is cut. False when the file cannot be made (told, and the bytes built are dropped).
  bool BeginRecord();
  // Takes the record built in the pending bytes from `start` on into the journal.
  bool Commit(qsizetype start, quint32 name, bool step);
  // The pending bytes that belong to committed records; any after them are a record being built.
  qsizetype Committed() const { return static_cast<qsizetype>(mEnd - mWrittenEnd); }
  void DropPartial();
  quint32 InternName(const QString& name);
  bool EnsureFile();
  bool WritePending();
  void DropFrom(qsizetype index);
  void DropOldest();
  void Reclaim();
  quint64 EndOf(qsizetype index) const;
  QByteArray ReadRange(quint64 from, quint64 to);
  void WriteFailed(const QString& reason, qsizetype firstLost);
  void ReplayFailed(const QString& reason);
  bool OwnerOf(const claDynamicVariables& store, qint32& id, qint32& mediaKey) const;
  void CloseRefresh();
  void ReplayStep(bool undo);
  // After a replay: the frames of the areas the step's records touched (`ids`: items, areas, and
  // pages for all their areas) fitted to their content, into the step replayed (FitIntoStep).
  // `first` and `last` are the indexes of the step's records.
  void FitTouched(const std::vector<qint64>& ids, bool undo, qsizetype first, qsizetype last);
  // Fits `areas` with the writes recorded into the step whose records are `first` to `last`:
  // after an undo in front of them, each record turned round (the step's way forward first takes
  // the fit back), after a redo behind them. The fit's records are written behind the journal's
  // end first; only when there are any are the records after the step read and written again
  // behind them, so a replay whose fit grows nothing costs no journal bytes. Answers false when
  // the journal could not take the records (the fit is then kept outside it).
  bool FitIntoStep(const std::vector<claPageArea*>& areas, bool undo, qsizetype first, qsizetype last);
  // Appends one whole record's bytes as they stand (a record set aside, or one turned round).
  bool AppendRecordBytes(const QByteArray& bytes, quint32 name, bool step);
  void ForgetAfterFailure(bool undo);

  claProject* mBase = nullptr;
  qint64 mWebsiteId = 0;
  std::unique_ptr<QFile> mFile;
  // Steps leave at the front (size limit) and at the back (redo tail cut): a deque keeps
  // both ends cheap however long the journal is.
  std::deque<Entry> mEntries;
  qint64 mPos = -1;
  quint64 mEnd = 0;          // end of the last record
  quint64 mWrittenEnd = 0;   // bytes before this offset are in the file; [mWrittenEnd, mEnd) is mPending
  QByteArray mPending;       // also holds the record being built, past mEnd, until it is committed
  // The distinct step names met so far; index 0 is the empty name. Compacted to the names of the
  // live steps once it has doubled since the last time, so a long run cannot grow it without end.
  std::vector<QString> mNames{QString()};
  quint32 mLastName = 0;
  size_t mNamesCompactAt = 64;
  QString mBlockKey;
  // ChangeProperty1 built the head of a "PROPERTY" record and the entry before the change past the
  // committed pending bytes; ChangeProperty2 completes it.
  bool mBlockPending = false;
  bool mUndoLock = false;
  bool mWriting = false;
  QByteArray mOldText;
  qint64 mOldTextSelStart = 0;
  qint64 mOldTextSelLength = 0;
  // The old side of the text record written last, for UpdateText2.
  QByteArray mLastText;
  qint64 mLastTextSelStart = 0;
  qint64 mLastTextSelLength = 0;
  qint64 mLastTextItem = -1;
  quint64 mLastTextChange = 0;
  quint64 mChangeCount = 0;
  bool mStepBroken = false;       // a record of the open step was lost: the step is not recorded
  bool mFailureTold = false;      // a write failure has been told; cleared by the next good record
  qint64 mSizeLimit = kDefaultSizeLimit;
  bool mFittedOutside = false;     // see FramesFittedOutside
  // FitIntoStep: records are appended behind the redo tail instead of cutting it.
  bool mAppendPastTail = false;
  bool mDropTold = false;         // the owner has been told that old steps went for the size limit
  qint64 mStepCount = 0;
};

// Marks the journal as writing for a scope and puts the mark back as it was on every way out, so
// a failure can never leave recording switched off for the rest of the run, and a scope inside a
// replay (the fit after it) does not switch recording on before the replay ends.
class claUndoWritingScope {
 public:
  explicit claUndoWritingScope(claUndoManager& journal) : mJournal(journal), mWas(journal.Writing()) {
    mJournal.SetWriting(true);
  }
  ~claUndoWritingScope() { mJournal.SetWriting(mWas); }
  claUndoWritingScope(const claUndoWritingScope&) = delete;
  claUndoWritingScope& operator=(const claUndoWritingScope&) = delete;

 private:
  claUndoManager& mJournal;
  bool mWas;
};
