#include "claTextKernels.h"

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define SOLVANTO_KERNELS_AVX2 1
#include <immintrin.h>
#endif

namespace {
using Path = claTextKernels::Path;

bool IsLineEnd(char16_t c) { return c == u'\n' || c == u'\r'; }

// Whether a character of HTML text is written as itself: in UTF-8 markup (Char = char) only one
// below U+0080 is its own low byte.
template <class Char>
bool StandsForItself(char16_t c) {
  if (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"') return false;
  if constexpr (std::is_same_v<Char, char>) return c < 0x80;
  else return (c & 0xF800) != 0xD800;
}

// The scalar reference: every other path gives exactly what these give.

qsizetype AsciiPrefixScalar(const char16_t* s, qsizetype n, char* out) {
  qsizetype i = 0;
  for (; i < n && s[i] < 0x80; ++i) out[i] = char(s[i]);
  return i;
}

qsizetype NextLineEndScalar(const char16_t* s, qsizetype from, qsizetype n) {
  for (qsizetype i = from; i < n; ++i)
    if (IsLineEnd(s[i])) return i;
  return n;
}

qsizetype CopyUntilLineEndScalar(const char16_t* s, qsizetype from, qsizetype n, char16_t* out) {
  for (qsizetype i = from; i < n; ++i) {
    if (IsLineEnd(s[i])) return i;
    out[i] = s[i];
  }
  return n;
}

qsizetype EncodeAsciiScalar(const char16_t* s, qsizetype from, qsizetype stop, char*& out, bool crlf) {
  char* at = out;
  qsizetype i = from;
  for (; i < stop; ++i) {
    const char16_t c = s[i];
    if (c >= 0x80 || (crlf && c == u'\r')) break;
    if (crlf && c == u'\n') *at++ = '\r';
    *at++ = char(c);
  }
  out = at;
  return i;
}

qsizetype NarrowPlainScalar(const char16_t* s, qsizetype n, char* out, bool lineEnds) {
  char* at = out;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0x80 || c == u'\r') return -1;
    if (c == u'\n') {
      if (!lineEnds) return -1;
      *at++ = '\r';
    }
    *at++ = char(c);
  }
  return qsizetype(at - out);
}

qsizetype NarrowIndentedScalar(const char16_t* s, qsizetype n, char* out) {
  char* at = out;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0x80 || c == u'\r') return -1;
    if (c == u'\n') {
      std::memcpy(at, "\r\n\t", 3);
      at += 3;
    } else {
      *at++ = char(c);
    }
  }
  return qsizetype(at - out);
}

qsizetype CountLineFeedsScalar(const char16_t* s, qsizetype n) {
  qsizetype count = 0;
  for (qsizetype i = 0; i < n; ++i) count += s[i] == u'\n' ? 1 : 0;
  return count;
}

template <class Char>
qsizetype HtmlPlainRunScalar(const char16_t* s, qsizetype from, qsizetype n, Char* out) {
  qsizetype i = from;
  for (; i < n; ++i) {
    const char16_t c = s[i];
    if (!StandsForItself<Char>(c) || (c == u' ' && i > 0 && s[i - 1] == u' ')) break;
    out[i - from] = Char(c);
  }
  return i;
}

constexpr claTextKernels::Table kScalar{
    Path::Scalar,         AsciiPrefixScalar,          NextLineEndScalar,
    CopyUntilLineEndScalar, EncodeAsciiScalar,        NarrowPlainScalar,
    NarrowIndentedScalar, CountLineFeedsScalar,
    HtmlPlainRunScalar<char16_t>, HtmlPlainRunScalar<char>};

#if defined(__SSE2__)
__m128i Load(const char16_t* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }
__m128i LoadBytes(const unsigned char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }
void Store(char* out, __m128i bytes) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes); }
void StoreLow(char* out, __m128i bytes) { _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes); }

