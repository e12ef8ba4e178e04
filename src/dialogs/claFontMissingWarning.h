#pragma once

#include "claCautionIcon.h"

// The caution icon beside a font-name box: shown by the box while its family is not available on
// this computer; a click explains what that means for the site (the product name as the title).
class claFontMissingWarning : public claCautionIcon {
  Q_OBJECT
 public:
  explicit claFontMissingWarning(QWidget* parent = nullptr) : claCautionIcon(parent) {}

 protected:
  QString Message() const override;
  QString Title() const override { return QStringLiteral("Solvanto"); }
  QString Explanation() const override;
};
