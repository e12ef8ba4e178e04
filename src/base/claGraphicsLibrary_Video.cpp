// The still of a video: decoded by the video module, loaded at the first video asked about.

#include "claGraphicsLibrary.h"
#include "claVideoStill.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QtDebug>

#include <dlfcn.h>

namespace {
// The module's entry, or null when the module cannot be loaded (a broken installation: then no
// video has a still, as for a file without one). Looked up once for the process and never
// unloaded; the pointer does not change after, so threads read it without a lock.
claVideoStillFunction VideoStill() {
  static const claVideoStillFunction entry = []() -> claVideoStillFunction {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void*>(&VideoStill), &self) == 0 || !self.dli_fname) return nullptr;
    const QByteArray module =
        QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absolutePath().toLocal8Bit() + '/' + kVideoStillModule;
    void* handle = dlopen(module.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      qWarning("Video stills are not available: %s", dlerror());
      return nullptr;
    }
    auto* found = reinterpret_cast<claVideoStillFunction>(dlsym(handle, "claVideoStill"));
    if (!found) qWarning("Video stills are not available: %s has no entry.", module.constData());
    return found;
  }();
  return entry;
}
}  // namespace

QImage claGraphicsLibrary::GetStillFromVideo(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
  const claVideoStillFunction still = VideoStill();
  if (!still) return {};
  QImage picture;
  still(&path, &picture);
  return picture;
}