qsizetype AsciiPrefixSse2From(const char16_t* s, qsizetype i, qsizetype n, char* out) {
  const __m128i high = _mm_set1_epi16(short(0xFF80));
  for (; i + 16 <= n; i += 16) {
    const __m128i a = Load(s + i), b = Load(s + i + 8);
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
    Store(out + i, _mm_packus_epi16(a, b));
  }
  for (; i < n && s[i] < 0x80; ++i) out[i] = char(s[i]);
  return i;
}

qsizetype AsciiPrefixSse2(const char16_t* s, qsizetype n, char* out) { return AsciiPrefixSse2From(s, 0, n, out); }

// Sixteen at a time while nothing is found, then eight to tell where.
qsizetype NextLineEndSse2(const char16_t* s, qsizetype from, qsizetype n) {
  qsizetype i = from;
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i x = Load(s + i), y = Load(s + i + 8);
    const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi16(y, cr), _mm_cmpeq_epi16(y, lf)));
    if (_mm_movemask_epi8(found)) break;
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i x = Load(s + i);
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)));
    if (hits) return i + qsizetype(__builtin_ctz(unsigned(hits))) / 2;
  }
  return NextLineEndScalar(s, i, n);
}

// A block is stored before it is tested: what lies past the line end is written over later.
qsizetype CopyUntilLineEndSse2(const char16_t* s, qsizetype from, qsizetype n, char16_t* out) {
  qsizetype i = from;
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 8 <= n; i += 8) {
    const __m128i x = Load(s + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)));
    if (hits) return i + qsizetype(__builtin_ctz(unsigned(hits))) / 2;
  }
  return CopyUntilLineEndScalar(s, i, n, out);
}

// Sixteen at a time while every one is below U+0080 and no CR: those are their own bytes, and a
// line end of its own, the usual stop (a line of a page or a stylesheet), is made here without
// leaving the run.
qsizetype EncodeAsciiSse2(const char16_t* s, qsizetype from, qsizetype stop, char*& outAt, bool crlf) {
  char* out = outAt;
  qsizetype i = from;
  const __m128i high7 = _mm_set1_epi16(short(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  while (i + 16 <= stop) {
    const __m128i a = Load(s + i), b = Load(s + i + 8);
    __m128i plainA = _mm_cmpeq_epi16(_mm_and_si128(a, high7), _mm_setzero_si128());
    __m128i plainB = _mm_cmpeq_epi16(_mm_and_si128(b, high7), _mm_setzero_si128());
    if (crlf) {
      plainA = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(a, lf)), plainA);
      plainB = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(b, cr), _mm_cmpeq_epi16(b, lf)), plainB);
    }
    Store(out, _mm_packus_epi16(a, b));
    const unsigned plain = unsigned(_mm_movemask_epi8(_mm_packs_epi16(plainA, plainB)));
    if (plain == 0xFFFF) {
      i += 16;
      out += 16;
      continue;
    }
    const int k = __builtin_ctz(~plain);
    i += k;
    out += k;
    if (crlf && s[i] == u'\n') {
      *out++ = '\r';
      *out++ = '\n';
      ++i;
      continue;
    }
    break;
  }
  outAt = out;
  return EncodeAsciiScalar(s, i, stop, outAt, crlf);
}

// Byte masks of a block: below[k] has its first k bytes set.
struct BlockMasks {
  unsigned char below[17][16];
  constexpr BlockMasks() : below{} {
    for (int k = 0; k <= 16; ++k)
      for (int j = 0; j < k; ++j) below[k][j] = 0xFF;
  }
};
constexpr BlockMasks kBlockMasks;

__m128i Below(int k) { return LoadBytes(kBlockMasks.below[k]); }

