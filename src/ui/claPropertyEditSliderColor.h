#pragma once

#include "claColor.h"
#include "claPropertyEditSlider.h"

// A colour that carries its own opacity: the swatch opens the colour picker, the code box takes a
// typed code, and the slider with its number box sets the opacity in percent. Picking or typing a
// colour keeps the stored opacity; the slider keeps the red, green and blue.
class claPropertyEditSliderColor : public claPropertyEditSlider {
 public:
  claPropertyEditSliderColor(claDynamicVariables* record, const QString& caption, const QString& key,
                             claProject* project, const QString& checkboxKey);

  // Opens the panel's text field on the colour code.
  void ShowCodeField();
  // The colour a typed code gives, with `alpha`: one leading "#" dropped, then characters 1-2,
  // 3-4 and 5-6 read as red, green and blue, a missing pair as 0 and a lone last digit as its
  // own value ("#0f" is red 15); characters after the sixth are not read. False for a text
  // with anything but hexadecimal digits after the "#", which stores nothing.
  static bool ColorOfCode(const QString& text, int alpha, claColor& result);
  QRect FieldRect() const { return QRect(mFieldLeft, mFieldTop, 48, mFieldHeight); }

 protected:
  // Opens the colour picker at `start`; answers whether the user accepted, and the colour.
  virtual bool SelectColor(claColor start, claColor& chosen);

  void SliderUpdate(QPainter& g, int x, int y, int width, int height) override;
  bool OuterMouseDown(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool SetFocus() override;
  bool ChangeValue(const QString& text) override;

 private:
  claColor Current() const;
  // Stores red, green and blue of `color` with the stored opacity in one undo step; false when
  // that is the stored colour already.
  bool WriteColor(claColor color);

  int mFieldLeft = 0;
  int mFieldTop = 0;
  int mFieldHeight = 0;
  // The shared text field shows the colour code (not the opacity) since the last ShowCodeField.
  bool mCodeFieldOpen = false;
  QString mOpenedCode;
};
