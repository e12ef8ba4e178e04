#include "claHtmlFile.h"

#include "claCreateWebsite.h"
#include "claTextFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <numeric>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr qsizetype kGram = 8;
constexpr qsizetype kIndexFrom = 4096;

quint64 GramHash(const QChar* p) {
  quint64 h = 1469598103934665603ULL;
  for (qsizetype i = 0; i < kGram; ++i) h = (h ^ p[i].unicode()) * 1099511628211ULL;
  return h;
}
#if defined(__SSE2__)
// Byte masks of a block: below[k] has its first k bytes set.
struct BlockMasks {
  unsigned char below[17][16];
  constexpr BlockMasks() : below{} {
    for (int k = 0; k <= 16; ++k)
      for (int j = 0; j < k; ++j) below[k][j] = 0xFF;
  }
};
constexpr BlockMasks kBlockMasks;

__m128i Below(int k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kBlockMasks.below[k])); }

// Stores the bytes of `count` characters below U+0080 (at most eight, the low bytes of `bytes`)
// at `out` with a CR in front of each LF that `lineEnds` marks (bit k: the k-th character), and
// answers the place after them; sixteen bytes are written. Each line end moves the bytes from its
// LF on by one place and puts the CR in the place it left, without a step per character.
[[gnu::always_inline]] inline char* StoreWithLineEnds(__m128i bytes, unsigned lineEnds, int count, char* out) {
  const __m128i cr = _mm_set1_epi8('\r');
  int added = 0;
  for (; lineEnds; lineEnds &= lineEnds - 1, ++added) {
    const int k = __builtin_ctz(lineEnds) + added;  // the LF's place, past the CRs put in so far
    const __m128i before = Below(k), through = Below(k + 1);
    bytes = _mm_or_si128(_mm_or_si128(_mm_and_si128(before, bytes), _mm_andnot_si128(through, _mm_slli_si128(bytes, 1))),
                         _mm_and_si128(_mm_xor_si128(through, before), cr));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
  return out + count + added;
}
#endif

// Copies s[0, n) to `out` as its UTF-8 bytes, every LF as CR LF with kLineEnds, when all of it
// lies below U+0080 and holds no CR (nor an LF without kLineEnds), and answers how many bytes that
// made; else answers -1, out[0, 2n + 16) written or not. Nearly every piece of markup is such a
// text, a few characters long: the blocks of a short one overlap, so that it is copied without a
// loop character by character and without reading past its end. With line ends, a block's LFs are
// turned into CR LF where they lie, and a text's last block is the rest of it, moved to its start.
template <bool kLineEnds>
[[gnu::always_inline]] inline qsizetype CopyPlain(const char16_t* s, qsizetype n, char* out) {
  const auto withLineEnds = [s, n, out] {
    char* at = out;
    for (qsizetype i = 0; i < n; ++i) {
      if (s[i] == u'\n') *at++ = '\r';
      *at++ = char(s[i]);
    }
    return qsizetype(at - out);
  };
#if defined(__SSE2__)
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
  const auto load = [s](qsizetype i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)); };
  if constexpr (kLineEnds) {
    if (n >= 8) {
      // One bit a character of two blocks, set at an LF.
      const auto lineEnds = [lf](__m128i a, __m128i b) {
        return unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, lf), _mm_cmpeq_epi16(b, lf))));
      };
      char* at = out;
      qsizetype i = 0;
      for (; i + 16 <= n; i += 16) {
        const __m128i a = load(i), b = load(i + 8);
        const int seen = look(a, b);
        if (seen < 0) return -1;
        const __m128i bytes = _mm_packus_epi16(a, b);
        if (seen == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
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
      const __m128i b = load(last);
      const __m128i a = i < last ? load(i) : b;
      const int seen = look(a, b);
      if (seen < 0) return -1;
      if (seen == 0) {
        // Those of the last eight that were copied already had no line end: their places are
        // right in front of `at`.
        if (i < last) _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(a, a));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + (last - i)), _mm_packus_epi16(b, b));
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
      const __m128i a = load(i), b = load(i + 8);
      if (look(a, b)) return -1;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    // The last eight, and eight in front of them when more are left: blocks that may overlap what
    // was copied, with the same bytes.
    const qsizetype last = n - 8;
    const __m128i b = load(last);
    const __m128i a = i < last ? load(i) : b;
    if (look(a, b)) return -1;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, a));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + last), _mm_packus_epi16(b, b));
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
#endif
  if (n > 0 && n < 4) {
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
  char* at = out;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i];
    if (c >= 0x80 || c == u'\r') return -1;
    if (c == u'\n') {
      if (!kLineEnds) return -1;
      *at++ = '\r';
    }
    *at++ = char(c);
  }
  return qsizetype(at - out);
}
}  // namespace

