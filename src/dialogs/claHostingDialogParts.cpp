/*
 * Builds labels, links and buttons at fixed positions for the hosting dialogs, taking texts by
 * translation key.
 */
#include "claHostingDialogParts.h"

#include "Multilingual.h"
#include "claLabelLink.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace claHostingDialogParts {

QLabel* Label(QWidget* parent, const char* key, int x, int y, int w, int h) {
  auto* label = new QLabel(Multilingual::GetString(QString::fromLatin1(key)), parent);
  // The key doubles as object name, so the widget can be found whatever the language.
  label->setObjectName(QString::fromLatin1(key));
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setGeometry(x, y, w, h);
  return label;
}

claLabelLink* Link(QWidget* parent, const char* textKey, const char* urlKey, int x, int y, int w, int h) {
  auto* link = new claLabelLink(Multilingual::GetString(QString::fromLatin1(textKey)), parent);
  link->setObjectName(QString::fromLatin1(textKey));
  link->setTextFormat(Qt::PlainText);
  link->setAlignment(Qt::AlignCenter);
  link->setGeometry(x, y, w, h);
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  // Without a `urlKey` the link stays visible and its Url is left unset here; only a failed
  // address check hides it.
  if (urlKey) {
    link->Url = Multilingual::GetString(QString::fromLatin1(urlKey));
    if (!IsWebAddress(link->Url)) link->hide();
  }
  return link;
}

void PlaceButton(QPushButton* button, int x, int y, int w, int h) {
  const int height = std::max(h, button->sizeHint().height());
  // Extra height grows upwards: with y 100, h 20 and a hint of 32, the top moves to 88 and the
  // bottom stays at 120.
  button->setGeometry(x, y + h - height, w, height);
}

bool IsWebAddress(const QString& address) {
  // Strict parsing rejects malformed addresses instead of repairing them; a scheme without a host
  // fails too.
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

}  // namespace claHostingDialogParts
