#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One rule of the site stylesheet: a CSS block and the selectors that share it.
class claStylesheet {
 public:
  QString Block;                 // the trimmed declarations, exactly as registered first
  QStringList Name;              // selectors without the leading "."
  std::vector<qint64> Mq;        // media-query numbers; 0 = no media query

  bool HasName(const QString& selector) const { return Name.contains(selector); }
  bool HasMq(qint64 mq) const { return std::find(Mq.begin(), Mq.end(), mq) != Mq.end(); }
};
