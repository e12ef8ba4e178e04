#include "claProject.h"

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
QByteArray ShortVersionText() {
  const QList<QByteArray> parts = QByteArray(SOLVANTO_VERSION_TEXT).split('.');
  return parts.size() >= 2 ? parts[0] + '.' + parts[1] : QByteArray(SOLVANTO_VERSION_TEXT);
}

template <typename T>
T* FindById(const std::vector<std::unique_ptr<T>>& list, qint64 id) {
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i]->Dyn().GetInt(u"Id") == id) return list[i].get();
  return nullptr;
}
}  // namespace

qint64 claProject::NewWebsiteId() {
  return static_cast<qint64>(std::llround(QRandomGenerator::global()->generateDouble() * 999999.0));
}

claProject::claProject(claCanvasView* editor, winDocument* window, std::unique_ptr<claDynamicVariables> record)
    : Editor(editor), BaseWindow(window) {
  Page.emplace_back();
  TemplatePage.emplace_back();
  TemplateArea.emplace_back();
  FileVersion = 9;
  mDyn = record ? std::move(record) : std::make_unique<claDynamicVariables>();
  mDyn->SetOwner(this);
  mDyn->SetDefault(u"WebsiteId", NewWebsiteId());
  // The journal is named after "WebsiteId", so it comes after it.
  mUndoManager = std::make_unique<claUndoManager>(this);
  mMedia = std::make_shared<claMedia>(this);
  mFontTemplates = std::make_unique<claFontTemplates>(this);
  mMetaTags = std::make_unique<claMetaTags>(mDyn.get(), QString(), this);
  RegisterSiteSettings();
  mAnimation = std::make_unique<claAnimation>(mDyn.get(), QString(), this);
  mGlobalCartProperties = std::make_unique<claCartProperties>(mDyn.get(), QStringLiteral("GlobalCart"), this);
  mCookies = std::make_unique<claCookies>(mDyn.get(), QStringLiteral("Cookies"), this);
  mDyn->SetDefault(u"CodeHideSolvantoCredits", false);
  mPrivacy = std::make_unique<claPrivacy>(mDyn.get(), QStringLiteral("Privacy"), this);
  mDyn->SetDefault(u"EmbeddedFonts", QByteArray());
  mEmbeddedFonts = std::make_unique<claEmbeddedFonts>(mDyn.get(), QString(), this);
}

void claProject::RegisterSiteSettings() {
  claDynamicVariables& d = *mDyn;
  auto text = [](const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); };
  d.SetDefault(u"Id", qint64(0));
  d.SetDefault(u"IdCounter", qint64(0));
  d.Assign(u"SolvantoVersion", ShortVersionText());
  d.Assign(u"ModificationDate", claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0});
  d.SetDesign(u"PageUrl", QByteArray(), false);
  d.SetDefault(u"LockAlignmentGuides", false);
  d.SetDesign(u"GoogleAnalytics", QByteArray(), true);
  d.SetDefault(u"GoogleAnalyticsAnonymizeIp", true);
  d.SetDesign(u"GoogleWebmasterTools", QByteArray(), true);
  d.SetDesign(u"GoogleFonts", QByteArray(), true);
  d.SetDesign(u"AdminPassword", QByteArray(), true);
  d.SetDefault(u"IncludeStats", false);
  d.SetDesign(u"StatsStringToday", text("ProjectDefaultToday"), false);
  d.SetDesign(u"StatsStringThisMonth", text("ProjectDefaultThisMonth"), false);
  d.SetDesign(u"StatsStringThisYear", text("ProjectDefaultThisYear"), false);
  d.SetDesign(u"StatsStringTotal", text("ProjectDefaultTotal"), false);
  d.SetDesign(u"StatsStringTotalFormat", text("ProjectDefaultTotalFormat"), false);
  d.SetDesign(u"StatsStringTimeFormat", text("ProjectDefaultTimeFormat"), false);
  d.SetDesign(u"StatsStringDayFormat", text("ProjectDefaultDayFormat"), false);
  d.SetDesign(u"StatsStringMonthFormat", text("ProjectDefaultMonthFormat"), false);
  d.SetDesign(u"StatsStringOpenWebsite", text("ProjectDefaultOpenWebsite"), false);
  d.SetDefault(u"IndexFileName", QByteArray("index"));
  d.SetDefault(u"MediaFolderName", QByteArray("media"));
  d.SetDefault(u"SupportFolderName", QByteArray("support"));
  d.SetDefault(u"CodeFileSuffix", QByteArray("html"));
  d.SetDefault(u"MaxFilenameLength", qint64(255));
  d.SetDefault(u"CodeFileEncoding", qint64(0));
  d.SetDesign(u"JpegExportQuality", qint64(50), false);
  d.SetDefault(u"UseShortPaths", true);
  d.SetDesign(u"LastPublishServer", QByteArray(), true);
  d.SetDesign(u"LastPublishUser", QByteArray(), true);
  d.SetDesign(u"LastPublishPath", QByteArray(), true);
  d.SetDesign(u"TypekitId", QByteArray(), true);
  d.SetDefault(u"Retina", true);
  d.SetDefault(u"RobotsTxtCreate", true);
  d.SetDefault(u"RobotsTxtDisallowMedia", false);
  d.SetDefault(u"SitemapXmlCreate", false);
  d.SetDefault(u"AnimationCounter", qint64(0));
  d.SetDefault(u"ProductCounter", qint64(0));
  d.SetDefault(u"SmartText", QByteArray());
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
  mMedia.reset();
}

claPropertyJournal* claProject::PropertyJournal() const { return mUndoManager.get(); }

claProject* claProject::Of(const claDynamicVariables& store) { return dynamic_cast<claProject*>(store.Owner()); }

void claProject::SetUndoManager(std::unique_ptr<claUndoManager> journal) { mUndoManager = std::move(journal); }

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
