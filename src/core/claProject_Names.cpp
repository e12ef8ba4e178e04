// Naming rules of pages, templates and aliases, and the path labels of pages.
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageTree.h"
#include "claProject.h"

#include <QRegularExpression>
#include <QSet>
#include <unordered_set>

namespace {
constexpr qint64 kMaxTemplateNameLength = 50;

// Lengths count characters, so a letter outside the basic plane counts once.
qint64 CharCount(const QString& text) {
  qint64 n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    ++n;
  }
  return n;
}

// The first `count` characters of `text`.
QString LeftChars(const QString& text, qint64 count) {
  qsizetype i = 0;
  for (qint64 n = 0; n < count && i < text.size(); ++n)
    i += (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
  return text.left(i);
}

bool SameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

QString Folded(const QString& name) { return name.toCaseFolded(); }

bool IsFolderLike(const claPage& page) {
  const claDynamicVariables& d = page.Dyn();
  return d.GetBool(u"HasSubPages") || d.GetBool(u"Directory") || d.GetBool(u"IsExternalMenuLink");
}

// The first free name of a family: the base itself, else base + joiner + 1, 2, ... With N names
// taken, one of the first N + 1 candidates is free, so the search is bounded by the list.
QString FirstFreeName(const QString& base, const QString& joiner, const QSet<QString>& taken) {
  if (!taken.contains(Folded(base))) return base;
  for (qint64 i = 1;; ++i) {
    const QString candidate = base + joiner + QString::number(i);
    if (!taken.contains(Folded(candidate)) || i > taken.size()) return candidate;
  }
}

template <typename T>
QSet<QString> NamesOf(const std::vector<std::unique_ptr<T>>& list) {
  QSet<QString> names;
  for (size_t i = 1; i < list.size(); ++i) names.insert(Folded(list[i]->Dyn().GetString(u"Name")));
  return names;
}

template <typename T>
bool IsTemplateNameValid(const std::vector<std::unique_ptr<T>>& list, const QString& name, qint64 ownId) {
  if (name.contains(QLatin1Char('\n'))) return false;
  const qint64 length = CharCount(name);
  if (length > kMaxTemplateNameLength || length < 1) return false;
  for (size_t i = 1; i < list.size(); ++i) {
    const claDynamicVariables& d = list[i]->Dyn();
    if (SameName(d.GetString(u"Name"), name) && d.GetInt(u"Id") != ownId) return false;
  }
  return true;
}
}  // namespace

qint64 claProject::MaxFilenameLength() const { return Dyn().GetInt(u"MaxFilenameLength"); }

bool claProject::IsSafePathSegment(const QString& name) {
  if (name.isEmpty() || name == u"." || name == u"..") return false;
  for (const QChar c : name)
    if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control) return false;
  return true;
}

QString claProject::GetDefaultNamePage(qint64 parent, const QString& base) const {
  // Only the pages under `parent` are read: the project's page tree knows them.
  QSet<QString> taken;
  for (size_t at : claPageTree::Of(*this).ChildrenOf(parent)) taken.insert(Folded(Page[at]->Dyn().GetString(u"Name")));
  const QString name = base.isEmpty() ? Multilingual::GetString(QStringLiteral("ProjectDeafultPageName")) : base;
  return FirstFreeName(name, QStringLiteral("_"), taken);
}

QString claProject::GetDefaultNameTemplatePage() const {
  return FirstFreeName(Multilingual::GetString(QStringLiteral("ProjectGetDefaultPageTemplateName")),
                       QStringLiteral(" "), NamesOf(TemplatePage));
}

QString claProject::GetDefaultNameTemplateArea() const {
  return FirstFreeName(Multilingual::GetString(QStringLiteral("ProjectGetDefaultAreaTemplateName")),
                       QStringLiteral(" "), NamesOf(TemplateArea));
}

bool claProject::IsNameValidPage(const QString& name, qint64 ownId, qint64 parent) const {
  const claPage* page = GetPage(ownId);
  if (!page || !IsSafePathSegment(name)) return false;
  QString stem = name;
  if (IsFolderLike(*page)) {
    if (name.contains(QLatin1Char('.'))) return false;
  } else {
    if (name.count(QLatin1Char('.')) != 1) return false;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    stem = name.left(dot);
    if (!SameName(name.mid(dot + 1), page->GetSuffix())) return false;
  }
  static const QRegularExpression kForbidden(QStringLiteral("[^a-zA-Z0-9_-]+"));
  if (stem.contains(kForbidden)) return false;
  if (MaxFilenameLength() < CharCount(name)) return false;
  // ".html" would hide the page's file and leave it without a name in every list.
  if (name.isEmpty() || stem.isEmpty()) return false;
  for (size_t i = 1; i < Page.size(); ++i) {
    const claDynamicVariables& d = Page[i]->Dyn();
    if (d.GetInt(u"Parent") == parent && SameName(d.GetString(u"Name"), stem) && d.GetInt(u"Id") != ownId)
      return false;
  }
  return true;
}

