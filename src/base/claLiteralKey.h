#pragma once

#include <QString>
#include <QStringView>

// A key whose text stays as it is for as long as the program runs: a string literal, or an array
// declared constexpr. Only the compiler makes one (the constructor runs while the code compiles,
// and it reads the text, which no buffer the program can write allows), so a store that remembered
// a key's name by where its text lies needs no look at the text to trust it: the text there is
// still the same.
class claLiteralKey {
 public:
  template <qsizetype N>
  consteval claLiteralKey(const char16_t (&text)[N]) : mText(text), mSize(N - 1) {
    // A failed check here fails the build: consteval code that throws is no constant.
    if (N > 0xffff) throw "a key literal is shorter than 65535 characters";
    if (text[N - 1] != u'\0') throw "a key literal ends with its null";
    for (qsizetype i = 0; i + 1 < N; ++i)
      if (text[i] == u'\0') throw "a key literal holds no null before its end";
  }
  const char16_t* Text() const { return mText; }
  qsizetype Size() const { return mSize; }
  QStringView View() const { return QStringView(mText, mSize); }

 private:
  const char16_t* mText;
  qsizetype mSize;
};

// A literal key behind a prefix, which is empty for most owners: a part names its settings so, and
// one without a prefix then reads them as fast as its literals. With a prefix it is the joined text.
class claPrefixedKey {
 public:
  claPrefixedKey(const QString& prefix, claLiteralKey name)
      : mName(name), mJoined(prefix.isEmpty() ? QString() : prefix + name.View()) {}
  bool IsLiteral() const { return mJoined.isNull(); }
  claLiteralKey Literal() const { return mName; }  // the whole key when IsLiteral()
  QStringView View() const { return IsLiteral() ? mName.View() : QStringView(mJoined); }
  operator QStringView() const { return View(); }
  operator QString() const {
    return IsLiteral() ? QString::fromRawData(reinterpret_cast<const QChar*>(mName.Text()), mName.Size()) : mJoined;
  }

 private:
  claLiteralKey mName;
  QString mJoined;  // null without a prefix
};
