// Undo and Redo: one step of the journal read back, checked whole, then applied as a unit.
#include "claUndoManager.h"

#include "Multilingual.h"
#include "claHost.h"
#include "claBinaryStream.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claDynamicVariables.h"
#include "claCanvasView.h"
#include "claException.h"
#include "claItemGrowth.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claProject.h"

#include <QFile>
#include <QScopeGuard>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>

class claJournalChange {
 public:
  virtual ~claJournalChange() = default;
  // The replay's direction...
  virtual void Apply() = 0;
  // ...and back, to take an applied change back when a later one of the same step fails.
  virtual void Revert() = 0;
};

namespace {

struct Owner {
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claDynamicVariables* dyn = nullptr;
  claPageItem* item = nullptr;
};

qint64 IdOf(const claDynamicVariables& d) { return d.Lookup(u"Id", claValue(qint64(0))).ToInt64(); }

bool FindInItems(std::vector<std::unique_ptr<claPageItem>>& items, qint64 id, claPageItem*& found) {
  for (size_t i = 1; i < items.size(); ++i) {
    claPageItem* item = items[i].get();
    if (!item) continue;
    if (IdOf(item->Dyn()) == id) {
      found = item;
      return true;
    }
    if (auto* members = item->GroupItems(); members && FindInItems(*members, id, found)) return true;
  }
  return false;
}

// The area itself or an item of any of its spaces.
bool FindInArea(claPage* page, claPageArea* area, qint64 id, Owner& found) {
  if (IdOf(area->Dyn()) == id) {
    found = Owner{page, area, &area->Dyn(), nullptr};
    return true;
  }
  for (const auto& space : area->Space) {
    claPageItem* item = nullptr;
    if (space && FindInItems(space->Item, id, item)) {
      found = Owner{page, area, &item->Dyn(), item};
      return true;
    }
  }
  return false;
}

bool FindInPages(const std::vector<std::unique_ptr<claPage>>& pages, qint64 id, Owner& found) {
  for (size_t i = 1; i < pages.size(); ++i) {
    claPage* page = pages[i].get();
    if (IdOf(page->Dyn()) == id) {
      found = Owner{page, nullptr, &page->Dyn(), nullptr};
      return true;
    }
    for (size_t a = 1; a < page->Area.size(); ++a)
      if (FindInArea(page, page->Area[a].get(), id, found)) return true;
  }
  return false;
}

// The object that carries `id`: pages with their areas, area templates, template pages with their
// areas. Ids of -1 and below stand for the project itself.
Owner FindOwner(claProject& project, qint64 id) {
  if (id < 0) return Owner{nullptr, nullptr, &project.Dyn()};
  Owner found;
  if (FindInPages(project.Page, id, found)) return found;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    if (FindInArea(nullptr, project.TemplateArea[i].get(), id, found)) return found;
  if (FindInPages(project.TemplatePage, id, found)) return found;
  throw claNilObjectException(QStringLiteral("No object with the id %1 is in the project.").arg(id));
}

// The owners of the ids one replay meets. A step of many records (a subtree switched off, a
// hundred items moved) would otherwise search the whole project once per record; after the first
// few searches the project is walked once and its ids kept. Every change of the model's lists, and
// every written "Id", drops what was kept, since objects may have come, gone or been renamed.
class OwnerIndex {
 public:
  explicit OwnerIndex(claProject& project) : mProject(project) {}
  Owner Find(qint64 id) {
    if (id < 0 || (!mBuilt && ++mSearches <= kSearchesBeforeIndex)) return FindOwner(mProject, id);
    if (!mBuilt) Build();
    const auto it = mOwners.find(id);
    if (it == mOwners.end()) throw claNilObjectException(QStringLiteral("No object with the id %1 is in the project.").arg(id));
    return it->second;
  }
  void Invalidate() {
    mBuilt = false;
    mSearches = 0;
    mOwners.clear();
  }

 private:
  static constexpr int kSearchesBeforeIndex = 4;

