// Writes the designs the program ships into <output folder>: small start sites made with the
// program's own start layouts, model and project writer, so they always read back in the
// program that built them. Run by the build into its data folder.
//
//   make-designs <data folder> <output folder>
#include "Multilingual.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSpace.h"
#include "claStartLayout.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

struct Design {
  const char* file;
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
// design's colour; the site's menu in the area that is there on every page (the navigation, else
// the header); and a heading in light letters on the start page's main area.
void Dress(claProject& project, const Design& d) {
  const claPage& first = *project.Page[1];
  if (claPage* layout = project.GetTemplatePage(first.Dyn().GetInt(u"TemplatePage"))) {
    layout->Dyn().Assign(u"HasBackgroundColor", true);
    layout->Dyn().Assign(u"BackgroundColor", Colour(d.page));
  }
  claPageArea* menuArea = nullptr;
  claPageArea* main = nullptr;
  for (size_t i = 1; i < project.TemplateArea.size(); ++i) {
    claPageArea& t = *project.TemplateArea[i];
    claDynamicVariables& td = t.Dyn();
    td.Assign(u"HasBackgroundColor", true);
    td.Assign(u"BackgroundColor", Colour(d.area));
    const QString role = td.Lookup(u"LandmarkRole", claValue(QString())).ToString();
    if (role == u"navigation" || (role == u"banner" && !menuArea)) menuArea = &t;
  }
  for (size_t a = 1; a < first.Area.size() && !main; ++a) {
    const claPageArea* t = project.GetTemplateArea(first.Area[a]->Dyn().GetInt(u"TemplateArea"));
    if (t && t->Dyn().Lookup(u"LandmarkRole", claValue(QString())).ToString() == u"main") main = first.Area[a].get();
  }
  if (menuArea) AddItem(project, *menuArea, "Menu", 20, 20, 200, 40);
  if (main) {
    claPageItem& heading = AddItem(project, *main, "Text", 20, 20, 600, 60);
    const QString text = QStringLiteral("Welcome\r|d~1|f~Arial|x~0|ce|c~255255255|s~32|z~5|t~1~20~0|\\");
    heading.Dyn().Assign(u"Text", text.toUtf8());
  }
}

bool Make(const Design& d, const QDir& out) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                   project.GetId(), 0, QStringLiteral("index")));
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  claStartLayout::Build(project, d.layout, d.mobile);
  Dress(project, d);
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
  Multilingual::LoadLanguageFile(data.filePath(QStringLiteral("Multilingual/01 en/strings.txt")));
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path())) return 1;
  const Design designs[] = {
      // Light letters stay readable on each area colour (a contrast of 4.5:1 and more).
      {"Harbour.svd", 0, false, "A site with header, navigation and footer.", QColor(235, 240, 248), QColor(70, 110, 170)},
      {"Meadow.svd", 2, true, "Three columns; with Mobile pages for phones.", QColor(240, 246, 236), QColor(60, 120, 55)},
      {"Stack.svd", 1, false, "Header, content and footer stacked.", QColor(248, 242, 232), QColor(160, 90, 40)},
  };
  bool ok = true;
  for (const Design& d : designs) ok &= Make(d, out);
  return ok ? 0 : 1;
}