bool claProject::IsNameValidTemplatePage(const QString& name, qint64 ownId) const {
  return IsTemplateNameValid(TemplatePage, name, ownId);
}

bool claProject::IsNameValidTemplateArea(const QString& name, qint64 ownId) const {
  return IsTemplateNameValid(TemplateArea, name, ownId);
}

namespace {
// What an alias name must be whatever its siblings are called. The alias is copied into the site
// under this name, and blanks at either end of a file name are lost or refused on the way to many
// servers.
bool IsUsableAliasName(const QString& name, qint64 limit) {
  return CharCount(name) <= limit && claProject::IsSafePathSegment(name) && name.trimmed() == name;
}
}  // namespace

bool claProject::IsNameValidAlias(const QString& name, qint64 ownId, qint64 parent) const {
  for (size_t i = 1; i < Page.size(); ++i) {
    const claDynamicVariables& d = Page[i]->Dyn();
    if (d.GetInt(u"Parent") == parent && SameName(d.GetString(u"Name"), name) && d.GetInt(u"Id") != ownId)
      return false;
  }
  return IsUsableAliasName(name, MaxFilenameLength());
}

QString claProject::GetCorrectedAliasName(const QString& name, qint64 parent) const {
  AliasNames names = GetAliasNames(parent);
  return GetCorrectedAliasName(name, names);
}

claProject::AliasNames claProject::GetAliasNames(qint64 parent) const {
  AliasNames names;
  const std::vector<size_t>& children = claPageTree::Of(*this).ChildrenOf(parent);
  names.siblings = qint64(children.size());
  for (size_t at : children) names.taken.insert(Folded(Page[at]->Dyn().GetString(u"Name")));
  return names;
}

QString claProject::GetCorrectedAliasName(const QString& name, AliasNames& names) const {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot < 0 ? name : name.left(dot);
  const QString extension = dot < 0 ? QString() : name.mid(dot + 1);
  const qint64 limit = MaxFilenameLength();
  // The variants before `first` were taken by earlier names of this run, and names are only ever
  // added: the search goes on where the last one for this name ended.
  qint64& first = names.next[Folded(name)];
  // With N siblings one of the first N + 1 candidates is free unless it is unsafe or too long.
  for (qint64 i = first; i <= names.siblings; ++i) {
    QString tail = i == 0 ? QString() : QStringLiteral("_") + QString::number(i);
    if (!extension.isEmpty()) tail += QLatin1Char('.') + extension;
    const qint64 room = limit - CharCount(tail);
    if (room < 1) return {};
    const QString candidate = (CharCount(stem) > room ? LeftChars(stem, room) : stem) + tail;
    // As IsNameValidAlias asks, with the siblings' names from the set.
    if (names.taken.contains(Folded(candidate)) || !IsUsableAliasName(candidate, limit)) continue;
    names.taken.insert(Folded(candidate));
    ++names.siblings;
    first = i + 1;
    return candidate;
  }
  return {};
}

QString claProject::GetListPageName(qint64 id) const {
  if (id < 2) return Multilingual::GetString(QStringLiteral("ProjectListPageNameStartPage"));
  const claPage* page = GetPage(id);
  if (!page) return {};
  const claDynamicVariables& d = page->Dyn();
  QString own = d.GetString(u"Name");
  if (IsFolderLike(*page) || !d.GetString(u"Alias").isEmpty())
    own += QLatin1Char('/');
  else
    own += QLatin1Char('.') + page->GetSuffix();

  // Parent links of a damaged file may form a loop; the walk ends at the first page met twice.
  QStringList folders;
  std::unordered_set<const claPage*> visited{page};
  const claPage* above = GetPage(d.GetInt(u"Parent"));
  while (above && above->Dyn().GetInt(u"Id") != 1 && visited.insert(above).second) {
    folders.prepend(above->Dyn().GetString(u"Name"));
    above = GetPage(above->Dyn().GetInt(u"Parent"));
  }
  QString label = QStringLiteral("/");
  for (const QString& folder : folders) label += folder + QLatin1Char('/');
  return label + own;
}
