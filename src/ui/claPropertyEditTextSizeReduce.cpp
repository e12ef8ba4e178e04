/*
 * Writes a whole number through WriteSizeChangingValue, passing the value Action remembered when
 * editing began as the base.
 */
#include "claPropertyEditTextSizeReduce.h"

#include "claDynamicVariables.h"
#include "claProject.h"

#include <cmath>

claPropertyEditTextSizeReduce::claPropertyEditTextSizeReduce(const claPropertyRow& row)
    : claPropertyEditText(row.store, row.caption, row.key, TypeInteger, row.store ? claProject::Of(*row.store) : nullptr,
                          QString(), false),
      mRow(row) {}

void claPropertyEditTextSizeReduce::Action() {
  mRemembered = ReadValue(mRow.key, qint64(0)).ToInt64();
}

bool claPropertyEditTextSizeReduce::ChangeValue(const QString& text) {
  double number = 0;
  if (!ParseNumber(text, number) || std::fabs(number) > 9.0e18) return Refuse(text);
  const qint64 stored = ReadValue(mRow.key, qint64(0)).ToInt64();
  // With a minimum of 0 and 0 stored, typing -5 comes to 0 and ends here, without an undo step.
  if (std::max(static_cast<qint64>(std::llround(number)), mRow.minimum) == stored) return false;
  OpenUndoStep();
  WriteSizeChangingValue(mRow, mRemembered, number);
  // A further commit without a new Action counts from the value just written.
  mRemembered = ReadValue(mRow.key, qint64(0)).ToInt64();
  return true;
}
