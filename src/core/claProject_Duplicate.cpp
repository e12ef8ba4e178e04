// Copying a whole document, and finding an object of it by id.
#include "claCartProperties.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFontTemplates.h"
#include "claItemView.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claPrivacy.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

std::unique_ptr<claProject> claProject::Duplicate(claMedia* source, std::shared_ptr<claMedia> target) const {
  // Every copy reaches a part that carries a media key; failing first leaves a given target
  // library untouched.
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy the project from."));
  // The copy's constructor binds the record to the copy; its journal is the copy's own.
  auto copy = std::make_unique<claProject>(Editor, BaseWindow, mDyn->Duplicate(nullptr));
  // The copy's text styles replace the built-in set its constructor made; ids and names stay, so
  // every "TemplateFont" of the copied pages and items still names its template.
  copy->mFontTemplates = mFontTemplates->Duplicate(copy.get());
  copy->ItemView = ItemView;
  copy->Information = Information;
  copy->PreviewPicture = PreviewPicture;
  if (target) copy->mMedia = std::move(target);
  claMedia* library = copy->mMedia.get();
  claProject* into = copy.get();

  const auto copyPages = [&](const std::vector<std::unique_ptr<claPage>>& from, std::vector<std::unique_ptr<claPage>>& to) {
    to.reserve(from.size());
    for (size_t i = 1; i < from.size(); ++i) {
      const claDynamicVariables& d = from[i]->Dyn();
      to.push_back(from[i]->Duplicate(into, d.GetInt(u"Parent"), source, library, d.GetInt(u"Id"),
                                      d.GetString(u"Name")));
    }
  };
  copyPages(Page, copy->Page);
  copy->TemplateArea.reserve(TemplateArea.size());
  for (size_t i = 1; i < TemplateArea.size(); ++i) {
    const claDynamicVariables& d = TemplateArea[i]->Dyn();
    copy->TemplateArea.push_back(
        TemplateArea[i]->Duplicate(into, source, library, d.GetInt(u"Id"), d.GetString(u"Name")));
  }
  copyPages(TemplatePage, copy->TemplatePage);

  claDynamicVariables& record = copy->Dyn();
  mGlobalCartProperties->Duplicate(record, source, library);
  mMetaTags->Duplicate(record, source, library);
  mCookies->Duplicate(record, source, library);
  mPrivacy->Duplicate(record, source, library);
  mEmbeddedFonts->Duplicate(record, source, library);
  return copy;
}

namespace {
// One match of the search by id: where the object sits, by index.
struct Found {
  enum class Kind { None, Page, Area, Item, AreaTemplate, AreaTemplateItem, PageTemplate } kind = Kind::None;
  claPage* page = nullptr;      // the page or page template
  claPageArea* area = nullptr;  // the area or area template
  qint64 areaIndex = 0;
  qint64 spaceIndex = 0;
  qint64 itemIndex = 0;
};

qint64 IdOf(const claDynamicVariables& d) { return d.GetInt(u"Id"); }

// The area itself, then the items of its spaces in order.
bool SearchArea(claPageArea& area, qint64 id, Found& found) {
  if (IdOf(area.Dyn()) == id) {
    found.area = &area;
    return true;
  }
  for (size_t k = 0; k < area.Space.size(); ++k) {
    const auto& items = area.Space[k]->Item;
    for (size_t m = 1; m < items.size(); ++m)
      if (IdOf(items[m]->Dyn()) == id) {
        found.area = &area;
        found.spaceIndex = static_cast<qint64>(k);
        found.itemIndex = static_cast<qint64>(m);
        return true;
      }
  }
  return false;
}

// The page itself, then each area with its items. Answers whether something matched.
bool SearchPage(claPage& page, qint64 id, Found& found, bool isTemplate) {
  using Kind = Found::Kind;
  found.page = &page;
  if (IdOf(page.Dyn()) == id) {
    found.kind = isTemplate ? Kind::PageTemplate : Kind::Page;
    return true;
  }
  for (size_t j = 1; j < page.Area.size(); ++j)
    if (SearchArea(*page.Area[j], id, found)) {
      found.areaIndex = static_cast<qint64>(j);
      found.kind = found.itemIndex > 0 ? Kind::Item : Kind::Area;
      return true;
    }
  return false;
}
}  // namespace

