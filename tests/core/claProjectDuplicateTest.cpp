/*
 * Builds small sites in memory, copies them with Duplicate and compares the copy with its source.
 * The main fixture, Site, hands out ids by hand and stores pictures whose keys the records hold as
 * plain numbers, so a test can tell whether an id was kept and a key was translated. The target
 * library decides the keys: without one the copy starts a new library, with the source's own the
 * keys stay, and with another project's each file is found or added there. Edits then made to the
 * copy must show up in its own stores and journal and leave the source's alone.
 */
#include "claDynamicVariables.h"
#include "claCodeSnippet.h"
#include "claCodeSnippets.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claLink.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {
// An item type that copies its store, as the item types do.
class TestItem : public claPageItem {
 protected:
  // Copies the store and nothing else: both libraries are ignored here, so the picture keys that
  // the tests expect to be translated are translated outside this override. The id passed is 0,
  // yet a copied item is expected to keep its id (4 stays 4), which therefore has to come with the
  // store.
  std::unique_ptr<claPageItem> Event_Duplicate(claProject* project, claMedia*, claMedia*) override {
    return claPageItem::New<TestItem>(project, Dyn().Duplicate(Base()), 0);
  }
};

// Returns the key the library gave the entry. The file name is made from the bytes ("red" becomes
// "red.bin"), so equal contents also have equal names in two libraries.
qint64 AddMedia(claMedia& library, const QByteArray& bytes, const char* comment = "") {
  return library.InsertMedia(bytes, QString::fromLatin1(bytes) + QStringLiteral(".bin"), QImage(),
                             QString::fromUtf8(comment));
}

// The area's first space takes ownership. The local pointer is empty after the move, so the result
// is read back from the list; it stays valid while the item is in the list, since growing the list
// moves the owning pointers and not the items.
TestItem* AddItem(claProject& p, claPageArea& area, qint64 id, qint64 picture) {
  auto item = claPageItem::New<TestItem>(&p, nullptr, id);
  item->Dyn().Assign(u"BackgroundImage", picture);
  area.Space[0]->Item.push_back(std::move(item));
  return static_cast<TestItem*>(area.Space[0]->Item.back().get());
}

claPageArea* AddArea(claProject& p, claPage& page, qint64 id) {
  page.Area.push_back(std::make_unique<claPageArea>(&p, nullptr, id, QString()));
  return page.Area.back().get();
}

// A site of two pages (the second uses a template) and an area template, with pictures.
struct Site {
  // The picture that no record uses is inserted first, which gives the used ones later keys: red
  // 2, green 3, blue 4. A copy into a new library meets blue first and gives it 1, so a blue key
  // left untranslated shows.
  claProject p;
  qint64 red, green, blue, unused;
  Site() {
    claMedia& m = p.Media();
    unused = AddMedia(m, "unused");
    red = AddMedia(m, "red", "the red one");
    green = AddMedia(m, "green");
    blue = AddMedia(m, "blue");
    // Moves the id counter to 12, past the ids written by hand below and the 10 and 11 that a test
    // adds. The next id given out is 13, so a fresh id cannot meet one of these.
    for (int i = 0; i < 12; ++i) p.GetId();
    // A new project already holds an entry at index 0 of its page and template lists, so the first
    // real page is Page[1]; areas and items are counted from 1 in the same way.
    p.Page.push_back(std::make_unique<claPage>(&p, nullptr, 1, 0, QStringLiteral("index")));
    claPageArea* area = AddArea(p, *p.Page[1], 2);
    AddItem(p, *area, 3, blue);
    AddItem(p, *area, 4, red);
    p.Page.push_back(std::make_unique<claPage>(&p, nullptr, 5, 1, QStringLiteral("sub")));
    // The reference is an id and not a pointer, so it can be set before the template page with id
    // 9 is added further down.
    p.Page[2]->Dyn().Assign(u"TemplatePage", qint64(9));
    p.Page[2]->Dyn().Assign(u"BackgroundImage", red);
    p.TemplateArea.push_back(std::make_unique<claPageArea>(&p, nullptr, 7, QStringLiteral("band")));
    AddItem(p, *p.TemplateArea[1], 8, green);
    p.TemplatePage.push_back(std::make_unique<claPage>(&p, nullptr, 9, 0, QStringLiteral("tpl")));
    p.Dyn().Assign(u"MetaTagIcon", green);
    // Two media keys inside a text, separated by a space: the stored value is "Face, normal, 4 2"
    // with tabs for the commas. A copy has to find and translate keys here too, not just in fields
    // that hold a single number.
    p.Dyn().Assign(u"EmbeddedFonts", QByteArray(QByteArray("Face\tnormal\t") + QByteArray::number(blue) + " " +
                                          QByteArray::number(red) + "\r"));
    p.Information = QStringLiteral("about");
  }
};