  // The same order as FindOwner, the first object of an id kept, so both name the same owner.
  void Build() {
    mOwners.reserve(mProject.Page.size() * 4);
    AddPages(mProject.Page);
    for (size_t i = 1; i < mProject.TemplateArea.size(); ++i) AddArea(nullptr, mProject.TemplateArea[i].get());
    AddPages(mProject.TemplatePage);
    mBuilt = true;
  }
  void AddPages(const std::vector<std::unique_ptr<claPage>>& pages) {
    for (size_t i = 1; i < pages.size(); ++i) {
      claPage* page = pages[i].get();
      mOwners.try_emplace(IdOf(page->Dyn()), Owner{page, nullptr, &page->Dyn(), nullptr});
      for (size_t a = 1; a < page->Area.size(); ++a) AddArea(page, page->Area[a].get());
    }
  }
  void AddArea(claPage* page, claPageArea* area) {
    mOwners.try_emplace(IdOf(area->Dyn()), Owner{page, area, &area->Dyn(), nullptr});
    for (const auto& space : area->Space)
      if (space) AddItems(page, area, space->Item);
  }
  void AddItems(claPage* page, claPageArea* area, std::vector<std::unique_ptr<claPageItem>>& items) {
    for (size_t i = 1; i < items.size(); ++i) {
      claPageItem* item = items[i].get();
      if (!item) continue;
      mOwners.try_emplace(IdOf(item->Dyn()), Owner{page, area, &item->Dyn(), item});
      if (auto* members = item->GroupItems()) AddItems(page, area, *members);
    }
  }

  claProject& mProject;
  std::unordered_map<qint64, Owner> mOwners;
  bool mBuilt = false;
  int mSearches = 0;
};

claPage& FindPage(OwnerIndex& owners, qint64 id) {
  const Owner o = owners.Find(id);
  if (!o.page || o.area) throw claNilObjectException(QStringLiteral("No page with the id %1 is in the project.").arg(id));
  return *o.page;
}

claPageArea& FindArea(OwnerIndex& owners, qint64 id) {
  const Owner o = owners.Find(id);
  if (!o.area || o.item) throw claNilObjectException(QStringLiteral("No area with the id %1 is in the project.").arg(id));
  return *o.area;
}

claSpace& SpaceOf(claPageArea& area, qint64 index) {
  if (index < 0 || index >= static_cast<qint64>(area.Space.size()) || !area.Space[static_cast<size_t>(index)])
    throw claOutOfBoundsException(QStringLiteral("The area has no space %1.").arg(index));
  return *area.Space[static_cast<size_t>(index)];
}

// The journal's records are big-endian throughout, nested store and object records included.
class JournalStream : public claBinaryStream {
 public:
  explicit JournalStream(const QByteArray& bytes) : claBinaryStream(bytes) { SetBigEndian(true); }
};

void CheckEnd(claBinaryStream& s, const char* what) {
  if (!s.EndOfFile())
    throw claFormatException(QStringLiteral("The %1 record has %2 bytes too many.")
                                 .arg(QString::fromLatin1(what))
                                 .arg(s.Remaining()));
}

// A 64-bit size as the stream checks it: one beyond every file stays beyond every file.
qint64 AsSize(quint64 n) { return qint64(std::min<quint64>(n, quint64(std::numeric_limits<qint64>::max()))); }

QByteArray ReadLongText(claBinaryStream& s) {
  const qint64 at = s.Position();
  const qint64 n = AsSize(s.ReadUInt64());
  s.RequireRoom(n, 1, u"bytes of a text", at);
  return s.ReadBytes(n);
}

// A property entry as the store writes it: exactly one entry, of the record's key.
void CheckEntry(const QByteArray& entry, const QString& key) {
  claDynamicVariables scratch;
  JournalStream s(entry);
  scratch.LoadValue(s, false);
  CheckEnd(s, "property");
  if (claDynamicVariables::FoldKey(scratch.Key(0)) != claDynamicVariables::FoldKey(key))
    throw claFormatException(QStringLiteral("The property record of \"%1\" holds \"%2\".").arg(key, scratch.Key(0)));
}

class PropertyChange : public claJournalChange {
 public:
  PropertyChange(claProject& p, OwnerIndex& owners, qint64 owner, qint64 mediaKey, QString key, QByteArray target,
                 QByteArray other)
      : mProject(p), mOwners(owners), mOwner(owner), mMediaKey(mediaKey), mKey(std::move(key)),
        mTarget(std::move(target)), mOther(std::move(other)), mIdKey(claDynamicVariables::FoldKey(mKey) == u"id") {}
  void Apply() override { Set(mTarget); }
  void Revert() override { Set(mOther); }