// Stores the bytes of `count` characters below U+0080 (at most eight, the low bytes of `bytes`)
// at `out` with a CR in front of each LF that `lineEnds` marks (bit k: the k-th character), and
// answers the place after them; sixteen bytes are written. Each line end moves the bytes from its
// LF on by one place and puts the CR in the place it left, without a step per character.
char* StoreWithLineEnds(__m128i bytes, unsigned lineEnds, int count, char* out) {
  const __m128i cr = _mm_set1_epi8('\r');
  int added = 0;
  for (; lineEnds; lineEnds &= lineEnds - 1, ++added) {
    const int k = __builtin_ctz(lineEnds) + added;  // the LF's place, past the CRs put in so far
    const __m128i before = Below(k), through = Below(k + 1);
    const __m128i kept = _mm_and_si128(before, bytes);
    const __m128i moved = _mm_andnot_si128(through, _mm_slli_si128(bytes, 1));
    bytes = _mm_or_si128(_mm_or_si128(kept, moved), _mm_and_si128(_mm_xor_si128(through, before), cr));
  }
  Store(out, bytes);
  return out + count + added;
}

// Nearly every piece of markup is a text of a few characters: the blocks of a short one overlap,
// so that it is copied without a step per character and without reading past its end. With line
// ends, a block's LFs become CR LF where they lie, and a text's last block is the rest of it,
// moved to its start.
template <bool kLineEnds>
qsizetype NarrowPlainSse2(const char16_t* s, qsizetype n, char* out) {
  const auto withLineEnds = [s, n, out] {
    char* at = out;
    for (qsizetype i = 0; i < n; ++i) {
      if (s[i] == u'\n') *at++ = '\r';
      *at++ = char(s[i]);
    }
    return qsizetype(at - out);
  };
  const __m128i high = _mm_set1_epi16(short(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  const __m128i zero = _mm_setzero_si128();
  // What the characters of two blocks hold: -1 when one is for the encoder to see, 1 when there is
  // an LF to turn into CR LF, else 0. A character at or above U+0080 shows in the two blocks' OR.
  const auto look = [&](__m128i a, __m128i b) {
    const __m128i both = _mm_or_si128(a, b);
    const __m128i lineEnds = _mm_or_si128(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf));
    __m128i odd = _mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr));
    if constexpr (!kLineEnds) odd = _mm_or_si128(odd, lineEnds);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(both, high), zero)) != 0xFFFF || _mm_movemask_epi8(odd))
      return -1;
    return kLineEnds && _mm_movemask_epi8(lineEnds) ? 1 : 0;
  };
  if constexpr (kLineEnds) {
    if (n >= 8) {
      // One bit a character of two blocks, set at an LF.
      const auto lineEnds = [lf](__m128i a, __m128i b) {
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
      };
      char* at = out;
      qsizetype i = 0;
      for (; i + 16 <= n; i += 16) {
        const __m128i a = Load(s + i), b = Load(s + i + 8);
        const int seen = look(a, b);
        if (seen < 0) return -1;
        const __m128i bytes = _mm_packus_epi16(a, b);
        if (seen == 0) {
          Store(at, bytes);
          at += 16;
          continue;
        }
        const unsigned marks = lineEnds(a, b);
        at = StoreWithLineEnds(bytes, marks & 0xFF, 8, at);
        at = StoreWithLineEnds(_mm_srli_si128(bytes, 8), marks >> 8, 8, at);
      }
      // The last eight, and eight in front of them when more are left, as below; with a line end
      // among them, the rest of the text, from its first character not copied yet.
      if (i == n) return qsizetype(at - out);
      const qsizetype last = n - 8;
      const __m128i b = Load(s + last);
      const __m128i a = i < last ? Load(s + i) : b;
      const int seen = look(a, b);
      if (seen < 0) return -1;
      if (seen == 0) {
        // Those of the last eight that were copied already had no line end: their places are
        // right in front of `at`.
        if (i < last) StoreLow(at, _mm_packus_epi16(a, a));
        StoreLow(at + (last - i), _mm_packus_epi16(b, b));
        return qsizetype(at + (n - i) - out);
      }
      if (i < last) {
        at = StoreWithLineEnds(_mm_packus_epi16(a, zero), lineEnds(a, zero), 8, at);
        i += 8;
      }
      const int skip = int(8 - (n - i));  // of the last eight, those copied already
      const __m128i bytes = _mm_srl_epi64(_mm_packus_epi16(b, zero), _mm_cvtsi32_si128(8 * skip));
      at = StoreWithLineEnds(bytes, lineEnds(b, zero) >> skip, int(n - i), at);
      return qsizetype(at - out);
    }
  } else if (n >= 8) {
    qsizetype i = 0;
    for (; i + 16 <= n; i += 16) {
      const __m128i a = Load(s + i), b = Load(s + i + 8);
      if (look(a, b)) return -1;
      Store(out + i, _mm_packus_epi16(a, b));
    }
    // The last eight, and eight in front of them when more are left: blocks that may overlap what
    // was copied, with the same bytes.
    const qsizetype last = n - 8;
    const __m128i b = Load(s + last);
    const __m128i a = i < last ? Load(s + i) : b;
    if (look(a, b)) return -1;
    StoreLow(out + i, _mm_packus_epi16(a, a));
    StoreLow(out + last, _mm_packus_epi16(b, b));
    return n;
  }
  if (n >= 4) {
    // Four characters in the low half of each block; the high halves are zero.
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + n - 4));
    if (const int seen = look(a, b)) return seen < 0 ? -1 : withLineEnds();
    const int x = _mm_cvtsi128_si32(_mm_packus_epi16(a, a)), y = _mm_cvtsi128_si32(_mm_packus_epi16(b, b));
    std::memcpy(out, &x, 4);
    std::memcpy(out + n - 4, &y, 4);
    return n;
  }
  if (n > 0) {
    // The first, middle and last characters are all of them (a number of a few digits).
    const char16_t a = s[0], b = s[n / 2], c = s[n - 1];
    const auto plain = [](char16_t x) { return x < 0x80 && x != u'\r' && x != u'\n'; };
    if (plain(a) && plain(b) && plain(c)) {
      out[0] = char(a);
      out[n / 2] = char(b);
      out[n - 1] = char(c);
      return n;
    }
  }
  return NarrowPlainScalar(s, n, out, kLineEnds);
}

