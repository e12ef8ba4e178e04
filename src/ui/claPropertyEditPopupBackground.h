#pragma once

#include "claPropertyEditPopupClips.h"

// The background clip row: a command menu, not a setting. It lists the background pictures of
// the clip library; choosing one adds its file to the project's media library and makes it the
// background's picture. The row's own key goes back to 0 at once, so it always reads as its first
// entry.
class claPropertyEditPopupBackground : public claPropertyEditPopupClips {
 public:
  // `clips` is the library the menu lists (the application's when null); it outlives the row.
  claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption, const QString& key,
                                 const QString& prefix, claProject* project, const QString& checkBoxKey,
                                 bool variantAware, const claClips* clips = nullptr);

  const QString& Prefix() const { return mPrefix; }

 protected:
  void OpenMenu() override;
  void ClipAdded(qint64 mediaKey) override;

 private:
  QString mPrefix;
};