 private:
  claDynamicVariables& Store() {
    if (mOwner == -2) {
      claDynamicVariables* meta = mProject.Media().MetaData(mMediaKey);
      if (!meta) throw claKeyNotFoundException(QStringLiteral("media %1").arg(mMediaKey));
      return *meta;
    }
    if (mOwner == -3) return FindPage(mOwners, mMediaKey).Snippets().Dyn();
    return *mOwners.Find(mOwner).dyn;
  }
  // Puts the entry back directly, not through the editing path: no record, no Modified flag.
  void Set(const QByteArray& entry) {
    claDynamicVariables& store = Store();
    if (mIdKey) mOwners.Invalidate();
    if (entry.isEmpty()) {
      // The entry did not exist on this side (a variant set's first own value): it goes again.
      if (store.HasKey(mKey)) store.Remove(mKey);
      return;
    }
    JournalStream s(entry);
    store.LoadValue(s, false);
  }

  claProject& mProject;
  OwnerIndex& mOwners;
  qint64 mOwner;
  qint64 mMediaKey;
  QString mKey;
  QByteArray mTarget;
  QByteArray mOther;
  bool mIdKey;
};

struct TextSide {
  QByteArray text;
  qint64 from = 0;
  qint64 to = 0;
};

class TextChange : public claJournalChange {
 public:
  TextChange(claUndoManager& m, qint64 item, TextSide target, TextSide other)
      : mManager(m), mItem(item), mTarget(std::move(target)), mOther(std::move(other)) {}
  void Apply() override { mManager.ApplyText(mItem, mTarget.text, mTarget.from, mTarget.to); }
  void Revert() override { mManager.ApplyText(mItem, mOther.text, mOther.from, mOther.to); }

 private:
  claUndoManager& mManager;
  qint64 mItem;
  TextSide mTarget;
  TextSide mOther;
};

// A deleted media entry: undo puts it back from the record, redo drops it again.
class MediaChange : public claJournalChange {
 public:
  MediaChange(claProject& p, qint64 key, QByteArray unit, bool restore)
      : mProject(p), mKey(key), mUnit(std::move(unit)), mRestore(restore) {}
  void Apply() override { mRestore ? Put() : Take(); }
  void Revert() override { mRestore ? Take() : Put(); }

 private:
  void Put() {
    if (mProject.Media().HasEntry(mKey))
      throw claFormatException(QStringLiteral("The media library already holds an entry %1.").arg(mKey));
    JournalStream s(mUnit);
    mProject.Media().LoadMedia(s);
  }
  void Take() {
    if (!mProject.Media().HasEntry(mKey)) throw claKeyNotFoundException(QStringLiteral("media %1").arg(mKey));
    mProject.Media().RemoveMedia(mKey);
  }

  claProject& mProject;
  qint64 mKey;
  QByteArray mUnit;
  bool mRestore;
};

// An object inserted into or removed from one of the model's lists at a recorded index. A removed
// object is kept, so taking the change back puts the very same object in again.
template <typename T>
class ListChange : public claJournalChange {
 public:
  using List = std::vector<std::unique_ptr<T>>;
  ListChange(OwnerIndex& owners, std::function<List&()> list, std::function<std::unique_ptr<T>()> build, qint64 index,
             size_t first, bool insert)
      : mOwners(owners), mList(std::move(list)), mBuild(std::move(build)), mIndex(index), mFirst(first),
        mInsert(insert) {}
  void Apply() override {
    mInsert ? Insert() : Remove();
    mOwners.Invalidate();
  }
  void Revert() override {
    mInsert ? Remove() : Insert();
    mOwners.Invalidate();
  }
  std::function<void(T*)> AfterRemove;
  std::function<void(T*)> AfterInsert;

