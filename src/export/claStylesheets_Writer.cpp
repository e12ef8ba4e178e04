#include "claStylesheets_Registry.h"

#include "claTextFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The stylesheet's text kernels: the count of a block's line breaks, the MD5 of a block that names
// it, and the writing of the rules as text and as the bytes of the style file.

namespace {
qsizetype CountLineBreaks(QStringView text) {
  const char16_t* s = text.utf16();
  const qsizetype n = text.size();
  qsizetype count = 0, i = 0;
#if defined(__SSE2__)
  // Counted per lane (a match is -1), added up before a lane could overflow and at the end.
  const __m128i lf = _mm_set1_epi16(u'\n');
  __m128i lanes = _mm_setzero_si128();
  int pending = 0;
  const auto flush = [&] {
    alignas(16) quint16 part[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(part), lanes);
    for (const quint16 p : part) count += p;
    lanes = _mm_setzero_si128();
    pending = 0;
  };
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(x, lf));
    if (++pending == 65535) flush();
  }
  flush();
#endif
  for (; i < n; ++i) count += s[i] == u'\n' ? 1 : 0;
  return count;
}
}  // namespace


namespace {
// MD5 (RFC 1321) in one call over bytes at hand: a block's name is made from its digest, and every
// new block of a page is hashed, most of them a few hundred bytes long, where a general digest
// object's set-up and finishing cost as much as the rounds.
class Md5 {
 public:
  static void Digest(const char* data, size_t size, quint8 out[16]) {
    Md5 md5;
    const auto* bytes = reinterpret_cast<const quint8*>(data);
    const size_t whole = size / 64;
    for (size_t k = 0; k < whole; ++k) md5.Block(bytes + k * 64);
    quint8 tail[128] = {};
    const size_t rest = size - whole * 64;
    if (rest) std::memcpy(tail, bytes + whole * 64, rest);
    md5.Finish(tail, rest, size, out);
  }

  // The digest of UTF-16 text as UTF-8 where every character is ASCII, each block narrowed as it
  // is read rather than the whole text first copied: the narrowing, and the count of the text's
  // line breaks that the stylesheet's size needs, then run beside the rounds, which wait on their
  // own chain of steps. False, and no digest, where a character is not ASCII.
  static bool DigestAscii(const char16_t* text, size_t size, quint8 out[16], qsizetype& lineBreaks) {
    Md5 md5;
    alignas(16) quint8 block[64];
    size_t i = 0;
    lineBreaks = 0;
    for (; i + 64 <= size; i += 64) {
      if (!Narrow(text + i, 64, block, lineBreaks)) return false;
      md5.Block(block);
    }
    quint8 tail[128] = {};
    const size_t rest = size - i;
    if (!Narrow(text + i, rest, tail, lineBreaks)) return false;
    md5.Finish(tail, rest, size, out);
    return true;
  }

