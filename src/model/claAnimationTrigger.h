#pragma once

#include <QString>

// What the page's animation placement asks of an item that starts an animation: an item class that
// writes an animation function into the page takes this on beside claPageItem. Items without it
// (the placeholder of a trigger type this build cannot show included) are never taken for a
// trigger, whatever their record holds: their export writes no function a hook could call.
class claAnimationTrigger {
 public:
  virtual ~claAnimationTrigger() = default;
  // The animation's name reduced to ASCII letters, digits, "_" and "-": its element id on the page,
  // and what follows "animation" in the name of its page function.
  virtual QString GetAnimationName() const = 0;
};
