#include "claHtmlFile.h"

#include "claCreateWebsite.h"
#include "claTextFile.h"
#include "claTextKernels.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {
constexpr qsizetype kGram = 8;
constexpr qsizetype kIndexFrom = 4096;

quint64 GramHash(const QChar* p) {
  quint64 h = 1469598103934665603ULL;
  for (qsizetype i = 0; i < kGram; ++i) h = (h ^ p[i].unicode()) * 1099511628211ULL;
  return h;
}
}  // namespace

claHtmlMarkup::claHtmlMarkup(QString text) : mText(std::move(text)) {
  const qsizetype n = mText.size();
  mBytes = QByteArray(2 * n + 16, Qt::Uninitialized);
  mByteSize = claTextKernels::Active().NarrowPlain(QStringView(mText).utf16(), n, mBytes.data(), true);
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
  const claTextKernels::Table& kernels = claTextKernels::Active();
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
        const qsizetype made = kernels.NarrowPlain(text.utf16(), n, at, kLineEnds);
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
