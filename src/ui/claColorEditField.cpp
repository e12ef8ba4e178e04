#include "claColorEditField.h"

#include "ColorLibrary.h"
#include "claColorField.h"

#include <QRegularExpression>

claColorEditField::claColorEditField(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this] { Event_TextChange(); });
  connect(this, &QLineEdit::editingFinished, this, [this] { Event_EditingFinished(); });
}

claColorEditField::~claColorEditField() = default;

bool claColorEditField::IsCompleteCode(const QString& text) {
  static const QRegularExpression code(QStringLiteral("^#?[0-9a-fA-F]{6}$"));
  return code.match(text).hasMatch();
}

void claColorEditField::Event_TextChange() {
  if (Field) {
    // Partial and wrong input gives the colour the code reading yields, so the swatch follows
    // every keystroke; a restored text brings back its exact colour.
    Field->SetColor(mRestoring ? mLastColour : ColorLibrary::GetColorOfCode(text()), false);
  }
  Q_EMIT TextChange();
}

void claColorEditField::Remember() {
  mLastText = text();
  if (Field) mLastColour = Field->ColorValue;
  setModified(false);
}

void claColorEditField::focusInEvent(QFocusEvent* event) {
  Remember();
  QLineEdit::focusInEvent(event);
}

void claColorEditField::Event_EditingFinished() {
  // Text set in code (a stored colour, the picker's choice, an rgba form) is taken as it is.
  if (!isModified() || IsCompleteCode(text())) {
    Remember();
    return;
  }
  mRestoring = true;
  setText(mLastText);
  mRestoring = false;
  setModified(false);
}
