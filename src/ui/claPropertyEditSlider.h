#pragma once

#include "claPropertyEdit.h"

// The value editor of a whole number from 0 to MaxValue (an opacity in percent, a rotation in
// degrees): a track with a handle and a number box. A press on the track and the drags after it
// change the document live; the release records the whole gesture as one undo step. When the
// bound key holds a colour, the slider shows and sets its opacity in percent.
class claPropertyEditSlider : public claPropertyEdit {
 public:
  claPropertyEditSlider(claDynamicVariables* record, const QString& caption, const QString& key, qint64 maxValue,
                        claProject* project, const QString& checkboxKey);

  const QString& Value() const { return mValue; }
  qint64 MaxValue() const { return mMaxValue; }
  qint64 SliderLeft() const { return mSliderLeft; }
  qint64 SliderWidth() const { return mSliderWidth; }
  qint64 HandleLeft() const { return mHandleLeft; }
  bool Pressed() const { return mPressed; }
  void ShowField();
  // Why the last typed entry was refused (claPropertyEditText::NotANumber); empty while the row
  // holds what it shows.
  const QString& Fault() const { return mFault; }

  // The mapping between the pointer and the value, on the geometry of the last drawing.
  static qint64 PointerToValue(double px, qint64 sliderLeft, qint64 sliderWidth, qint64 maxValue);
  static qint64 ValueToHandleLeft(qint64 value, qint64 sliderLeft, qint64 sliderWidth, qint64 maxValue);
  // The number a stored value shows: a colour's opacity in percent, else the value itself.
  static qint64 ShownValue(const claValue& stored);
  // The value to store for a shown number, keeping a colour's red, green and blue.
  static claValue ValueToStore(const claValue& stored, qint64 shown);

 protected:
  // Subclasses' events.
  virtual void ValueChanged(const claValue& value);  // a typed value was stored
  virtual void Action();
  virtual bool OuterMouseDown(int x, int y);  // presses left of the track, or while it is collapsed
  virtual void OuterMouseDrag(int x, int y);
  virtual void OuterMouseUp(int x, int y);
  virtual void SliderUpdate(QPainter& g, int x, int y, int width, int height);  // before the slider draws
  virtual void Change();                                                        // after every write

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool ChangeValue(const QString& text) override;
  bool SetFocus() override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;

 private:
  bool OverTrack(int px) const { return mSliderWidth > 0 && px >= mSliderLeft; }
  qint64 Shown() const;
  void WriteLive(qint64 shown);

  QString mValue;
  qint64 mSliderFieldLeft = 0;
  qint64 mSliderFieldTop = 0;
  qint64 mSliderFieldHeight = 0;
  qint64 mSliderLeft = 0;
  qint64 mSliderWidth = 0;
  qint64 mMaxValue;
  qint64 mHandleLeft = 0;
  bool mPressed = false;
  claValue mStartValue;
  QString mOpenedText;
  QString mFault;
  QString mRefused;
};
