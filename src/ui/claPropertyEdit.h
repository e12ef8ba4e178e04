#pragma once

#include "claPropertyElement.h"
#include "claValue.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class claDynamicVariables;
class claProject;

// The base of every value editor: a 22-pixel row with a caption in its left half (the caption
// column) and one value of the bound record in its right half (the value column), drawn and edited
// by the kind. A caption too long for its column wraps between words onto further lines and the
// row grows by them; the value stays on the row's first 22 pixels. The base owns what the kinds share: the caption, the optional enabling check box
// (a Boolean key of the bound record that also enables further rows), the variant value button
// while a responsive variant set is active, the routing of presses, and the steps after a change
// (the canvas rebuilds its selection, the record's "ModificationDate" is stamped).
//
// Every change goes through the record's SetValue inside one named undo step. An edit that would
// write the value already stored writes nothing, opens no step and reports no change.
class claPropertyEdit : public claPropertyElement {
 public:
  claPropertyEdit(claDynamicVariables* record, const QString& caption, claProject* project,
                  const QString& checkBoxKey, bool variantAware);
  // Runs after every change the row wrote, before the canvas rebuilds the panel.
  std::function<void()> AfterChange;
  // Runs when the row opens the step of a change, before it writes (OpenUndoStep).
  std::function<void()> BeforeChange;
  ~claPropertyEdit() override;

  static constexpr int kRowHeight = 22;
  static constexpr int kVariantButtonWidth = 20;
  // The narrowest a value column becomes for a long caption word: a colour's swatch and a short
  // value still show.
  static constexpr int kValueMinimum = 52;

  claDynamicVariables* Dyn() const { return mDyn; }
  claProject* Base() const { return mBase; }
  const QString& Caption() const { return mCaption; }
  bool HasCheckbox() const { return mHasCheckbox; }
  const QString& Checked() const { return mChecked; }
  bool Enabled() const { return mEnabled; }
  void SetEnabled(bool enabled) { mEnabled = enabled; }
  bool MqAcessible() const { return mMqAcessible; }
  bool ShowMqButton() const { return mShowMqButton; }
  void SetShowMqButton(bool show) { mShowMqButton = show; }
  int Left() const { return mLeft; }
  // Whether the last paint had to cut the caption short in its column: a word wider than the
  // widest column the row allows, or a line that broke inside a word.
  bool CaptionCut() const { return mCaptionCut; }
  // The caption's column in a row drawn `width` wide: its left edge from the row's left, and its
  // width. The row's left part for the variant button, the check box and the gap to the value
  // are left out. A caption word wider than the half row widens the column (and narrows the
  // value column by as much), as far as the value column keeps kValueMinimum.
  struct CaptionColumn {
    int start;
    int room;
  };
  CaptionColumn CaptionPlace(int width) const;
  // The value column's left edge in panel coordinates, as the row is now wide: the row's middle,
  // or right of it by what a long caption word took.
  int ValueLeft() const;
  // The caption's lines in `room` pixels of `font`, broken between words only (and after the
  // hyphen of a compound, "Senden-" / "Schaltfläche"): a word wider than the room stays whole on a
  // line of its own.
  static QStringList CaptionLines(const QString& caption, const QFont& font, double room);
  // The panel's caption font: size 10 of the panel's face.
  QFont CaptionFont() const;
  const std::vector<claPropertyEdit*>& EnableItems() const { return mEnableItems; }

  // The Boolean at the check-box key (the active variant set's own value when it has one).
  bool CheckboxValue() const;
  // Enabled, and the enabling check box (if any) ticked: the value can be edited.
  bool IsActive() const;

  // Reads a key of the bound record; a key the owner forgot to register reads as the fallback and
  // is reported to the developer instead of breaking the paint.
  claValue ReadValue(const QString& key, const claValue& fallback) const;

 protected:
  // The kinds' events. Coordinates: x in panel coordinates, y from the row's top.
  virtual void Update(QPainter& g, int x, int y, int width, int height);
  // Converts and writes typed text; answers whether anything was written.
  virtual bool ChangeValue(const QString& text);
  // After a toggle of the enabling check box was written; true cancels it.
  virtual bool CheckboxAction(bool value);
  virtual bool SetFocus();
  virtual bool MouseDown(int x, int y);
  virtual void MouseDrag(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual bool HasValueMq();
  virtual void RemoveValueMq();

  // How far a long caption word moves the value column right of the row's middle, in a row drawn
  // `width` wide.
  int ValueShift(int width) const;
  // Opens the undo step of an edit when the bound record belongs to a project.
  void OpenUndoStep();
  // The steps after a change: the canvas rebuilds the panel, "ModificationDate" is stamped.
  void AfterEdit();
  // Text colour of the value: normal when the row is active, disabled otherwise.
  QColor ValueTextColor() const;

  int Event_Update(QPainter& g, int left, int top, int width) override;
  bool Event_ChangeValue(const QString& text) override;
  void Event_AddEnableItem(claPropertyEdit* row) override;
  int Event_GetHeight() override;
  bool Event_SetFocus() override;
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseUp(int x, int y) override;

 private:
  void ToggleCheckbox();

  claDynamicVariables* mDyn;
  bool mHasCheckbox;
  QString mCaption;
  QString mChecked;
  bool mEnabled = true;
  std::vector<claPropertyEdit*> mEnableItems;  // rows of the same content; not owned
  claProject* mBase;
  bool mCheckboxPressed = false;
  bool mMqAcessible;
  int mLeft = 0;
  bool mMqClick = false;
  bool mShowMqButton = true;
  bool mCaptionCut = false;
  // The caption's lines for the last room and font asked: the panel asks for every row's height
  // at each layout and paint, and the caption never changes.
  const QStringList& WrappedCaption(const QFont& font, int room) const;
  // The caption column of the half row, before a long word widens it.
  CaptionColumn HalfRowPlace(int width) const;
  // The width of the caption's widest word (or part of a hyphenated compound) in `font`.
  double WidestCaptionWord(const QFont& font) const;
  mutable struct {
    QString font;
    double width = 0;
  } mWidestWord;
  mutable struct {
    int room = -1;
    QString font;
    QStringList lines;
  } mWrapped;
};
