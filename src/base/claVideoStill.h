#pragma once

#include <QString>

class QImage;
class QSize;

// The entries of the video module (libsolvanto_video): the frame shown at 0 seconds of the video
// file `path` into `still`; null for no file, no video or no frame. Plain C linkage, so that the
// graphics library finds it by name once it has loaded the module.
extern "C" {
using claVideoStillFunction = void (*)(const QString* path, QImage* still);
Q_DECL_EXPORT void claVideoStill(const QString* path, QImage* still);
// The natural size of the video in `path` as its container names it, decodable or not; an empty
// size for no file or no video stream.
using claVideoSizeFunction = void (*)(const QString* path, QSize* size);
Q_DECL_EXPORT void claVideoSize(const QString* path, QSize* size);
}

// The module's file name; it lies beside the library that loads it.
inline constexpr char kVideoStillModule[] = "libsolvanto_video.so";