qsizetype NarrowPlainSse2(const char16_t* s, qsizetype n, char* out, bool lineEnds) {
  return lineEnds ? NarrowPlainSse2<true>(s, n, out) : NarrowPlainSse2<false>(s, n, out);
}

// A block with CR LF TAB at k.
struct IndentedLineEnds {
  unsigned char at[14][16];
  constexpr IndentedLineEnds() : at{} {
    for (int k = 0; k < 14; ++k) {
      at[k][k] = '\r';
      at[k][k + 1] = '\n';
      at[k][k + 2] = '\t';
    }
  }
};
constexpr IndentedLineEnds kIndentedLineEnds;

char* StoreIndentedOneByOne(__m128i bytes, unsigned marks, char* out) {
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
char* StoreIndented(__m128i bytes, unsigned marks, char* out) {
  const __m128i narrow = bytes;
  const unsigned all = marks;
  int added = 0;
  for (; marks; marks &= marks - 1, added += 2) {
    if (added == 8) return StoreIndentedOneByOne(narrow, all, out);
    const int k = __builtin_ctz(marks) + added;  // the LF's place, past the bytes put in so far
    const __m128i kept = _mm_and_si128(Below(k), bytes);
    const __m128i moved = _mm_andnot_si128(Below(k + 3), _mm_slli_si128(bytes, 2));
    bytes = _mm_or_si128(_mm_or_si128(kept, moved), LoadBytes(kIndentedLineEnds.at[k]));
  }
  Store(out, bytes);
  return out + 8 + added;
}

// Sixteen characters are taken at a time, and eight of them stored in one go with their line ends
// made where they lie: where the next sixteen start never depends on where the line ends lie, so
// the blocks of a long text do not wait on one another.
qsizetype NarrowIndentedSse2(const char16_t* s, qsizetype n, char* start) {
  char* out = start;
  qsizetype i = 0;
  const __m128i odd = _mm_set1_epi16(short(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i a = Load(s + i), b = Load(s + i + 8);
    const __m128i bad = _mm_or_si128(_mm_and_si128(_mm_or_si128(a, b), odd),
                                     _mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(b, cr)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, zero)) != 0xFFFF) return -1;
    const __m128i bytes = _mm_packus_epi16(a, b);
    const unsigned breaks =
        unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
    if (!breaks) {
      Store(out, bytes);
      out += 16;
      continue;
    }
    out = StoreIndented(bytes, breaks & 0xFF, out);
    out = StoreIndented(_mm_srli_si128(bytes, 8), breaks >> 8, out);
  }
  if (i + 8 <= n) {
    const __m128i a = Load(s + i);
    const __m128i bad = _mm_or_si128(_mm_and_si128(a, odd), _mm_cmpeq_epi16(a, cr));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(bad, zero)) != 0xFFFF) return -1;
    const unsigned breaks = unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), zero)));
    out = StoreIndented(_mm_packus_epi16(a, zero), breaks, out);
    i += 8;
  }
  const qsizetype rest = NarrowIndentedScalar(s + i, n - i, out);
  return rest < 0 ? -1 : qsizetype(out - start) + rest;
}

