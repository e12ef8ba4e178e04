#pragma once

#include <QtGlobal>

class winDocument;

// What a document window asks of the program's autosave. The manager lives in the application
// layer above the windows; it installs itself here (winDocument::SetAutosave) for the program run.
// Every call comes on the main thread.
class claDocumentAutosave {
 public:
  virtual ~claDocumentAutosave() = default;
  // A fresh id for a window that opens: used by no open window and by no copy on disk.
  virtual qint64 NewAutosaveId() = 0;
  // The autosave period in milliseconds; 0 while autosave is off.
  virtual int AutosavePeriod() const = 0;
  // Records the window and starts writing its copy from a snapshot taken now. True when the
  // snapshot was taken and the write started; false when no copy is written this time (the writer
  // is busy, or the copy cannot be made), so the caller keeps the window's change flag.
  virtual bool Save(winDocument& window) = 0;
  // Writes the window's copy whole before it returns (a copy of another window still being made
  // is finished first): true when the copy is on the disk. For the moments before the program
  // hands work to a part that may end the process.
  virtual bool SaveNow(winDocument& window) = 0;
  // The close guard: true when the close must be refused because the window's copy is being
  // written; the write is then stopped and the close is asked again once it has stopped.
  virtual bool CancelQuit(winDocument& window) = 0;
  // The window has closed: stops its write and drops its entry (not the entry of a window whose
  // copy KeepForNextStart kept).
  virtual void RemoveWindow(winDocument& window) = 0;
  // Whether the desktop session is ending the program (a logout, a shutdown): nobody answers a
  // question any more, and what is not saved is kept for the next start instead of asked about.
  virtual bool SessionEnding() const { return false; }
  // Writes the window's copy whole unless the copy on the disk already holds its changes, and
  // keeps it listed when the window closes, so that the next start opens it again. True when
  // the copy is on the disk.
  virtual bool KeepForNextStart(winDocument& window) { return SaveNow(window); }
};
