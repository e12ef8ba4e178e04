#include "claSoundEffectOutput.h"

#include "claSoundPlayer.h"

claSoundEffectOutput::claSoundEffectOutput() = default;
claSoundEffectOutput::~claSoundEffectOutput() = default;

void claSoundEffectOutput::Play(const claSoundFile& sound) {
  std::shared_ptr<claSoundPlayer>& player = mPlayers[sound.File];
  if (!player) player = claSoundPlayer::Open(sound.File);
  // A file that went away since it was found is silent, like a missing one.
  if (player) player->Play();
}
