#include "claTextFile.h"

#include "claException.h"
#include "claOutputBackup.h"
#include "claPlaceCodeSnippetEngineTextFile.h"
#include "claSiteFileSync.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <functional>

#include <cerrno>

#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <climits>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {
// The instant of `date` as the file system keeps it, whole milliseconds.
struct timespec TimeOf(const QDateTime& date) {
  const qint64 msecs = date.toMSecsSinceEpoch();
  qint64 seconds = msecs / 1000, rest = msecs % 1000;
  if (rest < 0) {
    --seconds;
    rest += 1000;
  }
  struct timespec time {};
  time.tv_sec = time_t(seconds);
  time.tv_nsec = long(rest) * 1000000L;
  return time;
}

// The file's modification date set through its descriptor; the access date stays as it is.
bool SetModificationDate(int fd, const QDateTime& date) {
  struct timespec times[2] {};
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = TimeOf(date);
  return ::futimens(fd, times) == 0;
}

QString ErrorText(int error) { return qt_error_string(error); }
}  // namespace

claTextFile::claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding)
    : mOutputFile(file), mDate(date), mEnc(encoding), mBytesForm(encoding == QStringConverter::Utf8) {
  // A new file in place of an old one rather than the old one emptied: a build that is cancelled
  // can then put the earlier file back (claCreateWebsite::DeleteOwnOutput). The name is unlinked
  // whatever it names (a folder refuses, and then the file cannot be made): writing through a
  // link or into a pipe that an earlier tree left there would reach something else than the site.
  // A run writes into a new or emptied folder nearly always: the name is tried as a new file first,
  // which spares the look for an old one. Anything already there, a link included, refuses that.
  const QByteArray native = QFile::encodeName(file);
  do {
    mFd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (mFd < 0 && errno == EINTR);
  if (mFd < 0 && errno == EEXIST) {
    claOutputBackup::BeforeReplacing(file);
    ::unlink(native.constData());
    do {
      mFd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (mFd < 0 && errno == EINTR);
  }
  if (mFd < 0) {
    const int error = errno;
    throw claIOException(QStringLiteral("Cannot create the file %1: %2").arg(file, ErrorText(error)));
  }
}

claTextFile::~claTextFile() {
  // A file dropped without Close (a build that failed half-way) stays empty, but carries the date
  // of its content like every other file of the run. Failing here ends nothing.
  if (!mClosed && mFd >= 0) {
    if (mDate.isValid()) SetModificationDate(mFd, mDate);
    ::close(mFd);
  }
}

namespace {
#if defined(__x86_64__) && defined(__GNUC__)
#define SOLVANTO_SCAN_WIDE 1
// Whether the processor has the wide vectors, asked once for the run.
bool Wide() {
  static const bool wide = __builtin_cpu_supports("avx2");
  return wide;
}

// Thirty-two at a time while nothing is found, where the processor can.
__attribute__((target("avx2"))) qsizetype SkipWithoutLineEnd(const char16_t* s, qsizetype i, qsizetype n) {
  const __m256i cr = _mm256_set1_epi16(u'\r');
  const __m256i lf = _mm256_set1_epi16(u'\n');
  for (; i + 32 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    const __m256i found = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi16(x, cr), _mm256_cmpeq_epi16(x, lf)),
                                          _mm256_or_si256(_mm256_cmpeq_epi16(y, cr), _mm256_cmpeq_epi16(y, lf)));
    if (!_mm256_testz_si256(found, found)) break;
  }
  return i;
}

// Thirty-two at a time while no line end is found, where the processor can. A block is stored
// before it is tested: the room after the run holds it, and what lies past the line end is written
// over later.
__attribute__((target("avx2"))) qsizetype CopyWithoutLineEndWide(const char16_t* s, qsizetype i, qsizetype n,
                                                                  char16_t* out) {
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
  return i;
}

__attribute__((target("avx2"))) qsizetype CopyAsciiWide(const char16_t* s, qsizetype n, char* out) {
  const __m256i high = _mm256_set1_epi16(short(0xFF80));
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 16));
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) break;
    // The packing works within each half: the quarters come back in order by the permutation.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
  }
  return i;
}
#endif

