/*
 * Translates between the editor page's messages and a selection record, in both directions.
 * Inbound, Split and CommandOf take a message apart, and ApplySelChange, HeightOf, ScrollOf and
 * RunFormatOf each read one sort of payload. Outbound, SelFontObject and AddInheritedMembers fill
 * the JSON object for the page, and ExportStyle writes its stylesheet. Both directions use the
 * same marker texts for CR and TAB and the same style ids, so a change on one side has to be
 * matched on the other. No selection state is kept between calls; it comes in through the
 * arguments.
 */
#include "claHtmTextEditBridge.h"

#include "ColorLibrary.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claProject.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <cmath>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace claHtmTextEditBridge {

namespace {
const QString kMarker = QStringLiteral("#toSv#");
// CR and TAB leave as these texts and are turned back on arrival. The page writes the same texts,
// so they cannot be changed on this side alone.
const QString kCr = QStringLiteral("#chr13#");
const QString kTab = QStringLiteral("#chr9#");

enum class Kind { Boolean, Number, Text, Color };

// Two names are held because the page's LinkEnabled is stored under HasLink; in the other rows of
// the table both agree.
struct SelMember {
  const char16_t* json;
  const char16_t* key;
  Kind kind;
};

// In the order in which the page's record is read.
constexpr SelMember kSelMembers[] = {
    {u"FontEnabled", u"FontEnabled", Kind::Boolean},
    {u"ColorEnabled", u"ColorEnabled", Kind::Boolean},
    {u"SizeEnabled", u"SizeEnabled", Kind::Boolean},
    {u"LineSpaceEnabled", u"LineSpaceEnabled", Kind::Boolean},
    {u"AlignmentEnabled", u"AlignmentEnabled", Kind::Boolean},
    {u"StyleEnabled", u"StyleEnabled", Kind::Boolean},
    {u"Font", u"Font", Kind::Text},
    {u"Color", u"Color", Kind::Color},
    {u"Size", u"Size", Kind::Number},
    {u"Bold", u"Bold", Kind::Boolean},
    {u"Italic", u"Italic", Kind::Boolean},
    {u"Underline", u"Underline", Kind::Boolean},
    {u"LineSpace", u"LineSpace", Kind::Number},
    {u"Strike", u"Strike", Kind::Boolean},
    {u"Alignment", u"Alignment", Kind::Number},
    {u"TemplateFont", u"TemplateFont", Kind::Number},
    {u"LinkEnabled", u"HasLink", Kind::Boolean},
    {u"Link", u"Link", Kind::Text},
    {u"TextType", u"TextType", Kind::Number},
    {u"ListPadding", u"ListPadding", Kind::Number},
    {u"ListPictureId", u"ListPictureId", Kind::Number},
};

QString Key(const char16_t* s) { return QString::fromUtf16(s); }

// JSON null fits no kind, so a member sent as null makes ApplySelChange refuse the whole payload,
// whereas a member left out is accepted.
bool KindFits(const QJsonValue& v, Kind kind) {
  switch (kind) {
    case Kind::Boolean: return v.isBool();
    case Kind::Number: return v.isDouble();
    case Kind::Text: return v.isString();
    case Kind::Color: {
      if (!v.isString()) return false;
      // Six hex digits with or without the "#": "#1a2B3c" and "1a2b3c" pass, "#fff" and "red" do
      // not.
      static const QRegularExpression code(QStringLiteral("^#?[0-9A-Fa-f]{6}$"));
      return code.match(v.toString()).hasMatch();
    }
  }
  return false;
}

// A whole number as the store keeps it, a fraction as a double.
claValue NumberValue(double d) {
  if (d == static_cast<double>(static_cast<qint64>(d)) && std::abs(d) < 9.0e15) return claValue(static_cast<qint64>(d));
  return claValue(d);
}

// Each channel is padded to two digits, so red 255, green 10, blue 0 gives "#ff0a00". Unpadded, it
// would shrink to "#ffa0" and no longer be a colour code of six digits.
QString ColorCode(const claColor& c) {
  return QStringLiteral("#%1%2%3")
      .arg(c.Red(), 2, 16, QLatin1Char('0'))
      .arg(c.Green(), 2, 16, QLatin1Char('0'))
      .arg(c.Blue(), 2, 16, QLatin1Char('0'))
      .toLower();
}

QJsonValue StoreValue(const claDynamicVariables& sel, const char16_t* key) {
  // A key the record lacks still yields a member in the object, with the value null.
  if (!sel.HasKey(key)) return QJsonValue();
  const claValue v = sel.Value(key);
  if (v.IsBoolean()) return v.ToBoolean();
  // JSON numbers are doubles here, which hold whole numbers exactly up to 2^53.
  if (v.IsInteger()) return static_cast<double>(v.ToInt64());
  if (v.IsDouble()) return v.ToDouble();
  if (v.IsColor()) return ColorCode(v.ToColor());
  return v.ToString();
}

struct StyleRule {
  const char* opening;
  qint64 id;
};
// The rules are written to the stylesheet in this order. The headline ids run from -5 for h1 to
// -10 for h6, the same ids AddInheritedMembers computes from the level.
constexpr StyleRule kStyleRules[] = {{"body{", 0},  {"h1{", -5}, {"h2{", -6}, {"h3{", -7},
                                     {"h4{", -8},   {"h5{", -9}, {"h6{", -10}, {".link{", -1}};
}  // namespace

