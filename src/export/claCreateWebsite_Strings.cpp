// Escaping of user text for generated HTML, JavaScript and PHP.
#include "claCreateWebsite.h"
#include "claContentDates.h"
#include "claTextFile.h"

namespace {
// Every line end (CR LF, lone CR, lone LF) of `text` becomes `replacement`.
QString ReplaceLineEnds(const QString& text, QStringView replacement) {
  QString out;
  out.reserve(text.size() + 8);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    if (c == u'\r') {
      if (i + 1 < n && text[i + 1] == u'\n') ++i;
      out.append(replacement);
    } else if (c == u'\n') {
      out.append(replacement);
    } else {
      out.append(c);
    }
  }
  return out;
}
}  // namespace

QString claCreateWebsite::GetHtmlString(const QString& text, claLabelLines::Start start) {
  // Runs of blanks would collapse in HTML: the blanks the editor's layout keeps become fixed ones.
  const QString page = claLabelLines::PageBlanks(text, start);
  QString out;
  out.reserve(text.size() + text.size() / 8 + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      case u'"': out.append(u"&quot;"); break;
      case u' ': out.append(page[i] == u' ' ? QStringView(u" ") : QStringView(u"&nbsp;")); break;
      default: out.append(c);
    }
  }
  return out;
}

QString claCreateWebsite::GetHtmlAttributeString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'&': out.append(u"&amp;"); break;
      case u'<': out.append(u"&lt;"); break;
      case u'>': out.append(u"&gt;"); break;
      case u'"': out.append(u"&quot;"); break;
      case u'\'': out.append(u"&#39;"); break;
      case 0: out.append(u"&#xFFFD;"); break;  // HTML has no NUL character
      default: out.append(c);
    }
  }
  return out;
}

qsizetype claCreateWebsite::AddressTokenLength(QStringView text) {
  if (!text.startsWith(u"<!%PLACEHOLDER#PAGEURL")) return 0;
  for (const QString* token :
       {&kPageUrlToken, &kPageUrlSlashToken, &kPageUrlPathToken, &kPageUrlRootToken, &kPageUrlRootPathToken})
    if (text.startsWith(*token)) return token->size();
  return 0;
}

QString claCreateWebsite::GetHtmlAddressString(const QString& address) {
  if (!address.contains(u"<!%PLACEHOLDER#")) return GetHtmlAttributeString(address);
  QString out;
  out.reserve(address.size() + 8);
  qsizetype start = 0;
  while (start < address.size()) {
    qsizetype at = address.indexOf(u"<!%PLACEHOLDER#", start);
    qsizetype length = 0;
    while (at >= 0 && (length = AddressTokenLength(QStringView(address).sliced(at))) == 0)
      at = address.indexOf(u"<!%PLACEHOLDER#", at + 1);
    if (at < 0) {
      out.append(GetHtmlAttributeString(address.mid(start)));
      break;
    }
    out.append(GetHtmlAttributeString(address.mid(start, at - start)));
    out.append(QStringView(address).sliced(at, length));
    start = at + length;
  }
  return out;
}

QString claCreateWebsite::GetJavaScriptString(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'\\': out.append(u"\\\\"); break;
      case u'"': out.append(u"\\\""); break;
      case u'\'': out.append(u"\\'"); break;
      case u'\n': out.append(u"\\n"); break;
      case u'\r': out.append(u"\\r"); break;
      case 0: out.append(u"\\x00"); break;
      // "</script>" or "<!--" inside a script element would end or change it. The address tokens
      // ("<!%PLACEHOLDER#...") stay as they are, so the upload finds them; "<!%" is neither.
      case u'<':
        out.append(QStringView(text).mid(i).startsWith(u"<!%PLACEHOLDER#") ? u"<" : u"\\x3C");
        break;
      case 0x2028: out.append(u"\\u2028"); break;
      case 0x2029: out.append(u"\\u2029"); break;
      default: out.append(c);
    }
  }
  return out;
}

// Used in double-quoted strings of PHP and of JavaScript alike, so every escape is one that both
// read the same way: "\x27" rather than "\'" (which PHP's double quotes keep as two characters),
// "\$" so that PHP does not read a variable, "\x3C" so that a "</script>" cannot end a script
// element. All line ends become "\n", whatever kind the text mixes.
QString claCreateWebsite::GetPhpArgumentString(const QString& text) const {
  QString out;
  out.reserve(text.size() + 8);
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = text[i];
    switch (c.unicode()) {
      case u'\\': out.append(u"\\\\"); break;
      case u'\r':
        if (i + 1 < n && text[i + 1] == u'\n') ++i;
        out.append(u"\\n");
        break;
      case u'\n': out.append(u"\\n"); break;
      case u'"': out.append(u"\\\""); break;
      case u'\'': out.append(u"\\x27"); break;
      case u'$': out.append(u"\\$"); break;
      case u'<':
        // An address token stays as it is, for the fill; it holds nothing that could end a script.
        if (const qsizetype length = AddressTokenLength(QStringView(text).sliced(i))) {
          out.append(QStringView(text).sliced(i, length));
          i += length - 1;
        } else {
          out.append(u"\\x3C");
        }
        break;
      case 0: out.append(u"\\x00"); break;
      default: out.append(c);
    }
  }
  return out;
}

QString claCreateWebsite::GetPhpSingleQuotedString(const QString& text) {
  // Inside single quotes PHP knows only these two escapes; everything else, "?>" and line ends
  // included, is plain text there.
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == u'\\' || c == u'\'') out += u'\\';
    out += c;
  }
  return out;
}

QString claCreateWebsite::GetPhpString(const QString& text) const {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\': out.append(u"\\\\"); break;
      case u'"': out.append(u"\\\""); break;
      case u'$': out.append(u"\\$"); break;
      case 0: out.append(u"\\x00"); break;
      default: out.append(c);
    }
  }
  return out;
}

// Line ends are turned into "<br>" before anything is escaped, so that a backslash and an "n"
// typed by the user stay what they are.
QString claCreateWebsite::GetHtmlPhpString(const QString& text) const {
  const QStringList lines = ReplaceLineEnds(GetHtmlString(text), u"\n").split(u'\n');
  QString out;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (i > 0) out.append(u"<br>");
    out.append(GetPhpArgumentString(lines[i]));
  }
  return out;
}

QString claCreateWebsite::StampOfDigest(const QByteArray& hex) {
  // Fourteen digits, as the stamp has always had: the first 64 bits of the digest below 10^14.
  const quint64 bits = hex.left(16).toULongLong(nullptr, 16);
  return QStringLiteral("%1").arg(bits % 100000000000000ULL, 14, 10, QLatin1Char('0'));
}

QString claCreateWebsite::GetCdateParam() const {
  if (mCdateParam.isEmpty()) {
    const QByteArray former = Preview ? QByteArray() : ContentDates().FormerDigestOf(StyleFile->OutputFile());
    const QDateTime changed =
        QDateTime::fromMSecsSinceEpoch(qint64(SiteModificationDate().seconds * 1000.0), Qt::UTC).toLocalTime();
    mCdateParam = QStringLiteral("?cdate=") +
                  (former.isEmpty() ? changed.toString(QStringLiteral("yyyyMMddHHmmss")) : StampOfDigest(former));
  }
  return mCdateParam;
}
