#pragma once

#include "claPropertyEdit.h"

// The value editor of a typed setting: text, whole number, decimal (a price), one-decimal number,
// identifier or password. Its row shows the value in a white box; a press on the box or the
// keyboard focus opens the panel's in-place text field over it.
//
// Numbers are shown and read with the window language's decimal sign (claNumberText), which also
// takes the plain point: grouped in thousands in the row; the field opens with the full-precision
// number without grouping, so committing it unchanged never rounds a stored price. Text that is
// no number writes nothing and is told in the row: the row shows why in red until an entry is
// taken, and the field opens again with the refused text.
class claPropertyEditText : public claPropertyEdit {
 public:
  enum ValueType : qint64 { TypeText = 0, TypeInteger = 1, TypeDecimal = 2, TypeOneDecimal = 3,
                            TypeIdentifier = 4, TypePassword = 5 };

  claPropertyEditText(claDynamicVariables* record, const QString& caption, const QString& key, qint64 type,
                      claProject* project, const QString& checkBoxKey, bool variantAware);

  const QString& Text() const { return mText; }
  qint64 Type() const { return mType; }
  // An identifier row whose value names files on the server: an entry that cleans to nothing is
  // refused and the previous value stays.
  void SetKeepWhenEmpty(bool keep) { mKeepWhenEmpty = keep; }

  // The stored value as the row shows it (masked) or as the field opens with it.
  QString GetText(bool masked) const;
  // Opens the in-place text field over the box.
  void ShowField();
  QRect FieldRect() const { return QRect(mFieldLeft, mFieldTop, mFieldWidth, mFieldHeight); }

  // Reads a number as the owner types it (claNumberText::Read with the window's decimal sign);
  // anything that is not a finite number is refused. Every number row reads through here.
  static bool ParseNumber(const QString& text, double& value);
  // What a number row tells of `text` that is no number.
  static QString NotANumber(const QString& text);
  // Why the last entry was refused; empty while the row holds what it shows.
  const QString& Fault() const { return mFault; }
  // Removes every character other than ASCII letters, digits, "_" and "-".
  static QString CleanIdentifier(const QString& text);
  static QString FormatNumber(double value, int decimals);

 protected:
  // The subclasses' events: editing begins (the stored value is still the old one); the new value
  // has been written (before the identifier clean-up, which a handler may prepare).
  virtual void Action();
  virtual void ValueChanged();
  // Tells in the row that `text` is no number and writes nothing; answers false (no change).
  bool Refuse(const QString& text);

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool ChangeValue(const QString& text) override;
  bool SetFocus() override;
  bool MouseDown(int x, int y) override;
  bool HasValueMq() override;
  void RemoveValueMq() override;

 private:
  QString mText;
  qint64 mType;
  bool mKeepWhenEmpty = false;
  int mFieldLeft = 0;
  int mFieldTop = 0;
  int mFieldHeight = 0;
  int mFieldWidth = 0;
  QString mOpenedText;  // what the field was opened with: committing it unchanged writes nothing
  QString mFault;       // see Fault()
  QString mRefused;     // the text refused last

  void Repaint();
};
