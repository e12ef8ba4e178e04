#include "Multilingual.h"
#include "claButtonFile.h"
#include "claDialogButton.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claMenuPopup.h"
#include "claProject.h"
#include "claTestUserInterface.h"
#include "winLink.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Runs `user` once the modal dialog is up (the first top-level winLink shown).
void WhenShown(std::function<void(winLink&)> user) {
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

  w.cheNewWindow->setChecked(true);
  w.cheNewWindow->setEnabled(false);
  w.txtCustom->setText(QStringLiteral("https://typed.org"));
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
    stayedOpen = w.isVisible();
    w.txtCustom->setText(QStringLiteral("https://b.org"));
    w.pusOK->click();
  });
  EXPECT_TRUE(link.Edit());
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_EQ(link.Link, T("3|0|https://b.org"));
}
