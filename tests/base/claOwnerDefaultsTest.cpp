#include "claDynamicVariables.h"
#include "claException.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
// One owner's construction: its registrations, and what it reads on the way (written to `seen`,
// so that a replaying store can be held to the same answers as a fresh one).
using Construction = std::function<void(claDynamicVariables& d, QStringList& seen)>;

void Usual(claDynamicVariables& d, QStringList&) {
  d.Assign(u"Id", qint64(1));
  d.SetDefault(u"Left", qint64(0));
  d.SetDefault(u"Title", QByteArray("Untitled"));
  d.SetDesign(u"Secret", QByteArray(), true);
  d.SetDefault(u"Colour", claColor(1, 2, 3));
  d.SetDesign(u"Caption", QByteArray("Caption"), false);
  d.SetDefault(u"Visible", true);
}

void ReadAll(const claDynamicVariables& d, QStringList& seen) {
  seen << QString::number(d.Count());
  for (const char16_t* k : {u"Id", u"Left", u"Title", u"Secret", u"Colour", u"Caption", u"Visible", u"Extra"})
    seen << QStringLiteral("%1=%2").arg(QStringView(k)).arg(d.HasKey(k) ? d.Lookup(k, claValue()).ToString() : "-");
}

// Registers `n` keys whose text is made at run time, as parts with a prefix make theirs.
void Prefixed(claDynamicVariables& d, const QString& prefix, int n) {
  for (int i = 0; i < n; ++i) d.SetDefault(QString(prefix + QStringLiteral("Key%1").arg(i)), qint64(i));
}

// Registers `n` keys `prefix` + "Key<i>" through the joining registration, after presetting the
// first `preset` of them under their whole key, as an owner presets values for its parts.
void Joined(claDynamicVariables& d, const QString& prefix, int n, int preset) {
  for (int i = 0; i < preset; ++i) d.SetDefault(QString(prefix + QStringLiteral("Key%1").arg(i)), qint64(100 + i));
  for (int i = 0; i < n; ++i) d.SetDefault(prefix, QStringLiteral("Key%1").arg(i), qint64(i));
}

void ExpectSameStore(const claDynamicVariables& fresh, const claDynamicVariables& replayed, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(fresh.Keys(), replayed.Keys());
  for (qsizetype i = 0; i < fresh.Count(); ++i) EXPECT_TRUE(fresh.ValueAt(i) == replayed.ValueAt(i)) << i;
  EXPECT_EQ(fresh.Serialize(false), replayed.Serialize(false));
  EXPECT_EQ(fresh.Serialize(true), replayed.Serialize(true));
  EXPECT_EQ(fresh.Generation(), replayed.Generation());
  EXPECT_EQ(fresh.DesignValueCount(), replayed.DesignValueCount());
  EXPECT_EQ(fresh.DesignValueCriticalKeys(), replayed.DesignValueCriticalKeys());
  for (const QString& key : fresh.Keys()) EXPECT_EQ(fresh.HasDesignValue(key), replayed.HasDesignValue(key)) << key.toStdString();
}
}  // namespace