// Counted per lane (a match is -1), added up before a lane could overflow and at the end.
qsizetype CountLineFeedsSse2(const char16_t* s, qsizetype n) {
  qsizetype count = 0, i = 0;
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
    lanes = _mm_sub_epi16(lanes, _mm_cmpeq_epi16(Load(s + i), lf));
    if (++pending == 65535) flush();
  }
  flush();
  return count + CountLineFeedsScalar(s + i, n - i);
}

// The lanes of a block at i that lie past n, as set bits of its byte mask (two a character).
unsigned Past(qsizetype i, qsizetype n, int lanes) {
  return unsigned((~0ULL << (2 * std::min<qsizetype>(n - i, lanes))) & ((1ULL << (2 * lanes)) - 1));
}

// The characters that do not stand for themselves, two bits each; `before` holds the character in
// front of each.
template <class Char>
unsigned OddOfEight(__m128i c, __m128i before) {
  const __m128i blank = _mm_set1_epi16(0x20);
  __m128i odd = _mm_cmpeq_epi16(_mm_subs_epu16(c, _mm_set1_epi16(0x1F)), _mm_setzero_si128());
  odd = _mm_or_si128(odd, _mm_cmpeq_epi16(c, _mm_set1_epi16(u'"')));
  odd = _mm_or_si128(odd, _mm_cmpeq_epi16(c, _mm_set1_epi16(u'&')));
  odd = _mm_or_si128(odd, _mm_cmpeq_epi16(c, _mm_set1_epi16(u'<')));
  odd = _mm_or_si128(odd, _mm_cmpeq_epi16(c, _mm_set1_epi16(u'>')));
  if constexpr (std::is_same_v<Char, char>) {
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(c, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
    odd = _mm_or_si128(odd, _mm_andnot_si128(ascii, _mm_set1_epi16(-1)));
  } else {
    odd = _mm_or_si128(odd, _mm_cmpeq_epi16(_mm_and_si128(c, _mm_set1_epi16(short(0xF800))),
                                            _mm_set1_epi16(short(0xD800))));
  }
  odd = _mm_or_si128(odd, _mm_and_si128(_mm_cmpeq_epi16(c, blank), _mm_cmpeq_epi16(before, blank)));
  return unsigned(_mm_movemask_epi8(odd));
}

// A block of eight in the markup's form: the characters, or their low bytes, which are the UTF-8
// of every character that stands for itself.
template <class Char>
void StoreEight(Char* dst, __m128i c) {
  if constexpr (std::is_same_v<Char, char>)
    StoreLow(dst, _mm_packus_epi16(c, c));
  else
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), c);
}