// How many of the characters s[0, n) from the first on lie below U+0080; those are copied to `out`
// as the bytes that UTF-8 makes of them, themselves. Pages are nearly all such characters, and
// copying blocks of them costs a fraction of what a general encoder spends on each.
qsizetype CopyAscii(const char16_t* s, qsizetype n, char* out) {
  qsizetype i = 0;
#if defined(SOLVANTO_SCAN_WIDE)
  if (Wide()) i = CopyAsciiWide(s, n, out);
#endif
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(short(0xFF80));
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n && s[i] < 0x80; ++i) out[i] = char(s[i]);
  return i;
}

// The position of the next CR or LF in s[from, n), or n. Documents are long runs of text between
// line ends: eight characters are tested at a time where the processor can, else four at a time for
// one below 14 (line ends, TABs and other controls are the only ones), and only such a group is
// looked at character by character.
qsizetype NextLineEnd(const char16_t* s, qsizetype from, qsizetype n) {
  qsizetype i = from;
#if defined(SOLVANTO_SCAN_WIDE)
  if (Wide()) i = SkipWithoutLineEnd(s, i, n);
#endif
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  // Sixteen at a time while nothing is found, then eight to tell where.
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi16(y, cr), _mm_cmpeq_epi16(y, lf)));
    if (_mm_movemask_epi8(found)) break;
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)));
    if (hits) return i + qsizetype(__builtin_ctz(unsigned(hits))) / 2;
  }
#else
  constexpr quint64 kLow = 0x0001000100010001ULL;
  constexpr quint64 kHigh = 0x8000800080008000ULL;
  for (; i + 4 <= n; i += 4) {
    quint64 x;
    std::memcpy(&x, s + i, sizeof x);
    if (((x - kLow * 14) & ~x & kHigh) == 0) continue;
    for (qsizetype k = i; k < i + 4; ++k)
      if (s[k] == u'\n' || s[k] == u'\r') return k;
  }
#endif
  for (; i < n; ++i)
    if (s[i] == u'\n' || s[i] == u'\r') return i;
  return n;
}

// Copies s[from, i) to out[from, i), where i is the position of the next CR or LF in s[from, n), or
// n, and answers i: the text is read once for both. Blocks are stored before they are tested, so
// out[i, i + 31] may be written past a line end; the caller's room holds the rest of the text, and
// those places are written again later.
qsizetype CopyUntilLineEnd(const char16_t* s, qsizetype from, qsizetype n, char16_t* out) {
  qsizetype i = from;
#if defined(SOLVANTO_SCAN_WIDE)
  if (Wide()) i = CopyWithoutLineEndWide(s, i, n, out);
#endif
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 8 <= n; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
    const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, cr), _mm_cmpeq_epi16(x, lf)));
    if (hits) return i + qsizetype(__builtin_ctz(unsigned(hits))) / 2;
  }
  for (; i < n; ++i) {
    if (s[i] == u'\n' || s[i] == u'\r') return i;
    out[i] = s[i];
  }
  return n;
#else
  const qsizetype end = NextLineEnd(s, i, n);
  std::memcpy(out + i, s + i, size_t(end - i) * sizeof(char16_t));
  return end;
#endif
}
}  // namespace

