#pragma once

#include "claSound.h"

#include <QString>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

// A sound file played through Qt Multimedia (MP3, WAV and Ogg as the platform's backend decodes
// them). The file is decoded asynchronously; a file the backend cannot decode simply stays silent.
class claSoundPlayer : public claSound {
 public:
  // The sound of a readable file; nullptr when the file is missing or unreadable.
  static std::unique_ptr<claSoundPlayer> Open(const QString& path);
  ~claSoundPlayer() override;

  void Play() override;
  void Stop() override;
  bool IsPlaying() const override;

 private:
  explicit claSoundPlayer(const QString& path);
  // Deleted with the sound; owned here rather than by a QObject parent, so a preview can outlive
  // the control that started it.
  std::unique_ptr<QAudioOutput> mOutput;
  std::unique_ptr<QMediaPlayer> mPlayer;
};