qint64 Key(const claPageItem& item) { return item.Dyn().GetInt(u"BackgroundImage"); }
}  // namespace

TEST(ProjectDuplicate, EmptyProjectCopiesSettingsAndKeepsTheSourceUnchanged) {
  claProject source;
  source.Dyn().Assign(u"IndexFileName", QByteArray("start"));
  // The serialized store is the yardstick: any setting that duplicating changed in the source
  // would make the later comparison fail.
  const QByteArray before = source.Dyn().Serialize(false);
  auto copy = source.Duplicate(&source.Media());
  // One entry in each list is the one at index 0, so an empty project copies to an empty project.
  EXPECT_EQ(copy->Page.size(), 1u);
  EXPECT_EQ(copy->TemplatePage.size(), 1u);
  EXPECT_EQ(copy->TemplateArea.size(), 1u);
  EXPECT_EQ(copy->GetIndexFileName(), QStringLiteral("start"));
  EXPECT_EQ(copy->Dyn().GetInt(u"WebsiteId"), source.Dyn().GetInt(u"WebsiteId"));
  EXPECT_EQ(copy->FileVersion, 9);
  EXPECT_EQ(source.Dyn().Serialize(false), before);
  // The source library is required even here, where the project uses no media at all.
  EXPECT_THROW(source.Duplicate(nullptr), claNilObjectException);
}

TEST(ProjectDuplicate, KeepsIdsAndReferencesAndBindsEveryRecordToTheCopy) {
  Site s;
  // Passing the source's own library makes the copy share it, so no key needs translating.
  auto copy = s.p.Duplicate(&s.p.Media(), s.p.MediaLibrary());
  ASSERT_EQ(copy->Page.size(), 3u);
  EXPECT_EQ(copy->GetPage(5)->Dyn().GetInt(u"Parent"), 1);
  EXPECT_EQ(copy->GetPage(5)->Dyn().GetString(u"Name"), QStringLiteral("sub"));
  // Looks the template up through the copied reference, which works only if the page's
  // TemplatePage and the template's id were kept together.
  EXPECT_NE(copy->GetTemplatePage(copy->GetPage(5)->Dyn().GetInt(u"TemplatePage")), nullptr);
  EXPECT_EQ(copy->GetTemplateArea(7)->Dyn().GetString(u"Name"), QStringLiteral("band"));
  EXPECT_EQ(copy->Page[1]->Area[1]->Space[0]->Item[2]->Dyn().GetInt(u"Id"), 4);
  EXPECT_EQ(copy->Information, QStringLiteral("about"));
  EXPECT_EQ(copy->GetId(), 13);  // the counter continues from the source's

  // Edits of the copy are journaled in the copy, never in the source.
  const int sourceRecords = s.p.UndoManager()->RecordCount();
  // One edit each on an item, a page and the project. The copy's journal must then hold exactly 3
  // records, which also means that the copying itself left none there.
  copy->Page[1]->Area[1]->Space[0]->Item[1]->Dyn().SetValue(u"Left", qint64(10));
  copy->GetPage(5)->Dyn().SetValue(u"Name", QByteArray("renamed"));
  copy->Dyn().SetValue(u"IndexFileName", QByteArray("home"));
  EXPECT_EQ(s.p.UndoManager()->RecordCount(), sourceRecords);
  EXPECT_EQ(copy->UndoManager()->RecordCount(), 3);

  // On its own library every key stays and nothing is added.
  EXPECT_EQ(s.p.Media().Count(), 4u);
  EXPECT_EQ(Key(*copy->Page[1]->Area[1]->Space[0]->Item[1]), s.blue);
  EXPECT_EQ(copy->Dyn().GetInt(u"MetaTagIcon"), s.green);
}

