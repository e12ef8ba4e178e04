// The inline frame: its element, its link through copies and media counts, and the older
// "FrameUrl" key on the way to the file and back.
#include "ItemPageFixture.h"
#include "../model/ItemFixture.h"

#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemFrame.h"
#include "claLink.h"
#include "claStylesheets.h"
#include "claTextFile.h"
#include "claUndoManager.h"

#include <QRegularExpression>

namespace {
class FrameTest : public ItemPageFixture {
 protected:
  // The fixture's own SetUp must run first, because AddPage works on the project that the base
  // class provides.
  void SetUp() override {
    ItemPageFixture::SetUp();
    AddPage(2, 0, QStringLiteral("inside"));
  }
  // Goes through the factory by type name, so each test gets the item that the name "Frame" is
  // registered for. The caller owns the result, and the size can be overridden where a test needs
  // another one.
  std::unique_ptr<claPageItem> New(qint64 id, qint64 width = 300, qint64 height = 200) {
    auto item = claItemFactory::Create(QStringLiteral("Frame"), &project, nullptr);
    item->Dyn().Assign(u"Id", id);
    item->Dyn().Assign(u"Width", width);
    item->Dyn().Assign(u"Height", height);
    return item;
  }
};

// Returns the first class attribute's value, or an empty string when there is no match.
QString ClassOf(const QString& html) { return QRegularExpression(QStringLiteral("class=\"([^\"]*)\"")).match(html).captured(1); }
}  // namespace

TEST_F(FrameTest, ANewFrameShowsTheDefaultAddressWithScrollBars) {
  auto item = New(5);
  ASSERT_TRUE(dynamic_cast<claItemFrame*>(item.get()));
  EXPECT_EQ(item->Type(), "Frame");
  EXPECT_TRUE(item->Dyn().GetBool(u"ShowScrollbars"));
  // The class name is taken from the output itself, so the comparison below fixes all the markup
  // except that name. Without a class attribute cls would be empty and the comparison would still
  // fail.
  const QString content = ItemContent(*item, *html, *site);
  const QString cls = ClassOf(content);
  EXPECT_EQ(content, QStringLiteral("<iframe src=\"https://www.example.com/\" class=\"") + cls +
                         QStringLiteral("\" scrolling=\"auto\">\n</iframe>\n"));
  const QString rule = Rule(cls);
  for (const char* declaration : {"width:300px;", "height:200px;", "border-width:0px;"})
    EXPECT_TRUE(rule.contains(QLatin1String(declaration))) << rule.toStdString();
}

TEST_F(FrameTest, TheLinkDecidesTheAddressAndScrollingCanBeOff) {
  // A link is tab-separated, with the address in its third field. In the first case the src must
  // escape it for an attribute: b=1&c="2" becomes b=1&amp;c=&quot;2&quot;.
  struct Case {
    QString link;
    bool scrollbars;
    QString src;
  } cases[] = {
      {QStringLiteral("3\t0\thttps://example.org/a?b=1&c=\"2\""), true, QStringLiteral("https://example.org/a?b=1&amp;c=&quot;2&quot;")},
      {QStringLiteral("3\t0\thttps://example.org/"), false, QStringLiteral("https://example.org/")},
  };
  for (const Case& c : cases) {
    auto item = New(6);
    item->Dyn().Assign(u"ContentLink", c.link);
    item->Dyn().Assign(u"ShowScrollbars", c.scrollbars);
    const QString content = ItemContent(*item, *html, *site);
    // The closing quote belongs to the expected prefix, so an address with anything appended fails
    // too.
    EXPECT_TRUE(content.startsWith(QStringLiteral("<iframe src=\"") + c.src + u'"')) << content.toStdString();
    EXPECT_TRUE(content.contains(c.scrollbars ? QStringLiteral("scrolling=\"auto\"") : QStringLiteral("scrolling=\"no\"")));
  }
  // Two frames of one size share their class.
  auto a = New(7), b = New(8);
  // The ids differ, 7 and 8, so the shared class cannot depend on the id.
  EXPECT_EQ(ClassOf(ItemContent(*a, *html, *site)), ClassOf(ItemContent(*b, *html, *site)));
}