 private:
  // Writes the `size` characters (at most 64) as bytes and adds their line breaks to `lineBreaks`;
  // false where one of them is not ASCII.
  static bool Narrow(const char16_t* s, size_t size, quint8* out, qsizetype& lineBreaks) {
    size_t i = 0;
    char16_t seen = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    __m128i wide = _mm_setzero_si128();
    __m128i breaks = _mm_setzero_si128();  // a byte a character, less one per line break
    for (; i + 16 <= size; i += 16) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
      wide = _mm_or_si128(wide, _mm_or_si128(lo, hi));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
      breaks = _mm_add_epi8(breaks, _mm_packs_epi16(_mm_cmpeq_epi16(lo, lf), _mm_cmpeq_epi16(hi, lf)));
    }
    for (; i + 8 <= size; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      wide = _mm_or_si128(wide, x);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(x, x));
      breaks = _mm_add_epi8(breaks, _mm_packs_epi16(_mm_cmpeq_epi16(x, lf), _mm_setzero_si128()));
    }
    // At most five steps: no byte has counted down past -5. Their sum, each byte negated.
    const __m128i counted = _mm_sad_epu8(_mm_sub_epi8(_mm_setzero_si128(), breaks), _mm_setzero_si128());
    lineBreaks += qsizetype(_mm_cvtsi128_si32(counted)) + qsizetype(_mm_cvtsi128_si32(_mm_srli_si128(counted, 8)));
    const __m128i high = _mm_and_si128(wide, _mm_set1_epi16(qint16(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    for (; i < size; ++i) {
      seen |= s[i];
      out[i] = quint8(s[i]);
      lineBreaks += s[i] == u'\n' ? 1 : 0;
    }
    return seen < 0x80;
  }

  // The last `rest` bytes of a message of `size` bytes lie at the start of `tail` (128 bytes, the
  // rest zero): the 0x80 mark and the length in bits follow, in one block or two.
  void Finish(quint8* tail, size_t rest, size_t size, quint8 out[16]) {
    tail[rest] = 0x80;
    const size_t tailSize = rest < 56 ? 64 : 128;
    qToLittleEndian(quint64(size) * 8, tail + tailSize - 8);
    Block(tail);
    if (tailSize == 128) Block(tail + 64);
    // The words' bytes, low byte first, are the digest.
    qToLittleEndian(a, out);
    qToLittleEndian(b, out + 4);
    qToLittleEndian(c, out + 8);
    qToLittleEndian(d, out + 12);
  }

  static quint32 Rotate(quint32 x, int by) { return (x << by) | (x >> (32 - by)); }
  static quint32 Word(const quint8* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
  }
  void Block(const quint8* p) {
    quint32 x[16];
    for (int k = 0; k < 16; ++k) x[k] = Word(p + 4 * k);
    quint32 A = a, B = b, C = c, D = d;
    // The rounds are one chain of dependent steps: each step adds what does not wait on the step
    // before (the word, the constant, in G the half without `xx`) first, so that fewer operations
    // stand between one step's result and the next. G's two halves share no bit: their sum is
    // their union.
#define SOLVANTO_MD5_STEP(f, w, xx, yy, zz, word, t, s) \
  w += (word) + (t);                                     \
  w += f(xx, yy, zz);                                    \
  w = Rotate(w, s) + xx;
#define SOLVANTO_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define SOLVANTO_MD5_G(x, y, z) (((z) & (x)) + (~(z) & (y)))
#define SOLVANTO_MD5_H(x, y, z) ((x) ^ ((y) ^ (z)))
#define SOLVANTO_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, A, B, C, D, x[0], 0xd76aa478u, 7)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, D, A, B, C, x[1], 0xe8c7b756u, 12)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, C, D, A, B, x[2], 0x242070dbu, 17)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, B, C, D, A, x[3], 0xc1bdceeeu, 22)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, A, B, C, D, x[4], 0xf57c0fafu, 7)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, D, A, B, C, x[5], 0x4787c62au, 12)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, C, D, A, B, x[6], 0xa8304613u, 17)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, B, C, D, A, x[7], 0xfd469501u, 22)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, A, B, C, D, x[8], 0x698098d8u, 7)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, D, A, B, C, x[9], 0x8b44f7afu, 12)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, C, D, A, B, x[10], 0xffff5bb1u, 17)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, B, C, D, A, x[11], 0x895cd7beu, 22)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, A, B, C, D, x[12], 0x6b901122u, 7)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, D, A, B, C, x[13], 0xfd987193u, 12)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, C, D, A, B, x[14], 0xa679438eu, 17)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_F, B, C, D, A, x[15], 0x49b40821u, 22)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, A, B, C, D, x[1], 0xf61e2562u, 5)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, D, A, B, C, x[6], 0xc040b340u, 9)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, C, D, A, B, x[11], 0x265e5a51u, 14)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, B, C, D, A, x[0], 0xe9b6c7aau, 20)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, A, B, C, D, x[5], 0xd62f105du, 5)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, D, A, B, C, x[10], 0x02441453u, 9)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, C, D, A, B, x[15], 0xd8a1e681u, 14)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, B, C, D, A, x[4], 0xe7d3fbc8u, 20)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, A, B, C, D, x[9], 0x21e1cde6u, 5)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, D, A, B, C, x[14], 0xc33707d6u, 9)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, C, D, A, B, x[3], 0xf4d50d87u, 14)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, B, C, D, A, x[8], 0x455a14edu, 20)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, A, B, C, D, x[13], 0xa9e3e905u, 5)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, D, A, B, C, x[2], 0xfcefa3f8u, 9)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, C, D, A, B, x[7], 0x676f02d9u, 14)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_G, B, C, D, A, x[12], 0x8d2a4c8au, 20)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, A, B, C, D, x[5], 0xfffa3942u, 4)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, D, A, B, C, x[8], 0x8771f681u, 11)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, C, D, A, B, x[11], 0x6d9d6122u, 16)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, B, C, D, A, x[14], 0xfde5380cu, 23)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, A, B, C, D, x[1], 0xa4beea44u, 4)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, D, A, B, C, x[4], 0x4bdecfa9u, 11)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, C, D, A, B, x[7], 0xf6bb4b60u, 16)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, B, C, D, A, x[10], 0xbebfbc70u, 23)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, A, B, C, D, x[13], 0x289b7ec6u, 4)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, D, A, B, C, x[0], 0xeaa127fau, 11)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, C, D, A, B, x[3], 0xd4ef3085u, 16)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, B, C, D, A, x[6], 0x04881d05u, 23)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, A, B, C, D, x[9], 0xd9d4d039u, 4)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, D, A, B, C, x[12], 0xe6db99e5u, 11)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, C, D, A, B, x[15], 0x1fa27cf8u, 16)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_H, B, C, D, A, x[2], 0xc4ac5665u, 23)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, A, B, C, D, x[0], 0xf4292244u, 6)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, D, A, B, C, x[7], 0x432aff97u, 10)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, C, D, A, B, x[14], 0xab9423a7u, 15)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, B, C, D, A, x[5], 0xfc93a039u, 21)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, A, B, C, D, x[12], 0x655b59c3u, 6)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, D, A, B, C, x[3], 0x8f0ccc92u, 10)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, C, D, A, B, x[10], 0xffeff47du, 15)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, B, C, D, A, x[1], 0x85845dd1u, 21)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, A, B, C, D, x[8], 0x6fa87e4fu, 6)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, D, A, B, C, x[15], 0xfe2ce6e0u, 10)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, C, D, A, B, x[6], 0xa3014314u, 15)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, B, C, D, A, x[13], 0x4e0811a1u, 21)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, A, B, C, D, x[4], 0xf7537e82u, 6)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, D, A, B, C, x[11], 0xbd3af235u, 10)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, C, D, A, B, x[2], 0x2ad7d2bbu, 15)
    SOLVANTO_MD5_STEP(SOLVANTO_MD5_I, B, C, D, A, x[9], 0xeb86d391u, 21)
#undef SOLVANTO_MD5_STEP
#undef SOLVANTO_MD5_F
#undef SOLVANTO_MD5_G
#undef SOLVANTO_MD5_H
#undef SOLVANTO_MD5_I
    a += A;
    b += B;
    c += C;
    d += D;
  }

  quint32 a = 0x67452301u, b = 0xefcdab89u, c = 0x98badcfeu, d = 0x10325476u;
};
}  // namespace

void claStylesheets::HalvesOf(QStringView text, quint8 halves[8], qsizetype& lineBreaks) {
  // ASCII text (nearly all CSS) is hashed as it is read, so a hash costs no allocation.
  quint8 digest[16];
  if (!Md5::DigestAscii(text.utf16(), size_t(text.size()), digest, lineBreaks)) {
    const QByteArray utf8 = text.toUtf8();
    Md5::Digest(utf8.constData(), size_t(utf8.size()), digest);
    lineBreaks = CountLineBreaks(text);
  }
  // Byte k and byte k + 8, halved; an odd sum is rounded down.
  for (int k = 0; k < 8; ++k) halves[k] = quint8((unsigned(digest[k]) + unsigned(digest[k + 8])) / 2);
}

namespace {
// Writes into a string sized beforehand, so the stylesheet is built in one allocation.
class RuleWriter {
 public:
  explicit RuleWriter(QChar* at) : mAt(at) {}
  QChar* End() const { return mAt; }

