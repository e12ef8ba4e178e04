/*
 * Lays a label's text out as the lines to draw. Wrap passes the text through PageBlanks and hands
 * it to Break, which takes the words one by one and fills each line greedily, asking the caller's
 * test about every longer candidate. Candidates and finished lines both go through Shown, so a
 * line ending in a soft hyphen is tested with the visible hyphen's width.
 */
#include "claLabelLines.h"

#include "claLineBreaks.h"

#include <QTextBoundaryFinder>

namespace {
// What a line shows: a soft hyphen at its end is drawn as a hyphen, one inside it is not drawn.
QString Shown(const QString& line) {
  if (line.endsWith(QChar(claLineBreaks::kSoftHyphen))) return line.chopped(1) + u'-';
  return line;
}
}  // namespace

QString claLabelLines::PageBlanks(const QString& text, Start start) {
  QString out = text;
  bool ordinaryBlankBefore = false;
  for (qsizetype i = 0; i < out.size(); ++i) {
    if (out[i] != u' ') {
      ordinaryBlankBefore = false;
      continue;
    }
    // Blanks in a run alternate: three between two words become ordinary, no-break, ordinary,
    // while three at Start::Label become no-break, ordinary, no-break.
    const bool fixed = (i == 0 && start == Start::Label) || ordinaryBlankBefore;
    if (fixed) out[i] = QChar(0x00A0);
    ordinaryBlankBefore = !fixed;
  }
  return out;
}

bool claLabelLines::Collapses(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

QStringList claLabelLines::Words(const QString& pageText) {
  QStringList words;
  qsizetype from = -1;
  // The index runs one past the last character, which counts as a blank there, so a word that ends
  // the text is still added.
  for (qsizetype i = 0; i <= pageText.size(); ++i) {
    const bool blank = i == pageText.size() || Collapses(pageText[i]);
    if (blank && from >= 0) {
      words << pageText.mid(from, i - from);
      from = -1;
    } else if (!blank && from < 0) {
      from = i;
    }
  }
  return words;
}

QStringList claLabelLines::Break(const QString& pageText, const std::function<bool(const QString&)>& fit) {
  const auto fits = [&](const QString& line) { return fit(Shown(line)); };
  QStringList lines;
  QString line;
  const auto close = [&] {
    lines << Shown(line);
    line.clear();
  };
  for (const QString& word : Words(pageText)) {
    std::vector<qsizetype> ends = claLineBreaks::Inside(word);
    ends.push_back(word.size());
    qsizetype from = 0;
    for (const qsizetype end : ends) {
      const QString piece = word.mid(from, end - from);
      // Only a word's first piece is parted from the line by a blank; later pieces follow the one
      // before directly.
      const QString joint = from == 0 && !line.isEmpty() ? QStringLiteral(" ") : QString();
      from = end;
      if (!line.isEmpty() && fits(line + joint + piece)) {
        line += joint + piece;
        continue;
      }
      if (!line.isEmpty()) close();
      if (fits(piece)) {
        line = piece;
        continue;
      }
      // No line holds the piece: it breaks between two characters (graphemes), as late as fits.
      QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
      qsizetype at = 0;
      for (qsizetype to = characters.toNextBoundary(); to > 0; to = characters.toNextBoundary()) {
        const QString character = piece.mid(at, to - at);
        at = to;
        // An empty line takes its character even if that is too wide, so no line stays empty. The
        // last line stays open for the next piece.
        if (!line.isEmpty() && !fits(line + character)) close();
        line += character;
      }
    }
  }
  // Text that is empty or all collapsing blanks has no words and still gives one empty line.
  if (!line.isEmpty() || lines.isEmpty()) close();
  return lines;
}

std::vector<claLabelLines::Line> claLabelLines::Wrap(const QString& text, double width, const Measure& measure,
                                                     Start start) {
  // The page's lines fit within a sixty-fourth of a pixel; doubles measured here differ below that.
  constexpr double kSlack = 1e-6;
  std::vector<Line> lines;
  for (const QString& line : Break(PageBlanks(text, start), [&](const QString& shown) { return measure(shown) <= width + kSlack; }))
    lines.push_back({line, measure(line)});
  return lines;
}