void claTextFile::AppendCrLf(QString& out, QStringView text) {
  const qsizetype n = text.size();
  if (n == 0) return;
  // A view into `out` itself would move when `out` grows.
  const std::less<const QChar*> before;
  if (!before(text.data(), out.constData()) && before(text.data(), out.constData() + out.capacity())) {
    const QString copy = text.toString();
    AppendCrLf(out, copy);
    return;
  }
  // The text is copied run by run straight into room made at the end of `out`, without a call per
  // line. Room grows geometrically: a reserve of just what this piece needs would copy the whole
  // buffer again for every small piece written. The room always holds the rest of the text at one
  // place a character from `at` on, which the copying relies on.
  qsizetype at = out.size();
  qsizetype room = at + n + n / 32 + 2;
  const auto makeRoom = [&out, &room](qsizetype needed) {
    if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
    out.resize(needed);
    room = needed;
    return reinterpret_cast<char16_t*>(out.data());
  };
  char16_t* dst = makeRoom(room);
  const char16_t* const src = text.utf16();
  qsizetype start = 0;
  while (true) {
    // Every line end so far took at least the places of its characters, so the run's places in
    // `out` lie at or after its places in the text.
    const qsizetype i = CopyUntilLineEnd(src, start, n, dst + (at - start));
    at += i - start;
    if (i >= n) break;
    const char16_t c = src[i];
    // The rest of the text fits when every later character takes one place and this line end two.
    const qsizetype needed = at + 2 + (n - i - 1);
    if (needed > room) dst = makeRoom(needed + n / 32 + 2);
    dst[at++] = u'\r';
    dst[at++] = u'\n';
    start = (c == u'\r' && i + 1 < n && src[i + 1] == u'\n') ? i + 2 : i + 1;
  }
  out.resize(at);
}

namespace {
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

#if defined(SOLVANTO_SCAN_WIDE)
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
  const __m128i control = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLineEndShuffles.control[lineEnds]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(bytes, control));
  return out + 8 + __builtin_popcount(lineEnds);
}

// Encodes s[i, stop) sixteen at a time into `out` while they all lie below U+0080 and hold no CR,
// every LF as CR LF; answers where it stopped. Writes at most sixteen bytes past what it makes.
__attribute__((target("avx2"))) qsizetype EncodeAsciiLinesWide(const char16_t* s, qsizetype i, qsizetype stop,
                                                                char*& outAt) {
  char* out = outAt;
  const __m128i high7 = _mm_set1_epi16(short(0xFF80));
  const __m128i cr = _mm_set1_epi16(u'\r');
  const __m128i lf = _mm_set1_epi16(u'\n');
  for (; i + 16 <= stop; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
    const __m128i hard = _mm_or_si128(_mm_or_si128(_mm_and_si128(a, high7), _mm_and_si128(b, high7)),
                                      _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi16(a, cr), high7),
                                                   _mm_and_si128(_mm_cmpeq_epi16(b, cr), high7)));
    if (!_mm_testz_si128(hard, hard)) break;
    // One bit a character: the bytes of the sixteen comparisons packed, their high bits collected.
    const unsigned lineEnds = unsigned(
        _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
    if (lineEnds == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      out += 16;
      continue;
    }
    out = StoreEightWithLineEnds(a, lineEnds & 0xFF, out);
    out = StoreEightWithLineEnds(b, lineEnds >> 8, out);
  }
  outAt = out;
  return i;
}
#endif

