#include "claPropertyMessage.h"

#include "claPropertyEditSection.h"
#include "claPropertyStyle.h"

#include <QDesktopServices>
#include <QFontMetricsF>
#include <QPainter>
#include <QUrl>

namespace {
const QString kIcon = QStringLiteral("picPropertyMessage");
const QString kLink = QStringLiteral("picPropertyMessageLink");
}  // namespace

claPropertyMessage::claPropertyMessage(const QString& message, bool isInfo, const QString& link)
    : mMessage(message), mLink(link), mInfo(isInfo) {}

bool claPropertyMessage::IsSafeLink(const QString& link) {
  const QUrl url(link.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void claPropertyMessage::ShowURL(const QString& link) { QDesktopServices::openUrl(QUrl(link.trimmed())); }

int claPropertyMessage::Event_Update(QPainter& g, int x, int y, int w) {
  const QImage& icon = claPropertyStyle::Picture(kIcon);
  const QImage& link = claPropertyStyle::Picture(kLink);
  const double pw = icon.width(), ph = icon.height();
  const int reserve = mLink.isEmpty() ? 0 : int(pw / 2 + 3);
  claPropertyStyle::DrawCell(g, QRectF(x - 1, y + 1, pw / 2, ph / 4), kIcon,
                             QRectF(0, mInfo ? ph / 2 : 0, pw, ph / 2));
  g.setPen(QColor(0, 0, 0));
  claPropertyStyle::SetTextSize(g, 10);
  const double textWidth = qMax(1.0, w - pw / 2 - reserve - 7);
  const QRectF textRect(x + pw / 2 + 2, y + 1, textWidth, 10000);
  const QRectF bounds = QFontMetricsF(g.font()).boundingRect(textRect, Qt::TextWordWrap, mMessage);
  g.drawText(textRect, Qt::TextWordWrap, mMessage);
  mHeight = int(bounds.height() + 3);
  if (!mLink.isEmpty()) {
    claPropertyStyle::DrawCell(g, QRectF(w - pw / 2, y + Event_GetHeight() - ph / 4, link.width() / 2.0,
                                         link.height() / 4.0),
                               kLink, QRectF(0, mLinkActive ? link.height() / 2.0 : 0, link.width(), link.height() / 2.0));
  }
  return Event_GetHeight();
}

int claPropertyMessage::Event_GetHeight() {
  const double ph = claPropertyStyle::Picture(kIcon).height();
  return int(qMax(ph / 4, double(mHeight)));
}

bool claPropertyMessage::Event_MouseDown(int x, int y) {
  if (mLink.isEmpty()) return false;
  const double pw = claPropertyStyle::Picture(kIcon).width(), ph = claPropertyStyle::Picture(kIcon).height();
  const int h = Event_GetHeight();
  const bool hit = x > Width() - 2 - pw / 2 && x < Width() - 2 && y > h - ph / 4 && y < h;
  if (hit != mLinkActive) {
    mLinkActive = hit;
    if (Parent()) Parent()->Refresh(false);
  }
  return true;
}

void claPropertyMessage::Event_MouseUp(int, int) {
  if (!mLinkActive) return;
  // The address comes from a property builder, possibly from a project file: only web addresses
  // are handed to the system, never a local file or a program to run.
  if (IsSafeLink(mLink)) ShowURL(mLink);
  else qWarning("A property row's link was not opened, as it is no web address: %s", qPrintable(mLink));
  mLinkActive = false;
  if (Parent()) Parent()->Refresh(false);
}

claPropertyMessagePHP::claPropertyMessagePHP() : claPropertyMessage(claPropertyStyle::Text("PhpMessage"), false, QString()) {}