// A block is tested and stored whole, and only a block holding a character to look at ends the
// loop.
template <class Char>
qsizetype HtmlPlainRunSse2(const char16_t* s, qsizetype from, qsizetype n, Char* out) {
  for (qsizetype i = from;; i += 8, out += 8) {
    const __m128i c = Load(s + i);
    StoreEight(out, c);
    // The text's first character has no neighbour in front of it.
    const __m128i before = i == 0 ? _mm_slli_si128(c, 2) : Load(s + i - 1);
    const unsigned mask = OddOfEight<Char>(c, before) | (i + 8 > n ? Past(i, n, 8) : 0u);
    if (mask) return i + __builtin_ctz(mask) / 2;
  }
}

constexpr claTextKernels::Table kSse2{
    Path::Sse2,          AsciiPrefixSse2,         NextLineEndSse2,
    CopyUntilLineEndSse2, EncodeAsciiSse2,        NarrowPlainSse2,
    NarrowIndentedSse2,  CountLineFeedsSse2,
    HtmlPlainRunSse2<char16_t>, HtmlPlainRunSse2<char>};
#endif

#if defined(SOLVANTO_KERNELS_AVX2)
// Thirty-two at a time while nothing is found. Code after the wide vectors runs without them:
// their upper halves are cleared on the way out, or every SSE instruction after them would wait
// on them (the compiler does not always see to it).
__attribute__((target("avx2"))) qsizetype NextLineEndAvx2(const char16_t* s, qsizetype from, qsizetype n) {
  qsizetype i = from;
  const __m256i cr = _mm256_set1_epi16(u'\r');
  const __m256i lf = _mm256_set1_epi16(u'\n');
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    const __m256i found = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(x, cr), _mm256_cmpeq_epi16(x, lf)),
                                          _mm256_or_si256(_mm256_cmpeq_epi16(y, cr), _mm256_cmpeq_epi16(y, lf)));
    if (!_mm256_testz_si256(found, found)) break;
  }
  _mm256_zeroupper();
  return NextLineEndSse2(s, i, n);
}

// Thirty-two at a time while no line end is found. A block is stored before it is tested.
__attribute__((target("avx2"))) qsizetype CopyUntilLineEndAvx2(const char16_t* s, qsizetype from, qsizetype n,
                                                                char16_t* out) {
  qsizetype i = from;
  const __m256i cr = _mm256_set1_epi16(u'\r');
  const __m256i lf = _mm256_set1_epi16(u'\n');
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), x);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + 16), y);
    const __m256i found = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(x, cr), _mm256_cmpeq_epi16(x, lf)),
                                          _mm256_or_si256(_mm256_cmpeq_epi16(y, cr), _mm256_cmpeq_epi16(y, lf)));
    if (!_mm256_testz_si256(found, found)) break;
  }
  _mm256_zeroupper();
  return CopyUntilLineEndSse2(s, i, n, out);
}

__attribute__((target("avx2"))) qsizetype AsciiPrefixAvx2(const char16_t* s, qsizetype n, char* out) {
  const __m256i high = _mm256_set1_epi16(short(0xFF80));
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) break;
    // The packing works within each half: the quarters come back in order by the permutation.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  _mm256_zeroupper();
  return AsciiPrefixSse2From(s, i, n, out);
}

// For each set of LFs among eight characters (bit k: the k-th is one), where the bytes of the eight
// come from: k for the k-th, 8 for the CR put in front of an LF, 0x80 for none. A stylesheet has a
// line end every twenty characters or so: eight characters take the same few steps with any
// number of them.
struct LineEndShuffles {
  unsigned char control[256][16];
  constexpr LineEndShuffles() : control{} {
    for (int mask = 0; mask < 256; ++mask) {
      int at = 0;
      for (int k = 0; k < 8; ++k) {
        if (mask & (1 << k)) control[mask][at++] = 8;
        control[mask][at++] = static_cast<unsigned char>(k);
      }
      while (at < 16) control[mask][at++] = 0x80;
    }
  }
};
constexpr LineEndShuffles kLineEndShuffles;