// Encodes s[at, stop) into `out` and answers where it stopped: past `stop` by one when a CR LF or a
// pair starts at its last place, which is taken whole (s[stop, n) is the rest of the text). Writes at
// most three bytes a character and eight more. With kNote, notes in `mismatches` where the bytes
// differ from the text; `outPlace` is the place of outAt in the output. (A writer that does not
// note them has the loop without the notes.)
template <bool kNote>
qsizetype EncodeUtf8(const char16_t* s, qsizetype at, qsizetype stop, qsizetype n, char*& outAt, char16_t& pending,
                     bool crlf, std::vector<claTextFile::Utf8Mismatch>* mismatches, qsizetype outPlace) {
  char* out = outAt;
  const auto note = [&](char16_t first, char16_t second) {
    if constexpr (kNote) mismatches->push_back({outPlace + (out - outAt), {first, second}});
  };
  qsizetype i = at;
  const auto three = [&out](char32_t c) {
    *out++ = char(0xE0 | (c >> 12));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  };
  const auto four = [&out](char16_t h, char16_t l) {
    const char32_t c = QChar::surrogateToUcs4(h, l);
    *out++ = char(0xF0 | (c >> 18));
    *out++ = char(0x80 | ((c >> 12) & 0x3F));
    *out++ = char(0x80 | ((c >> 6) & 0x3F));
    *out++ = char(0x80 | (c & 0x3F));
  };
  const auto replacement = [&out] {
    std::memcpy(out, kReplacementUtf8, 3);
    out += 3;
  };
  if (pending && i < n) {
    if (QChar::isHighSurrogate(pending) && QChar::isLowSurrogate(s[i])) {
      four(pending, s[i++]);
    } else {
      note(pending, 0);
      replacement();
    }
    pending = 0;
  }
  while (i < stop) {
#if defined(SOLVANTO_SCAN_WIDE)
    if (crlf && Wide()) i = EncodeAsciiLinesWide(s, i, stop, out);
#endif
#if defined(__SSE2__)
    // Sixteen at a time while every one is below U+0080 and no line end to convert: those are their
    // own bytes.
    const __m128i high7 = _mm_set1_epi16(short(0xFF80));
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    while (i + 16 <= stop) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
      __m128i plainA = _mm_cmpeq_epi16(_mm_and_si128(a, high7), _mm_setzero_si128());
      __m128i plainB = _mm_cmpeq_epi16(_mm_and_si128(b, high7), _mm_setzero_si128());
      if (crlf) {
        plainA = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(a, cr), _mm_cmpeq_epi16(a, lf)), plainA);
        plainB = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi16(b, cr), _mm_cmpeq_epi16(b, lf)), plainB);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
      const unsigned plain = unsigned(_mm_movemask_epi8(_mm_packs_epi16(plainA, plainB)));
      if (plain == 0xFFFF) {
        i += 16;
        out += 16;
        continue;
      }
      const int k = __builtin_ctz(~plain);
      i += k;
      out += k;
      // A line end of its own (not the CR of a pair) is the usual stop, one a line of a page or a
      // stylesheet: made here, without leaving the run of plain characters.
      if (crlf && s[i] == u'\n') {
        *out++ = '\r';
        *out++ = '\n';
        ++i;
        continue;
      }
      break;
    }
    if (i >= stop) break;
#endif
    const char16_t c = s[i++];
    if (c < 0x80) {
      if (crlf && (c == u'\r' || c == u'\n')) {
        const bool pair = c == u'\r' && i < n && s[i] == u'\n';
        if (c == u'\r') note(c, pair ? u'\n' : 0);
        *out++ = '\r';
        *out++ = '\n';
        if (pair) ++i;
      } else {
        *out++ = char(c);
      }
    } else if (c < 0x800) {
      *out++ = char(0xC0 | (c >> 6));
      *out++ = char(0x80 | (c & 0x3F));
    } else if (!QChar::isSurrogate(c)) {
      three(c);
    } else if (i == n) {
      pending = c;  // either half: the encoder waits for what follows
    } else if (QChar::isHighSurrogate(c) && QChar::isLowSurrogate(s[i])) {
      four(c, s[i++]);
    } else {
      note(c, 0);
      replacement();
    }
  }
  outAt = out;
  return i;
}
}  // namespace