 private:
  void Insert() {
    List& list = mList();
    if (mIndex < static_cast<qint64>(mFirst) || mIndex > static_cast<qint64>(list.size()))
      throw claOutOfBoundsException(QStringLiteral("Position %1 lies outside a list of %2.").arg(mIndex).arg(list.size()));
    std::unique_ptr<T> object = mHeld ? std::move(mHeld) : mBuild();
    T* inserted = object.get();
    list.insert(list.begin() + mIndex, std::move(object));
    if (AfterInsert) AfterInsert(inserted);
  }
  void Remove() {
    List& list = mList();
    if (mIndex < static_cast<qint64>(mFirst) || mIndex >= static_cast<qint64>(list.size()))
      throw claOutOfBoundsException(QStringLiteral("Position %1 lies outside a list of %2.").arg(mIndex).arg(list.size()));
    mHeld = std::move(list[mIndex]);
    list.erase(list.begin() + mIndex);
    if (AfterRemove) AfterRemove(mHeld.get());
  }

  OwnerIndex& mOwners;
  std::function<List&()> mList;
  std::function<std::unique_ptr<T>()> mBuild;
  qint64 mIndex;
  size_t mFirst;
  bool mInsert;
  std::unique_ptr<T> mHeld;
};

// Reads one record whole and checks it before anything is changed. `undo` picks the side applied.
// `touched` gains the items, areas and pages whose frames the record may change, `shown` the
// entries the window is to show after a removal the record makes.
std::unique_ptr<claJournalChange> ParseRecord(claUndoManager& manager, OwnerIndex& owners, const QByteArray& record,
                                              bool undo, std::vector<qint64>& touched, std::vector<qint64>& shown) {
  claProject& project = *manager.Base();
  JournalStream s(record);
  const QByteArray tag = s.ReadPString();
  if (tag == "PROPERTY") {
    const qint64 owner = s.ReadInt32();
    const qint64 mediaKey = s.ReadInt32();
    const QString key = QString::fromUtf8(s.ReadPString());
    const qint64 at = s.Position();
    const qint64 oldLength = AsSize(s.ReadUInt64());
    s.RequireRoom(oldLength, 1, QStringLiteral("bytes of the old value of \"%1\"").arg(key), at);
    QByteArray before = s.ReadBytes(oldLength);
    QByteArray after = s.ReadBytes(s.Remaining());
    if (!before.isEmpty()) CheckEntry(before, key);
    CheckEntry(after, key);
    if (owner == -2 && mediaKey < 1) throw claFormatException(QStringLiteral("A media property names no entry."));
    if (owner == -3 && mediaKey < 1) throw claFormatException(QStringLiteral("A snippet list property names no page."));
    if (owner >= 1) touched.push_back(owner);
    return std::make_unique<PropertyChange>(project, owners, owner, mediaKey, key, undo ? before : after,
                                            undo ? after : before);
  }
  if (tag == "TEXT") {
    const qint64 item = s.ReadInt32();
    TextSide before;
    before.text = ReadLongText(s);
    before.from = s.ReadInt32();
    before.to = s.ReadInt32();
    TextSide after;
    after.text = ReadLongText(s);
    after.from = s.ReadInt32();
    after.to = s.ReadInt32();
    CheckEnd(s, "text");
    touched.push_back(item);
    return std::make_unique<TextChange>(manager, item, undo ? before : after, undo ? after : before);
  }
  if (tag == "DELETEMEDIA") {
    QByteArray unit = s.ReadBytes(s.Remaining());
    claDynamicVariables meta;
    JournalStream u(unit);
    meta.Load(u, false);
    const claValue key = meta.Lookup(u"Key", claValue());
    const claValue length = meta.Lookup(u"Length", claValue());
    if (!meta.HasKey(u"Key") || !key.IsInteger() || key.ToInt64() < 1 || !meta.HasKey(u"Length") ||
        !length.IsInteger() || length.ToInt64() != u.Remaining())
      throw claFormatException(QStringLiteral("The deleted media entry's record does not match its bytes."));
    return std::make_unique<MediaChange>(project, key.ToInt64(), std::move(unit), undo);
  }
  if (tag == "ADDCODESNIPPET" || tag == "REMOVECODESNIPPET") {
    const qint64 pageId = s.ReadInt32();
    const qint64 index = s.ReadInt32();
    QByteArray store = s.ReadBytes(s.Remaining());
    claDynamicVariables scratch;
    JournalStream check(store);
    scratch.Load(check, false);
    CheckEnd(check, "code snippet");
    const bool insert = (tag == "ADDCODESNIPPET") != undo;
    using Snippets = std::vector<std::unique_ptr<claCodeSnippet>>;
    return std::make_unique<ListChange<claCodeSnippet>>(
        owners, [&owners, pageId]() -> Snippets& { return FindPage(owners, pageId).Snippets().Snippet; },
        [store]() {
          JournalStream r(store);
          return claCodeSnippets::LoadSnippet(r);
        },
        index, 0, insert);
  }
  if (tag == "ADDITEM" || tag == "REMOVEITEM") {
    const qint64 areaId = s.ReadInt32();
    const qint64 spaceIndex = s.ReadInt32();
    const qint64 index = s.ReadInt32();
    QByteArray record = s.ReadBytes(s.Remaining());
    const bool insert = (tag == "ADDITEM") != undo;
    touched.push_back(areaId);
    using Items = std::vector<std::unique_ptr<claPageItem>>;
    // The area may come into being earlier in the same step: it is looked up when applied.
    auto change = std::make_unique<ListChange<claPageItem>>(
        owners, [&owners, areaId, spaceIndex]() -> Items& { return SpaceOf(FindArea(owners, areaId), spaceIndex).Item; },
        [&owners, areaId, spaceIndex, record]() {
          JournalStream r(record);
          auto item = SpaceOf(FindArea(owners, areaId), spaceIndex).LoadItem(r, false);
          CheckEnd(r, "item");
          return item;
        },
        index, 1, insert);
    change->AfterRemove = [&owners, areaId](claPageItem* gone) {
      // A removed item must not stay selected or in a gesture under way: they would outlive it.
      FindArea(owners, areaId).ForgetItem(gone);
    };
    return change;
  }
  if (tag == "ADDAREA" || tag == "REMOVEAREA") {
    const qint64 pageId = s.ReadInt32();
    const qint64 index = s.ReadInt32();
    QByteArray record = s.ReadBytes(s.Remaining());
    const bool insert = (tag == "ADDAREA") != undo;
    touched.push_back(pageId);
    using Areas = std::vector<std::unique_ptr<claPageArea>>;
    auto change = std::make_unique<ListChange<claPageArea>>(
        owners, [&owners, pageId]() -> Areas& { return FindPage(owners, pageId).Area; },
        [&owners, pageId, record]() {
          JournalStream r(record);
          auto area = FindPage(owners, pageId).LoadArea(r, false);
          CheckEnd(r, "area");
          return area;
        },
        index, 1, insert);
    change->AfterRemove = [&owners, pageId](claPageArea*) {
      claPage& page = FindPage(owners, pageId);
      page.SelectedArea = 0;
      page.EditSeletedArea = false;
    };
    return change;
  }
  if (tag == "ADDPAGE" || tag == "REMOVEPAGE" || tag == "ADDTEMPLATEPAGE" || tag == "REMOVETEMPLATEPAGE") {
    const qint64 index = s.ReadInt32();
    QByteArray record = s.ReadBytes(s.Remaining());
    const bool templates = tag.contains("TEMPLATE");
    const bool insert = tag.startsWith("ADD") != undo;
    using Pages = std::vector<std::unique_ptr<claPage>>;
    auto change = std::make_unique<ListChange<claPage>>(
        owners, [&project, templates]() -> Pages& { return templates ? project.TemplatePage : project.Page; },
        [&project, record]() {
          JournalStream r(record);
          auto page = std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project), 0, 0,
                                                QString());
          page->Load(r, false);
          CheckEnd(r, "page");
          return page;
        },
        index, 1, insert);
    // A page that comes back is fitted with all its areas, as its own record was written.
    change->AfterInsert = [&touched](claPage* back) { touched.push_back(IdOf(back->Dyn())); };
    change->AfterRemove = [&project, &shown, templates, index](claPage* gone) {
      // The window may show the page that went: it is to show the page the gone one followed in
      // the list (its sibling before it, else its parent; for a template, the template before it),
      // the page the owner added it after. The project's own entry only when there is none.
      const Pages& pages = templates ? project.TemplatePage : project.Page;
      const qint64 parent = gone && !templates ? gone->Dyn().GetInt(u"Parent") : 0;
      qint64 next = templates ? 0 : parent;
      for (qint64 i = std::min<qint64>(index, qint64(pages.size())) - 1; i >= 1; --i) {
        const claPage* page = pages[size_t(i)].get();
        if (page && (templates || page->Dyn().GetInt(u"Parent") == parent)) {
          next = page->Dyn().GetInt(u"Id");
          break;
        }
      }
      shown.push_back(next >= 1 ? next : -1);
    };
    return change;
  }
  if (tag == "ADDTEMPLATEAREA" || tag == "REMOVETEMPLATEAREA") {
    const qint64 index = s.ReadInt32();
    QByteArray record = s.ReadBytes(s.Remaining());
    const bool insert = (tag == "ADDTEMPLATEAREA") != undo;
    using Areas = std::vector<std::unique_ptr<claPageArea>>;
    auto change = std::make_unique<ListChange<claPageArea>>(
        owners, [&project]() -> Areas& { return project.TemplateArea; },
        [&project, record]() {
          JournalStream r(record);
          auto area = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), 0,
                                                    QString());
          area->Load(r, false);
          CheckEnd(r, "area template");
          return area;
        },
        index, 1, insert);
    change->AfterInsert = [&touched](claPageArea* back) { touched.push_back(IdOf(back->Dyn())); };
    return change;
  }
  throw claFormatException(QStringLiteral("Unknown record kind \"%1\".").arg(QString::fromUtf8(tag.left(40))));
}

