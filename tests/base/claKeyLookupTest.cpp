// Keys looked up by their text: what a store answers depends on the text alone, not on the buffer
// that holds it, however often the same buffer asks and whatever it held before.
#include "claDynamicVariables.h"
#include "claPropertyKey.h"

#include <QString>
#include <gtest/gtest.h>
#include <thread>

namespace {
struct Lookup {
  const char16_t* text;
  const char* found;  // the value the key names, or null for none
};

// The store's keys as code names them; the cases differ from one another in one character or in
// case only, so a look-up answered by the buffer rather than by its text finds a wrong entry.
const Lookup kLookups[] = {
    {u"Alias", "alias"},   {u"Alia", nullptr},    {u"alias", "alias"}, {u"Title", "title"},
    {u"ALIAS", "alias"},   {u"Aliax", nullptr},   {u"Titles", nullptr}, {u"Gr\u00f6\u00dfe", "size"},
    {u"Alias ", nullptr},  {u"Alias", "alias"},   {u"", nullptr},       {u"Title", "title"},
};

void ExpectLookups(const claDynamicVariables& store) {
  // One buffer, its text written over in place before each look-up: the same address every time.
  QString buffer(32, u'#');
  const QChar* const at = buffer.constData();
  for (int round = 0; round < 3; ++round) {
    for (const Lookup& c : kLookups) {
      const QStringView text(c.text);
      std::copy(text.begin(), text.end(), buffer.data());
      ASSERT_EQ(buffer.constData(), at);
      const QStringView key(buffer.constData(), text.size());
      SCOPED_TRACE(key.toString().toStdString());
      EXPECT_EQ(store.HasKey(key), c.found != nullptr);
      if (c.found) EXPECT_EQ(store.GetString(key), QString::fromLatin1(c.found));
    }
  }
}
}  // namespace

TEST(KeyLookup, TheSameBufferFindsWhatItsTextNamesEachTime) {
  claDynamicVariables store;
  store.Assign(claPropertyKey(u"Alias"), QStringLiteral("alias"));
  store.Assign(claPropertyKey(u"Title"), QStringLiteral("title"));
  store.Assign(claPropertyKey(u"Gr\u00f6\u00dfe"), QStringLiteral("size"));
  // A store that holds none of the keys answers none, after the other one answered them.
  claDynamicVariables other;
  other.Assign(claPropertyKey(u"Width"), QStringLiteral("1"));
  ExpectLookups(store);
  for (const Lookup& c : kLookups) EXPECT_FALSE(other.HasKey(QStringView(c.text)));
  // And on another thread, which remembers keys of its own.
  std::thread([&store] { ExpectLookups(store); }).join();
}
