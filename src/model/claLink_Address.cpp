// The address of a link in an exported page.
#include "claLink.h"

#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claHtmlFile.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claTextFile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <array>

namespace {
bool IsHex(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Percent-encodes every character outside `keep` (and outside letters, digits and "-._~"); a "%"
// that already starts an escape stays, so an address typed encoded is not encoded twice.
QString Encode(const QString& text, const QByteArray& keep) {
  QString out;
  out.reserve(text.size() + 8);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out.append(c);
      continue;
    }
    out.append(QString::fromLatin1(QUrl::toPercentEncoding(QString(c), keep)));
  }
  return out;
}

// An anchor or animation name as an address's fragment: they are element ids, percent-encoded.
QString Fragment(QStringView element) {
  return claCreateWebsite::GetHtmlAttributeString(Encode(element.toString(), QByteArrayLiteral("!$&'()*+,;=:@/?")));
}

// Whether `text` starts with a scheme of its own: a scheme name (a letter, then letters, digits,
// "+", "-", ".") and ":", followed by "//" or being one of the schemes written without it. A script
// scheme before digits is a host of that name and its port.
bool StartsWithOwnScheme(QStringView text) {
  const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  qsizetype colon = 0;
  while (colon < text.size()) {
    const QChar c = text[colon];
    if (!isLetter(c) && (colon == 0 || (!isDigit(c) && c != u'+' && c != u'-' && c != u'.'))) break;
    ++colon;
  }
  if (colon == 0 || colon >= text.size() || text[colon] != u':') return false;
  const QStringView name = text.first(colon);
  const QStringView rest = text.sliced(colon + 1);
  if (rest.startsWith(u"//")) return true;
  const auto is = [&name](QStringView scheme) { return name.compare(scheme, Qt::CaseInsensitive) == 0; };
  if (is(u"mailto") || is(u"tel")) return true;
  const bool port = !rest.isEmpty() && isDigit(rest[0]);
  return !port && (is(u"javascript") || is(u"vbscript") || is(u"data"));
}
}  // namespace

QString claLink::WithOwnScheme(const QString& address) {
  QStringView rest(address);
  for (;;) {
    qsizetype prefix = 0;
    if (rest.startsWith(u"https://", Qt::CaseInsensitive))
      prefix = 8;
    else if (rest.startsWith(u"http://", Qt::CaseInsensitive))
      prefix = 7;
    if (prefix == 0 || !StartsWithOwnScheme(rest.sliced(prefix))) break;
    rest = rest.sliced(prefix);
  }
  return rest.size() == address.size() ? address : rest.toString();
}

QString claLink::MailAddress(const QString& typed) {
  // A recipient: one "@", no blanks, controls, quotes, angle brackets or other characters that
  // the address syntax reserves; the domain has no empty label.
  static const QRegularExpression kRecipient(QStringLiteral(
      "^[^\\s\\x00-\\x1f\\x7f@\"<>()\\[\\]\\\\,;:]+@[^\\s\\x00-\\x1f\\x7f@\"<>()\\[\\]\\\\,;:/?#%.]+"
      "(\\.[^\\s\\x00-\\x1f\\x7f@\"<>()\\[\\]\\\\,;:/?#%.]+)*$"));
  const QString text = typed.trimmed();
  const qsizetype question = text.indexOf(u'?');
  const QString recipients = question < 0 ? text : text.left(question);
  const QStringList list = recipients.split(u',');
  QStringList encoded;
  for (const QString& r : list) {
    const QString recipient = r.trimmed();
    if (!kRecipient.match(recipient).hasMatch()) return {};
    encoded << Encode(recipient, QByteArrayLiteral("!$&'*+=^_`{|}@"));
  }
  QString address = QStringLiteral("mailto:") + encoded.join(u',');
  if (question >= 0) address += u'?' + Encode(text.mid(question + 1), QByteArrayLiteral("!$&'()*+,;=:@/?"));
  return address;
}

QString claLink::GetAdress(claHtmlFile& html, claCreateWebsite& website) {
  Address made = AddressOf(Link, html, website);
  Params = std::move(made.params);
  return made.address;
}

QString claLink::AddressText(const QString& value, claHtmlFile& html, claCreateWebsite& website) const {
  return FromHtmlAttribute(AddressOf(value, html, website).address);
}

