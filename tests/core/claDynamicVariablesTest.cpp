#include "claBinaryStream.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "Multilingual.h"
#include "claPropertyTable.h"
#include "claProject.h"
#include "claUndoManager.h"
#include "claTreeKeyWrites.h"

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <gtest/gtest.h>
#include <vector>

namespace {
// A journal that counts its two entry points, to check the order of the editing path.
class CountingJournal : public claUndoManager {
 public:
  using claUndoManager::claUndoManager;
  void ChangeProperty1(const claDynamicVariables& s, QStringView k, const claValue& v) override {
    calls.append(QStringLiteral("1:%1=%2").arg(k.toString(), s.Value(k).ToString()));
    claUndoManager::ChangeProperty1(s, k, v);
  }
  void ChangeProperty2(const claDynamicVariables& s, QStringView k, const claValue& v) override {
    calls.append(QStringLiteral("2:%1=%2").arg(k.toString(), s.Value(k).ToString()));
    claUndoManager::ChangeProperty2(s, k, v);
  }
  QStringList calls;
};
}  // namespace

TEST(PropertyStore, KeysCompareWithoutCaseAndKeepTheirFirstCase) {
  claDynamicVariables d;
  d.Assign(u"MaxFilenameLength", qint64(255));
  EXPECT_EQ(d.GetInt(u"MaxFileNameLength"), 255);
  d.Assign(u"Id", qint64(4));
  d.SetDefault(u"ID", qint64(9));
  EXPECT_EQ(d.GetInt(u"id"), 4);
  d.Assign(u"MAXFILENAMELENGTH", qint64(100));
  EXPECT_EQ(d.Count(), 2);
  EXPECT_EQ(d.Key(0), QStringLiteral("MaxFilenameLength"));
  EXPECT_EQ(d.GetInt(u"maxfilenamelength"), 100);
  EXPECT_THROW(d.Value(u"Missing"), claKeyNotFoundException);
  EXPECT_THROW(d.Remove(u"Missing"), claKeyNotFoundException);
  EXPECT_THROW(d.Key(5), claOutOfBoundsException);
}

TEST(PropertyStore, EnumeratesInInsertionOrderAfterRemovals) {
  claDynamicVariables d;
  for (const char* k : {"Zeta", "alpha", "Mid", "beta", "Omega"}) d.Assign(QString::fromLatin1(k), QByteArray(k));
  d.Remove(u"MID");
  EXPECT_EQ(d.Keys(), (QStringList{"Zeta", "alpha", "beta", "Omega"}));
  EXPECT_EQ(d.GetBytes(u"omega"), QByteArray("Omega"));  // the index still finds entries after the removed one
  d.Assign(u"Mid", qint64(1));
  EXPECT_EQ(d.Key(4), QStringLiteral("Mid"));
}

// Reads remember the entries they found last; the hint must never answer for another key, after
// removals shift the entries, with keys in another case, or with keys outside ASCII.
TEST(PropertyStore, RepeatedReadsFindTheRightEntryAfterRemovalsAndInAnyCase) {
  claDynamicVariables d;
  d.Assign(u"Id", qint64(1));
  d.Assign(u"Width", qint64(2));
  d.Assign(u"\u00c4pfel", qint64(3));  // "Äpfel"
  d.Assign(u"Height", qint64(4));
  EXPECT_EQ(d.GetInt(u"Width"), 2);
  EXPECT_EQ(d.GetInt(u"Height"), 4);
  d.Remove(u"id");  // Width and Height move one place forward
  const struct {
    const char16_t* key;
    qint64 value;
  } reads[] = {{u"Height", 4}, {u"WIDTH", 2}, {u"height", 4}, {u"\u00e4PFEL", 3}, {u"Width", 2}};
  for (const auto& r : reads) EXPECT_EQ(d.GetInt(r.key), r.value) << QString::fromUtf16(r.key).toStdString();
  EXPECT_FALSE(d.HasKey(u"Id"));
  EXPECT_FALSE(d.HasKey(u"Widt"));
  EXPECT_EQ(d.Get(u"Id"), nullptr);
  ASSERT_NE(d.Get(u"HEIGHT"), nullptr);
  EXPECT_EQ(d.Get(u"HEIGHT")->ToInt64(), 4);
  d.Assign(u"WIDTH", qint64(7));  // the existing entry, its first case kept
  EXPECT_EQ(d.Keys(), (QStringList{"Width", QString::fromUtf16(u"\u00c4pfel"), "Height"}));
  EXPECT_EQ(d.GetInt(u"width"), 7);
}


// A part asks for its setting by its prefix and the setting's name: the answer must be that of the
// whole key, whatever the case, outside ASCII and past the length that is folded on the stack.
TEST(PropertyStore, APartsKeyIsFoundByPrefixAndNameAsByTheWholeKey) {
  const QString longPrefix = QString(60, u'P');
  claDynamicVariables d;
  d.Assign(u"GuestbookWidth", qint64(1));
  d.Assign(u"Width", qint64(2));
  d.Assign(u"\u00c4pfelFarbe", qint64(3));  // "ÄpfelFarbe"
  d.Assign(QString(longPrefix + u"Height"), qint64(4));    // 66 characters
  d.Assign(QString(QString(60, u'Q') + u"Left"), qint64(5));  // exactly 64
  const struct {
    QString prefix;
    const char16_t* name;
    bool held;
  } cases[] = {
      {QStringLiteral("Guestbook"), u"Width", true},
      {QStringLiteral("GUESTBOOK"), u"width", true},
      {QStringLiteral("Guest"), u"bookWidth", true},
      {QString(), u"Width", true},
      {QString(), u"GuestbookWidth", true},
      {QStringLiteral("Guestbook"), u"Widt", false},
      {QStringLiteral("Guestbook"), u"", false},
      {QString::fromUtf16(u"\u00e4PFEL"), u"farbe", true},
      {QString::fromUtf16(u"\u00e4pfel"), u"Rot", false},
      {longPrefix.toLower(), u"HEIGHT", true},
      {longPrefix, u"Heigh", false},
      {QString(60, u'q'), u"LEFT", true},
      {QString(61, u'Q'), u"Left", false},
  };
  for (const auto& c : cases) {
    const QString whole = c.prefix + QStringView(c.name);
    EXPECT_EQ(d.HasKey(c.prefix, c.name), c.held) << whole.toStdString();
    EXPECT_EQ(d.HasKey(c.prefix, c.name), d.HasKey(whole)) << whole.toStdString();
  }
  EXPECT_FALSE(claDynamicVariables().HasKey(u"Guestbook", u"Width")) << "an empty store holds nothing";
}

