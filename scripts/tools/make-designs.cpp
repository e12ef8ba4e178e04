// Writes the designs the program ships into <output folder>: small start sites made with the
// program's own start layouts, model and project writer, so they always read back in the
// program that built them. Run by the build into its data folder.
//
//   make-designs <data folder> <output folder>
#include "Multilingual.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claItemMenu.h"
#include "claMenuEntry.h"
#include "claBorder.h"
#include "claPadding.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStartLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The data folder the designs are made from; its language tables name the usual page titles.
QDir gData;

// The entry width a menu's titles need: the widest of the page titles an owner usually gives, in
// every language the program ships, in the entry's own font (the active one too), with its
// borders and paddings and room for a browser's wider letters. The language of the designs'
// texts is loaded again after.
qint64 UsualTitlesWidth(const claMenuEntry& entry) {
  QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  double widest = 0;
  qint64 frame = 0;
  const QStringList languages = QDir(gData.filePath(QStringLiteral("Multilingual"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& language : languages) {
    const QString strings = gData.filePath(QStringLiteral("Multilingual/%1/strings.txt").arg(language));
    if (!QFileInfo::exists(strings)) continue;
    Multilingual::LoadLanguageFile(strings);
    const QStringList titles = Multilingual::GetString(QStringLiteral("DesignsUsualMenuTitles")).split(u'|', Qt::SkipEmptyParts);
    for (const claMenuEntry::Look& look : {entry.NormalLook(), entry.ActiveLook()}) {
      claGraphics g(painter, 1.0);
      look.font->SetGraphics(g);
      for (const QString& title : titles) widest = std::max(widest, g.StringWidth(title));
      const claBorder::Widths b = look.border->SideWidths();
      const claPadding::Sides pad = look.padding->Values();
      frame = std::max(frame, b.left + b.right + pad.left + pad.right);
    }
  }
  Multilingual::LoadLanguageFile(gData.filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  return qint64(std::ceil(widest * 1.25)) + frame;
}

struct Design {
  const char* file;
  const char* name;  // the site's name, its pages' main heading
  qint64 layout;
  bool mobile;
  const char* information;
  QColor page, area;
};

// The preview: the first page's areas as the chooser's tile shows them, 190 wide.
QImage Preview(const claProject& project, const Design& d) {
  QImage image(190, 190, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(d.page);
  p.drawRoundedRect(QRectF(15, 15, 160, 160), 6, 6);
  const claPage& first = *project.Page[1];
  const double pageWidth = double(first.Dyn().GetInt(u"Width"));
  const double scale = 140.0 / pageWidth;
  double x = 25, y = 25, rowHeight = 0;
  p.setBrush(d.area);
  for (size_t a = 1; a < first.Area.size(); ++a) {
    const claPageArea* t = project.GetTemplateArea(first.Area[a]->Dyn().GetInt(u"TemplateArea"));
    const double w = double(t ? t->Dyn().GetInt(u"Width") : 1000) * scale;
    const double h = double(t ? t->Dyn().GetInt(u"Height") : 100) * scale * 0.45;
    if (x + w > 25 + 140 + 0.5) {
      x = 25;
      y += rowHeight;
      rowHeight = 0;
    }
    p.drawRoundedRect(QRectF(x + 1, y + 1, w - 2, h - 2), 3, 3);
    x += w;
    rowHeight = std::max(rowHeight, h);
  }
  return image;
}

claColor Colour(const QColor& c) { return claColor(c.red(), c.green(), c.blue()); }

claPageItem& AddItem(claProject& project, claPageArea& area, const char* type, qint64 left, qint64 top, qint64 width,
                     qint64 height) {
  auto item = claItemFactory::Create(QString::fromLatin1(type), &project, std::make_unique<claDynamicVariables>(&project));
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", left);
  d.Assign(u"Top", top);
  d.Assign(u"Width", width);
  d.Assign(u"Height", height);
  item->CallSetBase(&project);
  claPageItem& added = *item;
  area.Space[0]->Item.push_back(std::move(item));
  return added;
}

// The design as its preview shows it: the page's colour around the areas, each area in the
// design's colour; the site's name as the one main heading of every page and the site's menu, both
// in the areas that are there on every page (the name in the header, else the navigation; the menu
// in the navigation, else the header); and a welcome on the start page's main area. The areas are
// light, so the dark letters and the blue links that every item starts with can be read on them.
void Dress(claProject& project, const Design& d) {
  const claPage& first = *project.Page[1];
  if (claPage* layout = project.GetTemplatePage(first.Dyn().GetInt(u"TemplatePage"))) {
    layout->Dyn().Assign(u"HasBackgroundColor", true);
    layout->Dyn().Assign(u"BackgroundColor", Colour(d.page));
  }
  claPageArea* menuArea = nullptr;
  claPageArea* banner = nullptr;
  claPageArea* main = nullptr;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
    claPageArea& t = *project.TemplateArea[i];
    claDynamicVariables& td = t.Dyn();
    td.Assign(u"HasBackgroundColor", true);
    td.Assign(u"BackgroundColor", Colour(d.area));
    const QString role = td.Lookup(u"LandmarkRole", claValue(QString())).ToString();
    if (role == u"navigation" || (role == u"banner" && !menuArea)) menuArea = &t;
    if (role == u"banner") banner = &t;
  }
  claPageArea* nameArea = banner ? banner : menuArea;
  // Links in every state stay readable on the light areas: the current page's entry of a sitemap
  // shows in the active colour, which is a bright red by default.
  const std::pair<qint64, claColor> links[] = {{claFontTemplates::kLink, claColor(0x00, 0x00, 0xee)},
                                               {claFontTemplates::kLinkHover, claColor(0x00, 0x46, 0xb4)},
                                               {claFontTemplates::kLinkActive, claColor(0xb0, 0x00, 0x00)},
                                               {claFontTemplates::kLinkVisited, claColor(0x57, 0x3c, 0x97)}};
  for (const auto& [id, colour] : links)
    if (claFont* font = project.FontTemplates().GetFont(id)) font->Dyn()->Assign(claFont::kColor, colour);
  for (size_t a = 1; a < first.Area.size() && !main; ++a) {
    const claPageArea* t = project.GetTemplateArea(first.Area[a]->Dyn().GetInt(u"TemplateArea"));
    if (t && t->Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString() == u"main") main = first.Area[a].get();
  }
  // The text format's runs: font, colour (dark), size, line spacing and the paragraph kind (1 the
  // main heading, 2 the one below it).
  // Each text box lies inside its area with the margin of 20 on both sides, and is tall enough
  // for its words however its area's width wraps them, with room for a browser's wider letters.
  const auto text = [&](claPageArea& area, qint64 top, const QString& words, int kind, int size) {
    // A page's area is as wide as the area template it shows.
    const claPageArea* shown = project.GetTemplateArea(area.Dyn().Lookup(u"TemplateArea", claValue(qint64(0))).ToInt64());
    const claDynamicVariables& ad = (shown ? *shown : area).Dyn();
    const qint64 inner = ad.GetInt(u"Width") - ad.Lookup(u"MarginLeft", claValue(qint64(0))).ToInt64() -
                         ad.Lookup(u"MarginRight", claValue(qint64(0))).ToInt64();
    const qint64 width = std::clamp<qint64>(inner - 40, 40, 600);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(size);
    const QFontMetricsF metrics(font);
    const qint64 lines = qint64(std::ceil(metrics.horizontalAdvance(words) * 1.25 / double(width)));
    const qint64 height = std::max<qint64>(60, lines * qint64(std::ceil(size * 1.5)) + 12);
    claPageItem& item = AddItem(project, area, "Text", 20, top, width, height);
    const QString runs = words + QStringLiteral("\r|d~1|f~Arial|x~0|ce|c~025030040|s~%1|z~5|t~%2~20~0|\\").arg(size).arg(kind);
    item.Dyn().Assign(u"Text", runs.toUtf8());
    return top + height;
  };
  const qint64 nameBottom = nameArea ? text(*nameArea, 20, QString::fromLatin1(d.name), 1, 32) : 0;
  if (menuArea) {
    const qint64 menuTop = menuArea == nameArea ? std::max<qint64>(100, nameBottom + 20) : 20;
    claPageItem& menu = AddItem(project, *menuArea, "Menu", 20, menuTop, 200, 30);
    claDynamicVariables& m = menu.Dyn();
    if (menuArea == banner) {
      // Below the name in the header: the entries run in rows across the header, so that the
      // menu grows by a row for every few pages rather than out of the header.
      m.Assign(u"Width", qint64(960));
      m.Assign(u"MenuType", qint64(0));
      m.Assign(u"MainMenuWidth", qint64(120));
    }
    // An entry is a box of fixed size: it is made wide enough for the titles owners give.
    if (auto* entries = dynamic_cast<claItemMenu*>(&menu)) {
      const qint64 needed = UsualTitlesWidth(entries->MainMenu());
      if (needed > entries->MainMenu().Width()) m.Assign(u"MainMenuWidth", needed);
    }
  }
  if (main) text(*main, 20, Multilingual::GetString(QStringLiteral("DesignsWelcome")), 2, 26);
}

bool Make(const Design& d, const QDir& out) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                   project.GetId(), 0, QStringLiteral("index")));
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  claStartLayout::Build(project, d.layout, false);
  Dress(project, d);
  // Every design carries its phone site, and says so in its information.
  if (d.mobile) claStartLayout::AddMobileToDesign(project);
  project.Information = QString::fromUtf8(d.information);
  project.PreviewPicture = Preview(project, d);
  QString error;
  const QString path = out.filePath(QString::fromLatin1(d.file));
  if (claProjectFile::Save(project, path, true, true, &error) != claProjectFile::SaveResult::Saved) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <data folder> <output folder>\n", argv[0]);
    return 2;
  }
  const QDir data(QString::fromLocal8Bit(argv[1]));
  gData = data;
  Multilingual::LoadLanguageFile(data.filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path())) return 1;
  const Design designs[] = {
      // Dark letters (a contrast of 4.5:1 and more) and blue links (more than 4.5:1) on each area colour.
      {"Harbour.svd", "Harbour", 0, true, "A site with header, navigation and footer, and a mobile website.",
       QColor(235, 240, 248),
       QColor(200, 218, 240)},
      {"Meadow.svd", "Meadow", 2, true,
       "Three columns: navigation, content and a side column, and a mobile website.", QColor(240, 246, 236),
       QColor(205, 230, 200)},
      {"Stack.svd", "Stack", 1, true, "Header, content and footer stacked, and a mobile website.", QColor(248, 242, 232),
       QColor(236, 214, 190)},
  };
  bool ok = true;
  for (const Design& d : designs) ok &= Make(d, out);
  return ok ? 0 : 1;
}