// Whatever an owner registers, a store that adopted the defaults of an earlier owner ends as a
// fresh store given the same registrations, and answers the same reads on the way.
TEST(OwnerDefaults, ReplayEndsAsTheRegistrationsAlone) {
  struct Case {
    const char* name;
    Construction first;  // the owner whose defaults are adopted
    Construction second;
  };
  const std::vector<Case> cases = {
      {"the same registrations", Usual, Usual},
      {"other values",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.Assign(u"Id", qint64(2));
         d.SetDefault(u"Left", qint64(5));
         d.SetDefault(u"Title", QByteArray("Other"));
         d.SetDesign(u"Secret", QByteArray("x"), true);
         d.SetDefault(u"Colour", claColor(1, 2, 3, 4));
         d.SetDesign(u"Caption", QByteArray("Other caption"), false);
         d.SetDefault(u"Visible", false);
       }},
      {"fewer keys: the rest are dropped",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.Assign(u"Id", qint64(2));
         d.SetDefault(u"Left", qint64(0));
       }},
      {"a key left out in the middle",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.Assign(u"Id", qint64(2));
         d.SetDefault(u"Title", QByteArray("Untitled"));
         d.SetDesign(u"Secret", QByteArray(), true);
         d.SetDefault(u"Visible", true);
       }},
      {"another order",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.SetDefault(u"Title", QByteArray("Untitled"));
         d.Assign(u"Id", qint64(1));
         d.SetDefault(u"Visible", true);
         d.SetDefault(u"Left", qint64(0));
       }},
      {"more keys",
       Usual,
       [](claDynamicVariables& d, QStringList& seen) {
         Usual(d, seen);
         d.SetDefault(u"Extra", qint64(9));
         d.SetDefault(u"Left", qint64(7));  // present already: keeps 0
       }},
      {"another spelling of a key",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.Assign(u"ID", qint64(1));
         d.SetDefault(u"left", qint64(0));
         d.SetDefault(u"Title", QByteArray("Untitled"));
       }},
      {"a design key registered plainly, a plain key as design",
       Usual,
       [](claDynamicVariables& d, QStringList&) {
         d.Assign(u"Id", qint64(1));
         d.SetDesign(u"Left", qint64(0), true);
         d.SetDefault(u"Title", QByteArray("Untitled"));
         d.SetDefault(u"Secret", QByteArray());
       }},
      {"reads between the registrations",
       Usual,
       [](claDynamicVariables& d, QStringList& seen) {
         ReadAll(d, seen);
         d.Assign(u"Id", qint64(1));
         d.SetDefault(u"Left", qint64(0));
         ReadAll(d, seen);
         seen << d.Keys().join(',');
         d.SetDefault(u"Title", QByteArray("Untitled"));
         d.Assign(u"Left", qint64(3));
         EXPECT_THROW(d.Value(u"Visible"), claKeyNotFoundException);
         EXPECT_EQ(d.Get(u"Colour"), nullptr);
         d.SetDefault(u"Visible", true);
         ReadAll(d, seen);
         seen << QString::fromLatin1(d.Serialize(false).toHex());
       }},
      {"a record loaded before the construction ends",
       Usual,
       [](claDynamicVariables& d, QStringList& seen) {
         d.Assign(u"Id", qint64(1));
         claDynamicVariables record;
         record.Assign(u"Title", QByteArray("Loaded"));
         d.DeSerialize(record.Serialize(false), false);
         d.SetDefault(u"Left", qint64(0));
         ReadAll(d, seen);
       }},
      {"a removal and a clear",
       Usual,
       [](claDynamicVariables& d, QStringList& seen) {
         d.Assign(u"Id", qint64(1));
         d.SetDefault(u"Left", qint64(0));
         d.Remove(u"Id");
         d.SetDefault(u"Title", QByteArray("Untitled"));
         ReadAll(d, seen);
         d.Clear();
         d.SetDefault(u"Left", qint64(4));
         d.SetDefault(u"Colour", claColor(1, 2, 3));
       }},
      {"keys made at run time",
       [](claDynamicVariables& d, QStringList&) { Prefixed(d, QStringLiteral("Border"), 40); },
       [](claDynamicVariables& d, QStringList&) {
         Prefixed(d, QStringLiteral("Border"), 30);
         Prefixed(d, QStringLiteral("Shadow"), 5);
       }},
      {"keys joined from a prefix where whole keys were adopted",
       [](claDynamicVariables& d, QStringList&) { Prefixed(d, QStringLiteral("Border"), 40); },
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Border"), 40, 0); }},
      {"a part registering its owner's presets again",
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Blog"), 6, 3); },
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Blog"), 6, 3); }},
      {"presets further back than the part's own keys",
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Blog"), 20, 14); },
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Blog"), 20, 14); }},
      {"joined keys in another order, one prefix a part of another key",
       [](claDynamicVariables& d, QStringList&) { Joined(d, QStringLiteral("Hover"), 4, 0); },
       [](claDynamicVariables& d, QStringList&) {
         d.SetDefault(u"Hover", u"Key2", qint64(2));
         d.SetDefault(u"Hove", u"rKey1", qint64(7));  // the same key, split elsewhere: present
         d.SetDefault(u"HoverKey", u"1", qint64(8));
         d.SetDefault(u"Hover", u"Key1", qint64(9));
         d.SetDefault(QStringView(), u"Left", qint64(1));
       }},
      {"an empty key", [](claDynamicVariables& d, QStringList&) { d.SetDefault(u"", qint64(1)); },
       [](claDynamicVariables& d, QStringList&) {
         d.SetDefault(QStringView(), qint64(2));
         d.SetDefault(u"", qint64(3));
       }},
  };
  for (const Case& c : cases) {
    claOwnerDefaults defaults;
    QStringList ignored;
    {
      claDynamicVariables earlier;
      defaults.Adopt(earlier);
      c.first(earlier, ignored);
      defaults.Learn(earlier);
    }
    claDynamicVariables fresh;
    QStringList seenFresh;
    c.second(fresh, seenFresh);
    claDynamicVariables replayed;
    defaults.Adopt(replayed);
    EXPECT_EQ(replayed.Count(), 0) << c.name;
    QStringList seenReplayed;
    c.second(replayed, seenReplayed);
    defaults.Learn(replayed);
    EXPECT_EQ(seenFresh, seenReplayed) << c.name;
    ExpectSameStore(fresh, replayed, c.name);

    // The defaults learned from the second owner serve a third like it as well.
    claDynamicVariables third;
    defaults.Adopt(third);
    QStringList seenThird;
    c.second(third, seenThird);
    defaults.Learn(third);
    EXPECT_EQ(seenFresh, seenThird) << c.name;
    ExpectSameStore(fresh, third, c.name);
  }
}

// A copy's owner registers its keys again over the copied entries: the copy keeps the source's
// keys, order and values, and takes only what the source lacks, whichever way keys are registered.
TEST(OwnerDefaults, ACopysRegistrationsKeepTheSourcesEntries) {
  const auto construct = [](claDynamicVariables& d, bool extra) {
    d.SetDefault(u"Left", qint64(0));
    Joined(d, QStringLiteral("Blog"), 6, 3);
    Prefixed(d, QStringLiteral("Border"), 4);
    if (extra) d.SetDefault(u"Blog", u"Extra", qint64(5));
    Joined(d, QStringLiteral("Guestbook"), 3, 0);
  };
  claDynamicVariables source;
  construct(source, false);
  source.Assign(u"BlogKey4", qint64(44));  // edited by the user
  for (bool extra : {false, true}) {
    SCOPED_TRACE(extra ? "the copy's owner registers one key more" : "the same registrations");
    std::unique_ptr<claDynamicVariables> copy = source.Duplicate(nullptr);
    construct(*copy, extra);
    QStringList keys = source.Keys();
    if (extra) keys << QStringLiteral("BlogExtra");
    EXPECT_EQ(copy->Keys(), keys);
    EXPECT_EQ(copy->Lookup(u"BlogKey4", claValue()).ToInt64(), 44);
    EXPECT_EQ(copy->Lookup(u"BlogKey0", claValue()).ToInt64(), 100);
    if (!extra) EXPECT_EQ(copy->Serialize(false), source.Serialize(false));
  }
}

// A copy for an owner of the source's own kind takes that owner's registrations as met, so it
// ends as a copy whose registrations were looked at; once they end, or where the source lost one
// of their keys, a registration is looked at again and brings a missing key in.
TEST(OwnerDefaults, ACopyForTheSameConstructorEndsAsACheckedCopy) {
  const auto construct = [](claDynamicVariables& d) {
    QStringList seen;
    Usual(d, seen);
    Joined(d, QStringLiteral("Blog"), 4, 2);
    Prefixed(d, QStringLiteral("Border"), 3);
  };
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> history;  // of the source, after its construction
    std::function<void(claDynamicVariables&)> after;    // on the copy, once its owner is built
  };
  const std::vector<Case> cases = {
      {"as made", [](claDynamicVariables&) {}, [](claDynamicVariables&) {}},
      {"edited", [](claDynamicVariables& d) { d.Assign(u"BlogKey1", qint64(11)); }, [](claDynamicVariables&) {}},
      {"a key registered later", [](claDynamicVariables&) {},
       [](claDynamicVariables& d) { d.SetDefault(u"Later", qint64(3)); }},
      {"a registered key lost", [](claDynamicVariables& d) { d.Remove(u"Title"); }, [](claDynamicVariables&) {}},
      {"a joined key lost", [](claDynamicVariables& d) { d.Remove(u"BlogKey3"); }, [](claDynamicVariables&) {}},
      {"cleared", [](claDynamicVariables& d) { d.Clear(); d.Assign(u"Id", qint64(4)); }, [](claDynamicVariables&) {}},
  };
  for (const Case& c : cases) {
    claDynamicVariables source;
    construct(source);
    c.history(source);
    std::unique_ptr<claDynamicVariables> checked = source.Duplicate(nullptr);
    std::unique_ptr<claDynamicVariables> met =
        source.Duplicate(nullptr, claDynamicVariables::CopyOwner::SameConstructor);
    for (claDynamicVariables* copy : {checked.get(), met.get()}) {
      construct(*copy);
      copy->EndCopyRegistrations();
      c.after(*copy);
    }
    ExpectSameStore(*checked, *met, c.name);
    for (const char16_t* key : {u"Title", u"BlogKey3", u"Visible"}) EXPECT_TRUE(met->HasKey(key)) << c.name;
  }
}

