#pragma once

#include "claPageRecords.h"

#include <QByteArray>
#include <QString>
#include <memory>

class QImage;
class QIODevice;
class claProject;
class claRecordSnapshot;
struct claPerformProgress;

// Project and design files on disk: the header ("Solvanto Version <version> Document" as a short
// string, then the format version as Int32) and the project's body after it.
//
// Saving goes to a temporary file beside the target that replaces it only once written whole and on
// the disk (claSafeFile), so a failed, cancelled or killed save leaves the old file as it was. Opening reads the whole file into a
// fresh project and hands it over only when every record was read: a damaged file opens nothing
// and is never written to.
class claProjectFile {
 public:
  static constexpr qint32 kFormatVersion = 9;

  enum class SaveResult { Saved, Cancelled, Failed };

  // The header text of files this program writes.
  static QByteArray HeaderText();
  // Whether a file's header text is one of ours, of any version.
  static bool IsHeaderText(const QByteArray& header);
  // The preview picture of a file's head: the program writes a PNG of a few hundred pixels, so
  // only a PNG of at most 16 MB decoded is taken; other bytes are no preview (null), and then
  // `damage` says what libpng found wrong with them (empty for one too large). Any thread.
  static QImage DecodePreview(const QByteArray& bytes, QString* damage = nullptr);

  // Writes header and body to `device`. Errors pass to the caller.
  static void Write(claProject& project, QIODevice& device, bool design);

  // Saves to `path`. An explicit save first removes the media that nothing uses (journaled in the
  // open step); an autosave leaves the library alone. Failed: told through Host().Error with the
  // reason, the old file kept. Cancelled (CancelSave set while writing): nothing told, old file kept.
  static SaveResult Save(claProject& project, const QString& path, bool design, bool explicitSave = true,
                         QString* error = nullptr);

  // The bytes Write would write now, taken without serialising the records: every store is kept
  // frozen (its values shared) and written later, on any thread, by claRecordSnapshot::WriteOut,
  // which then writes exactly what Write would have written at this moment. Main thread (it reads
  // the model and runs the save's own steps, as Write does). Errors pass to the caller.
  static std::unique_ptr<claRecordSnapshot> Snapshot(claProject& project, bool design);

  // Saves bytes that Write made earlier (a snapshot taken on the main thread) the same safe way;
  // Failed is told like Save's.
  static SaveResult SaveBytes(const QByteArray& bytes, const QString& path, QString* error = nullptr);

  // What reading a file gave: a project, or why there is none.
  struct ReadResult {
    std::unique_ptr<claProject> project;
    QString error;        // the text shown to the user; empty when a project was read whole
    qint32 version = 0;   // the file's format version, once read
    // A file of format 1 or lower is converted (claOldImport); a conversion that failed part-way
    // gives what was converted as the project, with `incomplete` set and the reason in `error`.
    // Such a project must never be saved over the file it came from.
    bool incomplete = false;
  };
  // Reads a whole file from `device`; `name` is what messages call it. Tells nothing. `progress`
  // (may be null) follows the conversion of a file of format 1. `reading`: see claProject::Load.
  static ReadResult Read(QIODevice& device, bool design, const QString& name, claPerformProgress* progress = nullptr,
                         claPageReading reading = claPageReading::Automatic);
  // Why `path` cannot be opened as a file at all, told before anything opens it: a folder, a pipe,
  // device or socket (opening a pipe waits for a writer that may never come, and would freeze the
  // thread), a loop of symbolic links, a name that holds bytes which are no text, or nothing
  // there; empty for a regular file or a link to one. Every way into a project asks this first.
  static QString OpenRefusal(const QString& path);
  // Opens `path`; a refusal or failure (an incomplete conversion too) is told through Host().Error
  // and gives null.
  static std::unique_ptr<claProject> Open(const QString& path, bool design);
};
