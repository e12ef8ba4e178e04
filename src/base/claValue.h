#pragma once

#include "claColor.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <type_traits>
#include <utility>
#include <variant>

// The bytes of a text value, held apart and shared by every copy: a value of any kind then takes
// sixteen bytes, and a store of dozens of entries, read whole for every item a page exports, takes
// half the lines it would with the bytes' own handle in place. Immutable once made.
class claValueText {
 public:
  explicit claValueText(QByteArray bytes) : mHeld(new Held{{1}, std::move(bytes)}) {}
  claValueText(const claValueText& other) noexcept : mHeld(other.mHeld) {
    if (mHeld) mHeld->refs.fetch_add(1, std::memory_order_relaxed);
  }
  claValueText(claValueText&& other) noexcept : mHeld(std::exchange(other.mHeld, nullptr)) {}
  claValueText& operator=(claValueText other) noexcept {
    std::swap(mHeld, other.mHeld);
    return *this;
  }
  ~claValueText() {
    if (mHeld && mHeld->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete mHeld;
  }
  // A text moved from holds the null bytes, as a moved QByteArray does.
  const QByteArray& Bytes() const { return mHeld ? mHeld->bytes : Null(); }

 private:
  struct Held {
    std::atomic<qint32> refs;
    QByteArray bytes;
  };
  static const QByteArray& Null();
  Held* mHeld;
};

// The value of one property store entry: one of the six kinds the model keeps.
// Strings are bytes (UTF-8 text as a rule, but the form item keeps binary records in them),
// shared by every copy (claValueText), so copying a value never copies its bytes.
class claValue {
 public:
  enum class Kind { Integer, Double, Date, String, Boolean, Color };

  claValue() : mData(qint64(0)) {}
  claValue(qint64 v) : mData(v) {}
  claValue(int v) : mData(qint64(v)) {}
  claValue(double v) : mData(v) {}
  claValue(claDate v) : mData(v) {}
  claValue(const QByteArray& v) : mData(claValueText(v)) {}
  claValue(QByteArray&& v) : mData(claValueText(std::move(v))) {}
  claValue(const char* utf8) : mData(claValueText(QByteArray(utf8))) {}
  claValue(const QString& text) : mData(claValueText(text.toUtf8())) {}
  claValue(bool v) : mData(v) {}
  claValue(claColor v) : mData(v) {}

  Kind GetKind() const { return static_cast<Kind>(mData.index()); }
  bool IsInteger() const { return GetKind() == Kind::Integer; }
  bool IsDouble() const { return GetKind() == Kind::Double; }
  bool IsDate() const { return GetKind() == Kind::Date; }
  bool IsString() const { return GetKind() == Kind::String; }
  bool IsBoolean() const { return GetKind() == Kind::Boolean; }
  bool IsColor() const { return GetKind() == Kind::Color; }

  // Conversions as the model reads values: numbers convert among themselves and from text;
  // text of any value is its plain form. A double becoming an integer is truncated toward zero.
  // The value of the kind a store keeps for the key is taken in place; only a conversion is a call.
  // An export reads dozens of values of every item, nearly all of them of their own kind.
  qint64 ToInt64() const {
    if (const qint64* v = std::get_if<qint64>(&mData)) return *v;
    return ConvertToInt64();
  }
  int ToInt() const { return static_cast<int>(ToInt64()); }
  double ToDouble() const {
    if (const double* v = std::get_if<double>(&mData)) return *v;
    return ConvertToDouble();
  }
  bool ToBoolean() const {
    if (const bool* v = std::get_if<bool>(&mData)) return *v;
    return ConvertToBoolean();
  }
  claColor ToColor() const {
    if (const claColor* v = std::get_if<claColor>(&mData)) return *v;
    return claColor(static_cast<quint32>(ConvertToInt64()));
  }
  claDate ToDate() const;
  QByteArray ToBytes() const;
  QString ToString() const {
    if (const QByteArray* text = StringPtr()) return QString::fromUtf8(*text);  // no copy to share first
    return QString::fromUtf8(ToBytes());
  }

  const QByteArray* StringPtr() const {
    const claValueText* text = std::get_if<claValueText>(&mData);
    return text ? &text->Bytes() : nullptr;
  }
  // The value in place when it is a T (qint64, double, claDate, QByteArray, bool, claColor), else null.
  template <class T>
  const T* If() const {
    if constexpr (std::is_same_v<T, QByteArray>)
      return StringPtr();
    else
      return std::get_if<T>(&mData);
  }

  // Equal kind and equal value; two NaNs are one value, since a store asks whether a value is
  // already the one in place (nothing to set, nothing to journal), and a NaN read from a file is
  // in place once it is stored. Stores compare a value with the one in place at every default they
  // register and every entry they read, and the two texts are the same shared bytes nearly always:
  // those are equal without a look at the bytes.
  friend bool operator==(const claValue& a, const claValue& b) {
    if (a.mData.index() != b.mData.index()) return false;
    if (const QByteArray* x = a.StringPtr()) {
      const QByteArray& y = *b.StringPtr();
      return x->size() == y.size() && (x->constData() == y.constData() || *x == y);
    }
    switch (a.GetKind()) {
      case Kind::Integer: return *std::get_if<qint64>(&a.mData) == *std::get_if<qint64>(&b.mData);
      case Kind::Double: return SameNumber(*std::get_if<double>(&a.mData), *std::get_if<double>(&b.mData));
      case Kind::Date:
        return SameNumber(std::get_if<claDate>(&a.mData)->seconds, std::get_if<claDate>(&b.mData)->seconds);
      case Kind::Boolean: return *std::get_if<bool>(&a.mData) == *std::get_if<bool>(&b.mData);
      case Kind::Color: return *std::get_if<claColor>(&a.mData) == *std::get_if<claColor>(&b.mData);
      case Kind::String: break;
    }
    return false;
  }

 private:
  static bool SameNumber(double x, double y) { return x == y || (x != x && y != y); }
  qint64 ConvertToInt64() const;
  double ConvertToDouble() const;
  bool ConvertToBoolean() const;

  std::variant<qint64, double, claDate, claValueText, bool, claColor> mData;
};
static_assert(sizeof(claValue) == 16, "a store holds a key and a value for every entry, and an export reads them all");