claLink::Address claLink::AddressOf(const QString& value, claHtmlFile& html, claCreateWebsite& website) const {
  using Web = claCreateWebsite;
  QString params;
  const auto made = [&params](QString address) { return Address{std::move(address), std::move(params)}; };
  // The fields are read in place, found in one pass: a page's links are exported by the hundred.
  // field[i] is what FieldView(value, i) answers.
  QStringView field[5];
  {
    const QStringView all(value);
    qsizetype start = 0;
    for (int i = 1; i <= 4; ++i) {
      const qsizetype tab = all.indexOf(u'\t', start);
      field[i] = all.sliced(start, (tab < 0 ? all.size() : tab) - start);
      if (tab < 0) break;
      start = tab + 1;
    }
  }
  params = NumericValue(field[2]) == 1.0 ? QStringLiteral(" target=\"_blank\"") : QString();
  const double kind = NumericValue(field[1]);
  const QStringView target = field[3];

  const QString from = html.File ? html.File->OutputFile() : QString();
  bool abs = html.UseAbsolutePaths;
  if (html.Page) abs = abs || html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean();

  if (kind == 0.0) {
    const qint64 id = IntegerValue(target);
    const claPage* page = id == -1 ? html.Page : (Base ? Base->GetPage(id) : nullptr);
    if (!page) return made({});
    const QStringView element = field[4];
    if (element == u"1") {
      const QString file = website.GetFileOfPage(page);
      if (file.isEmpty()) return made({});
      // The page's feed beside it, always as a full address: the site's address, then the path
      // from the site's root. The site address already holds its own path part, so it is not
      // added a second time.
      const QFileInfo info(file);
      const QString xml = info.absolutePath() + u'/' + info.fileName().section(u'.', 0, 0) + QStringLiteral(".xml");
      const QString site = website.SiteAddress(from, claCreateWebsite::SiteAddressForm::WithoutSlash,
                                               claCreateWebsite::SiteAddressNeed::Asked);
      return made(Web::GetHtmlAddressString(site + u'/' +
                                       website.GetPathToFile(website.GetProjectFolder(), xml, false, true)));
    }
    // A page's links mostly lead to a few pages: their addresses are made once a run.
    const claCreateWebsite::PageLinkTarget link = website.LinkToPage(from, page, abs);
    if (link.file.isEmpty()) return made({});
    const QString& path = link.address;
    if (element == u"2" || website.Pages().LeavesMobileSite(html.Page, page))
      return made(path + QStringLiteral("?deactivateredirect") +
                  (element.isEmpty() || element == u"0" || element == u"2" ? QString() : u'#' + Fragment(element)));
    if (element.isEmpty() || element == u"0") return made(path);
    return made(path + u'#' + Fragment(element));
  }
  if (kind == 1.0) return made(Web::GetHtmlAttributeString(MailAddress(target.toString())));
  if (kind == 2.0) {
    const qint64 key = IntegerValue(target);
    if (key <= 0) return made({});
    claMedia* media = Base ? &Base->Media() : nullptr;
    const QString exported = media ? media->ExportMedia(website.GetMediaFolder(), key, &website) : QString();
    params += QStringLiteral(" title=\"") + Web::GetHtmlString(media ? media->GetComment(key, 0, false) : QString()) +
              u'"';
    return made(Web::GetHtmlAddressString(website.GetPathToFile(from, exported, abs, true)));
  }
  if (kind == 3.0) {
    // A script address would run in the visitor's browser; such a link gets no address. Blanks
    // inside an address are part of it and stay blanks.
    const QString address = WithOwnScheme(target.trimmed().toString());
    if (!IsSafeCustomAddress(address)) return made({});
    return made(Web::GetHtmlAttributeString(address));
  }
  return made({});
}

QString claLink::WithTitle(const QString& params, const QString& title) {
  // Attribute values in params are escaped: no double quote stands inside one.
  static const QRegularExpression kTitle(QStringLiteral(" title=\"[^\"]*\""));
  const QRegularExpressionMatch own = kTitle.match(params);
  if (own.hasMatch() && title.isEmpty()) return params;
  QString out = params;
  out.remove(kTitle);
  return out + QStringLiteral(" title=\"") + title + u'"';
}

QString claLink::FromHtmlAttribute(const QString& text) {
  if (!text.contains(u'&')) return text;
  static constexpr struct {
    char16_t const* entity;
    char16_t character;
  } kEntities[] = {{u"&amp;", u'&'},  {u"&lt;", u'<'},   {u"&gt;", u'>'},
                   {u"&quot;", u'"'}, {u"&#39;", u'\''}, {u"&#xFFFD;", u'\uFFFD'}};
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    if (text[i] == u'&') {
      const QStringView rest = QStringView(text).mid(i);
      bool matched = false;
      for (const auto& e : kEntities) {
        const QStringView entity(e.entity);
        if (rest.startsWith(entity)) {
          out.append(QChar(e.character));
          i += entity.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out.append(text[i++]);
  }
  return out;
}

namespace {
// The links StoredAdress made last, by everything their addresses depend on: the stored link, the
// project, the page written, where the page lies and whether it asks for full addresses. A few
// of them: the items of a page that lead somewhere (link areas, buttons) take turns.
struct StoredLinkMemo {
  struct Made {
    bool valid = false;
    QByteArray stored;
    const claProject* project = nullptr;
    const claPage* page = nullptr;
    QString from;
    bool absolute = false;
    QString address, params;
  };
  std::array<Made, 4> made;
  size_t next = 0;  // the one to be taken next
};
}  // namespace

claLink::Address claLink::StoredAddress(const claValue& stored, claHtmlFile& html, claCreateWebsite& website) const {
  auto& memo = website.RunCache.Memo<StoredLinkMemo>();
  const QByteArray* bytes = stored.StringPtr();
  const QString from = html.File ? html.File->OutputFile() : QString();
  const bool absolute =
      html.UseAbsolutePaths || (html.Page && html.Page->Dyn().Lookup(u"UseAbsolutePaths", false).ToBoolean());
  if (bytes)
    for (const StoredLinkMemo::Made& m : memo.made)
      if (m.valid && m.stored == *bytes && m.project == Base && m.page == html.Page && m.absolute == absolute &&
          m.from == from)
        return {m.address, m.params};
  const QString value = stored.ToString();
  Address address = AddressOf(value, html, website);
  const double kind = NumericValue(FieldView(value, 1));
  if (bytes && ((kind == 0.0 && FieldView(value, 4) != u"1") || kind == 1.0 || kind == 3.0)) {
    StoredLinkMemo::Made& m = memo.made[memo.next];
    memo.next = (memo.next + 1) % memo.made.size();
    m = StoredLinkMemo::Made{true, *bytes, Base, html.Page, from, absolute, address.address, address.params};
  }
  return address;
}
