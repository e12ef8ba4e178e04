#include "claPadding.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"

namespace {
constexpr const char16_t* kNames[] = {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"};
}

qint64 CssLength(qint64 pixels) { return pixels < 0 ? 0 : pixels; }

claPadding::claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  // Literal keys, so that an unprefixed padding (every item has one) builds no key string.
  claDynamicVariables& d = *Dyn();
  d.SetDefault(KeyOf(u"PaddingLeft"), qint64(0));
  d.SetDefault(KeyOf(u"PaddingRight"), qint64(0));
  d.SetDefault(KeyOf(u"PaddingTop"), qint64(0));
  d.SetDefault(KeyOf(u"PaddingBottom"), qint64(0));
}

QString claPadding::Export() const {
  const auto px = [this](const QString& key) { return QString::number(CssLength(Dyn()->GetInt(key))); };
  const QString top = px(KeyOf(u"PaddingTop")), right = px(KeyOf(u"PaddingRight")),
                bottom = px(KeyOf(u"PaddingBottom")), left = px(KeyOf(u"PaddingLeft"));
  return QStringLiteral("padding:") + top + QStringLiteral("px ") + right + QStringLiteral("px ") + bottom +
         QStringLiteral("px ") + left + QStringLiteral("px;\n");
}

void claPadding::BuildPropertyRows(claPropertyRows& rows, bool) {
  for (const char16_t* name : kNames) {
    const QString n = QString::fromUtf16(name);
    // Every padding part shows the same captions, whatever its prefix.
    claPropertyRow row = claPropertyRow::Bound((n == u"PaddingLeft" || n == u"PaddingRight")
                                                   ? claPropertyRow::Kind::TextWidthReduce
                                                   : claPropertyRow::Kind::TextHeightReduce,
                                               Dyn(), n, KeyOf(name));
    row.changeSize = mChangeSize;
    row.minimum = 0;
    rows.Append(std::move(row));
  }
}

void claPadding::Event_BuildProperties(claPropertyRows* rows, bool flag) {
  if (rows) BuildPropertyRows(*rows, flag);
}
