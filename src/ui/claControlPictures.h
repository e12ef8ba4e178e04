#pragma once

#include <QColor>
#include <QImage>

// The pictures of the small controls, built into the program as resources (":/pictures/..."),
// drawn at double resolution. Each is loaded at its first use and kept for the run; a load that
// gave no picture is tried again at the next call. Main thread only.
class claControlPictures {
 public:
  static QImage picMiniButton();
  static QImage picMiniButtonPressed();
  static QImage picMiniButtonDisabled();
  // The add icon; its size is the size of the window toolbar button's colour buffers.
  static QImage picIconAdd();
  // Two icons side by side: the left for no file, the right for a chosen file.
  static QImage picIconButtonFile();

  // Stamps `icon` at its own pixel size, top-left, into `mask` (white = clear) and makes `buffer`
  // (same size as the mask) show `ink` where the icon is dark and opaque, partly where it is grey or
  // half transparent, nowhere where it is white or transparent. Allocates nothing.
  static void StampIcon(QImage& buffer, QImage& mask, const QImage& icon, const QColor& ink);

  // Loads ":/pictures/<name>" once; a null image when the resource is missing.
  static QImage Resource(const QString& name);
};