claHtmlMarkup::claHtmlMarkup(QString text) : mText(std::move(text)) {
  const qsizetype n = mText.size();
  mBytes = QByteArray(2 * n + 16, Qt::Uninitialized);
  mByteSize = CopyPlain<true>(QStringView(mText).utf16(), n, mBytes.data());
  if (mByteSize < 0) {
    mBytes = QByteArray();
    return;
  }
  // Zeros up to the end of the last block of sixteen: the body copies whole blocks, one at least.
  const qsizetype padded = std::max<qsizetype>(16, (mByteSize + 15) / 16 * 16);
  std::memset(mBytes.data() + mByteSize, 0, size_t(padded - mByteSize));
  mBytes.truncate(padded);
}

claHtmlFile::claHtmlFile(claTextFile* file, claPage* page, claProject* project)
    : File(file), Page(page), Base(project) {}

claHtmlFile::~claHtmlFile() = default;

void claHtmlFile::SealBodyBlock() const {
  const qsizetype fill = BodyFill();
  if (fill > 0) {
    mBody.truncate(fill);
    mBodySealed += fill;
    mBodyBlocks.push_back(std::move(mBody));
  }
  mBody = QByteArray();
  mBodyAt = mBodyEnd = nullptr;
}

void claHtmlFile::NewBodyBlock(qsizetype bytes) {
  // Blocks grow with the body, so that a long one is a few large blocks, and a short page takes
  // little memory.
  constexpr qsizetype kFirst = 16384, kLargest = 1 << 20;
  SealBodyBlock();
  const qsizetype size = std::max(bytes, std::clamp(mBodySealed, kFirst, kLargest));
  mBody = QByteArray(size, Qt::Uninitialized);
  mBodyAt = mBody.data();
  mBodyEnd = mBodyAt + size;
}

void claHtmlFile::AppendBodyEncoded(QStringView text, bool lineEnds) {
  if (text.isEmpty()) return;
  if (BodySize() == 0 && mBodyPending == 0) {
    if (lineEnds && text.front() == u'\n') mBodyLead = u'\n';
    else if (text.front().isLowSurrogate()) mBodyLead = text.front().unicode();
  }
  if (lineEnds && mBodyEndsWithCr && text.front() == u'\n') {
    mBodyMismatches.back().text[1] = u'\n';
    text = text.sliced(1);
  }
  mBodyEndsWithCr = false;
  if (!text.isEmpty()) {
    // The encoder appends to the block being filled, which grows when it has to.
    if (!mBodyAt) NewBodyBlock(0);
    const size_t noted = mBodyMismatches.size();
    mBody.resize(BodyFill());
    claTextFile::AppendUtf8(mBody, text, mBodyPending, lineEnds, mBodyMismatches);
    for (size_t k = noted; k < mBodyMismatches.size(); ++k) mBodyMismatches[k].at += mBodySealed;
    const qsizetype fill = mBody.size();
    mBody.resize(mBody.capacity());
    mBodyAt = mBody.data() + fill;
    mBodyEnd = mBody.data() + mBody.size();
    mBodyEndsWithCr = lineEnds && text.back() == u'\r';
  }
  NoteBodyState();
}

template <bool kLineEnds>
void claHtmlFile::AppendBody(const claHtmlPiece* pieces, size_t count, bool lineEnd) {
  // A piece is copied straight while nothing in front of it can change what it becomes (a waiting
  // half, a CR that an LF finishes, the start of the body) and it holds nothing for the encoder to
  // see; else it goes through the encoder. A literal's bytes are made already, for line ends.
  for (size_t i = 0; i < count;) {
    if (mBodyPlain) {
      // The places are kept here while copying: the bytes written could be the members themselves
      // for all the compiler knows, which would have them read again after every piece.
      char* at = mBodyAt;
      for (; i < count; ++i) {
        const claHtmlPiece& piece = pieces[i];
        if (const char* bytes = piece.Bytes(); bytes && kLineEnds) {
          const qsizetype n = piece.ByteSize();
          if (mBodyEnd - at < n + 16) {
            mBodyAt = at;
            at = BodyRoom(n + 16);
          }
          // Whole blocks, the last one's zeros past the bytes included: the room holds them (and
          // the bytes hold one block at least).
          std::memcpy(at, bytes, 16);
          for (qsizetype k = 16; k < n; k += 16) std::memcpy(at + k, bytes + k, 16);
          at += n;
          continue;
        }
        const QStringView text = piece.Text();
        const qsizetype n = text.size();
        if (n == 0) continue;
        if (mBodyEnd - at < 2 * n + 16) {
          mBodyAt = at;
          at = BodyRoom(2 * n + 16);
        }
        const qsizetype made = CopyPlain<kLineEnds>(text.utf16(), n, at);
        if (made < 0) break;
        at += made;
      }
      mBodyAt = at;
      if (i == count) break;
    }
    AppendBodyEncoded(pieces[i++].Text(), kLineEnds);
  }
  if (!lineEnd) return;
  if (mBodyPlain) {
    char* const at = BodyRoom(2);
    at[0] = '\r';
    at[1] = '\n';
    mBodyAt = at + 2;
  } else {
    AppendBodyEncoded(u"\n", true);
  }
}

