/*
 * Sets up and tears down the root object of a website document, hands out element ids and answers
 * questions that concern the whole site. Its settings live in one record, mDyn, whose keys and
 * defaults DeclareProject lists and KindTable serves. The constructor completes that record first,
 * then makes the journal and the parts, several of which work directly on the same record. Lookups
 * by id share FindById, while UseCookies and UseMedia walk the pages, template pages and template
 * areas in turn, from index 1, and also consult the project's own settings or parts.
 */
#include "claProject.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claAnimation.h"
#include "claCartProperties.h"
#include "claCookies.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFontTemplates.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPrivacy.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace {
// Keeps the first two parts of the version: "4.2.1" gives "4.2", and a text without a dot comes
// back whole.
QByteArray ShortVersionText() {
  const QList<QByteArray> parts = QByteArray(SOLVANTO_VERSION_TEXT).split('.');
  return parts.size() >= 2 ? parts[0] + '.' + parts[1] : QByteArray(SOLVANTO_VERSION_TEXT);
}

// Linear search that starts at 1 because slot 0 holds a null pointer the loop would dereference.
// If an id occurs twice, the element nearer the front wins. The list keeps ownership of the
// result.
template <typename T>
T* FindById(const std::vector<std::unique_ptr<T>>& list, qint64 id) {
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i]->Dyn().GetInt(u"Id") == id) return list[i].get();
  return nullptr;
}
}  // namespace

// The generator yields values from 0 up to but not including 1, so rounding reaches both 0 and
// 999999; 0.5 gives 499999.5 and thus 500000.
qint64 claProject::NewWebsiteId() {
  return static_cast<qint64>(std::llround(QRandomGenerator::global()->generateDouble() * 999999.0));
}

claProject::claProject(claCanvasView* editor, winDocument* window, std::unique_ptr<claDynamicVariables> record)
    : Editor(editor), BaseWindow(window) {
  // Each list gets its null slot 0 here, so the first real element appended lands at index 1.
  Page.emplace_back();
  TemplatePage.emplace_back();
  TemplateArea.emplace_back();
  FileVersion = 9;
  // Must be asked before the next line moves the record away: `record` is null from then on, the
  // test would always be true, and a project built on an existing record would lose its website
  // number.
  const bool drawsWebsiteId = !record || !record->HasKey(u"WebsiteId");
  mDyn = record ? std::move(record) : std::make_unique<claDynamicVariables>(this, KindTable());
  // Of() finds the project through this owner link, so a record handed in must be bound here as
  // well.
  mDyn->SetOwner(this);
  mDyn->AddDefaults(KindTable());
  if (drawsWebsiteId) mDyn->Assign(u"WebsiteId", NewWebsiteId());
  // Version and date are set even when the record was handed in, replacing what it carried.
  mDyn->Assign(u"SolvantoVersion", ShortVersionText());
  // Milliseconds become seconds with a fraction: 1500 ms is stored as 1.5.
  mDyn->Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  // The journal is named after "WebsiteId", so it comes after it.
  mUndoManager = std::make_unique<claUndoManager>(this);
  mMedia = std::make_shared<claMedia>(this);
  mFontTemplates = std::make_unique<claFontTemplates>(this);
  // From here on the parts receive a raw pointer to the record, so mDyn must be in place already
  // and must outlive them.
  mMetaTags = std::make_unique<claMetaTags>(mDyn.get(), QString(), this);
  mAnimation = std::make_unique<claAnimation>(mDyn.get(), QString(), this);
  mGlobalCartProperties = std::make_unique<claCartProperties>(mDyn.get(), QStringLiteral("GlobalCart"), this);
  mCookies = std::make_unique<claCookies>(mDyn.get(), QStringLiteral("Cookies"), this);
  mPrivacy = std::make_unique<claPrivacy>(mDyn.get(), QStringLiteral("Privacy"), this);
  mEmbeddedFonts = std::make_unique<claEmbeddedFonts>(mDyn.get(), QString(), this);
}

