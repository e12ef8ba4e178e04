#pragma once

#include "claValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class claDynamicVariables;

// The undo journal of one project. Every edit through claDynamicVariables::SetValue lands here as
// one "PROPERTY" record: the owner's identity, the key, the entry before and the entry after.
//
// This class keeps the journal in memory; the file-backed journal with named steps and replay
// derives from it and keeps these two entry points.
class claUndoManager {
 public:
  claUndoManager();
  virtual ~claUndoManager();

  // Captures the entry of exactly `key` before a change. `before` only sizes the capture.
  virtual void ChangeProperty1(const claDynamicVariables& store, QStringView key, const claValue& before);
  // Completes the record with the entry as it is after the change.
  virtual void ChangeProperty2(const claDynamicVariables& store, QStringView key, const claValue& after);

  // Opens a new named step: the edits journaled afterwards belong to it until the next call.
  // The file-backed journal writes the step boundary; this one keeps the names only.
  virtual void StopStep(const QString& name);
  const QStringList& StepNames() const { return mStepNames; }

  // Set while a step is replayed or a record written: edits made then are not recorded.
  bool Writing() const { return mWriting; }
  void SetWriting(bool writing) { mWriting = writing; }

  // The journal's bytes and the number of records written so far.
  const QByteArray& JournalBytes() const { return mJournal; }
  int RecordCount() const { return mRecordCount; }

 protected:
  // Starts a record of the given kind; the record's fields follow in the journal stream.
  virtual void SavePosition(const QByteArray& kind);
  QByteArray& Journal() { return mJournal; }

 private:
  bool mWriting = false;
  QByteArray mBlock;  // the entry captured by ChangeProperty1
  QByteArray mJournal;
  int mRecordCount = 0;
  QStringList mStepNames;
};
