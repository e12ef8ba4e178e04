#pragma once

#include "claColor.h"
#include "claOutOfMemory.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;
class QPointF;
class QRectF;

class claGraphicsClip;

// Everything the page editor draws goes through this wrapper. Callers work in page units; the
// wrapper keeps a scale (device units per page unit) and an origin (the page point at the
// surface's corner) and turns every coordinate and size into device units in one place.
//
// Direct mode draws straight onto the painter it was given (or opened on a device). Buffered mode
// (second constructor, for one rotated or partly transparent item) draws into an off-screen
// picture at the display's resolution that grows when a picture falls outside it; DrawBuffer then
// lays it, turned about its centre and with the item's opacity, onto the page's wrapper.
//
// Pens hang inside: an outline lies within its rectangle (the same pixels a fill of it would
// reach), and a line's pen rectangle of PenWidth x PenHeight hangs right of and below each point
// of the line, so a 1-unit line at whole coordinates covers exactly one row or column of pixels.
// TextSize is in page units (pixels of the page at scale 1), not typographic points.
class claGraphics {
 public:
  // Direct, over the caller's painter, which must outlive the wrapper.
  claGraphics(QPainter& g, double scale);
  // Direct, over a device (an off-screen QImage, say) with a painter of the wrapper's own.
  claGraphics(QPaintDevice& device, double scale);
  // For one page item at (x, y) of width x height page units: buffered when the item is rotated
  // (rotation > 0) or not opaque (opacity < 100), else direct at scale 1 and origin 0 over g.
  claGraphics(QPainter& g, qint64 x, qint64 y, qint64 width, qint64 height, double scale, qint64 rotation,
              qint64 opacity);
  virtual ~claGraphics();
  claGraphics(const claGraphics&) = delete;
  claGraphics& operator=(const claGraphics&) = delete;

  // The surface drawn on: the caller's in direct mode, the buffer's in buffered mode. It changes
  // when the buffer grows, so take it afresh rather than keeping the reference.
  QPainter& g() const { return *mG; }

  // The off-screen picture of buffered mode; null in direct mode.
  const QImage* Buffer() const { return mBuffer.get(); }
  qint64 Rotaion() const { return mRotaion; }  // degrees that DrawBuffer turns the buffer
  qint64 Opacity() const { return mOpacity; }  // percent that DrawBuffer lays the buffer down with
  qint64 Left() const { return mLeft; }        // page x of the surface's column 0
  qint64 Top() const { return mTop; }          // page y of the surface's row 0

  // State that callers set directly and each operation applies just before it draws.
  claColor ForeColor;
  qint64 PenHeight = 1;
  qint64 PenWidth = 1;
  qint64 TextSize = 0;  // 0: the platform's default size
  QString TextFont;     // empty: the platform's default family
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  double Scal = 1.0;
  bool Strike = false;

