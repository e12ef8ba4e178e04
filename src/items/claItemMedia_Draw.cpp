// The audio and video item on the canvas: poster or preview, the placeholder, the controller bar
// and the smallest size the bar allows.
#include "claItemMedia.h"

#include "claDynamicVariables.h"
#include "claGraphics.h"
#include "claMedia.h"
#include "claProject.h"
#include "claResources.h"

#include <QPainter>

namespace {
// The bundle pictures are double-resolution artwork, drawn at half their pixel size.
struct Bar {
  QImage left = claResources::Picture(u"picMediaControllerLeft");
  QImage middle = claResources::Picture(u"picMediaControllerMiddle");
  QImage right = claResources::Picture(u"picMediaControllerRight");
  // The bar is drawn and measured only as a whole: one missing picture makes both callers go on
  // without it.
  bool Usable() const { return !left.isNull() && !middle.isNull() && !right.isNull(); }
};

// The library's damaged-file icon is recognised by its cache key, which copies of a QImage share
// until one is modified. Comparing keys avoids comparing pixels.
bool Decoded(const QImage& picture) {
  return !picture.isNull() && picture.cacheKey() != claMedia::DamagedFileIcon().cacheKey();
}
}  // namespace

claItemMedia::Button claItemMedia::PlayButton() const {
  const claDynamicVariables& d = Dyn();
  const qint64 kind = d.GetInt(u"Type");
  // The "HasPlayButton" switch counts for a video only; an embedded video shows its button
  // whatever the switch says.
  if (kind == Audio || (kind == Video && !d.GetBool(u"HasPlayButton"))) return {};
  if (kind == Video && Base()) {
    const qint64 own = d.GetInt(u"PlayButtonId");
    // An own button that is absent or does not decode falls through to the bundle's picture.
    if (Base()->Media().HasEntry(own)) {
      const QImage picture = Base()->Media().GetPicture(own, 0, 0);
      if (Decoded(picture)) return {picture, false};
    }
  }
  return {claResources::Picture(kind == Video ? u"picVideoPlayButton" : u"picVideoPlayButtonYoutube"), true};
}

QImage claItemMedia::PosterFor(const QImage& poster, qint64 width, qint64 height) const {
  // Example with a built-in button 100 pixels wide on a 300 wide box: normally it takes 50 of 300
  // pixels, under retina 100 of 600. Both look the same on the page.
  const bool retina = Base() && Base()->IsRetina();
  const qint64 f = retina ? 2 : 1;
  const Button button = PlayButton();
  // Bundle buttons are double-resolution artwork; a custom one shows at its own pixel size.
  const double scale = button.builtIn && !retina ? 0.5 : 1.0;
  return GetPosterPicture(poster, width * f, height * f, button.picture, scale);
}

QImage claItemMedia::GetPosterPicture(const QImage& poster, qint64 width, qint64 height, const QImage& playButton,
                                      double buttonScale) {
  // At least 1, because a QImage without area is null and cannot be painted on; the upper limit
  // bounds the memory the canvas takes.
  const qint64 cw = std::clamp<qint64>(width, 1, 16000), ch = std::clamp<qint64>(height, 1, 16000);
  QImage canvas(int(cw), int(ch), QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  // Without a poster the result is the plain black canvas, with no play button.
  if (poster.isNull() || poster.width() < 1 || poster.height() < 1) return canvas;
  // Scale to cover, keeping the aspect ratio; the side that overflows is cropped evenly.
  qint64 w = poster.width(), h = poster.height();
  // Fits the width first, then enlarges if the height falls short. A 400 x 300 poster on a 200 x
  // 200 canvas becomes 200 x 150, then 266 x 200, and 33 pixels are cut off on either side.
  if (cw != w) {
    h = qint64(double(h) * (double(cw) / double(w)));
    w = cw;
  }
  if (h < ch) {
    // The height of a very flat poster can truncate to 0 above, so the divisor is held at 1 or
    // more.
    w = qint64(double(w) * (double(ch) / double(std::max<qint64>(h, 1))));
    h = ch;
  }
  QPainter p(&canvas);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF((cw - w) * 0.5, (ch - h) * 0.5, double(w), double(h)), poster,
              QRectF(0, 0, poster.width(), poster.height()));
  if (!playButton.isNull()) {
    const double bw = playButton.width() * buttonScale, bh = playButton.height() * buttonScale;
    p.drawImage(QRectF((cw - bw) * 0.5, (ch - bh) * 0.5, bw, bh), playButton,
                QRectF(0, 0, playButton.width(), playButton.height()));
  }
  return canvas;
}

