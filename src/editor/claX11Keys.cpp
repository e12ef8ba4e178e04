#include "claX11Keys.h"

#include <QChar>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The event state's modifier bits (the core protocol's masks; Mod1 is Alt and Mod4 the Super key
// in every keymap the X servers ship).
constexpr std::uint16_t kShift = 0x0001;
constexpr std::uint16_t kLock = 0x0002;
constexpr std::uint16_t kControl = 0x0004;
constexpr std::uint16_t kMod1 = 0x0008;
constexpr std::uint16_t kNumLock = 0x0010;  // Mod2 in every keymap the X servers ship
constexpr std::uint16_t kMod4 = 0x0040;

constexpr std::uint32_t kNoSymbol = 0;

struct Special {
  std::uint32_t keysym;
  int key;
};

// The keysyms of keys that type no character, as Qt names them.
constexpr Special kSpecials[] = {
    {0xff08, Qt::Key_Backspace}, {0xff09, Qt::Key_Tab},       {0xfe20, Qt::Key_Backtab},
    {0xff0d, Qt::Key_Return},    {0xff8d, Qt::Key_Enter},     {0xff13, Qt::Key_Pause},
    {0xff14, Qt::Key_ScrollLock}, {0xff15, Qt::Key_SysReq},   {0xff1b, Qt::Key_Escape},
    {0xff50, Qt::Key_Home},      {0xff51, Qt::Key_Left},      {0xff52, Qt::Key_Up},
    {0xff53, Qt::Key_Right},     {0xff54, Qt::Key_Down},      {0xff55, Qt::Key_PageUp},
    {0xff56, Qt::Key_PageDown},  {0xff57, Qt::Key_End},       {0xff61, Qt::Key_Print},
    {0xff63, Qt::Key_Insert},    {0xff67, Qt::Key_Menu},      {0xff6a, Qt::Key_Help},
    {0xff7f, Qt::Key_NumLock},   {0xffff, Qt::Key_Delete},    {0xffe1, Qt::Key_Shift},
    {0xffe2, Qt::Key_Shift},     {0xffe3, Qt::Key_Control},   {0xffe4, Qt::Key_Control},
    {0xffe5, Qt::Key_CapsLock},  {0xffe7, Qt::Key_Meta},      {0xffe8, Qt::Key_Meta},
    {0xffe9, Qt::Key_Alt},       {0xffea, Qt::Key_Alt},       {0xffeb, Qt::Key_Super_L},
    {0xffec, Qt::Key_Super_R},   {0xfe03, Qt::Key_AltGr},     {0xff95, Qt::Key_Home},
    {0xff96, Qt::Key_Left},      {0xff97, Qt::Key_Up},        {0xff98, Qt::Key_Right},
    {0xff99, Qt::Key_Down},      {0xff9a, Qt::Key_PageUp},    {0xff9b, Qt::Key_PageDown},
    {0xff9c, Qt::Key_End},       {0xff9e, Qt::Key_Insert},    {0xff9f, Qt::Key_Delete},
};

// The character a keysym types, or none: Latin-1 keysyms are their own code, the keypad's digits
// and signs are those of the main keys, and Unicode keysyms carry the code point above 0x1000000.
char32_t CharacterOf(std::uint32_t keysym) {
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) return keysym;
  if (keysym >= 0xffb0 && keysym <= 0xffb9) return U'0' + (keysym - 0xffb0);
  switch (keysym) {
    case 0xff80: return U' ';
    case 0xffaa: return U'*';
    case 0xffab: return U'+';
    case 0xffac: return U',';
    case 0xffad: return U'-';
    case 0xffae: return U'.';
    case 0xffaf: return U'/';
    case 0xffbd: return U'=';
    default: break;
  }
  if (keysym >= 0x1000100 && keysym <= 0x110ffff) return keysym - 0x1000000;
  return 0;
}

}  // namespace

int claX11Keys::QtKeyOf(std::uint32_t keysym) {
  if (keysym >= 0xffbe && keysym <= 0xffe0) return Qt::Key_F1 + int(keysym - 0xffbe);
  for (const Special& special : kSpecials)
    if (special.keysym == keysym) return special.key;
  const char32_t character = CharacterOf(keysym);
  if (!character) return Qt::Key_unknown;
  // Qt names a letter key by its capital, whatever the case it types.
  const char32_t upper = QChar::toUpper(character);
  return int(upper);
}

