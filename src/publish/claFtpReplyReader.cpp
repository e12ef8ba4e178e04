/*
 * Collects the server's bytes in one buffer, cuts them into lines and tells which line ends a
 * reply. Append settles the line end once; TakeLine then removes one line at a time, and Final
 * needs those lines in order, since its open code, line count and clock last from call to call.
 * Overlong and TooLong only report, so the caller has to ask them. The static functions read a
 * reply's text and touch no state.
 */
#include "claFtpReplyReader.h"

#include "claPublishTransport.h"

#include <QStringList>

void claFtpReplyReader::Clear() {
  mBuffer.clear();
  mOpenCode = 0;
  mContinuationLines = 0;
  mReplySince.invalidate();
}

// The clock is valid only while a multi-line reply is open, so an idle connection is never slow.
bool claFtpReplyReader::TooSlow() const {
  return mReplyLimitMs > 0 && mReplySince.isValid() && mReplySince.hasExpired(mReplyLimitMs);
}

void claFtpReplyReader::Append(const QByteArray& bytes) {
  mBuffer.append(bytes);
  if (!mSeparator.isEmpty()) return;
  // A CR that the chunk ends with may be the first half of CR LF: the next byte tells.
  const qsizetype cr = mBuffer.indexOf('\r');
  const qsizetype lf = mBuffer.indexOf('\n');
  if (cr >= 0 && (lf < 0 || cr < lf)) {
    // Settling on "\r" here would leave the LF at the head of each later line, where Final finds
    // no code.
    if (cr + 1 == mBuffer.size()) return;
    mSeparator = lf == cr + 1 ? QByteArray("\r\n") : QByteArray("\r");
  } else if (lf >= 0) {
    mSeparator = "\n";
  }
}

bool claFtpReplyReader::Empty() const { return mSeparator.isEmpty() || !mBuffer.contains(mSeparator); }

std::optional<QString> claFtpReplyReader::TakeLine() {
  if (Empty()) return std::nullopt;
  const qsizetype at = mBuffer.indexOf(mSeparator);
  // The overlong line stays in the buffer: Empty is false although no line comes out, so a loop
  // must stop at the missing line.
  if (at > kMaxLineBytes) return std::nullopt;
  // What the server says goes into the log and into messages: a control character in a line
  // (a lone line end of another kind, a NUL) would forge lines there or cut them.
  QString line = claPublishTransport::Shown(QString::fromUtf8(mBuffer.constData(), at));
  mBuffer.remove(0, at + mSeparator.size());
  return line;
}

bool claFtpReplyReader::Overlong() const {
  const qsizetype at = mSeparator.isEmpty() ? -1 : mBuffer.indexOf(mSeparator);
  return (at < 0 ? mBuffer.size() : at) > kMaxLineBytes;
}

bool claFtpReplyReader::HoldsFinal(int code) const {
  if (Empty()) return false;
  const QByteArray final = QByteArray::number(code) + ' ';
  // With CR LF the split is at the LF; the CR left at a piece's end does not disturb a test of its
  // start.
  for (const QByteArray& line : mBuffer.split(mSeparator.back()))
    if (line.startsWith(final)) return true;
  return false;
}

QString claFtpReplyReader::LineEnd() const {
  return QString::fromLatin1(mSeparator.isEmpty() ? QByteArray("\r\n") : mSeparator);
}

int claFtpReplyReader::Final(const QString& line) {
  const QString field = line.section(u' ', 0, 0);
  bool numeric = false;
  const int code = field.toInt(&numeric);
  numeric = numeric && field.size() == 3;
  if (mOpenCode != 0) {
    // With 220 open, "226 Done" is text and gives 0, while "220 Ready" closes the reply and gives
    // 220.
    if (numeric && code == mOpenCode) mOpenCode = 0;
    else numeric = false;
  } else if (!numeric && line.size() > 3 && line[3] == u'-') {
    bool opens = false;
    const int opened = line.left(3).toInt(&opens);
    // Keeps "000-" from opening a reply: 0 in mOpenCode means that none is open.
    if (opens && opened >= 100 && opened <= 599) {
      mOpenCode = opened;
      mReplySince.start();
    }
  }
  if (!numeric) {
    ++mContinuationLines;
    return 0;
  }
  mContinuationLines = 0;
  mReplySince.invalidate();
  return code;
}

std::optional<quint16> claFtpReplyReader::PassivePort(const QString& reply, QString* named) {
  const qsizetype open = reply.indexOf(u'(');
  const qsizetype close = reply.indexOf(u')', open + 1);
  const QStringList fields = open >= 0 && close > open ? reply.mid(open + 1, close - open - 1).split(u',') : QStringList();
  bool okHigh = false;
  bool okLow = false;
  // A missing field reads as an empty string, which fails the conversion.
  const int high = fields.value(4).trimmed().toInt(&okHigh);
  const int low = fields.value(5).trimmed().toInt(&okLow);
  if (fields.size() != 6 || !okHigh || !okLow || high < 0 || high > 255 || low < 0 || low > 255) return std::nullopt;
  if (named) *named = fields.mid(0, 4).join(u'.');
  // Fields 195 and 80 give 195 * 256 + 80 = 50000.
  return quint16(high * 256 + low);
}

QString claFtpReplyReader::QuotedFolder(const QString& reply) {
  const qsizetype open = reply.indexOf(u'"');
  const qsizetype close = open < 0 ? -1 : reply.indexOf(u'"', open + 1);
  // A reply without two quotes gives the same empty string as the root.
  QString folder = close > open ? reply.mid(open + 1, close - open - 1) : QString();
  if (folder == u"/") folder.clear();
  while (folder.endsWith(u'/')) folder.chop(1);
  return folder;
}

std::optional<qint64> claFtpReplyReader::SizeOf(const QString& reply) {
  bool ok = false;
  // "213 1048576" gives 1048576; "550 No such file" gives none, as "No" is not a number.
  const qint64 size = reply.section(u' ', 1, 1).trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return size;
}

bool claFtpReplyReader::DemandsTls(int code, const QString& line) {
  // 534 is RFC 4217's refusal by the security policy; other codes say it in their text.
  if (code == 534) return true;
  const QString text = line.mid(4);
  for (const char* word : {"TLS", "SSL", "encrypt"})
    if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
  return false;
}
