// The keys the X server reports, named as the window's shortcuts and its dialogs' fields expect
// them: a press the window takes from the server when Qt would drop it is a command or typing only
// if it is named right.
#include "claX11Keys.h"

#include <QKeySequence>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

constexpr std::uint16_t kShift = 0x0001;
constexpr std::uint16_t kLock = 0x0002;
constexpr std::uint16_t kControl = 0x0004;
constexpr std::uint16_t kAlt = 0x0008;
constexpr std::uint16_t kNumLock = 0x0010;
constexpr std::uint16_t kSuper = 0x0040;
constexpr std::uint16_t kSecondGroup = 0x2000;

struct NamedCase {
  const char* name;
  QVector<std::uint32_t> keysyms;  // the core mapping's row: unshifted, shifted, per group
  std::uint16_t state;
  const char* sequence;  // QKeySequence's portable text; empty: no key
  const char* text;
};

std::string CaseName(const ::testing::TestParamInfo<NamedCase>& info) { return info.param.name; }

class claX11KeysNamed : public ::testing::TestWithParam<NamedCase> {};

}  // namespace

TEST_P(claX11KeysNamed, AsTheWindowsShortcutsNameThem) {
  const NamedCase c = GetParam();
  const std::optional<claX11Keys::Key> key = claX11Keys::Named(c.keysyms, c.state);
  if (!*c.sequence) {
    EXPECT_FALSE(key.has_value()) << QKeySequence(key->combination).toString().toStdString();
    return;
  }
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(QKeySequence(key->combination).toString(QKeySequence::PortableText).toStdString(), c.sequence);
  EXPECT_EQ(key->text.toStdString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, claX11KeysNamed,
    ::testing::Values(
        NamedCase{"ControlS", {0x73, 0x53}, kControl, "Ctrl+S", ""},
        // Named by the unshifted keysym, as the menu's "Cmd+Shift+S" is.
        NamedCase{"ControlShiftS", {0x73, 0x53}, kControl | kShift, "Ctrl+Shift+S", ""},
        NamedCase{"ControlShiftComma", {0x2c, 0x3c}, kControl | kShift, "Ctrl+Shift+,", ""},
        NamedCase{"ControlDigit", {0x31, 0x21}, kControl, "Ctrl+1", ""},
        NamedCase{"ControlAltB", {0x62, 0x42}, kControl | kAlt, "Ctrl+Alt+B", ""},
        NamedCase{"SuperControlF", {0x66, 0x46}, kSuper | kControl, "Meta+Ctrl+F", ""},
        NamedCase{"NumLockIsNoModifier", {0x73, 0x53}, kControl | kNumLock, "Ctrl+S", ""},
        NamedCase{"PlainLetterTypesIt", {0x61, 0x41}, 0, "A", "a"},
        NamedCase{"ShiftedLetterTypesItsCapital", {0x61, 0x41}, kShift, "Shift+A", "A"},
        NamedCase{"CapsLockTypesTheCapital", {0x61, 0x41}, kLock, "A", "A"},
        NamedCase{"CapsLockLeavesADigit", {0x31, 0x21}, kLock, "1", "1"},
        NamedCase{"LetterWithOneLevel", {0x7a}, kShift, "Shift+Z", "Z"},
        NamedCase{"LatinOneLetter", {0xe4, 0xc4}, 0, "\xc3\x84", "\xc3\xa4"},
        NamedCase{"Escape", {0xff1b}, 0, "Esc", "\x1b"},
        NamedCase{"Return", {0xff0d}, 0, "Return", "\r"},
        NamedCase{"FunctionKey", {0xffc2}, 0, "F5", ""},
        NamedCase{"Delete", {0xffff}, kControl, "Ctrl+Del", ""},
        NamedCase{"KeypadWithNumLock", {0xff9c, 0xffb1}, kNumLock, "Num+1", "1"},
        NamedCase{"KeypadWithoutNumLock", {0xff9c, 0xffb1}, 0, "Num+End", ""},
        NamedCase{"KeypadWithNumLockAndShift", {0xff9c, 0xffb1}, kNumLock | kShift, "Shift+Num+End", ""},
        NamedCase{"SecondGroupTypesItsOwn", {0x61, 0x41, 0xe4, 0xc4}, kSecondGroup, "\xc3\x84", "\xc3\xa4"},
        // Cyrillic "ф" on the key of "a": the shortcut is the Latin key's, as on such layouts.
        NamedCase{"SecondGroupWithoutQtKey", {0x61, 0x41, 0x6c6, 0x6e6}, kSecondGroup | kControl, "Ctrl+A", ""},
        NamedCase{"GroupBeyondTheKeysGroups", {0x73, 0x53}, kSecondGroup | kControl, "Ctrl+S", ""},
        NamedCase{"UnicodeKeysym", {0x10020ac}, 0, "\xe2\x82\xac", "\xe2\x82\xac"},
        NamedCase{"DeadKeyHasNoName", {0xfe50}, 0, "", ""},
        NamedCase{"EmptyRow", {}, kControl, "", ""},
        NamedCase{"NoSymbol", {0, 0}, kControl, "", ""}),
    CaseName);
