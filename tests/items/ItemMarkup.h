#pragma once
// The item's own markup in an exported body, for the item tests: the box that the item base
// writes around it left out.
#include <QString>
#include <QStringList>

inline QString ItemMarkup(const QString& body) {
  QStringList lines = body.trimmed().split(u'\n');
  while (!lines.isEmpty() &&
         (lines.front().startsWith(u"<div class=\"pageItem") || lines.front().startsWith(u"<div class=\"itemContent"))) {
    lines.removeFirst();
    if (!lines.isEmpty() && lines.back() == u"</div>") lines.removeLast();
  }
  return lines.join(u'\n');
}
