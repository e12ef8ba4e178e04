#pragma once

#include <QString>
#include <QWidget>

// A canvas that paints one of the program's pictures over its whole area, stretched to it
// without keeping the aspect ratio. The pictures are drawn at double resolution, so they stay
// sharp on a high-density screen and are scaled down smoothly elsewhere. Transparent parts of the
// picture show the window behind; a picture that cannot be loaded paints nothing. Takes no focus.
class claPictureCanvas : public QWidget {
  Q_OBJECT

 public:
  // `picture`: the resource name without ".png" ("picCloud").
  claPictureCanvas(const QString& picture, QWidget* parent);
  const QString& Picture() const { return mPicture; }

 protected:
  void paintEvent(class QPaintEvent* event) override;

 private:
  QString mPicture;
};
