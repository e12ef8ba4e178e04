#pragma once

#include "claCanvasButton.h"

// The look of a window's toolbar button: one icon, a double-resolution template picture whose
// dark, opaque pixels are the ink, tinted by state on a flat background with a one-pixel rule
// along the top. A menu button (Type 1) opens its menu the moment it is pressed; the first menu is
// built when the button opens. Opening fails with claNilObjectException when the add icon picture,
// which sizes the colour buffers, is missing.
class claWindowButton : public claCanvasButton {
  Q_OBJECT
 public:
  enum ButtonType : qint64 { PlainButton = 0, MenuButton = 1 };

  explicit claWindowButton(QWidget* parent = nullptr);
  ~claWindowButton() override;

 protected:
  bool IsMenuButton() const override { return Type == MenuButton; }
  // The colour buffers, Open, then the first menu.
  void Event_Open() override;
  void Event_Paint(QPainter& g) override;

 private:
  struct ColourBuffer {
    QImage picture;  // the state colour where the stamped icon is dark
    QImage mask;     // the icon stamped over white
    QColor colour;   // fixed when the button opens
  };
  static ColourBuffer MakeBuffer(const QSize& size, const QColor& colour);

  ColourBuffer mIconBuffer;
  ColourBuffer mIconSelectedBuffer;
  ColourBuffer mIconDisabledBuffer;
};
