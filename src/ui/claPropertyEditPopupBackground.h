#pragma once

#include "claPropertyEditPopup.h"

class claClip;
class claClips;

// The background clip row: a command menu, not a setting. It lists the background pictures of
// the clip library; choosing one adds its file to the project's media library and makes it the
// background's picture. The row's own key goes back to 0 at once, so it always reads as its first
// entry.
//
// The chosen clip is found and read before anything is written: a clip that is gone or whose file
// gives no picture writes nothing, opens no undo step and leaves every key as it was; the user is
// told why.
class claPropertyEditPopupBackground : public claPropertyEditPopup {
 public:
  // `clips` is the library the menu lists (the application's when null); it outlives the row.
  claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption, const QString& key,
                                 const QString& prefix, claProject* project, const QString& checkBoxKey,
                                 bool variantAware, const claClips* clips = nullptr);

  const QString& Prefix() const { return mPrefix; }

 protected:
  void OpenMenu() override;
  bool PrepareChoice(const claValue& value, claValue& stored) override;
  bool PopupAction(const claValue& value) override;

 private:
  QString mPrefix;
  const claClips* mClips;
  claClip* mChosen = nullptr;  // read by PrepareChoice for the PopupAction that follows
};
