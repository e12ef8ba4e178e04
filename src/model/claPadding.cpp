#include "claPadding.h"

#include "Multilingual.h"
#include "StringUtils.h"
#include "claDynamicVariables.h"

namespace {
constexpr const char16_t* kNames[] = {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"};
}

qint64 CssLength(qint64 pixels) { return pixels < 0 ? 0 : pixels; }

claPadding::claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  // Literal keys, so that an unprefixed padding (every item has one) builds no key string.
  claDynamicVariables& d = *Dyn();
  // A store that holds the owner's keys already (a copy, or an owner made after the first of a
  // file) takes none of these: then not even the arguments are made.
  if (d.RegistrationsMet()) return;
  d.SetDefault(Prefix(), u"PaddingLeft", qint64(0));
  d.SetDefault(Prefix(), u"PaddingRight", qint64(0));
  d.SetDefault(Prefix(), u"PaddingTop", qint64(0));
  d.SetDefault(Prefix(), u"PaddingBottom", qint64(0));
}

QString claPadding::Export() const {
  QString css;
  AppendExport(css);
  return css;
}

claPadding::Sides claPadding::Values() const {
  // Literal keys: an unprefixed part reads them by their address, without a key string per read.
  const claDynamicVariables& d = *Dyn();
  return Sides{d.GetInt(KeyOf(u"PaddingTop")), d.GetInt(KeyOf(u"PaddingRight")), d.GetInt(KeyOf(u"PaddingBottom")),
               d.GetInt(KeyOf(u"PaddingLeft"))};
}

void claPadding::AppendExport(QString& css, const Sides& values) {
  const qint64 top = CssLength(values.top), right = CssLength(values.right);
  const qint64 bottom = CssLength(values.bottom), left = CssLength(values.left);
  StringUtils::PieceWriter line(css);
  line.Put(u"padding:");
  line.PutNumber(top);
  line.Put(u"px ");
  line.PutNumber(right);
  line.Put(u"px ");
  line.PutNumber(bottom);
  line.Put(u"px ");
  line.PutNumber(left);
  line.Put(u"px;\n");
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
