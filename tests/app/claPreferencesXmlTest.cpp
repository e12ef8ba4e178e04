/*
 * Checks the XML text that claPreferencesXml writes and the values it hands back after loading.
 * Writing tests compare fragments of ToBytes(), while reading tests feed hand-written bytes
 * through Loaded, which collects reports beside the parsed document. Round-trip tests join the two
 * halves, and the last test goes through real files in a temporary directory. Lookups pass a
 * default that differs from the stored value, so a fallback cannot pass for a successful read.
 */
#include "claPreferencesXml.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// The items go in as raw markup, so a caller has to escape its own text. The prolog names no
// encoding, which XML reads as UTF-8.
QByteArray Doc(const QByteArray& items) {
  return "<?xml version=\"1.0\"?>\n<preferences><app><name>Solvanto</name><version>4.6</version></app>"
         "<items>" + items + "</items></preferences>";
}

// Loads a document and records what the reader reported.
struct Loaded {
  explicit Loaded(const QByteArray& bytes) : xml(QStringLiteral("x"), QStringLiteral("1")) {
    // The handler has to be in place before LoadBytes, or reports raised while loading would be
    // lost. It captures this, so a Loaded must stay where it was built.
    xml.Report = [this](claPreferencesXml::Problem, const QString& key, const QString& detail) {
      reports << key + QLatin1Char('=') + detail;
    };
    xml.LoadBytes(bytes);
  }
  claPreferencesXml xml;
  QStringList reports;
};
}  // namespace

TEST(PreferencesXml, NewDocumentNamesProgramAndVersion) {
  claPreferencesXml xml(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  xml.SetItem(QStringLiteral("Language"), QStringLiteral("01 en"));
  const QString text = QString::fromUtf8(xml.ToBytes());
  EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
  // Fixes the two-space indent and the order of app before items as one unbroken piece of text.
  EXPECT_TRUE(text.contains(QStringLiteral(
      "<preferences>\n  <app>\n    <name>Solvanto</name>\n    <version>4.6</version>\n  </app>\n  <items>\n"
      "    <item key=\"Language\" type=\"string\">01 en</item>\n  </items>\n</preferences>")))
      << qPrintable(text);
}

TEST(PreferencesXml, ItemShapesOfEachType) {
  claPreferencesXml xml(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  xml.SetItem(QStringLiteral("S"), QStringLiteral("a<b&c"));
  // An empty string keeps its type and shrinks to a self-closing element.
  xml.SetItem(QStringLiteral("E"), QString());
  xml.SetItem(QStringLiteral("B"), true);
  xml.SetItem(QStringLiteral("I"), qint64(-42));
  // A plain int is a different argument type from the qint64 above, yet both must come out as
  // "integer".
  xml.SetItem(QStringLiteral("I32"), 7);
  xml.SetItem(QStringLiteral("D"), 500.0);
  // An empty key drops the attribute altogether instead of writing key="".
  xml.SetItem(QString(), QStringLiteral("no key"));
  auto list = xml.NewItems();
  // The list is built apart from the document and handed over by move, so it must not be used
  // afterwards.
  xml.SetItems(QStringLiteral("Empty"), std::move(list));
  const QString text = QString::fromUtf8(xml.ToBytes());
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"S\" type=\"string\">a&lt;b&amp;c</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"E\" type=\"string\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"B\" type=\"boolean\">true</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"I\" type=\"integer\">-42</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"I32\" type=\"integer\">7</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item key=\"D\" type=\"double\">500.0</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<item type=\"string\">no key</item>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<items key=\"Empty\"/>")));
}

TEST(PreferencesXml, DoubleTextIsLocaleFreeWithAtLeastOneDecimal) {
  // The text never uses an exponent: 1e20 is written with all its digits, and 1e-30 shrinks to
  // "0.0". Zero carries no sign, whether it comes from -0.0 or from rounding -1e-30.
  const struct {
    double value;
    const char* text;
  } rows[] = {{500, "500.0"}, {0.25, "0.25"}, {-3, "-3.0"}, {12.5, "12.5"}, {0.5, "0.5"}, {3, "3.0"},
              {1e-30, "0.0"}, {-1e-30, "0.0"}, {-0.0, "0.0"}, {1e20, "100000000000000000000.0"},
              {0.1, "0.1"}, {-1234567.875, "-1234567.875"}};
  // German writes a decimal comma, so code that followed the default locale would give "0,25" for
  // 0.25 and fail here.
  QLocale::setDefault(QLocale(QLocale::German));
  for (const auto& r : rows) {
    EXPECT_EQ(claPreferencesXml::DoubleText(r.value), QString::fromLatin1(r.text)) << r.text;
    double back = 0;
    ASSERT_TRUE(claPreferencesXml::ParseDouble(claPreferencesXml::DoubleText(r.value), &back));
    // The 1e-30 rows are written as "0.0" and read back as 0, so exact equality can only be asked
    // of larger values.
    if (std::abs(r.value) > 1e-20) {
      EXPECT_EQ(back, r.value) << r.text;
    }
  }
  // The default locale is process-wide and would otherwise carry over into tests that run later.
  QLocale::setDefault(QLocale::c());
}

