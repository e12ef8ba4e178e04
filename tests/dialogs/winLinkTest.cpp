/*
 * Drives the link dialog both directly and through claLink::Edit, and checks the link string that
 * is stored and the address that is exported from it. Edit runs the dialog modally, so each test
 * first queues the user's part with WhenShown and then calls Edit, which returns whether the
 * dialog was confirmed. A stored link has three fields parted by tabs: the kind, the new-window
 * flag and the address. Messages are recorded by the shared test user interface, so tests that
 * count them clear it first.
 */
#include "Multilingual.h"
#include "claButtonFile.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claCreateWebsite.h"
#include "claHtmlFile.h"
#include "claLink.h"
#include "claMenuPopup.h"
#include "claPage.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "claTextFile.h"
#include "winLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Runs `user` once the modal dialog is up (the first top-level winLink shown).
void WhenShown(std::function<void(winLink&)> user) {
  // Fires once Edit runs its event loop. `user` must end the dialog by OK or Cancel, or Edit
  // doesn't return.
  QTimer::singleShot(0, [user] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<winLink*>(w); dialog && dialog->isVisible()) return user(*dialog);
    ADD_FAILURE() << "no link dialog is shown";
  });
}

const QString T(const char* fields) { return QString::fromLatin1(fields).replace(QLatin1Char('|'), QLatin1Char('\t')); }
}  // namespace

TEST(winLink, StartsWithPageAndTextControlsDisabledAndEachKindEnablesOnlyItsOwn) {
  winLink w;
  EXPECT_FALSE(w.canPage->isEnabled());
  EXPECT_FALSE(w.canPageElement->isEnabled());
  EXPECT_FALSE(w.txtEmail->isEnabled());
  EXPECT_FALSE(w.txtCustom->isEnabled());
  EXPECT_TRUE(w.bevFile->isEnabled());
  EXPECT_EQ(w.txtCustom->text(), QStringLiteral("https://"));
  EXPECT_EQ(w.size(), QSize(627, 265));

  // Ticked and disabled is a state that no kind sets, so the loop below would notice any kind that
  // touches the box.
  w.cheNewWindow->setChecked(true);
  w.cheNewWindow->setEnabled(false);
  w.txtCustom->setText(QStringLiteral("https://typed.org"));
  // Email comes twice, after Internal and after Custom, so that it is also reached from the kind
  // whose text field has to be switched off again.
  struct Case {
    claLinkDialog::Kind kind;
    bool page, email, file, custom;
  } cases[] = {{claLinkDialog::Kind::Internal, true, false, false, false},
               {claLinkDialog::Kind::Email, false, true, false, false},
               {claLinkDialog::Kind::File, false, false, true, false},
               {claLinkDialog::Kind::Custom, false, false, false, true},
               {claLinkDialog::Kind::Email, false, true, false, false}};
  for (const Case& c : cases) {
    w.Choose(c.kind);
    EXPECT_EQ(w.Chosen(), c.kind);
    EXPECT_EQ(w.canPage->isEnabled(), c.page);
    EXPECT_EQ(w.canPageElement->isEnabled(), c.page);
    EXPECT_EQ(w.txtEmail->isEnabled(), c.email);
    EXPECT_EQ(w.bevFile->isEnabled(), c.file);
    EXPECT_EQ(w.txtCustom->isEnabled(), c.custom);
    EXPECT_TRUE(w.cheNewWindow->isChecked());  // never touched by the kinds
    EXPECT_FALSE(w.cheNewWindow->isEnabled());
  }
  // Switching kinds neither clears the typed address nor brings the prefill back.
  EXPECT_EQ(w.txtCustom->text(), QStringLiteral("https://typed.org"));
}

TEST(winLink, EditsALinkEndToEndAndCancelLeavesIt) {
  claProject project;
  claLink link(&project);
  link.Link = T("1|1|old@x.org");
  WhenShown([](winLink& w) {
    EXPECT_EQ(w.windowTitle(), Multilingual::GetString(QStringLiteral("EditLinkTitle")));
    EXPECT_TRUE(w.radEmail->isChecked());
    EXPECT_TRUE(w.txtEmail->isEnabled());
    EXPECT_EQ(w.txtEmail->text(), QStringLiteral("old@x.org"));
    EXPECT_TRUE(w.cheNewWindow->isChecked());
    w.txtEmail->setText(QStringLiteral("new@x.org"));
    w.pusOK->click();
  });
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(link.Link, T("1|1|new@x.org"));

  // The kind is changed before cancelling, so the unchanged link shows that the choice lives in
  // the dialog alone until OK.
  WhenShown([](winLink& w) {
    w.Choose(claLinkDialog::Kind::Custom);
    w.pusCancel->click();
  });
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(link.Link, T("1|1|new@x.org"));
}

