/*
 * Builds the rows of a section and hangs callbacks on them, and carries out the write of a
 * size-changing row. The callbacks reach just the rows present at the time of the call, so they
 * are attached after the rows have been appended. The row constructors look up captions while
 * building, so the rows carry finished text.
 */
#include "claPropertyRows.h"

#include "claDynamicVariables.h"
#include "claException.h"
#include "claHost.h"
#include "Multilingual.h"

#include <algorithm>
#include <cmath>

void claPropertyRows::AppendPart(claItemPart* part, bool flag) {
  if (!part) return;
  claPropertyRow row;
  row.kind = claPropertyRow::Kind::PartRows;
  row.part = part;
  row.partFlag = flag;
  mRows.push_back(std::move(row));
}

void claPropertyRows::AfterEachChange(const std::function<void()>& after,
                                      const std::function<bool(const claPropertyRow&)>& skip) {
  if (!after) return;
  for (claPropertyRow& row : mRows) {
    if (skip && skip(row)) continue;
    // The old callback is moved into the new one, so repeated calls stack up: the row's own runs
    // first, then each `after` in the order it was attached.
    if (row.changed)
      row.changed = [own = std::move(row.changed), after] {
        own();
        after();
      };
    else
      row.changed = after;
  }
}

void claPropertyRows::BeforeEachChange(const std::function<void()>& before,
                                       const std::function<bool(const claPropertyRow&)>& skip) {
  if (!before) return;
  for (claPropertyRow& row : mRows) {
    if (skip && skip(row)) continue;
    if (row.changing)
      row.changing = [own = std::move(row.changing), before] {
        own();
        before();
      };
    else
      row.changing = before;
  }
}

qint64 WriteSizeChangingValue(const claPropertyRow& row, qint64 remembered, double entered) {
  using Kind = claPropertyRow::Kind;
  if (!row.store) throw claNilObjectException(QStringLiteral("The row is bound to no record."));
  // NaN and infinity become 0 because they have no whole-number form; the row's minimum still
  // applies to that 0.
  if (!std::isfinite(entered)) entered = 0.0;
  // Whole numbers, half away from zero, kept inside the 64-bit range.
  const double rounded = std::clamp(std::round(entered), -9.0e18, 9.0e18);
  const qint64 value = std::max(static_cast<qint64>(rounded), row.minimum);
  row.store->SetValue(row.key, value);
  // The owner moves by the value really written, not by the raw entry. With 10 remembered, 14.5
  // entered and a "Width" of 100, the row gets 15 and the width 105.
  if (row.changeSize && (row.kind == Kind::TextWidthReduce || row.kind == Kind::TextHeightReduce)) {
    const QString sizeKey = row.kind == Kind::TextWidthReduce ? QStringLiteral("Width") : QStringLiteral("Height");
    // A wider padding, border or margin never takes the owner's size below 0.
    row.store->SetValue(sizeKey, std::max<qint64>(0, row.store->GetInt(sizeKey) + (value - remembered)));
  }
  return value;
}

claPropertyPopupEntry claPropertyPopupEntry::Choice(claValue value, const QString& captionKey) {
  claPropertyPopupEntry entry;
  entry.value = std::move(value);
  entry.captionKey = captionKey;
  entry.caption = Multilingual::GetString(captionKey);
  return entry;
}

claPropertyRow claPropertyRow::Bound(Kind kind, claDynamicVariables* store, const QString& captionKey,
                                     const QString& key) {
  claPropertyRow row;
  row.kind = kind;
  row.store = store;
  row.captionKey = captionKey;
  row.caption = Multilingual::GetString(captionKey);
  row.key = key;
  return row;
}
