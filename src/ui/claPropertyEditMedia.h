#pragma once

#include "claPropertyEditButton.h"

class claMedia;

// The project's button row that opens the media library's list, where the user renames the
// project's files and edits their descriptions. A confirmed list is written back in one undo step
// and repaints the panel; a cancelled one changes nothing.
class claPropertyEditMedia : public claPropertyEditButton {
 public:
  claPropertyEditMedia(claDynamicVariables* record, const QString& caption, claMedia* media,
                       const QString& buttonCaption, claProject* project, const QString& checkBoxKey);

  claMedia* Media() const { return mMedia; }

 protected:
  bool Action() override;

 private:
  claMedia* mMedia;
};
