#include "claTools.h"

#include "Multilingual.h"
#include "claCanvasView.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claBuiltInPicture.h"
#include "claException.h"
#include "claGraphics.h"
#include "claGraphicsLibrary.h"
#include "claHost.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claToolPicture.h"

#include <QHash>
#include <QMimeData>
#include <QMutex>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr qint64 kAreaHeight = 500;
constexpr qint64 kThumbnailSide = 68;

QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// Entry base and drag start

claProject* claTool::EditorProject() const {
  claPage* page = Parent ? Parent->Page() : nullptr;
  return page ? page->Project() : nullptr;
}

claPage* claTools::Page() const { return Editor ? Editor->Page() : nullptr; }

claToolDrag claTool::PrepareDrag(QPoint at, bool withPicture) {
  Event_SetSize();
  claToolDrag drag;
  // Centred on the pointer; halves are cut toward zero, as the drop target centres the object.
  drag.rect = QRect(int(std::trunc(at.x() - Width * 0.5)), int(std::trunc(at.y() - Height * 0.5)), int(Width),
                    int(Height));
  std::any object = MakeObject();
  // An entry that made nothing starts no drag: a drag without an object would only end in a drop
  // that inserts nothing.
  if (!object.has_value()) return drag;
  QImage picture = DragPic;
  if (picture.isNull() && withPicture) {
    if (const auto* item = std::any_cast<claParkedItem>(&object); item && *item && **item) {
      // The item draws itself at the drag size, with the palette's project for its fonts and media.
      claProject* project = EditorProject();
      if (!project) throw claNilObjectException(QStringLiteral("claTool: the palette shows no document"));
      (**item)->CallSetBase(project);
      picture = QImage(int(std::max<qint64>(1, Width)), int(std::max<qint64>(1, Height)),
                       QImage::Format_ARGB32_Premultiplied);
      picture.fill(Qt::transparent);
      {
        QPainter painter(&picture);
        claGraphics g(painter, 1.0);
        (**item)->CallUpdate(g, 0, 0, picture.width(), picture.height(), true);
      }
    }
  }
  drag.picture = picture;
  drag.data = std::make_unique<QMimeData>();
  drag.key = Host().DragItem().AddItem(std::move(object));
  claDragItemStore::AddKey(*drag.data, drag.key);
  claDragItemStore::SetDropSize(*drag.data, Width, Height);
  return drag;
}

// ---------------------------------------------------------------------------------------------
// Area entries

claToolPageArea::claToolPageArea(claPageArea* templateArea) : mTemplate(templateArea) {
  if (!mTemplate) {
    Icon = claToolPicture(QStringLiteral("picToolIconArea"));
    HelpTag = Text("AreaToolPageArea");
    return;
  }
  HelpTag = mTemplate->Dyn().GetString(u"Name");
  RenderTemplate();
}

claToolPageArea::claToolPageArea(const char* icon, const char* helpKey) {
  Icon = claToolPicture(QString::fromLatin1(icon));
  HelpTag = Text(helpKey);
}

QSize claToolPageArea::ThumbnailSize(qint64 width, qint64 height) {
  double w = double(width), h = double(height);
  if (w > kThumbnailSide) {
    w = kThumbnailSide;
    h = std::trunc(std::max(1.0, double(kThumbnailSide) / double(width) * double(height)));
  }
  if (h > kThumbnailSide) {
    w = std::trunc(std::max(1.0, double(kThumbnailSide) / h * w));
    h = kThumbnailSide;
  }
  return QSize(int(w), int(h));
}

namespace {
// Template pictures by template, with what they were drawn from: the palette is rebuilt on every
// selection change, and only a template that changed since is drawn again.
struct TemplatePicture {
  QString stamp;
  QImage drag;
  QImage icon;
  qint64 width = 0;
  qint64 height = 0;
  std::array<qint64, 4> content{};
};
QMutex gTemplateMutex;
QHash<const claPageArea*, TemplatePicture> gTemplatePictures;
qint64 gTemplateRenders = 0;

// Everything the template's picture depends on: the template's and its chain end's records and
// the latest change of either or of their items.
QString TemplateStamp(claPageArea& t, claPageArea& r) {
  return QString::number(quintptr(&r)) + u' ' + QString::number(t.Dyn().Generation()) + u' ' +
         QString::number(r.Dyn().Generation()) + u' ' + QString::number(t.GetModificationDate().seconds, 'g', 17) +
         u' ' + QString::number(t.GetAreaHeight()) + u' ' + QString::number(t.Dyn().GetInt(u"Id"));
}
}  // namespace

