#pragma once

#include "claColor.h"

#include <QByteArray>
#include <QString>
#include <variant>

// The value of one property store entry: one of the six kinds the model keeps.
// Strings are bytes (UTF-8 text as a rule, but the form item keeps binary records in them);
// QByteArray is implicitly shared, so copying a value never copies its bytes.
class claValue {
 public:
  enum class Kind { Integer, Double, Date, String, Boolean, Color };

  claValue() : mData(qint64(0)) {}
  claValue(qint64 v) : mData(v) {}
  claValue(int v) : mData(qint64(v)) {}
  claValue(double v) : mData(v) {}
  claValue(claDate v) : mData(v) {}
  claValue(const QByteArray& v) : mData(v) {}
  claValue(QByteArray&& v) : mData(std::move(v)) {}
  claValue(const char* utf8) : mData(QByteArray(utf8)) {}
  claValue(const QString& text) : mData(text.toUtf8()) {}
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

  const QByteArray* StringPtr() const { return std::get_if<QByteArray>(&mData); }
  // The value in place when it is a T (qint64, double, claDate, QByteArray, bool, claColor), else null.
  template <class T>
  const T* If() const {
    return std::get_if<T>(&mData);
  }

  // Equal kind and equal value. Stores compare a value with the one in place at every default they
  // register and every entry they read, and the two texts are the same shared bytes nearly always:
  // those are equal without a look at the bytes.
  friend bool operator==(const claValue& a, const claValue& b) {
    if (a.mData.index() != b.mData.index()) return false;
    if (const QByteArray* x = std::get_if<QByteArray>(&a.mData)) {
      const QByteArray& y = *std::get_if<QByteArray>(&b.mData);
      return x->size() == y.size() && (x->constData() == y.constData() || *x == y);
    }
    switch (a.GetKind()) {
      case Kind::Integer: return *std::get_if<qint64>(&a.mData) == *std::get_if<qint64>(&b.mData);
      case Kind::Double: return *std::get_if<double>(&a.mData) == *std::get_if<double>(&b.mData);
      case Kind::Date: return *std::get_if<claDate>(&a.mData) == *std::get_if<claDate>(&b.mData);
      case Kind::Boolean: return *std::get_if<bool>(&a.mData) == *std::get_if<bool>(&b.mData);
      case Kind::Color: return *std::get_if<claColor>(&a.mData) == *std::get_if<claColor>(&b.mData);
      case Kind::String: break;
    }
    return a.mData == b.mData;
  }

 private:
  qint64 ConvertToInt64() const;
  double ConvertToDouble() const;
  bool ConvertToBoolean() const;

  std::variant<qint64, double, claDate, QByteArray, bool, claColor> mData;
};
