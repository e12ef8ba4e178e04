/*
 * Holds a page as one store of settings, a set of parts that work on that store under their own
 * prefixes, and a list of areas. Area indexes count from 1, and selection, editing, saving and
 * duplicating all rely on that. Changes to the area list go through InsertArea and RemoveAreaAt,
 * which tell the undo manager before they touch the list. Save and Load must keep the same order:
 * store, area count, areas, code snippets. Two static helpers at the end repair the parent links
 * and sub-page flags of a whole page list.
 */
#include "claPage.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBackground.h"
#include "claBinaryStream.h"
#include "claBorder.h"
#include "claClipboard.h"
#include "claCodeSnippets.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claException.h"
#include "claFont.h"
#include "claItemGrowth.h"
#include "claLink.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPadding.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claRedirect.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>

namespace {

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Dividing by 1000.0 keeps the milliseconds as a fraction: 1500 ms becomes 1.5 seconds.
claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }

// The keys in the order the page record has always carried them, so that records written by this
// program and read back compare byte for byte.
void DeclarePage(claPropertyTable& t) {
  t.Add(u"Id", qint64(0));
  t.Add(u"ModificationDate", claDate{0});
  t.Add(u"Name", QByteArray());
  t.Add(u"Title", Text("PageDefaultTitle"));
  t.Add(u"Alias", QByteArray());
  t.Add(u"AliasIsFolder", false);
  t.Add(u"HasMenuTitle", true);
  t.Add(u"MenuTitle", Text("PageDefaultMenuTitle"));
  t.Add(u"HasMenuPicture", false);
  t.Add(u"MenuPicture", qint64(0));
  t.Add(u"Directory", false);
  t.Add(u"IsExternalMenuLink", false);
  t.Add(u"UseExternalMenuLink", true);
  t.Add(u"ExternalMenuLink", QByteArray());
  t.Add(u"HasSubPages", false);
  t.Add(u"TemplatePage", qint64(0));
  t.Add(u"Width", qint64(1000));
  t.Add(u"Alignment", qint64(1));
  t.Add(u"Parent", qint64(0));
  for (QStringView k : {u"MarginLeft", u"MarginRight", u"MarginTop", u"MarginBottom"}) t.Add(k, qint64(15));
  t.Add(u"FixFirstRow", false);
  t.Add(u"FixLastRow", false);

  // A design file never carries a page password: both are critical design values.
  t.Add(u"HasPasswordProtection", false);
  t.Add(u"PasswordProtectionType", qint64(0));
  t.AddDesign(u"PasswordProtectionPassword", QByteArray(), true);
  t.AddDesign(u"PasswordProtectionPasswordList", QByteArray(), true);
  t.Add(u"PasswordProtectionFontSizeEnabled", true);
  t.Add(u"PasswordProtectionFontSize", qint64(18));
  t.Add(u"PasswordProtectionPlaceholderUsername", Text("PagePropertyPasswordProtectionDefaultPlaceholderUsername"));
  t.Add(u"PasswordProtectionPlaceholderPassword", Text("PagePropertyPasswordProtectionDefaultPlaceholderPassword"));
  t.Add(u"PasswordProtectionFontAlignmentEnabled", true);
  t.Add(u"PasswordProtectionFontAlignment", qint64(1));
  claFont::Declare(t, QStringLiteral("PasswordProtectionFont"), true, false);

  t.Add(u"PasswordProtectionCaption", Text("PagePasswordProtectionDefaultCaption"));
  t.Add(u"PasswordProtectionOkButton", Text("PagePasswordProtectionDefaultOk"));
  t.Add(u"PasswordProtectionHasCancelButton", true);
  t.Add(u"PasswordProtectionCancelButton", Text("PagePasswordProtectionDefaultCancel"));
  t.Add(u"PasswordProtectionDisplayErrorColor", claColor(255, 0, 0));
  // These are the same four keys that claPadding::Declare names below with the default 0; here
  // they are added first, with 30.
  for (QStringView k : {u"PasswordProtectionPaddingLeft", u"PasswordProtectionPaddingTop",
                        u"PasswordProtectionPaddingRight", u"PasswordProtectionPaddingBottom"})
    t.Add(k, qint64(30));
  const QString login = QStringLiteral("PasswordProtection");
  claPadding::Declare(t, login);
  claBackground::Declare(t, login, true, claColor(255, 255, 255, 64), false);
  claBorder::Declare(t, login, 0, 0, 0, 0);

  t.Add(u"Active", true);
  claRedirect::Declare(t, QString());

  t.Add(u"MobileHideBrowserControls", false);
  t.Add(u"MobileDeactiveZoom", false);
  t.Add(u"MobileBlackStatusBar", false);
  t.Add(u"DisableContent", false);
  t.Add(u"ExcludeFromSearch", false);

  claBackground::Declare(t, QString(), true, claColor(0xe2, 0xe2, 0xe2), true);
  claMetaTags::Declare(t, QString());

  t.Add(u"CookiesUsePageSettings", false);
  claCookies::Declare(t, QStringLiteral("Cookies"));
  t.Add(u"UseAbsolutePaths", false);
}

}  // namespace

