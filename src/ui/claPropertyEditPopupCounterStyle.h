#pragma once

#include "claPropertyEditPopupClips.h"

class claItemCounter;

// The counter's digit style: the seven built-in strips (each with a preview of two digits), the
// user's own strip from the media library, and below a separator every counter clip of the clip
// library. A built-in or the own style stores its number under "Style"; a clip adds its file to
// the project's media library and switches the counter to its own style with that strip, all in
// the one undo step of the choice.
class claPropertyEditPopupCounterStyle : public claPropertyEditPopupClips {
 public:
  // The rows from this position on are the clip part of the menu, built at every opening.
  static constexpr qsizetype kClipStartPos = 9;

  // `clips` is the library the menu lists (the application's when null); it outlives the row.
  claPropertyEditPopupCounterStyle(claDynamicVariables* record, const QString& caption, const QString& key,
                                   claItemCounter* counter, claProject* project, const QString& checkboxKey,
                                   const claClips* clips = nullptr);

  claItemCounter* ParentCounter() const { return mCounter; }

 protected:
  void OpenMenu() override;
  void ClipAdded(qint64 mediaKey) override;

 private:
  claItemCounter* mCounter;
};