TEST(winLink, OKWithAScriptAddressKeepsTheDialogOpenAndSaysWhy) {
  claProject project;
  claLink link(&project);
  link.Link = T("3|0|https://a.org");
  TestUserInterface().Clear();
  bool stayedOpen = false;
  WhenShown([&stayedOpen](winLink& w) {
    w.txtCustom->setText(QStringLiteral("javascript:alert(1)"));
    w.pusOK->click();
    // Read inside the dialog's run, because after Edit returns the dialog is closed in any case.
    stayedOpen = w.isVisible();
    // A valid address is needed to end the dialog; it also shows that a refused OK can be followed
    // by a good one.
    w.txtCustom->setText(QStringLiteral("https://b.org"));
    w.pusOK->click();
  });
  EXPECT_TRUE(link.Edit());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_EQ(link.Link, T("3|0|https://b.org"));
}

// A full address pasted after the prefilled "https://" used to be stored and exported as
// "https://https://…", sending every visitor to a host called "https".
TEST(winLink, AFullAddressTypedAfterThePrefillIsExportedWithOneScheme) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  // The website, text file and HTML file are here only because GetAdress needs them to work out an
  // exported address.
  claCreateWebsite website(&project, temp.path(), BuildKind::Export);
  claTextFile file(website.GetFileOfPage(project.Page.back().get()), QDateTime::currentDateTime(),
                   QStringConverter::Utf8);
  claHtmlFile html(&file, project.Page.back().get(), &project);

  const struct {
    const char* typed;
    const char* field;     // the field's text once typed
    const char* exported;  // empty: OK says why and keeps the dialog open
  } cases[] = {
      {"example.org/a", "https://example.org/a", "https://example.org/a"},
      {"https://example.org/a?b=1&c=2", "https://example.org/a?b=1&c=2", "https://example.org/a?b=1&amp;c=2"},
      {"http://example.org/", "http://example.org/", "http://example.org/"},
      {"HTTPS://Example.org", "HTTPS://Example.org", "HTTPS://Example.org"},
      {"ftp://files.example.org/x", "ftp://files.example.org/x", "ftp://files.example.org/x"},
      {"mailto:info@example.org", "mailto:info@example.org", "mailto:info@example.org"},
      {"tel:+49301234567", "tel:+49301234567", "tel:+49301234567"},
      {"localhost:8080/x", "https://localhost:8080/x", "https://localhost:8080/x"},  // a host and its port
      {"javascript:alert(1)", "javascript:alert(1)", ""},
      // Behind the prefill this is a harmless address; once the prefill goes it is a script.
      {"javascript://%0aalert(1)", "javascript://%0aalert(1)", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.typed);
    TestUserInterface().Clear();
    claLink link(&project);
    QString field;
    bool stayedOpen = false;
    WhenShown([&](winLink& w) {
      w.Choose(claLinkDialog::Kind::Custom);
      w.txtCustom->setFocus();
      // Puts the cursor behind the prefill with nothing selected; insert replaces a selection, and
      // the prefill would be lost before the case begins.
      w.txtCustom->end(false);
      w.txtCustom->insert(QString::fromUtf8(row.typed));
      field = w.txtCustom->text();
      w.pusOK->click();
      stayedOpen = w.isVisible();
      // A refused address leaves the dialog open, and without this Cancel Edit would wait forever.
      if (stayedOpen) w.pusCancel->click();
    });
    const bool confirmed = link.Edit();
    EXPECT_EQ(field.toStdString(), row.field);
    // An empty `exported` marks a row that must be refused: Edit returns false, the dialog stays
    // open and one message appears.
    const bool refused = *row.exported == '\0';
    EXPECT_EQ(confirmed, !refused);
    EXPECT_EQ(stayedOpen, refused);
    EXPECT_EQ(TestUserInterface().Messages().size(), refused ? 1 : 0);
    if (!refused) {
      // Kind 3 is Custom and 0 means no new window. The address is stored as the field shows it,
      // with a plain "&".
      EXPECT_EQ(link.Link, QStringLiteral("3\t0\t") + QString::fromUtf8(row.field));
      // The exported address is meant for HTML, so "?b=1&c=2" comes out as "?b=1&amp;c=2".
      EXPECT_EQ(link.GetAdress(html, website).toStdString(), row.exported);
    }
  }
}
