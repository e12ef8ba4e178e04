// Golden markup and CSS of the audio and video, breadcrumb and sitemap and social sharing items:
// a video with three sources and a poster, an audio player, a platform embed, a trail of depth
// three, a sitemap per list type, share buttons and follow links per theme.
#include "claGolden.h"
#include "ItemMarkup.h"
#include "PictureFixture.h"

#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace picture_fixture;

namespace {
// The name is read as Latin-1 and copied into the path, so a temporary buffer is enough for the
// caller to pass.
QString Golden(const char* name) { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/%1").arg(QLatin1String(name)); }

// The area takes ownership and the returned pointer stays good while the item is in it. Ids are
// chosen by the caller, so one that appears in the exported text does not depend on how many ids
// the fixture has handed out.
claPageItem* Add(PictureProject& f, const char* type, qint64 id, qint64 width, qint64 height) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &f.project, std::make_unique<claDynamicVariables>(&f.project));
  item->Dyn().Assign(u"Id", id);
  item->Dyn().Assign(u"Width", width);
  item->Dyn().Assign(u"Height", height);
  item->CallSetBase(&f.project);
  // Taken before the move, which leaves `item` empty.
  claPageItem* raw = item.get();
  f.area->Space[0]->Item.push_back(std::move(item));
  return raw;
}

// The item's markup, then its head lines and the run's stylesheet, in one text.
QString Exported(PictureProject& f, claPageItem& item, claPage* page = nullptr) {
  // Every call has a folder, a site and a stylesheet of its own, so the text holds nothing of an
  // item exported earlier from the same project. The folder is deleted on return.
  QTemporaryDir out;
  claCreateWebsite site(&f.project, out.path(), BuildKind::Export);
  claPage* shown = page ? page : f.page;
  // The fixed time stamp keeps the clock out of the file, as a golden text must be the same on
  // each run.
  claTextFile file(site.GetFileOfPage(shown), QDateTime::fromSecsSinceEpoch(0), QStringConverter::Utf8);
  claHtmlFile html(&file, shown, &f.project);
  // Has to run before the text is put together: the export fills the body, the head lines and the
  // site's stylesheet that are read next.
  item.CallExport(html, site);
  return ItemMarkup(html.BodyText()) + QStringLiteral("\n--- head\n") + html.HeaderCode().trimmed() +
         QStringLiteral("\n--- css\n") + site.Style->ExportStyle();
}

// `parent` is the id of a page, which is how the tests build a tree from the flat page list;
// `folder` is set for the pages that get pages below them.
claPage* AddPage(PictureProject& f, qint64 id, qint64 parent, const char* name, const char* title, bool folder) {
  f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, id, parent, QString::fromLatin1(name)));
  claPage* page = f.project.Page.back().get();
  page->Dyn().Assign(u"MenuTitle", QString::fromLatin1(title));
  page->Dyn().Assign(u"HasMenuTitle", true);
  page->Dyn().Assign(u"HasSubPages", folder);
  return page;
}
}  // namespace

TEST(ItemsGolden, VideoAudioAndEmbed) {
  PictureProject f;
  f.project.Dyn().Assign(u"Retina", false);
  claPageItem* video = Add(f, "Media", 101, 320, 180);
  claDynamicVariables& v = video->Dyn();
  // The contents are mere words, not playable media, so these sources are told apart by their file
  // names. The poster below is a real encoded PNG.
  v.Assign(u"FileId", f.AddMedia(QByteArray("ogv"), QStringLiteral("clip.ogv")));
  v.Assign(u"FileId2", f.AddMedia(QByteArray("webm"), QStringLiteral("clip.webm")));
  v.Assign(u"FileId3", f.AddMedia(QByteArray("mp4"), QStringLiteral("clip.mp4")));
  v.Assign(u"HasPoster", true);
  v.Assign(u"PosterId", f.AddMedia(Encode(Quarters(64, 36), "png"), QStringLiteral("still.png")));
  v.Assign(u"HasAudio", false);
  claExpectGolden(Golden("media_video.txt"), Exported(f, *video));

  // The video is still in the area, but Exported writes only the item it is given.
  claPageItem* audio = Add(f, "Media", 102, 300, 40);
  audio->Dyn().Assign(u"Type", qint64(1));
  audio->Dyn().Assign(u"FileId", f.AddMedia(QByteArray("mp3"), QStringLiteral("song.mp3")));
  audio->Dyn().Assign(u"FileId2", f.AddMedia(QByteArray("ogg"), QStringLiteral("song.ogg")));
  audio->Dyn().Assign(u"Loop", true);
  claExpectGolden(Golden("media_audio.txt"), Exported(f, *audio));

  claPageItem* embed = Add(f, "Media", 103, 560, 315);
  // Type 2 names its video by VideoId and is given no file, unlike the two kinds above.
  embed->Dyn().Assign(u"Type", qint64(2));
  embed->Dyn().Assign(u"VideoId", QStringLiteral("dQw4w9WgXcQ"));
  embed->Dyn().Assign(u"Loop", true);
  embed->Dyn().Assign(u"HasController", false);
  claExpectGolden(Golden("media_embed.txt"), Exported(f, *embed));
}