std::optional<Message> Split(const QString& text) {
  const qsizetype first = text.indexOf(kMarker);
  if (first < 0) return std::nullopt;
  const qsizetype start = first + kMarker.size();
  const qsizetype second = text.indexOf(kMarker, start);
  // "selChange#toSv#{}" gives the command "selChange" and the payload "{}". Anything from a second
  // marker on is dropped.
  return Message{text.left(first), second < 0 ? text.mid(start) : text.mid(start, second - start)};
}

Command CommandOf(const QString& name) {
  static const struct {
    const char* name;
    Command command;
  } kCommands[] = {{"toProtocol", Command::ToProtocol},
                   {"selChange", Command::SelChange},
                   {"textChange", Command::TextChange},
                   {"getHtml", Command::GetHtml},
                   {"heightChange", Command::HeightChange},
                   {"scrollChange", Command::ScrollChange}};
  for (const auto& c : kCommands)
    if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) return c.command;
  return Command::Unknown;
}

QString ApplySelChange(const QString& payload, claDynamicVariables& sel) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject())
    return QStringLiteral("selChange: no JSON object (%1)").arg(error.errorString());
  const QJsonObject o = doc.object();
  // Checked whole before anything is copied: a half-applied record would show the panel a
  // selection that exists nowhere.
  for (const SelMember& m : kSelMembers) {
    // Only members that are present are tested, and names the table does not list are ignored.
    const auto it = o.constFind(Key(m.json));
    if (it != o.constEnd() && !KindFits(*it, m.kind))
      return QStringLiteral("selChange: member %1 has the wrong kind").arg(Key(m.json));
  }
  for (const SelMember& m : kSelMembers) {
    const auto it = o.constFind(Key(m.json));
    if (it == o.constEnd()) continue;
    const QString key = Key(m.key);
    // The first pass has matched each kind, so the conversions here need no checks of their own
    // and the function can no longer fail halfway.
    switch (m.kind) {
      case Kind::Boolean: sel.Assign(key, it->toBool()); break;
      case Kind::Number: sel.Assign(key, NumberValue(it->toDouble())); break;
      case Kind::Color: sel.Assign(key, ColorLibrary::GetColorOfCode(it->toString())); break;
      case Kind::Text: {
        QString text = it->toString();
        // Each marker is turned back in one member only: "#chr9#" inside a font list stays as it
        // is.
        if (key == u"Font") text.replace(kCr, QString(QChar(13)));
        if (key == u"Link") text.replace(kTab, QString(QChar(9)));
        sel.Assign(key, text);
        break;
      }
    }
  }
  return {};
}

qint64 HeightOf(const QString& payload, qint64 limit) {
  const QString t = payload.trimmed();
  qsizetype end = 0;
  // One sign, then ASCII digits; isDigit alone would also take the digits of other scripts.
  // "12.7px" is cut to "12", "-5" parses and is raised to 0 below, and "abc" leaves nothing to
  // parse.
  if (end < t.size() && (t[end] == u'-' || t[end] == u'+')) ++end;
  while (end < t.size() && t[end].isDigit() && t[end].unicode() < 128) ++end;
  bool ok = false;
  const qint64 whole = t.left(end).toLongLong(&ok);
  // Parsing also fails for empty text or a lone sign. This flag tells those, which give 0, from a
  // number that is merely too long.
  const bool digits = end > 0 && t[end - 1].isDigit();
  // A number too long for 64 bits is still a height: the largest, or none when negative.
  if (!ok) return digits && t[0] != u'-' ? std::max<qint64>(limit, 0) : 0;
  // A negative limit counts as 0, since std::clamp requires an upper bound that is not below the
  // lower one.
  return std::clamp<qint64>(whole, 0, std::max<qint64>(limit, 0));
}