// A read finds a key again by where its text lies and the entry it met last. Many keys read in
// turn from stores that hold them in other places, a buffer whose text changes in place, and an
// adopted default not registered yet must each still read as the store holds them.
TEST(PropertyStore, ReadsByAddressAndLastEntryNeverAnswerForAnotherKey) {
  constexpr int kKeys = 2000;  // more than a thread remembers, so that names put each other out
  std::vector<QString> keys;
  for (int i = 0; i < kKeys; ++i) keys.push_back(QStringLiteral("ManyKey%1").arg(i));
  claDynamicVariables forward, backward;
  for (int i = 0; i < kKeys; ++i) forward.Assign(keys[size_t(i)], qint64(i));
  for (int i = kKeys - 1; i >= 0; --i) backward.Assign(keys[size_t(i)], qint64(-i));
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < kKeys; ++i) {
      ASSERT_EQ(forward.GetInt(keys[size_t(i)]), i) << round;
      ASSERT_EQ(backward.GetInt(keys[size_t(i)]), -i) << round;
    }

  claDynamicVariables d;
  d.Assign(u"Width", qint64(1));
  d.Assign(u"Depth", qint64(2));
  QString buffer = QString::fromUtf16(u"Width");  // a buffer of its own, written in place below
  const QChar* at = buffer.data();
  EXPECT_EQ(d.GetInt(buffer), 1);
  std::copy_n(u"Depth", 5, buffer.data());
  ASSERT_EQ(buffer.constData(), at);
  EXPECT_EQ(d.GetInt(buffer), 2);
  EXPECT_FALSE(d.HasKey(QStringView(buffer).left(3)));  // "Dep" at the same address
  std::copy_n(u"Other", 5, buffer.data());
  EXPECT_FALSE(d.HasKey(buffer));
}
// A literal is found again by where its text lies without a look at the text; everything else is
// looked at every time. A literal must not take the name of a shorter key read from its own front
// (the same address), and a character array the program writes must see each text it holds.
TEST(PropertyStore, LiteralAndWritableKeysAtOneAddressReadTheirOwnEntries) {
  static constexpr char16_t kLong[] = u"WidthMax";
  claDynamicVariables d;
  d.Assign(u"Width", qint64(1));
  d.Assign(u"WidthMax", qint64(2));
  d.Assign(u"Depth", QByteArray("deep"));
  d.Assign(u"Flag", true);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(d.GetInt(QStringView(kLong).left(5)), 1) << round;
    EXPECT_EQ(d.GetInt(kLong), 2) << round;
    EXPECT_EQ(d.Value(kLong).ToInt64(), 2) << round;
  }

  char16_t buffer[8] = u"Width";  // written in place below, as a reader's scratch would be
  struct Read {
    const char16_t* text;
    QString expected;
  };
  for (const Read& r : {Read{u"Width", "1"}, Read{u"Depth", "deep"}, Read{u"Flag", "True"}, Read{u"WidthMax", "2"},
                        Read{u"Width", "1"}}) {
    std::fill(std::begin(buffer), std::end(buffer), u'\0');
    std::copy_n(r.text, std::char_traits<char16_t>::length(r.text), buffer);
    EXPECT_EQ(d.GetString(buffer), r.expected) << QStringView(buffer).toString().toStdString();
    EXPECT_EQ(d.Value(buffer).ToString(), r.expected);
    EXPECT_EQ(d.ValueRef(buffer).ToString(), r.expected);
  }
  std::copy_n(u"Other", 6, buffer);
  EXPECT_THROW(d.GetInt(buffer), claKeyNotFoundException);
  EXPECT_THROW(d.GetInt(u"Other"), claKeyNotFoundException);
}
// A store made from its kind's table holds the rows in order and finds each by its handle or by
// any spelling of its text, also once the store has changed around them.
TEST(PropertyStore, AStoreMadeFromATableFindsItsKeysByHandleAndText) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"Left", qint64(1));
    t.Add(u"Top", qint64(2));
    t.Add(u"left", qint64(9));  // the same key: the first row holds
    t.AddDesign(u"Password", QByteArray("x"), true);
    t.Add(u"Prefix", u"Width", qint64(3));
  });
  const claPropertyTable& table = kind.Table();
  EXPECT_EQ(&table, &kind.Table());
  static const claPropertyKey kLeft(u"Left"), kTop(u"Top"), kWidth(u"PrefixWidth"), kMissing(u"Missing");
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> change;
    QStringList keys;
  };
  const std::vector<Case> cases = {
      {"as made", [](claDynamicVariables&) {}, {"Left", "Top", "Password", "PrefixWidth"}},
      {"a key added", [](claDynamicVariables& d) { d.Assign(u"Extra", qint64(5)); },
       {"Left", "Top", "Password", "PrefixWidth", "Extra"}},
      {"a key removed", [](claDynamicVariables& d) { d.Remove(u"top"); }, {"Left", "Password", "PrefixWidth"}},
      {"a record read over it", [](claDynamicVariables& d) {
         claDynamicVariables other;
         other.Assign(u"PREFIXWIDTH", qint64(3));
         other.Assign(u"New", true);
         d.DeSerialize(other.Serialize(false), false);
       }, {"Left", "Top", "Password", "PrefixWidth", "New"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claDynamicVariables d(nullptr, table);
    c.change(d);
    EXPECT_EQ(d.Keys(), c.keys);
    EXPECT_EQ(d.GetInt(kLeft), 1);
    EXPECT_EQ(d.GetInt(u"LEFT"), 1);
    EXPECT_EQ(d.GetInt(kWidth), 3);
    EXPECT_EQ(d.HasKey(kTop), c.keys.contains("Top"));
    EXPECT_FALSE(d.HasKey(kMissing));
    EXPECT_THROW(d.GetInt(kMissing), claKeyNotFoundException);
    EXPECT_TRUE(d.IsDesignValueCritical(u"password"));
    EXPECT_EQ(d.StartsWith(table), c.keys.mid(0, 4) == QStringList({"Left", "Top", "Password", "PrefixWidth"}));
    // A store filled elsewhere gets the rows it lacks, in the table's order, and keeps its values.
    claDynamicVariables filled;
    filled.Assign(u"Top", qint64(7));
    filled.AddDefaults(table);
    EXPECT_EQ(filled.Keys(), (QStringList{"Top", "Left", "Password", "PrefixWidth"}));
    EXPECT_EQ(filled.GetInt(kTop), 7);
  }
}

// A reader tells an owner's store the size of the record that follows before the owner fills it
// with its defaults. The note reads nothing, and the record then reads exactly as without it:
// more keys than the defaults, fewer, a count the bytes cannot hold, a record cut short.
TEST(PropertyStore, ARecordsSizeNotedAheadReadsNothingAndChangesNoRead) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"Left", qint64(1));
    t.Add(u"Top", qint64(2));
    t.Add(u"Caption", QByteArray("none"));
  });
  const auto record = [](const std::function<void(claDynamicVariables&)>& fill) {
    claDynamicVariables d;
    fill(d);
    return d.Serialize(false);
  };
  const QByteArray more = record([](claDynamicVariables& d) {
    d.Assign(u"Left", qint64(5));
    d.Assign(u"Top", qint64(2));
    d.Assign(u"Caption", QByteArray("Home"));
    for (int i = 0; i < 40; ++i) d.Assign(QStringLiteral("Extra%1").arg(i), qint64(i));
  });
  QByteArray overstated = more;
  overstated[3] = char(0x10);  // the count's high byte (little-endian): far more entries than the bytes hold
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"more keys than the defaults", more},
      {"fewer keys", record([](claDynamicVariables& d) { d.Assign(u"top", qint64(8)); })},
      {"no entries", record([](claDynamicVariables&) {})},
      {"a count the bytes cannot hold", overstated},
      {"cut in the middle", more.left(more.size() / 2)},
      {"cut inside the count", more.left(2)},
  };
  const auto read = [](const QByteArray& bytes, bool noted, QStringList* keys, QStringList* values) {
    claBinaryStream stream(bytes);
    claDynamicVariables d;
    if (noted) {
      d.ExpectRecord(stream);
      EXPECT_EQ(stream.Position(), 0) << "the note read nothing";
    }
    d.AddDefaults(kind.Table());
    try {
      d.Load(stream, false);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    *keys = d.Keys();
    for (const QString& k : *keys) values->append(d.Value(k).ToString());
    return QString();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList keys, values, keysNoted, valuesNoted;
    const QString error = read(c.bytes, false, &keys, &values);
    EXPECT_EQ(read(c.bytes, true, &keysNoted, &valuesNoted), error);
    EXPECT_EQ(keysNoted, keys);
    EXPECT_EQ(valuesNoted, values);
  }
  QStringList unused;
  EXPECT_TRUE(read(overstated, true, &unused, &unused).contains(QStringLiteral("entries announced")));
  QStringList keys, values;
  ASSERT_EQ(read(more, true, &keys, &values), QString());
  EXPECT_EQ(keys.size(), 43);
  EXPECT_EQ(values.mid(0, 3), (QStringList{"5", "2", "Home"}));
}

