// The breadcrumb and sitemap item's settings, text styles, copies, media use, loading and the walk
// up the page tree.
#include "claItemPath.h"
#include "claPropertyTable.h"

#include "claDynamicVariables.h"
#include "claEffects.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageIndex.h"
#include "claProject.h"
#include "claUsedMedia.h"

namespace {
// Built on the first call and then shared by both walks up the tree, which look this key up at
// each step.
const claPropertyKey& KeyParent() {
  static const claPropertyKey key(u"Parent");
  return key;
}

// Declares the item's keys with their defaults. The prefixes and the two flags of each font must
// agree with those Event_Construct passes, because both describe the same keys.
void DeclarePath(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Type", qint64(claItemPath::Sitemap));
  t.Add(u"BaseFolder", qint64(1));
  t.Add(u"ShowBaseFolderEntry", true);
  t.Add(u"Delemiter", QStringLiteral(" > "));
  t.Add(u"EntryWidth", qint64(140));
  t.Add(u"MarginHorizontal", qint64(20));
  t.Add(u"ListType", qint64(claItemPath::ListPoints));
  t.Add(u"ListPadding", qint64(12));
  t.Add(u"ListPictureId", qint64(0));
  t.Add(u"ListHasPicture", false);
  // Registered before the styles and the effects part, which would register them off.
  t.Add(u"FontLineSpace", qint64(8));
  t.Add(u"FontLineSpaceEnabled", true);
  claFont::Declare(t, QStringLiteral("Font"), true, false);
  claFont::Declare(t, QStringLiteral("Link"), false, false);
  t.Add(u"HoverChangeFont", true);
  t.Add(u"ActiveChangeFont", true);
  claEffects::Declare(t, QString());
  for (const char* state : {"Hover", "Active", "Visited"}) claFont::Declare(t, QString::fromLatin1(state), false, false);
}
}  // namespace

// Constructor and destructor are defined here because the header only forward-declares claFont and
// claEffects, and unique_ptr needs the complete types to destroy them.
claItemPath::claItemPath() = default;
claItemPath::~claItemPath() = default;

// The table is built once and shared by the items of this class, so it must not depend on the
// state of one item.
const claPropertyTable& claItemPath::Event_Table() const {
  static const claOwnerKind kind(&DeclarePath);
  return kind.Table();
}

// The casts hold because Event_Construct stores claFont objects in these three slots; the
// accessors must not be called before it has run.
claFont& claItemPath::HoverFont() const { return *static_cast<claFont*>(mEffects->HoverFont); }
claFont& claItemPath::ActiveFont() const { return *static_cast<claFont*>(mEffects->ActiveFont); }
claFont& claItemPath::VisitedFont() const { return *static_cast<claFont*>(mEffects->VisitedFont); }

// Links the styles into a chain: the hover, active and visited fonts have the link font as parent,
// and that has the item's text font. Event_SetBase later puts the project's templates in as
// parents where they exist.
void claItemPath::Event_Construct() {
  SetType(QStringLiteral("Path"));
  claDynamicVariables* d = &Dyn();
  mFont = std::make_unique<claFont>(d, QStringLiteral("Font"), Base(), true, false);
  mLinkFont = std::make_unique<claFont>(d, QStringLiteral("Link"), Base(), false, false);
  mLinkFont->ParentFont = mFont.get();
  mEffects = std::make_unique<claEffects>(d, QString(), Base());
  auto stateFont = [&](const char* prefix) {
    auto* font = new claFont(d, QString::fromLatin1(prefix), Base(), false, false);
    font->ParentFont = mLinkFont.get();
    return font;
  };
  mEffects->HoverFont = stateFont("Hover");
  mEffects->ActiveFont = stateFont("Active");
  mEffects->VisitedFont = stateFont("Visited");
}

// The copy starts with a duplicate of the whole store. With a `source`, the list picture is
// duplicated into `target` and its new id replaces the copied one; without it, the id stays as it
// was.
std::unique_ptr<claPageItem> claItemPath::Event_Duplicate(claProject* project, claMedia* source, claMedia* target) {
  const claDynamicVariables& d = Dyn();
  auto copy = claPageItem::New<claItemPath>(project, d.Duplicate(project), 0);
  // A plain write: the copy is not in the document yet.
  if (source) copy->Dyn().Assign(u"ListPictureId", source->DuplicateMedia(target, d.GetInt(u"ListPictureId")));
  return copy;
}