std::optional<claEditorSelection> claProject::ShowItemById(qint64 id, bool refresh) {
  using Kind = Found::Kind;
  const auto view = [this]() -> claItemView& {
    if (!ItemView) throw claNilObjectException(QStringLiteral("The project is shown in no window."));
    return *ItemView;
  };
  claEditorSelection result;
  if (id < 0) {
    view().Show(-1, refresh);
    result.Dyn = mDyn.get();
    return result;
  }

  Found found;
  bool hit = false;
  for (size_t i = 1; i < Page.size() && !hit; ++i) hit = SearchPage(*Page[i], id, found, false);
  for (size_t n = 1; n < TemplateArea.size() && !hit; ++n) {
    Found inTemplate;
    if (SearchArea(*TemplateArea[n], id, inTemplate)) {
      hit = true;
      found = inTemplate;
      found.kind = inTemplate.itemIndex > 0 ? Kind::AreaTemplateItem : Kind::AreaTemplate;
    }
  }
  // The areas and items of page templates are searched too: the journal records their changes
  // by their own ids, and an undo there must find them.
  for (size_t t = 1; t < TemplatePage.size() && !hit; ++t) hit = SearchPage(*TemplatePage[t], id, found, true);
  if (!hit) return std::nullopt;

  switch (found.kind) {
    case Kind::Page:
    case Kind::PageTemplate:
      view().Show(id, refresh);
      result.Page = found.page;
      result.Dyn = &found.page->Dyn();
      return result;
    case Kind::AreaTemplate:
      view().Show(id, refresh);
      view().UpdateSelection(refresh);
      result.Area = found.area;
      result.Dyn = &found.area->Dyn();
      return result;
    case Kind::AreaTemplateItem: {
      view().Show(IdOf(found.area->Dyn()), refresh);
      claPageArea& area = *found.area;
      view().SkipToSpace(area, found.spaceIndex);
      claSpace* space = area.Space.at(static_cast<size_t>(found.spaceIndex)).get();
      claPageItem* item = space->Item.at(static_cast<size_t>(found.itemIndex)).get();
      area.Selected.push_back(item);
      view().UpdateSelection(refresh);
      result.Area = &area;
      result.Space = space;
      result.Item = item;
      result.Dyn = &item->Dyn();
      return result;
    }
    case Kind::Area:
    case Kind::Item: {
      view().Show(IdOf(found.page->Dyn()), refresh);
      // The steps after Show work on the page the canvas now shows.
      claPage* shown = view().ShownPage();
      if (!shown) throw claNilObjectException(QStringLiteral("The canvas shows no page."));
      shown->SelectedArea = found.areaIndex;
      claPageArea& area = *shown->Area.at(static_cast<size_t>(found.areaIndex));
      result.Page = shown;
      result.Area = &area;
      if (found.kind == Kind::Area) {
        view().UpdateSelection(refresh);
        result.Dyn = &area.Dyn();
        return result;
      }
      view().StartEdit(*shown, refresh);
      view().SkipToSpace(area, found.spaceIndex);
      claSpace* space = area.Space.at(static_cast<size_t>(found.spaceIndex)).get();
      claPageItem* item = space->Item.at(static_cast<size_t>(found.itemIndex)).get();
      area.Selected.push_back(item);
      view().UpdateSelection(refresh);
      result.Space = space;
      result.Item = item;
      result.Dyn = &item->Dyn();
      return result;
    }
    case Kind::None:
      break;
  }
  return std::nullopt;
}
