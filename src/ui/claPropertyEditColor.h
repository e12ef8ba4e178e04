#pragma once

#include "claColor.h"
#include "claPropertyEdit.h"

// The value editor of a colour: a swatch that opens the colour picker and a box with the colour's
// code ("#" and six hexadecimal digits) that opens the in-place text field.
class claPropertyEditColor : public claPropertyEdit {
 public:
  claPropertyEditColor(claDynamicVariables* record, const QString& caption, const QString& key, claProject* project,
                       const QString& checkBoxKey, bool variantAware);

  const QString& TheColor() const { return mTheColor; }
  void ShowField();
  QRect FieldRect() const { return QRect(mFieldLeft, mFieldTop, mFieldWidth, mFieldHeight); }

  // "#" and the red, green and blue in lower-case hexadecimal; the transparency is not shown.
  static QString GetCodeOfColor(claColor color);
  // Reads a typed code: an optional "#", then 3 digits (short for 6), 6 digits (the current
  // colour's transparency is kept) or 8 digits (the last pair an opacity, as in CSS). Anything
  // else, the empty text included, is refused.
  static bool ParseColorCode(const QString& text, claColor current, claColor& result);

  // Draws the swatch of `color` (opaque) in its bevel at the start of a row; answers the bevel
  // colour, left as the pen for the frame that follows it.
  static QColor DrawSwatch(QPainter& g, int x, int y, int h, const claColor& color);

 protected:
  // Subclasses' events: a typed code was written; a colour from the picker was written.
  virtual void ValueChanged();
  virtual void Action();
  // Opens the colour picker at `start`; answers whether the user accepted, and the colour.
  virtual bool SelectColor(claColor start, claColor& chosen);

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool ChangeValue(const QString& text) override;
  bool SetFocus() override;
  bool MouseDown(int x, int y) override;
  bool HasValueMq() override;
  void RemoveValueMq() override;

 private:
  claColor Current() const;

  QString mTheColor;
  int mFieldLeft = 0;
  int mFieldTop = 0;
  int mFieldWidth = 0;
  int mFieldHeight = 0;
  QString mOpenedText;
};