qint64 claToolPageArea::TemplateRenderCount() {
  QMutexLocker lock(&gTemplateMutex);
  return gTemplateRenders;
}

void claToolPageArea::RenderTemplate() {
  claPageArea& t = *mTemplate;
  claPageArea& r = *t.GetTemplateArea();  // geometry and background; the content is t's own
  const QString stamp = TemplateStamp(t, r);
  {
    QMutexLocker lock(&gTemplateMutex);
    auto it = gTemplatePictures.constFind(&t);
    if (it != gTemplatePictures.cend() && it->stamp == stamp) {
      t.DrawX = t.DrawY = 0;
      t.DrawWidth = it->width;
      t.DrawHeight = it->height;
      t.DrawContentX = it->content[0];
      t.DrawContentY = it->content[1];
      t.DrawContentWidth = it->content[2];
      t.DrawContentHeight = it->content[3];
      Width = it->width;
      Height = it->height;
      DragPic = it->drag;
      Icon = it->icon;
      return;
    }
  }
  const claDynamicVariables& d = r.Dyn();
  t.DrawX = 0;
  t.DrawY = 0;
  t.DrawWidth = d.GetInt(u"Width");
  t.DrawHeight = std::max(d.GetInt(u"Height"), t.GetAreaHeight());
  t.DrawContentWidth =
      t.DrawWidth - (d.GetInt(u"MarginLeft") + d.GetInt(u"BorderLeftWidth") + d.GetInt(u"BorderRightWidth") +
                     d.GetInt(u"MarginRight"));
  t.DrawContentHeight =
      t.DrawHeight - (d.GetInt(u"MarginTop") + d.GetInt(u"BorderTopWidth") + d.GetInt(u"BorderBottomWidth") +
                      d.GetInt(u"MarginBottom"));
  t.DrawContentX = t.DrawX + d.GetInt(u"MarginLeft") + d.GetInt(u"BorderLeftWidth");
  t.DrawContentY = t.DrawY + d.GetInt(u"MarginTop") + d.GetInt(u"BorderTopWidth");
  Width = t.DrawWidth;
  Height = t.DrawHeight;
  // A template too large to draw keeps its size for the drop but drags a bounded picture.
  const int pw = int(std::clamp<qint64>(Width, 1, 32000));
  const int ph = int(std::clamp<qint64>(Height, 1, 32000));
  DragPic = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
  DragPic.fill(Qt::transparent);
  {
    QPainter painter(&DragPic);
    // Where the template is transparent, a checkerboard shows through.
    const QImage tile = claToolPicture(QStringLiteral("picTransparentBackground"));
    if (!tile.isNull() && tile.width() > 0 && tile.height() > 0)
      for (qint64 x = 0; x <= Width && x < pw; x += tile.width())
        for (qint64 y = 0; y <= Height && y < ph; y += tile.height()) painter.drawImage(int(x), int(y), tile);
    claGraphics g(painter, 1.0);
    r.UpdateBack(g, 0, 0, t.DrawWidth, t.DrawHeight, true);
    t.Update(g, t.DrawContentX, t.DrawContentY, t.DrawContentWidth, t.DrawContentHeight, true);
  }
  const QSize thumb = ThumbnailSize(Width, Height);
  Icon = QImage();
  if (thumb.width() >= 1 && thumb.height() >= 1)
    Icon = claGraphicsLibrary().ResizePicture(DragPic, thumb.width(), thumb.height(), 0, 0, 0, 0, 0);
  QMutexLocker lock(&gTemplateMutex);
  ++gTemplateRenders;
  // Templates of closed projects leave their pictures behind; a bound keeps that from growing.
  if (gTemplatePictures.size() > 512) gTemplatePictures.clear();
  gTemplatePictures.insert(&t, TemplatePicture{stamp, DragPic, Icon, Width, Height,
                                               {t.DrawContentX, t.DrawContentY, t.DrawContentWidth,
                                                t.DrawContentHeight}});
}