TEST(ItemsGolden, TrailOfDepthThreeAndASitemapPerListType) {
  PictureProject f;
  const qint64 home = f.page->Dyn().GetInt(u"Id");
  f.page->Dyn().Assign(u"MenuTitle", QStringLiteral("Home"));
  f.page->Dyn().Assign(u"HasMenuTitle", true);
  f.page->Dyn().Assign(u"HasSubPages", true);
  // The tree is Home with Products (900) and About (904); Products holds Tools (901) and Paint
  // (903), and Tools holds Hammer (902).
  AddPage(f, 900, home, "products", "Products", true);
  AddPage(f, 901, 900, "tools", "Tools", true);
  claPage* hammer = AddPage(f, 902, 901, "hammer", "Hammer", false);
  AddPage(f, 903, 900, "paint", "Paint", false);
  AddPage(f, 904, home, "about", "About", false);
  claPageItem* trail = Add(f, "Path", 201, 600, 30);
  trail->Dyn().Assign(u"Type", qint64(0));
  trail->Dyn().Assign(u"BaseFolder", home);
  // Exported as seen on the Hammer page, since a trail depends on the page that shows it: from 902
  // the parents lead over 901 and 900 to the home page, three steps up. Paint and About lie off
  // that path.
  claExpectGolden(Golden("path_trail.txt"), Exported(f, *trail, hammer));

  // The ids run from 307 to 312, clear of the trail's 201 and of the pages from 900 on. The
  // earlier maps stay in the area, each exported alone.
  for (qint64 type : {7, 8, 9, 10, 11, 12}) {
    claPageItem* map = Add(f, "Path", 300 + type, 600, 300);
    map->Dyn().Assign(u"BaseFolder", home);
    map->Dyn().Assign(u"ListType", type);
    // Only list type 12 is given a picture as its marker.
    if (type == 12) map->Dyn().Assign(u"ListPictureId", f.AddMedia(Encode(Quarters(8, 8), "png"), QStringLiteral("dot.png")));
    // The Latin-1 bytes are a temporary that lives until the end of this statement, long enough
    // for Golden to copy the name.
    claExpectGolden(Golden(QStringLiteral("path_sitemap_%1.txt").arg(type).toLatin1().constData()), Exported(f, *map));
  }
}

TEST(ItemsGolden, ShareAndFollowPerTheme) {
  for (qint64 theme : {0, 1, 2}) {
    // A new project for each theme lets the ids 401 and 402 be used again without two items
    // sharing one.
    PictureProject f;
    claPageItem* share = Add(f, "SocialMarketing", 401, 424, 30);
    share->Dyn().Assign(u"Theme", theme);
    share->Dyn().Assign(u"Mail", true);
    claExpectGolden(Golden(QStringLiteral("social_share_%1.txt").arg(theme).toLatin1().constData()), Exported(f, *share));
    claPageItem* follow = Add(f, "SocialMarketing", 402, 424, 30);
    // SocialType 1 turns the item from share buttons to follow links; only one network gets an id
    // of its own here, the others keep what a new item has.
    follow->Dyn().Assign(u"SocialType", qint64(1));
    follow->Dyn().Assign(u"Theme", theme);
    follow->Dyn().Assign(u"FacebookId", QStringLiteral("solvanto"));
    claExpectGolden(Golden(QStringLiteral("social_follow_%1.txt").arg(theme).toLatin1().constData()), Exported(f, *follow));
  }
}