  void Put(QStringView text) {
    std::memcpy(static_cast<void*>(mAt), text.data(), size_t(text.size()) * sizeof(QChar));
    mAt += text.size();
  }
  void Put(char16_t c) { *mAt++ = QChar(c); }
  // ".a, .b": the rule's first selector, then each further one.
  void Selector(QStringView name, bool first) {
    if (first)
      Put(u'.');
    else
      Put(u", .");
    Put(name);
  }
  // " {\n\t" + the block with a tab after each line break + "\n}\n"
  void Block(QStringView block) {
    Put(u" {\n\t");
    PutIndented(block);
    Put(u"\n}\n");
  }

  // The block with every line indented by one tab. Rule blocks are short lines of a few dozen
  // characters. The breaks are found 32 characters at a time at places fixed beforehand, and each
  // line is then moved whole, 32 characters at a time, so that the moves of one line do not wait on
  // what was read for the line before; the characters moved beyond a line's break are written again
  // from the next line's start. Near the block's end, where a move could read past it, the lines
  // are moved a chunk at a time from their start. A chunk is moved only where as many characters
  // of the block remain, whose place the output holds.
  void PutIndented(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char16_t* out = reinterpret_cast<char16_t*>(mAt);
    qsizetype i = 0;  // the block's characters before i are written
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(u'\n');
    const auto load = [s](qsizetype at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
    const auto store = [](char16_t* at, __m128i x) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), x); };
    // One bit a character, set at a line break.
    const auto breaks = [lf](__m128i x, __m128i y) {
      return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(x, lf), _mm_cmpeq_epi16(y, lf))));
    };
    const auto move32 = [&](char16_t* to, qsizetype at) {
      store(to, load(at));
      store(to + 8, load(at + 8));
      store(to + 16, load(at + 16));
      store(to + 24, load(at + 24));
    };
    for (qsizetype scanned = 0; scanned + 32 <= n; scanned += 32) {
      unsigned hits = breaks(load(scanned), load(scanned + 8)) | breaks(load(scanned + 16), load(scanned + 24)) << 16;
      for (; hits; hits &= hits - 1) {
        const qsizetype end = scanned + qsizetype(__builtin_ctz(hits)) + 1;  // past the break
        if (end + 32 > n) break;
        for (qsizetype at = i; at < end; at += 32) move32(out + (at - i), at);
        out += end - i;
        *out++ = u'\t';
        i = end;
      }
      if (hits) break;  // the rest is near the end
    }
    while (i + 32 <= n) {
      const __m128i a = load(i), b = load(i + 8), c = load(i + 16), d = load(i + 24);
      store(out, a);
      store(out + 8, b);
      store(out + 16, c);
      store(out + 24, d);
      const unsigned hits = breaks(a, b) | breaks(c, d) << 16;
      if (!hits) {
        i += 32;
        out += 32;
        continue;
      }
      const qsizetype line = qsizetype(__builtin_ctz(hits)) + 1;  // with its break
      out += line;
      *out++ = u'\t';
      i += line;
    }
    while (i + 8 <= n) {
      const __m128i x = load(i);
      store(out, x);
      const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(x, lf));
      if (!hits) {
        i += 8;
        out += 8;
        continue;
      }
      const qsizetype line = qsizetype(__builtin_ctz(unsigned(hits))) / 2 + 1;
      out += line;
      *out++ = u'\t';
      i += line;
    }
