#include "claFontMissingWarning.h"

#include "Multilingual.h"
#include "claControlPictures.h"
#include "claHost.h"
#include "claUserInterface.h"

#include <QEvent>
#include <QPainter>

namespace {
QString Text(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }
}  // namespace

claFontMissingWarning::claFontMissingWarning(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
  resize(22, 22);
  setToolTip(Text("FontStyleMissingFont"));
  hide();
}

void claFontMissingWarning::paintEvent(QPaintEvent*) {
  if (!isEnabled()) return;
  const QImage picture = claControlPictures::Resource(QStringLiteral("picCautionIcon22.png"));
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(0, 0, picture.width() * 0.5, picture.height() * 0.5), picture, QRectF(picture.rect()));
}

void claFontMissingWarning::changeEvent(QEvent* event) {
  // The tooltip follows the enabled state and the current language.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LanguageChange)
    setToolTip(isEnabled() ? Text("FontStyleMissingFont") : QString());
  QWidget::changeEvent(event);
}

void claFontMissingWarning::mousePressEvent(QMouseEvent*) {
  if (isEnabled()) Explain();
}

void claFontMissingWarning::Explain() {
  Host().UserInterface().ShowErrorMessage(QStringLiteral("Solvanto"), Text("FontStyleMissingFont"),
                                          Text("FontStyleMissingFontExplanation"), Text("ButtonOK"));
}
