#pragma once

#include "claTextFieldSelectAll.h"

#include <memory>

class claPropertyEdit;

// The one in-place text field of a document window, lent to the value editors that take typed
// input. An editor opens it over its value; Return, Tab, Shift-Tab or any other loss of the
// keyboard focus hands the text to that editor (TheProperty), which decides what is written.
// Tab and Shift-Tab then move on to the next or previous row of the same section.
class claPropertyField : public claTextFieldSelectAll {
  Q_OBJECT
 public:
  explicit claPropertyField(QWidget* parent = nullptr);
  ~claPropertyField() override;

  // The editor that last opened the field; none when it has gone.
  claPropertyEdit* TheProperty() const;

  // Places the field over `rect` (panel coordinates of the editor's panel), fills and selects the
  // text and takes the focus. A field still open for another editor hands its text over first.
  // Masked mode is set here for every opening, so no row inherits the previous row's mode.
  void Open(claPropertyEdit* editor, const QRect& rect, const QString& text, bool masked);
  bool IsOpen() const { return mOpen; }
  // Hands the text to TheProperty and hides the field; tells the panel only when the editor
  // changed something. Does nothing when the field is not open.
  void Commit();

  // The key handling: answers whether the key was consumed (Return, line feed, Tab).
  bool HandleKey(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void MoveFocusAway();
  void Close();

  claPropertyEdit* mTheProperty = nullptr;
  std::weak_ptr<const void> mTheLife;
  bool mOpen = false;
};
