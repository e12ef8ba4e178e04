#include "claClips.h"

claClips& claClips::Shared() {
  static claClips clips;
  return clips;
}
