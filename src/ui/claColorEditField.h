#pragma once

#include "claColor.h"

#include <QLineEdit>
#include <QPointer>

class claColorField;

// The text field of a colour field pair: holds a hexadecimal colour code. Every change of its text,
// typed or set in code, recolours the linked swatch without rewriting the text, so the swatch
// follows each keystroke. When the user finishes editing with text that is no complete code, the
// field takes back the last complete code and the swatch its colour.
class claColorEditField : public QLineEdit {
  Q_OBJECT
 public:
  explicit claColorEditField(QWidget* parent = nullptr);
  ~claColorEditField() override;

  QPointer<claColorField> Field;  // the linked swatch, set by the owner

  // True for "rrggbb" with or without one leading "#", digits of either case.
  static bool IsCompleteCode(const QString& text);

 Q_SIGNALS:
  // After the swatch followed the new text.
  void TextChange();

 protected:
  virtual void Event_TextChange();
  virtual void Event_EditingFinished();
  void focusInEvent(QFocusEvent* event) override;

 private:
  void Remember();

  // What editing started from, or the last complete code typed since: text and swatch colour.
  QString mLastText;
  claColor mLastColour;
  bool mRestoring = false;
};
