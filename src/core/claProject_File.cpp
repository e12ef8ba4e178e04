// The project file body: what follows the header of a project or design file.
#include "Multilingual.h"
#include "claAnimation.h"
#include "claBinaryStream.h"
#include "claCartProperties.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claException.h"
#include "claFontTemplates.h"
#include "claHost.h"
#include "claMedia.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageRecords.h"
#include "claProject.h"
#include "claProjectWriter.h"

#include <QHash>

namespace {
// The least a page or an area record takes: its store's entry count and its area or space count.
constexpr qint64 kMinPageBytes = 8;
constexpr qint64 kMinAreaBytes = 8;

// A chain through `key` (a page's parent, a template's template) that comes back to an element
// it passed would make every walk along it endless.
template <typename T>
void RequireNoLoops(const std::vector<std::unique_ptr<T>>& list, QStringView key, const char* what) {
  QHash<qint64, size_t> byId;
  for (size_t i = 1; i < list.size(); ++i) {
    const qint64 id = list[i]->Dyn().GetInt(u"Id");
    // Id 0 is what "none" holds; it names no element.
    if (id != 0) byId.insert(id, i);
  }
  std::vector<quint8> state(list.size(), 0);  // 0 not seen, 1 on the walk, 2 ends well
  std::vector<size_t> walk;
  for (size_t i = 1; i < list.size(); ++i) {
    walk.clear();
    size_t j = i;
    while (j != 0 && state[j] == 0) {
      state[j] = 1;
      walk.push_back(j);
      const qint64 next = list[j]->Dyn().GetInt(key);
      j = next == 0 ? 0 : byId.value(next, 0);
    }
    if (j != 0 && state[j] == 1)
      throw claFormatException(QStringLiteral("The %1 of the file name each other in a loop.").arg(QString::fromLatin1(what)));
    for (size_t k : walk) state[k] = 2;
  }
}
}  // namespace

void claProject::Save(claBinaryStream& stream, bool design) {
  claProjectWriter writer(*this, stream, design, false);
  while (writer.WriteNext()) {
  }
}

void claProject::Load(claBinaryStream& stream, bool design, claPageReading pageReading) {
  // Records of the file follow the layout of its FileVersion; records the program writes later
  // (the undo journal's) follow today's, so the readers must know which kind they read.
  struct ReadingFileScope {
    claProject& project;
    explicit ReadingFileScope(claProject& p) : project(p) { project.ReadingFile = true; }
    ~ReadingFileScope() { project.ReadingFile = false; }
  } reading(*this);
  claDynamicVariables& d = Dyn();
  d.Load(stream, design);
  // Older files kept the folder a file was last chosen from, a folder of the machine that wrote
  // them; the user's preferences keep it now, and a saved file must not pass it on.
  if (d.HasKey(u"PathLastComponent")) d.Remove(u"PathLastComponent");
  if (design) {
    d.Assign(u"LastPublishServer", QByteArray());
    d.Assign(u"LastPublishUser", QByteArray());
    d.Assign(u"LastPublishPath", QByteArray());
    d.Assign(u"LastPublishProtocol", QByteArray());
  }
  if (FileVersion <= 7) d.Assign(u"Retina", false);
  bool repair = CheckIdCounterOldVersionPart1();

  const qint32 pages = stream.ReadCount(kMinPageBytes, u"pages");
  if (pages == 0) throw claFormatException(QStringLiteral("The project has no pages."));
  // A page's store is told the size of its record before the page fills it with its defaults.
  const auto recordStore = [&] {
    auto store = std::make_unique<claDynamicVariables>(this);
    store->ExpectRecord(stream);
    return store;
  };
  const bool threads =
      !design && claPageRecords::WorthThreads(pageReading, pages) && claPageRecords::Read(stream, *this, pages);
  for (qint32 i = 0; !threads && i < pages; ++i) {
    auto page = std::make_unique<claPage>(this, recordStore(), 0, 0, QString());
    page->Load(stream, design);
    Page.push_back(std::move(page));
  }
  const qint32 templatePages = stream.ReadCount(kMinPageBytes, u"page templates");
  for (qint32 i = 0; i < templatePages; ++i) {
    auto page = std::make_unique<claPage>(this, recordStore(), 0, 0, QString());
    page->Load(stream, design);
    TemplatePage.push_back(std::move(page));
  }
  const qint32 templateAreas = stream.ReadCount(kMinAreaBytes, u"area templates");
  for (qint32 i = 0; i < templateAreas; ++i) {
    auto area = std::make_unique<claPageArea>(this, recordStore(), 0, QString());
    area->Load(stream, design);
    TemplateArea.push_back(std::move(area));
  }
  if (!repair) repair = CheckIdCounterOldVersionPart2();
  FontTemplates().Load(stream);
  Media().Load(stream);
  if (repair) CorrectCounterOldVersion();
  MoveParentLoopsToTopLevel();
  NoteIgnoredVideoAddresses();
  RequireNoLoops(TemplatePage, u"TemplatePage", "page templates");
  RequireNoLoops(TemplateArea, u"TemplateArea", "area templates");
  if (FileVersion <= 7) ImportSnippets();

  // The two statistics passwords older programs filled in by themselves are known to everyone:
  // whatever program wrote the file, such a password counts as none.
  const QByteArray admin = d.GetBytes(u"AdminPassword");
  if (admin == "tulmeq407" || admin == "quilp") d.Assign(u"AdminPassword", QByteArray());

  Loaded();
}

void claProject::MoveParentLoopsToTopLevel() {
  // One bad link must not cost the user every page: the loop is broken where the walk closed it.
  const std::vector<size_t> moved = claPage::MoveParentLoopsToTopLevel(Page, false);
  if (moved.empty()) return;
  claPage::RecomputeHasSubPages(Page);
  QStringList names;
  for (size_t p : moved) names << u'"' + Page[p]->Dyn().GetString(u"Name") + u'"';
  LoadNotes << Multilingual::GetString(QStringLiteral("ProjectPageLoopMovedPages"), names.join(QStringLiteral(", ")));
  ChangedByLoad = true;
}

void claProject::NoteIgnoredVideoAddresses() {
  const std::pair<QStringView, QStringList> settings[] = {{u"VideoEmbedAddress", Host().VideoEmbedAddresses()},
                                                          {u"VideoPreviewAddress", Host().VideoPreviewAddresses()}};
  for (const auto& [key, allowed] : settings) {
    const QString own = Dyn().Lookup(key, QString()).ToString();
    if (!own.isEmpty() && !allowed.contains(own))
      LoadNotes << Multilingual::GetString(QStringLiteral("ProjectVideoAddressIgnored"), own, allowed.constFirst());
  }
}

void claProject::Loaded() {
  for (size_t i = 1; i < Page.size(); ++i) Page[i]->Loaded();
  for (size_t i = 1; i < TemplatePage.size(); ++i) TemplatePage[i]->Loaded();
  for (size_t i = 1; i < TemplateArea.size(); ++i) TemplateArea[i]->Loaded();
  Animation().CallLoaded();
  MetaTags().CallLoaded();
  GlobalCartProperties().CallLoaded();
  EmbeddedFonts().CallLoaded();
}