// A store that took a part's table whole refers to it: a language change made while the store
// lives (the user switching the interface language with a project open) must neither free that
// table under it nor pass a newer table off as the one the store holds.
TEST(PropertyStore, APartTableOutlivesALanguageChangeWhileAStoreHoldsIt) {
  Multilingual::LoadLanguageText(u"PartTableCaption: Before\n");
  const claPropertyTable& before = claPartTable("language-change", QString(), [](claPropertyTable& t) {
    t.Add(u"LanguagePartWidth", qint64(1));
    t.Add(u"LanguagePartCaption", QByteArray("Before"));
  });
  claDynamicVariables store;
  store.AddDefaults(before);
  ASSERT_TRUE(store.StartsWith(before));
  Multilingual::LoadLanguageText(u"PartTableCaption: After\n");
  // The new language declares the part anew; here with a key more, so that a store taking the
  // new table shows whether it really did.
  const claPropertyTable& after = claPartTable("language-change", QString(), [](claPropertyTable& t) {
    t.Add(u"LanguagePartWidth", qint64(1));
    t.Add(u"LanguagePartCaption", QByteArray("After"));
    t.Add(u"LanguagePartHeight", qint64(2));
  });
  EXPECT_EQ(after.Count(), 3);
  EXPECT_EQ(before.Count(), 2);
  EXPECT_TRUE(store.StartsWith(before));
  store.SetValue(u"LanguagePartWidth", qint64(5));
  store.AddDefaults(after);
  EXPECT_EQ(store.Keys(), (QStringList{"LanguagePartWidth", "LanguagePartCaption", "LanguagePartHeight"}));
  EXPECT_EQ(store.GetInt(u"LanguagePartWidth"), 5);
  EXPECT_EQ(store.GetBytes(u"LanguagePartCaption"), QByteArray("Before"));
  EXPECT_EQ(store.GetInt(u"LanguagePartHeight"), 2);
}

// A part's key reads its owner's entry under the part's prefix, and the literal itself without one.
TEST(PropertyStore, PrefixedKeysReadTheEntryUnderTheirPrefix) {
  claDynamicVariables d;
  d.Assign(u"Width", qint64(1));
  d.Assign(u"HoverWidth", qint64(2));
  const claPropertyKey width(u"Width");
  struct Case {
    QString prefix;
    QString key;
    qint64 value;
  };
  for (const Case& c : {Case{QString(), "Width", 1}, Case{"Hover", "HoverWidth", 2}}) {
    const claPropertyKey key = width.Prefixed(c.prefix);
    EXPECT_EQ(key.Text(), c.key);
    EXPECT_EQ(d.GetInt(key), c.value) << c.key.toStdString();
    EXPECT_TRUE(d.HasKey(key));
  }
  EXPECT_THROW(d.GetInt(width.Prefixed(u"Active")), claKeyNotFoundException);
}
// An entry written into a buffer that shares its bytes with another array leaves that array as it was.
TEST(PropertyStore, SavingIntoASharedBufferLeavesTheOtherCopyAlone) {
  claDynamicVariables d;
  d.Assign(u"Width", qint64(5));
  QByteArray buffer("head");
  buffer.reserve(256);
  const QByteArray copy = buffer;
  {
    claBinaryStream s(&buffer);
    d.SaveValue(s, u"Width", false);
    d.SaveValue(s, u"Width", false);  // the second into the buffer now owned alone
  }
  EXPECT_EQ(copy, QByteArray("head"));
  const QByteArray entry = QByteArray::fromHex("02000000") + QByteArray("\x05Width", 6) + QByteArray::fromHex("05000000");
  EXPECT_EQ(buffer, QByteArray("head") + entry + entry);
  EXPECT_EQ(buffer.constData()[buffer.size()], '\0');
}

TEST(PropertyStore, VariantSetOverrides) {
  claDynamicVariables d;
  d.Assign(u"Width", qint64(100));
  d.Assign(u"2_Width", qint64(300));
  {
    claVarSetScope off(0);
    EXPECT_EQ(d.GetInt(u"Width"), 100);
    EXPECT_TRUE(d.HasKeyVs(u"Width") == d.HasKey(u"0_Width"));
  }
  d.Remove(u"2_Width");
  {
    claVarSetScope set(2);
    EXPECT_EQ(d.GetInt(u"Width"), 100);  // no override yet: the key's own value
    d.ValueXXX(u"Width", qint64(300));
    EXPECT_TRUE(d.HasKey(u"2_Width"));
    EXPECT_TRUE(d.HasKeyVs(u"width"));
    EXPECT_EQ(d.GetInt(u"Width"), 300);
  }
  EXPECT_EQ(d.GetInt(u"Width"), 100);  // the scope restored set 0, and Width itself was never touched
  {
    claVarSetScope negative(-1);
    EXPECT_EQ(claDynamicVariables::OverrideKey(-1, u"Width"), QStringLiteral("-1_Width"));
    d.ValueXXX(u"Width", qint64(7));
    EXPECT_TRUE(d.HasKey(u"-1_Width"));
    d.RemoveVs(u"Width");
    EXPECT_FALSE(d.HasKey(u"-1_Width"));
    EXPECT_THROW(d.RemoveVs(u"Width"), claKeyNotFoundException);
  }
}

