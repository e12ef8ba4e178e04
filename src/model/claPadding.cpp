#include "claPadding.h"

#include "Multilingual.h"
#include "claCssBlock.h"
#include "claDynamicVariables.h"

namespace {
constexpr const char16_t* kNames[] = {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"};
}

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
  // An item's paddings (no prefix) in one read, in the order the constructor registers them.
  if (Prefix().isEmpty()) [[likely]] {
    static const claDynamicVariables::KeyRun<4> kRun(
        {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"});
    const auto v = Dyn()->ValueRefs(kRun);
    return Sides{v[2]->ToInt64(), v[1]->ToInt64(), v[3]->ToInt64(), v[0]->ToInt64()};
  }
  return Sides{SettingOf(u"PaddingTop").ToInt64(), SettingOf(u"PaddingRight").ToInt64(),
               SettingOf(u"PaddingBottom").ToInt64(), SettingOf(u"PaddingLeft").ToInt64()};
}

void claPadding::AppendExport(QString& css, const Sides& values) {
  claCssBlock block(css);
  AppendExport(block, values);
}

void claPadding::AppendExport(claCssBlock& css, const Sides& values) {
  css.Put(u"padding:");
  css.PutPx(CssLength(values.top));
  css.Put(u" ");
  css.PutPx(CssLength(values.right));
  css.Put(u" ");
  css.PutPx(CssLength(values.bottom));
  css.Put(u" ");
  css.PutPx(CssLength(values.left));
  css.Put(u";\n");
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
