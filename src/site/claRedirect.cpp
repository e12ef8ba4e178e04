#include "claRedirect.h"

#include "claHtmlFile.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claServerKit.h"

#include <iterator>

namespace {
QString Numbered(const char* name, int n) { return QString::fromLatin1(name) + QString::number(n); }

// The contents of a single-quoted PHP literal. Only a backslash and a quote mean anything there:
// line ends, "?>" and "$" are plain characters inside the literal, so a value can neither end the
// statement nor the PHP block around it.
QString PhpSingleQuoted(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (c == u'\\' || c == u'\'') out.append(u'\\');
    out.append(c);
  }
  return out;
}
}  // namespace

claRedirect::claRedirect(claDynamicVariables* store, const QString& prefix, claProject* project)
    : claItemPart(store, prefix, project), mLink(std::make_unique<claLink>(project)) {
  AddPartDefaults(u"HasRedirect1", "redirect", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claRedirect::Declare(claPropertyTable& t, const QString& prefix) {
  for (int rule = 1; rule <= kRuleCount; ++rule) {
    const QString n = QString::number(rule);
    t.Add(prefix, QString(u"HasRedirect" + n), false);
    t.Add(prefix, QString(u"RedirectType" + n), QByteArray("deviceDesktop"));
    t.Add(prefix, QString(u"RedirectLink" + n), QByteArray());
  }
}

claRedirect::~claRedirect() = default;

bool claRedirect::HasRedirect() const {
  // Asked for every page of every build: the page's own rules (no prefix) are looked up by literal
  // names, which the store finds again without building and hashing a key.
  static constexpr const char16_t* kNames[] = {u"HasRedirect1", u"HasRedirect2", u"HasRedirect3", u"HasRedirect4",
                                               u"HasRedirect5", u"HasRedirect6", u"HasRedirect7", u"HasRedirect8",
                                               u"HasRedirect9", u"HasRedirect10"};
  static_assert(std::size(kNames) == kRuleCount);
  const bool plain = Prefix().isEmpty();
  for (const char16_t* name : kNames)
    if (plain ? Dyn()->GetBool(QStringView(name)) : Dyn()->GetBool(KeyOf(name))) return true;
  return false;
}

bool claRedirect::SendsByDevice() const {
  const claDynamicVariables* d = Dyn();
  for (int n = 1; n <= kRuleCount; ++n) {
    if (!d->GetBool(KeyOf(Numbered("HasRedirect", n)))) continue;
    const QString condition = d->GetString(KeyOf(Numbered("RedirectType", n)));
    if (condition.startsWith(u"device") || condition.startsWith(u"system")) return true;
  }
  return false;
}

void claRedirect::Event_SetBase(claProject* project) { mLink->SetBase(project); }

void claRedirect::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  for (int n = 1; n <= kRuleCount; ++n) {
    mLink->Link = Dyn()->GetString(KeyOf(Numbered("RedirectLink", n)));
    mLink->UseMedia(*used);
  }
}

void claRedirect::Duplicate(claDynamicVariables& target, claMedia* sourceMedia, claMedia* targetMedia) const {
  if (!sourceMedia || sourceMedia == targetMedia) return;
  for (int n = 1; n <= kRuleCount; ++n) {
    const QString key = KeyOf(Numbered("RedirectLink", n));
    if (!target.HasKey(key)) continue;
    const QString link = target.GetString(key);
    const QString copied = claLink::WithMediaCopied(link, sourceMedia, targetMedia);
    if (copied != link) target.Assign(key, copied);
  }
}

bool claRedirect::LeadsToEmptyMobilePage(const QString& value, claCreateWebsite& website) {
  if (claLink::IntegerValue(claLink::FieldView(value, 1)) != 0) return false;
  const QStringView element = claLink::FieldView(value, 4);
  if (!element.isEmpty() && element != u"0") return false;
  const claPage* target = website.Pages().ById(claLink::IntegerValue(claLink::FieldView(value, 3)));
  return website.Pages().EmptyMobilePage(target);
}

QString claRedirect::GetParams(claHtmlFile& file, claCreateWebsite& website) {
  QString text;
  claDynamicVariables* d = Dyn();
  for (int n = 1; n <= kRuleCount; ++n) {
    if (!d->GetBool(KeyOf(Numbered("HasRedirect", n)))) continue;
    const QString value = d->GetString(KeyOf(Numbered("RedirectLink", n)));
    if (LeadsToEmptyMobilePage(value, website)) continue;
    // The key is the rule's own number, so a rule's condition and link always share it.
    const QString number = QString::number(n);
    text += QStringLiteral("$redirectCondition[") + number + QStringLiteral("]='") +
            PhpSingleQuoted(d->GetString(KeyOf(Numbered("RedirectType", n)))) + QStringLiteral("';\n");
    // The support script sends the visitor to this address itself: it needs the address, not
    // its form for an HTML attribute.
    const QString link = mLink->AddressText(value, file, website);
    text += QStringLiteral("$redirectLink[") + number + QStringLiteral("]='") + PhpSingleQuoted(link) +
            QStringLiteral("';\n");
  }
  // A phone that chose the full site keeps a way back to the page meant for it: the script shows
  // this text as a link while the visitor's choice holds the redirects off, in the language of
  // the site's pages. Markup already, so that the script need not know the page's character set.
  if (SendsByDevice() && !text.isEmpty())
    text += QStringLiteral("$redirectBackText='") +
            PhpSingleQuoted(claCreateWebsite::GetHtmlString(website.SiteText(file.Page, QStringLiteral("RedirectBackToMobileSite")))) +
            QStringLiteral("';\n");
  return text.trimmed();
}

const std::vector<std::pair<QString, QString>>& claRedirect::Conditions() {
  static const std::vector<std::pair<QString, QString>> list = [] {
    std::vector<std::pair<QString, QString>> l;
    auto add = [&l](const QString& id, const QString& key) { l.emplace_back(id, key); };
    auto sep = [&l] { l.emplace_back(QString(), QString()); };
    add("always", "PagePropertyRedirectConditionAlways");
    sep();
    for (const char* d : {"Desktop", "Mobile", "Phone", "Tablet"})
      add(QStringLiteral("device") + d, QStringLiteral("PagePropertyRedirectDevice") + d);
    sep();
    for (const char* s : {"Mac", "Windows", "Linux", "Ios", "Android", "Windowsphone"})
      add(QStringLiteral("system") + s, QStringLiteral("PagePropertyRedirectSystem") + s);
    sep();
    for (const char* c : {"Http", "Https", "DomainWww", "DomainNotWww"})
      add(QStringLiteral("connection") + c, QStringLiteral("PagePropertyRedirectConnection") + c);
    sep();
    for (const char* code : {"En", "De", "Da", "Ar", "Az", "Bg", "Bs", "Ca", "Cs", "El", "Es", "Et", "Fa",
                             "Fi", "Fr", "He", "Hr", "Hu", "Hy", "Id", "Is", "It", "Ja", "Ko", "Lt", "Lv",
                             "Nl", "No", "Pl", "Pt", "Ro", "Ru", "Sk", "Sl", "Sr", "Sv", "Th", "Tr", "Zh"})
      add(QStringLiteral("language") + code, QStringLiteral("PagePropertyRedirectLanguage") + code);
    return l;
  }();
  return list;
}

void claRedirect::BuildPropertyRows(claPropertyRows& rows, bool) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = Dyn();
  claPropertyRow note = claPropertyRow::Bound(Kind::Message, nullptr, QStringLiteral("PagePropertyRedirectMessage"));
  note.info = true;
  rows.Append(std::move(note));
  auto on = [&](int n) { return d->GetBool(KeyOf(Numbered("HasRedirect", n))); };
  for (int n = 1; n <= kRuleCount; ++n) {
    claPropertyRow link = claPropertyRow::Bound(Kind::LinkButton, d, QStringLiteral("PagePropertyRedirect"),
                                                KeyOf(Numbered("RedirectLink", n)));
    link.checkboxKey = KeyOf(Numbered("HasRedirect", n));
    link.linkObject = mLink.get();
    link.project = Base();
    rows.Append(std::move(link));
    if (on(n)) {
      claPropertyRow popup = claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("PagePropertyRedirectCondition"),
                                                   KeyOf(Numbered("RedirectType", n)));
      for (const auto& [id, key] : Conditions()) {
        claPropertyPopupEntry e;
        if (id.isEmpty())
          e.separator = true;
        else
          e = claPropertyPopupEntry::Choice(claValue(id), key);
        popup.entries.push_back(std::move(e));
      }
      rows.Append(std::move(popup));
    } else {
      bool later = false;
      for (int m = n + 1; m <= kRuleCount && !later; ++m) later = on(m);
      if (!later) {
        rows.AddSeperator();
        break;
      }
    }
    rows.AddSeperator();
  }
  claPropertyRow php;
  php.kind = Kind::PhpMessage;
  rows.Append(std::move(php));
}

void claRedirect::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
