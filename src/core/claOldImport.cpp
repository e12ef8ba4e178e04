#include "claOldImport.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPerformProgress.h"
#include "claProject.h"
#include "claSpace.h"

#include <QDateTime>
#include <QSet>

namespace {
claDate Now() { return claDate{QDateTime::currentMSecsSinceEpoch() / 1000.0}; }

// The least each record takes in the file: a media record's two short texts and data length; a
// page record's file name, empty property record and item and guide counts; an item record's
// entry count; a guide's position and flag.
constexpr qint64 kMediaBytes = 1 + 1 + 4;
constexpr qint64 kPageBytes = 1 + 4 + 4 + 4;
constexpr qint64 kItemBytes = 4;
constexpr qint64 kGuideBytes = 4 + 1;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

claOldImport::claOldImport(claBinaryStream& stream, claProject& project, bool design)
    : mStream(stream), mProject(project), mDesign(design) {}

claOldImport::~claOldImport() = default;

QString claOldImport::SafeName(const QString& name, const QString& fallback) {
  QString safe;
  safe.reserve(name.size());
  for (const QChar c : name) {
    if (c.category() == QChar::Other_Control || c == QChar(0x7F)) continue;
    safe += (c == u'/' || c == u'\\') ? QChar(u'_') : c;
  }
  while (safe.contains(u"..")) safe.replace(QStringLiteral(".."), QStringLiteral("_"));
  while (safe.startsWith(u'.')) safe.remove(0, 1);
  safe = safe.trimmed();
  return safe.isEmpty() ? fallback : safe;
}

std::unique_ptr<claDynamicVariables> claOldImport::ReadRecord() {
  // The old records are read into free stores: they are only read from, and go with the record.
  auto record = std::make_unique<claDynamicVariables>();
  record->Load(mStream, mDesign);
  return record;
}

void claOldImport::Copy(claDynamicVariables& target, QStringView key, const claDynamicVariables& source,
                        QStringView sourceKey) {
  if (!target.HasKey(key)) throw claKeyNotFoundException(key.toString());
  if (const claValue* value = source.Get(sourceKey)) target.Assign(key, *value);
}

void claOldImport::Yield(claPerformProgress* progress) {
  if (progress) progress->Value = mStream.Position();
}

void claOldImport::Run(claPerformProgress* progress) {
  if (progress) {
    progress->Maximum = mStream.Position() + mStream.Remaining();
    progress->Value = mStream.Position();
  }
  claDynamicVariables& d = mProject.Dyn();
  // Ids 1 and 2 belong to the pages of old ids 2 and 1; everything else the import makes counts on.
  d.Assign(u"IdCounter", qint64(2));

  const std::unique_ptr<claDynamicVariables> old = ReadRecord();
  ImportMetaTags(d, QString(), *old, QString());
  Copy(d, u"LockAlignmentGuides", *old, u"LockAlignmentGuides");

  const qint32 media = mStream.ReadCount(kMediaBytes, u"media files", claBinaryStream::CountForm::VersionOne);
  for (qint32 i = 0; i < media; ++i) {
    Media(mProject.Media());
    Yield(progress);
  }
  const qint32 pages = mStream.ReadCount(kPageBytes, u"pages", claBinaryStream::CountForm::VersionOne);
  Page(true);
  for (qint32 i = 0; i < pages; ++i) {
    Page(false);
    Yield(progress);
  }
}

void claOldImport::Finish() {
  if (mFinished) return;
  mFinished = true;
  SettleUnreadPages();
  if (mProject.Page.size() <= 1) AddStartPage();
  RecomputeSubPages();
  // The project keeps the old FileVersion, so the parts' own upgrades of old values run now (the
  // meta tag lines become the meta tag settings, a line's thickness its border width).
  mProject.Loaded();
}

// ---------------------------------------------------------------------------------------------
// Media and the id maps

void claOldImport::Media(claMedia& media) {
  const qint64 key = ++MediaCount;
  const QString name = QString::fromUtf8(mStream.ReadPString());
  mStream.ReadPString();  // a second text nothing uses
  const qint32 length = mStream.ReadCount(1, QStringLiteral("bytes of the media file \"%1\"").arg(name));
  QByteArray bytes = mStream.ReadBytes(length);
  MediaId.insert(name.toCaseFolded(), key);

  auto meta = std::make_unique<claDynamicVariables>(&mProject);
  // The name becomes a file name of the exported site; the map keeps the name the records use.
  meta->Assign(u"Name", SafeName(name, QStringLiteral("media")));
  meta->Assign(u"Comment", QByteArray());
  meta->Assign(u"CreationDate", Now());
  meta->Assign(u"Length", qint64(bytes.size()));
  meta->Assign(u"Key", key);
  media.StoreEntryAt(key, std::move(bytes), std::move(meta));
}

qint64 claOldImport::GetMediaId(const QString& name) const { return MediaId.value(name.toCaseFolded(), 0); }

qint64 claOldImport::GetPageId(qint64 oldId) {
  if (oldId == 1) return 2;
  if (oldId == 2) return 1;
  if (oldId < 3) return 0;
  if (const auto it = PageId.constFind(oldId); it != PageId.constEnd()) return it.value();
  // A page whose record comes later: it will take this id when its record is read.
  const qint64 id = mProject.GetId();
  PageId.insert(oldId, id);
  mPromised.insert(oldId, id);
  return id;
}

// ---------------------------------------------------------------------------------------------
// Meta tags

void claOldImport::ImportMetaTags(claDynamicVariables& target, const QString& targetPrefix,
                                  const claDynamicVariables& source, const QString& sourcePrefix) {
  QString result;
  if (source.HasKey(QString(sourcePrefix + u"MetaTagName"))) {
    // Character 8 separates the fields of the result: inside a name or content it would add one.
    const auto field = [](const QStringList& list, qsizetype i) {
      QString f = list.value(i);
      f.remove(QChar(8));
      return f;
    };
    const QStringList names = source.Lookup(QString(sourcePrefix + u"MetaTagName"), claValue(QByteArray())).ToString().split(u'\r');
    const QStringList contents = source.Lookup(QString(sourcePrefix + u"MetaTagContent"), claValue(QByteArray())).ToString().split(u'\r');
    const QStringList flags = source.Lookup(QString(sourcePrefix + u"MetaTagHttp"), claValue(QByteArray())).ToString().split(u'\r');
    // The field after the list's last carriage return is no tag.
    for (qsizetype i = 0; i + 1 < names.size(); ++i) {
      result += field(names, i) + QChar(8) + field(contents, i) + QChar(8) +
                (flags.value(i) == u"1" ? u'1' : u'0') + u'\r';
    }
  }
  target.Assign(QString(targetPrefix + u"MetaTags"), result);
}

// ---------------------------------------------------------------------------------------------
// Pages

void claOldImport::Page(bool isTemplate) {
  claProject* project = &mProject;
  QString name;
  if (!isTemplate) {
    // The name becomes the page's file name in the exported site.
    name = SafeName(QString::fromUtf8(mStream.ReadPString()).section(u'.', 0, 0), QString());
  }
  const std::unique_ptr<claDynamicVariables> old = ReadRecord();

  std::unique_ptr<claPage> page;
  std::unique_ptr<claPageArea> area;
  if (isTemplate) {
    page = std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project), 0, 0, QString());
    page->Dyn().Assign(u"Name", Text("OldImportTemplatePageName"));
    area = std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project), project->GetId(),
                                         Text("OldImportTemplateAreaName"));
  } else {
    page = std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project), project->GetId(), 0,
                                     name);
    area = std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project), project->GetId(),
                                         QString());
  }
  claDynamicVariables& p = page->Dyn();
  claDynamicVariables& a = area->Dyn();
  a.Assign(u"HasBackgroundColor", false);
  a.Assign(u"Height", qint64(100));

  const qint64 oldId = old->GetInt(u"Id");
  if (oldId >= 3) {
    // A page that references made earlier are waiting for takes the id they hold; a second record
    // of the same old id gets an id of its own, and later references reach it.
    const auto promised = mPromised.constFind(oldId);
    if (promised != mPromised.constEnd()) {
      mPromised.erase(promised);
    } else {
      PageId.insert(oldId, project->GetId());
    }
  }
  qint64 id = GetPageId(oldId);
  // Every page and template needs an id of its own: an old id below 1, a second record of old id 1
  // or 2, and a template record of old id 1 or 2 (the ids of the two first pages) get a new one.
  if (id <= 0 || (isTemplate && oldId < 3) || mPageIds.contains(id)) id = project->GetId();
  mPageIds.insert(id);
  p.Assign(u"Id", id);
  Copy(p, u"HasSubPages", *old, u"Folder");
  if (id == 1) {
    p.Assign(u"Name", QString());
    p.Assign(u"HasSubPages", true);
  }
  Copy(p, u"Title", *old, u"DocumentTitle");
  Copy(p, u"HasMenuTitle", *old, u"HasDocumentShortTitle");
  Copy(p, u"MenuTitle", *old, u"DocumentShortTitle");
  // A template record marked as a standard page has no template yet to point at: it stays unbound.
  if (old->Lookup(u"StandardPage", false).ToBoolean() && project->TemplatePage.size() > 1 &&
      project->TemplateArea.size() > 1) {
    p.Assign(u"TemplatePage", project->TemplatePage[1]->Dyn().GetInt(u"Id"));
    a.Assign(u"TemplateArea", project->TemplateArea[1]->Dyn().GetInt(u"Id"));
  }
  Copy(p, u"Width", *old, u"Width");
  Copy(a, u"Width", *old, u"Width");
  Copy(p, u"Alignment", *old, u"Position");
  if (id == 1 || isTemplate)
    p.Assign(u"Parent", qint64(0));
  else
    p.Assign(u"Parent", GetPageId(old->GetInt(u"ParentId")));
  ImportBackground(p, QString(), *old, QStringLiteral("Object"), true);
  Copy(p, u"MarginLeft", *old, u"PageBorderPaddingLeft");
  Copy(p, u"MarginRight", *old, u"PageBorderPaddingRight");
  Copy(p, u"MarginTop", *old, u"PageBorderPaddingTop");
  Copy(p, u"MarginBottom", *old, u"PageBorderPaddingBottom");
  ImportMetaTags(p, QString(), *old, QString());

  const qint32 items = mStream.ReadCount(kItemBytes, u"items", claBinaryStream::CountForm::VersionOne);
  area->Item().reserve(size_t(items) + 1);
  for (qint32 i = 0; i < items; ++i) PageItem(*area);
  const qint32 guides = mStream.ReadCount(kGuideBytes, u"alignment guides", claBinaryStream::CountForm::VersionOne);
  for (qint32 i = 0; i < guides; ++i) AlignmentGuide(*area);

  if (isTemplate) {
    project->TemplatePage.push_back(std::move(page));
    project->TemplateArea.push_back(std::move(area));
  } else {
    page->Area.push_back(std::move(area));
    project->Page.push_back(std::move(page));
  }
}

