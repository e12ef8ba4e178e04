#pragma once

#include "claPropertyEditPopup.h"

#include <QByteArray>
#include <functional>
#include <vector>

// The background clip row: a command menu, not a setting. It lists the background pictures of
// the clip library; choosing one adds its file to the project's media library and makes it the
// background's picture. The row's own key goes back to 0 at once, so it always reads as its first
// entry.
class claPropertyEditPopupBackground : public claPropertyEditPopup {
 public:
  // A background picture of the clip library.
  struct Clip {
    QString file;  // the clip's file name, extension included: the value of its menu entry
    QString name;  // shown in the menu
    QImage icon;   // null while the library still makes it; the entry is then disabled
  };
  // What the row needs of the clip library, which lives above the panel and installs this: its
  // background clips in the library's order, and one clip's bytes and picture (false when the
  // file cannot be read). Until it is installed the menu offers no clips.
  struct ClipLibrary {
    std::function<std::vector<Clip>()> backgroundClips;
    std::function<bool(const QString& file, QByteArray& bytes, QImage& picture)> load;
  };
  static void SetClipLibrary(ClipLibrary library);

  claPropertyEditPopupBackground(claDynamicVariables* record, const QString& caption, const QString& key,
                                 const QString& prefix, claProject* project, const QString& checkBoxKey,
                                 bool variantAware);

  const QString& Prefix() const { return mPrefix; }

 protected:
  void OpenMenu() override;
  bool PopupAction(const claValue& value) override;

 private:
  QString mPrefix;
};
