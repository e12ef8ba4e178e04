/*
 * Turns clicks on a label into opened addresses. A left press inside followed by a release inside
 * calls Push(), which offers the click to the owner's handler first and otherwise passes Url or
 * the text through OpenableAddress() to the opener. That opener is shared by all labels, while the
 * handler belongs to one label. The mouse and enter/leave handlers keep the text colour in step.
 */
#include "claLabelLink.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>
#include <QtDebug>

namespace {
// A static inside the function is built at its first use, so it is ready whenever a label or
// SetUrlOpener() asks for it.
claLabelLink::UrlOpener& Opener() {
  static claLabelLink::UrlOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}
}  // namespace

claLabelLink::claLabelLink(QWidget* parent) : claLabelLink(QString(), parent) {}

claLabelLink::claLabelLink(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void claLabelLink::SetActionHandler(ActionHandler handler) { mActionHandler = std::move(handler); }

void claLabelLink::SetUrlOpener(UrlOpener opener) {
  // An empty function brings back the desktop's opener, so Push() has one to call.
  Opener() = opener ? std::move(opener) : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

// Without a handler the answer is false, and Push() goes on to open the address.
bool claLabelLink::Event_Action() { return mActionHandler ? mActionHandler() : false; }

QUrl claLabelLink::OpenableAddress(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return {};
  QUrl url(trimmed, QUrl::StrictMode);
  // A bare address ("www.example.com/page") is a web address; anything naming another scheme is
  // refused below.
  if (url.isValid() && url.scheme().isEmpty()) url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
  if (!url.isValid()) return {};
  const QString scheme = url.scheme().toLower();
  // A web address without a host is refused, as is a mail address without an @ below.
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return url.host().isEmpty() ? QUrl() : url;
  if (scheme == QLatin1String("mailto")) return url.path().contains(QLatin1Char('@')) ? url : QUrl();
  return {};
}

void claLabelLink::Push() {
  if (Event_Action()) return;
  const QString address = Url.isEmpty() ? text() : Url;
  const QUrl url = OpenableAddress(address);
  if (!url.isValid()) {
    qWarning() << "Refused to open an address that is no web or mail address:" << address;
    return;
  }
  Opener()(url);
}

void claLabelLink::SetTextColor(QRgb rgb) {
  QPalette p = palette();
  // QColor(QRgb) ignores the alpha byte, so the colour constants, which leave it at 0, still come
  // out opaque.
  p.setColor(QPalette::WindowText, QColor(rgb));
  setPalette(p);
}

// Strictly inside: the first and last column and row count as outside.
bool claLabelLink::IsInside(const QPointF& point) const {
  return point.x() > 0 && point.x() < width() && point.y() > 0 && point.y() < height();
}

void claLabelLink::showEvent(QShowEvent* event) {
  QLabel::showEvent(event);
  if (mOpened) return;
  // Set before the signal, so that a slot which hides and shows the label does not raise Open
  // again.
  mOpened = true;
  Q_EMIT Open();
  setCursor(Qt::PointingHandCursor);
}

void claLabelLink::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  SetTextColor(kColorHover);
}

void claLabelLink::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  SetTextColor(kColorNormal);
}

void claLabelLink::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  mPressed = true;
  SetTextColor(kColorPressed);
  event->accept();
}

void claLabelLink::mouseMoveEvent(QMouseEvent* event) {
  if (!mPressed) {
    QLabel::mouseMoveEvent(event);
    return;
  }
  // Qt keeps sending moves to the pressed label when the pointer leaves it; the colour shows
  // whether a release now would count as a click.
  SetTextColor(IsInside(event->position()) ? kColorPressed : kColorNormal);
}

void claLabelLink::mouseReleaseEvent(QMouseEvent* event) {
  if (!mPressed || event->button() != Qt::LeftButton) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  // Cleared before Push(), whose handler may run code that brings further mouse events to this
  // label.
  mPressed = false;
  if (IsInside(event->position())) Push();
  SetTextColor(kColorNormal);
}