TEST(PropertyStore, VariantSetIsPerThread) {
  claVarSetScope set(3);
  qint64 seenByWorker = -99;
  std::thread worker([&] { seenByWorker = claDynamicVariables::VarSet(); });
  worker.join();
  EXPECT_EQ(seenByWorker, 0);
  EXPECT_EQ(claDynamicVariables::VarSet(), 3);
}

TEST(PropertyStore, SetValueWithoutProjectMarksModifiedOnly) {
  claDynamicVariables d;
  d.Assign(u"Name", QByteArray("a"));
  EXPECT_FALSE(d.Modified());
  d.SetValue(u"Name", QByteArray("b"));
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.GetString(u"Name"), QStringLiteral("b"));
}

TEST(PropertyStore, SetValueRecordsBeforeAndAfterInTheJournal) {
  claProject project;
  auto journal = std::make_unique<CountingJournal>(&project);
  CountingJournal* j = journal.get();
  project.SetUndoManager(std::move(journal));
  claDynamicVariables d(&project);
  d.Assign(u"Id", qint64(12));
  d.Assign(u"Width", qint64(10));
  d.SetValue(u"width", qint64(20));
  EXPECT_EQ(j->calls, (QStringList{"1:width=10", "2:width=20"}));
  EXPECT_EQ(j->RecordCount(), 1);
  EXPECT_TRUE(d.Modified());

  // The record: "PROPERTY", the owner's Id, the key, the captured length, the entry before and after.
  claBinaryStream in(j->JournalBytes());
  in.SetBigEndian(true);
  EXPECT_EQ(in.ReadPString(), QByteArray("PROPERTY"));
  EXPECT_EQ(in.ReadInt32(), 12);
  EXPECT_EQ(in.ReadUInt32(), 0u);
  EXPECT_EQ(in.ReadPString(), QByteArray("width"));
  const quint64 blockLength = in.ReadUInt64();
  claDynamicVariables before, after;
  before.LoadValue(in, false);
  after.LoadValue(in, false);
  // the journal's own byte order throughout
  EXPECT_EQ(blockLength, 4u + 1u + 5u + 4u);
  EXPECT_EQ(before.GetInt(u"Width"), 10);
  EXPECT_EQ(after.GetInt(u"Width"), 20);
  EXPECT_TRUE(in.EndOfFile());
}

TEST(PropertyStore, SetValueFailuresChangeNothing) {
  claProject project;
  claDynamicVariables d(&project);
  EXPECT_THROW(d.SetValue(u"Absent", qint64(1)), claKeyNotFoundException);
  EXPECT_FALSE(d.HasKey(u"Absent"));
  EXPECT_FALSE(d.Modified());

  d.Assign(u"Width", qint64(1));
  project.SetUndoManager(nullptr);
  EXPECT_THROW(d.SetValue(u"Width", qint64(2)), claNilObjectException);
  EXPECT_EQ(d.GetInt(u"Width"), 1);
  EXPECT_FALSE(d.Modified());
}

TEST(PropertyStore, JournalRecordsNothingWhileWriting) {
  claProject project;
  claDynamicVariables d(&project);
  d.Assign(u"Width", qint64(1));
  project.UndoManager()->SetWriting(true);
  d.SetValue(u"Width", qint64(2));
  project.UndoManager()->SetWriting(false);
  EXPECT_EQ(project.UndoManager()->RecordCount(), 0);
  EXPECT_EQ(d.GetInt(u"Width"), 2);
}

TEST(PropertyStore, DesignDefaultsAndCriticalMarks) {
  claDynamicVariables d;
  d.Assign(u"Existing", QByteArray("x"));
  d.SetDesign(u"Existing", QByteArray("y"), true);
  EXPECT_EQ(d.GetBytes(u"Existing"), QByteArray("x"));
  EXPECT_FALSE(d.HasDesignValue(u"Existing"));
  EXPECT_FALSE(d.IsDesignValueCritical(u"Existing"));

  d.SetDesign(u"SmtpPassword", QByteArray(""), true);
  d.SetDesign(u"BlogBlogName", QByteArray("My blog"), false);
  EXPECT_TRUE(d.IsDesignValueCritical(u"smtppassword"));
  EXPECT_TRUE(d.HasDesignValue(u"BlogBlogName"));
  EXPECT_FALSE(d.IsDesignValueCritical(u"BlogBlogName"));
}

TEST(PropertyStore, SetSaveTakesTheSourceValueWhenPresent) {
  claDynamicVariables d, old;
  d.Assign(u"HasShape", false);
  d.SetSave(u"HasShape", old, u"HasFillColor");
  EXPECT_FALSE(d.GetBool(u"HasShape"));
  old.Assign(u"HasFillColor", true);
  d.SetSave(u"HasShape", old, u"HasFillColor");
  EXPECT_TRUE(d.GetBool(u"HasShape"));
  EXPECT_THROW(d.SetSave(u"Missing", old, u"HasFillColor"), claKeyNotFoundException);
}

TEST(PropertyStore, DuplicateCopiesValuesAndCriticalMarksUnderTheActiveSet) {
  claProject a, b;
  claDynamicVariables d(&a);
  d.Assign(u"Id", qint64(5));
  d.Assign(u"Created", claDate{1000.0});
  d.Assign(u"Width", qint64(100));
  d.Assign(u"2_Width", qint64(300));
  d.SetDesign(u"SmtpUser", QByteArray("me"), true);
  std::unique_ptr<claDynamicVariables> copy;
  {
    claVarSetScope set(2);
    copy = d.Duplicate(&b);
  }
  EXPECT_EQ(copy->Owner(), &b);
  EXPECT_EQ(copy->GetInt(u"Id"), 5);
  EXPECT_EQ(copy->GetInt(u"Width"), 300);
  EXPECT_EQ(copy->GetInt(u"2_Width"), 300);
  EXPECT_TRUE(copy->IsDesignValueCritical(u"SmtpUser"));
  EXPECT_EQ(copy->DesignValueCount(), 0);
  copy->Assign(u"Created", claDate{2000.0});
  EXPECT_EQ(d.GetDate(u"Created").seconds, 1000.0);
  EXPECT_THROW(d.CopyValuesToDyn(nullptr), claNilObjectException);
}