TEST(ProjectDuplicate, NewLibraryReceivesOnlyWhatIsUsedInOrderOfFirstUse) {
  Site s;
  const qint64 missing = 42;
  s.p.Page[1]->Area[1]->Space[0]->Item[1]->Dyn().Assign(u"Left", qint64(1));
  // Key 42 names nothing in the source library, which holds four entries. The copy must get 0 for
  // it, as a 42 carried over could name some other file once the new library grew that far.
  AddItem(s.p, *s.p.Page[1]->Area[1], 10, missing);
  AddItem(s.p, *s.p.Page[1]->Area[1], 11, s.blue);  // the same picture twice shares one entry
  auto copy = s.p.Duplicate(&s.p.Media());
  const claMedia& lib = copy->Media();
  ASSERT_EQ(lib.Count(), 3u);  // blue, red, green; "unused" stays behind
  const auto& items = copy->Page[1]->Area[1]->Space[0]->Item;
  EXPECT_EQ(Key(*items[1]), 1);                  // blue, first met
  // Keys in the new library follow the walk through the records: the first page's items come
  // before the area template, so blue is 1, red 2 and green 3.
  EXPECT_EQ(lib.GetMedia(1), QByteArray("blue"));
  EXPECT_EQ(Key(*items[2]), 2);                  // red
  EXPECT_EQ(lib.MetaData(2)->GetInt(u"Key"), 2);
  EXPECT_EQ(lib.MetaData(2)->GetString(u"Comment"), QStringLiteral("the red one"));
  EXPECT_EQ(Key(*items[3]), 0);                  // a key the library does not hold
  EXPECT_EQ(Key(*items[4]), 1);
  EXPECT_EQ(copy->GetPage(5)->Dyn().GetInt(u"BackgroundImage"), 2);
  EXPECT_EQ(Key(*copy->TemplateArea[1]->Space[0]->Item[1]), 3);  // green, in the area template
  EXPECT_EQ(copy->Dyn().GetInt(u"MetaTagIcon"), 3);
  // The embedded fonts keep their files too.
  EXPECT_EQ(copy->Dyn().GetBytes(u"EmbeddedFonts"), QByteArray("Face\tnormal\t1 2\r"));
  EXPECT_EQ(s.p.Media().Count(), 4u);
}

TEST(ProjectDuplicate, OtherLibraryIsMatchedByContentAndTakesTheComment) {
  Site s;
  claProject other;
  const qint64 earlier = AddMedia(other.Media(), "zzz");
  const qint64 sameRed = AddMedia(other.Media(), "red", "old comment");
  auto copy = s.p.Duplicate(&s.p.Media(), other.MediaLibrary());
  // The addresses are compared because the copy must use the other project's library itself, not a
  // duplicate of it.
  EXPECT_EQ(&copy->Media(), &other.Media());
  EXPECT_EQ(Key(*copy->Page[1]->Area[1]->Space[0]->Item[2]), sameRed);
  // The target's own comment is kept; copying in never overwrites what the user wrote there.
  EXPECT_EQ(other.Media().MetaData(sameRed)->GetString(u"Comment"), QStringLiteral("old comment"));
  // "zzz" and "red" hold keys 1 and 2. Red is found there and reused, so blue is the first file
  // added and gets 3, though its key in the source is 4.
  EXPECT_EQ(Key(*copy->Page[1]->Area[1]->Space[0]->Item[1]), 3);  // blue added after the two
  EXPECT_EQ(other.Media().GetMedia(earlier), QByteArray("zzz"));
}

TEST(ProjectDuplicate, EntriesWithoutIdGetFreshIdsWithTheirContent) {
  Site s;
  // Id 0 stands for a page without an id. The source's counter is at 12, so an id drawn from it is
  // at least 13, while page 5 must keep its own.
  s.p.Page.push_back(std::make_unique<claPage>(&s.p, nullptr, 0, 1, QStringLiteral("noid")));
  claPageArea* area = AddArea(s.p, *s.p.Page[3], 30);
  AddItem(s.p, *area, 31, 0);
  auto copy = s.p.Duplicate(&s.p.Media());
  const claPage& page = *copy->Page[3];
  const qint64 pageId = page.Dyn().GetInt(u"Id");
  const qint64 areaId = page.Area[1]->Dyn().GetInt(u"Id");
  const qint64 itemId = page.Area[1]->Space[0]->Item[1]->Dyn().GetInt(u"Id");
  EXPECT_GT(pageId, 12);
  EXPECT_GT(areaId, 12);
  EXPECT_GT(itemId, 12);
  EXPECT_NE(pageId, areaId);
  EXPECT_NE(areaId, itemId);
  EXPECT_EQ(copy->GetPage(5)->Dyn().GetInt(u"Id"), 5);
}

