/*
 * Builds the starting pages, areas and templates of a new project from a fixed table of layouts,
 * and rewords texts the program itself once put into a design. Build lets StageLayout and
 * StageMobile make the objects into a Staged holder, which up to then changes nothing in the
 * project but its IdCounter. It then reserves room, records the first page's old values, assigns
 * the new ones and moves the objects into the project's lists; an exception puts the recorded
 * values and the counter back. SpeakUserLanguage is independent of that and works on a project
 * that already has its content.
 */
#include "claStartLayout.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claProject.h"

#include <array>
#include <memory>
#include <vector>

namespace {

// One area template of a layout and how many areas of the first page show it.
struct TemplateSpec {
  // Used twice: Text turns it into the template's name, and RoleOf finds the landmark role by it.
  const char* nameKey;
  qint64 width;
  qint64 height;
  // The sides that face a neighbour get a margin of 5.
  std::array<const char16_t*, 1> margins;
  int places;
};

struct LayoutSpec {
  bool pageMarginsZero;
  bool stretchBackground;
  // Height of the areas on the first page, independent of their template's height: in the first
  // layout the header template is 200 high, yet its area gets 500.
  qint64 areaHeight;
  std::vector<TemplateSpec> templates;
};

// The position in this table is the number passed to Build, so moving an entry changes what a
// layout number means.
const std::array<LayoutSpec, claStartLayout::kLayouts>& Layouts() {
  static const std::array<LayoutSpec, claStartLayout::kLayouts> layouts{{
      {false, false, 500,
       {{"DesignsHeader", 1000, 200, {u"MarginBottom"}, 1},
        {"DesignsNavigation", 300, 300, {u"MarginRight"}, 1},
        {"DesignsMain", 700, 300, {nullptr}, 1},
        {"DesignsFooter", 1000, 50, {u"MarginTop"}, 1}}},
      {false, false, 500,
       {{"DesignsHeader", 1000, 200, {u"MarginBottom"}, 1},
        {"DesignsMain", 1000, 300, {nullptr}, 1},
        {"DesignsFooter", 1000, 50, {u"MarginTop"}, 1}}},
      {false, false, 500,
       {{"DesignsNavigation", 300, 500, {u"MarginRight"}, 1},
        {"DesignsMain", 400, 500, {nullptr}, 1},
        {"DesignsSideColumn", 300, 500, {u"MarginLeft"}, 1},
        {"DesignsFooter", 1000, 50, {u"MarginTop"}, 1}}},
      {true, true, 250, {{"DesignsMain", 1000, 250, {u"MarginBottom"}, 3}}},
      {false, false, 500, {{"DesignsMain", 1000, 500, {nullptr}, 1}}},
  }};
  return layouts;
}

constexpr const char16_t* kMargins[] = {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"};

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Gives an empty string for a key without an entry, such as DesignsSideColumn; StageLayout then
// leaves LandmarkRole unassigned.
QString RoleOf(const char* nameKey) {
  static const std::array<std::pair<const char*, const char*>, 4> roles{{{"DesignsHeader", "banner"},
                                                                        {"DesignsNavigation", "navigation"},
                                                                        {"DesignsMain", "main"},
                                                                        {"DesignsFooter", "contentinfo"}}};
  for (const auto& [key, role] : roles)
    if (qstrcmp(key, nameKey) == 0) return QString::fromLatin1(role);
  return {};
}

// The page comes back owned by the caller and in no list of the project. Drawing its id does
// advance the project's counter, which is why Build remembers the counter before staging.
std::unique_ptr<claPage> MakePage(claProject& project, qint64 parent, const QString& name) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  const qint64 id = project.GetId();
  return std::make_unique<claPage>(&project, std::move(store), id, parent, name);
}

std::unique_ptr<claPageArea> MakeArea(claProject& project, const QString& name) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  const qint64 id = project.GetId();
  return std::make_unique<claPageArea>(&project, std::move(store), id, name);
}

// Everything a build adds, held here until every object is made and filled.
struct Staged {
  std::unique_ptr<claPage> templatePage;
  std::vector<std::unique_ptr<claPageArea>> areaTemplates;
  std::vector<std::unique_ptr<claPageArea>> areas;