// Stores the bytes of the eight characters of `x`, all below U+0080, with a CR in front of each LF
// that `lineEnds` marks, at `out`, and answers the place after them; sixteen bytes are written.
__attribute__((target("avx2"))) char* StoreEightWithLineEnds(__m128i x, unsigned lineEnds, char* out) {
  // The characters' bytes, then the CR that the shuffle puts in front of an LF.
  const __m128i bytes = _mm_packus_epi16(x, _mm_set1_epi16(u'\r'));
  const __m128i control = LoadBytes(kLineEndShuffles.control[lineEnds]);
  Store(out, _mm_shuffle_epi8(bytes, control));
  return out + 8 + __builtin_popcount(lineEnds);
}

// With line ends, sixteen at a time while they all lie below U+0080 and hold no CR, every LF made
// where it lies; the rest as the SSE2 path takes it.
__attribute__((target("avx2"))) qsizetype EncodeAsciiAvx2(const char16_t* s, qsizetype from, qsizetype stop,
                                                           char*& outAt, bool crlf) {
  qsizetype i = from;
  if (crlf) {
    char* out = outAt;
    const __m128i high7 = _mm_set1_epi16(short(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 16 <= stop; i += 16) {
      const __m128i a = Load(s + i), b = Load(s + i + 8);
      const __m128i hard = _mm_or_si128(_mm_or_si128(_mm_and_si128(a, high7), _mm_and_si128(b, high7)),
                                        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(a, cr), high7),
                                                     _mm_and_si128(_mm_cmpeq_epi16(b, cr), high7)));
      if (!_mm_testz_si128(hard, hard)) break;
      // One bit a character: the bytes of the sixteen comparisons packed, their high bits collected.
      const unsigned lineEnds =
          unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
      if (lineEnds == 0) {
        Store(out, _mm_packus_epi16(a, b));
        out += 16;
        continue;
      }
      out = StoreEightWithLineEnds(a, lineEnds & 0xFF, out);
      out = StoreEightWithLineEnds(b, lineEnds >> 8, out);
    }
    outAt = out;
  }
  return EncodeAsciiSse2(s, i, stop, outAt, crlf);
}

template <class Char>
__attribute__((target("avx2"))) unsigned OddOfSixteen(__m256i c, __m256i before) {
  const __m256i blank = _mm256_set1_epi16(0x20);
  __m256i odd = _mm256_cmpeq_epi16(_mm256_subs_epu16(c, _mm256_set1_epi16(0x1F)), _mm256_setzero_si256());
  odd = _mm256_or_si256(odd, _mm256_cmpeq_epi16(c, _mm256_set1_epi16(u'"')));
  odd = _mm256_or_si256(odd, _mm256_cmpeq_epi16(c, _mm256_set1_epi16(u'&')));
  odd = _mm256_or_si256(odd, _mm256_cmpeq_epi16(c, _mm256_set1_epi16(u'<')));
  odd = _mm256_or_si256(odd, _mm256_cmpeq_epi16(c, _mm256_set1_epi16(u'>')));
  if constexpr (std::is_same_v<Char, char>) {
    const __m256i ascii =
        _mm256_cmpeq_epi16(_mm256_and_si256(c, _mm256_set1_epi16(short(0xFF80))), _mm256_setzero_si256());
    odd = _mm256_or_si256(odd, _mm256_andnot_si256(ascii, _mm256_set1_epi16(-1)));
  } else {
    odd = _mm256_or_si256(odd, _mm256_cmpeq_epi16(_mm256_and_si256(c, _mm256_set1_epi16(short(0xF800))),
                                                  _mm256_set1_epi16(short(0xD800))));
  }
  odd = _mm256_or_si256(odd, _mm256_and_si256(_mm256_cmpeq_epi16(c, blank), _mm256_cmpeq_epi16(before, blank)));
  return unsigned(_mm256_movemask_epi8(odd));
}