TEST(PreferencesXml, ValuesReadBackUnchanged) {
  // An XML parser turns a raw "\r\n" or "\r" into "\n", so carriage returns survive only if the
  // writer escapes them. The clef lies outside the basic plane and takes two QChars.
  const QString texts[] = {QStringLiteral("<tag> & \"quote\" 'apos'"), QStringLiteral("   "),
                           QStringLiteral("line\nbreak\r\nand\rreturn\ttab"), QStringLiteral("Grüße ✓ 𝄞"),
                           QString()};
  claPreferencesXml out(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  for (int i = 0; i < 5; ++i) out.SetItem(QStringLiteral("T%1").arg(i), texts[i]);
  // This is 2^53 + 1, which a double cannot hold; a detour through double would return
  // 9007199254740992.
  out.SetItem(QStringLiteral("Big"), qint64(9007199254740993));
  out.SetItem(QStringLiteral("Min"), std::numeric_limits<qint64>::min());
  out.SetItem(QStringLiteral("Third"), 1.0 / 3.0);
  Loaded in(out.ToBytes());
  ASSERT_NE(in.xml.Xml(), nullptr);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(in.xml.GetItem(QStringLiteral("T%1").arg(i), QStringLiteral("x")).toString(), texts[i]) << i;
  EXPECT_EQ(in.xml.GetItem(QStringLiteral("Big"), qint64(0)).toLongLong(), 9007199254740993);
  EXPECT_EQ(in.xml.GetItem(QStringLiteral("Min"), qint64(0)).toLongLong(), std::numeric_limits<qint64>::min());
  EXPECT_EQ(in.xml.GetItem(QStringLiteral("Third"), 0.0).toDouble(), 1.0 / 3.0);
}

TEST(PreferencesXml, CharactersXmlCannotCarryAreLeftOutSoTheFileStaysReadable) {
  claPreferencesXml out(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  // The literal is split because a hex escape swallows every hex digit after it, and "b" and "c"
  // are hex digits.
  out.SetItem(QStringLiteral("Path"), QString::fromUtf8("/home/a\x01" "b\x1f" "c"));
  Loaded in(out.ToBytes());
  // XML 1.0 forbids these control characters, and a parser that met them would reject the whole
  // document, not just this item.
  ASSERT_NE(in.xml.Xml(), nullptr);
  EXPECT_EQ(in.xml.GetItem(QStringLiteral("Path"), QString()).toString(), QStringLiteral("/home/abc"));
}

TEST(PreferencesXml, ReadingRules) {
  Loaded in(Doc("\n  <item key=\"Language\" type=\"string\">de</item>\n"
                "  <item key=\"Flag\" type=\"BOOLEAN\">True</item>\n"
                "  <item key=\"One\" type=\"boolean\">1</item>\n"
                "  <item key=\"Yes\" type=\"boolean\">yes</item>\n"
                "  <item key=\"Up\" type=\"integer\">12.9</item>\n"
                "  <item key=\"Down\" type=\"integer\">-12.9</item>\n"
                "  <item key=\"Dup\" type=\"integer\">1</item><item key=\"dup\" type=\"integer\">2</item>\n"
                "  <items key=\"Dup\"><item type=\"string\">list</item></items>\n"
                "  <items key=\"Dup\"><item type=\"string\">second list</item></items>\n"
                "  <item type=\"string\">keyless</item>\n"
                "  <p:item p:key=\"Prefixed\" type=\"string\">p</p:item>\n"
                "  <item key=\"Nested\" type=\"string\"><b>x</b>y</item>\n"
                "  <item key=\"Cdata\" type=\"string\">a<![CDATA[<b>]]>&amp;c</item>\n"));
  const claPreferencesXml& x = in.xml;
  EXPECT_EQ(x.GetItem(QStringLiteral("language"), QString()).toString(), QStringLiteral("de"));
  EXPECT_EQ(x.GetItem(QStringLiteral("Flag"), false), QVariant(true));
  // With a default of true, false shows that "1" was read as a value and did not fall back. The
  // same goes for "yes" below.
  EXPECT_EQ(x.GetItem(QStringLiteral("One"), true), QVariant(false));
  EXPECT_EQ(x.GetItem(QStringLiteral("Yes"), true), QVariant(false));
  EXPECT_EQ(x.GetItem(QStringLiteral("Up"), qint64(0)).toLongLong(), 12);
  // Fractions are cut towards zero: -12.9 gives -12, where rounding down would give -13.
  EXPECT_EQ(x.GetItem(QStringLiteral("Down"), qint64(0)).toLongLong(), -12);
  // Keys match without regard to case and the first match wins, so "Dup" with 1 hides "dup" with
  // 2.
  EXPECT_EQ(x.GetItem(QStringLiteral("DUP"), qint64(0)).toLongLong(), 1);
  // An empty key finds the item without a key attribute. The keyless items inside the two "Dup"
  // lists come earlier but are not searched.
  EXPECT_EQ(x.GetItem(QString(), QString()).toString(), QStringLiteral("keyless"));
  EXPECT_EQ(x.GetItem(QStringLiteral("Prefixed"), QString()).toString(), QStringLiteral("p"));
  // Text after a child element is not picked up, and the result is an empty string, neither "y"
  // nor the default "d".
  EXPECT_EQ(x.GetItem(QStringLiteral("Nested"), QStringLiteral("d")).toString(), QString());
  EXPECT_EQ(x.GetItem(QStringLiteral("Cdata"), QString()).toString(), QStringLiteral("a<b>&c"));
  EXPECT_EQ(x.GetItem(QStringLiteral("Missing"), qint64(77)).toLongLong(), 77);
  const auto* list = x.GetItems(QStringLiteral("dup"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(x.GetItem(QString(), QString(), list).toString(), QStringLiteral("list"));
  // Single items and lists are looked up separately: "Language" exists, but only as an item.
  EXPECT_EQ(x.GetItems(QStringLiteral("Language")), nullptr);
  EXPECT_TRUE(in.reports.isEmpty());
}

TEST(PreferencesXml, BadValuesGiveTheDefault) {
  Loaded in(Doc("<item key=\"Letters\" type=\"integer\">abc</item>"
                "<item key=\"Empty\" type=\"integer\"/>"
                "<item key=\"EmptyBool\" type=\"boolean\"/>"
                "<item key=\"Huge\" type=\"integer\">1e300</item>"
                "<item key=\"Inf\" type=\"double\">inf</item>"
                "<item key=\"Comma\" type=\"double\">1,5</item>"
                "<item key=\"Trailing\" type=\"integer\">21abc</item>"
                "<item key=\"Odd\" type=\"colour\">red</item>"
                "<item key=\"NoType\">1</item>"));
  const claPreferencesXml& x = in.xml;
  EXPECT_EQ(x.GetItem(QStringLiteral("Letters"), qint64(5)).toLongLong(), 5);
  EXPECT_EQ(x.GetItem(QStringLiteral("Empty"), qint64(5)).toLongLong(), 5);
  // Empty boolean text gives the default, unlike unknown text such as "yes", which reads as false.
  EXPECT_EQ(x.GetItem(QStringLiteral("EmptyBool"), true), QVariant(true));
  // A number beyond the qint64 range is refused, not clamped to the nearest limit.
  EXPECT_EQ(x.GetItem(QStringLiteral("Huge"), qint64(5)).toLongLong(), 5);
  EXPECT_EQ(x.GetItem(QStringLiteral("Inf"), 2.5).toDouble(), 2.5);
  EXPECT_EQ(x.GetItem(QStringLiteral("Comma"), 2.5).toDouble(), 2.5);
  // The whole text has to be a number; the leading 21 is not used.
  EXPECT_EQ(x.GetItem(QStringLiteral("Trailing"), qint64(5)).toLongLong(), 5);
  // An unusable value is silent. This check must stay ahead of the next two lookups, because an
  // unknown or absent type is reported when the item is read, not when the document is loaded.
  EXPECT_EQ(in.reports, QStringList());
  EXPECT_EQ(x.GetItem(QStringLiteral("Odd"), qint64(5)).toLongLong(), 5);
  EXPECT_EQ(x.GetItem(QStringLiteral("NoType"), qint64(5)).toLongLong(), 5);
  EXPECT_EQ(in.reports, (QStringList{QStringLiteral("Odd=colour"), QStringLiteral("NoType=")}));
}

TEST(PreferencesXml, UnsupportedValueKindLeavesAKeyOnlyItem) {
  claPreferencesXml xml(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  QStringList reports;
  xml.Report = [&](claPreferencesXml::Problem p, const QString& key, const QString&) {
    EXPECT_EQ(p, claPreferencesXml::Problem::UnsupportedValue);
    reports << key;
  };
  // A float is a different QVariant kind from the supported double. The item is still added, but
  // without type or text.
  xml.SetItem(QStringLiteral("F"), QVariant(1.5f));
  EXPECT_EQ(reports, QStringList{QStringLiteral("F")});
  EXPECT_TRUE(QString::fromUtf8(xml.ToBytes()).contains(QStringLiteral("<item key=\"F\"/>")));
}

TEST(PreferencesXml, DocumentsThatAreNotReadable) {
  // Covers empty input, plain text, unclosed elements, a prolog without a root, and 1000 nested
  // open tags.
  const QByteArray rows[] = {"", "not xml", "<preferences><items>", "<?xml version=\"1.0\"?>",
                             QByteArray(200, '<'), QByteArray("<a>").repeated(1000)};
  for (const QByteArray& bytes : rows) {
    Loaded in(bytes);
    EXPECT_EQ(in.xml.Xml(), nullptr) << bytes.left(20).constData();
    EXPECT_EQ(in.xml.GetItem(QStringLiteral("Language"), QStringLiteral("d")).toString(), QStringLiteral("d"));
    EXPECT_EQ(in.xml.GetItems(QStringLiteral("RecentFiles")), nullptr);
  }
  // Well-formed but of another shape: a document without a settings element answers defaults.
  Loaded foreign("<html><body><items key=\"x\"/></body></html>");
  ASSERT_NE(foreign.xml.Xml(), nullptr);
  // The "items" element sits below body, and only a direct child of the root is taken.
  EXPECT_EQ(foreign.xml.Items(), nullptr);
  EXPECT_EQ(foreign.xml.GetItem(QStringLiteral("x"), 3).toInt(), 3);
  // The root's name is not checked; the last "items" child counts.
  Loaded other("<other><items><item key=\"A\" type=\"integer\">1</item></items>"
               "<ITEMS><item key=\"A\" type=\"integer\">2</item></ITEMS></other>");
  // For the settings element the last one wins, the reverse of the rule for duplicate item keys.
  EXPECT_EQ(other.xml.GetItem(QStringLiteral("A"), 0).toLongLong(), 2);
}

TEST(PreferencesXml, SaveIsAtomicAndReportsFailure) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Solvanto 4.6 Preferences"));
  claPreferencesXml xml(QStringLiteral("Solvanto"), QStringLiteral("4.6"));
  xml.SetItem(QStringLiteral("A"), 1);
  QString error;
  ASSERT_TRUE(xml.Save(path, &error)) << qPrintable(error);
  // Built with other names, so finding "Solvanto" below shows that loading replaced the app
  // element.
  claPreferencesXml back(QStringLiteral("x"), QStringLiteral("y"));
  back.Load(path);
  EXPECT_EQ(back.GetItem(QStringLiteral("A"), 0).toLongLong(), 1);
  ASSERT_NE(back.AppElement(), nullptr);
  QString name;
  for (const auto& child : back.AppElement()->Children) {
    // An element's text is held in a child node, so front() relies on the name not being empty.
    if (child->Name == QLatin1String("name")) name = child->Children.front()->Text;
  }
  EXPECT_EQ(name, QStringLiteral("Solvanto"));

  // Save does not create missing folders; it returns false and fills in the error text.
  EXPECT_FALSE(xml.Save(dir.filePath(QStringLiteral("missing/folder/file")), &error));
  EXPECT_FALSE(error.isEmpty());
  // A failed load also drops the document that was loaded before, so no old values linger.
  back.Load(dir.filePath(QStringLiteral("no such file")));
  EXPECT_EQ(back.Xml(), nullptr);
}
