#pragma once

#include <QtGlobal>
#include <optional>
#include <vector>

class claBinaryStream;
class claProject;

// How a project's pages are read from its file.
enum class claPageReading {
  Automatic,  // on several threads when the project is large enough to gain from it
  OneThread,  // page after page on the reading thread
  Threads,    // on several threads whenever the records allow it, whatever the project's size
};

// The page records of a project file, read on several threads.
//
// A page record holds its page alone: its settings, areas, items and snippets, written one after
// the other with no length in front. The reading thread scans the records for where each starts,
// a window of about a megabyte at a time, takes the window's bytes out of the stream and queues
// them for readers on the threads of claThreadBudget, which read its pages each into objects of
// their own while the next window is scanned (with the queue full, or no thread to be had, the
// reading thread reads a window itself); the pages go to the project in page order. The links between pages (parents,
// loops) are resolved after, on the reading thread, as ever. Only the windows in flight are held
// beside the stream's buffer, and their number is bounded.
//
// What the page readers share: of the project, only what they read and nobody writes while the
// pages are read (the format version, ReadingFile, the open-old-font switch); the
// record bytes, read only; and process-wide tables made to be shared between threads (key names
// and kind tables under their own locks, the shape catalogue under its lock, the page-tree write
// counter, an atomic). No reader writes the project. A window's bytes reach its reader through
// the queue's lock, and its pages come back through the readers' join.
//
// The result is the one-thread read's, object for object: so records that would make a page read
// change the project are left to that read. An area or item record without an id of its own draws
// one from the project's counter, in the order the records come; a design's records take design
// values; an active variant set changes what a reader sees of a record. Each sends the whole page
// list to the one-thread read, as does any record the scan cannot follow or a page read that fails
// or ends elsewhere than the scan found. The stream then goes back to where the pages start
// (claBinaryStream::Rewind; a sequential device, which cannot, is never read on threads), and the
// one-thread read reports the first error of a damaged file, with its place, exactly as it always
// did.
class claPageRecords {
 public:
  struct Layout {
    // Where each record starts, from the first record's start, and where the last one ends.
    std::vector<qint64> starts;
    // Whether every area and item record gives itself an id other than 0.
    bool ownIds = true;
  };
  // The layout of the `count` page records that come next in `stream`, written in format
  // `fileVersion`, as Read's scan finds it window by window; none when the stream holds fewer or
  // something the page reader would refuse. Reads ahead into the stream's buffer (never more than
  // the stream holds) and leaves its position where it was.
  static std::optional<Layout> Scan(claBinaryStream& stream, qint32 count, qint64 fileVersion);

  // Reads `count` page records from `stream` into the end of `project.Page` on several threads and
  // answers true; or answers false with the stream back where it was and the project as it was, for
  // the one-thread read to follow (see above). The project is being read (ReadingFile) and not as a
  // design. Throws only when the stream cannot be read again from where the pages start.
  static bool Read(claBinaryStream& stream, claProject& project, qint32 count);

  // Whether `count` pages are worth the threads under `reading`.
  static bool WorthThreads(claPageReading reading, qint32 count);
};
