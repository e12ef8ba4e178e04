// A form that mails must have one recipient: a build without one asks for it, names the page, and
// a typed address reaches the mail script; a preview and a custom form ask nothing.
#include "BuildFixture.h"
#include "claShopFixture.h"

#include "Multilingual.h"
#include "claFormElement.h"
#include "claHtmlFile.h"
#include "claItemForm.h"
#include "claPageArea.h"
#include "claTextFile.h"

#include <gtest/gtest.h>

namespace {

class FormBuildError : public BuildFixture {
 protected:
  claShopHost host;
  claPage* page = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    page = AddPage(1, 0, QStringLiteral("contact"));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
  }
};

}  // namespace

TEST_F(FormBuildError, AFormThatMailsAsksForItsOneRecipient) {
  struct Case {
    const char* name;
    const char* email;
    qint64 type;
    bool preview;
    QStringList typed;
    bool asked;
    bool cancelled;
    const char* scriptHolds;  // nullptr: no script
  };
  const std::vector<Case> cases = {
      {"empty, cancelled", "", 0, false, {}, true, true, "$sv_recipient = '';"},
      {"blanks, typed", "   ", 0, false, {"typed@example.com"}, true, false, "$sv_recipient = 'typed@example.com';"},
      {"two addresses", "a@example.com, b@example.com", 2, false, {"typed@example.com"}, true, false,
       "$sv_recipient = 'typed@example.com';"},
      {"a header in the address", "a@example.com\r\nBcc: b@example.com", 0, false, {}, true, true, "$sv_recipient = "},
      {"one address", "owner@example.com", 0, false, {}, false, false, "$sv_recipient = 'owner@example.com';"},
      {"empty in a preview", "", 0, true, {}, false, false, nullptr},
      {"empty in a custom form", "", 1, false, {}, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.reports.clear();
    host.values = c.typed;
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 70);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Type", c.type);
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    made->Dyn().Assign(u"Email", QString::fromLatin1(c.email));
    claItemForm* form = made.get();
    page->Area.back()->Item().push_back(std::move(made));
    claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));
    field->Record().Assign(u"Name", QStringLiteral("name"));
    const auto site = Context(c.preview ? BuildKind::Preview : BuildKind::Export);
    claTextFile file(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, *site);
    const QStringList expected =
        c.asked ? QStringList{Multilingual::GetString(QStringLiteral("FormMissingEmailError"),
                                                      project.GetListPageName(page->Dyn().GetInt(u"Id")))}
                : QStringList{};
    EXPECT_EQ(host.reports, expected);
    EXPECT_FALSE(expected.value(0).contains(QStringLiteral("PLACEHOLDER")));
    EXPECT_EQ(site->CancelBuild.load(), c.cancelled);
    const QString script = site->GetSupportFolder() + QStringLiteral("/forms/form_70.php");
    EXPECT_EQ(QFile::exists(script), c.scriptHolds != nullptr);
    if (c.scriptHolds) {
      const QByteArray text = Read(script);
      EXPECT_TRUE(text.contains(c.scriptHolds)) << text.left(600).toStdString();
      // Whatever the build holds, the recipient stays one line of its literal.
      EXPECT_FALSE(text.contains("\r\nBcc"));
    }
    if (!c.typed.isEmpty()) EXPECT_EQ(form->Dyn().GetString(u"Email"), c.typed.first());
    page->Area.back()->Item().pop_back();
    QDir(Out()).removeRecursively();
  }
}

// A form that keeps its visitors' files for ever fills any room it has and then takes none: the
// build says so, naming the page; a form that deletes them after a time, or takes no files, is
// built without a word.
TEST_F(FormBuildError, AFormThatKeepsFilesForEverIsToldOf) {
  struct Case {
    const char* name;
    bool upload;
    qint64 days;
    bool warned;
  };
  const std::vector<Case> cases = {
      {"files kept for ever", true, 0, true},
      {"files kept a month", true, 30, false},
      {"no upload field", false, 0, false},
  };
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));  // the mail's links to the files
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 71);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"DeleteFilesAfterDays", c.days);
    claItemForm* form = made.get();
    page->Area.back()->Item().push_back(std::move(made));
    form->Append(claFormElement::Create(c.upload ? QStringLiteral("File") : QStringLiteral("Text"), nullptr, nullptr))
        ->Record().Assign(u"Name", QStringLiteral("field"));
    const auto site = Context(BuildKind::Export);
    claTextFile file(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, *site);
    const QStringList expected =
        c.warned ? QStringList{Multilingual::GetString(QStringLiteral("FormUploadsKeptForEverWarning"),
                                                       project.GetListPageName(page->Dyn().GetInt(u"Id")), QStringLiteral("400"))}
                 : QStringList{};
    EXPECT_EQ(site->Warnings(), expected);
    EXPECT_FALSE(site->CancelBuild.load());
    page->Area.back()->Item().pop_back();
    QDir(Out()).removeRecursively();
  }
}

