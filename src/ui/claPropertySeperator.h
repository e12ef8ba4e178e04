#pragma once

#include "claPropertyElement.h"

// Divides the rows of a section: a thin line without a caption, a coloured band with a small
// heading with one.
class claPropertySeperator : public claPropertyElement {
 public:
  explicit claPropertySeperator(const QString& caption = QString());
  const QString& Caption() const { return mCaption; }

 protected:
  int Event_Update(QPainter& g, int left, int top, int width) override;
  int Event_GetHeight() override;

 private:
  QString mCaption;
};
