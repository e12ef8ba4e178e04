#pragma once

#include "claSystemServices.h"

#include <QHash>
#include <QString>
#include <memory>

class claSoundPlayer;

// Plays the program's sound effects through Qt Multimedia. Each file is opened at its first play
// and kept, so a repeated effect starts without decoding again. Main thread only.
class claSoundEffectOutput : public claSoundOutput {
 public:
  claSoundEffectOutput();
  ~claSoundEffectOutput() override;
  void Play(const claSoundFile& sound) override;

 private:
  QHash<QString, std::shared_ptr<claSoundPlayer>> mPlayers;
};
