/*
 * Fills a project with pages, areas and navigation menus, and makes the small pictures those menus
 * show. Pages come first, because children name their parents by id; media follow, because pages
 * and menus store the media keys; areas and menus come last, in a second pass over the finished
 * page list. All settings go through the items' dynamic variables under string names. The fixture
 * site and the generated site share one helper that creates a menu, and differ in how they set it
 * up afterwards.
 */
#include "claMenuFixture.h"

#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemMenu.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claShapeFixture.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

// A row's position equals its type, so `menus[page][type]` finds a menu directly; keep that when
// adding rows. The boxes do not overlap and all fit the 980 by 600 area that Build makes: the
// lowest ends at 500 + 40 = 540, the rightmost at 960.
const std::vector<claMenuFixture::MenuSpec> claMenuFixture::kMenus = {
    // type, highlight, folder entry, box
    {0, 0, true, 20, 20, 940, 40},     // simple, the page only
    {1, 1, false, 20, 80, 200, 400},   // with sub-menus, page and parent
    {2, 2, true, 240, 80, 200, 400},   // drop-down right, every ancestor
    {3, 3, false, 20, 500, 940, 40},   // drop-down below, nothing
    {4, 2, true, 460, 80, 400, 160},   // picture menu
    {5, 1, false, 900, 260, 60, 60},   // drawer
};

namespace {
QByteArray Encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // Only JPEG gets an explicit quality; PNG keeps the writer's default.
  if (QByteArray(format) == "jpeg") writer.setQuality(90);
  writer.write(image);
  return bytes;
}
}  // namespace

QByteArray claMenuFixture::Png(int width, int height, quint32 rgb) {
  QImage image(width, height, QImage::Format_ARGB32);
  // Going through QColor makes the picture opaque: `fromRgb` ignores the alpha byte, which is 0 in
  // a value such as 0xd04020. Filling with the bare number would give fully transparent pixels in
  // this format.
  image.fill(QColor::fromRgb(rgb));
  return Encode(image, "png");
}

QByteArray claMenuFixture::Jpeg(int width, int height, quint32 rgb) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(rgb));
  return Encode(image, "jpeg");
}

QByteArray claMenuFixture::Gif(int width, int height) {
  // Qt reads GIF but writes none: a two-colour picture of left half red, right half blue, coded
  // with a clear code before every second pixel so that every code keeps three bits.
  QByteArray g("GIF89a");
  // GIF stores its 16-bit numbers low byte first, so 300 is written as 0x2c 0x01.
  const auto word = [&](int v) { g.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
  word(width);
  word(height);
  g.append(char(0x80)).append(char(0)).append(char(0));  // global table of 2 colours
  // The length is given because the colours contain zero bytes, at which a plain C string would
  // end.
  g.append("\xff\x00\x00\x00\x00\xff", 6);
  g.append(',');
  word(0);
  word(0);
  word(width);
  word(height);
  g.append(char(0));
  // Two colours would need one bit, but GIF allows no size below 2. With 2, the clear code is 4,
  // the end code is 5, and codes start at three bits.
  g.append(char(2));  // minimum code size
  QByteArray data;
  quint32 acc = 0;
  int bits = 0;
  // Packs three-bit codes from the lowest bit up. Codes 4, 0, 1 give 4 + 0 + 64 = 68, nine bits:
  // the byte 0x44 goes out and one bit waits for the next code.
  const auto code = [&](int c) {
    acc |= quint32(c) << bits;
    bits += 3;
    while (bits >= 8) {
      data.append(char(acc & 0xff));
      acc >>= 8;
      bits -= 8;
    }
  };
  int n = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The count runs on across rows. After a clear, the second pixel adds table entry 6; a third
      // would add 7, fill the three-bit range and make the decoder expect four bits.
      if (n++ % 2 == 0) code(4);
      code(x < width / 2 ? 0 : 1);
    }
  code(5);
  // The last bits go out as a byte padded with zeros. A 40 by 20 picture has 400 clears, 800
  // pixels and one end code: 3603 bits, hence 451 bytes.
  if (bits > 0) data.append(char(acc & 0xff));
  // A block's length is a single byte, so 255 is the limit; 451 bytes become blocks of 255 and
  // 196. The empty block written after the loop ends the data.
  for (qsizetype i = 0; i < data.size(); i += 255) {
    const QByteArray block = data.mid(i, 255);
    g.append(char(block.size())).append(block);
  }
  g.append(char(0)).append(';');
  return g;
}

