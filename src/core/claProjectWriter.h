#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

class claBinaryStream;
class claProject;

// Writes a project file a piece at a time, so that the main thread can serve its events between
// pieces: the head (the file's header, the preview, the information, the project record and the
// page count), then one page, template page or area template a piece, the text styles with the
// media count, and one media entry a piece (at most kMediaPiece of its bytes a piece).
//
// The pieces are the very writes of a save in one go, in its order, so the bytes are the same
// however the pieces are spread over time, provided the project does not change in between: that
// is the caller's to check (claAutosave restarts then). Between pieces the writer holds no
// reference into the model but positions, the media keys it took with the media count and the
// bytes of the entry it is writing (shared, never copied).
class claProjectWriter {
 public:
  static constexpr qint64 kMediaPiece = 4 << 20;
  // `header`: the file's header comes first (a whole file, claProjectFile::Write); without it the
  // body alone (claProject::Save).
  claProjectWriter(claProject& project, claBinaryStream& stream, bool design, bool header);

  // Writes the next piece. False once nothing is left, or once the project's CancelSave stopped
  // the write (the caller must then not keep what was written). Errors pass to the caller.
  bool WriteNext();
  bool Done() const { return mPhase == Phase::Done; }
  // The pieces written so far.
  qint64 Pieces() const { return mPieces; }

 private:
  enum class Phase { Head, Pages, TemplatePages, TemplateAreas, Styles, Media, Done };
  bool Stopped();

  claProject& mProject;
  claBinaryStream& mStream;
  bool mDesign;
  bool mHeader;
  Phase mPhase = Phase::Head;
  size_t mNext = 1;  // the next element of the current list (lists start at 1)
  size_t mEnd = 0;   // one past the last element, as counted in the file
  QList<qint64> mMediaKeys;
  QByteArray mMediaBytes;  // the entry being written, from mMediaAt on; -1: none begun
  qint64 mMediaAt = -1;
  qint64 mPieces = 0;
};
