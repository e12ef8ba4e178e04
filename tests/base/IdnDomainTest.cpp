/*
 * Pins down how host names become Punycode at three levels: one bare label, a whole address as
 * typed, and the question whether a text is a plain host name. The address tests build on the
 * label tests: what PunyEncode turns into Bcher-kva appears in an address as xn--Bcher-kva, and a
 * label it refuses appears unchanged.
 */
#include "IdnDomain.h"

#include <gtest/gtest.h>

namespace {
QString FromCodePoints(std::initializer_list<char32_t> cps) { return QString::fromUcs4(cps.begin(), cps.size()); }
}  // namespace

TEST(IdnDomain, PunyEncodeMatchesRfc3492Samples) {
  struct Row {
    const char* name;
    QString label;
    const char* expected;
  };
  // A label's ASCII characters come first, in their order and case, then a hyphen, then the
  // encoded rest: 3, B and six other characters give 3B- and a tail. Without ASCII characters
  // there is no hyphen (e28h); with nothing else the hyphen ends the text (example-). The xn--
  // prefix is not part of this result.
  const Row rows[] = {
      {"(A) Arabic",
       FromCodePoints({0x0644, 0x064A, 0x0647, 0x0645, 0x0627, 0x0628, 0x062A, 0x0643, 0x0644, 0x0645, 0x0648,
                       0x0634, 0x0639, 0x0631, 0x0628, 0x064A, 0x061F}),
       "egbpdaj6bu4bxfgehfvwxn"},
      {"(B) Chinese simplified",
       FromCodePoints({0x4ED6, 0x4EEC, 0x4E3A, 0x4EC0, 0x4E48, 0x4E0D, 0x8BF4, 0x4E2D, 0x6587}),
       "ihqwcrb4cv8a8dqg056pqjye"},
      {"(D) Chinese traditional",
       FromCodePoints({0x4ED6, 0x5011, 0x7232, 0x4EC0, 0x9EBD, 0x4E0D, 0x8AAA, 0x4E2D, 0x6587}),
       "ihqwctvzc91f659drss3x8bo0yb"},
      {"(L) mixed case kept", FromCodePoints({0x33, 0x5E74, 0x42, 0x7D44, 0x91D1, 0x516B, 0x5148, 0x751F}),
       "3B-ww4c5e180e575a65lsy2b"},
      {"(M) basic run with hyphens",
       FromCodePoints({0x5B89, 0x5BA4, 0x5948, 0x7F8E, 0x6075}) + QStringLiteral("-with-SUPER-MONKEYS"),
       "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
      {"(R) Japanese", FromCodePoints({0x305D, 0x306E, 0x30B9, 0x30D4, 0x30FC, 0x30C9, 0x3067}), "d9juau41awczczp"},
      {"upper case not folded", QStringLiteral("B\u00fccher"), "Bcher-kva"},
      {"outside the BMP", QStringLiteral("\U0001F600"), "e28h"},
      {"all ASCII gets a trailing hyphen", QStringLiteral("example"), "example-"},
  };
  for (const Row& r : rows) {
    const std::optional<QString> encoded = IdnDomain::PunyEncode(r.label);
    // Must be fatal: the next line reads the optional, which is undefined when it is empty.
    ASSERT_TRUE(encoded.has_value()) << r.name;
    EXPECT_EQ(*encoded, QString::fromLatin1(r.expected)) << r.name;
  }
}

TEST(IdnDomain, EncodesOnlyHostLabelsThatNeedIt) {
  struct Row {
    QString address;
    QString expected;
  };
  // The scheme comes back in lower case while the host keeps its letters. The host ends at the
  // first colon, slash or question mark after the scheme, and the text from there on is copied, so
  // the ü in ?x=ü stays although the one in the host is encoded.
  const Row rows[] = {
      {QStringLiteral("ftp.example-1.com"), QStringLiteral("ftp.example-1.com")},
      {QStringLiteral("xn--bcher-kva.de"), QStringLiteral("xn--bcher-kva.de")},
      {QStringLiteral("b\u00fccher.de"), QStringLiteral("xn--bcher-kva.de")},
      {QStringLiteral("www.m\u00fcnchen.example.de"), QStringLiteral("www.xn--mnchen-3ya.example.de")},
      {QStringLiteral("B\u00fccher.DE"), QStringLiteral("xn--Bcher-kva.DE")},  // no case folding
      {QStringLiteral("http://b\u00fccher.de"), QStringLiteral("http://xn--bcher-kva.de")},
      {QStringLiteral("HTTPS://b\u00fccher.de"), QStringLiteral("https://xn--bcher-kva.de")},
      {QStringLiteral("HtTp://Example.COM"), QStringLiteral("http://Example.COM")},
      // Port and path are not host labels: they stay exactly as typed.
      {QStringLiteral("b\u00fccher.de:2121"), QStringLiteral("xn--bcher-kva.de:2121")},
      {QStringLiteral("m\u00fcnchen:21"), QStringLiteral("xn--mnchen-3ya:21")},
      {QStringLiteral("https://b\u00fccher.de/sh\u00f6p/index.html"),
       QStringLiteral("https://xn--bcher-kva.de/sh\u00f6p/index.html")},
      {QStringLiteral("http://b\u00fccher.de:8080/a.b/c\u00e4.php?q=\u00e4.x#s.\u00e9"),
       QStringLiteral("http://xn--bcher-kva.de:8080/a.b/c\u00e4.php?q=\u00e4.x#s.\u00e9")},
      {QStringLiteral("b\u00fccher.de?x=\u00fc"), QStringLiteral("xn--bcher-kva.de?x=\u00fc")},
      // Bad or odd input never loses text.
      {QString(), QString()},
      {QStringLiteral("http://"), QStringLiteral("http://")},
      {QStringLiteral(".b\u00fccher..de."), QStringLiteral(".xn--bcher-kva..de.")},  // empty labels stay empty
      {QStringLiteral("b\u00fccher.de:"), QStringLiteral("xn--bcher-kva.de:")},
      {QStringLiteral("[::1]:21"), QStringLiteral("[::1]:21")},
  };
  for (const Row& r : rows)
    EXPECT_EQ(IdnDomain::EncodeIdnDomain(r.address), r.expected) << r.address.toStdString();
}

TEST(IdnDomain, LabelTooLargeToEncodeStaysUnchanged) {
  // A long label before a high code point pushes the Punycode delta past 32 bits; the label must
  // come back untouched rather than as a wrapped, wrong encoding.
  const QString nearLimit = QString(3000, QLatin1Char('a')) + QStringLiteral("\U0010FFFF");
  // For one high code point after n ASCII characters the delta starts at (code point - 128) * (n +
  // 1). Here 1113983 * 3001 = 3343062983 fits in 32 unsigned bits, though not in 31.
  ASSERT_TRUE(IdnDomain::PunyEncode(nearLimit).has_value());
  EXPECT_EQ(*IdnDomain::PunyEncode(nearLimit), QString(3000, QLatin1Char('a')) + QStringLiteral("-7p74104y"));

  // The same product is now 1113983 * 5001 = 5571028983, above the largest 32-bit value,
  // 4294967295.
  const QString huge = QString(5000, QLatin1Char('a')) + QStringLiteral("\U0010FFFF");
  EXPECT_FALSE(IdnDomain::PunyEncode(huge).has_value());
  EXPECT_EQ(IdnDomain::EncodeIdnDomain(QStringLiteral("x.") + huge + QStringLiteral(".de")),
            QStringLiteral("x.") + huge + QStringLiteral(".de"));
}

TEST(IdnDomain, IsHostNameTakesOnlyPlainHostNames) {
  // A host name needs at least two labels, none of them empty, so localhost and a trailing dot
  // both fail. Hyphens may stand inside a label but not at its ends. One foreign character refuses
  // the whole text; nothing is cut off to make it fit.
  const struct {
    const char* name;
    bool host;
  } rows[] = {
      {"www.shop.example", true}, {"Shop.Example", true}, {"bücher.example", true}, {"a-b.c-d.example", true},
      {"", false}, {"localhost", false}, {"shop.", false}, {".shop.example", false}, {"shop..example", false},
      {"-shop.example", false}, {"shop-.example", false}, {"shop.example:8080", false}, {"shop.example/path", false},
      {"https://shop.example", false}, {"user@shop.example", false}, {"shop example.org", false},
      {"x.example\"><img src=y>", false}, {"shop.example\nevil.example", false}, {"sh_op.example", false},
  };
  for (const auto& r : rows) EXPECT_EQ(IdnDomain::IsHostName(QString::fromUtf8(r.name)), r.host) << r.name;
  // The limit counts one label, not the whole name.
  EXPECT_FALSE(IdnDomain::IsHostName(QString(64, u'a') + QStringLiteral(".example"))) << "a label over 63";
  EXPECT_TRUE(IdnDomain::IsHostName(QString(63, u'a') + QStringLiteral(".example")));
}
