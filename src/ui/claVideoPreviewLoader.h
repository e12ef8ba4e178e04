#pragma once

class QObject;

#include <QtGlobal>

// The program's download of platform video stills for the audio and video item: plain GETs that
// end within 60 seconds and keep at most 8 MB (a still is a few hundred kilobytes), answered on the
// main thread; a failed download answers status 0 and leaves its reason in the protocol.
// Installed once by the application.
class claVideoPreviewLoader {
 public:
  static constexpr qint64 kMaxStillBytes = 8 * 1024 * 1024;
  static constexpr int kTimeoutMs = 60000;

  // Installs the fetcher; its network access belongs to `owner`. Null uninstalls it.
  static void Install(QObject* owner);
};
