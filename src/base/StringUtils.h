#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>

// Text helpers without state. Positions are 1-based UTF-16 positions of QString (so callers can
// hand them to QString::mid/left after subtracting 1); 0 means "not found".
namespace StringUtils {

// True when `text` begins with `prefix`, letters compared without regard to case.
bool StartsWith(const QString& text, const QString& prefix);

// Position of the last occurrence of `find` in `text` that ends at or before position `start`;
// `start` -1 searches the whole text. 0 when there is none, when `find` is empty, or when
// `start` lies before the text; a `start` past the end counts as the end.
qsizetype InStrReverse(qsizetype start, const QString& text, const QString& find);

// The characters of `text` in reverse order. A surrogate pair is one character and stays whole,
// so the result is valid text again.
QString Reverse(const QString& text);

// The count of decimal digits of `magnitude`.
inline int DigitCount(quint64 magnitude) {
  int digits = 1;
  for (quint64 limit = 10; digits < 20 && magnitude >= limit; limit *= 10) ++digits;
  return digits;
}

// Writes the decimal digits of `magnitude` so that they end just before `end`, two a step from the
// last, and answers where they start: generated CSS puts several numbers into every block of a
// page, and the general conversion's base and locale handling cost more than the digits.
inline char16_t* PutDigitsBefore(char16_t* end, quint64 magnitude) {
  while (magnitude >= 100) {
    const unsigned pair = unsigned(magnitude % 100);
    magnitude /= 100;
    *--end = char16_t(u'0' + pair % 10);
    *--end = char16_t(u'0' + pair / 10);
  }
  if (magnitude >= 10) {
    *--end = char16_t(u'0' + magnitude % 10);
    *--end = char16_t(u'0' + magnitude / 10);
  } else {
    *--end = char16_t(u'0' + magnitude);
  }
  return end;
}

// Writes the decimal text of `value` (as QString::number writes it) at the end of `digits` and
// answers where it starts.
inline int DecimalDigits(qint64 value, char16_t (&digits)[20]) {
  const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
  char16_t* at = PutDigitsBefore(digits + 20, magnitude);
  if (value < 0) *--at = u'-';
  return int(at - digits);
}

// The decimal text of a number on the stack, for a piece of a longer text.
class Digits {
 public:
  explicit Digits(qint64 value) : mAt(DecimalDigits(value, mText)) {}
  QStringView View() const { return QStringView(mText + mAt, mText + 20); }

 private:
  char16_t mText[20];
  int mAt;
};

// Appends the decimal text of `value` without a string of its own.
inline void AppendNumber(QString& out, qint64 value) { out.append(Digits(value).View()); }

// The decimal text of `value`, made in one allocation.
inline QString Number(qint64 value) { return Digits(value).View().toString(); }

// A string literal as a view with its length as written: a literal turned into a view at run time
// is first measured character by character, which markup written for every item of a site (a
// list of pieces) then does for each of its pieces.
template <qsizetype N>
constexpr QStringView Piece(const char16_t (&literal)[N]) {
  return QStringView(literal, N - 1);
}

// Pieces of text gathered on the stack and appended to `out` in one go when the buffer is full or
// the writer ends: a CSS line of a few words and numbers, written for every item of a site, then
// costs one append instead of one per piece.
class PieceWriter {
 public:
  explicit PieceWriter(QString& out) : mOut(out) {}
  ~PieceWriter() { Flush(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  void Put(QStringView text) {
    if (mSize + text.size() > kSize) {
      Flush();
      if (text.size() > kSize) {
        mOut.append(text);
        return;
      }
    }
    std::copy(text.utf16(), text.utf16() + text.size(), mText + mSize);
    mSize += text.size();
  }
  void PutNumber(qint64 value) { Put(Digits(value).View()); }
  void Flush() {
    if (mSize > 0) mOut.append(reinterpret_cast<const QChar*>(mText), mSize);
    mSize = 0;
  }

 private:
  static constexpr qsizetype kSize = 160;
  QString& mOut;
  char16_t mText[kSize];
  qsizetype mSize = 0;
};

}  // namespace StringUtils