bool HoldsPage(const claProject& project, const claPage* page) {
  for (const auto* pages : {&project.Page, &project.TemplatePage})
    for (size_t i = 1; i < pages->size(); ++i)
      if ((*pages)[i].get() == page) return true;
  return false;
}

bool HoldsAreaTemplate(const claProject& project, const claPageArea* area) {
  for (size_t i = 1; i < project.TemplateArea.size(); ++i)
    if (project.TemplateArea[i].get() == area) return true;
  return false;
}

// After a replay the window shows an object the project holds. Of the entries the step's
// removals named, the last one the project still holds is shown: an entry named early (a sub-page
// beside the one removed) may go later in the same step, so the choice waits for the whole step;
// none left, the project's own entry. And whatever the step did, an object shown that went with it
// (a removed page, an area template taken back) gives way to the project's own entry: the
// objects a step removed are freed when the replay ends.
void ShowLiveEntry(claProject& project, const std::vector<qint64>& named) {
  if (!project.ItemView) return;
  if (!named.empty()) {
    qint64 show = -1;
    for (auto it = named.rbegin(); it != named.rend() && show < 0; ++it)
      if (*it >= 1 && (project.GetPage(*it) || project.GetTemplatePage(*it))) show = *it;
    project.ShowItemById(show, false);
  }
  const claCanvasView* canvas = project.Editor;
  const claPage* page = canvas ? canvas->Page() : project.ItemView->ShownPage();
  const claPageArea* area = canvas && !page ? canvas->Area() : nullptr;
  if ((page && !HoldsPage(project, page)) || (area && !HoldsAreaTemplate(project, area)))
    project.ShowItemById(-1, false);
}

}  // namespace

