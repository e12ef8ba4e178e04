// Writes the designs the program ships into <output folder>: small start sites made with the
// program's own start layouts, model and project writer, so they always read back in the
// program that built them. Run by the build into its data folder.
//
//   make-designs <data folder> <output folder>
#include "Multilingual.h"
#include "claColor.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claProjectFile.h"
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

bool Make(const Design& d, const QDir& out) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(&project),
                                                   project.GetId(), 0, QStringLiteral("index")));
  project.Page[1]->Dyn().Assign(u"HasSubPages", true);
  claStartLayout::Build(project, d.layout, d.mobile);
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
      {"Harbour.svd", 0, false, "A site with header, navigation and footer.", QColor(235, 240, 248), QColor(70, 110, 170)},
      {"Meadow.svd", 2, true, "Three columns; with Mobile pages for phones.", QColor(240, 246, 236), QColor(90, 150, 80)},
      {"Stack.svd", 3, false, "Three stacked areas for a one-page site.", QColor(248, 242, 232), QColor(190, 120, 60)},
  };
  bool ok = true;
  for (const Design& d : designs) ok &= Make(d, out);
  return ok ? 0 : 1;
}