  // Null unless the mobile start page was asked for. Build tests this one pointer for the whole
  // mobile group, so StageMobile has to fill the group completely or throw.
  std::unique_ptr<claPage> folderPage;
  std::unique_ptr<claPage> mobileTemplatePage;
  std::unique_ptr<claPage> linkPage;
  std::unique_ptr<claPageArea> mobileAreaTemplate;
  std::unique_ptr<claPageArea> mobileArea;

  // Keys of the first page, written last.
  std::vector<std::pair<const char16_t*, claValue>> firstPageKeys;
};

void StageLayout(claProject& project, const claPage& first, const LayoutSpec& spec, Staged& staged) {
  staged.templatePage = MakePage(project, 0, Text("DesignsMasterPage"));
  if (spec.pageMarginsZero)
    for (const char16_t* margin : kMargins) staged.templatePage->Dyn().Assign(margin, qint64(0));
  // The first page itself is not touched here; Build assigns the key once nothing more has to be
  // made.
  staged.firstPageKeys.emplace_back(u"TemplatePage", staged.templatePage->Dyn().Value(u"Id"));

  for (const TemplateSpec& t : spec.templates) {
    auto areaTemplate = MakeArea(project, Text(t.nameKey));
    claDynamicVariables& td = areaTemplate->Dyn();
    td.Assign(u"Width", t.width);
    td.Assign(u"Height", t.height);
    for (const char16_t* margin : t.margins)
      if (margin) td.Assign(margin, qint64(5));
    if (spec.stretchBackground) td.Assign(u"StretchBackgroundToBorder", true);
    // What the area is for, as assistive software names it; only where a page has one of it.
    if (t.places == 1) {
      const QString role = RoleOf(t.nameKey);
      if (!role.isEmpty()) td.Assign(u"LandmarkRole", role);
    }
    // Read before the move below, which leaves areaTemplate null; the areas of this template need
    // the id to refer to it.
    const claValue templateId = td.Value(u"Id");
    staged.areaTemplates.push_back(std::move(areaTemplate));
    for (int place = 0; place < t.places; ++place) {
      auto area = MakeArea(project, QString());
      claDynamicVariables& ad = area->Dyn();
      // Half the first page's width, whatever the template's width: on a page 1000 wide, the areas
      // of a 300 and of a 700 wide template both get 500.
      ad.Assign(u"Width", first.Dyn().GetDouble(u"Width") * 0.5);
      ad.Assign(u"Height", spec.areaHeight);
      ad.Assign(u"TemplateArea", templateId);
      staged.areas.push_back(std::move(area));
    }
  }
}

// Makes five objects that refer to one another by id, so a page or template has to exist before
// the key that names it is assigned.
void StageMobile(claProject& project, const claPage& first, Staged& staged) {
  staged.folderPage = MakePage(project, first.Dyn().GetInt(u"Id"), QStringLiteral("mobile"));
  claDynamicVariables& folder = staged.folderPage->Dyn();
  folder.Assign(u"HasSubPages", true);
  folder.Assign(u"Directory", true);
  folder.Assign(u"HasMenuTitle", false);

  staged.mobileTemplatePage = MakePage(project, 0, Text("DesignsMobilePage"));
  claDynamicVariables& mobileTemplate = staged.mobileTemplatePage->Dyn();
  mobileTemplate.Assign(u"Width", qint64(500));
  for (const char16_t* margin : kMargins) mobileTemplate.Assign(margin, qint64(0));
  folder.Assign(u"TemplatePage", mobileTemplate.Value(u"Id"));

  // The folder page made above is the redirect's and the menu link's target: it is held here,
  // not looked up by its place in the page list.
  const QString link = claStartLayout::PageLink(folder.GetInt(u"Id"));
  staged.linkPage = MakePage(project, 0, QStringLiteral("mobile"));
  claDynamicVariables& linkPage = staged.linkPage->Dyn();
  linkPage.Assign(u"IsExternalMenuLink", true);
  linkPage.Assign(u"ExternalMenuLink", link);
  // The page was made with parent 0; this puts it below the folder page, which is also the page
  // its link leads to.
  linkPage.Assign(u"Parent", folder.Value(u"Id"));

  staged.mobileAreaTemplate = MakeArea(project, Text("DesignsMobileArea"));
  claDynamicVariables& areaTemplate = staged.mobileAreaTemplate->Dyn();
  areaTemplate.Assign(u"Width", qint64(500));
  areaTemplate.Assign(u"Height", qint64(500));

  staged.mobileArea = MakeArea(project, QString());
  claDynamicVariables& area = staged.mobileArea->Dyn();
  area.Assign(u"Width", folder.GetDouble(u"Width") * 0.5);
  area.Assign(u"Height", qint64(500));
  area.Assign(u"TemplateArea", areaTemplate.Value(u"Id"));

  staged.firstPageKeys.emplace_back(u"HasRedirect1", true);
  staged.firstPageKeys.emplace_back(u"RedirectType1", QStringLiteral("devicePhone"));
  staged.firstPageKeys.emplace_back(u"RedirectLink1", link);
}

}  // namespace