// Sets the parents anew on each call, so none from an earlier project remains. Each style falls
// back by itself: if only the hover template is missing, hover hangs on the item's link font while
// the others keep their templates.
void claItemPath::Event_SetBase(claProject* project) {
  mFont->CallSetBase(project);
  mLinkFont->CallSetBase(project);
  mEffects->CallSetBase(project);
  auto templateFont = [project](qint64 id) -> claFont* {
    return project ? project->FontTemplates().GetFont(id) : nullptr;
  };
  // Without a project (the palette's item) the link styles follow the item's own text style.
  claFont* link = templateFont(claFontTemplates::kLink);
  mLinkFont->ParentFont = link ? link : mFont.get();
  claFont* hover = templateFont(claFontTemplates::kLinkHover);
  claFont* active = templateFont(claFontTemplates::kLinkActive);
  claFont* visited = templateFont(claFontTemplates::kLinkVisited);
  HoverFont().ParentFont = hover ? hover : mLinkFont.get();
  ActiveFont().ParentFont = active ? active : mLinkFont.get();
  VisitedFont().ParentFont = visited ? visited : mLinkFont.get();
}

// The list picture counts whatever ListType and ListHasPicture say, so choosing another marker
// does not drop it from the used media.
void claItemPath::Event_UseMedia(claUsedMedia* used) {
  if (!used) return;
  mEffects->CallUseMedia(used);
  used->Count(Dyn().GetInt(u"ListPictureId"));
}

// The declared default is Sitemap, so old items must be set to Trail explicitly. Version 8 is
// changed, version 9 keeps its stored type.
void claItemPath::Event_Load(bool) {
  // Files of format 8 and older knew the trail only.
  if (Base() && Base()->FileVersion <= 8) Dyn().Assign(u"Type", qint64(Trail));
}

void claItemPath::Event_Loaded() {
  mEffects->CallLoaded();
  mFont->CallLoaded();
  mLinkFont->CallLoaded();
}

// The three getters limit the value on reading and leave the store alone: a stored width of 0 is
// used as 1, a stored gap of -5 as 0.
qint64 claItemPath::EntryWidth() const { return std::max<qint64>(1, Dyn().GetInt(u"EntryWidth")); }
qint64 claItemPath::RowGap() const { return std::max<qint64>(0, Dyn().GetInt(u"MarginHorizontal")); }
qint64 claItemPath::ListPadding() const { return std::max<qint64>(0, Dyn().GetInt(u"ListPadding")); }

// A given index has the last word: an id it does not find is not looked up in the project.
claPage* claItemPath::PageById(qint64 id, const claPageIndex* index) const {
  if (index) return index->ById(id);
  return Base() ? Base()->GetPage(id) : nullptr;
}

// Climbs from `page` through its parents until it meets the base folder. With base 1 and the
// parents 5 to 3 to 1 the answer is true; if 3 points back to 5, the second visit to 5 ends the
// walk with false. An item without a project answers false even when an index is given.
bool claItemPath::PageInTree(const claPage* page, const claPageIndex* index) const {
  if (!page || !Base()) return false;
  const claPage* base = PageById(Dyn().GetInt(u"BaseFolder"), index);
  if (!base) return false;
  QSet<const claPage*> met;
  while (page) {
    // Compares pointers, not ids, so the base folder and the parents must come from the same
    // lookup.
    if (page == base) return true;
    if (met.contains(page)) return false;
    met.insert(page);
    page = PageById(page->Dyn().GetInt(KeyParent()), index);
  }
  return false;
}

// Collects the pages upwards and turns the list round at the end: 5, 3, 1 becomes 1, 3, 5. A null
// page gives an empty trail.
std::vector<claPage*> claItemPath::TrailOf(claPage* page, const claPageIndex* index) const {
  std::vector<claPage*> trail;
  if (!page) return trail;
  // This test must come before the climb below, which keeps no set of met pages and would never
  // end on a loop that misses the base folder.
  if (!PageInTree(page, index)) {
    trail.push_back(page);
    return trail;
  }
  // PageInTree met the base folder on this walk, so it ends there, loop or no loop.
  const claPage* base = PageById(Dyn().GetInt(u"BaseFolder"), index);
  for (claPage* p = page; p; p = PageById(p->Dyn().GetInt(KeyParent()), index)) {
    trail.push_back(p);
    if (p == base) break;
  }
  std::reverse(trail.begin(), trail.end());
  return trail;
}
