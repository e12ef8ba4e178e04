#pragma once

#include "claPropertyEditPopup.h"

#include <QString>
#include <QStringList>
#include <vector>

class claPage;
class claPageArea;

// The popup of an item's mouse-over or mouse-out animation, switched on by its check box: "none",
// a separator and the animation items of the page the canvas shows (or of the area template shown
// on its own), each under its name as typed, storing its element id (the name reduced to the
// characters the exported script accepts). The rows are made once, when the panel builds the row;
// the stored value stays as it is, also when no row carries it.
class claPropertyEditPopupAnimation : public claPropertyEditPopup {
 public:
  claPropertyEditPopupAnimation(claDynamicVariables* record, const QString& caption, const QString& key,
                                claProject* project, const QString& checkBoxKey);

  struct Found {
    QString elementId;
    QString name;  // "AnimationName" as stored
  };
  // The animation items the rows offer, in the order found: for each area of `page` (or `area`
  // alone when there is no page) the items of its shown space, then those of its template area,
  // of that one's template area and so on. Items inside groups are not offered. An area reached
  // from several areas gives its items once per area. A chain of templates that comes back to an
  // area it passed (a damaged file) ends there.
  static std::vector<Found> Animations(claPage* page, claPageArea* area);
  // The element ids of those items on `page`, each once.
  static QStringList AnimationNames(claPage* page);

 protected:
  bool PopupAction(const claValue& value) override;
};