// A store that holds entries already when it is handed in keeps them and goes the ordinary way.
TEST(OwnerDefaults, StoreWithEntriesIsNotReplaced) {
  claOwnerDefaults defaults;
  QStringList seen;
  claDynamicVariables earlier;
  Usual(earlier, seen);
  defaults.Learn(earlier);

  claDynamicVariables handedIn;
  handedIn.Assign(u"Title", QByteArray("Mine"));
  defaults.Adopt(handedIn);
  EXPECT_EQ(handedIn.Keys(), QStringList{"Title"});
  Usual(handedIn, seen);
  defaults.Learn(handedIn);
  EXPECT_EQ(handedIn.Keys(), (QStringList{"Title", "Id", "Left", "Secret", "Colour", "Caption", "Visible"}));
  EXPECT_EQ(handedIn.GetBytes(u"Title"), QByteArray("Mine"));
}

// Edits after the construction change only the owner's own store, never the shared defaults or
// another owner built from them; owners are made on several threads at once.
TEST(OwnerDefaults, OwnersStayIndependentAcrossThreads) {
  claOwnerDefaults defaults;
  constexpr int kThreads = 4, kOwners = 200;
  std::vector<QByteArray> records(kThreads * kOwners);
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &defaults, &records] {
      for (int n = 0; n < kOwners; ++n) {
        claDynamicVariables d;
        QStringList seen;
        defaults.Adopt(d);
        Usual(d, seen);
        Prefixed(d, QStringLiteral("Part%1").arg(n % 3), 20);  // three kinds of owner alternate
        defaults.Learn(d);
        d.Assign(u"Title", QByteArray::number(t * kOwners + n));
        d.Assign(u"Left", qint64(n));
        records[size_t(t * kOwners + n)] = d.Serialize(false);
      }
    });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t)
    for (int n = 0; n < kOwners; ++n) {
      claDynamicVariables d;
      QStringList seen;
      Usual(d, seen);
      Prefixed(d, QStringLiteral("Part%1").arg(n % 3), 20);
      d.Assign(u"Title", QByteArray::number(t * kOwners + n));
      d.Assign(u"Left", qint64(n));
      ASSERT_EQ(records[size_t(t * kOwners + n)], d.Serialize(false)) << t << " " << n;
    }
}