// A copy takes the source's entries as they stand; it must end exactly as assigning every value
// into an empty store does (what copies made before that took), whatever state the source is in.
TEST(PropertyStore, DuplicateEndsAsAssigningEveryValueIntoAnEmptyStore) {
  const auto fill = [](claDynamicVariables& d) {
    d.Assign(u"Id", qint64(7));
    d.Assign(u"Parent", qint64(1));
    d.SetDefault(u"Title", QByteArray("Untitled"));
    d.SetDesign(u"Password", QByteArray("secret"), true);
    d.SetDesign(u"Caption", QByteArray("Caption"), false);
    d.SetDefault(u"Colour", claColor(1, 2, 3, 4));
    d.SetDefault(u"Created", claDate{1000.0});
    d.SetDefault(u"Ratio", 0.5);
    for (int i = 0; i < 40; ++i) d.SetDefault(QStringLiteral("Key%1").arg(i), qint64(i));
  };
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"Id", qint64(0));
    t.Add(u"Parent", qint64(0));
    t.Add(u"Title", QByteArray("Untitled"));
    t.AddDesign(u"Password", QByteArray("secret"), true);
  });
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> make;
  };
  const std::vector<Case> cases = {
      {"empty", [](claDynamicVariables&) {}},
      {"registered", fill},
      {"after removals", [&](claDynamicVariables& d) {
         fill(d);
         d.Remove(u"Key3");
         d.Remove(u"Title");
         d.Assign(u"Late", QByteArray("x"));
       }},
      {"made from its kind's table", [&](claDynamicVariables& d) {
         claDynamicVariables made(nullptr, kind.Table());
         made.CopyValuesToDyn(&d);
         d.Assign(u"Id", qint64(8));
       }},
  };
  claProject target;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claDynamicVariables source;
    c.make(source);
    claDynamicVariables assigned(&target);
    const quint64 before = claTreeKeyWrites();
    source.CopyValuesToDyn(&assigned);
    const quint64 assignedWrites = claTreeKeyWrites() - before;
    const std::unique_ptr<claDynamicVariables> copy = source.Duplicate(&target);
    EXPECT_EQ(claTreeKeyWrites() - before - assignedWrites, assignedWrites);
    EXPECT_EQ(copy->Owner(), &target);
    EXPECT_FALSE(copy->Modified());
    const auto expectSame = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_EQ(copy->Keys(), assigned.Keys());
      for (qsizetype i = 0; i < copy->Count(); ++i) EXPECT_TRUE(copy->ValueAt(i) == assigned.ValueAt(i)) << i;
      EXPECT_EQ(copy->Serialize(false), assigned.Serialize(false));
      EXPECT_EQ(copy->Serialize(true), assigned.Serialize(true));
      EXPECT_EQ(copy->Generation(), assigned.Generation());
      EXPECT_EQ(copy->DesignValueCount(), assigned.DesignValueCount());
      EXPECT_EQ(copy->DesignValueCriticalKeys(), assigned.DesignValueCriticalKeys());
    };
    expectSame("copied");
    // The copy's owner registers its keys over it next, as the source's did.
    fill(*copy);
    fill(assigned);
    expectSame("registered over");
    // The copy's index is its own: every key is found, by any spelling, and the copy grows and
    // changes without touching the source.
    for (const QString& key : assigned.Keys()) EXPECT_TRUE(copy->HasKey(key.toUpper())) << key.toStdString();
    for (int i = 0; i < 60; ++i) copy->Assign(QStringLiteral("Added%1").arg(i), qint64(i));
    EXPECT_EQ(copy->GetInt(u"Added59"), 59);
    if (source.HasKey(u"Id")) {
      copy->Assign(u"Id", qint64(99));
      EXPECT_NE(source.GetInt(u"Id"), 99);
    }
    EXPECT_FALSE(source.HasKey(u"Added0"));
  }
}

// A store's tree key stamp moves with each write of a page tree key, by any way of writing, and
// only then; no two writes of the run give the same stamp, so a copy never shows its source's.
TEST(PropertyStore, TheTreeKeyStampMovesWithTreeKeysOnlyAndIsNeverShared) {
  claDynamicVariables d;
  EXPECT_EQ(d.TreeKeyStamp(), 0u);
  d.Assign(u"Id", qint64(2));
  QByteArray record;
  {
    claDynamicVariables r;
    r.Assign(u"HasSubPages", true);
    record = r.Serialize(false);
  }
  struct Case {
    const char* what;
    std::function<void()> write;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"another key assigned", [&] { d.Assign(u"Name", QByteArray("a")); }, false},
      {"another key registered", [&] { d.SetDefault(u"Width", qint64(1)); }, false},
      {"the id assigned", [&] { d.Assign(u"ID", qint64(3)); }, true},
      {"the parent registered", [&] { d.SetDefault(u"Parent", qint64(1)); }, true},
      {"the parent registered again", [&] { d.SetDefault(u"Parent", qint64(5)); }, false},
      {"the mark loaded", [&] { d.DeSerialize(record, false); }, true},
      {"the parent removed", [&] { d.Remove(u"Parent"); }, true},
      {"cleared", [&] { d.Clear(); }, true},
  };
  for (const Case& c : cases) {
    const quint64 before = d.TreeKeyStamp();
    c.write();
    if (c.moves)
      EXPECT_GT(d.TreeKeyStamp(), before) << c.what;
    else
      EXPECT_EQ(d.TreeKeyStamp(), before) << c.what;
  }
  d.Assign(u"Id", qint64(4));
  const std::unique_ptr<claDynamicVariables> copy = d.Duplicate(nullptr);
  EXPECT_GT(copy->TreeKeyStamp(), d.TreeKeyStamp());
}