#endif
    for (; i < n; ++i) {
      *out++ = s[i];
      if (s[i] == u'\n') *out++ = u'\t';
    }
    mAt = reinterpret_cast<QChar*>(out);
  }

  QChar* mAt;
};

// What RuleWriter writes for a rule: its selectors and its block.
qsizetype SelectorSize(QStringView name, bool first) { return (first ? 1 : 3) + name.size(); }
qsizetype BlockSize(QStringView block, qsizetype lineBreaks) { return 4 + block.size() + lineBreaks + 3; }
}  // namespace

QString claStylesheets::Registry::ExportStyle() const {
  qsizetype size = 0;
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    size += SelectorSize(r->firstSelector->name, true) + BlockSize(r->text, r->lineBreaks);
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) size += SelectorSize(more->name, false);
  }
  for (const claStylesheet& r : mPseudoRules) {
    size += BlockSize(r.Block, CountLineBreaks(r.Block));
    for (qsizetype k = 0; k < r.Name.size(); ++k) size += SelectorSize(r.Name[k], k == 0);
    if (r.Name.isEmpty()) size += SelectorSize(QStringView(), true);
  }
  if (size == 0) return QString();
  QString out(size, Qt::Uninitialized);
  RuleWriter writer(out.data());
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    writer.Selector(r->firstSelector->name, true);
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) writer.Selector(more->name, false);
    writer.Block(r->text);
  }
  for (const claStylesheet& r : mPseudoRules) {
    for (qsizetype k = 0; k < r.Name.size(); ++k) writer.Selector(r.Name[k], k == 0);
    if (r.Name.isEmpty()) writer.Selector(QStringView(), true);
    writer.Block(r.Block);
  }
  Q_ASSERT(writer.End() == out.constData() + out.size());
  return out;
}

