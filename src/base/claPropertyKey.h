#pragma once

#include <QString>
#include <QStringView>

struct claKeyName;

// A property key made once and compared by identity: the store finds the entry of a key it was
// built with by one comparison of names. Code declares its keys as constants (each owner kind in
// its table, claPropertyTable); a key made here stays for the whole run, so constants of static
// storage may hold one. Keys read from files are not made through this class: they live only as
// long as a store holds them.
//
// Two keys of the same letters in another case are two handles; a store still finds either, as it
// finds any text, since keys compare without regard to case.
class claPropertyKey {
 public:
  constexpr claPropertyKey() = default;
  explicit claPropertyKey(QStringView text);

  const QString& Text() const;
  QStringView View() const { return Text(); }
  bool IsNull() const { return mName == nullptr; }
  const claKeyName* Name() const { return mName; }
  // The key `prefix` + this key's text (a part's setting under its owner's prefix).
  claPropertyKey Prefixed(QStringView prefix) const;

  friend bool operator==(claPropertyKey a, claPropertyKey b) { return a.mName == b.mName; }

 private:
  const claKeyName* mName = nullptr;
};