const claPropertyTable& claPage::KindTable() {
  // One kind serves all pages; as a function static it is made on the first call, not at program
  // start.
  static const claOwnerKind kind(&DeclarePage);
  return kind.Table();
}

claPage::claPage(claProject* project, std::unique_ptr<claDynamicVariables> record, qint64 id, qint64 parent,
                 const QString& name)
    : mProject(project), mDyn(record ? std::move(record) : std::make_unique<claDynamicVariables>(project, KindTable())) {
  // Slot 0 holds a null pointer for good, so that areas count from 1 and a SelectedArea of 0 can
  // mean no selection. Every loop over Area must therefore start at 1.
  Area.emplace_back();
  claDynamicVariables& d = *mDyn;
  // A record handed in may come from another page, so the store is given its owner before the
  // values below are assigned.
  d.SetOwner(project);
  PropertiesOpen = std::make_shared<claPropertiesOpen>(1);
  d.AddDefaults(KindTable());
  // These four replace what a duplicated record brought along: the copy gets its own id, date,
  // name and parent.
  d.Assign(u"Id", id);
  d.Assign(u"ModificationDate", Now());
  d.Assign(u"Name", name);
  d.Assign(u"Parent", parent);

  // The link is not given the page's store. Its text has to be copied into it from
  // "ExternalMenuLink" before use, as UseMedia does.
  mExternalMenuLink = std::make_unique<claLink>(project);
  // This part and those below, except the snippets, get a pointer to the page's store. Load reads
  // into that same store object instead of putting a new one in its place, so the pointers stay
  // valid.
  mPasswordProtectionFont =
      std::make_unique<claFont>(&d, QStringLiteral("PasswordProtectionFont"), project, true, false);
  const QString login = QStringLiteral("PasswordProtection");
  mPasswordProtectionPadding = std::make_unique<claPadding>(&d, login, project, false);
  mPasswordProtectionBackground =
      std::make_unique<claBackground>(&d, login, project, true, claColor(255, 255, 255, 64), true, false);
  mPasswordProtectionBorder = std::make_unique<claBorder>(&d, login, project, 0, 0, 0, 0, false);
  mRedirect = std::make_unique<claRedirect>(&d, QString(), project);
  mBackground = std::make_unique<claBackground>(&d, QString(), project, true, claColor(0xe2, 0xe2, 0xe2), false, true);
  mBackground->IsPageBackground = true;
  mMetaTags = std::make_unique<claMetaTags>(&d, QString(), project);
  // The snippets have a store of their own, which is why Save and Load handle them apart from the
  // page's settings.
  mSnippets = std::make_unique<claCodeSnippets>(project, std::make_unique<claDynamicVariables>(project));
  mCookies = std::make_unique<claCookies>(&d, QStringLiteral("Cookies"), project);
}

// Defined here, where the part types are complete, because std::unique_ptr needs the full type to
// delete its object.
claPage::~claPage() = default;

// Every part is bound again, not only those that read the project: a part left on the old project
// would journal into it, or reach it after it closed.
void claPage::SetBase(claProject* project) {
  mProject = project;
  mDyn->SetOwner(project);
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->SetBase(project);
  mBackground->CallSetBase(project);
  mMetaTags->CallSetBase(project);
  mPasswordProtectionFont->CallSetBase(project);
  mRedirect->CallSetBase(project);
  mPasswordProtectionBackground->CallSetBase(project);
  mCookies->CallSetBase(project);
  mPasswordProtectionPadding->CallSetBase(project);
  mPasswordProtectionBorder->CallSetBase(project);
  mExternalMenuLink->SetBase(project);
}

// Null without a project, and also when the project has no editor, so callers test the result.
claCanvasView* claPage::Editor() const { return mProject ? mProject->Editor : nullptr; }