void claItemMedia::Event_Update(claGraphics& g, qint64 x, qint64 y, qint64 w, qint64 h, bool) {
  const claDynamicVariables& d = Dyn();
  const qint64 kind = d.GetInt(u"Type");
  bool drewPicture = false;
  if (kind != Audio && w > 0 && h > 0) {
    QImage picture;
    // A video shows its poster only while "HasPoster" is on; an embedded video uses its preview
    // with no such switch.
    if (Base() && (kind != Video || d.GetBool(u"HasPoster"))) {
      const QImage source = Base()->Media().GetPicture(d.GetInt(kind == Video ? u"PosterId" : u"PreviewImage"), 0, 0);
      if (Decoded(source)) picture = PosterFor(source, w, h);
    }
    if (!picture.isNull()) {
      g.DrawPicture(picture, x, y, w, h, 0, 0, picture.width(), picture.height());
      drewPicture = true;
    } else {
      g.ForeColor = claColor(0, 0, 255, 128);
      g.FillRect(x, y, w, h);
      const QImage icon = claResources::Picture(u"picToolIconMedia");
      // The icon is drawn at half its pixel size but must fit the box at full size, so small items
      // show only the blue area.
      if (!icon.isNull() && icon.width() <= w && icon.height() <= h)
        g.DrawPicture(icon, x + qint64((w - icon.width() * 0.5) * 0.5), y + qint64((h - icon.height() * 0.5) * 0.5),
                      qint64(icon.width() * 0.5), qint64(icon.height() * 0.5), 0, 0, icon.width(), icon.height());
    }
  }
  // A drawn poster or preview hides the bar; it appears over the placeholder and for audio.
  if (!d.GetBool(u"HasController") || (drewPicture && kind != Audio)) return;
  const Bar bar;
  if (!bar.Usable()) return;
  // Audio has the bar at the top of the box, the other kinds at the bottom: a 60 pixel high
  // picture in a 200 high box starts at 170.
  const qint64 offset = kind == Audio ? 0 : qint64(h - bar.left.height() * 0.5);
  const qint64 lw = qint64(bar.left.width() * 0.5), rw = qint64(bar.right.width() * 0.5);
  g.DrawPicture(bar.left, x, y + offset, lw, qint64(bar.left.height() * 0.5), 0, 0, bar.left.width(), bar.left.height());
  // The middle piece stretches over what the ends leave free. With ends of 80 and 120 pixels on a
  // 300 wide box, it runs from 40 to 240.
  g.DrawPicture(bar.middle, x + lw, y + offset, qint64(w - bar.left.width() * 0.5 - bar.right.width() * 0.5),
                qint64(bar.middle.height() * 0.5), 0, 0, bar.middle.width(), bar.middle.height());
  g.DrawPicture(bar.right, x + qint64(w - bar.right.width() * 0.5), y + offset, rw, qint64(bar.right.height() * 0.5), 0,
                0, bar.right.width(), bar.right.height());
}

void claItemMedia::Event_CalculateMinMax() {
  MinWidth = MinHeight = 1;
  if (!Dyn().GetBool(u"HasController")) return;
  const Bar bar;
  if (!bar.Usable()) return;
  // Half the sum of the three pictures, so the middle piece keeps at least its natural width: 80,
  // 20 and 120 pixels give a minimum of 110.
  MinWidth = std::max<qint64>(1, qint64((bar.left.width() + bar.middle.width() + bar.right.width()) * 0.5));
  MinHeight = std::max<qint64>(1, qint64(bar.left.height() * 0.5));
}