// The forms' rooms together may need more than the room the server gives all their files: the
// build says so once, with both sizes; forms that fit are built without a word.
TEST_F(FormBuildError, FormsWhoseRoomsOutgrowTheServersAreToldOf) {
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
  std::vector<claItemForm*> forms;
  for (qint64 id : {81, 82, 83}) {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, id);
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    claFormElement* field = made->Append(claFormElement::Create(QStringLiteral("File"), nullptr, nullptr));
    field->Record().Assign(u"Name", QStringLiteral("files"));
    field->Record().Assign(u"Multiple", true);
    forms.push_back(made.get());
    page->Area.back()->Item().push_back(std::move(made));
  }
  // Each takes 24 MB a post and keeps 40 posts' worth: 960 MB; the server gives them 2048 MB.
  for (size_t count : {size_t(3), size_t(2)}) {
    SCOPED_TRACE(count);
    if (count == 2) page->Area.back()->Item().pop_back();
    const auto site = Context(BuildKind::Export);
    claTextFile file(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    for (size_t i = 0; i < count; ++i) forms[i]->CallExport(html, *site);
    const QStringList expected =
        count == 3 ? QStringList{Multilingual::GetString(QStringLiteral("FormUploadsRoomsWarning"), QStringLiteral("2880"),
                                                         QStringLiteral("2048"))}
                   : QStringList{};
    EXPECT_EQ(site->Warnings(), expected);
    QDir(Out()).removeRecursively();
  }
}

// What PHP keeps of one post follows from what the site's forms offer: the .user.ini beside the
// scripts lets it keep the largest form's files, and a form that offers more than a server keeps
// where no .user.ini is read (PHP's 20) is told of, naming its page and both numbers.
TEST_F(FormBuildError, AFormOfferingMoreFilesThanAServerKeepsIsToldOf) {
  struct Case {
    const char* name;
    int several, single;  // upload fields that take several files, and one
    int kept;             // max_file_uploads of the .user.ini
    bool warned;
  };
  const std::vector<Case> cases = {
      {"one field of one file", 0, 1, 1, false},
      {"two fields of several", 2, 0, 20, false},
      {"two of several and one", 2, 1, 21, true},
      {"three of several", 3, 0, 30, true},
  };
  project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = claPageItem::New<claItemForm>(&project, nullptr, 72);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"DeleteFilesAfterDays", qint64(30));
    claItemForm* form = made.get();
    page->Area.back()->Item().push_back(std::move(made));
    for (int i = 0; i < c.several + c.single; ++i) {
      claFormElement* field = form->Append(claFormElement::Create(QStringLiteral("File"), nullptr, nullptr));
      field->Record().Assign(u"Name", QStringLiteral("files%1").arg(i));
      field->Record().Assign(u"Multiple", i < c.several);
    }
    const auto site = Context(BuildKind::Export);
    claTextFile file(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    form->CallExport(html, *site);
    const QStringList expected =
        c.warned ? QStringList{Multilingual::GetString(QStringLiteral("FormUploadsMoreThanServerWarning"),
                                                       project.GetListPageName(page->Dyn().GetInt(u"Id")),
                                                       QString::number(10 * c.several + c.single), QStringLiteral("20"))}
                 : QStringList{};
    EXPECT_EQ(site->Warnings(), expected);
    const QByteArray settings = Read(site->GetSupportFolder() + QStringLiteral("/forms/.user.ini"));
    EXPECT_TRUE(settings.contains(QByteArray("\nmax_file_uploads = " + QByteArray::number(c.kept) + "\r\n"))) << settings.toStdString();
    page->Area.back()->Item().pop_back();
    QDir(Out()).removeRecursively();
  }
}
