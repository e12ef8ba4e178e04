// The still of a video: decoded by the video module, loaded at the first video asked about.

#include "claGraphicsLibrary.h"
#include "claVideoStill.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QtDebug>

#include <dlfcn.h>

namespace {
struct VideoModule {
  claVideoStillFunction still = nullptr;
  claVideoSizeFunction size = nullptr;
};

// The module's entries, or nulls when the module cannot be loaded (a broken installation: then no
// video has a still or a size, as for a file without one). Looked up once for the process and never
// unloaded; the pointers do not change after, so threads read them without a lock.
const VideoModule& Module() {
  static const VideoModule module = []() -> VideoModule {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&Module), &self) == 0 || !self.dli_fname) return {};
    const QByteArray file =
        QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath().toLocal8Bit() + '/' + kVideoStillModule;
    void* handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      qWarning("Video stills are not available: %s", dlerror());
      return {};
    }
    VideoModule found;
    found.still = reinterpret_cast<claVideoStillFunction>(dlsym(handle, "claVideoStill"));
    found.size = reinterpret_cast<claVideoSizeFunction>(dlsym(handle, "claVideoSize"));
    if (!found.still || !found.size) qWarning("Video stills are not available: %s lacks an entry.", file.constData());
    return found;
  }();
  return module;
}
}  // namespace

QImage claGraphicsLibrary::GetStillFromVideo(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  const claVideoStillFunction still = Module().still;
  if (!still) return {};
  QImage picture;
  still(&path, &picture);
  return picture;
}

QSize claGraphicsLibrary::GetVideoSize(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  const claVideoSizeFunction size = Module().size;
  if (!size) return {};
  QSize found;
  size(&path, &found);
  return found;
}