void claHtmlFile::WriteLine(const QString& text) {
  const claHtmlPiece piece(text);
  AppendBody<true>(&piece, 1, true);
}

void claHtmlFile::Write(const QString& text) {
  const claHtmlPiece piece(text);
  AppendBody<true>(&piece, 1, false);
}

void claHtmlFile::WriteLinePieces(std::initializer_list<claHtmlPiece> pieces) {
  AppendBody<true>(pieces.begin(), pieces.size(), true);
}

void claHtmlFile::WritePieces(std::initializer_list<claHtmlPiece> pieces) {
  AppendBody<true>(pieces.begin(), pieces.size(), false);
}

void claHtmlFile::WriteWithoutLineEnds(const QString& text) {
  const claHtmlPiece piece(text);
  AppendBody<false>(&piece, 1, false);
}

void claHtmlFile::WriteUtf8WithoutLineEnds(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  char* at = BodyRoom(bytes.size() + 3);
  // The bytes begin with a whole character: a half of a pair in front of them stays alone.
  if (mBodyPending) {
    mBodyMismatches.push_back({BodySize(), {mBodyPending, 0}});
    std::memcpy(at, "\xEF\xBF\xBD", 3);
    at += 3;
    mBodyPending = 0;
  }
  std::memcpy(at, bytes.constData(), size_t(bytes.size()));
  mBodyAt = at + bytes.size();
  mBodyEndsWithCr = false;
  NoteBodyState();
}

bool claHtmlFile::TakesUtf8() const { return File && File->TakesUtf8(); }

void claHtmlFile::WriteBody(claTextFile& file) const {
  // The texts before, and the body's first character when they decide what it becomes, go to the
  // file as text, as a whole: the file pairs a half or joins a CR LF only inside one write.
  QString start;
  for (auto it = mBefore.rbegin(); it != mBefore.rend(); ++it) start.append(*it);
  SealBodyBlock();
  qsizetype skip = 0;
  char16_t pending = mBodyPending;
  if (mBodyLead) {
    start.append(QChar(mBodyLead));
    if (mBodyLead == u'\n') skip = 2;
    else if (mBodySealed > 0) skip = 3;  // the U+FFFD it became in the body
    else pending = 0;                    // the half waits still: it is the whole body
  }
  if (!start.isEmpty()) file.Write(start);
  for (const QByteArray& block : mBodyBlocks) {
    // The first character's bytes start the first block.
    if (skip == 0) file.WriteUtf8(block);
    else if (block.size() > skip) file.WriteUtf8(block.sliced(skip));
    skip = 0;
  }
  if (pending) file.Write(QStringView(&pending, 1));
}

void claHtmlFile::WriteBefore(const QString& text) { mBefore.push_back(text); }

