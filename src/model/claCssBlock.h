#pragma once

#include <QString>
#include <QStringView>
#include <cstring>

// A CSS block gathered on the stack: every item of a site writes a block of a dozen declarations
// (its place, size, padding, background and border), each of a few words and numbers. Literal
// pieces are copied with their length known where they are written, numbers are written in place,
// and the text reaches a string once, when the block is done. A block longer than the buffer goes
// on in a string of its own; the text is the same either way.
class claCssBlock {
 public:
  claCssBlock() = default;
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
    if (size > kSize - mSize) [[unlikely]] {
      Spill();
      if (size > kSize) {
        mMore.append(QStringView(text, size));
        return;
      }
    }
    std::memcpy(mText + mSize, text, size_t(size) * sizeof(char16_t));
    mSize += size;
  }
  // The decimal text of `value`, as QString::number writes it.
  void PutNumber(qint64 value) {
    if (kMaxDigits > kSize - mSize) [[unlikely]]
      Spill();
    quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    if (value < 0) mText[mSize++] = u'-';
    if (magnitude < 10) {
      mText[mSize++] = char16_t(u'0' + magnitude);
      return;
    }
    qsizetype digits = 2;
    for (quint64 limit = 100; digits < 20 && magnitude >= limit; limit *= 10) ++digits;
    // Two digits a step, from the last.
    char16_t* at = mText + mSize + digits;
    while (magnitude >= 100) {
      const unsigned pair = unsigned(magnitude % 100);
      magnitude /= 100;
      *--at = char16_t(u'0' + pair % 10);
      *--at = char16_t(u'0' + pair / 10);
    }
    if (magnitude >= 10) {
      *--at = char16_t(u'0' + magnitude % 10);
      *--at = char16_t(u'0' + magnitude / 10);
    } else {
      *--at = char16_t(u'0' + magnitude);
    }
    mSize += digits;
  }
  // `value` and "px".
  void PutPx(qint64 value) {
    PutNumber(value);
    Put(u"px");
  }

  qsizetype Size() const { return mMore.size() + mSize; }
  // The text gathered, appended to `out`.
  void AppendTo(QString& out) const {
    if (!mMore.isEmpty()) out.append(mMore);
    out.append(reinterpret_cast<const QChar*>(mText), mSize);
  }
  // `out` holding the text gathered and nothing else; its buffer is kept where it is its own.
  void AssignTo(QString& out) const {
    out.resize(0);
    AppendTo(out);
  }

 private:
  static constexpr qsizetype kSize = 480;
  static constexpr qsizetype kMaxDigits = 20;  // a minus and 19 digits
  void Spill() {
    mMore.append(reinterpret_cast<const QChar*>(mText), mSize);
    mSize = 0;
  }

  char16_t mText[kSize];
  qsizetype mSize = 0;
  QString mMore;  // what the buffer held before it filled up, in order
};