QByteArray claMenuFixture::Svg(int width, int height) {
  // Each `arg` replaces both places of its number, so the rectangle always covers the whole
  // picture.
  return QStringLiteral("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                        "<rect width=\"%1\" height=\"%2\" fill=\"#208040\"/></svg>\n")
      .arg(width)
      .arg(height)
      .toUtf8();
}

claItemMenu* claMenuFixture::AddMenu(claProject& project, claPageArea& area, qint64 type, qint64 left, qint64 top,
                                     qint64 width, qint64 height) {
  // The cast is unchecked: it relies on the shape fixture making a claItemMenu for the name
  // "Menu".
  auto* menu = static_cast<claItemMenu*>(claShapeFixture::Add(project, area, QStringLiteral("Menu"), left, top, width, height));
  claDynamicVariables& d = menu->Dyn();
  d.Assign(u"MenuType", type);
  // A generic family keeps the text the same on every machine.
  for (const char* style : {"MainMenu", "SubMenu", "ImageBox"}) {
    d.Assign(QString(QLatin1String(style) + u"FontEnabled"), true);
    d.Assign(QString(QLatin1String(style) + u"Font"), QStringLiteral("sans-serif"));
  }
  return menu;
}

claMenuFixture::Site claMenuFixture::Build(claProject& project, bool withPictures) {
  Site site;
  // Records pages in call order, which on a fresh project is also id order: `pages[i]` has id i +
  // 1. The parents below are written as literal ids, so inserting a page before another one shifts
  // them.
  const auto page = [&](qint64 parent, const char* name, const char* title, bool folder = false) {
    claPage* p = claSiteFixtures::AddPage(project, parent, QString::fromLatin1(name), QString::fromUtf8(title), folder);
    p->Dyn().Assign(u"MenuTitle", QString::fromUtf8(title));
    site.pages.push_back(p);
    return p;
  };
  claPage* home = page(0, "index", "Home", true);
  claPage* about = page(1, "about", "About");
  claPage* products = page(1, "products", "Products", true);
  page(3, "widgets", "Widgets", true);
  claPage* gadget = page(4, "gadget", "Gadget");
  claPage* tools = page(3, "tools", "Tools");
  claPage* contact = page(1, "contact", "Contact");
  claPage* blog = page(1, "blog", "Blog");
  claPage* section = page(1, "section", "Section");
  claPage* hostile = page(1, "hostile", "\"><script>window.pwned=1</script>");
  claPage* draft = page(1, "draft", "Draft");
  (void)home;
  // Absolute addresses are made from the site's address.
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.com"));
  gadget->Dyn().Assign(u"UseAbsolutePaths", true);
  contact->Dyn().Assign(u"IsExternalMenuLink", true);
  contact->Dyn().Assign(u"ExternalMenuLink", claSiteFixtures::PageLink(*about));
  blog->Dyn().Assign(u"IsExternalMenuLink", true);
  blog->Dyn().Assign(u"ExternalMenuLink", QStringLiteral("3\t1\thttps://example.org/?a=1&b=2"));
  section->Dyn().Assign(u"IsExternalMenuLink", true);
  section->Dyn().Assign(u"UseExternalMenuLink", false);
  draft->Dyn().Assign(u"Active", false);
  // Replaces only the page title; the menu title keeps the script text, so output shows which of
  // the two it came from.
  hostile->Dyn().Assign(u"Title", QStringLiteral("\"><b>bold</b>"));

  // Both stay 0 without pictures and are then not read.
  qint64 back = 0, backHover = 0;
  if (withPictures) {
    claMedia& media = project.Media();
    site.png = media.InsertMedia(Png(400, 300, 0xd04020), QStringLiteral("About.png"), QImage(), QString());
    site.jpeg = media.InsertMedia(Jpeg(350, 200, 0x2040d0), QStringLiteral("Products.jpeg"), QImage(), QString());
    site.gif = media.InsertMedia(Gif(40, 20), QStringLiteral("Tools.gif"), QImage(), QString());
    site.svg = media.InsertMedia(Svg(60, 40), QStringLiteral("Blog.svg"), QImage(), QString());
    back = media.InsertMedia(Png(60, 120, 0x304050), QStringLiteral("Back.png"), QImage(), QString());
    backHover = media.InsertMedia(Png(60, 120, 0x607080), QStringLiteral("BackHover.png"), QImage(), QString());
    for (const auto& [p, key] : {std::pair{about, site.png}, std::pair{products, site.jpeg}, std::pair{tools, site.gif},
                                 std::pair{blog, site.svg}}) {
      p->Dyn().Assign(u"HasMenuPicture", true);
      p->Dyn().Assign(u"MenuPicture", key);
    }
  }

  // A separate pass, so that no area or menu can take an id between two pages and upset the
  // literal parent ids above.
  for (claPage* p : site.pages) {
    claPageArea* area = claSiteFixtures::AddArea(project, *p, 980, 600);
    std::vector<claItemMenu*> menus;
    for (const MenuSpec& spec : kMenus) {
      claItemMenu* menu = AddMenu(project, *area, spec.type, spec.left, spec.top, spec.width, spec.height);
      claDynamicVariables& d = menu->Dyn();
      d.Assign(u"HighlightParentEntry", spec.highlight);
      d.Assign(u"ShowBaseFolderEntry", spec.folderEntry);
      d.Assign(u"HighlightItemEntries", false);
      if (spec.type == 0 || spec.type == 3) {
        d.Assign(u"MainMenuWidth", qint64(120));
        d.Assign(u"MarginVertical", qint64(4));
      }
      if (spec.type == 4) {
        d.Assign(u"MarginVertical", qint64(6));
        if (withPictures) {
          d.Assign(u"HasImageMenuLeftPicture", true);
          d.Assign(u"ImageMenuLeftPictureId", back);
          d.Assign(u"ImageMenuLeftPictureHoverChangePicture", true);
          d.Assign(u"ImageMenuLeftPictureHoverPicture", backHover);
        }
      }
      if (spec.type == 5 && withPictures) {
        d.Assign(u"HasDrawerMenuPicture", true);
        // The three states use three different pictures, so a mixed-up state shows in the output.
        d.Assign(u"DrawerMenuPictureId", site.svg);
        d.Assign(u"DrawerMenuPictureHoverChangePicture", true);
        d.Assign(u"DrawerMenuPictureHoverPicture", site.png);
        d.Assign(u"DrawerMenuPictureActiveChangePicture", true);
        d.Assign(u"DrawerMenuPictureActivePicture", site.jpeg);
      }
      menus.push_back(menu);
    }
    // One entry for each page, in page order, so `menus[i]` belongs to `pages[i]`.
    site.menus.push_back(std::move(menus));
  }
  return site;
}

