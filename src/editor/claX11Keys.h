#pragma once

// The keys the X server reports, named as Qt names them: a key press that Qt drops before any
// receiver sees it (its window kept by a modal dialog) is read here from the server's event itself.
//
// The server's core keyboard mapping gives each key code its keysyms, two levels per group
// (unshifted, shifted); the event's state carries the modifiers and, in bits 13 and 14, the group.
// A key is named by its unshifted keysym, as the menu's shortcuts name it ("Ctrl+Shift+S", not
// "Ctrl+S" with a capital); the text it types is its keysym at the level the state selects.
//
// Main thread only: the mapping is asked of Qt's own connection to the server, once, and again
// after the server says that it changed (Forget).
#include <QKeyCombination>
#include <QString>
#include <QVector>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

class claX11Keys {
 public:
  struct Key {
    QKeyCombination combination;
    QString text;  // what the key types; empty with Ctrl, Alt or Meta held and for keys that type nothing
  };

  // The key whose keysyms are `keysyms` (the core mapping's row for its key code: unshifted and
  // shifted per group) pressed with the event state `state`; none for a key Qt has no name for.
  static std::optional<Key> Named(const QVector<std::uint32_t>& keysyms, std::uint16_t state);

  // The Qt key of one keysym; Qt::Key_unknown when Qt has no key for it.
  static int QtKeyOf(std::uint32_t keysym);

  // The key `code` pressed with `state`, from the server's mapping over `connection`.
  std::optional<Key> Of(xcb_connection_t* connection, std::uint8_t code, std::uint16_t state);

  // The server changed its mapping: it is asked again at the next key.
  void Forget() { mKeysyms.clear(); }

 private:
  bool Load(xcb_connection_t* connection);

  std::uint8_t mFirst = 0;
  int mPerCode = 0;
  QVector<std::uint32_t> mKeysyms;  // mPerCode keysyms for each key code from mFirst on
};