  virtual void DrawBuffer(claGraphics& target);
  // points: element 0 unused, then x1, y1, x2, y2 ... in page units; they are turned into whole
  // device units in place, so the caller's array comes back changed.
  virtual void FillPolygon(std::vector<qint64>& points);
  virtual void FillRect(qint64 x, qint64 y, qint64 width, qint64 height);
  virtual void FillOval(qint64 x, qint64 y, qint64 width, qint64 height);
  // Draws the source rectangle (image pixels; a negative source width or height means the whole
  // image's) stretched to width x height page units (0 or less: the image's own size times Scal).
  virtual void DrawPicture(const QImage& image, qint64 x, qint64 y, qint64 width, qint64 height, qint64 sourceX,
                           qint64 sourceY, qint64 sourceWidth, qint64 sourceHeight);
  // Baseline at (x, y). wrapWidth 0 draws each paragraph on one line; otherwise lines wrap at
  // wrapWidth, or with condense are shortened to it.
  virtual void DrawString(const QString& text, qint64 x, qint64 y, qint64 wrapWidth = 0, bool condense = false);
  // The pen of lines is PenWidth x PenHeight device units, not scaled (outlines' pens are).
  virtual void DrawLine(qint64 x1, qint64 y1, qint64 x2, qint64 y2);
  virtual void DrawRect(qint64 x, qint64 y, qint64 width, qint64 height);
  virtual void FillRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64 arcWidth, qint64 arcHeight);
  virtual void DrawOval(qint64 x, qint64 y, qint64 width, qint64 height);
  virtual double StringWidth(const QString& text);
  virtual qint64 TextHeight();
  virtual void DrawRoundRect(qint64 x, qint64 y, qint64 width, qint64 height, qint64 arcWidth, qint64 arcHeight);
  virtual qint64 Height();
  virtual claGraphicsClip Clip(qint64 x, qint64 y, qint64 width, qint64 height);
  virtual qint64 TextAscent();
  virtual double StringHeight(const QString& text, qint64 wrapWidth);

  // `work`, a call into Qt's font code (resolving a font, measuring, shaping or drawing text): every
  // such call of the program goes through here, the wrapper's own and those that measure text
  // without one. It is asked only with room for the font libraries, which crash when an allocation
  // fails inside them, and never again once a library ran out: memory that ran short ends the
  // caller's job as such (claOutOfMemory::IntoFonts).
  template <typename Work>
  static decltype(auto) Fonts(Work&& work) {
    return claOutOfMemory::IntoFonts(std::forward<Work>(work));
  }

 private:
  double DeviceX(qint64 x) const { return Scal * (double(x) - double(mLeft)); }
  double DeviceY(qint64 y) const { return Scal * (double(y) - double(mTop)); }
  QRectF DeviceRect(qint64 x, qint64 y, qint64 width, qint64 height) const;
  void PrepareFont();
  // One line of text at a device point, in the prepared font and the painter's pen.
  void DrawTextLine(const QPointF& at, const QString& text);
  // The metrics of the font PrepareFont set.
  const QFontMetricsF& Metrics() const { return *mMetrics; }
  double DeviceDpi() const;
  double FontPixelSize() const;  // the surface font's size in device pixels
  QStringList LayoutLines(const QString& text, double wrapWidth, bool condense) const;
  void FillLineSweep(double x1, double y1, double x2, double y2, double penWidth, double penHeight);
  void SetBufferSize(qint64 x1, qint64 x2, qint64 y1, qint64 y2);
  static std::unique_ptr<QImage> NewTransparentPicture(qint64 width, qint64 height);
  void BeginBufferPainter();

  QPainter* mG;                            // the current surface; never null
  std::unique_ptr<QPainter> mOwnPainter;   // direct mode over a device
  std::unique_ptr<QImage> mBuffer;         // declared before its painter, which must end first
  std::unique_ptr<QPainter> mBufferPainter;
  qint64 mRotaion = 0;
  qint64 mOpacity = 0;
  qint64 mTop = 0;
  qint64 mLeft = 0;

  // What PrepareFont last put on the surface. Text is drawn in many small pieces, and building the
  // same font and its metrics again for each piece costs more than drawing it; the copy tells
  // whether someone has since given the painter another font.
  struct FontRequest {
    QString family;
    bool bold = false, italic = false, underline = false;
    float size = 0;
    double dpi = 0;
    bool operator==(const FontRequest&) const = default;
  };
  FontRequest mFontRequest;
  QFont mPreparedFont;
  std::optional<QFontMetricsF> mMetrics;
  // Each font set up so far with its metrics and its shaped pieces of text: a rich text draws word by
  // word, alternating between a few fonts, and its words recur. An empty entry marks a piece that
  // takes the general path.
  struct ShapedText {
    FontRequest request;
    QFont font;
    QFontMetricsF metrics;
    QHash<QString, std::optional<QGlyphRun>> runs;
  };
  std::vector<std::unique_ptr<ShapedText>> mShaped;
  ShapedText* mShapedNow = nullptr;  // of the prepared font
};