namespace {
#if defined(__SSE2__)
// Byte masks of a block: below[k] has its first k bytes set; and a block with CR LF TAB at k.
struct IndentMasks {
  unsigned char below[17][16];
  unsigned char lineEnd[14][16];
  constexpr IndentMasks() : below{}, lineEnd{} {
    for (int k = 0; k <= 16; ++k)
      for (int j = 0; j < k; ++j) below[k][j] = 0xFF;
    for (int k = 0; k < 14; ++k) {
      lineEnd[k][k] = '\r';
      lineEnd[k][k + 1] = '\n';
      lineEnd[k][k + 2] = '\t';
    }
  }
};
constexpr IndentMasks kIndentMasks;
__m128i Mask(const unsigned char (&bytes)[16]) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
#endif

// Writes rules as the bytes of a UTF-8 stylesheet file, line ends CR LF, into room made
// beforehand for their ASCII form. A rule of ASCII without CR, nearly every one, is narrowed as it
// is copied; any other goes through the file's own encoder, as the text RuleWriter makes of it,
// so that its bytes are exactly the file's. Rules begin with a '.' and end with an LF: what one
// becomes never depends on its neighbours.
class RuleBytesWriter {
 public:
  // Room for `bytes` more bytes of ASCII rules; the copies store up to kSlack bytes past them.
  explicit RuleBytesWriter(qsizetype bytes) : mOut(bytes + kSlack, Qt::Uninitialized) {
    mAt = mOut.data();
    mEnd = mAt + mOut.size();
  }

