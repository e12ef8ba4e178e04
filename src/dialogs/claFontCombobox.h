#pragma once

#include <QComboBox>
#include <QPointer>
#include <QStringList>

class claFontMissingWarning;

// The editable box in which a font family is typed or picked: its list holds the project's
// embedded web font families, a separator, then every font name of the installed-font catalogue
// (families and faces such as "DejaVu Sans ExtraLight"), in the catalogue's order. After every
// change of its text it shows its Warning icon while the text names no available font (neither in
// the catalogue nor among the activated web fonts) and hides it otherwise.
//
// The separator's text "-" is refused: the text goes back to the last one taken, with a beep.
// Changes that arrive while the holder's handler of FontTextChanged runs are taken but not passed
// on again.
class claFontCombobox : public QComboBox {
  Q_OBJECT
 public:
  explicit claFontCombobox(QWidget* parent = nullptr);

  // Fills the list; `embedded` are the families of the project's web fonts.
  void Fill(const QStringList& embedded);

  // The icon that reports on this box's text; owned by the window.
  QPointer<claFontMissingWarning> Warning;
  QString OldText;
  bool Locked() const { return mLocked; }

  // Whether `family` is a font this computer can draw: a catalogue name or an activated web font.
  static bool IsAvailable(const QString& family);

 Q_SIGNALS:
  // After each change of the text that is taken, before the icon is updated.
  void FontTextChanged(const QString& text);

 private:
  void TextChanged(const QString& text);
  bool mLocked = false;
};