// A record read over the defaults of its owner (the keys it holds, in their order) takes every
// value as written, whether its entries lie in the stream's buffer or across its refills, in
// either byte order; damage past the defaults' keys is refused as before.
TEST(PropertyStore, ARecordReadOverItsDefaultsTakesEveryValueAsWritten) {
  const QByteArray longText(20000, 'L'), chunkText(70000, 'C');
  struct Value {
    const char16_t* key;
    claValue byDefault, written;
  };
  const std::vector<Value> values = {
      {u"Whole", qint64(7), qint64(-5)},
      {u"Same", qint64(7), qint64(7)},
      {u"Fraction", 1.5, 2.25},
      {u"NegativeZero", 0.0, -0.0},
      {u"Date", claDate{100.0}, claDate{-0.0}},
      {u"Switch", false, true},
      {u"Opaque", claColor(1, 2, 3), claColor(4, 5, 6)},
      {u"Translucent", claColor(1, 2, 3, 4), claColor(9, 8, 7, 6)},
      {u"OpaqueNow", claColor(1, 2, 3, 4), claColor(9, 8, 7)},
      {u"KindChanged", qint64(1), QByteArray("one")},
      {u"Text", QByteArray("before"), QByteArray("after")},
      {u"SameText", QByteArray("kept"), QByteArray("kept")},
      {u"Emptied", QByteArray("full"), QByteArray()},
      {u"LongText", QByteArray(), longText},
      {u"ChunkText", QByteArray(), chunkText},
      {u"AVeryLongKeyNameThatTakesMoreThanEightBytesTwiceOver", qint64(0), qint64(1)},
  };
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // Enough entries that the record crosses several refills of a device's buffer.
    const auto fill = [&](claDynamicVariables& d, bool written) {
      for (int round = 0; round < 300; ++round)
        for (const Value& v : values)
          d.Assign(QString(QStringView(v.key) + QString::number(round)), written ? v.written : v.byDefault);
    };
    claDynamicVariables source;
    fill(source, true);
    QByteArray record;
    {
      claBinaryStream out(&record);
      out.SetBigEndian(bigEndian);
      source.Save(out, false);
      out.Close();
    }
    for (const bool device : {false, true}) {
      SCOPED_TRACE(device ? "from a device" : "from memory");
      claDynamicVariables d;
      fill(d, false);
      QBuffer buffer(&record);
      buffer.open(QIODevice::ReadOnly);
      std::unique_ptr<claBinaryStream> in =
          device ? std::make_unique<claBinaryStream>(&buffer) : std::make_unique<claBinaryStream>(record);
      in->SetBigEndian(bigEndian);
      d.Load(*in, false);
      EXPECT_TRUE(in->EndOfFile());
      ASSERT_EQ(d.Keys(), source.Keys());
      QByteArray again;
      claBinaryStream out(&again);
      out.SetBigEndian(bigEndian);
      d.Save(out, false);
      out.Close();
      EXPECT_EQ(again, record);
      EXPECT_TRUE(std::signbit(d.GetDouble(u"NegativeZero0")));
      EXPECT_TRUE(std::signbit(d.GetDate(u"Date0").seconds));
      // An empty text reads as none, as the ordinary read gives it.
      EXPECT_TRUE(d.GetBytes(u"Emptied0").isNull());
    }
  }
  // A colour component out of range is damage wherever the entry lies.
  claDynamicVariables d;
  d.Assign(u"Colour", claColor(1, 2, 3));
  QByteArray damaged = d.Serialize(false);
  damaged[damaged.size() - 3] = char(0x01);  // blue becomes 259
  claDynamicVariables over;
  over.Assign(u"Colour", claColor(0, 0, 0));
  EXPECT_THROW(over.DeSerialize(damaged, false), claFormatException);
}

// A damaged or hostile record naming a million keys of its own, refused, leaves no key names
// behind: the process holds as many as before, give or take the few kept until the next sweep.
TEST(PropertyStore, ARefusedRecordOfManyNewKeysLeavesNoNamesBehind) {
  QByteArray record;
  {
    claBinaryStream out(&record);
    constexpr qint32 kKeys = 200000;
    out.WriteInt32(kKeys + 1);  // one entry more than the record holds: refused at its end
    for (qint32 i = 0; i < kKeys; ++i) {
      const QByteArray key = "HostileKey" + QByteArray::number(i);
      out.WriteInt32(claDynamicVariables::TagInteger);
      out.WriteByte(quint8(key.size()));
      out.WriteBytes(key);
      out.WriteInt32(i);
    }
    out.Close();
  }
  const qsizetype before = claDynamicVariables::KeyNameCount();
  {
    auto d = std::make_unique<claDynamicVariables>();
    EXPECT_THROW(d->DeSerialize(record, false), claException);
    EXPECT_GE(claDynamicVariables::KeyNameCount(), before + 100000);
  }
  EXPECT_LE(claDynamicVariables::KeyNameCount(), before + 4096);
}

namespace {
// A store filled row by row as an owner without its kind's table would fill it: what every store
// made from the table must be indistinguishable from.
void FillFromRows(claDynamicVariables& d, const claPropertyTable& table) {
  for (const claPropertyTable::Row& row : table.Rows()) {
    if (row.design)
      d.SetDesign(row.key.View(), row.value, row.critical);
    else
      d.SetDefault(row.key.View(), row.value);
  }
}

QStringList ValuesOf(const claDynamicVariables& d) {
  QStringList values;
  for (qsizetype i = 0; i < d.Count(); ++i)
    values << QStringLiteral("%1:%2").arg(int(d.ValueAt(i).GetKind())).arg(d.ValueAt(i).ToString());
  return values;
}
}  // namespace