std::optional<QPoint> ScrollOf(const QString& payload, qint64 limit) {
  const QStringList parts = payload.split(u',');
  if (parts.size() != 2) return std::nullopt;
  qint64 values[2];
  for (int i = 0; i < 2; ++i) {
    const QString t = parts[i].trimmed();
    bool ok = false;
    values[i] = t.toLongLong(&ok);
    // toLongLong would accept a leading plus, so it is refused separately. "10,20" gives the point
    // (10, 20) and "-3,4" gives (0, 4), while "+3,4", "10.5,20" and "1,2,3" give none.
    if (!ok || t.startsWith(u'+')) return std::nullopt;
    values[i] = std::clamp<qint64>(values[i], 0, std::max<qint64>(limit, 0));
  }
  // QPoint holds ints, so the limit passed in has to fit an int.
  return QPoint(int(values[0]), int(values[1]));
}

QString RunFormatOf(const QString& payload) {
  QString text = payload;
  return text.replace(kCr, QString(QChar(13))).replace(kTab, QString(QChar(9)));
}

QString UnescapeScriptString(const QString& escaped) {
  QString out;
  out.reserve(escaped.size());
  for (qsizetype i = 0; i < escaped.size(); ++i) {
    const QChar c = escaped[i];
    // A backslash at the very end has nothing to escape and is copied as it is.
    if (c != u'\\' || i + 1 >= escaped.size()) {
      out += c;
      continue;
    }
    // Stepping past the escaped character keeps it from being read as the start of another escape:
    // two backslashes followed by n give one backslash and an n, not a line feed.
    const QChar n = escaped[++i];
    switch (n.unicode()) {
      case u'n': out += QChar(10); break;
      case u'r': out += QChar(13); break;
      case u'u':
        // The four digits must lie wholly inside the text. With "0041" after the u, an "A" is
        // written and the index skips the digits. With too few or non-hex characters the u itself
        // is written, and what follows it is copied by the next passes.
        if (i + 4 < escaped.size()) {
          bool ok = false;
          const ushort code = escaped.mid(i + 1, 4).toUShort(&ok, 16);
          if (ok) {
            out += QChar(code);
            i += 4;
            break;
          }
        }
        out += n;
        break;
      default: out += n;  // backslash and double quote stand for themselves
    }
  }
  return out;
}

QString ExportStyle(claProject* project) {
  QString css;
  // A size estimate to save reallocations, not a limit.
  css.reserve(8 * 400);
  const QLatin1String eol("\n");
  for (const StyleRule& rule : kStyleRules) {
    claFont* style = project ? project->FontTemplates().GetFont(rule.id) : nullptr;
    // A project without one of its built-in styles is damaged; the page still gets every rule.
    std::unique_ptr<claDynamicVariables> store;
    // The fallback font is given a pointer to the store, so the store is declared first and
    // destroyed last. Both have to live to the end of the pass, because style may point at the
    // fallback.
    std::unique_ptr<claFont> fallback;
    if (!style) {
      store = std::make_unique<claDynamicVariables>();
      fallback = std::make_unique<claFont>(store.get(), QString(), project, true, true);
      style = fallback.get();
    }
    // The style as it stands in the project, whatever parent a reader lends it for the moment.
    const claFont alone(*style, nullptr);
    css += QLatin1String(rule.opening) + eol;
    css += alone.Export(false) + eol;
    css += alone.ExportParagraph(true) + eol;
    css += QLatin1String("}") + eol;
  }
  return css;
}