namespace {
// The project's keys in the order its record has always carried them.
void DeclareProject(claPropertyTable& t) {
  t.Add(u"WebsiteId", qint64(0));  // each new project draws its own
  claMetaTags::Declare(t, QString());
  auto text = [](const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); };
  t.Add(u"Id", qint64(0));
  // Starting at 0 makes 1 the first id GetId hands out.
  t.Add(u"IdCounter", qint64(0));
  t.Add(u"SolvantoVersion", QByteArray());
  t.Add(u"ModificationDate", claDate{0});
  t.AddDesign(u"PageUrl", QByteArray(), false);
  t.Add(u"LockAlignmentGuides", false);
  t.AddDesign(u"GoogleAnalytics", QByteArray(), true);
  t.Add(u"GoogleAnalyticsAnonymizeIp", true);
  t.AddDesign(u"GoogleWebmasterTools", QByteArray(), true);
  t.AddDesign(u"GoogleFonts", QByteArray(), true);
  t.AddDesign(u"AdminPassword", QByteArray(), true);
  t.Add(u"IncludeStats", false);
  t.AddDesign(u"StatsStringToday", text("ProjectDefaultToday"), false);
  t.AddDesign(u"StatsStringThisMonth", text("ProjectDefaultThisMonth"), false);
  t.AddDesign(u"StatsStringThisYear", text("ProjectDefaultThisYear"), false);
  t.AddDesign(u"StatsStringTotal", text("ProjectDefaultTotal"), false);
  t.AddDesign(u"StatsStringTotalFormat", text("ProjectDefaultTotalFormat"), false);
  t.AddDesign(u"StatsStringTimeFormat", text("ProjectDefaultTimeFormat"), false);
  t.AddDesign(u"StatsStringDayFormat", text("ProjectDefaultDayFormat"), false);
  t.AddDesign(u"StatsStringMonthFormat", text("ProjectDefaultMonthFormat"), false);
  t.AddDesign(u"StatsStringOpenWebsite", text("ProjectDefaultOpenWebsite"), false);
  t.Add(u"IndexFileName", QByteArray("index"));
  t.Add(u"MediaFolderName", QByteArray("media"));
  t.Add(u"SupportFolderName", QByteArray("support"));
  t.Add(u"CodeFileSuffix", QByteArray("html"));
  t.Add(u"MaxFilenameLength", qint64(255));
  // 0 stands for UTF-8 and 1 for Latin-1, as GetCodeFileEncoding reads it.
  t.Add(u"CodeFileEncoding", qint64(0));
  t.AddDesign(u"JpegExportQuality", qint64(50), false);
  t.Add(u"UseShortPaths", true);
  t.AddDesign(u"LastPublishServer", QByteArray(), true);
  t.AddDesign(u"LastPublishUser", QByteArray(), true);
  t.AddDesign(u"LastPublishPath", QByteArray(), true);
  // "sftp", or empty for FTP and FTPS: projects from before SFTP publish as they did.
  t.AddDesign(u"LastPublishProtocol", QByteArray(), true);
  t.AddDesign(u"TypekitId", QByteArray(), true);
  t.Add(u"Retina", true);
  t.Add(u"RobotsTxtCreate", true);
  t.Add(u"RobotsTxtDisallowMedia", false);
  t.Add(u"SitemapXmlCreate", false);
  t.Add(u"AnimationCounter", qint64(0));
  t.Add(u"ProductCounter", qint64(0));
  t.Add(u"SmartText", QByteArray());
  // The name given here must match the one the constructor passes to the same part; this holds for
  // "Cookies" and "Privacy" too.
  claCartProperties::Declare(t, QStringLiteral("GlobalCart"));
  claCookies::Declare(t, QStringLiteral("Cookies"));
  t.Add(u"CodeHideSolvantoCredits", false);
  claPrivacy::Declare(t, QStringLiteral("Privacy"));
  t.Add(u"EmbeddedFonts", QByteArray());
}
}  // namespace

// The function-local static is built once, on first use and safely across threads; all projects
// share the one table.
const claPropertyTable& claProject::KindTable() {
  static const claOwnerKind kind(&DeclareProject);
  return kind.Table();
}

claProject::~claProject() {
  // Elements and parts refer to the project and its record; drop them before the record.
  Page.clear();
  TemplatePage.clear();
  TemplateArea.clear();
  mEmbeddedFonts.reset();
  mPrivacy.reset();
  mCookies.reset();
  mGlobalCartProperties.reset();
  mAnimation.reset();
  mMetaTags.reset();
  mFontTemplates.reset();
  // Gives up only this project's share; the library lives on while another holder of
  // MediaLibrary() keeps it. The journal and then the record go after this body, as members are
  // destroyed in reverse order of declaration.
  mMedia.reset();
}

// Null while the constructor fills the record, since the journal is made only afterwards.
claPropertyJournal* claProject::PropertyJournal() const { return mUndoManager.get(); }

// The cast yields null when the store has no owner or its owner is not a project.
claProject* claProject::Of(const claDynamicVariables& store) { return dynamic_cast<claProject*>(store.Owner()); }

