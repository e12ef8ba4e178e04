// A site that lacks several settings asks for all of them at once, after a look at the whole
// site: one sheet, one field each; what the user fills in is stored in one undo step and the site
// is built with it. Cancelling the sheet leaves no output.
#include "claShopFixture.h"

#include "claFormElement.h"
#include "claItemForm.h"
#include "claUndoManager.h"

#include <gtest/gtest.h>

namespace {

class MissingValues : public ::testing::Test, public claShopFixture {
 public:
  claPage* page = nullptr;

  // A site that lacks the four settings a new user meets first: the blog's admin password, the
  // site address of the sitemap, the form's recipient and the shop's address.
  void SetUp() override {
    page = AddPage(QStringLiteral("index"));
    project->Dyn().Assign(u"SitemapXmlCreate", true);
    project->Dyn().Assign(u"PageUrl", QString());
    project->Dyn().Assign(u"AdminPassword", QString());
    AddCart(page);
    Shop().Dyn()->Assign(Shop().KeyOf(u"StoreMail"), QString());
    auto* form = Add<claItemForm>("Form", page, 20, 100, 400, 200);
    form->Dyn().Assign(u"Type", qint64(0));
    form->Dyn().Assign(u"HasPrivacyOptIn", false);
    form->Dyn().Assign(u"Email", QString());
    claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
    field->Record().Assign(u"Name", QStringLiteral("name"));
    claPage* news = AddPage(QStringLiteral("news"));
    AreaOf(news).Dyn().Assign(u"Blog", true);
  }
  QString Label(const claPage* p) const { return project->GetListPageName(p->Dyn().GetInt(u"Id")); }
  QStringList Expected() const {
    return {Multilingual::GetString(QStringLiteral("CartMissingEmailError"), Label(page)),
            Multilingual::GetString(QStringLiteral("FormMissingEmailError"), Label(page)),
            Multilingual::GetString(QStringLiteral("ProjectMissingAdminPasswordError")),
            Multilingual::GetString(QStringLiteral("ProjectErrorMissingPageUrl"))};
  }
};

}  // namespace

TEST_F(MissingValues, FourMissingSettingsAreAskedInOneSheetAndTheSiteIsBuiltWithThem) {
  // In the order the site meets them: the start page's cart and form, the blog, the sitemap.
  host.values = {"shop@example.com", "form@example.com", "secret admin", "www.example.org"};
  const qsizetype steps = project->UndoManager()->StepNames().size();
  auto built = Build();
  ASSERT_TRUE(built) << host.reports.join(u'\n').toStdString();
  ASSERT_EQ(host.sheets.size(), 1) << "asked more than once";
  EXPECT_EQ(host.sheets.first(), Expected());
  // Nothing was asked beside the sheet.
  EXPECT_EQ(host.reports.size(), host.sheets.first().size()) << host.reports.join(u'\n').toStdString();

  EXPECT_EQ(project->Dyn().GetString(u"PageUrl"), QStringLiteral("https://www.example.org"));
  EXPECT_EQ(Shop().Text(u"StoreMail"), QStringLiteral("shop@example.com"));
  EXPECT_TRUE(Read(Store() + QStringLiteral("/checkout0.php")).contains("shop@example.com"));
  EXPECT_TRUE(Read(Out() + QStringLiteral("/sitemap.xml")).contains("https://www.example.org/"));
  bool recipient = false;
  for (const auto& [name, bytes] : OutputFiles())
    recipient = recipient || (name.endsWith(QStringLiteral(".php")) && bytes.contains("form@example.com"));
  EXPECT_TRUE(recipient) << "no script mails to the typed recipient";
  // The stored values are one step of the user's; the password stays out of the journal.
  EXPECT_EQ(project->UndoManager()->StepNames().size(), steps + 1);
  EXPECT_EQ(project->Dyn().GetString(u"AdminPassword"), QStringLiteral("secret admin"));
}

TEST_F(MissingValues, ACancelledSheetBuildsNothingAndAsksNothingMore) {
  host.values.clear();
  EXPECT_FALSE(Build());
  ASSERT_EQ(host.sheets.size(), 1);
  EXPECT_EQ(host.sheets.first().size(), 4);
  EXPECT_EQ(host.reports.size(), 1) << "the sheet's first field was not confirmed; nothing else is asked";
  EXPECT_FALSE(QDir(Out()).exists());
  EXPECT_TRUE(project->Dyn().GetString(u"PageUrl").isEmpty());
}

// A guestbook without its data source: the collecting round asks nobody, so the setting goes on
// the sheet, where the build once ended at that round without a sheet or a word.
TEST_F(MissingValues, AGuestbookWithoutItsDataSourceIsAskedOnTheSheet) {
  claPage* guests = AddPage(QStringLiteral("guests"));
  AreaOf(guests).Dyn().Assign(u"Guestbook", true);
  AreaOf(guests).Dyn().Assign(u"GuestbookDataSource", QString());
  host.values.clear();
  EXPECT_FALSE(Build());
  ASSERT_EQ(host.sheets.size(), 1) << "the build ended without asking: " << host.reports.join(u'\n').toStdString();
  const QString asked = host.sheets.first().join(u'\n');
  EXPECT_TRUE(asked.contains(Multilingual::GetString(QStringLiteral("AreaInvalidDataSourceError"), Label(guests))))
      << asked.toStdString();
  EXPECT_TRUE(asked.contains(Multilingual::GetString(QStringLiteral("ProjectMissingAdminPasswordError"))));
}