namespace {
template <bool kNote>
void AppendUtf8To(QByteArray& out, QStringView text, char16_t& pending, bool crlf,
                  std::vector<claTextFile::Utf8Mismatch>* mismatches) {
  const qsizetype n = text.size();
  if (n == 0) return;
  const char16_t* const s = text.utf16();
  // A block at a time, with room for its worst case: a whole text's worst case, three bytes a
  // character, would reserve far more than most texts need.
  constexpr qsizetype kBlock = 16384;
  qsizetype size = out.size();
  // A long text (a stylesheet) gets room for its characters and some line ends at once: growing
  // block by block would copy what was made again and again.
  if (n > kBlock && out.capacity() - size < n + n / 8) out.reserve(size + n + n / 8 + 3 * kBlock + 8);
  for (qsizetype i = 0; i < n;) {
    const qsizetype stop = std::min(n, i + kBlock);
    const qsizetype room = 3 * (stop - i) + 8;
    if (out.capacity() - size < room) out.reserve(std::max(size + room, 2 * out.capacity()));
    out.resize(size + room);
    char* const begin = out.data() + size;
    char* end = begin;
    i = EncodeUtf8<kNote>(s, i, stop, n, end, pending, crlf, mismatches, size);
    size += end - begin;
  }
  out.resize(size);
}
}  // namespace

void claTextFile::AppendUtf8(QByteArray& out, QStringView text, char16_t& pending, bool crlf) {
  AppendUtf8To<false>(out, text, pending, crlf, nullptr);
}

void claTextFile::AppendUtf8(QByteArray& out, QStringView text, char16_t& pending, bool crlf,
                             std::vector<Utf8Mismatch>& mismatches) {
  AppendUtf8To<true>(out, text, pending, crlf, &mismatches);
}

QString& claTextFile::Buffer() {
  if (mBytesForm) {
    for (const QByteArray& chunk : mChunks) mText.append(QString::fromUtf8(chunk));
    mText.append(QString::fromUtf8(mBytes));
    if (mPending) mText.append(QChar(mPending));
    mChunks.clear();
    mBytes = QByteArray();
    mPending = 0;
    mBytesForm = false;
  }
  return mText;
}

void claTextFile::Write(QStringView text) {
  if (mBytesForm) AppendUtf8(mBytes, text, mPending, true);
  else AppendCrLf(mText, text);
}

void claTextFile::Write(const QString& text) {
  if (mBytesForm) {
    AppendUtf8(mBytes, text, mPending, true);
    return;
  }
  // Shared only when the text owns its characters: a string over another's memory may outlive it.
  if (mText.isEmpty() && !text.isEmpty() && text.data_ptr().isMutable() &&
      NextLineEnd(reinterpret_cast<const char16_t*>(text.constData()), 0, text.size()) == text.size()) {
    mText = text;
    return;
  }
  AppendCrLf(mText, text);
}

void claTextFile::WriteWithoutLineEnds(QStringView text) {
  Q_ASSERT(NextLineEnd(text.utf16(), 0, text.size()) == text.size());
  if (mBytesForm) AppendUtf8(mBytes, text, mPending, false);
  else mText.append(text);
}

void claTextFile::WriteWithoutLineEnds(const QString& text) {
  Q_ASSERT(NextLineEnd(reinterpret_cast<const char16_t*>(text.constData()), 0, text.size()) == text.size());
  if (mBytesForm) {
    AppendUtf8(mBytes, text, mPending, false);
  } else if (mText.isEmpty() && !text.isEmpty() && text.data_ptr().isMutable()) {
    mText = text;
  } else {
    mText.append(text);
  }
}

void claTextFile::WriteUtf8WithoutLineEnds(QByteArray bytes) {
  Q_ASSERT(!bytes.contains('\r') && !bytes.contains('\n'));
  // Bytes without line ends are bytes whose line ends are CR LF already.
  WriteUtf8(std::move(bytes));
}

