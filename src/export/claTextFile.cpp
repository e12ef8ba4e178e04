#include "claTextFile.h"
#include "Multilingual.h"

#include "claContentDates.h"
#include "claException.h"
#include "claFileWriter.h"
#include "claHeldByTarget.h"
#include "claOutputBackup.h"
#include "claPlaceCodeSnippetEngineTextFile.h"
#include "claSiteFileSync.h"
#include "claTextKernels.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include <cerrno>

#include <fcntl.h>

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

}  // namespace

claTextFile::claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding)
    : mOutputFile(file), mDate(date), mEnc(encoding), mBytesForm(encoding == QStringConverter::Utf8) {
  Open();
}

claTextFile::claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding,
                         claFileWriter* writer)
    : mOutputFile(file), mWriter(writer), mOpenWhenClosed(writer != nullptr), mDate(date), mEnc(encoding),
      mBytesForm(encoding == QStringConverter::Utf8) {
  if (!writer) Open();
}

claTextFile::claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding,
                         OpenWhenClosed)
    : mOutputFile(file), mOpenWhenClosed(true), mDate(date), mEnc(encoding),
      mBytesForm(encoding == QStringConverter::Utf8) {}

void claTextFile::Open() {
  const QString& file = mOutputFile;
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
    throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotCreateFile"), QStringLiteral("Cannot create the file")), file, error);
  }
}

claTextFile::~claTextFile() {
  // A file dropped without Close (a build that failed half-way) stays empty, but carries the date
  // of its content like every other file of the run. Failing here ends nothing.
  if (!mClosed && mWriter) {
    mChunks.clear();
    mBytes = QByteArray();
    mText = QString();
    mPending = 0;
    try {
      HandOver();
    } catch (...) {
    }
    return;
  }
  if (!mClosed && mFd >= 0) {
    if (mDate.isValid()) SetModificationDate(mFd, mDate);
    ::close(mFd);
  }
}

void claTextFile::Release() {
  if (!mHeldReady) return;
  mHeldReady = false;
  HandOver();
}

void claTextFile::Discard() {
  if (mClosed) return;
  mHeldReady = false;
  mChunks.clear();
  mBytes = QByteArray();
  mText = QString();
  mPending = 0;
  if (mWriter) {
    mClosed = true;
    return;
  }
  Close();
}

namespace {
// The position of the next CR or LF in s[from, n), or n.
qsizetype NextLineEnd(const char16_t* s, qsizetype from, qsizetype n) {
  return claTextKernels::Active().NextLineEnd(s, from, n);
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
  const claTextKernels::Table& kernels = claTextKernels::Active();
  qsizetype start = 0;
  while (true) {
    // Every line end so far took at least the places of its characters, so the run's places in
    // `out` lie at or after its places in the text. The copy may go on past the line end, within
    // the room the rest of the text has.
    const qsizetype i = kernels.CopyUntilLineEnd(src, start, n, dst + (at - start));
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
  const claTextKernels::Table& kernels = claTextKernels::Active();
  while (i < stop) {
    // Runs of characters below U+0080 are their own bytes; a line end of its own, the usual stop
    // (a line of a page or a stylesheet), is made in the run too. A text of other letters goes
    // from one to the next here.
    if (s[i] < 0x80) {
      i = kernels.EncodeAscii(s, i, stop, out, crlf);
      if (i >= stop) break;
    }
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

QByteArray claTextFile::ContentDigest(QStringView inputs) const {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (mBytesForm) {
    for (const QByteArray& chunk : mChunks) hash.addData(chunk);
    hash.addData(mBytes);
    if (mPending) hash.addData(QByteArrayView(reinterpret_cast<const char*>(&mPending), sizeof mPending));
  } else {
    hash.addData(mText.toUtf8());
  }
  hash.addData(QByteArrayLiteral("\0"));
  hash.addData(inputs.toUtf8());
  return hash.result();
}

QDateTime claTextFile::ContentDate(claContentDates& dates, QStringView inputs) const {
  return dates.DateOf(mOutputFile, ContentDigest(inputs));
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
    const claTextKernels::Table& kernels = claTextKernels::Active();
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
      const qsizetype copied = kernels.AsciiPrefix(s + at, std::min<qsizetype>(n - at, limit - out), out);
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
  if (claHeldByTarget::Holds(file, bytes)) return false;
  // Encoded already: the file takes the bytes as they are.
  claTextFile out(file, date, QStringConverter::Utf8);
  out.mBytes = bytes;
  out.mTargetAsked = true;
  out.Close();
  return false;
}

void claTextFile::Close() {
  if (mClosed || mHeldReady) return;
  // Only snippets to place need the text; without them a UTF-8 file's bytes go out as they are.
  if (PlaceCodeSnippetsEngine && PlaceCodeSnippetsEngine->Snippet && !PlaceCodeSnippetsEngine->Snippet->empty()) {
    PlaceCodeSnippetsEngine->Text = Buffer();
    PlaceCodeSnippetsEngine->PlaceCodeSnippets();
  }
  if (mWriter) {
    if (mHold) {
      mHeldReady = true;
      return;
    }
    HandOver();
    return;
  }
  const auto fail = [this](int error) {
    throw claFileSystemException::Of(Multilingual::GetStringOr(QStringLiteral("FileCannotWriteFile"), QStringLiteral("Cannot write the file")), mOutputFile, error);
  };
  if (mFd < 0 && mOpenWhenClosed) {
    if (TargetHolds()) {
      mClosed = true;
      return;
    }
    mOpenWhenClosed = false;
    Open();
  } else if (mFd >= 0 && TargetHolds()) {
    // Made at once, empty, for the run's later documents: the target's copy stands for it now.
    ::close(std::exchange(mFd, -1));
    ::unlink(QFile::encodeName(mOutputFile).constData());
    mClosed = true;
    return;
  }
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

bool claTextFile::TargetHolds() {
  if (std::exchange(mTargetAsked, true) || !claHeldByTarget::Active(mOutputFile)) return false;
  if (!mBytesForm) {
    // Encoded once, here: written from these bytes when the target's differ.
    QByteArray bytes;
    EncodeInBlocks(mText, mEnc, [&bytes](const char* at, qsizetype n) { bytes.append(at, n); });
    if (claHeldByTarget::Holds(mOutputFile, bytes)) return true;
    mText = QString();
    mBytes = std::move(bytes);
    mBytesForm = true;
    return false;
  }
  // A half of a pair still waiting ends the file: the encoder drops it, and so does the comparison.
  std::vector<QByteArrayView> pieces;
  pieces.reserve(mChunks.size() + 1);
  for (const QByteArray& chunk : mChunks) pieces.emplace_back(chunk);
  pieces.emplace_back(mBytes);
  return claHeldByTarget::Holds(mOutputFile, pieces);
}

void claTextFile::HandOver() {
  std::unique_ptr<claTextFile> out(new claTextFile(mOutputFile, mDate, mEnc, OpenWhenClosed{}));
  out->mBytesForm = mBytesForm;
  out->mPending = mPending;
  out->mChunks = std::move(mChunks);
  out->mBytes = std::move(mBytes);
  out->mText = std::move(mText);
  mChunks.clear();
  mBytes = QByteArray();
  mText = QString();
  mPending = 0;
  claFileWriter* writer = mWriter;
  mWriter = nullptr;
  mClosed = true;
  writer->Write(std::move(out));
}