void claUndoManager::ApplyText(qint64 itemId, const QByteArray& styledText, qint64 selFrom, qint64 selTo) {
  const Owner owner = FindOwner(*mBase, itemId);
  if (!owner.item || !owner.item->CallApplyText(QString::fromUtf8(styledText), selFrom, selTo))
    throw claNilObjectException(QStringLiteral("No text item with the id %1 is in the project.").arg(itemId));
}

void claUndoManager::Undo() { ReplayStep(true); }
void claUndoManager::Redo() { ReplayStep(false); }

void claUndoManager::CloseRefresh() {
  if (!mBase || !mBase->Editor) return;
  mBase->Editor->Refresh(false);
  mBase->Editor->UpdateSelection(true);
}

void claUndoManager::ReplayFailed(const QString& reason) {
  QString text = Multilingual::GetString(QStringLiteral("UndoJournalReplayError"), reason);
  if (text.isEmpty()) text = reason;
  Host().Error(text);
}

void claUndoManager::ReplayStep(bool undo) {
  if (!mBase || mWriting) return;
  if (!undo && mPos >= Records() - 1) return;  // no redo tail: nothing to bring back
  ++mChangeCount;
  claUndoWritingScope guard(*this);

  // The records of the step, in the order they are applied, and where the walk ends.
  qsizetype first = 0;
  qsizetype last = -1;
  qint64 newPos = mPos;
  if (undo) {
    if (mPos >= 0) {
      qsizetype opening = mPos;
      while (opening >= 0 && !mEntries[opening].step) --opening;
      first = opening + 1;
      last = mPos;
      newPos = opening < 0 ? -1 : opening - 1;
    }
  } else {
    first = mPos + 1;
    if (mEntries[first].step) ++first;
    last = first;
    while (last < Records() && !mEntries[last].step) ++last;
    newPos = last - 1;
    --last;
  }

  OwnerIndex owners(*mBase);
  std::vector<std::unique_ptr<claJournalChange>> changes;
  std::vector<qint64> touched;
  std::vector<qint64> shown;
  try {
    if (first <= last) {
      if (!WritePending()) {
        CloseRefresh();
        return;
      }
      const quint64 base = mEntries[first].pos;
      const QByteArray bytes = ReadRange(base, EndOf(last));
      changes.reserve(static_cast<size_t>(last - first + 1));
      for (qsizetype k = 0; k <= last - first; ++k) {
        const qsizetype i = undo ? last - k : first + k;
        const qsizetype from = static_cast<qsizetype>(mEntries[i].pos - base);
        const qsizetype to = static_cast<qsizetype>(EndOf(i) - base);
        changes.push_back(ParseRecord(*this, owners, bytes.sliced(from, to - from), undo, touched, shown));
      }
    }
  } catch (const claException& e) {
    ForgetAfterFailure(undo);
    ReplayFailed(e.Message());
    CloseRefresh();
    return;
  }

  size_t applied = 0;
  try {
    for (; applied < changes.size(); ++applied) changes[applied]->Apply();
  } catch (const claException& e) {
    // The step does not fit the model: what it changed so far is taken back, newest first.
    QString reason = e.Message();
    while (applied > 0) {
      try {
        changes[--applied]->Revert();
      } catch (const claException& back) {
        reason += QLatin1Char('\n') + back.Message();
      }
    }
    ForgetAfterFailure(undo);
    ReplayFailed(reason);
    ShowLiveEntry(*mBase, {});
    CloseRefresh();
    return;
  }
  mPos = newPos;
  if (mFittedOutside) FitTouched(touched, undo, first, last);
  ShowLiveEntry(*mBase, shown);
  CloseRefresh();
}

