/*
 * Answers questions about step kinds and their options from two constant tables. A kind number is
 * the index of its row in Kinds(), which lists the option keys of that kind, while kKeys holds the
 * default of each key and KeyIndex finds a key's row there. GetDefaultOptions combines both tables
 * to rebuild an option string for a kind, and OptionValue reads a single value without them. Kind
 * numbers are checked against the range before they index a table.
 */
#include "claAnimationKinds.h"

#include <array>

namespace claAnimationKinds {
namespace {
struct KindRow {
  // Null for a kind without a caption; CaptionKey tests for it before converting.
  const char* caption;
  QStringList keys;
};

// The row position is the kind number stored in animation values, so a row added or moved in the
// middle would change the meaning of stored steps. The row count must stay kLastKind + 1.
const std::array<KindRow, 18>& Kinds() {
  static const std::array<KindRow, 18> kinds = [] {
    const QString s = QStringLiteral("sound"), d = QStringLiteral("duration"), e = QStringLiteral("easing"),
                  dir = QStringLiteral("direction"), r = QStringLiteral("rotation"), f = QStringLiteral("fade"),
                  o = QStringLiteral("origin"), t = QStringLiteral("times");
    return std::array<KindRow, 18>{{
        {"AnimationEditAnimationShow", {s}},
        {"AnimationEditAnimationHide", {s}},
        {"AnimationEditAnimationFadeIn", {s, d}},
        {"AnimationEditAnimationFadeOut", {s, d}},
        {"AnimationEditAnimationDriveIn", {s, d, e, dir, r, f}},
        {"AnimationEditAnimationDriveOut", {s, d, e, dir, r, f}},
        {"AnimationEditAnimationScaleUp", {s, d, e, r, f}},
        {"AnimationEditAnimationScaleDown", {s, d, e, r, f}},
        {"AnimationEditAnimationPuffIn", {s, d, e, r}},
        {"AnimationEditAnimationPuffOut", {s, d, e, r}},
        {"AnimationEditAnimationWipeIn", {s, d, o}},
        {"AnimationEditAnimationWipeOut", {s, d, o}},
        {"AnimationEditAnimationBounce", {s, d, t}},
        {"AnimationEditAnimationPulsate", {s, d, t}},
        {"AnimationEditAnimationShake", {s, d, t}},
        {"AnimationEditAnimationMove",
         {s, d, QStringLiteral("left"), QStringLiteral("top"), QStringLiteral("degree"), e}},
        {nullptr, {}},
        {"AnimationEditAnimationTransform",
         {s, d, QStringLiteral("opacity"), QStringLiteral("scale"), QStringLiteral("blur"), QStringLiteral("grayscale")}},
    }};
  }();
  return kinds;
}

struct KeyRow {
  const char* key;
  const char* fallback;
};
// Every key used in Kinds() needs a row here, because GetDefaultOptions uses the index from
// KeyIndex without testing for -1. The row order is the order of AllOptionKeys, not the order in
// which a kind's options are written.
constexpr std::array<KeyRow, 15> kKeys{{{"sound", ""},
                                        {"duration", "2"},
                                        {"easing", "ease"},
                                        {"direction", "left"},
                                        {"rotation", "none"},
                                        {"fade", "no"},
                                        {"origin", "left"},
                                        {"times", "4"},
                                        {"left", "0"},
                                        {"top", "0"},
                                        {"degree", "0"},
                                        {"opacity", "100"},
                                        {"scale", "100"},
                                        {"blur", "0"},
                                        {"grayscale", "0"}}};

int KeyIndex(QStringView key) {
  for (size_t i = 0; i < kKeys.size(); ++i)
    if (key.compare(QLatin1String(kKeys[i].key), Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}
}  // namespace

// Up to 11 the kinds come in pairs, the even number bringing an object in and the next odd one
// taking it out: 2 fades in, 3 fades out. From 12 on no kind is an entrance.
bool IsEntrance(qint64 kind) { return kind == 0 || kind == 2 || kind == 4 || kind == 6 || kind == 8 || kind == 10; }

QString CaptionKey(qint64 kind) {
  // The range tests come first so that the index is valid; the last test catches the row without a
  // caption.
  if (kind < 0 || kind > kLastKind || !Kinds()[size_t(kind)].caption) return {};
  return QString::fromLatin1(Kinds()[size_t(kind)].caption);
}

const QStringList& OptionKeys(qint64 kind) {
  // A static empty list, so that the returned reference stays valid after the call.
  static const QStringList none;
  if (kind < 0 || kind > kLastKind) return none;
  return Kinds()[size_t(kind)].keys;
}

const QStringList& AllOptionKeys() {
  static const QStringList keys = [] {
    QStringList all;
    for (const KeyRow& row : kKeys) all << QString::fromLatin1(row.key);
    return all;
  }();
  return keys;
}

QString OptionDefault(const QString& key) {
  const int at = KeyIndex(key);
  // A key without a row gives an empty string rather than an error.
  return at < 0 ? QString() : QString::fromLatin1(kKeys[size_t(at)].fallback);
}

const QStringList& OptionWords(const QString& key) {
  static const QStringList none;
  static const QStringList easing{QStringLiteral("ease"), QStringLiteral("linear"), QStringLiteral("easeInExpo"),
                                  QStringLiteral("easeOutExpo"), QStringLiteral("easeOutBack")};
  static const QStringList direction{QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("up"),
                                     QStringLiteral("down")};
  static const QStringList rotation{QStringLiteral("none"), QStringLiteral("left"), QStringLiteral("right")};
  static const QStringList origin{QStringLiteral("left"),   QStringLiteral("center"), QStringLiteral("right"),
                                  QStringLiteral("top"),    QStringLiteral("middle"), QStringLiteral("bottom"),
                                  QStringLiteral("centerMiddle")};
  if (key.compare(u"easing", Qt::CaseInsensitive) == 0) return easing;
  if (key.compare(u"direction", Qt::CaseInsensitive) == 0) return direction;
  if (key.compare(u"rotation", Qt::CaseInsensitive) == 0) return rotation;
  if (key.compare(u"origin", Qt::CaseInsensitive) == 0) return origin;
  return none;
}

// For kind 2, "duration", "5", "times", "3" joined by tabs becomes "sound", an empty value,
// "duration", "5": the duration carries over, the sound is filled in and "times" is dropped
// because that kind does not list it.
QString GetDefaultOptions(qint64 kind, const QString& options) {
  const QStringList& keys = OptionKeys(kind);
  if (keys.isEmpty()) return {};
  // One slot per row of kKeys, so values are collected in any input order and written in the order
  // of the kind.
  std::array<QString, kKeys.size()> values;
  if (!options.isEmpty()) {
    const QStringList fields = options.split(u'\t');
    for (qsizetype i = 0; i < fields.size(); i += 2) {
      const int at = KeyIndex(fields[i]);
      // A later pair overwrites an earlier one. A last key without a value clears its slot, which
      // then receives the default below.
      if (at >= 0) values[size_t(at)] = i + 1 < fields.size() ? fields[i + 1] : QString();
    }
  }
  QStringList out;
  out.reserve(keys.size() * 2);
  for (const QString& key : keys) {
    const size_t at = size_t(KeyIndex(key));
    QString value = values[at];
    if (value.isEmpty()) value = QString::fromLatin1(kKeys[at].fallback);
    // An empty value is still written as a field, which keeps keys at even and values at odd
    // positions for the readers.
    out << key << value;
  }
  return out.join(u'\t');
}

QString OptionValue(const QString& options, const QString& key) {
  if (options.isEmpty()) return {};
  const QStringList fields = options.split(u'\t');
  // Steps over the values, so a value is not mistaken for a key: in "direction", "left", "left",
  // "10" the key "left" gives "10". The first matching pair wins here, whereas GetDefaultOptions
  // takes the last.
  for (qsizetype i = 0; i < fields.size(); i += 2)
    if (fields[i].compare(key, Qt::CaseInsensitive) == 0) return i + 1 < fields.size() ? fields[i + 1] : QString();
  return {};
}
}  // namespace claAnimationKinds
