#pragma once

class QObject;

// The program's download of platform video stills for the audio and video item: plain GETs with a
// time-out of 60 seconds, answered on the main thread. Installed once by the application.
class claVideoPreviewLoader {
 public:
  // Installs the fetcher; its network access belongs to `owner`. Null uninstalls it.
  static void Install(QObject* owner);
};
