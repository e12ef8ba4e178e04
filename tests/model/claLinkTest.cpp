/*
 * Checks how a link value, a text of tab-separated fields, is split, read as numbers, counted as
 * media use and edited through a dialog. The editing tests run EditIn against a FakeLinkDialog,
 * whose user callback plays the input, and then compare link.Link with the expected text. Two of
 * them register a local FakePages through the static claLink::SetPageChoice and pass nullptr again
 * before they end.
 */
#include "claLink.h"
#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "FakeLinkDialog.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "claUsedMedia.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the page model: the editor shows a page, the tree has pages 1 and 12.
class FakePages : public claLinkPageChoice {
 public:
  bool showsPage = true;
  bool EditorShowsPageOrArea(claProject*) override { return showsPage; }
  void PageChanged(claLink&, claLinkDialog&) override {}
  void AddToPagePopup(claLink& link, claLinkDialog& dialog, qint64) override {
    // Rows exist for pages 1 and 12 only. A value naming page 99 therefore selects nothing here,
    // and the dialog test expects page 1 to be written for it.
    for (qint64 id : {1, 12}) {
      dialog.AddPageRow(QStringLiteral("page"), id, true);
      if (claLink::IntegerValue(claLink::Field(link.Link, 3)) == id) dialog.SetSelectedPage(id);
    }
  }
};

// Turns every bar into a tab, so a test value cannot contain a literal bar: "0|1|12|intro" becomes
// four fields.
const QString T(const char* fields) { return QString::fromLatin1(fields).replace(QLatin1Char('|'), QLatin1Char('\t')); }
}  // namespace

// Positions count from 1, so field 3 of "0|1|12|anchor" is "12". A position past the last field
// and an empty value both give an empty string.
TEST(Link, FieldsAndNumbersAreReadByPositionAndLeadingNumber) {
  EXPECT_EQ(claLink::Field(T("0|1|12|anchor"), 3), QStringLiteral("12"));
  EXPECT_EQ(claLink::Field(T("1|0|a@b.c"), 4), QString());
  EXPECT_EQ(claLink::Field(QString(), 1), QString());
  // Leading blanks and tabs are skipped and the longest leading number counts: " 7x" gives 7, and
  // "1e" gives 1 because the exponent has no digits. Text without a number gives 0. The last value
  // lies above 2^53, so it is compared as the nearest double.
  const std::pair<const char*, double> numbers[] = {{"12", 12}, {"-1", -1}, {" 7x", 7}, {"2.0", 2}, {"2.5e1", 25},
                                                    {"abc", 0}, {"", 0},   {".5", 0.5}, {"-", 0},  {"1e", 1},
                                                    {"+5", 5}, {"\t3", 3}, {"7.", 7}, {"12E2", 1200},
                                                    {"999999999999999", 999999999999999.0},
                                                    {"12345678901234567", 12345678901234567.0}};
  for (auto [text, value] : numbers) EXPECT_EQ(claLink::NumericValue(QLatin1String(text)), value) << text;
  // In place, the fields are the same text.
  const QString value = T("0|1|12|anchor");
  // Positions 0 and 5 lie outside the four fields, so both readers are also compared out of range.
  for (int position = 0; position <= 5; ++position)
    EXPECT_EQ(claLink::FieldView(value, position).toString(), claLink::Field(value, position)) << position;
}

TEST(Link, NewWindowAndMediaCountingUseTheNumericFieldValues) {
  claLink link(nullptr);
  // Each case holds the value, the expected new-window answer and the media id expected to be
  // counted, with 0 for none. "3|01|x" opens a new window because "01" reads as 1.
  const std::tuple<const char*, bool, qint64> cases[] = {
      {"", false, 0},         {"2|1|7", true, 7}, {"1|1|a@b.c", true, 0}, {"2|0|0", false, 0},
      {"2.0|0|9", false, 9},  // counted like the address and the dialog read it
      {"3|01|x", true, 0},    {"0|0|7", false, 0}};
  for (auto [value, newWindow, counted] : cases) {
    link.Link = T(value);
    claUsedMedia used;
    link.UseMedia(used);
    EXPECT_EQ(link.NewWindow(), newWindow) << value;
    // When nothing should be counted, the counters of 7 and 9 are summed, as these are the numbers
    // the cases use as ids. "0|0|7" has 7 in field 3, but its kind is 0, so the sum must stay 0.
    EXPECT_EQ(counted ? used.GetCounter(counted) : used.GetCounter(7) + used.GetCounter(9), counted ? 1 : 0) << value;
  }
  EXPECT_EQ(link.GetParams(), QString());
}

TEST(Link, CustomAddressesThatRunScriptsAreNotSafe) {
  // The scheme is recognised regardless of case, of leading blanks or control characters and of a
  // tab inside the word. A colon alone is no reason to refuse, as "/path:with/colon" shows.
  const std::pair<const char*, bool> cases[] = {
      {"https://example.com/a?b=c", true},   {"mailto:a@b.c", true},     {"page.html#x", true},
      {"/path:with/colon", true},            {"", true},                 {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},        {" java\tscript:x", false}, {"vbscript:msgbox", false},
      {"data:text/html,<script>", false},    {"\x01javascript:x", false}, {"javascript&colon;x", true}};
  for (auto [address, safe] : cases) EXPECT_EQ(claLink::IsSafeCustomAddress(QLatin1String(address)), safe) << address;
}