  // The rule's selectors (`first` of them, then `more`, each a name or a NameEntry) and its block.
  template <class Names, class NameOf>
  void Rule(const Names& names, qsizetype count, NameOf nameOf, QStringView block, qsizetype lineBreaks) {
    qsizetype bytes = 5 + block.size() + 2 * lineBreaks + 5;
    for (qsizetype k = 0; k < count; ++k) bytes += SelectorSize(nameOf(names, k), k == 0);
    if (count == 0) bytes += 1;
    Room(bytes);
    char* const start = mAt;
    bool plain = true;
    for (qsizetype k = 0; plain && k < count; ++k) {
      Put(k == 0 ? "." : ", .", k == 0 ? 1 : 3);
      plain = PutPlain(nameOf(names, k));
    }
    if (count == 0) Put(".", 1);
    if (plain) {
      Put(" {\r\n\t", 5);
      plain = PutIndented(block);
      Put("\r\n}\r\n", 5);
    }
    if (plain) return;
    // Anything else is the text of the rule, encoded as the file encodes it.
    mAt = start;
    QString text(bytes, Qt::Uninitialized);
    RuleWriter writer(text.data());
    for (qsizetype k = 0; k < count; ++k) writer.Selector(nameOf(names, k), k == 0);
    if (count == 0) writer.Selector(QStringView(), true);
    writer.Block(block);
    text.truncate(writer.End() - text.constData());
    mOut.truncate(mAt - mOut.constData());
    char16_t pending = 0;
    claTextFile::AppendUtf8(mOut, text, pending, true);
    Q_ASSERT(pending == 0);  // the rule ends with a line end
    const qsizetype fill = mOut.size();
    mOut.resize(std::max(mOut.capacity(), fill + kSlack));
    mAt = mOut.data() + fill;
    mEnd = mOut.data() + mOut.size();
  }

  QByteArray Take() {
    mOut.truncate(mAt - mOut.constData());
    return std::move(mOut);
  }

 private:
  static constexpr qsizetype kSlack = 64;

  void Room(qsizetype bytes) {
    if (mEnd - mAt >= bytes + kSlack) return;
    const qsizetype fill = mAt - mOut.constData();
    mOut.resize(std::max(fill + bytes + kSlack, 2 * mOut.size()));
    mAt = mOut.data() + fill;
    mEnd = mOut.data() + mOut.size();
  }
  void Put(const char* bytes, qsizetype n) {
    std::memcpy(mAt, bytes, size_t(n));
    mAt += n;
  }

  // Copies `text` narrowed when all of it lies below U+0080 and holds no CR and no LF; answers
  // whether it did.
  bool PutPlain(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i odd = _mm_set1_epi16(short(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i bad = _mm_or_si128(_mm_and_si128(x, odd),
                                       _mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) != 0xFFFF) return false;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mAt + i), _mm_packus_epi16(x, x));
    }
#endif
    for (; i < n; ++i) {
      const char16_t c = s[i];
      if (c >= 0x80 || c == u'\r' || c == u'\n') return false;
      mAt[i] = char(c);
    }
    mAt += n;
    return true;
  }

  // Copies `text` narrowed, with a TAB after every line end and every LF as CR LF, when all of it
  // lies below U+0080 and holds no CR; answers whether it did. Sixteen characters are taken at a
  // time, and eight of them stored in one go with their line ends made where they lie: where the
  // next sixteen start never depends on where the line ends lie, so the blocks of a long block do
  // not wait on one another.
  bool PutIndented(QStringView text) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char* out = mAt;
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i odd = _mm_set1_epi16(short(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    // The room holds every line end's three bytes: the sixteen stored at a place lie within it and
    // the slack.
    for (; i + 16 <= n; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
      const __m128i bad = _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), odd),
                                       _mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) != 0xFFFF) return false;
      const __m128i bytes = _mm_packus_epi16(a, b);
      const unsigned breaks =
          unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
      if (!breaks) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
        out += 16;
        continue;
      }
      out = StoreIndented(bytes, breaks & 0xFF, out);
      out = StoreIndented(_mm_srli_si128(bytes, 8), breaks >> 8, out);
    }
    if (i + 8 <= n) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i bad = _mm_or_si128(_mm_and_si128(a, odd), _mm_cmpeq_epi16(a, cr));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, _mm_setzero_si128())) != 0xFFFF) return false;
      const __m128i zero = _mm_setzero_si128();
      const unsigned breaks = unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), zero)));
      out = StoreIndented(_mm_packus_epi16(a, zero), breaks, out);
      i += 8;
    }