void claUndoManager::FitTouched(const std::vector<qint64>& ids, bool undo, qsizetype first, qsizetype last) {
  std::vector<qint64> unique = ids;
  std::sort(unique.begin(), unique.end());
  unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
  OwnerIndex owners(*mBase);
  std::vector<claPageArea*> areas;
  for (qint64 id : unique) {
    Owner owner;
    try {
      owner = owners.Find(id);
    } catch (const claException&) {
      continue;  // gone with the step (an item removed again, an area taken back)
    }
    if (owner.area) {
      if (std::find(areas.begin(), areas.end(), owner.area) == areas.end()) areas.push_back(owner.area);
    } else if (owner.page) {
      // A page's own record, or an area put back into it whole, as it was recorded.
      for (size_t a = 1; a < owner.page->Area.size(); ++a)
        if (claPageArea* area = owner.page->Area[a].get();
            area && std::find(areas.begin(), areas.end(), area) == areas.end())
          areas.push_back(area);
    }
  }
  if (areas.empty()) return;
  if (!FitIntoStep(areas, undo, first, last)) claItemGrowth::FitAreas(*mBase, areas);
}

namespace {
// A "PROPERTY" record the other way round: the entry after the change becomes the one before.
// Empty when the record is of another kind or has no entry before (an override made by the
// change, which only a responsive variant's edit writes).
QByteArray TurnedRound(const QByteArray& record) {
  JournalStream s(record);
  if (s.ReadPString() != "PROPERTY") return QByteArray();
  s.ReadInt32();
  s.ReadInt32();
  s.ReadPString();
  const qint64 lengthAt = s.Position();
  const qint64 oldLength = AsSize(s.ReadUInt64());
  s.RequireRoom(oldLength, 1, u"bytes of an old value", lengthAt);
  const QByteArray before = s.ReadBytes(oldLength);
  const QByteArray after = s.ReadBytes(s.Remaining());
  if (before.isEmpty() || after.isEmpty()) return QByteArray();
  QByteArray turned = record.left(lengthAt);
  const quint64 length = qToBigEndian(static_cast<quint64>(after.size()));
  turned.append(reinterpret_cast<const char*>(&length), sizeof length);
  turned.append(after);
  turned.append(before);
  return turned;
}
}  // namespace