QString claHtmlFile::BodyText() const {
  QString all;
  all.reserve(BodySize() + 1 + std::accumulate(mBefore.begin(), mBefore.end(), qsizetype(0),
                                                [](qsizetype n, const QString& t) { return n + t.size(); }));
  for (auto it = mBefore.rbegin(); it != mBefore.rend(); ++it) all.append(*it);
  // The blocks, the one being filled last. No character and no line end reaches across two.
  std::vector<QByteArrayView> blocks(mBodyBlocks.begin(), mBodyBlocks.end());
  blocks.emplace_back(mBody.constData(), BodyFill());
  size_t block = 0;
  qsizetype blockStart = 0;  // the place of blocks[block] in the body
  qsizetype at = 0;
  // The bytes up to `to`, in which every CR LF was written as LF.
  const auto decode = [&](qsizetype to) {
    while (at < to) {
      while (blockStart + blocks[block].size() <= at) blockStart += blocks[block++].size();
      const qsizetype end = std::min(to, blockStart + blocks[block].size());
      all.append(QString::fromUtf8(blocks[block].sliced(at - blockStart, end - at))
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
      at = end;
    }
  };
  for (const claTextFile::Utf8Mismatch& m : mBodyMismatches) {
    decode(m.at);
    all.append(QChar(m.text[0]));
    if (m.text[1]) all.append(QChar(m.text[1]));
    at = m.at + (m.text[0] == u'\r' ? 2 : 3);
  }
  decode(BodySize());
  if (mBodyPending) all.append(QChar(mBodyPending));
  return all;
}

void claHtmlFile::AppendHeader(const QString& text) {
  mHeaderCode.append(text);
  // The folded copy follows only once a Once test has asked for it.
  if (mFoldedActive) mHeaderFolded.append(text.toCaseFolded());
}

void claHtmlFile::AppendHeader(const QString& text, const QString& folded) {
  mHeaderCode.append(text);
  mHeaderFolded.append(folded);
}

QString claHtmlFile::FoldForHeaderTest(const QString& text) {
  if (!mFoldedActive) {
    mHeaderFolded = mHeaderCode.toCaseFolded();
    mFoldedActive = true;
  }
  return text.toCaseFolded();
}

bool claHtmlFile::HeaderContainsFolded(const QString& needle) {
  if (needle.isEmpty()) return true;
  if (needle.size() > mHeaderFolded.size()) return false;
  // A head of a few kilobytes is searched directly, faster than its windows could be indexed (an
  // index costs an allocation per window, and most pages have short heads); a longer head is
  // indexed, so the search per line does not grow with it.
  if (needle.size() >= kGram && mHeaderFolded.size() >= kIndexFrom) {
    // Index the windows that arrived since the last test, then look for a window of the text that
    // the head lacks.
    for (qsizetype i = std::max<qsizetype>(0, mGramsIndexed - kGram + 1); i + kGram <= mHeaderFolded.size(); ++i)
      mHeaderGrams.insert(GramHash(mHeaderFolded.constData() + i));
    mGramsIndexed = mHeaderFolded.size();
    for (qsizetype i = 0; i + kGram <= needle.size(); i += kGram / 2)
      if (!mHeaderGrams.contains(GramHash(needle.constData() + i))) return false;
    if (!mHeaderGrams.contains(GramHash(needle.constData() + needle.size() - kGram))) return false;
  }
  return mHeaderFolded.contains(needle);
}

void claHtmlFile::WriteHeaderLine(const QString& text) { AppendHeader(text + u'\n'); }

void claHtmlFile::WriteHeader(const QString& text) { AppendHeader(text); }

void claHtmlFile::WriteHeaderLineOnce(const QString& text) {
  const QString line = text + u'\n';
  const QString folded = FoldForHeaderTest(line);
  if (!HeaderContainsFolded(folded)) AppendHeader(line, folded);
}

void claHtmlFile::WriteHeaderOnce(const QString& text) {
  const QString folded = FoldForHeaderTest(text);
  if (mHeaderCode.isEmpty() || !HeaderContainsFolded(folded)) AppendHeader(text, folded);
}

void claHtmlFile::AddBodyParams(const QString& text) { mBodyParams.append(text); }

void claHtmlFile::WriteAtFirst(const QString& text) { mAtFirstCode.append(text); }

void claHtmlFile::WriteAtFirstLine(const QString& text) {
  mAtFirstCode.append(text);
  mAtFirstCode.append(u'\n');
}

void claHtmlFile::PreloadImage(const QString& file) {
  if (file.isEmpty()) return;
  // Linux file names are case-sensitive: "A.jpg" and "a.jpg" are two pictures.
  const QString path = QFileInfo(file).absoluteFilePath();
  if (mPreloadSet.contains(path)) return;
  mPreloadSet.insert(path);
  mPreloadImages.append(path);
}

void claHtmlFile::WriteJavascriptLine(const QString& text) {
  mJavaScript.append(text);
  mJavaScript.append(u'\n');
}

void claHtmlFile::WriteJavascript(const QString& text) { mJavaScript.append(text); }

void claHtmlFile::WriteJavascriptDocumentReady(const QString& text) { mJavaScriptDocumentReady.append(text); }

void claHtmlFile::WriteJavascriptDocumentReadyLine(const QString& text) {
  mJavaScriptDocumentReady.append(u'\t');
  mJavaScriptDocumentReady.append(text);
  mJavaScriptDocumentReady.append(u'\n');
}

void claHtmlFile::WriteJavascriptWindowLoadedLine(const QString& text) {
  mJavaScriptWindowLoaded.append(u'\t');
  mJavaScriptWindowLoaded.append(text);
  mJavaScriptWindowLoaded.append(u'\n');
}

void claHtmlFile::WriteJavascriptWindowLoaded(const QString& text) { mJavaScriptWindowLoaded.append(text); }

QString claHtmlFile::RequireSupportResource(claCreateWebsite& website, const QString& name) {
  return website.RequireSupportResource(name);
}
