#pragma once

#include "claCautionIcon.h"

class claMedia;

// The caution icon of the media import dialog beside the name: the file is stored under another
// name than its own. The explanation gives the longest name the project allows, read at each
// click from the project of Media.
class claMediaNameChangedWarning : public claCautionIcon {
  Q_OBJECT
 public:
  explicit claMediaNameChangedWarning(QWidget* parent = nullptr) : claCautionIcon(parent) {}

  claMedia* Media = nullptr;  // not owned; set by the owner before the dialog shows

 protected:
  QString Message() const override;
  QString Explanation() const override;
};
