#include "claItemLinkShape.h"

#include "Multilingual.h"
#include "StringUtils.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claGraphics.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claPage.h"
#include "claProject.h"
#include "claSiteFileSync.h"
#include "claPropertySections.h"
#include "claTextFile.h"
#include "claStylesheets.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

claItemLinkShape::claItemLinkShape() = default;
claItemLinkShape::~claItemLinkShape() = default;

void claItemLinkShape::Event_Construct() {
  SetType(QStringLiteral("LinkShape"));
  claDynamicVariables& d = Dyn();
  d.SetDefault(u"Shape", qint64(Rectangle));
  d.SetDefault(u"UseShapeAsLink", false);
  d.SetDefault(u"Link", QByteArray());
  mLink = std::make_unique<claLink>(Base());
}

std::unique_ptr<claPageItem> claItemLinkShape::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  std::unique_ptr<claItemLinkShape> copy(new claItemLinkShape());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  return copy;
}

void claItemLinkShape::Event_SetBase(claProject* project) { mLink->SetBase(project); }

void claItemLinkShape::Event_UseMedia(claUsedMedia* used) {
  // A switched-off link keeps its file: the user may switch it on again.
  mLink->Link = Dyn().GetString(u"Link");
  if (used) mLink->UseMedia(*used);
}

void claItemLinkShape::Event_CalculateMinMax() {
  MinWidth = 1;
  MinHeight = 1;
}

QImage claItemLinkShape::picToolIconLinkShape() {
  static const QImage icon(Host().DataFolder().filePath(QStringLiteral("pictures/picToolIconLinkShape.png")));
  return icon;
}

void claItemLinkShape::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) {
  g.ForeColor = claColor(0, 0, 255, 153);  // 40 % opaque
  switch (Dyn().GetInt(u"Shape")) {
    case Circle: {
      const qint64 side = std::min(w, h);
      g.FillOval(x + qint64(double(w - side) / 2.0), y + qint64(double(h - side) / 2.0), side, side);
      break;
    }
    case Triangle: {
      std::vector<qint64> points{0, x + qint64(double(w) / 2.0), y, x + w, y + h, x, y + h};
      g.FillPolygon(points);
      break;
    }
    case Rectangle: g.FillRect(x, y, w, h); break;
    default: break;
  }
  const QImage icon = picToolIconLinkShape();
  if (icon.isNull()) return;
  const double iw = icon.width() / 2.0, ih = icon.height() / 2.0;
  if (double(w) >= iw && double(h) >= ih)
    g.DrawPicture(icon, x + qint64((double(w) - iw) / 2.0), y + qint64((double(h) - ih) / 2.0), qint64(iw), qint64(ih),
                  0, 0, icon.width(), icon.height());
}

void claItemLinkShape::Event_BuildPropertiesSelected(claPropertySections* properties) {
  using Kind = claPropertyRow::Kind;
  claDynamicVariables* d = &Dyn();
  claPropertyRows* section =
      properties->AddSection(Multilingual::GetString(QStringLiteral("LinkShapePropertyLinkShape")));
  claPropertyRow figure =
      claPropertyRow::Bound(Kind::Popup, d, QStringLiteral("LinkShapePropertyShape"), QStringLiteral("Shape"));
  figure.project = Base();
  figure.entries = {claPropertyPopupEntry::Choice(qint64(Circle), QStringLiteral("LinkShapePropertyCircle")),
                    claPropertyPopupEntry::Choice(qint64(Triangle), QStringLiteral("LinkShapePropertyTriangle")),
                    claPropertyPopupEntry::Choice(qint64(Rectangle), QStringLiteral("LinkShapePropertyRectangle"))};
  section->Append(std::move(figure));
  claPropertyRow link =
      claPropertyRow::Bound(Kind::LinkButton, d, QStringLiteral("LinkShapePropertyUseShapeAsLink"), QStringLiteral("Link"));
  link.linkObject = mLink.get();
  link.checkboxKey = QStringLiteral("UseShapeAsLink");
  section->Append(std::move(link));
}

