/*
 * Turns a connection status into a picture and a tooltip: SetStatus stores the number and sets the
 * tooltip at once, while the picture is looked up from the stored number at each paint.
 */
#include "canSslStatus.h"

#include "Multilingual.h"
#include "claResources.h"

#include <QPainter>

canSslStatus::canSslStatus(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(15, 20);
}

const char* canSslStatus::PictureName(qint64 status) {
  switch (status) {
    case 2: return "picPublishSslUnlocked";
    case 3: return "picPublishSslLocked";
    default: return "picPublishSsl";
  }
}

void canSslStatus::SetStatus(qint64 status) {
  mStatus = status;
  const char* tip = nullptr;
  switch (status) {
    case 1: tip = "PublishSslStatusUnprotected"; break;
    case 2: tip = "PublishSslStatusUnprotectedNotSupported"; break;
    case 3: tip = "PublishSslStatusProtected"; break;
    default: break;
  }
  // A status without a tip clears the text of the one before, so going from 3 to 0 leaves no
  // tooltip behind.
  setToolTip(tip ? Multilingual::GetString(QString::fromLatin1(tip)) : QString());
  update();
}

void canSslStatus::paintEvent(QPaintEvent*) {
  const QImage picture = claResources::Picture(QString::fromLatin1(PictureName(mStatus)));
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), picture);
}