template <class Char>
__attribute__((target("avx2"))) void StoreSixteen(Char* dst, __m256i c) {
  if constexpr (std::is_same_v<Char, char>)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_packus_epi16(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1)));
  else
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), c);
}

__attribute__((target("avx2"))) __m256i LoadWide(const char16_t* s) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// The upper halves are cleared on the way out, as in NextLineEndAvx2.
template <class Char>
__attribute__((target("avx2"))) qsizetype HtmlPlainRunAvx2(const char16_t* s, qsizetype from, qsizetype n, Char* out) {
  for (qsizetype i = from;; i += 16, out += 16) {
    const __m256i c = LoadWide(s + i);
    StoreSixteen(out, c);
    // The text's first character has no neighbour in front of it: the block moved up by one,
    // across its two halves.
    const __m256i before =
        i == 0 ? _mm256_alignr_epi8(c, _mm256_permute2x128_si256(c, c, 0x08), 14) : LoadWide(s + i - 1);
    const unsigned mask = OddOfSixteen<Char>(c, before) | (i + 16 > n ? Past(i, n, 16) : 0u);
    if (mask) {
      _mm256_zeroupper();
      return i + __builtin_ctz(mask) / 2;
    }
  }
}

constexpr claTextKernels::Table kAvx2{
    Path::Avx2,          AsciiPrefixAvx2,         NextLineEndAvx2,
    CopyUntilLineEndAvx2, EncodeAsciiAvx2,        NarrowPlainSse2,
    NarrowIndentedSse2,  CountLineFeedsSse2,
    HtmlPlainRunAvx2<char16_t>, HtmlPlainRunAvx2<char>};
#endif

}  // namespace

std::atomic<const claTextKernels::Table*> claTextKernels::sActive{&kScalar};

namespace {
// Chosen when the library is loaded; what runs before that gets the scalar reference.
[[maybe_unused]] const bool kChosenAtLoad = [] {
  claTextKernels::ForcePath(claTextKernels::PathFromEnvironment());
  return true;
}();
}  // namespace

claTextKernels::Path claTextKernels::Best() {
#if defined(SOLVANTO_KERNELS_AVX2)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return Path::Avx2;
#endif
#if defined(__SSE2__)
  return Path::Sse2;
#else
  return Path::Scalar;
#endif
}

claTextKernels::Path claTextKernels::PathFromEnvironment() {
  const char* asked = std::getenv("SOLVANTO_TEXT_KERNEL");
  if (!asked || !*asked) return Best();
  for (const Path path : {Path::Scalar, Path::Sse2, Path::Avx2})
    if (std::strcmp(asked, Name(path)) == 0) return path;
  qWarning("SOLVANTO_TEXT_KERNEL=%s names no path (scalar, sse2, avx2): the best one runs", asked);
  return Best();
}

bool claTextKernels::Available(Path path) { return path <= Best(); }

const claTextKernels::Table& claTextKernels::Of(Path path) {
  switch (std::min(path, Best())) {
#if defined(SOLVANTO_KERNELS_AVX2)
    case Path::Avx2: return kAvx2;
#endif
#if defined(__SSE2__)
    case Path::Sse2: return kSse2;
#endif
    default: return kScalar;
  }
}

void claTextKernels::ForcePath(Path path) { sActive.store(&Of(path), std::memory_order_relaxed); }

const char* claTextKernels::Name(Path path) {
  switch (path) {
    case Path::Sse2: return "sse2";
    case Path::Avx2: return "avx2";
    default: return "scalar";
  }
}
