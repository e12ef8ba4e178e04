/*
 * Keeps an owner's four paddings in its store and turns them into one CSS declaration and into
 * property rows. Values() gathers the stored numbers, and the AppendExport overloads all end in
 * the one that writes into a claCssBlock. Negative numbers become 0 only during that writing, so
 * Values() can still return them.
 */
#include "claPadding.h"
#include "claPropertyTable.h"

#include "Multilingual.h"
#include "claCssBlock.h"
#include "claDynamicVariables.h"

namespace {
constexpr const char16_t* kNames[] = {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"};
}

claPadding::claPadding(claDynamicVariables* store, const QString& prefix, claProject* project, bool changeSize)
    : claItemPart(store, prefix, project), mChangeSize(changeSize) {
  // Uses the same Declare that an owner calls for its kind table, so both routes name the same
  // keys with the default 0.
  AddPartDefaults(u"PaddingLeft", "padding", prefix, [&](claPropertyTable& t) { Declare(t, prefix); });
}

void claPadding::Declare(claPropertyTable& t, const QString& prefix) {
  for (QStringView side : {u"PaddingLeft", u"PaddingRight", u"PaddingTop", u"PaddingBottom"}) t.Add(prefix, side, qint64(0));
}

QString claPadding::Export() const {
  QString css;
  AppendExport(css);
  return css;
}

claPadding::Sides claPadding::Values() const {
  // Every item reads its own (no prefix) at every export and drawing.
  if (Prefix().isEmpty()) {
    static const claPropertyKey kLeft(u"PaddingLeft"), kRight(u"PaddingRight"), kTop(u"PaddingTop"),
        kBottom(u"PaddingBottom");
    const claDynamicVariables& d = *Dyn();
    // The order must follow the fields of Sides (top, right, bottom, left), not that of kNames;
    // all four are qint64, so the compiler would accept a swap.
    return Sides{d.GetInt(kTop), d.GetInt(kRight), d.GetInt(kBottom), d.GetInt(kLeft)};
  }
  return Sides{SettingOf(u"PaddingTop").ToInt64(), SettingOf(u"PaddingRight").ToInt64(),
               SettingOf(u"PaddingBottom").ToInt64(), SettingOf(u"PaddingLeft").ToInt64()};
}

void claPadding::AppendExport(QString& css, const Sides& values) {
  claCssBlock block(css);
  AppendExport(block, values);
}

void claPadding::AppendExport(claCssBlock& css, const Sides& values) {
  // CSS reads four values clockwise from the top. Stored as top -3, right 10, bottom 4, left 5,
  // they are written as 0, 10, 4 and 5 pixels.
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
  // The rows appear in the order of kNames: left, right, top, bottom.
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
