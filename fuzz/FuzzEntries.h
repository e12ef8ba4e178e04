#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

// Every reader that takes bytes from outside the program, as one call per input. The fuzz targets
// and the replay test call these same functions, so an input that once broke a reader keeps
// being checked in the ordinary build.
//
// A reader refusing damaged bytes through the program's own exceptions is an expected outcome:
// RunFuzzInput swallows those. Anything else that escapes (another exception, a reader that loses
// what it read on the way back out) is a fault; sanitizers stop the process on memory faults and
// undefined behaviour.
//
// Where a reader has modes, the first byte of the input chooses them (see each entry).
namespace claFuzz {

using Entry = void (*)(const QByteArray& bytes);

struct Target {
  const char* name;  // also the folder of its inputs under fuzz/corpus and fuzz/crashes
  Entry entry;
};

// A property record. Flags: bit 0 big-endian, bit 1 design load, bit 2 the store already holds
// the record's keys in the record's order (as an owner's defaults do), bit 3 read through a
// QIODevice. What was read must write out and read back to the same bytes.
void PropertyRecord(const QByteArray& bytes);
// A whole project or design file. A project that was read must save and read back.
void ProjectFile(const QByteArray& bytes);
// The settings file.
void PreferencesFile(const QByteArray& bytes);
// The media section of a project file. Flags: bit 0 the old form of files of format 6 and lower.
void MediaSection(const QByteArray& bytes);
// Items of a space or a whole area record. Flags: bit 0 big-endian (journal order), bit 1 design
// load, bit 2 an area record (claPageArea::Load) instead of an item list (claSpace::LoadItems),
// bit 3 the project reads a file of format 5.
void ItemStream(const QByteArray& bytes);
// One record of the undo journal, in place of a recorded one, then undo, redo and undo again.
void UndoJournal(const QByteArray& bytes);
// A rich text in the run format, as UTF-8 (the clipboard's and the project file's form). Flags:
// bit 0 read into the selection of a text that has characters instead of replacing a whole text.
// What was read must write out and read back to the same characters.
void RunFormat(const QByteArray& bytes);
// The body of a file of format 1 (everything after its header), converted. Flags: bit 0 a design.
// A project that came of it, whole or in part, must save and read back whole.
void VersionOneImport(const QByteArray& bytes);

// The head of a design file as the design chooser reads it. It must answer, never throw.
void DesignHead(const QByteArray& bytes);

const std::vector<Target>& Targets();

// Runs one input; the program's own exceptions are outcomes, not faults.
void RunFuzzInput(Entry entry, const QByteArray& bytes);

// The application object the readers report through, on the offscreen platform, quiet. Once per
// process; the tests have their own.
void StartHost(const QString& dataFolder);

}  // namespace claFuzz