TEST(ProjectDuplicate, MediaKeyOfALibraryWithoutTheKeyOrTargetFails) {
  claProject p;
  const qint64 key = AddMedia(p.Media(), "x");
  // Key 0 and a key the library lacks give 0 before the target is needed, so a null target does no
  // harm there. A key that is held has to be copied somewhere, and then the null target throws.
  EXPECT_EQ(p.Media().DuplicateMedia(nullptr, 0), 0);
  EXPECT_EQ(p.Media().DuplicateMedia(nullptr, 99), 0);
  EXPECT_THROW(p.Media().DuplicateMedia(nullptr, key), claNilObjectException);
}

// The copy takes the source's text styles (user templates and edited built-ins) and every page's
// code snippets; both are its own, so edits of the copy never reach the source or its journal.
TEST(ProjectDuplicate, CopiesTextStylesAndPageCodeSnippetsAsItsOwn) {
  Site s;
  claFontTemplates& templates = s.p.FontTemplates();
  // The style and its store come as a pair, and AddFont takes both over. The size is therefore set
  // before the call, and later access goes through the id it returns.
  auto [style, store] = templates.NewTemplateStyle();
  store->Assign(u"Size", qint64(31));
  const qint64 user = templates.AddFont(std::move(style), std::move(store), QStringLiteral("Body"));
  templates.GetFont(-5)->Dyn()->Assign(u"Size", qint64(44));
  // A page and a page template get the same content, since the two are kept in separate lists and
  // both have to bring their snippets along.
  for (claPage* page : {s.p.Page[1].get(), s.p.TemplatePage[1].get()}) {
    auto record = std::make_unique<claDynamicVariables>(nullptr);
    record->Assign(u"Code", QString(QStringLiteral("<b>") + page->Dyn().GetString(u"Name") + QStringLiteral("</b>")));
    page->Snippets().Snippet.push_back(std::make_unique<claCodeSnippet>(std::move(record)));
    page->Snippets().Dyn().Assign(u"NotAllocatedCode", QByteArray("lost"));
  }

  auto copy = s.p.Duplicate(&s.p.Media());
  claFontTemplates& copied = copy->FontTemplates();
  EXPECT_EQ(copied.Ids(), templates.Ids());
  ASSERT_NE(copied.GetFont(user), nullptr);
  EXPECT_EQ(copied.FontName(user), QStringLiteral("Body"));
  EXPECT_EQ(copied.GetFont(user)->Dyn()->GetInt(u"Size"), 31);
  EXPECT_EQ(copied.GetFont(-5)->Dyn()->GetInt(u"Size"), 44);
  EXPECT_EQ(copied.Base(), copy.get());
  // Sets 12 in the copy while the source must still say 31; a store shared by the two would show
  // 12 in both.
  copied.GetFont(user)->Dyn()->Assign(u"Size", qint64(12));
  EXPECT_EQ(templates.GetFont(user)->Dyn()->GetInt(u"Size"), 31);

  const std::pair<claPage*, claPage*> pages[] = {{s.p.Page[1].get(), copy->Page[1].get()},
                                                 {s.p.TemplatePage[1].get(), copy->TemplatePage[1].get()}};
  for (const auto& [from, to] : pages) {
    SCOPED_TRACE(from->Dyn().GetString(u"Name").toStdString());
    claCodeSnippets& snippets = to->Snippets();
    // Has to hold before the contents are compared: a list shared with the source would pass every
    // comparison of values.
    ASSERT_NE(&snippets, &from->Snippets());
    ASSERT_EQ(snippets.Snippet.size(), 1u);
    EXPECT_EQ(snippets.Snippet[0]->Dyn().GetString(u"Code"), from->Snippets().Snippet[0]->Dyn().GetString(u"Code"));
    EXPECT_EQ(snippets.Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("lost"));
    EXPECT_EQ(snippets.Base(), copy.get());
    EXPECT_EQ(snippets.Dyn().Owner(), copy.get());
  }
  // An edit through the copy's snippet list lands in the copy's journal only.
  const int sourceRecords = s.p.UndoManager()->RecordCount();
  copy->Page[1]->Snippets().Dyn().SetValue(u"NotAllocatedCode", claValue("changed"));
  EXPECT_EQ(s.p.UndoManager()->RecordCount(), sourceRecords);
  EXPECT_EQ(s.p.Page[1]->Snippets().Dyn().GetString(u"NotAllocatedCode"), QStringLiteral("lost"));
}

