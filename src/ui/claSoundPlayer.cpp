/*
 * Wraps a media player and its audio output; Open checks the path first, so no player is built for
 * a missing or unreadable file.
 */
#include "claSoundPlayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>

std::unique_ptr<claSoundPlayer> claSoundPlayer::Open(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile() || !info.isReadable()) return nullptr;
  return std::unique_ptr<claSoundPlayer>(new claSoundPlayer(info.absoluteFilePath()));
}

claSoundPlayer::claSoundPlayer(const QString& path)
    : mOutput(std::make_unique<QAudioOutput>()), mPlayer(std::make_unique<QMediaPlayer>()) {
  mPlayer->setAudioOutput(mOutput.get());
  mPlayer->setSource(QUrl::fromLocalFile(path));
}

claSoundPlayer::~claSoundPlayer() {
  // Playback ends and the output is unhooked while both objects still exist.
  mPlayer->stop();
  mPlayer->setAudioOutput(nullptr);
}

void claSoundPlayer::Play() {
  // Rewinding makes a repeated Play start over, even while the sound is running.
  mPlayer->setPosition(0);
  mPlayer->play();
}

void claSoundPlayer::Stop() { mPlayer->stop(); }

bool claSoundPlayer::IsPlaying() const { return mPlayer->playbackState() == QMediaPlayer::PlayingState; }