std::optional<claX11Keys::Key> claX11Keys::Named(const QVector<std::uint32_t>& keysyms, std::uint16_t state) {
  // Bits 13 and 14 of the state: the group (the layout of a keyboard with several); a key with
  // fewer groups than that uses its first.
  const int group = (state >> 13) & 0x3;
  const auto at = [&](int index) { return index < keysyms.size() ? keysyms[index] : kNoSymbol; };
  std::uint32_t plain = at(group * 2);
  std::uint32_t shifted = at(group * 2 + 1);
  if (plain == kNoSymbol) {
    plain = at(0);
    shifted = at(1);
  }
  if (plain == kNoSymbol) return std::nullopt;
  // A keypad key types its digit or sign while Num Lock is on, and moves without it (or with
  // Shift, which undoes Num Lock).
  const bool keypad = shifted >= 0xff80 && shifted <= 0xffbd;
  if (keypad && (state & kNumLock) && !(state & kShift)) plain = shifted;
  int key = QtKeyOf(plain);
  // A key of a layout whose letters Qt has no key for (Greek, Cyrillic) is named by its first
  // group's keysym, as shortcuts are named on such a layout.
  if (key == Qt::Key_unknown) key = QtKeyOf(at(0));
  if (key == Qt::Key_unknown) return std::nullopt;
  Qt::KeyboardModifiers modifiers;
  if (state & kShift) modifiers |= Qt::ShiftModifier;
  if (state & kControl) modifiers |= Qt::ControlModifier;
  if (state & kMod1) modifiers |= Qt::AltModifier;
  if (state & kMod4) modifiers |= Qt::MetaModifier;
  if (plain >= 0xff80 && plain <= 0xffbd) modifiers |= Qt::KeypadModifier;
  Key named{QKeyCombination(modifiers, Qt::Key(key)), {}};
  if (state & (kControl | kMod1 | kMod4)) return named;
  // Shift picks the second level; Caps Lock does so for letters only.
  const char32_t first = CharacterOf(plain);
  const bool letter = first && QChar::isLetter(first);
  const bool second = !keypad && ((state & kShift) || ((state & kLock) && letter));
  char32_t character = CharacterOf(second && shifted != kNoSymbol ? shifted : plain);
  // A letter key without a second level types its capital with Shift or Caps Lock.
  if (second && shifted == kNoSymbol && letter) character = QChar::toUpper(character);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: character = U'\r'; break;
    case Qt::Key_Tab: character = U'\t'; break;
    case Qt::Key_Escape: character = 0x1b; break;
    case Qt::Key_Backspace: character = 0x08; break;
    case Qt::Key_Delete: character = 0x7f; break;
    default: break;
  }
  if (character) named.text = QString::fromUcs4(&character, 1);
  return named;
}

bool claX11Keys::Load(xcb_connection_t* connection) {
  mKeysyms.clear();
  const xcb_setup_t* setup = xcb_get_setup(connection);
  if (!setup || setup->max_keycode < setup->min_keycode) return false;
  const std::uint8_t first = setup->min_keycode;
  const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
  const xcb_get_keyboard_mapping_cookie_t cookie = xcb_get_keyboard_mapping(connection, first, count);
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(connection, cookie, nullptr), &std::free);
  if (!reply || reply->keysyms_per_keycode == 0) return false;
  const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
  // The reply holds what it says it holds, or it is not used.
  if (length < int(count) * reply->keysyms_per_keycode) return false;
  const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
  mKeysyms = QVector<std::uint32_t>(keysyms, keysyms + length);
  mFirst = first;
  mPerCode = reply->keysyms_per_keycode;
  return true;
}

std::optional<claX11Keys::Key> claX11Keys::Of(xcb_connection_t* connection, std::uint8_t code, std::uint16_t state) {
  if (!connection) return std::nullopt;
  if (mKeysyms.isEmpty() && !Load(connection)) return std::nullopt;
  if (code < mFirst) return std::nullopt;
  const qsizetype start = qsizetype(code - mFirst) * mPerCode;
  if (start + mPerCode > mKeysyms.size()) return std::nullopt;
  return Named(mKeysyms.mid(start, mPerCode), state);
}