QJsonObject SelFontObject(const claDynamicVariables& sel, const QStringList& changed) {
  auto has = [&changed](const char* group) { return changed.contains(QLatin1String(group), Qt::CaseInsensitive); };
  QJsonObject o;
  // Font, Color and Link are written without this helper because they need converting and have
  // their own answer for a missing key: empty text, "#000000", and false with an empty link.
  // Members written through it become null instead.
  auto put = [&](const char16_t* json, const char16_t* key) { o.insert(Key(json), StoreValue(sel, key)); };
  if (has("Font")) {
    put(u"FontEnabled", u"FontEnabled");
    o.insert(QStringLiteral("Font"), QString(sel.HasKey(u"Font") ? sel.GetString(u"Font") : QString()).replace(QChar(13), kCr));
  }
  if (has("Style")) {
    put(u"StyleEnabled", u"StyleEnabled");
    for (const char16_t* k : {u"Bold", u"Italic", u"Underline", u"Strike"}) put(k, k);
  }
  if (has("Size")) {
    put(u"SizeEnabled", u"SizeEnabled");
    put(u"Size", u"Size");
  }
  if (has("Color")) {
    put(u"ColorEnabled", u"ColorEnabled");
    o.insert(QStringLiteral("Color"), ColorCode(sel.HasKey(u"Color") ? sel.GetColor(u"Color") : claColor(0, 0, 0)));
  }
  if (has("LineSpace")) {
    put(u"LineSpaceEnabled", u"LineSpaceEnabled");
    put(u"LineSpace", u"LineSpace");
  }
  if (has("Alignment")) {
    put(u"AlignmentEnabled", u"AlignmentEnabled");
    put(u"Alignment", u"Alignment");
  }
  if (has("TemplateFont")) put(u"TemplateFont", u"TemplateFont");
  if (has("Link")) {
    // The reverse of the table's renaming: the record's HasLink goes out as LinkEnabled.
    o.insert(QStringLiteral("LinkEnabled"), sel.HasKey(u"HasLink") && sel.GetBool(u"HasLink"));
    o.insert(QStringLiteral("Link"), QString(sel.HasKey(u"Link") ? sel.GetString(u"Link") : QString()).replace(QChar(9), kTab));
  }
  // For these three the group, the record key and the JSON member share one name.
  for (const char16_t* k : {u"TextType", u"ListPadding", u"ListPictureId"})
    if (changed.contains(Key(k), Qt::CaseInsensitive)) put(k, k);
  return o;
}

void AddInheritedMembers(QJsonObject& values, const claFont* templateFont, const claFont* linkFont,
                         claProject* project) {
  // The font is built on this store, so the store must be declared before it. The one default font
  // serves each style that turns out to be missing below.
  claDynamicVariables defaultsStore;
  const claFont defaults(&defaultsStore, QString(), project, true, true);
  auto valueOf = [](const claFont& font, const char16_t* key) -> QJsonValue {
    const claValue v = font.GetAttribute(Key(key));
    // Font and Color are picked by key before the type tests, as the first needs its CRs replaced
    // and the second the "#rrggbb" form.
    if (QStringView(key) == u"Font") return v.ToString().replace(QChar(13), kCr);
    if (QStringView(key) == u"Color") return ColorCode(v.ToColor());
    if (v.IsBoolean()) return v.ToBoolean();
    if (v.IsInteger()) return static_cast<double>(v.ToInt64());
    if (v.IsDouble()) return v.ToDouble();
    return v.ToString();
  };
  // Each style as it stands in the project, whatever parent a reader lends it for the moment.
  std::optional<claFont> tplAlone;
  if (templateFont) tplAlone.emplace(*templateFont, nullptr);
  // A reference to either the parentless copy or the defaults, so tplAlone has to stay in scope
  // until the last use of tpl.
  const claFont& tpl = tplAlone ? *tplAlone : defaults;
  const claFont& link = linkFont ? *linkFont : defaults;
  for (const char16_t* key : {u"Font", u"Bold", u"Italic", u"Underline", u"Strike", u"Size", u"Color"}) {
    // The prefix is joined to the key, giving members such as "tplFont" and "linkBold".
    values.insert(QStringLiteral("tpl") + Key(key), valueOf(tpl, key));
    values.insert(QStringLiteral("link") + Key(key), valueOf(link, key));
  }
  values.insert(QStringLiteral("tplLineSpace"), valueOf(tpl, u"LineSpace"));
  values.insert(QStringLiteral("tplAlignment"), valueOf(tpl, u"Alignment"));
  for (int level = 1; level <= 6; ++level) {
    // Level 1 asks for id -5 and level 6 for id -10, matching the stylesheet's rules; the members
    // are then named "h1Font" to "h6Alignment".
    const claFont* found = project ? project->FontTemplates().GetFont(-4 - level) : nullptr;
    std::optional<claFont> alone;
    if (found) alone.emplace(*found, nullptr);
    const claFont& headline = alone ? *alone : defaults;
    const QString prefix = QStringLiteral("h%1").arg(level);
    for (const char16_t* key : {u"Font", u"Bold", u"Italic", u"Underline", u"Strike", u"Size", u"Color",
                                u"LineSpace", u"Alignment"})
      values.insert(prefix + Key(key), valueOf(headline, key));
  }
}

}  // namespace claHtmTextEditBridge
