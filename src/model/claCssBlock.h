#pragma once

#include "StringUtils.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

// A CSS block written straight into the buffer of the string it goes to: every item of a site
// writes a block of a dozen declarations (its place, size, padding, background and border), each
// of a few words and numbers. Literal pieces are copied with their length known where they are
// written, numbers are written in place, and the string is told its size once, when the block
// ends; until then it holds room rather than text, and is not to be read.
class claCssBlock {
 public:
  // Appends to `out`.
  explicit claCssBlock(QString& out) : claCssBlock(out, out.size()) {}
  // Writes `out` anew: what it held goes.
  enum Anew { kAnew };
  claCssBlock(QString& out, Anew) : claCssBlock(out, 0) {}
  ~claCssBlock() { mOut.resize(mAt - mBegin); }
  claCssBlock(const claCssBlock&) = delete;
  claCssBlock& operator=(const claCssBlock&) = delete;

  // A string literal, whose last character is its terminating zero (a buffer of characters goes
  // with its length to the call below).
  template <qsizetype N>
  void Put(const char16_t (&literal)[N]) {
    Put(literal, N - 1);
  }
  void Put(QStringView text) { Put(text.utf16(), text.size()); }
  void Put(const char16_t* text, qsizetype size) {
    if (size > mEnd - mAt) [[unlikely]]
      Grow(size);
    std::memcpy(mAt, text, size_t(size) * sizeof(char16_t));
    mAt += size;
  }
  // The decimal text of `value`, as QString::number writes it.
  void PutNumber(qint64 value) {
    if (kMaxDigits > mEnd - mAt) [[unlikely]]
      Grow(kMaxDigits);
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    if (value < 0) *mAt++ = u'-';
    mAt += StringUtils::DigitCount(magnitude);
    StringUtils::PutDigitsBefore(mAt, magnitude);
  }
  // `value` and "px".
  void PutPx(qint64 value) {
    PutNumber(value);
    Put(u"px");
  }

  // The length of the block written so far.
  qsizetype Size() const { return (mAt - mBegin) - mStart; }
  // Takes back the last character of the block when it is `c`.
  void DropLast(char16_t c) {
    if (Size() > 0 && mAt[-1] == c) --mAt;
  }

 private:
  static constexpr qsizetype kRoom = 480;      // what an item's block takes, with room to spare
  static constexpr qsizetype kMaxDigits = 20;  // a minus and 19 digits

  claCssBlock(QString& out, qsizetype start) : mOut(out), mStart(start) { Open(start, kRoom); }

  // The string holding `used` characters of text and at least `room` more to write into. What
  // lies past them is room, whatever it holds.
  void Open(qsizetype used, qsizetype room) {
    if (mOut.capacity() < used + room) {
      mOut.resize(used);  // only the text moves to the larger buffer
      mOut.reserve(std::max(used + room, 2 * mOut.capacity()));
    }
    mOut.resize(mOut.capacity());
    mBegin = reinterpret_cast<char16_t*>(mOut.data());
    mAt = mBegin + used;
    mEnd = mBegin + mOut.size();
  }
  void Grow(qsizetype room) { Open(mAt - mBegin, room); }

  QString& mOut;
  const qsizetype mStart;
  char16_t* mBegin = nullptr;
  char16_t* mAt = nullptr;
  char16_t* mEnd = nullptr;
};
