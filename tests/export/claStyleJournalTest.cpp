// Pages that register their styles in journals of their own, filled side by side against the run's
// registry and committed in page order, make the stylesheet and the names of registering straight
// away; a name taken meanwhile for another text is caught at the commit.
#include "claStyleJournal.h"
#include "claStylesheets.h"

#include <QString>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <thread>
#include <vector>

namespace {
// Every text hashes alike, so every second text of a prefix collides with the first.
class CollidingRegistry : public claStylesheets {
 protected:
  HashPart HashText(const QString&, const HashPart&) const override { return HashPart(u"abc"); }
};

struct Call {
  enum Kind { Style, Pseudo, PseudoDone, Mq, MqDone } kind;
  qint64 owner = 0;
  QString first, second;  // prefix/state/block, block
};
using Calls = std::vector<Call>;

Call Style(qint64 owner, const char* prefix, const char* block) {
  return {Call::Style, owner, QString::fromUtf8(prefix), QString::fromUtf8(block)};
}
Call Pseudo(const char* state, const char* block) {
  return {Call::Pseudo, 0, QString::fromUtf8(state), QString::fromUtf8(block)};
}
Call PseudoDone(qint64 owner, const char* prefix) { return {Call::PseudoDone, owner, QString::fromUtf8(prefix), {}}; }
Call Mq(const char* block) { return {Call::Mq, 0, QString::fromUtf8(block), {}}; }
Call MqDone(qint64 owner, const char* prefix) { return {Call::MqDone, owner, QString::fromUtf8(prefix), {}}; }

// The names the calls were answered, in order.
template <class Registry> QStringList Apply(Registry& to, const Calls& calls) {
  QStringList names;
  for (const Call& c : calls) {
    switch (c.kind) {
      case Call::Style: names << to.AddStyle(c.owner, c.first, c.second); break;
      case Call::Pseudo: to.AddPseudoStyle(c.first, c.second); break;
      case Call::PseudoDone: names << to.AddPseudoStyleDone(c.owner, c.first); break;
      case Call::Mq: to.AddStyleMq(c.first); break;
      case Call::MqDone: names << to.AddStyleMqDone(c.owner, c.first); break;
    }
  }
  return names;
}

const Calls kButton = {Pseudo("", "color:#000;"), Pseudo("link", "color:#00f;"), Pseudo("visited", "color:#00f;"),
                       Pseudo("hover", "color:#f00;"), Pseudo("active", "color:#0f0;"), PseudoDone(5, "linkStyle")};

Calls Joined(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct Case {
  const char* name;
  bool colliding;  // through the hash hook
  Calls before;    // registered by the pages committed before both journals were made
  Calls first, second;
  bool secondRefused;  // the second page's commit finds a name taken by the first
};

const Case kCases[] = {
    {"PlainBlocks", false, {}, {Style(1, "pageItem", "left:0px;\n"), Style(1, "content", "width:10px;")},
     {Style(2, "pageItem", "left:5px;"), Style(2, "content", "width:10px;"), Style(2, "pageItem", "  top:1px;  ")},
     false},
    {"SameTextFromTwoPages", false, {Style(9, "body", "margin:0;")},
     {Style(1, "pageItem", "left:0px;"), Style(1, "body", "margin:0;")},
     {Style(2, "pageItem", "left:0px;"), Style(3, "other", "left:0px;"), Style(2, "body", "margin:0;")}, false},
    {"PseudoGroups", false, {Style(1, "text", "color:#f00;")}, Joined({kButton, {Style(1, "text", "color:#0f0;")}}),
     Joined({kButton,
             {Pseudo("", "color:#111;"), Pseudo("hover", "color:#000;"), PseudoDone(6, "linkStyle")},
             kButton}),
     false},
    {"MediaQueries", false, {},
     {Mq("margin:0;"), Mq("margin:1px;"), Mq("margin:0;"), MqDone(1, "html"), Mq(""), Mq("padding:0;"),
      MqDone(1, "pageContent")},
     {Mq("margin:0;"), Mq("margin:1px;"), Mq("margin:0;"), MqDone(2, "html"), Mq("border:0;"), MqDone(2, "html")},
     false},
    {"CollisionWithinOnePage", true, {},
     {Style(42, "p", "a:1;"), Style(42, "p", "b:2;"), Style(42, "p", "c:3;"), Style(7, "p", "b:2;")},
     {Style(1, "q", "a:1;")}, false},
    {"CollisionWithAnEarlierPage", true, {Style(42, "p", "a:1;")},
     {Style(42, "p", "b:2;"), Style(42, "p", "a:1;")}, {Style(3, "p", "a:1;")}, false},
    {"SameTextCollidingOnTwoPages", true, {}, {Style(1, "p", "a:1;")}, {Style(2, "p", "a:1;")}, false},
    {"ForcedCollisionBetweenTwoPages", true, {},
     {Style(1, "p", "a:1;"), Pseudo("", "x:1;"), Pseudo("hover", "x:2;"), PseudoDone(1, "link")},
     {Style(2, "p", "b:2;"), Pseudo("", "y:1;"), Pseudo("hover", "y:2;"), PseudoDone(2, "link"),
      Style(2, "q", "b:2;")},
     true},
};

std::unique_ptr<claStylesheets> Registry(const Case& c) {
  return c.colliding ? std::make_unique<CollidingRegistry>() : std::make_unique<claStylesheets>();
}

class StyleJournals : public testing::TestWithParam<Case> {};

TEST_P(StyleJournals, FilledSideBySideAndCommittedInOrderTheyGiveTheSerialStylesheetAndNames) {
  const Case& c = GetParam();
  // Made first, the registry of the journals holds the digests of earlier runs, which the journals
  // read side by side.
  const auto run = Registry(c);
  Apply(*run, c.before);
  const qsizetype committedRules = run->RuleCount();
  run->PrepareForJournals();

  const auto serial = Registry(c);
  Apply(*serial, c.before);
  const QStringList serialFirst = Apply(*serial, c.first);
  const QStringList serialSecond = Apply(*serial, c.second);
  claStyleJournal first(*run), second(*run);
  QStringList firstNames, secondNames;
  {
    std::thread a([&] { firstNames = Apply(first, c.first); });
    std::thread b([&] { secondNames = Apply(second, c.second); });
    a.join();
    b.join();
  }
  EXPECT_EQ(run->RuleCount(), committedRules);  // the journals change nothing before their commits
  const QByteArray beforeCommits = run->ExportStyleUtf8();

  ASSERT_EQ(run->Commit(first), claStylesheets::CommitEnd::Committed);
  EXPECT_EQ(firstNames, serialFirst);
  const QByteArray afterFirst = run->ExportStyleUtf8();
  EXPECT_NE(afterFirst, beforeCommits);

  const claStylesheets::CommitEnd end = run->Commit(second);
  EXPECT_EQ(end == claStylesheets::CommitEnd::NameTaken, c.secondRefused);
  if (end == claStylesheets::CommitEnd::NameTaken) {
    // Nothing of the refused journal is kept; the page again, against the registry as it stands.
    EXPECT_EQ(run->ExportStyleUtf8(), afterFirst);
    EXPECT_EQ(run->RefusedJournals(), 1u);
    EXPECT_NE(secondNames, serialSecond);
    claStyleJournal again(*run);
    secondNames = Apply(again, c.second);
    ASSERT_EQ(run->Commit(again), claStylesheets::CommitEnd::Committed);
  } else {
    EXPECT_EQ(run->RefusedJournals(), 0u);
  }
  EXPECT_EQ(secondNames, serialSecond);
  EXPECT_EQ(run->ExportStyle(), serial->ExportStyle());
  EXPECT_EQ(run->ExportStyleUtf8(), serial->ExportStyleUtf8());
  EXPECT_EQ(run->RuleCount(), serial->RuleCount());
}

INSTANTIATE_TEST_SUITE_P(Sequences, StyleJournals, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The calls of one page of many: blocks of its own, blocks and groups other pages share, a second
// prefix for a shared block, media queries.
Calls PageCalls(int page) {
  Calls calls;
  calls.push_back({Call::Style, page, QStringLiteral("pageItem"), QStringLiteral("left:%1px;").arg(page)});
  calls.push_back({Call::Style, page, QStringLiteral("content"), QStringLiteral("width:%1px;").arg(page % 7)});
  calls.push_back({Call::Style, page, QStringLiteral("pageItem"), QStringLiteral("width:%1px;").arg(page % 5)});
  calls.push_back({Call::Pseudo, 0, QString(), QStringLiteral("color:#%1;").arg(page % 3)});
  calls.push_back({Call::Pseudo, 0, QStringLiteral("hover"), QStringLiteral("color:#f%1;").arg(page % 4)});
  calls.push_back({Call::PseudoDone, page, QStringLiteral("linkStyle"), {}});
  calls.push_back({Call::Mq, 0, QStringLiteral("margin:%1px;").arg(page % 2), {}});
  calls.push_back({Call::Mq, 0, QStringLiteral("margin:%1px;").arg(page % 9), {}});
  calls.push_back({Call::MqDone, page, QStringLiteral("html"), {}});
  return calls;
}

class StyleJournalsBesideCommits : public testing::TestWithParam<bool> {};

// The pages' threads fill their journals while the registry is held for the commits of the pages
// before them: none of them waits for the commits, and the commits in page order still make the
// stylesheet and names of registering the pages one after another, refused pages done again.
TEST_P(StyleJournalsBesideCommits, FillWithoutWaitingAndGiveTheSerialStylesheetAndNames) {
  constexpr int kPages = 120, kThreads = 3;
  const auto make = [&]() -> std::unique_ptr<claStylesheets> {
    return GetParam() ? std::make_unique<CollidingRegistry>() : std::make_unique<claStylesheets>();
  };
  const auto serial = make();
  std::vector<QStringList> serialNames;
  for (int page = 0; page < kPages; ++page) serialNames.push_back(Apply(*serial, PageCalls(page)));

  const auto run = make();
  run->PrepareForJournals();
  std::vector<std::unique_ptr<claStyleJournal>> journals;
  std::vector<QStringList> names(kPages);
  for (int page = 0; page < kPages; ++page) journals.push_back(std::make_unique<claStyleJournal>(*run));
  std::vector<std::promise<void>> filled(kPages);
  std::optional<claStylesheets::CommitHold> hold(std::in_place, *run);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int page = t; page < kPages; page += kThreads) {
        names[size_t(page)] = Apply(*journals[size_t(page)], PageCalls(page));
        filled[size_t(page)].set_value();
      }
    });
  quint64 redone = 0;
  for (int page = 0; page < kPages; ++page) {
    // A bound only against a hang: a journal that waited for the held registry never fills.
    if (filled[size_t(page)].get_future().wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
      ADD_FAILURE() << "page " << page << " waited for the commits";
      hold.reset();
      for (std::thread& thread : threads) thread.join();
      return;
    }
    if (run->Commit(*journals[size_t(page)]) == claStylesheets::CommitEnd::NameTaken) {
      ++redone;
      claStyleJournal again(*run);
      names[size_t(page)] = Apply(again, PageCalls(page));
      ASSERT_EQ(run->Commit(again), claStylesheets::CommitEnd::Committed);
    }
  }
  hold.reset();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(run->RefusedJournals(), redone);
  for (int page = 0; page < kPages; ++page) EXPECT_EQ(names[size_t(page)], serialNames[size_t(page)]) << page;
  EXPECT_EQ(run->ExportStyleUtf8(), serial->ExportStyleUtf8());
  EXPECT_EQ(run->RuleCount(), serial->RuleCount());
}