// For page 12 the result is 0, TAB, 0, TAB, 12, TAB, 0.
QString claStartLayout::PageLink(qint64 pageId) {
  const QChar tab(u'\t');
  return QStringLiteral("0") + tab + QStringLiteral("0") + tab + QString::number(pageId) + tab + QStringLiteral("0");
}

void claStartLayout::Build(claProject& project, qint64 layout, bool mobile) {
  // Thrown before anything is drawn or changed, so there is nothing to put back.
  if (project.Page.size() < 2 || !project.Page[1])
    throw claNilObjectException(QStringLiteral("The new project has no first page."));
  // Refers to the page object, not to its entry in the list, so it stays valid when the reserve
  // below moves the entries of Page.
  claPage& first = *project.Page[1];
  // Has to be read before staging, because making the objects draws ids from this counter.
  const qint64 counter = project.Dyn().GetInt(u"IdCounter");
  // Declared outside the try block so that the handler can still read it.
  std::vector<std::pair<const char16_t*, claValue>> before;
  try {
    // Lives inside the try block: on an exception, whatever it still owns is destroyed before the
    // handler runs.
    Staged staged;
    if (layout >= 0 && layout < kLayouts) StageLayout(project, first, Layouts()[size_t(layout)], staged);
    if (mobile) StageMobile(project, first, staged);

    // Room first, so that the appends below cannot fail half-way.
    project.TemplatePage.reserve(project.TemplatePage.size() + 2);
    // The extra one is for the mobile area template; it is reserved even when no mobile page is
    // built.
    project.TemplateArea.reserve(project.TemplateArea.size() + staged.areaTemplates.size() + 1);
    project.Page.reserve(project.Page.size() + 2);
    first.Area.reserve(first.Area.size() + staged.areas.size());
    // Two entries: the empty one at the start and the mobile area.
    if (staged.folderPage) staged.folderPage->Area.reserve(2);
    before.reserve(staged.firstPageKeys.size());
    // The old values are recorded completely before the first assignment. If an assignment fails
    // half-way, the handler can write back the whole list, and keys not yet reached simply get the
    // value they already had.
    for (const auto& [key, value] : staged.firstPageKeys) before.emplace_back(key, first.Dyn().Value(key));
    for (const auto& [key, value] : staged.firstPageKeys) first.Dyn().Assign(key, value);

    if (staged.templatePage) project.TemplatePage.push_back(std::move(staged.templatePage));
    for (auto& t : staged.areaTemplates) project.TemplateArea.push_back(std::move(t));
    for (auto& a : staged.areas) first.Area.push_back(std::move(a));
    if (staged.folderPage) {
      // An area list starts with its empty entry.
      if (staged.folderPage->Area.empty()) staged.folderPage->Area.emplace_back();
      // The area has to go in while staged still holds the folder page; the next line moves the
      // page away and leaves that pointer null.
      staged.folderPage->Area.push_back(std::move(staged.mobileArea));
      project.Page.push_back(std::move(staged.folderPage));
      project.TemplatePage.push_back(std::move(staged.mobileTemplatePage));
      project.Page.push_back(std::move(staged.linkPage));
      project.TemplateArea.push_back(std::move(staged.mobileAreaTemplate));
    }
  } catch (...) {
    // Empty when the failure came during staging or reserving, and the loop then does nothing.
    for (auto it = before.rbegin(); it != before.rend(); ++it) first.Dyn().Assign(it->first, it->second);
    // The ids drawn for the discarded objects become free again for the next ones made.
    project.Dyn().Assign(u"IdCounter", counter);
    throw;
  }
}

