#pragma once

#include "claCautionIcon.h"

// The caution icon of the media import dialog beside the double-resolution note: the picture is
// imported at twice the size it shows at.
class claMediaRetinaWarning : public claCautionIcon {
  Q_OBJECT
 public:
  explicit claMediaRetinaWarning(QWidget* parent = nullptr) : claCautionIcon(parent) {}

 protected:
  QString Message() const override;
  QString Explanation() const override;
};
