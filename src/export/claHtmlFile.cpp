#include "claHtmlFile.h"

#include "claCreateWebsite.h"
#include "claTextFile.h"

#include <QFileInfo>
#include <algorithm>

namespace {
constexpr qsizetype kGram = 8;
constexpr qsizetype kIndexFrom = 4096;

quint64 GramHash(const QChar* p) {
  quint64 h = 1469598103934665603ULL;
  for (qsizetype i = 0; i < kGram; ++i) h = (h ^ p[i].unicode()) * 1099511628211ULL;
  return h;
}
// Grows `text` once for all the pieces, by doubling as append would, and copies them in place: an
// append a piece costs more than the copy of its few characters.
void AppendPieces(QString& text, std::initializer_list<QStringView> pieces, bool lineEnd) {
  const qsizetype begin = text.size();
  qsizetype size = lineEnd ? 1 : 0;
  for (const QStringView piece : pieces) size += piece.size();
  if (text.capacity() < begin + size) text.reserve(std::max(begin + size, 2 * text.capacity()));
  text.resize(begin + size);
  char16_t* at = reinterpret_cast<char16_t*>(text.data()) + begin;
  for (const QStringView piece : pieces) at = std::copy_n(piece.utf16(), piece.size(), at);
  if (lineEnd) *at = u'\n';
}
}  // namespace

claHtmlFile::claHtmlFile(claTextFile* file, claPage* page, claProject* project)
    : File(file), Page(page), Base(project) {}

claHtmlFile::~claHtmlFile() = default;

void claHtmlFile::NoteBodyWritten(qsizetype begin) {
  if (begin == mBodyText.size()) return;
  const bool markupBefore = !mBodyUtf8.empty() && mBodyUtf8.back().first == begin;
  if (!mBodyWritten.empty() && mBodyWritten.back().second == begin && !markupBefore)
    mBodyWritten.back().second = mBodyText.size();
  else
    mBodyWritten.emplace_back(begin, mBodyText.size());
}

void claHtmlFile::WriteLine(const QString& text) {
  const qsizetype begin = mBodyText.size();
  AppendPieces(mBodyText, {text}, true);
  NoteBodyWritten(begin);
}

void claHtmlFile::Write(const QString& text) {
  const qsizetype begin = mBodyText.size();
  mBodyText.append(text);
  NoteBodyWritten(begin);
}

void claHtmlFile::WriteLinePieces(std::initializer_list<QStringView> pieces) {
  const qsizetype begin = mBodyText.size();
  AppendPieces(mBodyText, pieces, true);
  NoteBodyWritten(begin);
}

void claHtmlFile::WritePieces(std::initializer_list<QStringView> pieces) {
  const qsizetype begin = mBodyText.size();
  AppendPieces(mBodyText, pieces, false);
  NoteBodyWritten(begin);
}

void claHtmlFile::WriteWithoutLineEnds(const QString& text) { mBodyText.append(text); }

void claHtmlFile::WriteUtf8WithoutLineEnds(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  if (!mBodyUtf8.empty() && mBodyUtf8.back().first == mBodyText.size())
    mBodyUtf8.back().second.append(bytes);
  else
    mBodyUtf8.emplace_back(mBodyText.size(), bytes);
}

bool claHtmlFile::TakesUtf8() const { return File && File->TakesUtf8(); }

void claHtmlFile::WriteBody(claTextFile& file) const {
  const QStringView body(mBodyText);
  size_t next = 0;  // the first stretch of mBodyWritten not yet written
  qsizetype at = 0;
  const bool markupFirst = !mBodyUtf8.empty() && mBodyUtf8.front().first == 0;
  if (!mBefore.empty()) {
    // The texts before go with the stretch that starts the body: a CR LF split between them is one
    // line end, as in BodyText.
    QString start;
    for (auto it = mBefore.rbegin(); it != mBefore.rend(); ++it) start.append(*it);
    if (!markupFirst && !mBodyWritten.empty() && mBodyWritten.front().first == 0) {
      at = mBodyWritten.front().second;
      start.append(body.first(at));
      next = 1;
    }
    file.Write(start);
  } else if (mBodyUtf8.empty() && mBodyWritten.empty()) {
    file.WriteWithoutLineEnds(mBodyText);
    return;
  } else if (mBodyUtf8.empty() && mBodyWritten.size() == 1 &&
             mBodyWritten.front() == std::pair<qsizetype, qsizetype>(0, body.size())) {
    file.Write(mBodyText);
    return;
  }
  // The text up to `to`, which no stretch reaches across. Stretches apart from each other have text
  // without line ends between them, so no CR LF is split.
  const auto writeText = [&](qsizetype to) {
    for (; next < mBodyWritten.size() && mBodyWritten[next].first < to; ++next) {
      const auto [begin, end] = mBodyWritten[next];
      file.WriteWithoutLineEnds(body.sliced(at, begin - at));
      file.Write(body.sliced(begin, end - begin));
      at = end;
    }
    file.WriteWithoutLineEnds(body.sliced(at, to - at));
    at = to;
  };
  for (const auto& [place, bytes] : mBodyUtf8) {
    writeText(place);
    file.WriteUtf8WithoutLineEnds(bytes);
  }
  writeText(body.size());
}

void claHtmlFile::WriteBefore(const QString& text) { mBefore.push_back(text); }

QString claHtmlFile::BodyText() const {
  if (mBefore.empty() && mBodyUtf8.empty()) return mBodyText;
  QString all;
  qsizetype size = mBodyText.size();
  for (const QString& t : mBefore) size += t.size();
  for (const auto& part : mBodyUtf8) size += part.second.size();
  all.reserve(size);
  for (auto it = mBefore.rbegin(); it != mBefore.rend(); ++it) all.append(*it);
  const QStringView body(mBodyText);
  qsizetype at = 0;
  for (const auto& [place, bytes] : mBodyUtf8) {
    all.append(body.sliced(at, place - at));
    all.append(QString::fromUtf8(bytes));
    at = place;
  }
  all.append(body.sliced(at));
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