// Stores of one kind share the table's entries until they write: a write to one, of any path
// (assignment, the editing path, a record, a variant set, a removal), shows in no other store of
// the kind nor in the table, and the store reads, enumerates and writes its record exactly as a
// store filled row by row.
TEST(PropertyStore, AWriteToAStoreOfAKindNeverShowsInAnotherOfItsKind) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"Id", qint64(0));
    t.Add(u"Left", qint64(10));
    t.Add(u"Ratio", 0.0);
    t.Add(u"Title", QByteArray("Untitled"));
    t.Add(u"Empty", QByteArray(""));
    t.Add(u"Tint", claColor(1, 2, 3, 4));
    t.AddDesign(u"Password", QByteArray("secret"), true);
    for (int i = 0; i < 150; ++i) t.Add(QStringLiteral("Setting%1").arg(i), qint64(i));
  });
  const claPropertyTable& table = kind.Table();
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> change;
  };
  const std::vector<Case> cases = {
      {"nothing", [](claDynamicVariables&) {}},
      {"assigned", [](claDynamicVariables& d) {
         d.Assign(u"Left", qint64(99));
         d.Assign(u"setting149", qint64(-1));
         d.Assign(u"Setting70", QByteArray("kind changed"));
       }},
      {"written in reverse order", [](claDynamicVariables& d) {
         for (int i = 149; i >= 0; i -= 7) d.Assign(QStringLiteral("Setting%1").arg(i), qint64(1000 + i));
       }},
      {"the identical value, and minus zero", [](claDynamicVariables& d) {
         d.Assign(u"Left", qint64(10));
         d.Assign(u"Ratio", -0.0);
       }},
      {"an empty text made none", [](claDynamicVariables& d) { d.Assign(u"Empty", QByteArray()); }},
      {"edited", [](claDynamicVariables& d) {
         d.SetValue(u"Title", QByteArray("Home"));
         d.SetValue(u"Tint", claColor(9, 9, 9));
       }},
      {"under a variant set", [](claDynamicVariables& d) {
         claVarSetScope set(2);
         d.ValueXXX(u"Left", qint64(20));
       }},
      {"a key added", [](claDynamicVariables& d) { d.Assign(u"Late", true); }},
      {"a key of the table removed, one written after", [](claDynamicVariables& d) {
         d.Assign(u"Setting3", qint64(33));
         d.Remove(u"Title");
         d.Assign(u"Setting140", qint64(44));
       }},
      {"cleared", [](claDynamicVariables& d) {
         d.Clear();
         d.Assign(u"Left", qint64(1));
       }},
      {"a record read over it", [](claDynamicVariables& d) {
         claDynamicVariables record;
         record.Assign(u"Id", qint64(77));
         record.Assign(u"Left", qint64(10));
         record.Assign(u"Title", QByteArray("Read"));
         record.Assign(u"Setting12", 2.5);
         record.Assign(u"New", QByteArray("n"));
         d.DeSerialize(record.Serialize(false), false);
       }},
      {"a value read alone", [](claDynamicVariables& d) {
         claDynamicVariables source;
         source.Assign(u"Setting5", qint64(55));
         QByteArray bytes;
         claBinaryStream out(&bytes);
         source.SaveValue(out, u"Setting5", false);
         out.Close();
         claBinaryStream in(bytes);
         d.LoadValue(in, false);
       }},
  };
  const auto untouched = [&](const claDynamicVariables& d) {
    claDynamicVariables plain;
    FillFromRows(plain, table);
    EXPECT_EQ(d.Keys(), plain.Keys());
    EXPECT_EQ(ValuesOf(d), ValuesOf(plain));
    EXPECT_EQ(d.Serialize(false), plain.Serialize(false));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    claDynamicVariables made(nullptr, table);
    claDynamicVariables added;
    added.AddDefaults(table);
    claDynamicVariables other(nullptr, table);
    claDynamicVariables plain;
    FillFromRows(plain, table);
    c.change(made);
    c.change(added);
    c.change(plain);
    for (const claDynamicVariables* d : {&made, &added}) {
      EXPECT_EQ(d->Keys(), plain.Keys());
      EXPECT_EQ(ValuesOf(*d), ValuesOf(plain));
      EXPECT_EQ(d->Serialize(false), plain.Serialize(false));
      EXPECT_EQ(d->Serialize(true), plain.Serialize(true));
      if (plain.HasKey(u"Empty")) EXPECT_EQ(d->GetBytes(u"Empty").isNull(), plain.GetBytes(u"Empty").isNull());
      if (plain.HasKey(u"Ratio")) EXPECT_EQ(std::signbit(d->GetDouble(u"Ratio")), std::signbit(plain.GetDouble(u"Ratio")));
    }
    untouched(other);
    untouched(claDynamicVariables(nullptr, table));
    // A copy shares what its source shares; a write to either shows in the other neither.
    const std::unique_ptr<claDynamicVariables> copy = made.Duplicate(nullptr);
    EXPECT_EQ(copy->Serialize(false), made.Serialize(false));
    const QByteArray before = made.Serialize(false);
    copy->Assign(u"Setting0", QByteArray("copy's own"));
    copy->Assign(u"Left", qint64(-7));
    EXPECT_EQ(made.Serialize(false), before);
    made.Assign(u"Setting1", qint64(-8));
    EXPECT_EQ(copy->Lookup(u"Setting1", claValue()).ToInt64(), plain.Lookup(u"Setting1", claValue()).ToInt64());
  }
  // The table's own rows never change.
  EXPECT_EQ(table.Rows()[1].value.ToInt64(), 10);
  EXPECT_EQ(table.Rows()[3].value.ToString(), QStringLiteral("Untitled"));
}

// A record that repeats its kind's defaults costs a store only the values it changes: what a
// project's memory is made of, an owner after owner of mostly default settings.
TEST(PropertyStore, AStoreReadFromARecordHoldsOnlyTheValuesItChanges) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    for (int i = 0; i < 300; ++i) t.Add(QStringLiteral("Own%1").arg(i), i % 2 ? claValue(qint64(i)) : claValue(QByteArray("text")));
  });
  claDynamicVariables written(nullptr, kind.Table());
  written.Assign(u"Own7", qint64(700));
  written.Assign(u"Own200", QByteArray("changed"));
  written.Assign(u"Later", qint64(1));
  const QByteArray record = written.Serialize(false);
  for (const bool noted : {false, true}) {
    SCOPED_TRACE(noted ? "size noted ahead" : "plain");
    claBinaryStream stream(record);
    claDynamicVariables read;
    if (noted) read.ExpectRecord(stream);
    read.AddDefaults(kind.Table());
    EXPECT_EQ(read.OwnValueCount(), 0);
    read.Load(stream, false);
    EXPECT_EQ(read.OwnValueCount(), 3);
    EXPECT_EQ(read.Serialize(false), record);
    EXPECT_EQ(read.GetInt(u"Own7"), 700);
    EXPECT_EQ(read.GetBytes(u"Own200"), QByteArray("changed"));
    EXPECT_EQ(read.GetBytes(u"Own198"), QByteArray("text"));
  }
}

// Texts that stores of a kind repeat without holding the kind's default (a project saved in another
// language, a font set on every item) are held once for the stores read on a thread, not once a
// store; each store still reads, writes and saves as one that holds its own copy.
TEST(PropertyStore, StoresReadFromRecordsShareTheTextsTheyRepeat) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    for (int i = 0; i < 40; ++i) t.Add(QStringLiteral("Say%1").arg(i), QByteArray(QByteArray("default ") + QByteArray::number(i)));
    t.Add(u"Unique", QByteArray("default"));
    t.Add(u"Long", QByteArray("default"));
  });
  const QByteArray longText(300, 'L');
  // Records of stores that wrote the same texts over most defaults, emptied some, and hold a text
  // of their own and one longer than is shared.
  std::vector<QByteArray> records;
  for (int r = 0; r < 3; ++r) {
    claDynamicVariables source(nullptr, kind.Table());
    for (int i = 0; i < 40; ++i)
      source.Assign(QStringLiteral("Say%1").arg(i), i % 4 == 0 ? QByteArray() : QByteArray(QByteArray("said ") + QByteArray::number(i)));
    source.Assign(u"Unique", QByteArray(QByteArray("store ") + QByteArray::number(r)));
    source.Assign(u"Long", longText);
    records.push_back(source.Serialize(false));
  }
  const auto readAll = [&] {
    std::vector<std::unique_ptr<claDynamicVariables>> stores;
    for (const QByteArray& record : records) {
      stores.push_back(std::make_unique<claDynamicVariables>(nullptr, kind.Table()));
      stores.back()->DeSerialize(record, false);
    }
    return stores;
  };
  std::vector<std::unique_ptr<claDynamicVariables>> here = readAll(), there;
  std::thread([&] { there = readAll(); }).join();
  for (const auto* stores : {&here, &there}) {
    const std::vector<std::unique_ptr<claDynamicVariables>>& s = *stores;
    for (size_t r = 0; r < s.size(); ++r) {
      EXPECT_EQ(s[r]->Serialize(false), records[r]) << r;
      EXPECT_EQ(s[r]->GetBytes(u"Unique"), QByteArray(QByteArray("store ") + QByteArray::number(qint64(r))));
      EXPECT_TRUE(s[r]->GetBytes(u"Say4").isNull());
      EXPECT_EQ(s[r]->GetBytes(u"Long"), longText);
    }
    // A thread's slot holds one key's text at a time, by the key's hash with the process's seed:
    // a key whose slot another key of the same record takes is read into each store anew. That
    // befalls a few keys in some processes (about one in 25 here), never most of them.
    int shared = 0;
    for (int i = 0; i < 40; ++i)
      if (i % 4 != 0 && s[0]->ValueRef(QStringLiteral("Say%1").arg(i)).StringPtr() ==
                            s[2]->ValueRef(QStringLiteral("Say%1").arg(i)).StringPtr())
        ++shared;
    EXPECT_GE(shared, 20) << "of 30 texts every store repeats";
    EXPECT_NE(s[0]->ValueRef(u"Unique").StringPtr(), s[1]->ValueRef(u"Unique").StringPtr());
  }
  // A write to one store leaves the text that another shares as it was, on either thread.
  here[0]->Assign(u"Say1", QByteArray("changed"));
  there[1]->SetValue(u"Say2", QByteArray("changed too"));
  EXPECT_EQ(here[1]->GetBytes(u"Say1"), QByteArray("said 1"));
  EXPECT_EQ(there[0]->GetBytes(u"Say2"), QByteArray("said 2"));
  EXPECT_EQ(here[2]->Serialize(false), records[2]);
  EXPECT_EQ(there[2]->Serialize(false), records[2]);
  here.clear();
  EXPECT_EQ(there[0]->GetBytes(u"Say1"), QByteArray("said 1")) << "a share outlives the stores read with it";
}

