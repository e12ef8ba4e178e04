/*
 * Gathers a text in memory and writes it to disk in one piece. The constructor opens and truncates
 * the target at once, so a path that cannot be created throws before any text is made. Write and
 * WriteLine only extend Buffer; Close encodes it and writes the bytes, so text that is never
 * followed by a Close call does not reach the file.
 */
#include "claTextFile.h"

#include "claException.h"
#include "claPlaceCodeSnippetEngineTextFile.h"

#include <QFile>
#include <QStringEncoder>
#include <algorithm>

claTextFile::claTextFile(const QString& file, const QDateTime& date, QStringConverter::Encoding encoding)
    : mOutputFile(file), mStream(std::make_unique<QFile>(file)), mDate(date), mEnc(encoding) {
  if (!mStream->open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw claIOException(QStringLiteral("Cannot create the file %1: %2").arg(file, mStream->errorString()));
}

claTextFile::~claTextFile() = default;

void claTextFile::AppendCrLf(QString& out, QStringView text) {
  // Room grows geometrically: a reserve of just what this piece needs would copy the whole
  // buffer again for every small piece written.
  const qsizetype needed = out.size() + text.size() + text.size() / 32 + 2;
  if (needed > out.capacity()) out.reserve(std::max(needed, 2 * out.capacity()));
  qsizetype start = 0;
  const qsizetype n = text.size();
  const char16_t* data = text.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = data[i];
    if (c > u'\r' || (c != u'\r' && c != u'\n')) continue;
    out.append(text.mid(start, i - start));
    out.append(u"\r\n");
    // CR LF counts as one break, so the LF is skipped here. The pair must arrive within one call
    // to be seen as one.
    if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  out.append(text.mid(start));
}

void claTextFile::Write(QStringView text) { AppendCrLf(Buffer, text); }

void claTextFile::WriteLine(QStringView text) {
  // Unlike in Write, line breaks inside the text go in unchanged.
  Buffer.append(text);
  Buffer.append(u"\r\n");
}

void claTextFile::Close() {
  if (mClosed) return;
  if (PlaceCodeSnippetsEngine) {
    PlaceCodeSnippetsEngine->Text = Buffer;
    PlaceCodeSnippetsEngine->PlaceCodeSnippets();
  }
  QStringEncoder encoder(mEnc);
  const QByteArray bytes = encoder.encode(Buffer);
  QFile& out = *mStream;
  if (!out.isOpen() || out.write(bytes) != bytes.size() || !out.flush())
    throw claIOException(QStringLiteral("Cannot write the file %1: %2").arg(mOutputFile, out.errorString()));
  // After the last byte is flushed, or the write would stamp the time again.
  if (mDate.isValid()) out.setFileTime(mDate, QFileDevice::FileModificationTime);
  out.close();
  // Set only after success: when a step above throws, a further Close runs the whole sequence
  // again.
  mClosed = true;
}
