#pragma once

#include "claMainThreadExecutor.h"

class claCreateWebsite;

// The settings a run found missing (claCreateWebsite::MissingValues), asked for on the main thread
// in one go while the build thread waits. Confirmed values are taken as a single report's would
// be, the stored ones in one undo step; any other answer cancels the run. Constructing the object
// asks.
class claShowMissingValues : public claMainThreadExecutor {
 public:
  explicit claShowMissingValues(claCreateWebsite* website);

  claCreateWebsite* Parent = nullptr;  // not owned
  bool Confirmed = false;

 protected:
  void Event_RunInMainThread() override;
};
