/*
 * Paints a background from back to front: colour, then picture, then the video's poster or a
 * placeholder. Update reads the settings from the store at each call, so a change shows at the
 * next paint; only the tile block is cached, and CreateBuffer rebuilds it when the picture or the
 * repeat mode differs. Picture and poster go through a clipped surface whose origin is the
 * rectangle's corner, while colour and placeholder go straight to the caller's graphics in page
 * units. A fixed picture is placed by the canvas size, which an installed function supplies under
 * a mutex.
 */
#include "claHost.h"
#include "claBackground.h"
#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claGraphicsClip.h"
#include "claMedia.h"
#include "claProject.h"

#include <QPainter>
#include <cmath>
#include <mutex>
#include <optional>

namespace {
constexpr qint64 kRulerBand = 16;
// Upper limit, in picture pixels, up to which small pictures are repeated into one block, so that
// tiling needs fewer draw calls.
constexpr qint64 kTileBlock = 100;
const claColor kVideoPlaceholder(0, 0, 255, 128);

// Cuts toward zero, not down: -2.7 becomes -2. Origins here are often negative.
qint64 Trunc(double v) { return static_cast<qint64>(v); }

std::mutex gCanvasMutex;
claBackground::CanvasSizeSource gCanvasSize;

// The source runs while the lock is held, so it must not call SetCanvasSizeSource or
// HasCanvasSizeSource itself. The default QSize is invalid, which tells Update that there is no
// canvas to measure from.
QSize CanvasSize(claProject* project) {
  std::lock_guard lock(gCanvasMutex);
  return gCanvasSize ? gCanvasSize(project) : QSize();
}
}  // namespace

void claBackground::SetCanvasSizeSource(CanvasSizeSource source) {
  std::lock_guard lock(gCanvasMutex);
  gCanvasSize = std::move(source);
}

bool claBackground::HasCanvasSizeSource() {
  std::lock_guard lock(gCanvasMutex);
  return static_cast<bool>(gCanvasSize);
}

// Loaded at the first call and kept. A file that fails to load is remembered as a null image and
// not tried again; Update then leaves the icon out.
QImage claBackground::picToolIconMedia() {
  static const QImage icon = [] {
    QImage image(Host().DataFolder().filePath(QStringLiteral("pictures/picToolIconMedia.png")));
    return image.isNull() ? QImage() : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }();
  return icon;
}

// The picture must not be null, which Update checks first: with a width or height of 0 the loops
// below would never advance.
void claBackground::CreateBuffer(const QImage& picture, qint64 mode) {
  const qint64 W = picture.width(), H = picture.height();
  qint64 bw = W, bh = H;
  // Largest whole multiple of size that fits into kTileBlock, but at least size itself: 30 gives 3
  // * 30 = 90, while 150 gives 0 and so stays 150.
  const auto block = [](qint64 size) {
    return Trunc(std::max(double(size) * std::floor(double(kTileBlock) / double(size)), double(size)));
  };
  if (mode == 1 || mode == 2) bw = block(W);
  if (mode == 1 || mode == 3) bh = block(H);
  // An alpha channel keeps the picture's transparent parts transparent in the block.
  Buffer = QImage(int(bw), int(bh), QImage::Format_ARGB32_Premultiplied);
  Buffer.fill(Qt::transparent);
  {
    QPainter p(&Buffer);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The last pass of each loop starts at the block's edge and paints nothing: with W = 30 and bw
    // = 90, X runs 0, 30, 60, 90.
    for (qint64 X = 0; X <= bw; X += W)
      for (qint64 Y = 0; Y <= bh; Y += H) p.drawImage(QPoint(int(X), int(Y)), picture);
  }
  // Assigning a QImage shares its data and keeps its cacheKey. A deep copy would have a new key,
  // and Update would rebuild the block at every paint.
  BufferedPic = picture;
  BufferedRepeat = mode;
}

