// Draws the sample clip package that ships with the program: picture clips (one carrying its size
// percentage in its name), a counter's digit strip and a background picture, written into
// <package folder>/Clips. Run by the build.
//
//   make-sample-clips <package folder>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

QImage Canvas(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

QImage Logo() {
  QImage image = Canvas(600, 300);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 90, 170));
  p.drawRoundedRect(QRectF(10, 10, 580, 280), 40, 40);
  p.setBrush(QColor(250, 190, 40));
  p.drawEllipse(QRectF(60, 60, 180, 180));
  return image;
}

QImage Star() {
  QImage image = Canvas(120, 120);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 24 : 56, a = -M_PI / 2 + i * M_PI / 5;
    const QPointF at(60 + r * std::cos(a), 60 + r * std::sin(a));
    i ? star.lineTo(at) : star.moveTo(at);
  }
  star.closeSubpath();
  p.fillPath(star, QColor(240, 170, 20));
  return image;
}

// Ten digits of 32 pixels side by side, as a counter shows them.
QImage Digits() {
  QImage image = Canvas(320, 45);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font;
  font.setPixelSize(34);
  font.setBold(true);
  p.setFont(font);
  for (int d = 0; d < 10; ++d) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 36));
    p.drawRoundedRect(QRectF(d * 32 + 1, 1, 30, 43), 4, 4);
    p.setPen(QColor(120, 230, 120));
    p.drawText(QRectF(d * 32, 0, 32, 45), Qt::AlignCenter, QString::number(d));
  }
  return image;
}

QImage Sky() {
  QImage image(400, 300, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 300);
  sky.setColorAt(0, QColor(70, 130, 210));
  sky.setColorAt(1, QColor(200, 225, 250));
  p.fillRect(image.rect(), sky);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <package folder>\n", argv[0]);
    return 2;
  }
  const QDir clips(QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Clips"));
  if (!QDir().mkpath(clips.path())) return 1;
  bool ok = Logo().save(clips.filePath(QStringLiteral("Logo.50.png")), "PNG");
  ok &= Star().save(clips.filePath(QStringLiteral("Star.png")), "PNG");
  ok &= Digits().save(clips.filePath(QStringLiteral("Digits.counter.png")), "PNG");
  ok &= Sky().save(clips.filePath(QStringLiteral("Sky.background.jpg")), "JPEG", 85);
  if (!ok) std::fprintf(stderr, "cannot write the clips into %s\n", qPrintable(clips.path()));
  return ok ? 0 : 1;
}