TEST_F(FrameTest, AFrameShowingAMediaFileKeepsItInACopyForAnotherProject) {
  const qint64 key = project.Media().InsertMedia(QByteArray("<p>local</p>"), QStringLiteral("page.html"), QImage(), QString());
  auto item = New(9);
  item->Dyn().Assign(u"ContentLink", QStringLiteral("2\t0\t%1").arg(key));
  claUsedMedia used;
  item->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(key), 1);
  claProject other;
  // This file occupies the target library first, so the copied one is expected under key 2 and the
  // link has to be rewritten to the new key.
  other.Media().InsertMedia(QByteArray("other"), QStringLiteral("a.bin"), QImage(), QString());
  auto copy = item->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
  // Field counts from 1: in "2\t0\t2" field 3 is the media key.
  const qint64 copied = claLink::IntegerValue(claLink::Field(copy->Dyn().GetString(u"ContentLink"), 3));
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(other.Media().GetMedia(copied), QByteArray("<p>local</p>"));
  // The frame's address leads to the exported file.
  const QString content = ItemContent(*item, *html, *site);
  EXPECT_TRUE(content.contains(project.GetMediaFolderName() + QStringLiteral("/page.html"))) << content.toStdString();
}

TEST(FrameFile, TheOlderAddressKeyRoundTripsAndMarksNothingChanged) {
  ItemFixture f;
  auto item = claItemFactory::Create(QStringLiteral("Frame"), &f.project, nullptr);
  item->Dyn().Assign(u"Id", qint64(5));
  item->Dyn().Assign(u"ContentLink", QStringLiteral("3\t0\thttps://example.org/"));
  item->Dyn().SetModified(false);
  // Taken after the assignments, so the final comparison covers only saving and loading.
  const QByteArray journal = f.project.UndoManager()->JournalBytes();
  // Slot 0 stays empty, which puts the frame at index 1, where the loaded list is read as well.
  claSpace::ItemList list(1);
  list.push_back(std::move(item));
  const QByteArray once = f.Save(list);
  auto again = f.Load(once);
  again[1]->CallLoaded();
  // The test never assigned "FrameUrl", so this value must come from the link's third field.
  EXPECT_EQ(again[1]->Dyn().GetString(u"FrameUrl"), "https://example.org/");
  EXPECT_EQ(again[1]->Dyn().GetString(u"ContentLink"), "3\t0\thttps://example.org/");
  EXPECT_FALSE(again[1]->Dyn().Modified());
  EXPECT_FALSE(again[1]->Dyn().HasKey(u"FrameUrlImported"));
  // Saving the loaded list again must give identical bytes, so loading may leave no trace in the
  // file.
  EXPECT_EQ(f.Save(again), once);
  EXPECT_EQ(f.project.UndoManager()->JournalBytes(), journal);

  // An older file names only "FrameUrl": it becomes the link. A page link saves it empty and stays.
  struct Case {
    // The first row has two differing addresses: the one in "FrameUrl" wins and sets the imported
    // mark. In the round trip above both agreed, so no mark was expected. In the second row an
    // empty "FrameUrl" must not replace the page link.
    QString frameUrl, link, expected;
    bool imported;
  } cases[] = {
      {QStringLiteral("http://old.example/"), QStringLiteral("3\t0\thttps://www.example.com/"), QStringLiteral("3\t0\thttp://old.example/"), true},
      {QString(), QStringLiteral("1\t0\t4"), QStringLiteral("1\t0\t4"), false},
  };
  for (const Case& c : cases) {
    claDynamicVariables record;
    record.Assign(u"Id", qint64(3));
    record.Assign(u"FrameUrl", c.frameUrl);
    record.Assign(u"ContentLink", c.link);
    auto read = f.Load(OneRecord("Frame", record));
    read[1]->CallLoaded();
    EXPECT_EQ(read[1]->Dyn().GetString(u"ContentLink"), c.expected);
    EXPECT_EQ(read[1]->Dyn().HasKey(u"FrameUrlImported"), c.imported);
    f.Save(read);
    // Saving also updates the item in memory: "FrameUrl" holds the address for the first row, and
    // is empty for the page link, although its third field is 4.
    EXPECT_EQ(read[1]->Dyn().GetString(u"FrameUrl"), c.imported ? c.frameUrl : QString());
  }
}
