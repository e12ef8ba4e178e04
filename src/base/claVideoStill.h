#pragma once

#include <QString>

class QImage;

// The one entry of the video module (libsolvanto_video): the frame shown at 0 seconds of the video
// file `path` into `still`; null for no file, no video or no frame. Plain C linkage, so that the
// graphics library finds it by name once it has loaded the module.
extern "C" {
using claVideoStillFunction = void (*)(const QString* path, QImage* still);
Q_DECL_EXPORT void claVideoStill(const QString* path, QImage* still);
}

// The module's file name; it lies beside the library that loads it.
inline constexpr char kVideoStillModule[] = "libsolvanto_video.so";