void claStartLayout::SpeakUserLanguage(claProject& project) {
  // The order counts: where two keys share a wording in some language, rename takes the earlier
  // key.
  static const char* const kNameKeys[] = {"DesignsMasterPage", "DesignsHeader",     "DesignsNavigation",
                                          "DesignsMain",       "DesignsSideColumn", "DesignsFooter",
                                          "DesignsMobilePage", "DesignsMobileArea", "DesignsMobileHeader"};
  QStringList keys = {QStringLiteral("PageDefaultTitle"), QStringLiteral("PageDefaultMenuTitle"),
                      QStringLiteral("DesignsWelcome")};
  for (const char* key : kNameKeys) keys << QString::fromLatin1(key);
  // Maps a key to its wordings in the different languages; a stored text found among them counts
  // as the program's own.
  const QHash<QString, QStringList> known = Multilingual::TextsInEveryLanguage(keys);
  // The current language's word for a text the program wrote under any language; else nothing.
  const auto ours = [&known](const QString& text, std::initializer_list<QString> candidates) -> QString {
    for (const QString& key : candidates)
      if (known.value(key).contains(text)) return Multilingual::GetString(key);
    return {};
  };
  QList<QString> nameKeys;
  for (const char* key : kNameKeys) nameKeys << QString::fromLatin1(key);
  const auto rename = [&](claDynamicVariables& d) {
    // The whole name has to match: a known wording with a word added by hand is not recognised and
    // stays.
    const QString name = d.Lookup(u"Name", claValue(QString())).ToString();
    for (const QString& key : nameKeys) {
      if (!known.value(key).contains(name)) continue;
      const QString word = Multilingual::GetString(key);
      // Without a word in the current language the old name stays, rather than becoming empty.
      if (!word.isEmpty() && word != name) d.Assign(u"Name", word);
      // Ends the search at the first matching key even if nothing was assigned, so a later key
      // cannot rename the same object.
      return;
    }
  };
  // These loops begin at entry 1, as the first page does in Page, and skip null entries.
  for (size_t i = 1; i < project.TemplatePage.size(); ++i)
    if (project.TemplatePage[i]) rename(project.TemplatePage[i]->Dyn());
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    if (project.TemplateArea[i]) rename(project.TemplateArea[i]->Dyn());

  for (size_t i = 1; i < project.Page.size(); ++i) {
    if (!project.Page[i]) continue;
    claDynamicVariables& d = project.Page[i]->Dyn();
    // A title is compared with the wordings of its own key alone, so a menu title that reads like
    // the default page title is left as it is.
    for (const auto& [key, textKey] : {std::pair{u"Title", QStringLiteral("PageDefaultTitle")},
                                       std::pair{u"MenuTitle", QStringLiteral("PageDefaultMenuTitle")}}) {
      const QString text = d.Lookup(key, claValue(QString())).ToString();
      const QString word = ours(text, {textKey});
      if (!word.isEmpty() && word != text) d.Assign(key, word);
    }
  }

  // The welcome is a text item's first run: its words come before the run's format ("\r|...").
  const QStringList welcomes = known.value(QStringLiteral("DesignsWelcome"));
  const QString welcome = Multilingual::GetString(QStringLiteral("DesignsWelcome"));
  // Names and titles are already done here; without a welcome word the text items stay untouched.
  if (welcome.isEmpty()) return;
  const auto greet = [&](claPageArea& area) {
    for (const auto& space : area.Space) {
      if (!space) continue;
      for (const auto& item : space->Item) {
        if (!item) continue;
        claDynamicVariables& d = item->Dyn();
        const QByteArray runs = d.Lookup(u"Text", claValue(QByteArray())).ToBytes();
        // Searching the raw bytes is sound because in UTF-8 a carriage return byte is never part
        // of a longer character. With five bytes of words, end is 5: left(5) gives the words and
        // mid(5) keeps the carriage return and what follows.
        const qsizetype end = runs.indexOf('\r');
        // Covers both a text without a carriage return (-1) and one that has no words before it
        // (0).
        if (end <= 0) continue;
        const QString words = QString::fromUtf8(runs.left(end));
        if (words == welcome || !welcomes.contains(words)) continue;
        d.Assign(u"Text", QByteArray(welcome.toUtf8() + runs.mid(end)));
      }
    }
  };
  // The welcome may stand in an area of a page or in an area template, so both lists are searched.
  for (size_t i = 1; i < project.Page.size(); ++i)
    if (project.Page[i])
      for (size_t a = 1; a < project.Page[i]->Area.size(); ++a)
        if (project.Page[i]->Area[a]) greet(*project.Page[i]->Area[a]);
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    if (project.TemplateArea[i]) greet(*project.TemplateArea[i]);
}