namespace {
// The bytes a record's picture key, or the file of a media link, names in a library.
QByteArray PictureOf(const claMedia& library, const claDynamicVariables& d, const char16_t* key) {
  return library.GetMedia(d.GetInt(key));
}
QByteArray LinkedFileOf(const claMedia& library, const claDynamicVariables& d, const char16_t* key) {
  // The key is the third tab-separated field, counting from one: in "2, 1, 7" with tabs for the
  // commas, as MediaLink writes it, that is 7.
  return library.GetMedia(claLink::IntegerValue(claLink::Field(d.GetString(key), 3)));
}
QString MediaLink(qint64 key) { return QStringLiteral("2\t1\t%1\t").arg(key); }

// A target whose keys differ from the source's, so a key kept from the source shows the wrong file.
void FillOther(claProject& other) {
  // Six entries cover every source key the tests below check. The project test uses keys 1 to 3;
  // the page test adds two files after Site's four, at 5 and 6, so a key kept by mistake there
  // would read "o5" or "o6" and fail.
  for (const char* bytes : {"o1", "o2", "o3", "o4", "o5", "o6"}) AddMedia(other.Media(), bytes);
}
}  // namespace

// The cookie notice's picture and the privacy links (the project's and the notice's own) come
// with a copy into another library, under the target's keys.
TEST(ProjectDuplicate, CookieNoticeAndPrivacyFilesMoveIntoTheOtherLibrary) {
  claProject source;
  claMedia& m = source.Media();
  source.Dyn().Assign(u"CookiesBackgroundImage", AddMedia(m, "notice-picture"));
  source.Dyn().Assign(u"CookiesPrivacyPrivacyLink", MediaLink(AddMedia(m, "notice-policy")));
  source.Dyn().Assign(u"PrivacyPrivacyLink", MediaLink(AddMedia(m, "site-policy")));
  claProject other;
  FillOther(other);

  auto copy = source.Duplicate(&m, other.MediaLibrary());
  const claDynamicVariables& d = copy->Dyn();
  EXPECT_EQ(PictureOf(other.Media(), d, u"CookiesBackgroundImage"), QByteArray("notice-picture"));
  EXPECT_EQ(LinkedFileOf(other.Media(), d, u"CookiesPrivacyPrivacyLink"), QByteArray("notice-policy"));
  EXPECT_EQ(LinkedFileOf(other.Media(), d, u"PrivacyPrivacyLink"), QByteArray("site-policy"));
  // Six fillers and the three files: each was added once.
  EXPECT_EQ(other.Media().Count(), 9u);
  // The source keeps its own keys.
  EXPECT_EQ(PictureOf(m, source.Dyn(), u"CookiesBackgroundImage"), QByteArray("notice-picture"));
}

TEST(ProjectDuplicate, PageCopiedIntoAnotherProjectCarriesItsCookieNoticeFiles) {
  Site s;
  claPage& page = *s.p.Page[1];
  page.Dyn().Assign(u"CookiesUsePageSettings", true);
  page.Dyn().Assign(u"CookiesBackgroundImage", AddMedia(s.p.Media(), "page-notice"));
  page.Dyn().Assign(u"CookiesPrivacyPrivacyLink", MediaLink(AddMedia(s.p.Media(), "page-policy")));
  claProject other;
  FillOther(other);

  // Copies one page without its project, so the libraries are passed separately. The target must
  // be the receiving project's, because the new page's keys are looked up there.
  auto copy = page.Duplicate(&other, 0, &s.p.Media(), &other.Media(), 0, QStringLiteral("copied"));
  EXPECT_EQ(PictureOf(other.Media(), copy->Dyn(), u"CookiesBackgroundImage"), QByteArray("page-notice"));
  EXPECT_EQ(LinkedFileOf(other.Media(), copy->Dyn(), u"CookiesPrivacyPrivacyLink"), QByteArray("page-policy"));
  // The source page must still find its picture under its old key, so translating may touch the
  // copy's store only.
  EXPECT_EQ(PictureOf(s.p.Media(), page.Dyn(), u"CookiesBackgroundImage"), QByteArray("page-notice"));
}