bool claUndoManager::AppendRecordBytes(const QByteArray& bytes, quint32 name, bool step) {
  if (!BeginRecord()) return false;
  const qsizetype start = mPending.size();
  mPending.append(bytes);
  return Commit(start, name, step);
}

bool claUndoManager::FitIntoStep(const std::vector<claPageArea*>& areas, bool undo, qsizetype first, qsizetype last) {
  const qsizetype at = undo ? first : last + 1;
  if (at < 0 || at > Records()) return false;
  const qint64 pos = mPos;
  const qsizetype records = Records();
  const quint64 end = mEnd;
  const qint64 sizeLimit = mSizeLimit;
  // No old step may go while the fit writes: the indexes above would no longer hold.
  mSizeLimit = std::numeric_limits<qint64>::max();
  const bool wasBroken = mStepBroken;
  {
    const bool writing = mWriting;
    mWriting = false;
    mStepBroken = false;
    mAppendPastTail = true;
    const auto restore = qScopeGuard([&] {
      mWriting = writing;
      mAppendPastTail = false;
    });
    claItemGrowth::FitAreasInStep(*mBase, areas);
  }
  DropPartial();
  bool ok = !mStepBroken;
  mStepBroken = wasBroken;
  mSizeLimit = sizeLimit;
  const qsizetype added = Records() - records;
  if (added <= 0 || !ok) {
    if (Records() > records) DropFrom(records);
    mPos = std::min<qint64>(pos, Records() - 1);
    return ok;
  }
  // The fit's records go to their place in the step: the records from `at` on follow them.
  std::vector<QByteArray> fit;
  QByteArray tailBytes;
  const quint64 tailFrom = at < records ? mEntries[at].pos : end;
  const std::vector<Entry> tail(mEntries.begin() + at, mEntries.begin() + records);
  try {
    if (!WritePending()) throw claIOException(QStringLiteral("The journal could not be written."));
    for (qsizetype i = records; i < Records(); ++i) {
      const QByteArray record = ReadRange(mEntries[i].pos, EndOf(i));
      // After an undo the step's way forward first takes the fit back: turned round, newest first.
      fit.push_back(undo ? TurnedRound(record) : record);
      if (fit.back().isEmpty()) throw claFormatException(QStringLiteral("A fit's record cannot be turned round."));
    }
    if (undo) std::reverse(fit.begin(), fit.end());
    tailBytes = ReadRange(tailFrom, end);
  } catch (const claException&) {
    DropFrom(records);
    mPos = std::min<qint64>(pos, Records() - 1);
    return false;
  }
  mSizeLimit = std::numeric_limits<qint64>::max();
  DropFrom(at);
  mPos = Records() - 1;
  for (const QByteArray& record : fit)
    if (ok) ok = AppendRecordBytes(record, 0, false);
  for (size_t i = 0; i < tail.size() && ok; ++i) {
    const quint64 from = tail[i].pos - tailFrom;
    const quint64 to = (i + 1 < tail.size() ? tail[i + 1].pos : end) - tailFrom;
    ok = AppendRecordBytes(tailBytes.mid(qsizetype(from), qsizetype(to - from)), tail[i].name, tail[i].step);
  }
  mSizeLimit = sizeLimit;
  mPos = std::min<qint64>(undo ? pos : pos + added, Records() - 1);
  return true;
}

// A step that cannot be replayed blocks the way: undo cannot go past it, redo cannot go beyond it.
void claUndoManager::ForgetAfterFailure(bool undo) {
  if (!undo) {
    DropFrom(mPos + 1);
    return;
  }
  qsizetype drop = mPos + 1;
  for (qsizetype i = 0; i < drop; ++i)
    if (mEntries[i].step) --mStepCount;
  mEntries.erase(mEntries.begin(), mEntries.begin() + drop);
  mPos = -1;
  Reclaim();
}
