/*
 * Holds the conversions that the header's inline readers fall back on when a value is not already
 * of the kind asked for. Each one switches on the kind, and text is trimmed before it is parsed.
 * Text that is no number reads as 0 instead of failing, so a caller cannot tell it from a real
 * zero.
 */
#include "claValue.h"

#include <cmath>
#include <limits>

namespace {
// Numbers come from files as doubles, dates and texts of any size; a cast of a double outside
// the int64 range is undefined, so those saturate. Non-finite values have no nearest integer and
// give 0, as they always did.
qint64 Truncated(double d) {
  if (!std::isfinite(d)) return 0;
  // 2^63 is exact as a double, while INT64_MAX is not: compare against the power of two.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) return std::numeric_limits<qint64>::max();
  if (d <= -kLimit) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(d));
}
}  // namespace

// Bytes() hands out a reference, so the null bytes must outlive the call; one static object serves
// every text moved from.
const QByteArray& claValueText::Null() {
  static const QByteArray null;
  return null;
}

qint64 claValue::ConvertToInt64() const {
  switch (GetKind()) {
    case Kind::Integer: return std::get<qint64>(mData);
    case Kind::Double: return Truncated(std::get<double>(mData));
    case Kind::Date: return Truncated(std::get<claDate>(mData).seconds);
    case Kind::String: {
      // Whole numbers are parsed as integers first, since a double would round large ones. The
      // second try takes the rest: "3.7" gives 3, "-3.7" gives -3, and "9223372036854775808", one
      // too large for qint64, becomes a double and saturates at the maximum.
      const QByteArray t = std::get<claValueText>(mData).Bytes().trimmed();
      bool ok = false;
      const qint64 v = t.toLongLong(&ok);
      if (ok) return v;
      const double d = t.toDouble(&ok);
      return ok ? Truncated(d) : 0;
    }
    case Kind::Boolean: return std::get<bool>(mData) ? 1 : 0;
    case Kind::Color: return std::get<claColor>(mData).packed;
  }
  return 0;
}

double claValue::ConvertToDouble() const {
  switch (GetKind()) {
    case Kind::Integer: return static_cast<double>(std::get<qint64>(mData));
    case Kind::Double: return std::get<double>(mData);
    case Kind::Date: return std::get<claDate>(mData).seconds;
    case Kind::String: {
      bool ok = false;
      const double d = std::get<claValueText>(mData).Bytes().trimmed().toDouble(&ok);
      return ok ? d : 0.0;
    }
    case Kind::Boolean: return std::get<bool>(mData) ? 1.0 : 0.0;
    case Kind::Color: return std::get<claColor>(mData).packed;
  }
  return 0.0;
}

bool claValue::ConvertToBoolean() const {
  switch (GetKind()) {
    case Kind::Boolean: return std::get<bool>(mData);
    case Kind::String: {
      const QByteArray t = std::get<claValueText>(mData).Bytes().trimmed().toLower();
      // Only "false", "0" and empty text are false, in any letter case; "0.0" and "no" are true.
      return t == "true" || (t != "false" && t != "" && t != "0");
    }
    default: return ToDouble() != 0.0;
  }
}

claDate claValue::ToDate() const {
  if (GetKind() == Kind::Date) return std::get<claDate>(mData);
  return claDate{ToDouble()};
}

QByteArray claValue::ToBytes() const {
  switch (GetKind()) {
    case Kind::Integer: return QByteArray::number(std::get<qint64>(mData));
    // Seventeen significant digits bring back the same double when the text is read again; 0.1
    // becomes "0.10000000000000001".
    case Kind::Double: return QByteArray::number(std::get<double>(mData), 'g', 17);
    case Kind::Date: return QByteArray::number(std::get<claDate>(mData).seconds, 'g', 17);
    case Kind::String: return std::get<claValueText>(mData).Bytes();
    case Kind::Boolean: return std::get<bool>(mData) ? "True" : "False";
    case Kind::Color: {
      const claColor c = std::get<claColor>(mData);
      // Padded to eight digits: packed 0x0069D9 gives "&h000069D9".
      return "&h" + QByteArray::number(c.packed, 16).rightJustified(8, '0').toUpper();
    }
  }
  return QByteArray();
}