void claTextFile::WriteUtf8(QByteArray bytes) {
  if (bytes.isEmpty()) return;
  if (!mBytesForm) {
    mText.append(QString::fromUtf8(bytes));
    return;
  }
  if (mPending) {
    mBytes.append(kReplacementUtf8, 3);
    mPending = 0;
  }
  // A page's body is most of the page: it is written from where it was made, and what follows it
  // starts a block of its own.
  constexpr qsizetype kOwnBlock = 8192;
  if (mBytes.isEmpty() && mChunks.empty() && bytes.data_ptr().isMutable()) {
    mBytes = std::move(bytes);
  } else if (bytes.size() >= kOwnBlock && bytes.data_ptr().isMutable()) {
    if (!mBytes.isEmpty()) mChunks.push_back(std::move(mBytes));
    mChunks.push_back(std::move(bytes));
    mBytes = QByteArray();
  } else {
    mBytes.append(bytes);
  }
}

void claTextFile::WriteLine(QStringView text) {
  if (mBytesForm) {
    AppendUtf8(mBytes, text, mPending, false);
    AppendUtf8(mBytes, u"\r\n", mPending, false);
    return;
  }
  mText.append(text);
  mText.append(u"\r\n");
}

namespace {
// `text` in `encoding`, handed to `put(bytes, count)` a block at a time: a block's bytes are still
// in the cache when the system copies them, and no buffer of three times the document's size is
// made for the worst case. The encoder carries a pair cut by a block boundary over to the next
// block.
template <class Put>
void EncodeInBlocks(const QString& text, QStringConverter::Encoding encoding, Put&& put) {
  constexpr qsizetype kBlock = 131072;
  if (text.isEmpty()) return;
  QStringEncoder encoder(encoding);
  if (encoding == QStringConverter::Utf8) {
    // The characters below U+0080 are copied as they are, the others handed to the encoder a stretch
    // at a time. The encoder holds back a half of a pair that ends what it is handed, to pair or
    // replace it with what comes next: a stretch goes on past one, so that the encoder holds nothing
    // when the copying goes on. Only a stretch longer than a block is handed over in parts.
    const char16_t* const s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    QByteArray bytes(encoder.requiredSpace(std::min(kBlock, n)), Qt::Uninitialized);
    char* const begin = bytes.data();
    char* const limit = begin + bytes.size();
    char* out = begin;
    const auto flush = [&] {
      put(static_cast<const char*>(begin), qsizetype(out - begin));
      out = begin;
    };
    qsizetype at = 0;
    while (at < n) {
      if (out == limit) flush();
      const qsizetype copied = CopyAscii(s + at, std::min<qsizetype>(n - at, limit - out), out);
      out += copied;
      at += copied;
      if (at == n || s[at] < 0x80) continue;  // done, or the block is full
      qsizetype stop = at + 1;
      while (stop < n && (s[stop] >= 0x80 || QChar::isSurrogate(s[stop - 1]))) ++stop;
      while (at < stop) {
        const qsizetype part = std::min(stop - at, kBlock);
        if (limit - out < encoder.requiredSpace(part)) flush();
        out = encoder.appendToBuffer(out, QStringView(s + at, part));
        at += part;
      }
    }
    flush();
  } else {
    QByteArray bytes(encoder.requiredSpace(std::min(kBlock, text.size())), Qt::Uninitialized);
    for (qsizetype at = 0; at < text.size(); at += kBlock) {
      const char* end = encoder.appendToBuffer(bytes.data(), QStringView(text).mid(at, kBlock));
      put(static_cast<const char*>(bytes.constData()), qsizetype(end - bytes.constData()));
    }
  }
}

// Whether `name` in the folder open as `folderFd` names a regular file that holds exactly `bytes`
// and carries the modification date `date`.
bool HoldsAlready(int folderFd, const QByteArray& name, const QByteArray& bytes, const QDateTime& date,
                  struct stat* seen = nullptr) {
  if (!date.isValid()) return false;  // a new file would carry the time of its writing
  const struct timespec wanted = TimeOf(date);
  return claSiteFileSync::HoldsExactlyAt(folderFd, name, bytes, &wanted, seen);
}
}  // namespace