// While a file is read, the owners of a kind made alike after the first take what its
// construction registered and skip their own registrations, yet end as a construction of their
// own would; a store handed in with entries, a kind made variously and the owners made after the
// reading go the ordinary way, and an inner reading learns afresh.
TEST(OwnerDefaults, OwnersMadeAlikeWhileAFileIsReadTakeTheFirstOnesRegistrations) {
  const auto construct = [](claDynamicVariables& d) {
    QStringList seen;
    Usual(d, seen);
    Joined(d, QStringLiteral("Blog"), 4, 2);
    Prefixed(d, QStringLiteral("Border"), 3);
  };
  claDynamicVariables fresh;
  construct(fresh);
  // Whether the owner's registrations were taken as met, and the store it ended with.
  const auto make = [&](claOwnerDefaults& kind, claDynamicVariables& d) {
    kind.Adopt(d);
    const bool met = d.RegistrationsMet();
    construct(d);
    kind.Learn(d);
    EXPECT_FALSE(d.RegistrationsMet());
    return met;
  };
  // The store as the construction alone leaves it, but for how many writes made it; then a design
  // record read over it takes the design values the registrations gave.
  const auto expectAsFresh = [&](claDynamicVariables& d, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(fresh.Keys(), d.Keys());
    for (qsizetype i = 0; i < fresh.Count(); ++i) EXPECT_TRUE(fresh.ValueAt(i) == d.ValueAt(i)) << i;
    EXPECT_EQ(fresh.Serialize(true), d.Serialize(true));
    EXPECT_EQ(fresh.DesignValueCount(), d.DesignValueCount());
    EXPECT_EQ(fresh.DesignValueCriticalKeys(), d.DesignValueCriticalKeys());
    for (const QString& key : fresh.Keys()) EXPECT_EQ(fresh.HasDesignValue(key), d.HasDesignValue(key)) << key.toStdString();
    claDynamicVariables record;
    record.Assign(u"Caption", QByteArray("Mine"));
    record.Assign(u"Left", qint64(9));
    claDynamicVariables designFresh;
    construct(designFresh);
    designFresh.DeSerialize(record.Serialize(false), true);
    d.DeSerialize(record.Serialize(false), true);
    EXPECT_EQ(d.GetBytes(u"Caption"), QByteArray("Caption"));
    EXPECT_EQ(designFresh.Serialize(false), d.Serialize(false));
  };

  claOwnerDefaults alike(claOwnerDefaults::Made::Alike), variously;
  {
    claOwnerDefaults::ReadScope reading;
    struct Case {
      const char* name;
      claOwnerDefaults* kind;
      bool handedIn;  // the store holds an entry when it is handed in
      bool met;
    };
    const std::vector<Case> cases = {
        {"the first of its kind", &alike, false, false},
        {"the second of its kind", &alike, false, true},
        {"the third of its kind", &alike, false, true},
        {"a store handed in with an entry", &alike, true, false},
        {"a kind made variously", &variously, false, false},
        {"another of a kind made variously", &variously, false, false},
    };
    for (const Case& c : cases) {
      claDynamicVariables d;
      if (c.handedIn) d.Assign(u"Id", qint64(1));
      EXPECT_EQ(make(*c.kind, d), c.met) << c.name;
      expectAsFresh(d, c.name);
    }
    {
      claOwnerDefaults::ReadScope inner;
      claDynamicVariables first, second;
      EXPECT_FALSE(make(alike, first));
      EXPECT_TRUE(make(alike, second));
      expectAsFresh(second, "in an inner reading");
    }
    claDynamicVariables afterInner;
    EXPECT_TRUE(make(alike, afterInner));
    expectAsFresh(afterInner, "back in the outer reading");
  }
  claDynamicVariables afterReading;
  EXPECT_FALSE(make(alike, afterReading));
  expectAsFresh(afterReading, "after the reading");
}
