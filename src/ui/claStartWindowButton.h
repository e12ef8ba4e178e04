#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

// A large tile of the start window: a background picture (made at twice the tile's resolution)
// or a plain black shade at 5, 10 or 15 % for normal, hovered and pressed, an icon at the left, a
// bold title and a wrapped explanation. A press that began on the enabled tile and is released
// inside it raises Action. The tile never takes the keyboard focus.
class claStartWindowButton : public QWidget {
  Q_OBJECT
 public:
  explicit claStartWindowButton(QWidget* parent = nullptr);

  // Set by the owner; a change shows at the next repaint.
  QString Title;
  QString Explanation;
  QImage Icon;
  QImage Background;
  QVariant Tag;  // the owner's, never read by the tile

  bool Hover() const { return mHover; }
  bool Active() const { return mActive; }

  // Where the icon goes in a tile of height `height`, and where the texts start. A picture with a
  // device pixel ratio above 1 is an image set that brings its own size; any other is fitted into
  // a square of height - 20, keeping its proportions.
  struct IconPlace {
    QRect Target;    // empty without an icon
    int TextX = 0;   // left edge of title and explanation
  };
  static IconPlace PlaceIcon(const QImage& icon, int height);
  // The shade's opacity in percent: 15 pressed, else 10 hovered, else 5.
  int ShadeOpacity() const { return mActive ? 15 : mHover ? 10 : 5; }
  // Inside for the mouse: the first column and row count as outside.
  bool Inside(const QPoint& point) const;

 Q_SIGNALS:
  void Action();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool mHover = false;
  bool mActive = false;
  bool mPressed = false;  // a press began on the enabled tile and has not been released
};