claPageArea* claPage::SelectedAreaObject() const {
  // The test for at least 1 comes before the cast, since a negative index would turn into a huge
  // size_t. With three areas Area.size() is 4, so 1 to 3 are valid, and anything else gives null.
  return SelectedArea >= 1 && size_t(SelectedArea) < Area.size() ? Area[size_t(SelectedArea)].get() : nullptr;
}

// Undo and redo may take the edited area away behind the page's back; the page then leaves area
// editing mode instead of relaying events to an area that is gone.
claPageArea* claPage::EditedArea() const {
  if (!EditSeletedArea) return nullptr;
  claPageArea* area = SelectedAreaObject();
  if (!area) {
    // Both fields are reset together, so the next call returns at the first test. The method is
    // const because callers only ask for the area; the editor is not told and nothing is redrawn
    // here.
    auto* self = const_cast<claPage*>(this);
    self->EditSeletedArea = false;
    self->SelectedArea = 0;
  }
  return area;
}

// Page 1 counts even when its Parent is 0; any other page needs a Parent of at least 1.
bool claPage::IsSitePage() const { return mDyn->GetInt(u"Parent") >= 1 || mDyn->GetInt(u"Id") == 1; }

void claPage::SetCursorShape(bool openHand) {
  if (claCanvasView* editor = Editor()) editor->SetCursorShape(openHand ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void claPage::Journaled() {
  // The undo step and the mark for unsaved changes need an editor; the modification date below is
  // set without one too.
  if (claCanvasView* editor = Editor()) {
    editor->CallSetUndoStep();
    editor->CallSetSaveChanges();
  }
  SetModified();
}

void claPage::StopStep(const char* key) {
  if (mProject && mProject->UndoManager()) mProject->UndoManager()->StopStep(Text(key));
}

void claPage::SetModified() { mDyn->Assign(u"ModificationDate", Now()); }

// ---------------------------------------------------------------------------------------------
// Selection

qint64 claPage::GetPageAreaOfPosition(qint64 x, qint64 y) {
  // Areas are tested in list order and the first hit wins. Width, margins and borders come from
  // the template area, while position and content height come from the area itself, as last drawn.
  for (size_t b = 1; b < Area.size(); ++b) {
    claPageArea& a = *Area[b];
    const claDynamicVariables& t = a.GetTemplateArea()->Dyn();
    const qint64 w = t.GetInt(u"Width");
    const qint64 h = t.GetInt(u"MarginTop") + t.GetInt(u"BorderTopWidth") + a.DrawContentHeight +
                     t.GetInt(u"MarginBottom") + t.GetInt(u"BorderBottomWidth");
    // The comparisons are strict, so a point on the edge misses: with DrawX 50 and Width 200, x
    // hits from 51 to 249.
    if (a.DrawX < x && x < a.DrawX + w && a.DrawY < y && y < a.DrawY + h) return qint64(b);
  }
  // 0 is also the value of SelectedArea for no selection, so the result can be passed on to
  // ChangeSelection unchanged.
  return 0;
}

void claPage::ChangeSelection(qint64 index) {
  // The index is stored unchecked; SelectedAreaObject tests the range whenever the area is needed.
  SelectedArea = index;
  claCanvasView* editor = Editor();
  if (editor) editor->UpdateSelection(true);
  // The open hand appears only for a selected area outside editing mode. Clearing the selection
  // leaves the cursor as it was.
  if (!EditSeletedArea && index >= 1) SetCursorShape(true);
  if (editor) editor->Refresh(false);
}

void claPage::StartEdit(bool refresh) {
  claPageArea* area = SelectedAreaObject();
  if (!area) return;  // editing needs an area; a stale index must not open the mode on nothing
  // The mode is kept twice, in the page and in the area's Edit; StopEdit has to clear both.
  EditSeletedArea = true;
  area->Edit = true;
  SetCursorShape(false);
  if (claCanvasView* editor = Editor()) {
    editor->UpdateSelection(refresh);
    if (refresh) editor->Refresh(false);
  }
}

void claPage::StopEdit() {
  // Cleared before ChangeSelection runs, because that method shows the open hand only when editing
  // is off.
  EditSeletedArea = false;
  if (claPageArea* area = SelectedAreaObject()) area->Edit = false;
  // Keeps the area selected after editing, but turns an index that no longer names an area into 0.
  ChangeSelection(SelectedAreaObject() ? SelectedArea : 0);
  if (claCanvasView* editor = Editor()) editor->Refresh(false);
}

// ---------------------------------------------------------------------------------------------
// Area list changes

void claPage::InsertArea(std::unique_ptr<claPageArea> area, qint64 index) {
  // The number of real areas, without the empty slot 0.
  const qint64 n = qint64(Area.size()) - 1;
  // Position n + 1 means behind the last area. With three areas, an index of 0 becomes 1 and an
  // index of 9 becomes 4, so slot 0 is never displaced.
  index = std::clamp<qint64>(index, 1, n + 1);
  // Must come before the insertion: after std::move the pointer is null and *area could not be
  // passed on.
  if (mProject && mProject->UndoManager()) mProject->UndoManager()->ChangeAddArea(*area, *this, index);
  Area.insert(Area.begin() + index, std::move(area));
}

void claPage::RemoveAreaAt(qint64 index) {
  // The undo manager gets the area while it still exists, as erasing it from the list destroys it.
  // The index is not checked here, so the caller must pass one that names an area.
  if (mProject && mProject->UndoManager()) mProject->UndoManager()->ChangeRemoveArea(*Area[size_t(index)], *this, index);
  Area.erase(Area.begin() + index);
}

void claPage::CopyToClipboard() {
  claPageArea* area = SelectedAreaObject();
  if (!area || !mProject) return;
  claClipboard& clipboard = Host().ClipBoard();
  // The clipboard's copy belongs to no project; its media live in the clipboard's own library.
  std::unique_ptr<claPageArea> copy =
      area->Duplicate(nullptr, &mProject->Media(), &clipboard.Media(), area->Dyn().GetInt(u"Id"), QString());
  // Stored as a shared_ptr because std::any only takes copyable values. PasteFromClipboard casts
  // to exactly this type, so the two must change together.
  clipboard.SetItem(std::shared_ptr<claPageArea>(std::move(copy)), QString::fromLatin1(claClipboard::kPageArea));
}

void claPage::PasteFromClipboard() {
  claClipboard& clipboard = Host().ClipBoard();
  if (!mProject || !clipboard.Contains(QString::fromLatin1(claClipboard::kPageArea))) return;
  // The pointer form of any_cast gives null for another type instead of throwing.
  const auto* held = std::any_cast<std::shared_ptr<claPageArea>>(&clipboard.GetItem());
  if (!held || !*held) return;
  claPageArea& source = **held;
  source.SetBase(mProject);
  std::unique_ptr<claPageArea> copy = source.Duplicate(mProject, &clipboard.Media(), &mProject->Media(), 0, QString());
  copy->SetBase(mProject);
  // With a selection the paste takes that area's place and moves it and the following ones down by
  // one. Without one, Area.size() is one more than the number of areas, so the paste goes to the
  // end.
  const qint64 index = SelectedArea >= 1 ? SelectedArea : qint64(Area.size());
  // Taken before the move; the pointer stays valid because InsertArea moves ownership, not the
  // area itself.
  claPageArea* pasted = copy.get();
  InsertArea(std::move(copy), index);
  // The copy may have been made under other fonts and templates (before a template's change, in
  // another project): its frames grow to their content in the paste's step, pushing what lies
  // below them in the area.
  claItemGrowth::FitAreasInStep(*mProject, {pasted});
  ChangeSelection(qint64(Area.size()) - 1);
  Journaled();
}

void claPage::DeleteSelection() {
  // Also covers a stale index, which RemoveAreaAt would not catch.
  if (!SelectedAreaObject()) return;
  RemoveAreaAt(SelectedArea);
  // Without this, SelectedArea would now name the area that moved up into the gap.
  ChangeSelection(0);
  Journaled();
}

// ---------------------------------------------------------------------------------------------
// Record

QString claPage::ProjectFilePath(const claProject* project) { return project ? project->File : QString(); }

void claPage::StoreAliasRelative() {
  const QString alias = mDyn->GetString(u"Alias");
  if (alias.isEmpty() || !alias.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) || !mProject) return;
  const QString projectFile = ProjectFilePath(mProject);
  if (projectFile.isEmpty()) return;  // no folder to be relative to yet: the address stays as entered
  const QUrl url(alias);
  if (!url.isValid() || !url.isLocalFile()) return;  // a malformed address keeps its value
  const QString file = url.toLocalFile();
  if (file.isEmpty()) return;
  mDyn->Assign(u"Alias", QDir(QFileInfo(projectFile).absolutePath()).relativeFilePath(file));
}

void claPage::Save(claBinaryStream& stream, bool design) {
  // Comes before the store is written, so the record holds the relative alias; saving can thus
  // change the page's own settings.
  StoreAliasRelative();
  mDyn->Save(stream, design);
  // Slot 0 is left out of the count, so a page without areas writes 0.
  stream.WriteInt32(qint32(Area.size()) - 1);
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->Save(stream, design);
  mSnippets->Save(stream);
}

void claPage::Load(claBinaryStream& stream, bool design) {
  // Only the project's own file can hold records of format 7 and lower; a record the program
  // wrote after opening such a file (the undo journal's) carries its snippets.
  Load(stream, design, !mProject || !mProject->ReadingFile || mProject->FileVersion >= 8);
}

void claPage::Load(claBinaryStream& stream, bool design, bool withSnippets) {
  // Drops the old areas but keeps the empty slot 0. The selection and editing mode are reset with
  // them, as their index would refer to areas that are gone.
  Area.resize(1);
  SelectedArea = 0;
  EditSeletedArea = false;
  mDyn->Load(stream, design);
  // An area record takes at least its store's entry count and its space count.
  const qint32 count = stream.ReadCount(8, u"areas");
  // Areas are gathered in a separate list with its own empty slot 0. If reading throws halfway,
  // the page is left without areas rather than with some of them.
  std::vector<std::unique_ptr<claPageArea>> areas(1);
  areas.reserve(size_t(count) + 1);
  for (qint32 i = 0; i < count; ++i) areas.push_back(LoadArea(stream, design));
  Area = std::move(areas);
  // When the record has no snippets, nothing is read and the page keeps the snippets it has.
  if (withSnippets) mSnippets->Load(stream);
}

std::unique_ptr<claPageArea> claPage::LoadArea(claBinaryStream& stream, bool design) {
  auto store = std::make_unique<claDynamicVariables>(mProject);
  // Must be done before the next line, which moves the store into the area and leaves this pointer
  // null.
  store->ExpectRecord(stream);
  auto area = std::make_unique<claPageArea>(mProject, std::move(store), 0, QString());
  area->Load(stream, design);
  return area;
}

void claPage::Loaded() {
  // Load does not call this method; it is a step of its own, and the areas are told before the
  // page's parts.
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->Loaded();
  mBackground->CallLoaded();
  mMetaTags->CallLoaded();
  mPasswordProtectionFont->CallLoaded();
  mRedirect->CallLoaded();
  mPasswordProtectionBackground->CallLoaded();
}

// ---------------------------------------------------------------------------------------------
// Duplication and media

std::unique_ptr<claPage> claPage::Duplicate(claProject* project, qint64 parent, claMedia* source, claMedia* target,
                                            qint64 id, const QString& name) const {
  // Source and project are required, while a null target is let through and only skips the media
  // step at the end.
  if (!source) throw claNilObjectException(QStringLiteral("No media library to copy a page from."));
  if (!project) throw claNilObjectException(QStringLiteral("No project to copy a page into."));
  // The copy's store belongs to the project it is copied into, so its edits are journaled there.
  // Its constructor is the one this page was made by: the store holds its keys (the constructor's
  // end takes the store out of that state again).
  auto copy = std::make_unique<claPage>(project,
                                        mDyn->Duplicate(project),
                                        id != 0 ? id : project->GetId(), parent, name);
  mBackground->Duplicate(copy->Dyn(), source, target);
  // The constructor has already made slot 0, so appending from index 1 gives each copied area the
  // same index as its original.
  copy->Area.reserve(Area.size());
  // A given page id is used as it stands and the areas keep their ids too. With id 0 the page
  // takes a new id from the project, and 0 is passed on for each area.
  for (size_t i = 1; i < Area.size(); ++i)
    copy->Area.push_back(
        Area[i]->Duplicate(project, source, target, id != 0 ? Area[i]->Dyn().GetInt(u"Id") : 0, QString()));
  mPasswordProtectionBackground->Duplicate(copy->Dyn(), source, target);
  copy->mSnippets = mSnippets->Duplicate(project);
  // Between two libraries the menu picture, the cookie notice's pictures and linked file and the
  // head pictures and the redirect targets move along, or the copy would name entries its library does not hold (or holds
  // as other files).
  if (target && target != source) {
    // The number is read from this page and names an entry in the source library; the copy gets
    // the number that DuplicateMedia returns.
    copy->Dyn().Assign(u"MenuPicture", source->DuplicateMedia(target, mDyn->GetInt(u"MenuPicture")));
    mCookies->Duplicate(copy->Dyn(), source, target);
    mMetaTags->Duplicate(copy->Dyn(), source, target);
    mRedirect->Duplicate(copy->Dyn(), source, target);
  }
  return copy;
}

void claPage::UseMedia(claUsedMedia& used) {
  // Counted even when "HasMenuPicture" is off, so a picture that is only switched off still counts
  // as used.
  used.Count(mDyn->GetInt(u"MenuPicture"));
  mBackground->CallUseMedia(&used);
  for (size_t i = 1; i < Area.size(); ++i) Area[i]->UseMedia(used);
  // The link object may hold an older text, so the stored one is copied in before its media are
  // counted.
  mExternalMenuLink->Link = mDyn->GetString(u"ExternalMenuLink");
  mExternalMenuLink->UseMedia(used);
  mPasswordProtectionBackground->CallUseMedia(&used);
  mCookies->CallUseMedia(&used);
  mMetaTags->CallUseMedia(&used);
  mRedirect->CallUseMedia(&used);
}

bool claPage::UseCookies() const { return UseCookies(nullptr); }

bool claPage::UseCookies(const QSet<const claPageArea*>* cookieFree) const {
  // Password protection or a redirect decides the answer alone; the areas are asked only when the
  // page has neither.
  if (mDyn->GetBool(u"HasPasswordProtection") || mRedirect->HasRedirect()) return true;
  for (size_t i = 1; i < Area.size(); ++i)
    if (Area[i]->UseCookies(cookieFree)) return true;
  return false;
}

std::vector<size_t> claPage::MoveParentLoopsToTopLevel(std::vector<std::unique_ptr<claPage>>& pages,
                                                       bool missingParents) {
  // Maps page ids to positions in the list. If an id occurs twice, the later page replaces the
  // earlier one.
  QHash<qint64, size_t> at;
  for (size_t i = 1; i < pages.size(); ++i) at.insert(pages[i]->Dyn().GetInt(u"Id"), i);
  std::vector<char> state(pages.size(), 0);  // 0 unvisited, 1 on the current walk, 2 settled
  std::vector<size_t> walk;
  std::vector<size_t> moved;
  for (size_t i = 1; i < pages.size(); ++i) {
    walk.clear();
    // Climbs from page to parent until it reaches the top level, a missing parent, a loop or a
    // page settled by an earlier walk. Each page is entered once, so the work grows with the
    // number of pages and not with their depth.
    for (size_t p = i; p != 0 && state[p] == 0;) {
      state[p] = 1;
      walk.push_back(p);
      claDynamicVariables& d = pages[p]->Dyn();
      const qint64 parent = d.GetInt(u"Parent");
      if (parent == 0) break;
      const auto found = at.constFind(parent);
      if (found == at.constEnd()) {
        // Without missingParents, a page whose parent is not in the list keeps its Parent and is
        // not reported.
        if (missingParents) {
          d.Assign(u"Parent", qint64(0));
          moved.push_back(p);
        }
        break;
      }
      // The parent is on this same walk, so this page closes a loop, and moving it alone opens the
      // loop. For 2 under 3, 3 under 4 and 4 under 2, the walk from 2 ends at 4: only 4 goes to
      // the top level, and 3 and 2 stay below it. A page that is its own parent is caught here as
      // well.
      if (state[found.value()] == 1) {
        d.Assign(u"Parent", qint64(0));
        moved.push_back(p);
        break;
      }
      p = found.value();
    }
    // Pages of a finished walk must not stay at 1, or a later walk reaching them would take them
    // for a loop.
    for (const size_t p : walk) state[p] = 2;
  }
  // Walks meet pages out of list order, so the result is sorted. It holds positions in `pages`,
  // not page ids.
  std::sort(moved.begin(), moved.end());
  return moved;
}

void claPage::RecomputeHasSubPages(std::vector<std::unique_ptr<claPage>>& pages) {
  QSet<qint64> parents;
  // All parents are collected first, so each page below needs a single lookup, wherever its
  // children stand in the list.
  for (size_t i = 1; i < pages.size(); ++i) parents.insert(pages[i]->Dyn().GetInt(u"Parent"));
  for (size_t i = 1; i < pages.size(); ++i) {
    claDynamicVariables& d = pages[i]->Dyn();
    const qint64 id = d.GetInt(u"Id");
    // Page 1 always counts as having sub-pages, even when no page names it as Parent.
    const bool has = id == 1 || parents.contains(id);
    // Only a flag that differs is assigned, so pages that are already right are not written to.
    if (d.GetBool(u"HasSubPages") != has) d.Assign(u"HasSubPages", has);
  }
}
