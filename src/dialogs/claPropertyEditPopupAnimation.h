#pragma once

#include "claPropertyEditPopup.h"

#include <QStringList>

class claPage;

// The popup of an item's mouse-over or mouse-out animation, switched on by its check box: "none"
// and the names of the animation trigger items on the page the canvas shows and in the area
// templates of its areas. Names are kept to the characters the exported script accepts.
class claPropertyEditPopupAnimation : public claPropertyEditPopup {
 public:
  claPropertyEditPopupAnimation(claDynamicVariables* record, const QString& caption, const QString& key,
                                claProject* project, const QString& checkBoxKey);

  // The animation names of the trigger items on `page` and its areas' templates, in page order,
  // each once.
  static QStringList AnimationNames(claPage* page);

 protected:
  void OpenMenu() override;
  bool PopupAction(const claValue& value) override;

 private:
  void FillRows();
};