INSTANTIATE_TEST_SUITE_P(Hashes, StyleJournalsBesideCommits, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Colliding" : "Own"; });

TEST(StyleJournal, AnOpenScopeSendsTheRegistrysCallsToTheJournalUntilItsCommit) {
  claStylesheets css;
  claStyleJournal page(css);
  QString name;
  {
    const claStylesheets::JournalScope scope(css, page);
    name = css.AddStyle(1, QStringLiteral("p"), QStringLiteral("a:1;"));
    Apply(css, kButton);
    EXPECT_EQ(css.RuleCount(), 0);
    // One page's journal at a time.
    claStyleJournal other(css);
    EXPECT_ANY_THROW({ const claStylesheets::JournalScope second(css, other); });
  }
  EXPECT_EQ(page.CallCount(), 1 + qsizetype(kButton.size()));
  ASSERT_EQ(css.Commit(page), claStylesheets::CommitEnd::Committed);
  EXPECT_TRUE(css.ExportStyle().startsWith(QStringLiteral(".%1 {\n\ta:1;\n}\n").arg(name)));
  // Outside a scope the calls go to the registry itself.
  const qsizetype committed = css.RuleCount();
  css.AddStyle(1, QStringLiteral("p"), QStringLiteral("b:1;"));
  EXPECT_EQ(css.RuleCount(), committed + 1);
}

TEST(StyleJournal, AJournalOfAnotherRegistryIsNeitherOpenedNorCommitted) {
  claStylesheets css, other;
  claStyleJournal journal(other);
  journal.AddStyle(1, QStringLiteral("p"), QStringLiteral("a:1;"));
  EXPECT_ANY_THROW({ const claStylesheets::JournalScope scope(css, journal); });
  EXPECT_ANY_THROW(css.Commit(journal));
  EXPECT_EQ(css.RuleCount(), 0);
}
}  // namespace
