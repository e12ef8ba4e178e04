/*
 * Draws, edits and exports an area that can lead somewhere when clicked. On the canvas it is a
 * translucent figure; on the website it is a transparent one-pixel image stretched to the item's
 * size by a style. A linked rectangle wraps that image in an anchor, while a linked circle or
 * triangle uses an image map. The link itself lives in the stored "Link" value, and the link
 * object works from it. The pixel's path, its address and the last style text are kept in a memo
 * that the link areas of one run share.
 */
#include "claItemLinkShape.h"
#include "claPropertyTable.h"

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

namespace {
// A new area is a rectangle with its link switched off and empty.
void DeclareLinkShape(claPropertyTable& t) {
  claPageItem::DeclareCommon(t);
  t.Add(u"Shape", qint64(claItemLinkShape::Rectangle));
  t.Add(u"UseShapeAsLink", false);
  t.Add(u"Link", QByteArray());
}
}  // namespace

const claPropertyTable& claItemLinkShape::Event_Table() const {
  static const claOwnerKind kind(&DeclareLinkShape);
  return kind.Table();
}

// The link object must exist before the methods below run, since they use it without a null check.
void claItemLinkShape::Event_Construct() {
  SetType(QStringLiteral("LinkShape"));
  mLink = std::make_unique<claLink>(Base());
}

// The link object is not copied here: the link travels in the duplicated store as "Link".
std::unique_ptr<claPageItem> claItemLinkShape::Event_Duplicate(claProject* project, claMedia*, claMedia*) {
  std::unique_ptr<claItemLinkShape> copy(new claItemLinkShape());
  copy->Constructor(project, Dyn().Duplicate(project), 0);
  return copy;
}

void claItemLinkShape::Event_SetBase(claProject* project) { mLink->SetBase(project); }

void claItemLinkShape::Event_UseMedia(claUsedMedia* used) {
  // A switched-off link keeps its file: the user may switch it on again.
  mLink->Link = Dyn().GetString(u"Link");
  // With a null `used` the call only refreshes the link object from the store.
  if (used) mLink->UseMedia(*used);
}

void claItemLinkShape::Event_CalculateMinMax() {
  MinWidth = 1;
  MinHeight = 1;
}

QImage claItemLinkShape::picToolIconLinkShape() {
  // Read from disk once, on the first call; if that fails the image stays null and the canvas
  // shows the figure alone.
  static const QImage icon(Host().DataFolder().filePath(QStringLiteral("pictures/picToolIconLinkShape.png")));
  return icon;
}

