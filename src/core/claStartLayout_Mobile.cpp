// The phone site added to a project made from a design.
#include "claStartLayout.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claItemMenu.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kPhoneWidth = 500;
constexpr qint64 kSide = 20;

QString RoleOf(const claPageArea& area) { return area.Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString(); }

// What the design shows on every page: its area templates of a role, its menu and its main heading.
struct DesignParts {
  const claPageArea* banner = nullptr;
  const claPageArea* main = nullptr;
  claPageItem* menu = nullptr;
  claPageItem* heading = nullptr;
};

DesignParts FindParts(claProject& project) {
  DesignParts parts;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
    const claPageArea* t = project.TemplateArea[i].get();
    if (!t) continue;
    const QString role = RoleOf(*t);
    if (role == u"banner" && !parts.banner) parts.banner = t;
    if (role == u"main" && !parts.main) parts.main = t;
    for (const auto& space : t->Space)
      if (space)
        for (size_t k = 1; k < space->Item.size(); ++k) {
          claPageItem* item = space->Item[k].get();
          if (!item) continue;
          if (!parts.menu && dynamic_cast<claItemMenu*>(item)) parts.menu = item;
          // The design's name is the text of its header (or of the area that holds its menu).
          if (!parts.heading && dynamic_cast<claItemText*>(item) && (role == u"banner" || role == u"navigation"))
            parts.heading = item;
        }
  }
  return parts;
}

void TakeColour(claDynamicVariables& to, const claPageArea* from) {
  if (!from) return;
  to.Assign(u"HasBackgroundColor", from->Dyn().Value(u"HasBackgroundColor"));
  to.Assign(u"BackgroundColor", from->Dyn().Value(u"BackgroundColor"));
}

std::unique_ptr<claPageArea> MakeArea(claProject& project, const QString& name) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  const qint64 id = project.GetId();
  return std::make_unique<claPageArea>(&project, std::move(store), id, name);
}

std::unique_ptr<claPageItem> Copy(claProject& project, claPageItem& item, qint64 top, qint64 height) {
  std::unique_ptr<claPageItem> copy = item.CallDuplicate(&project, nullptr, &project.Media(), 0);
  claDynamicVariables& d = copy->Dyn();
  d.Assign(u"Left", kSide);
  d.Assign(u"Top", top);
  d.Assign(u"Width", kPhoneWidth - 2 * kSide);
  d.Assign(u"Height", height);
  return copy;
}

}  // namespace

void claStartLayout::AddMobileToDesign(claProject& project) {
  if (project.Page.size() < 2 || !project.Page[1])
    throw claNilObjectException(QStringLiteral("The project has no first page."));
  const DesignParts parts = FindParts(project);
  const claPage& first = *project.Page[1];
  const claPage* desktopLayout = project.GetTemplatePage(first.Dyn().GetInt(u"TemplatePage"));
  const qint64 counter = project.Dyn().GetInt(u"IdCounter");

  // Made whole before anything of the project changes.
  auto header = MakeArea(project, Multilingual::GetString(QStringLiteral("DesignsMobileHeader")));
  std::unique_ptr<claPageArea> headerArea;
  try {
    claDynamicVariables& h = header->Dyn();
    h.Assign(u"Width", kPhoneWidth);
    h.Assign(u"LandmarkRole", QStringLiteral("banner"));
    TakeColour(h, parts.banner);
    qint64 top = kSide;
    if (parts.heading) {
      header->Space[0]->Item.push_back(Copy(project, *parts.heading, top, 60));
      top += 60 + 10;
    }
    if (parts.menu) {
      std::unique_ptr<claPageItem> menu = Copy(project, *parts.menu, top, 30);
      claDynamicVariables& m = menu->Dyn();
      // One entry a row as wide as the phone: a finger finds each one.
      m.Assign(u"MenuType", qint64(0));
      m.Assign(u"MainMenuWidth", kPhoneWidth - 2 * kSide);
      m.Assign(u"MainMenuHeight", qint64(40));
      m.Assign(u"Height", qint64(40));
      menu->CallSetBase(&project);
      header->Space[0]->Item.push_back(std::move(menu));
    }
    h.Assign(u"Height", top + 40 + kSide);
    headerArea = MakeArea(project, QString());
    headerArea->Dyn().Assign(u"Width", double(kPhoneWidth));
    headerArea->Dyn().Assign(u"Height", h.Value(u"Height"));
    headerArea->Dyn().Assign(u"TemplateArea", h.Value(u"Id"));
    for (auto& item : header->Space[0]->Item)
      if (item) item->CallSetBase(&project);
  } catch (...) {
    project.Dyn().Assign(u"IdCounter", counter);
    throw;
  }

  // The mobile start page as the built-in layouts make it; it restores the counter itself.
  try {
    Build(project, -1, true);
  } catch (...) {
    project.Dyn().Assign(u"IdCounter", counter);
    throw;
  }
  // Build appends the folder page, then the menu link page, and the mobile area template last.
  claPage& folder = *project.Page[project.Page.size() - 2];
  claPageArea& mobileArea = *project.TemplateArea.back();
  claDynamicVariables& ma = mobileArea.Dyn();
  ma.Assign(u"LandmarkRole", QStringLiteral("main"));
  TakeColour(ma, parts.main);
  if (desktopLayout)
    if (claPage* phoneLayout = project.GetTemplatePage(folder.Dyn().GetInt(u"TemplatePage"))) {
      phoneLayout->Dyn().Assign(u"HasBackgroundColor", desktopLayout->Dyn().Value(u"HasBackgroundColor"));
      phoneLayout->Dyn().Assign(u"BackgroundColor", desktopLayout->Dyn().Value(u"BackgroundColor"));
    }
  // The header comes first on the phone page, above the mobile area.
  folder.Area.insert(folder.Area.begin() + 1, std::move(headerArea));
  project.TemplateArea.push_back(std::move(header));
  for (auto& space : project.TemplateArea.back()->Space)
    if (space)
      for (auto& item : space->Item)
        if (auto* menu = dynamic_cast<claItemMenu*>(item.get()))
          menu->Dyn().Assign(u"Height", std::max(menu->Dyn().GetInt(u"Height"), menu->EntriesHeight()));
}