// Makes 1 + folders × (1 + subFolders × (1 + pages)) pages, depth first: 2, 3 and 4 give 1 + 2 ×
// (1 + 3 × 5) = 33. The top folders take parent id 1, so the project must be fresh; deeper levels
// read their parent's id.
std::vector<claPage*> claMenuFixture::BuildGenerated(claProject& project, int folders, int subFolders, int pages,
                                                     bool withMenus) {
  std::vector<claPage*> all;
  all.push_back(claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Home"), true));
  for (int f = 1; f <= folders; ++f) {
    claPage* folder = claSiteFixtures::AddPage(project, 1, QStringLiteral("f%1").arg(f), QStringLiteral("Folder %1").arg(f), true);
    all.push_back(folder);
    for (int s = 1; s <= subFolders; ++s) {
      claPage* sub = claSiteFixtures::AddPage(project, folder->Dyn().GetInt(u"Id"), QStringLiteral("s%1").arg(s),
                                              QStringLiteral("Folder %1.%2").arg(f).arg(s), true);
      all.push_back(sub);
      for (int p = 1; p <= pages; ++p)
        all.push_back(claSiteFixtures::AddPage(project, sub->Dyn().GetInt(u"Id"), QStringLiteral("p%1").arg(p),
                                               QStringLiteral("Page %1.%2.%3").arg(f).arg(s).arg(p)));
    }
  }
  for (claPage* p : all) {
    p->Dyn().Assign(u"MenuTitle", p->Dyn().GetString(u"Title"));
    claPageArea* area = claSiteFixtures::AddArea(project, *p, 980, 400);
    // The area is added either way, so sites with and without menus differ in the menus alone.
    if (!withMenus) continue;
    claItemMenu* menu = AddMenu(project, *area, 3, 0, 0, 980, 40);
    menu->Dyn().Assign(u"HighlightParentEntry", qint64(2));
    menu->Dyn().Assign(u"MainMenuWidth", qint64(110));
  }
  return all;
}