void claItemLinkShape::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) {
  // The fourth value counts transparency, not opacity: 153 of 255 is 60 % see-through.
  g.ForeColor = claColor(0, 0, 255, 153);  // 40 % opaque
  switch (Dyn().GetInt(u"Shape")) {
    case Circle: {
      // The circle takes the shorter side and is centred: a 200 by 100 box gives a diameter of
      // 100, starting 50 from the left.
      const qint64 side = std::min(w, h);
      g.FillOval(x + qint64(double(w - side) / 2.0), y + qint64(double(h - side) / 2.0), side, side);
      break;
    }
    case Triangle: {
      // The leading 0 is filler before the three x, y pairs: top middle, bottom right, bottom
      // left.
      std::vector<qint64> points{0, x + qint64(double(w) / 2.0), y, x + w, y + h, x, y + h};
      g.FillPolygon(points);
      break;
    }
    case Rectangle: g.FillRect(x, y, w, h); break;
    // An unknown shape gets no fill, but the icon below is still drawn.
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
  // The row only borrows this pointer; the item keeps ownership.
  link.linkObject = mLink.get();
  link.checkboxKey = QStringLiteral("UseShapeAsLink");
  section->Append(std::move(link));
}

namespace {
// What the link areas of a run share: the pixel, once it is in place, and its address from the
// page asked last (a page's areas follow one another).
struct LinkAreaMemo {
  QString pixel;
  // The page file and path style for which `address` was worked out; a change in either makes it
  // stale.
  QString from;
  bool absolute = false;
  QString address;
  // The block of the size met last: link areas of one size hand the registry one string.
  qint64 width = -1, height = -1;
  // Null until the first area is exported, which tells "nothing kept yet" from a kept size.
  QString css;
};

LinkAreaMemo& MemoOf(claCreateWebsite& website) { return website.RunCache.Memo<LinkAreaMemo>(); }
}  // namespace

// The first call in a run writes the file and notes its path; later calls return the noted path at
// once.
QString claItemLinkShape::RequirePixel(claCreateWebsite& website) {
  LinkAreaMemo& memo = MemoOf(website);
  if (!memo.pixel.isNull()) return memo.pixel;
  // Asked by every link area of the site: the name is made without asking the file system.
  const QString path = website.GetSupportFolder() + QStringLiteral("/pixel.png");
  // The absolute form serves only as the key for writing once; the path returned keeps the form
  // the support folder gave it.
  const QString absolute = QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QFileInfo(path).absoluteFilePath();
  // The PNG is encoded once and reused by later runs in the same process.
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
  website.WrittenFiles.Once(absolute, [&] {
    claSiteFileSync::WriteWhenChanged(path, bytes, QDateTime());
    return true;
  });
  // Noted only after the write step has returned, so an exception there leaves the memo empty and
  // the next area tries again.
  return memo.pixel = path;
}

// The order matters for the output: the link address comes first because both map and anchor need
// it, then the map, then the image that refers to it. Without a link the plain image is still
// written, so the area keeps its place on the page.
void claItemLinkShape::Event_Export(claHtmlFile& file, claCreateWebsite& website, qint64 width, qint64 height) {
  const claDynamicVariables& d = Dyn();
  // Negative sizes are raised to 0, which also keeps them from matching the memo's initial -1.
  const qint64 w = std::max<qint64>(0, width), h = std::max<qint64>(0, height);
  const qint64 itemId = d.GetInt(u"Id");
  const StringUtils::Digits id(itemId);
  const bool linked = d.GetBool(u"UseShapeAsLink");
  const qint64 figure = d.GetInt(u"Shape");
  QString address, params;
  if (linked) {
    claLink::Address link = mLink->StoredAddress(d.Value(u"Link"), file, website);
    address = std::move(link.address);
    params = std::move(link.params);
  }

  // A circle or triangle without a link makes nothing clickable, so it has no map: a map area
  // would lead wherever the link object last pointed.
  const bool map = linked && (figure == Circle || figure == Triangle);
  if (map) {
    // The map and its one area in one go.
    if (figure == Circle) {
      // Centre and radius are rounded half up. For 200 by 101 the side is 101, so x = 50.5 + 49.5
      // = 100, y = 50.5 becomes 51 and the radius 50.5 becomes 51.
      const double side = double(std::min(w, h));
      const auto round = [](double v) { return StringUtils::Digits(qint64(std::floor(v + 0.5))); };
      const StringUtils::Digits x = round(side / 2.0 + (double(w) - side) / 2.0),
                                y = round(side / 2.0 + (double(h) - side) / 2.0),
                                r = round(side / 2.0);
      file.WritePieces({u"<map name=\"imageMap"_html, id.View(), u"\"><area shape=\"circle\" coords=\""_html, x.View(),
                        u","_html, y.View(), u","_html, r.View(), u"\" href=\""_html, address, u"\""_html, params,
                        u" alt=\"\"></map>"_html});
    } else {
      // The same corners as on the canvas, counted from the image's own corner. The half is a
      // whole-number division: 101 by 60 gives 50,0,101,60,0,60.
      const StringUtils::Digits half(w / 2), right(w), bottom(h);
      file.WritePieces({u"<map name=\"imageMap"_html, id.View(), u"\"><area shape=\"poly\" coords=\""_html, half.View(),
                        u",0,"_html, right.View(), u","_html, bottom.View(), u",0,"_html, bottom.View(),
                        u"\" href=\""_html, address, u"\""_html, params, u" alt=\"\"></map>"_html});
    }
  }

  const QString pixel = RequirePixel(website);
  LinkAreaMemo& memo = MemoOf(website);
  // Only the last size is kept, so a row of equal areas shares one string, while alternating sizes
  // build it anew each time.
  if (memo.css.isNull() || memo.width != w || memo.height != h) {
    QString css;
    {
      // The inner block ends the writer, which refers to `css`, before that string is moved into
      // the memo.
      StringUtils::PieceWriter line(css);
      line.Put(u"width:");
      line.PutNumber(w);
      line.Put(u"px;\nheight:");
      line.PutNumber(h);
      line.Put(u"px;\nborder-width:0;");
    }
    memo.css = std::move(css);
    memo.width = w;
    memo.height = h;
  }
  // `wrap` and `map` are never both true; when neither holds, as for an unlinked area, the image
  // stands alone.
  const bool wrap = linked && figure == Rectangle;
  const bool absolute = file.Page && file.Page->Dyn().GetBool(u"UseAbsolutePaths");
  const QString& from = file.File->OutputFile();
  // A relative address depends on the page's output file, so it is worked out again whenever that
  // file or the absolute setting differs from the last area's.
  if (memo.address.isNull() || memo.absolute != absolute || memo.from != from) {
    memo.address = claCreateWebsite::GetHtmlAddressString(website.GetPathToFile(from, pixel, absolute, true));
    memo.from = from;
    memo.absolute = absolute;
  }
  // The returned class name ties the image to its size; without it the picture would show as a
  // single pixel.
  const QString cls = website.Style->AddStyle(itemId, QStringLiteral("linkShape"), memo.css);
  // The image, in its link or pointing at its map.
  if (wrap)
    file.WritePieces({u"<a href=\""_html, address, u"\""_html, params, u"><img src=\""_html, memo.address,
                      u"\" alt=\"\" class=\""_html, cls, u"\"/></a>"_html});
  else if (map)
    file.WritePieces({u"<img src=\""_html, memo.address, u"\" alt=\"\" class=\""_html, cls,
                      u"\" usemap=\"#imageMap"_html, id.View(), u"\"/>"_html});
  else
    file.WritePieces({u"<img src=\""_html, memo.address, u"\" alt=\"\" class=\""_html, cls, u"\"/>"_html});
}
