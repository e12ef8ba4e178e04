#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class claStyle;

// The runs of a rich text as the page export reads them: all characters in one string, and the
// pieces into which equal neighbours join (never across a line end), each a stretch of that string
// with the interned format of its first run. A long text has thousands of runs scattered over the
// heap; the export walks this instead, from start to end, and finds a piece's look by its number.
//
// Made from the runs when first needed and kept while they stand as they were: the same run objects
// in the same order, no text set since and no run's store written since (the text's counters say
// so), and the same format table. Checking that reads one array from start to end; the runs
// themselves, scattered over the heap, are not visited.
struct claStyledTextPieces {
  struct Piece {
    claStyle* run;      // the first run: the format of all of them, read only for a format's first piece
    qsizetype begin;    // into text
    qsizetype size;     // characters
    qint32 format;      // in the text's format table; -1 for a run shown in another style
    bool endsParagraph;    // the text ends with CR
    bool endsInCharacter;  // neither with a blank nor with CR: a piece after it goes on in the same line
  };

  QString text;
  std::vector<Piece> pieces;

  // What they were made from.
  std::vector<const claStyle*> runs;  // runs 1 to n
  quint64 runStamp = 0;
  quint64 runWrites = 0;  // writes to the runs' stores
  quint32 formatSerial = 0;

  QStringView TextOf(const Piece& piece) const { return QStringView(text).mid(piece.begin, piece.size); }
};
