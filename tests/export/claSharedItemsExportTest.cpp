// An item of an area template is exported for every page that shows it. What its export makes
// must stay with the page being written: two pages that show it, exported at once on two threads,
// each come out as when exported alone, and the item is left as it was stored.
#include "claBinaryStream.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHtmlFile.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claItemGallery.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPerformProgress.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claSiteBuild.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestPictures.h"
#include "claTextFile.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

const QDateTime kPageDate = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// Two pages whose one area each is based on the area template `shared`, which holds the item kinds
// that keep something of their export: an animation trigger (with a link step and a mouse hook on
// another item), a button, a link area and a frame that lead somewhere, and a form that mails.
struct SharedSite {
  claProject project;
  claPage* pages[2] = {};
  claPageArea* shared = nullptr;
  std::vector<claPageItem*> items;

  SharedSite() {
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com"));
    claPrivacy& privacy = project.Privacy();
    privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
    privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"), QStringLiteral("3\t1\thttps://example.com/privacy?a=1&b=2"));
    pages[0] = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"));
    pages[1] = claSiteFixtures::AddPage(project, 0, QStringLiteral("shop"), QStringLiteral("Shop"));
    const qint64 templateId = project.GetId();
    shared = project.TemplateArea.emplace_back(std::make_unique<claPageArea>(&project, nullptr, templateId,
                                                                             QStringLiteral("Footer")))
                 .get();
    shared->Space.push_back(std::make_unique<claSpace>(shared));
    for (claPage* page : pages)
      claSiteFixtures::AddArea(project, *page, 980, 600)->Dyn().Assign(u"TemplateArea", templateId);

    claPageItem* button = Add("Button", 10);
    button->Dyn().Assign(u"HtmlId", QStringLiteral("buy"));
    button->Dyn().Assign(u"UseAsLink", true);
    button->Dyn().Assign(u"Link", claSiteFixtures::PageLink(*pages[1]));
    button->Dyn().Assign(u"HasAnimationMouseOver", true);
    button->Dyn().Assign(u"AnimationMouseOver", QStringLiteral("intro"));
    const QString buttonId = QString::number(button->Dyn().GetInt(u"Id"));

    claPageItem* trigger = Add("Animation", 60);
    trigger->Dyn().Assign(u"AnimationName", QStringLiteral("intro"));
    trigger->Dyn().Assign(u"AutoStart", qint64(2));
    trigger->Dyn().Assign(u"Animation", QStringList{QStringLiteral("0"),
                                                    buttonId + QStringLiteral("\nbuy\n2\n0\n0\nsound\t"),
                                                    QStringLiteral("0\n\n16\n0\n0\n3\t1\thttps://example.com/next?a=1&b=2")}
                                            .join(u'\r'));

    claPageItem* area = Add("LinkShape", 110);
    area->Dyn().Assign(u"UseShapeAsLink", true);
    area->Dyn().Assign(u"Link", QStringLiteral("3\t1\thttps://example.com/?a=1&b=2"));
    Add("Frame", 160)->Dyn().Assign(u"ContentLink", QStringLiteral("3\t0\thttps://example.com/frame"));

    auto* form = dynamic_cast<claItemForm*>(Add("Form", 210));
    form->Dyn().Assign(u"Type", qint64(0));
    form->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    form->Dyn().Assign(u"HasPrivacyOptIn", true);
    // Fields enough that the lists of one export take a while to make.
    for (const char* name : {"name", "mail", "street", "town", "phone", "topic", "date", "time", "note", "size"}) {
      claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
      field->Record().Assign(u"Name", QString::fromLatin1(name));
      field->Record().Assign(u"DisplayName", QString::fromLatin1(name).toUpper());
    }
  }

  claPageItem* Add(const char* type, qint64 top) {
    auto item = claItemFactory::Create(QString::fromLatin1(type), &project, nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", project.GetId());
    d.Assign(u"Left", qint64(10));
    d.Assign(u"Top", top);
    d.Assign(u"Width", qint64(300));
    d.Assign(u"Height", qint64(40));
    item->CallSetBase(&project);
    items.push_back(item.get());
    shared->Space[0]->Item.push_back(std::move(item));
    return items.back();
  }

  // Every stored setting of the shared items, as a save writes them.
  QByteArray ItemStores() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    claBinaryStream stream(&buffer);
    for (const claPageItem* item : items) item->Dyn().Save(stream, false);
    stream.Flush();
    return buffer.data();
  }
};

// The files one page's export wrote into `folder`, by their path in it.
QMap<QString, QByteArray> Files(const QString& folder) {
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) files.insert(QDir(folder).relativeFilePath(path), f.readAll());
  }
  return files;
}

// Exports `page` into `folder` with a run context of its own, as the build's page step does.
void ExportPage(claProject& project, claPage& page, const QString& folder) {
  claCreateWebsite website(&project, folder, BuildKind::Export);
  claTextFile file(website.GetFileOfPage(&page), kPageDate, QStringConverter::Utf8);
  claHtmlFile html(&file, &page, &project);
  page.Export(html, website);
  html.ExportFile(website);
}

}  // namespace