#endif
    for (; i < n; ++i) {
      const char16_t c = s[i];
      if (c >= 0x80 || c == u'\r') return false;
      if (c == u'\n') {
        std::memcpy(out, "\r\n\t", 3);
        out += 3;
      } else {
        *out++ = char(c);
      }
    }
    mAt = out;
    return true;
  }

#if defined(__SSE2__)
  static char* StoreIndentedOneByOne(__m128i bytes, unsigned marks, char* out) {
    alignas(16) char narrow[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(narrow), bytes);
    for (int k = 0; k < 8; ++k) {
      if (marks >> k & 1) {
        std::memcpy(out, "\r\n\t", 3);
        out += 3;
      } else {
        *out++ = narrow[k];
      }
    }
    return out;
  }

  // Stores the eight characters in the low bytes of `bytes` at `out` with every LF that `marks`
  // marks (bit k: the k-th) as CR LF TAB, and answers the place after them; sixteen bytes are
  // written. Each line end moves the bytes after its LF on by two places and fills the three.
  // More than four line ends do not fit in a block: then the eight are stored one by one.
  [[gnu::always_inline]] static char* StoreIndented(__m128i bytes, unsigned marks, char* out) {
    const __m128i narrow = bytes;
    const unsigned all = marks;
    int added = 0;
    for (; marks; marks &= marks - 1, added += 2) {
      if (added == 8) return StoreIndentedOneByOne(narrow, all, out);
      const int k = __builtin_ctz(marks) + added;  // the LF's place, past the bytes put in so far
      bytes = _mm_or_si128(_mm_or_si128(_mm_and_si128(Mask(kIndentMasks.below[k]), bytes),
                                        _mm_andnot_si128(Mask(kIndentMasks.below[k + 3]), _mm_slli_si128(bytes, 2))),
                           Mask(kIndentMasks.lineEnd[k]));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return out + 8 + added;
  }
#endif

  QByteArray mOut;
  char* mAt = nullptr;
  char* mEnd = nullptr;
};
}  // namespace

QByteArray claStylesheets::Registry::ExportStyleUtf8() const {
  // The ASCII form's size: the text's, with a CR in front of every LF.
  qsizetype size = 0;
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    size += SelectorSize(r->firstSelector->name, true) + BlockSize(r->text, r->lineBreaks) + 3 + r->lineBreaks;
    if (r->rare)
      for (const NameEntry* more : r->rare->moreSelectors) size += SelectorSize(more->name, false);
  }
  for (const claStylesheet& r : mPseudoRules) {
    const qsizetype lineBreaks = CountLineBreaks(r.Block);
    size += BlockSize(r.Block, lineBreaks) + 3 + lineBreaks;
    for (qsizetype k = 0; k < r.Name.size(); ++k) size += SelectorSize(r.Name[k], k == 0);
    if (r.Name.isEmpty()) size += SelectorSize(QStringView(), true);
  }
  if (size == 0) return QByteArray();
  RuleBytesWriter writer(size);
  for (const TextEntry* r : mRules) {
    if (!r->inBaseMq) continue;
    const qsizetype more = r->rare ? qsizetype(r->rare->moreSelectors.size()) : 0;
    writer.Rule(
        *r, 1 + more,
        [](const TextEntry& entry, qsizetype k) -> QStringView {
          return k == 0 ? QStringView(entry.firstSelector->name) : QStringView(entry.rare->moreSelectors[size_t(k - 1)]->name);
        },
        r->text, r->lineBreaks);
  }
  for (const claStylesheet& r : mPseudoRules)
    writer.Rule(
        r.Name, r.Name.size(), [](const QStringList& names, qsizetype k) { return QStringView(names[k]); }, r.Block,
        CountLineBreaks(r.Block));
  return writer.Take();
}