void claOldImport::AlignmentGuide(claPageArea& area) {
  const qint64 pos = mStream.ReadInt32();
  const bool vertical = mStream.ReadBoolean();
  area.AlignmentGuide.push_back(std::make_unique<claAlignmentGuide>(pos, vertical ? 1 : 0));
}

void claOldImport::PageItem(claPageArea& area) {
  const std::unique_ptr<claDynamicVariables> old = ReadRecord();
  std::unique_ptr<claPageItem> item;
  try {
    item = ConvertItem(*old);
  } catch (const std::bad_alloc&) {
    // Memory, not the item: the read ends as short of memory.
    throw;
  } catch (const std::exception& e) {
    // The record was read whole, so the file goes on: only this item is lost, and the user is told.
    if (mSkipped++ == 0) mFirstSkipReason = QString::fromUtf8(e.what());
    return;
  }
  area.Item().push_back(std::move(item));
}

// ---------------------------------------------------------------------------------------------
// After the last record

void claOldImport::SettleUnreadPages() {
  if (mPromised.isEmpty()) return;
  QSet<qint64> missing;
  for (const qint64 id : std::as_const(mPromised)) missing.insert(id);
  mPromised.clear();
  const auto settle = [&missing](QString link) {
    // A page link: kind, new-window flag, page id, anchor.
    QStringList fields = link.split(u'\t');
    if (fields.size() >= 3 && fields[0] == u"0" && missing.contains(fields[2].toLongLong())) fields[2] = QStringLiteral("0");
    return fields.join(u'\t');
  };
  const auto settleItems = [&](claPageArea& area) {
    for (const auto& space : area.Space) {
      for (size_t i = 1; i < space->Item.size(); ++i) {
        claDynamicVariables& d = space->Item[i]->Dyn();
        const QString type = space->Item[i]->Type();
        if (type == u"Picture") {
          d.Assign(u"Link", settle(d.GetString(u"Link")));
        } else if (type == u"Menu") {
          if (missing.contains(d.GetInt(u"BaseFolder"))) d.Assign(u"BaseFolder", qint64(0));
        } else if (type == u"Text") {
          const QString text = d.GetString(u"Text");
          QString fixed;
          fixed.reserve(text.size());
          qsizetype from = 0;
          for (qsizetype at = text.indexOf(u"|q~"); at >= 0; at = text.indexOf(u"|q~", from)) {
            const qsizetype start = at + 3;
            qsizetype end = text.indexOf(u'|', start);
            if (end < 0) end = text.size();
            fixed += QStringView(text).mid(from, start - from);
            fixed += settle(text.mid(start, end - start));
            from = end;
          }
          fixed += QStringView(text).mid(from);
          if (fixed != text) d.Assign(u"Text", fixed);
        }
      }
    }
  };
  for (auto* pages : {&mProject.Page, &mProject.TemplatePage}) {
    for (size_t i = 1; i < pages->size(); ++i) {
      claPage& page = *(*pages)[i];
      if (missing.contains(page.Dyn().GetInt(u"Parent"))) page.Dyn().Assign(u"Parent", qint64(0));
      for (size_t a = 1; a < page.Area.size(); ++a) settleItems(*page.Area[a]);
    }
  }
  for (size_t i = 1; i < mProject.TemplateArea.size(); ++i) settleItems(*mProject.TemplateArea[i]);
}

void claOldImport::AddStartPage() {
  // A document window shows a page: a file without page records opens with one empty start page.
  bool taken = false;
  for (size_t i = 1; i < mProject.TemplatePage.size(); ++i) taken |= mProject.TemplatePage[i]->Dyn().GetInt(u"Id") == 1;
  for (size_t i = 1; i < mProject.TemplateArea.size(); ++i) taken |= mProject.TemplateArea[i]->Dyn().GetInt(u"Id") == 1;
  claProject* project = &mProject;
  auto page = std::make_unique<claPage>(project, std::make_unique<claDynamicVariables>(project),
                                        taken ? project->GetId() : 1, 0, QString());
  page->Area.push_back(std::make_unique<claPageArea>(project, std::make_unique<claDynamicVariables>(project),
                                                     project->GetId(), QString()));
  mProject.Page.push_back(std::move(page));
}

void claOldImport::RecomputeSubPages() {
  // A parent is a page of the project, and no page is its own ancestor: references that reach
  // forward in the file could otherwise close a loop (two pages naming each other), and a damaged
  // record may name itself. Such a page moves to the top level.
  claPage::MoveParentLoopsToTopLevel(mProject.Page, true);
  claPage::RecomputeHasSubPages(mProject.Page);
}