// A kind declared anew (a language change with a project open) gives new stores the new defaults;
// a store made before keeps the ones it was made with, and what it wrote.
TEST(PropertyStore, AStoreKeepsItsDefaultsWhenItsKindIsDeclaredAnew) {
  static QByteArray caption;
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"KindCaption", caption);
    t.Add(u"KindWidth", qint64(5));
  });
  Multilingual::LoadLanguageText(u"KindCaption: First\n");
  caption = "First";
  claDynamicVariables earlier(nullptr, kind.Table());
  earlier.Assign(u"KindWidth", qint64(6));
  Multilingual::LoadLanguageText(u"KindCaption: Second\n");
  caption = "Second";
  claDynamicVariables later(nullptr, kind.Table());
  EXPECT_EQ(later.GetBytes(u"KindCaption"), QByteArray("Second"));
  EXPECT_EQ(later.GetInt(u"KindWidth"), 5);
  EXPECT_EQ(earlier.GetBytes(u"KindCaption"), QByteArray("First"));
  EXPECT_EQ(earlier.GetInt(u"KindWidth"), 6);
  later.Assign(u"KindCaption", QByteArray("Own"));
  EXPECT_EQ(earlier.GetBytes(u"KindCaption"), QByteArray("First"));
  EXPECT_EQ(claDynamicVariables(nullptr, kind.Table()).GetBytes(u"KindCaption"), QByteArray("Second"));
}

// Stores that read records of the same keys share one index, and every change to one of them
// (a key added, removed, a store let go) leaves what the others find as it was: a store that
// found another's key, or lost one of its own, would read or write the wrong setting.
TEST(PropertyStore, StoresReadFromRecordsOfTheSameKeysShareOneIndex) {
  static const claOwnerKind kind([](claPropertyTable& t) {
    t.Add(u"Id", qint64(0));
    for (int i = 0; i < 30; ++i) t.Add(QStringLiteral("Row%1").arg(i), qint64(i));
  });
  // The table's keys and `extra` more, each valued by `seed`.
  const auto record = [](const QString& extra, int count, qint64 seed) {
    claDynamicVariables d(nullptr, kind.Table());
    d.Assign(u"Id", seed);
    for (int i = 0; i < count; ++i) d.Assign(QString(extra + QString::number(i)), seed + i);
    return d.Serialize(false);
  };
  const auto read = [](const QByteArray& bytes) {
    auto d = std::make_unique<claDynamicVariables>(nullptr, kind.Table());
    d->DeSerialize(bytes, false);
    return d;
  };
  const qsizetype before = claDynamicVariables::SharedIndexCount();
  {
    std::vector<std::unique_ptr<claDynamicVariables>> same, other;
    for (int s = 0; s < 200; ++s) same.push_back(read(record(QStringLiteral("Setting"), 12, s)));
    EXPECT_EQ(claDynamicVariables::SharedIndexCount(), before + 1) << "200 stores of one set of keys";
    for (int s = 0; s < 50; ++s) other.push_back(read(record(QStringLiteral("Other%1_").arg(s), 5, s)));
    EXPECT_LE(claDynamicVariables::SharedIndexCount(), before + 51);
    // A table's store with no key of its own shares the table's index, not the pool's.
    const auto plain = read(record(QString(), 0, 3));
    EXPECT_LE(claDynamicVariables::SharedIndexCount(), before + 51);

    same[0]->Assign(u"Late", qint64(99));
    same[1]->Remove(u"Setting5");
    for (int s = 0; s < 200; ++s) {
      SCOPED_TRACE(s);
      const claDynamicVariables& d = *same[size_t(s)];
      EXPECT_EQ(d.HasKey(u"late"), s == 0);
      EXPECT_EQ(d.HasKey(u"SETTING5"), s != 1);
      EXPECT_EQ(d.GetInt(u"setting11"), s + 11);
      EXPECT_EQ(d.GetInt(u"Row29"), 29);
      EXPECT_FALSE(d.HasKey(u"Other0_0"));
    }
    for (int s = 0; s < 50; ++s) {
      EXPECT_EQ(other[size_t(s)]->GetInt(QStringLiteral("other%1_4").arg(s)), s + 4) << s;
      EXPECT_FALSE(other[size_t(s)]->HasKey(u"Setting0")) << s;
    }
    EXPECT_EQ(plain->Count(), 31);
    // A copy reads as its source, and grows apart from it.
    auto copy = same[2]->Duplicate(nullptr);
    copy->Assign(u"Setting12", qint64(1));
    EXPECT_FALSE(same[2]->HasKey(u"Setting12"));
    EXPECT_FALSE(same[3]->HasKey(u"Setting12"));
    // The same bytes again, from stores that shared their index.
    EXPECT_EQ(same[7]->Serialize(false), record(QStringLiteral("Setting"), 12, 7));
  }
  EXPECT_EQ(claDynamicVariables::SharedIndexCount(), before) << "an index no store holds is kept";
}