TEST(SharedItemsExport, TwoPagesOfOneTemplateExportedAtOnceAreEachAsWhenExportedAlone) {
  SharedSite site;
  QTemporaryDir temp;
  const QByteArray stored = site.ItemStores();
  QMap<QString, QByteArray> alone[2];
  for (int p = 0; p < 2; ++p) {
    const QString folder = temp.path() + QStringLiteral("/alone%1").arg(p);
    ExportPage(site.project, *site.pages[p], folder);
    alone[p] = Files(folder);
  }
  // What the comparison is about: each page holds its own script, links and form.
  const QString names[2] = {QStringLiteral("index.html"), QStringLiteral("shop.html")};
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(alone[p].contains(names[p])) << alone[p].keys().join(u' ').toStdString();
    const QByteArray& page = alone[p].value(names[p]);
    EXPECT_EQ(page.count("function animationintro()"), 1) << names[p].toStdString();
    EXPECT_TRUE(page.contains("address: \"https://example.com/next?a=1&b=2\", newWindow: true")) << page.toStdString();
    EXPECT_TRUE(page.contains("href=\"shop.html\"")) << page.toStdString();
    EXPECT_TRUE(page.contains("https://example.com/?a=1&amp;b=2\" target=\"_blank\""));
    EXPECT_TRUE(page.contains("https://example.com/privacy?a=1&amp;b=2\" target=\"_blank\""));
    EXPECT_TRUE(page.contains("https://example.com/frame"));
    EXPECT_TRUE(page.contains("animationintro();"));  // the button's hook
  }
  QByteArray script;
  for (auto it = alone[0].cbegin(); it != alone[0].cend(); ++it)
    if (it.key().endsWith(u".php") && it.key().contains(u"form_")) script = it.value();
  EXPECT_TRUE(script.contains("'NAME', 'MAIL', 'STREET'")) << script.toStdString();
  EXPECT_EQ(script.count("'SIZE'"), 1) << script.toStdString();

  // Rounds, each page on a thread of its own, both let go at one moment.
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const QString folders[2] = {temp.path() + QStringLiteral("/r%1p0").arg(round),
                                temp.path() + QStringLiteral("/r%1p1").arg(round)};
    std::latch start(2);
    std::thread threads[2];
    for (int p = 0; p < 2; ++p)
      threads[p] = std::thread([&, p] {
        start.arrive_and_wait();
        ExportPage(site.project, *site.pages[p], folders[p]);
      });
    for (std::thread& t : threads) t.join();
    for (int p = 0; p < 2; ++p) {
      const QMap<QString, QByteArray> together = Files(folders[p]);
      EXPECT_EQ(together.keys(), alone[p].keys()) << p;
      for (auto it = alone[p].cbegin(); it != alone[p].cend(); ++it)
        EXPECT_TRUE(together.value(it.key()) == it.value()) << it.key().toStdString() << " of page " << p << " differs";
    }
  }
  EXPECT_EQ(site.ItemStores(), stored);
}


// An undo puts another picture list into a gallery's store; the gallery's export only reads, so the
// build must bring the list up to date before its pages, or the site would show the list of before.
// A gallery in a group is exported with the group, and is brought up to date as well.
TEST(SharedItemsExport, TheSiteBuildExportsAGalleryWithTheListItsStoreHolds) {
  for (const bool grouped : {false, true}) {
    SCOPED_TRACE(grouped ? "in a group" : "alone");
    SharedSite site;
    QTemporaryDir temp;
    const qint64 red = site.project.Media().InsertMedia(claTestPng(40, 30, Qt::red), QStringLiteral("red.png"), QImage(), QString());
    const qint64 blue = site.project.Media().InsertMedia(claTestPng(40, 30, Qt::blue), QStringLiteral("blue.png"), QImage(), QString());
    claItemGallery* gallery = nullptr;
    if (grouped) {
      claPageItem* group = site.Add("Group", 260);
      auto made = claItemFactory::Create(QStringLiteral("Gallery"), &site.project, nullptr);
      claDynamicVariables& d = made->Dyn();
      d.Assign(u"Id", site.project.GetId());
      d.Assign(u"Width", qint64(300));
      d.Assign(u"Height", qint64(40));
      made->CallSetBase(&site.project);
      gallery = dynamic_cast<claItemGallery*>(made.get());
      group->GroupItems()->push_back(std::move(made));
    } else {
      gallery = dynamic_cast<claItemGallery*>(site.Add("Gallery", 260));
    }
    ASSERT_NE(gallery, nullptr);
    gallery->Dyn().Assign(u"SourceMedia", QString::number(red));
    gallery->CallClearBuffer();  // read as a load leaves it
    ASSERT_EQ(gallery->SourceId, (std::vector<qint64>{0, red}));
    gallery->Dyn().Assign(u"SourceMedia", QString::number(blue));

    claPerformProgress progress;
    const claSiteBuild::Result result =
        claSiteBuild(site.project, {.folder = temp.path() + QStringLiteral("/out"), .kind = BuildKind::Preview},
                     &progress)
            .Run();
    ASSERT_EQ(result.ending, claSiteBuild::Ending::Built) << result.failure.toStdString();
    EXPECT_EQ(gallery->SourceId, (std::vector<qint64>{0, blue}));
    const QMap<QString, QByteArray> files = Files(temp.path() + QStringLiteral("/out"));
    bool blueShown = false, redShown = false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
      blueShown = blueShown || it.key().contains(u"blue");
      redShown = redShown || it.key().contains(u"red");
    }
    EXPECT_TRUE(blueShown) << files.keys().join(u' ').toStdString();
    EXPECT_FALSE(redShown) << files.keys().join(u' ').toStdString();
  }
}
