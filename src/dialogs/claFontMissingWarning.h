#pragma once

#include <QWidget>

// The caution icon beside a font-name box: shown by the box while its family is not available on
// this computer; a click explains what that means for the site. Drawn from the caution picture
// at half its pixel size (the picture is drawn for double resolution); while disabled it draws
// nothing and has no tooltip. The icon does not know the boxes that show and hide it.
class claFontMissingWarning : public QWidget {
  Q_OBJECT
 public:
  explicit claFontMissingWarning(QWidget* parent = nullptr);

  // Opens the explanation box (modal, the product name as its title).
  void Explain();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;
};