// The previous journal is destroyed here, so pointers obtained earlier from UndoManager() become
// invalid.
void claProject::SetUndoManager(std::unique_ptr<claUndoManager> journal) { mUndoManager = std::move(journal); }

// Raises the counter first and returns the new value: 41 stored gives id 42. The lock spans
// reading and writing, otherwise two threads could read 41 and both hand out 42.
qint64 claProject::GetId() {
  std::lock_guard lock(mIdMutex);
  // Only a damaged file holds a counter this high; wrapping round would hand out ids already in use.
  const qint64 counter = mDyn->GetInt(u"IdCounter");
  if (counter == std::numeric_limits<qint64>::max())
    throw claOutOfBoundsException(QStringLiteral("The project has no element ids left."));
  mDyn->Assign(u"IdCounter", counter + 1);
  return mDyn->GetInt(u"IdCounter");
}

QStringConverter::Encoding claProject::GetCodeFileEncoding() const {
  return mDyn->GetInt(u"CodeFileEncoding") == 1 ? QStringConverter::Latin1 : QStringConverter::Utf8;
}

QString claProject::GetSupportFolderName() const { return mDyn->GetString(u"SupportFolderName"); }
QString claProject::GetIndexFileName() const { return mDyn->GetString(u"IndexFileName"); }
QString claProject::GetMediaFolderName() const { return mDyn->GetString(u"MediaFolderName"); }
bool claProject::IsRetina() const { return mDyn->GetBool(u"Retina"); }

bool claProject::UseCookies() const { return UseCookies(nullptr); }

// Cheap project settings are tested before the walk over the elements, and the first yes ends the
// search. Template pages and areas are asked whether or not a page uses them.
bool claProject::UseCookies(const QSet<const claPageArea*>* cookieFree) const {
  if (mDyn->GetBool(u"IncludeStats")) return true;
  if (!mDyn->GetBytes(u"GoogleAnalytics").isEmpty()) return true;
  if (!mDyn->GetBytes(u"GoogleWebmasterTools").isEmpty()) return true;
  if (!mDyn->GetBytes(u"TypekitId").isEmpty()) return true;
  for (size_t i = 1; i < Page.size(); ++i)
    if (Page[i]->UseCookies(cookieFree)) return true;
  for (size_t i = 1; i < TemplatePage.size(); ++i)
    if (TemplatePage[i]->UseCookies(cookieFree)) return true;
  for (size_t i = 1; i < TemplateArea.size(); ++i)
    if (TemplateArea[i]->UseCookies(cookieFree)) return true;
  return false;
}

claPage* claProject::GetPage(qint64 id) const { return FindById(Page, id); }
claPage* claProject::GetTemplatePage(qint64 id) const { return FindById(TemplatePage, id); }
claPageArea* claProject::GetTemplateArea(qint64 id) const { return FindById(TemplateArea, id); }

// Only ancestors are tested, never `page` itself. With 7 under 4 and 4 under a protected 2, the
// walk passes 4 and returns 2. If 4 pointed back to 7 instead, 7 would already be in `visited` and
// the result would be null.
claPage* claProject::GetPasswordProtecionParent(const claPage* page) const {
  if (!page) return nullptr;
  const qint64 parent = page->Dyn().GetInt(u"Parent");
  if (parent == 0) return nullptr;
  // Parent links of a damaged file may form a loop; a page met twice ends the walk.
  std::unordered_set<const claPage*> visited{page};
  claPage* current = GetPage(parent);
  while (current && visited.insert(current).second) {
    if (current->Dyn().GetBool(u"HasPasswordProtection")) return current;
    // Parent 0 is the top: no page carries it, so the walk ends without a search of every page.
    const qint64 next = current->Dyn().GetInt(u"Parent");
    current = next == 0 ? nullptr : GetPage(next);
  }
  return nullptr;
}

// A part that refers to media needs its call here; an entry missed by this walk looks unused to
// whoever reads the counts.
void claProject::UseMedia(claUsedMedia& used) {
  for (size_t i = 1; i < Page.size(); ++i) Page[i]->UseMedia(used);
  for (size_t i = 1; i < TemplatePage.size(); ++i) TemplatePage[i]->UseMedia(used);
  for (size_t i = 1; i < TemplateArea.size(); ++i) TemplateArea[i]->UseMedia(used);
  mGlobalCartProperties->CallUseMedia(&used);
  mMetaTags->CallUseMedia(&used);
  mCookies->CallUseMedia(&used);
  mPrivacy->CallUseMedia(&used);
  mEmbeddedFonts->CallUseMedia(&used);
}
