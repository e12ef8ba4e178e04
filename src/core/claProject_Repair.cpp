// Repairs that a project read from a file of an older format needs: ids and the old code fields.
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <QHash>
#include <QSet>
#include <unordered_set>

namespace {
qint64 IdOf(const claDynamicVariables& d) { return d.GetInt(u"Id"); }

void RequireStartPage(const claProject& project) {
  if (project.Page.size() < 2) throw claFormatException(QStringLiteral("The project has no pages."));
}

// Old id -> new id. An old id of 0 is not entered: 0 is also what "no parent" and "no template"
// hold, and mapping it would hang every top page and every untemplated page onto that element.
using IdTable = QHash<qint64, qint64>;

void Remap(claDynamicVariables& d, QStringView key, const IdTable& table) {
  const qint64 old = d.GetInt(key);
  const auto it = table.constFind(old);
  if (it != table.constEnd()) d.Assign(key, it.value());
}

template <typename T>
void Renumber(claProject& project, std::vector<std::unique_ptr<T>>& list, size_t from, IdTable& table) {
  for (size_t i = from; i < list.size(); ++i) {
    claDynamicVariables& d = list[i]->Dyn();
    const qint64 old = IdOf(d);
    const qint64 fresh = project.GetId();
    if (old != 0) table.insert(old, fresh);
    d.Assign(u"Id", fresh);
  }
}

const QString kTwoLineEnds = QStringLiteral("\n\n");
}  // namespace

bool claProject::CheckIdCounterOldVersionPart1() {
  if (Dyn().GetInt(u"IdCounter") != 0) return false;
  Dyn().Assign(u"IdCounter", qint64(1));
  return true;
}

bool claProject::CheckIdCounterOldVersionPart2() const {
  RequireStartPage(*this);
  std::unordered_set<qint64> seen;
  qint64 largest = 0;
  bool repeat = false;
  auto visit = [&](const claDynamicVariables& d) {
    const qint64 id = IdOf(d);
    if (!seen.insert(id).second) {
      repeat = true;
      return;
    }
    largest = std::max(largest, id);
  };
  for (size_t i = 1; i < Page.size(); ++i) visit(Page[i]->Dyn());
  for (size_t i = 1; i < TemplatePage.size(); ++i) visit(TemplatePage[i]->Dyn());
  for (size_t i = 1; i < TemplateArea.size(); ++i) visit(TemplateArea[i]->Dyn());
  const qint64 counter = Dyn().GetInt(u"IdCounter");
  return IdOf(Page[1]->Dyn()) != 1 || repeat || counter < largest;
}

void claProject::CorrectCounterOldVersion() {
  RequireStartPage(*this);
  IdTable pages;
  IdTable templatePages;
  IdTable templateAreas;
  claDynamicVariables& start = Page[1]->Dyn();
  if (IdOf(start) != 0) pages.insert(IdOf(start), 1);
  start.Assign(u"Id", qint64(1));
  // The new ids are drawn above the start page's: a damaged file's counter below it (negative, say)
  // would hand out ids of zero, which names nothing, and below, which the next open renumbers again.
  if (Dyn().GetInt(u"IdCounter") < 1) Dyn().Assign(u"IdCounter", qint64(1));
  Renumber(*this, Page, 2, pages);
  Renumber(*this, TemplatePage, 1, templatePages);
  Renumber(*this, TemplateArea, 1, templateAreas);

  for (size_t i = 1; i < Page.size(); ++i) {
    claPage& page = *Page[i];
    Remap(page.Dyn(), u"TemplatePage", templatePages);
    Remap(page.Dyn(), u"Parent", pages);
    for (size_t a = 1; a < page.Area.size(); ++a) Remap(page.Area[a]->Dyn(), u"TemplateArea", templateAreas);
  }
  for (size_t i = 1; i < TemplatePage.size(); ++i) {
    claPage& page = *TemplatePage[i];
    Remap(page.Dyn(), u"TemplatePage", templatePages);
    // The areas of a template page follow area templates like any area; left alone they would
    // name whatever element now carries the old number.
    for (size_t a = 1; a < page.Area.size(); ++a) Remap(page.Area[a]->Dyn(), u"TemplateArea", templateAreas);
  }
  for (size_t i = 1; i < TemplateArea.size(); ++i) Remap(TemplateArea[i]->Dyn(), u"TemplateArea", templateAreas);
}

