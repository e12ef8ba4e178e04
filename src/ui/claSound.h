#pragma once

// One opened sound: played once per Play, stoppable, asked whether it still plays.
class claSound {
 public:
  virtual ~claSound() = default;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
};