void claToolPageArea::Event_SetSize() {
  if (mTemplate) return;  // a template keeps its own size
  // A new area is as wide as the page it goes into; an entry outside a palette keeps its size.
  claPage* page = Parent ? Parent->Page() : nullptr;
  if (!page) return;
  Width = page->Dyn().GetInt(u"Width");
  Height = kAreaHeight;
}

std::unique_ptr<claPageArea> claToolPageArea::NewArea() {
  return std::make_unique<claPageArea>(nullptr, nullptr, 0, QString());
}

std::any claToolPageArea::Park(std::unique_ptr<claPageArea> area) {
  return std::make_shared<std::unique_ptr<claPageArea>>(std::move(area));
}

QImage claToolPageArea::WhiteDragPicture() const {
  QImage picture(int(std::clamp<qint64>(Width, 1, 32000)), int(std::clamp<qint64>(Height, 1, 32000)),
                 QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::white);
  return picture;
}

std::any claToolPageArea::MakeObject() {
  auto area = NewArea();
  if (mTemplate) area->Dyn().Assign(u"TemplateArea", mTemplate->Dyn().GetInt(u"Id"));
  else DragPic = WhiteDragPicture();
  return Park(std::move(area));
}

claToolPageAreaMultiSpace::claToolPageAreaMultiSpace()
    : claToolPageArea("picToolIconAreaMultiSpace", "MultiSpaceToolMultiSpace") {}

std::any claToolPageAreaMultiSpace::MakeObject() {
  // The arrows at the size the exported buttons will have: double-resolution pictures at half.
  claProject* project = EditorProject();
  const double s = project && project->IsRetina() ? 2.0 : 1.0;
  auto area = NewArea();
  area->Dyn().Assign(u"MultiSpace", true);
  DragPic = WhiteDragPicture();
  QPainter painter(&DragPic);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage back = claPageArea::picMultiSpaceBack();
  const QImage forward = claPageArea::picMultiSpaceForward();
  const double bw = back.width() / s, bh = back.height() / s;
  const double fw = forward.width() / s, fh = forward.height() / s;
  painter.drawImage(QRectF(10, (double(Height) - bh) * 0.5, bw, bh), back);
  painter.drawImage(QRectF(double(Width) - 10 - fw, (double(Height) - fh) * 0.5, fw, fh), forward);
  return Park(std::move(area));
}

claToolPageAreaMarked::claToolPageAreaMarked(const char* icon, const char* helpKey, const char16_t* marker,
                                             std::vector<const char16_t*> keys)
    : claToolPageArea(icon, helpKey), mMarker(marker), mKeys(std::move(keys)) {}

std::any claToolPageAreaMarked::MakeObject() {
  auto area = NewArea();
  for (const char16_t* key : mKeys) area->Dyn().Assign(key, true);
  DragPic = WhiteDragPicture();
  const QImage marker = claBuiltInPicture(mMarker);
  QPainter painter(&DragPic);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double w = marker.width() * 0.5, h = marker.height() * 0.5;
  painter.drawImage(QRectF((double(Width) - w) * 0.5, (double(Height) - h) * 0.5, w, h), marker);
  return Park(std::move(area));
}

claToolPageAreaBlog::claToolPageAreaBlog()
    : claToolPageAreaMarked("picToolIconBlog", "BlogToolBlog", u"picBlogIcon.png", {u"Blog"}) {}

claToolPageAreaNewsletter::claToolPageAreaNewsletter()
    : claToolPageAreaMarked("picToolIconNewsletter", "BlogToolNewsletter", u"picBlogIcon.png",
                            {u"Blog", u"BlogHasNewsletter"}) {}

claToolPageAreaGuestbook::claToolPageAreaGuestbook()
    : claToolPageAreaMarked("picToolIconGuestbook", "GuestbookToolGuestbook", u"picGuestbookIcon.png",
                            {u"Guestbook"}) {}