void claBackground::Update(claGraphics& g, qint64 x, qint64 y, qint64 width, qint64 height, qint64 dx, qint64 dy) {
  claDynamicVariables& d = *Dyn();
  if (d.GetBool(KeyOf(u"HasBackgroundColor"))) {
    g.ForeColor = d.GetColor(KeyOf(u"BackgroundColor"));
    g.FillRect(x, y, width, height);
  }
  const bool hasImage = d.GetBool(KeyOf(u"HasBackgroundImage"));
  const bool hasVideo = mAllowVideoBackground && d.GetBool(KeyOf(u"BackgroundHasVideo"));
  if (!hasImage && !hasVideo) return;

  claMedia* media = Base() ? &Base()->Media() : nullptr;
  // The clipped surface: origin at (x, y), nothing drawn outside the rectangle. It shares g's
  // painter, so it must be gone before anything is drawn through g again.
  std::optional<claGraphicsClip> clip(g.Clip(x, y, width, height));
  // Declared after clip, so that an early return destroys it before the surface it draws on.
  std::optional<claGraphics> cg;
  cg.emplace(clip->Surface(), g.Scal);

  if (hasImage && media) {
    const qint64 key = d.GetInt(KeyOf(u"BackgroundImage"));
    const QImage picture = media->GetPicture(key, 0, 0);
    if (!picture.isNull()) {
      double s = 1.0;
      // Page units per picture pixel: at 0.5 a picture 200 pixels wide takes 100 units.
      if (Base()->IsRetina() || media->GetType(key) == u"svg") s = 0.5;
      const qint64 mode = d.GetInt(KeyOf(u"BackgroundImageRepeat"));
      const bool fixed = (IsPageBackground && mode == 4) || d.GetBool(KeyOf(u"BackgroundImageAttachmentFixed"));
      const QString posH = d.GetString(KeyOf(u"BackgroundImagePositionHorizontal"));
      const QString posV = d.GetString(KeyOf(u"BackgroundImagePositionVertical"));

      // In surface coordinates the picture's anchor lies dx, dy before the origin. These values
      // also stand for a fixed picture when no valid canvas size is known.
      qint64 ox = -dx, oy = -dy, rw = width, rh = height;
      if (fixed) {
        if (const QSize canvas = CanvasSize(Base()); canvas.isValid()) {
          // The fixed area begins kRulerBand into the canvas; subtracting x and y turns that into
          // surface coordinates.
          ox = kRulerBand - x;
          oy = kRulerBand - y;
          rw = canvas.width() - kRulerBand;
          rh = canvas.height() - kRulerBand;
        }
      }

      if (mode >= 0 && mode <= 3) {
        if (picture.cacheKey() != BufferedPic.cacheKey() || mode != BufferedRepeat) CreateBuffer(picture, mode);
        const double tw = double(Buffer.width()) * s, th = double(Buffer.height()) * s;
        // Offset of a block of size t in a range r that starts at o. With o = -20, r = 300, t =
        // 100, centre gives 80 and the end gives 180.
        const auto place = [](const QString& pos, const char16_t* start, const char16_t* end, qint64 o, qint64 r,
                              double t) -> qint64 {
          if (pos == QStringView(start)) return o;
          if (pos == u"center") return Trunc((double(r) - t) * 0.5 + double(o));
          if (pos == QStringView(end)) return Trunc(double(o + r) - t);
          return 0;
        };
        const qint64 px = place(posH, u"left", u"right", ox, rw, tw);
        const qint64 py = place(posV, u"top", u"bottom", oy, rh, th);
        // Tile phase in 32 bits, as the drawing arithmetic has always had it.
        const qint32 tiw = qint32(Trunc(tw)), tih = qint32(Trunc(th));
        // Moves the first tile to before the surface's origin while keeping it in step with px.
        // For px = 250 and tw = 90, mx is 70 and startX is -20, so tiles fall at -20, 70, 160 and
        // 250. The remainder keeps the sign of px, so a negative px also starts before 0.
        const qint32 mx = tiw == 0 ? 0 : qint32(px) % tiw;
        const qint32 my = tih == 0 ? 0 : qint32(py) % tih;
        const qint64 startX = Trunc(double(mx) - tw), startY = Trunc(double(my) - th);
        const qint64 dw = Trunc(tw), dh = Trunc(th);
        const auto tile = [&](qint64 X, qint64 Y) { cg->DrawPicture(Buffer, X, Y, dw, dh, 0, 0, Buffer.width(), Buffer.height()); };
        // A block narrower than one unit would never move the loops on.
        const bool canTile = dw >= 1 && dh >= 1;
        if (mode == 0) {
          cg->DrawPicture(Buffer, px, py, dw, dh, 0, 0, -1, -1);
        } else if (mode == 1 && canTile) {
          for (qint64 X = startX; X <= ox + rw; X = Trunc(double(X) + tw))
            for (qint64 Y = startY; Y <= oy + rh; Y = Trunc(double(Y) + th)) tile(X, Y);
        } else if (mode == 2 && canTile) {
          for (qint64 X = startX; X <= ox + rw; X = Trunc(double(X) + tw)) tile(X, py);
        } else if (mode == 3 && canTile) {
          for (qint64 Y = startY; Y <= oy + rh; Y = Trunc(double(Y) + th)) tile(px, Y);
        }
      } else if (mode == 4 && rw > 0 && rh > 0) {
        // Fills the area by cropping the picture, not by overflowing it; s plays no part. A 400 x
        // 200 picture in a 100 x 100 area has k = 2, so srcW is 200 and centring gives srcX = 100.
        // Just the cropped axis follows its position setting.
        const double ratio = double(rw) / double(rh);
        const qint64 pw = picture.width(), ph = picture.height();
        qint64 srcX = 0, srcY = 0, srcW, srcH;
        if (double(pw) / double(ph) > ratio) {
          const double k = double(ph) / double(rh);
          srcH = ph;
          srcW = Trunc(double(rw) * k);
          if (posH == u"center") srcX = Trunc(double(pw - srcW) * 0.5);
          else if (posH == u"right") srcX = pw - srcW;
        } else {
          const double k = double(pw) / double(rw);
          srcW = pw;
          srcH = Trunc(double(rh) * k);
          if (posV == u"center") srcY = Trunc(double(ph - srcH) * 0.5);
          else if (posV == u"bottom") srcY = ph - srcH;
        }
        cg->DrawPicture(picture, ox, oy, rw, rh, srcX, srcY, srcW, srcH);
      }
    }
  }

  if (!hasVideo) return;
  QImage poster;
  if (media && d.GetBool(KeyOf(u"BackgroundVideoHasPoster")))
    poster = media->GetPicture(d.GetInt(KeyOf(u"BackgroundVideoPosterId")), 0, 0);
  if (!poster.isNull()) {
    // Covers the rectangle, centred; position and repeat do not apply to a poster.
    const qint64 pw = poster.width(), ph = poster.height();
    qint64 dw = pw, dh = ph;
    // Fits the width first, then enlarges if the height falls short: a 400 x 200 poster in 200 x
    // 300 becomes 200 x 100, then 600 x 300, drawn from -200. The minimum of 1 keeps dh from being
    // a zero divisor for very flat posters.
    if (width != pw) {
      dw = width;
      dh = std::max<qint64>(1, Trunc(double(width) / double(pw) * double(ph)));
    }
    if (dh < height) {
      dw = Trunc(double(dw) * (double(height) / double(dh)));
      dh = height;
    }
    cg->DrawPicture(poster, Trunc(double(width - dw) * 0.5), Trunc(double(height - dh) * 0.5), dw, dh, 0, 0, -1, -1);
    return;
  }
  // The graphics object goes before the surface it uses. From here on coordinates include x and y
  // again.
  cg.reset();
  clip.reset();
  g.ForeColor = kVideoPlaceholder;
  g.FillRect(x, y, width, height);
  const QImage icon = picToolIconMedia();
  if (icon.isNull()) return;
  const qint64 iw = icon.width(), ih = icon.height();
  // The icon is drawn at half its pixel size, but only where its full size would fit: a 64 pixel
  // icon needs 64 units and covers 32.
  if (width >= iw && height >= ih)
    g.DrawPicture(icon, Trunc((double(width) - double(iw) * 0.5) * 0.5 + double(x)),
                  Trunc((double(height) - double(ih) * 0.5) * 0.5 + double(y)), Trunc(double(iw) * 0.5),
                  Trunc(double(ih) * 0.5), 0, 0, -1, -1);
}