QString claItemLinkShape::RequirePixel(claCreateWebsite& website) {
  // Asked by every link area of the site: the name is made without asking the file system.
  const QString path = website.GetSupportFolder() + QStringLiteral("/pixel.png");
  // The support folder's name is clean already, as the run keeps it: found as it stands.
  if (website.WrittenFiles.contains(path)) return path;
  const QString absolute = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
  if (website.WrittenFiles.contains(absolute)) return path;
  static const QByteArray bytes = [] {
    QImage pixel(1, 1, QImage::Format_ARGB32);
    pixel.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    return png;
  }();
  // A file of that name left by an earlier build may be anything; only the right bytes stay.
  if (QString reason; !claSiteFileSync::TryWriteWhenChanged(path, bytes, QDateTime(), &reason))
    throw claIOException(Multilingual::GetString(QStringLiteral("AppFileSaveError"), path, reason));
  website.WrittenFiles.insert(absolute);
  return path;
}

void claItemLinkShape::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  const qint64 w = std::max<qint64>(0, width), h = std::max<qint64>(0, height);
  const QString id = StringUtils::Number(d.GetInt(u"Id"));
  const bool linked = d.GetBool(u"UseShapeAsLink");
  const qint64 figure = d.GetInt(u"Shape");
  QString address, params;
  if (linked) {
    mLink->Link = d.GetString(u"Link");
    address = mLink->GetAdress(file, website);
    params = mLink->GetParams();
  }

  // A circle or triangle without a link makes nothing clickable, so it has no map: a map area
  // would lead wherever the link object last pointed.
  QString useMap;
  if (linked && (figure == Circle || figure == Triangle)) {
    useMap = QStringLiteral(" usemap=\"#imageMap") + id + u'"';
    file.Write(QStringLiteral("<map name=\"imageMap") + id + QStringLiteral("\">"));
    if (figure == Circle) {
      const double side = double(std::min(w, h));
      const auto round = [](double v) { return QString::number(qint64(std::floor(v + 0.5))); };
      file.Write(QStringLiteral("<area shape=\"circle\" coords=\"") + round(side / 2.0 + (double(w) - side) / 2.0) + u',' +
                 round(side / 2.0 + (double(h) - side) / 2.0) + u',' + round(side / 2.0) + QStringLiteral("\" href=\"") +
                 address + u'"' + params + QStringLiteral(" alt=\"\">"));
    } else {
      file.Write(QStringLiteral("<area shape=\"poly\" coords=\"") + StringUtils::Number(w / 2) + QStringLiteral(",0,") +
                 StringUtils::Number(w) + u',' + StringUtils::Number(h) + QStringLiteral(",0,") + StringUtils::Number(h) +
                 QStringLiteral("\" href=\"") + address + u'"' + params + QStringLiteral(" alt=\"\">"));
    }
    file.Write(QStringLiteral("</map>"));
  }

  const QString pixel = RequirePixel(website);
  const QString css = QStringLiteral("width:") + StringUtils::Number(w) + QStringLiteral("px;\nheight:") +
                      StringUtils::Number(h) + QStringLiteral("px;\nborder-width:0;");
  const bool wrap = linked && figure == Rectangle;
  if (wrap) file.Write(QStringLiteral("<a href=\"") + address + u'"' + params + u'>');
  const bool absolute = file.Page && file.Page->Dyn().GetBool(u"UseAbsolutePaths");
  const QString src = website.SharedFileAddress(file.File->OutputFile(), pixel, absolute);
  const QString cls = website.Style->AddStyle(d.GetInt(u"Id"), QStringLiteral("linkShape"), css);
  file.Write(QStringLiteral("<img src=\"") + src + QStringLiteral("\" alt=\"\" class=\"") + cls + u'"' + useMap +
             QStringLiteral("/>"));
  if (wrap) file.Write(QStringLiteral("</a>"));
}