TEST(LinkEditing, FillsTheDialogFromTheValueAndWritesTheConfirmedValue) {
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, std::make_unique<claDynamicVariables>(), 1, 0,
                                                   QStringLiteral("index")));
  FakePages pages;
  claLink::SetPageChoice(&pages);
  // A null user means that the dialog is confirmed just as EditIn filled it, so those cases check
  // that reading and writing agree.
  struct Case {
    const char* name;
    const char* value;
    std::function<void(FakeLinkDialog&)> user;
    const char* written;
  } cases[] = {
      {"empty value: start page, empty element", "", nullptr, "0|0|1|"},
      {"page with anchor kept", "0|1|12|intro", nullptr, "0|1|12|intro"},
      {"special element 2", "0|0|12|2", nullptr, "0|0|12|2"},
      {"missing page falls back to the start page", "0|0|99|0", nullptr, "0|0|1|0"},
      {"current page", "0|0|-1", nullptr, "0|0|-1|"},
      {"e-mail", "1|0|a@b.c", nullptr, "1|0|a@b.c"},
      {"media file", "2|1|7", nullptr, "2|1|7"},
      {"custom", "3|0|https://x.org/?a&b", nullptr, "3|0|https://x.org/?a&b"},
      {"unknown kind writes the initial custom text", "9|0|x", nullptr, "3|0|https://"},
      {"page to e-mail drops the element", "0|0|12|intro",
       [](FakeLinkDialog& d) {
         // Changing the kind rebuilds the value from the fields of the new kind: "0|0|12|intro"
         // has four fields, the e-mail value only three.
         d.Choose(claLinkDialog::Kind::Email);
         d.SetEmail(QStringLiteral("me@x.org"));
       },
       "1|0|me@x.org"},
  };
  for (const Case& c : cases) {
    claLink link(&project);
    link.Link = T(c.value);
    FakeLinkDialog dialog;
    dialog.user = c.user;
    EXPECT_TRUE(link.EditIn(dialog)) << c.name;
    EXPECT_EQ(link.Link, T(c.written)) << c.name;
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(dialog.media, &project.Media());
  }
  // The registered pointer refers to a local, so it has to be cleared before pages goes out of
  // scope.
  claLink::SetPageChoice(nullptr);
}

TEST(LinkEditing, CurrentPageRowOnlyWhileTheEditorShowsAPage) {
  claProject project;
  FakePages pages;
  claLink::SetPageChoice(&pages);
  claLink link(&project);
  FakeLinkDialog shown, hidden;
  link.EditIn(shown);
  // The current page row carries the id -1 and is followed by a separator row "-". Both come
  // before the rows that FakePages adds.
  EXPECT_EQ(shown.pageRows.mid(0, 2), (QStringList{Multilingual::GetString(QStringLiteral("EditLinkCurrentPage")) +
                                                       QStringLiteral("=-1"),
                                                   "-"}));
  // The same link and page choice are used again, so EditIn has to ask for the editor's state on
  // each call.
  pages.showsPage = false;
  link.EditIn(hidden);
  EXPECT_FALSE(hidden.pageRows.contains(QStringLiteral("-")));
  claLink::SetPageChoice(nullptr);
}

TEST(LinkEditing, CancelFrameContentAndScriptAddressesLeaveTheValue) {
  claProject project;
  const QString before = T("0|1|12|x");
  {
    claLink link(&project);
    link.Link = before;
    FakeLinkDialog dialog;
    // The kind is switched before cancelling, so this shows that choices in the dialog reach the
    // link only on confirmation. The dialog is closed either way.
    dialog.confirm = false;
    dialog.user = [](FakeLinkDialog& d) { d.Choose(claLinkDialog::Kind::Custom); };
    EXPECT_FALSE(link.EditIn(dialog));
    EXPECT_EQ(link.Link, before);
    EXPECT_TRUE(dialog.closed);
  }
  {
    claLink link(&project);
    link.FrameContent = true;
    link.Link = T("3|1|https://a.org");
    FakeLinkDialog dialog;
    EXPECT_TRUE(link.EditIn(dialog));
    EXPECT_FALSE(dialog.emailEnabled);
    EXPECT_FALSE(dialog.newWindowEnabled);
    EXPECT_EQ(link.Link, T("3|1|https://a.org"));  // the checked, disabled box is written back
  }
  {  // unsafe input: a script address is refused with a message and nothing is stored
    // Clearing first makes the single message counted below come from this edit alone.
    TestUserInterface().Clear();
    claLink link(&project);
    link.Link = before;
    FakeLinkDialog dialog;
    dialog.user = [](FakeLinkDialog& d) {
      d.Choose(claLinkDialog::Kind::Custom);
      // The leading blank and the mixed case require EditIn to apply the same tolerant scheme
      // check as IsSafeCustomAddress. A refusal returns false, just as a cancel does.
      d.SetCustom(QStringLiteral(" JavaScript:alert(document.cookie)"));
    };
    EXPECT_FALSE(link.EditIn(dialog));
    EXPECT_EQ(link.Link, before);
    EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  }
}
