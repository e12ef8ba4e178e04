#pragma once

#include "claTools.h"

#include <QImage>
#include <QString>
#include <memory>

class claPageItem;

// How a new item waits in the drag store, as claParkedArea does for areas.
using claParkedItem = std::shared_ptr<std::unique_ptr<claPageItem>>;

// The palette entry that makes text items: a new item of 350 x 200 pixels with the sample text.
class claToolItemText : public claTool {
 public:
  claToolItemText();

  // The entry's picture and the caption the palette draws under it.
  QImage Icon;
  QString HelpTag;

  // A new text item without a project and with id 0; the drop binds and places it.
  std::any MakeObject() const override;
  static QImage picToolIconText();
};