void claProject::ImportSnippets() {
  for (size_t pi = 1; pi < Page.size(); ++pi) {
    claPage& page = *Page[pi];
    claDynamicVariables& d = page.Dyn();
    claPage* templatePage = GetTemplatePage(d.GetInt(u"TemplatePage"));

    if (d.GetBool(u"DisableContent")) {
      const claValue body = d.Value(u"HtmlBodyCode");
      if (!body.ToBytes().isEmpty()) {
        auto snippet = std::make_unique<claCodeSnippet>(std::make_unique<claDynamicVariables>(this));
        snippet->Dyn().Assign(u"Code", body);
        page.Snippets().Snippet.push_back(std::move(snippet));
      }
      continue;
    }

    claDynamicVariables& unplaced = page.Snippets().Dyn();
    for (const char16_t* key : {u"HtmlBeforeDocumentCode", u"HtmlHeaderCode", u"HtmlBodyCode", u"HtmlCssCode"}) {
      // Only the before-document code may be absent from a record.
      const bool optional = QStringView(key) == u"HtmlBeforeDocumentCode";
      QString text;
      if (templatePage && (!optional || templatePage->Dyn().HasKey(key))) {
        const QString value = templatePage->Dyn().GetString(key);
        if (!value.isEmpty()) text = value + kTwoLineEnds;
      }
      if (!optional || d.HasKey(key)) text += d.GetString(key);
      if (!text.isEmpty()) unplaced.Assign(u"NotAllocatedCode", QString(unplaced.GetString(u"NotAllocatedCode") + text + kTwoLineEnds));
    }

    for (size_t ai = 1; ai < page.Area.size(); ++ai) {
      // The area, its template area, that one's template area...; a template met twice ends the
      // walk, since a damaged file may have templates that name each other.
      std::vector<claPageArea*> chain{page.Area[ai].get()};
      QSet<const claPageArea*> inChain{chain.front()};
      for (claPageArea* next = GetTemplateArea(chain.back()->Dyn().GetInt(u"TemplateArea"));
           next && !inChain.contains(next); next = GetTemplateArea(next->Dyn().GetInt(u"TemplateArea"))) {
        chain.push_back(next);
        inChain.insert(next);
      }
      QString areaCode, areaCss, itemCode, itemCss;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        claPageArea& e = **it;
        areaCode += e.Dyn().GetString(u"HtmlCodeCode") + kTwoLineEnds;
        areaCss += e.Dyn().GetString(u"HtmlCssCode") + kTwoLineEnds;
        if (e.Space.empty()) continue;
        // The space an area shows right after loading: its first.
        const claSpace& shown = *e.Space.front();
        for (size_t ii = 1; ii < shown.Item.size(); ++ii) {
          const claDynamicVariables& item = shown.Item[ii]->Dyn();
          itemCode += item.GetString(u"HtmlCodeCode") + kTwoLineEnds;
          itemCss += item.GetString(u"HtmlCssCode") + kTwoLineEnds;
        }
      }
      unplaced.Assign(u"NotAllocatedCode", QString(unplaced.GetString(u"NotAllocatedCode") + areaCode + areaCss));
      unplaced.Assign(u"NotAllocatedCode", QString(unplaced.GetString(u"NotAllocatedCode") + itemCode + itemCss));
    }
    unplaced.Assign(u"NotAllocatedCode", unplaced.GetString(u"NotAllocatedCode").trimmed());
  }
}