void claTextFile::WriteWhenChanged(const QString& file, QStringView text, const QDateTime& date,
                                   QStringConverter::Encoding encoding) {
  WriteBytesWhenChanged(file, FileBytes(text, encoding), date);
}

QByteArray claTextFile::FileBytes(QStringView text, QStringConverter::Encoding encoding) {
  QString lines;
  AppendCrLf(lines, text);
  QByteArray bytes;
  bytes.reserve(lines.size());
  EncodeInBlocks(lines, encoding, [&bytes](const char* at, qsizetype n) { bytes.append(at, n); });
  return bytes;
}

void claTextFile::WriteBytesWhenChanged(const QString& file, const QByteArray& bytes, const QDateTime& date) {
  WriteBytesWhenChanged(AT_FDCWD, QFile::encodeName(file), file, bytes, date);
}

void claTextFile::WriteBytesWhenChanged(int folderFd, const QByteArray& name, const QString& file,
                                        const QByteArray& bytes, const QDateTime& date) {
  WriteBytesWhenChanged(folderFd, name, file, bytes, date, nullptr);
}

bool claTextFile::WriteBytesWhenChanged(int folderFd, const QByteArray& name, const QString& file,
                                        const QByteArray& bytes, const QDateTime& date, struct stat* held) {
  if (HoldsAlready(folderFd, name, bytes, date, held)) return true;
  // Encoded already: the file takes the bytes as they are.
  claTextFile out(file, date, QStringConverter::Utf8);
  out.mBytes = bytes;
  out.Close();
  return false;
}

void claTextFile::Close() {
  if (mClosed) return;
  // Only snippets to place need the text; without them a UTF-8 file's bytes go out as they are.
  if (PlaceCodeSnippetsEngine && PlaceCodeSnippetsEngine->Snippet && !PlaceCodeSnippetsEngine->Snippet->empty()) {
    PlaceCodeSnippetsEngine->Text = Buffer();
    PlaceCodeSnippetsEngine->PlaceCodeSnippets();
  }
  const auto fail = [this](int error) {
    throw claIOException(QStringLiteral("Cannot write the file %1: %2").arg(mOutputFile, ErrorText(error)));
  };
  if (mFd < 0) fail(EBADF);
  const auto put = [&](const char* at, qsizetype left) {
    while (left > 0) {
      const ssize_t n = ::write(mFd, at, size_t(left));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      at += n;
      left -= n;
    }
  };
  // A half of a pair still waiting ends the file: the encoder drops it.
  if (mBytesForm && !mChunks.empty()) {
    std::vector<struct iovec> parts;
    parts.reserve(mChunks.size() + 1);
    const auto add = [&parts](const QByteArray& b) {
      if (!b.isEmpty()) parts.push_back({const_cast<char*>(b.constData()), size_t(b.size())});
    };
    for (const QByteArray& chunk : mChunks) add(chunk);
    add(mBytes);
    for (size_t first = 0; first < parts.size();) {
      const ssize_t n = ::writev(mFd, parts.data() + first, int(std::min<size_t>(parts.size() - first, IOV_MAX)));
      if (n < 0) {
        if (errno == EINTR) continue;
        fail(errno);
      }
      for (size_t left = size_t(n); left > 0;) {
        struct iovec& part = parts[first];
        const size_t step = std::min(left, part.iov_len);
        part.iov_base = static_cast<char*>(part.iov_base) + step;
        part.iov_len -= step;
        left -= step;
        if (part.iov_len == 0) ++first;
      }
    }
  } else if (mBytesForm) {
    put(mBytes.constData(), mBytes.size());
  } else {
    EncodeInBlocks(mText, mEnc, put);
  }
  // After the last byte is written, or the write would stamp the time again.
  if (mDate.isValid()) SetModificationDate(mFd, mDate);
  const int fd = mFd;
  mFd = -1;
  // Some file systems report a failed write only when the file is closed.
  if (::close(fd) != 0 && errno != EINTR) fail(errno);
  mClosed = true;
}
