#pragma once

#include <QColor>
#include <QtGlobal>

// A colour of the model: red, green, blue and a *transparency* byte (0 opaque, 255 fully
// transparent), packed as transparency << 24 | red << 16 | green << 8 | blue. Qt's alpha is an
// opacity, so conversions to QColor go through ToQColor/FromQColor and nowhere else.
struct claColor {
  quint32 packed = 0;

  constexpr claColor() = default;
  constexpr explicit claColor(quint32 p) : packed(p) {}
  constexpr claColor(int r, int g, int b, int transparency = 0)
      : packed((quint32(transparency & 0xFF) << 24) | (quint32(r & 0xFF) << 16) | (quint32(g & 0xFF) << 8) |
               quint32(b & 0xFF)) {}

  constexpr int Red() const { return (packed >> 16) & 0xFF; }
  constexpr int Green() const { return (packed >> 8) & 0xFF; }
  constexpr int Blue() const { return packed & 0xFF; }
  constexpr int Alpha() const { return (packed >> 24) & 0xFF; }  // the transparency
  constexpr bool IsOpaque() const { return Alpha() == 0; }

  QColor ToQColor() const { return QColor(Red(), Green(), Blue(), 255 - Alpha()); }
  static claColor FromQColor(const QColor& c) {
    const QColor rgb = c.toRgb();
    return claColor(rgb.red(), rgb.green(), rgb.blue(), 255 - rgb.alpha());
  }

  friend constexpr bool operator==(claColor a, claColor b) { return a.packed == b.packed; }
};

// A moment in time: seconds since 1970-01-01 00:00 UTC. Compared and stored as this number only.
struct claDate {
  double seconds = 0.0;
  friend constexpr bool operator==(claDate a, claDate b) { return a.seconds == b.seconds; }
};
