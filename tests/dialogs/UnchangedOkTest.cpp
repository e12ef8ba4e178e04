// OK in a dialog that changes nothing records nothing: no step in the journal, the redo tail kept,
// the store not marked changed. Each dialog is the real window, ended by its OK button. Every one
// of them used to open a "Modification" step and write its values back however they stood.
#include "Multilingual.h"
#include "TestAnimationTrigger.h"
#include "claDialogButton.h"
#include "claDialogWindow.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFontUi.h"
#include "claItemAnimation.h"
#include "claLink.h"
#include "claMiniButton.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertyEditButtonCode.h"
#include "claPropertyEditButtonFontTemplates.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditButtonValueList.h"
#include "claUndoManager.h"
#include "support/claWaitFor.h"
#include "ui/claControlTestSupport.h"
#include "winEditFontTemplates.h"
#include "winEditMetaTags.h"
#include "winFontDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Presses OK of the next modal dialog once it shows, after `before` played its part in it. A
// dialog that fills itself before its modal show turns the event loop first: the look is taken
// again on each turn until the dialog is up.
void OkWhenShown(std::function<void(claDialogWindow&)> before = {}, QDeadlineTimer deadline = QDeadlineTimer(claScaled(kWindowShown))) {
  QTimer::singleShot(0, qApp, [before, deadline] {
    auto* window = qobject_cast<claDialogWindow*>(QApplication::activeModalWidget());
    // A dialog shown before its modal show (the meta tags fill a shown window) is no modal window
    // to Qt: it is the one dialog shown.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<claDialogWindow*>(w); !window && dialog && dialog->isVisible()) window = dialog;
    if (!window && !deadline.hasExpired()) return OkWhenShown(before, deadline);
    ASSERT_NE(window, nullptr) << "no modal dialog is shown";
    if (before) before(*window);
    ASSERT_NE(window->ActionButton(), nullptr);
    window->ActionButton()->click();
  });
}

// Ends the next modal dialog with Escape at its focus, as a person's key would.
void EscapeWhenShown(QDeadlineTimer deadline = QDeadlineTimer(claScaled(kWindowShown))) {
  QTimer::singleShot(0, qApp, [deadline] {
    auto* window = qobject_cast<claDialogWindow*>(QApplication::activeModalWidget());
    if (!window && !deadline.hasExpired()) return EscapeWhenShown(deadline);
    ASSERT_NE(window, nullptr) << "no modal dialog is shown";
    QTest::keyClick(window->focusWidget() ? window->focusWidget() : window, Qt::Key_Escape);
  });
}

// A property button pressed as its row's click presses it.
template <class Button>
class Pressable : public Button {
 public:
  using Button::Button;
  bool Press() { return this->Action(); }
};

class UnchangedOk : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>());
  }
  void TearDown() override { claFontUi::Install(std::move(mPrevious)); }

 private:
  std::shared_ptr<claFontUi> mPrevious;
};
}  // namespace

TEST_F(UnchangedOk, AnOkWithoutAChangeRecordsNothingAndKeepsRedo) {
  claProject project;
  claPage* page = nullptr;
  claPageArea* area = AddAnimationPage(project, &page);
  claItemAnimation* trigger = PlaceItem<claItemAnimation>(project, *area, QStringLiteral("intro"));
  trigger->Dyn().Assign(u"Animation", QStringLiteral("0\r0\n\n16\n0\n0\n3\t0\thttps://example.org/"));
  claDynamicVariables& site = project.Dyn();
  site.Assign(u"ProbeCode", QStringLiteral("<meta name=\"x\" content=\"1\">"));
  site.Assign(u"ProbeLink", QStringLiteral("3\t1\thttps://example.org/a"));
  site.Assign(u"ProbeList", QStringLiteral("small\t1\rlarge\t2"));
  site.Assign(u"MetaTagAuthor", QStringLiteral("Ann"));
  site.Assign(u"ProbeValue", QString());
  claDynamicVariables styleStore(&project);
  styleStore.Assign(u"Id", trigger->Dyn().GetInt(u"Id"));
  claFont style(&styleStore, QStringLiteral("Text"), &project, true, true);
  claLink link(&project);

  const struct {
    const char* dialog;
    claDynamicVariables* store;
    std::function<void()> run;
  } cases[] = {
      {"animation editor", &trigger->Dyn(),
       [&] {
         OkWhenShown();
         EXPECT_FALSE(trigger->EditAnimation());
       }},
      {"code", &site,
       [&] {
         Pressable<claPropertyEditButtonCode> button(&site, QStringLiteral("Code"), QStringLiteral("ProbeCode"), &project);
         OkWhenShown();
         EXPECT_FALSE(button.Press());
       }},
      {"link", &site,
       [&] {
         Pressable<claPropertyEditButtonLink> button(&site, QStringLiteral("Link"), QStringLiteral("ProbeLink"), &link, QString(),
                                          &project, QString());
         OkWhenShown();
         EXPECT_FALSE(button.Press());
       }},
      {"value list", &site,
       [&] {
         Pressable<claPropertyEditButtonValueList> button(&site, QStringLiteral("List"), QStringLiteral("ProbeList"),
                                               {QStringLiteral("Size"), QStringLiteral("Count")},
                                               {claPropertyEditButtonValueList::KindText,
                                                claPropertyEditButtonValueList::KindInteger},
                                               &project, QString());
         OkWhenShown();
         EXPECT_FALSE(button.Press());
       }},
      {"meta tags of the site", &site,
       [&] {
         OkWhenShown();
         EXPECT_TRUE(winEditMetaTags::Edit(project.MetaTags()));
       }},
      {"meta tags of a page", &page->Dyn(),
       [&] {
         OkWhenShown();
         EXPECT_TRUE(winEditMetaTags::Edit(page->MetaTags()));
       }},
      {"web fonts", &site,
       [&] {
         OkWhenShown();
         EXPECT_FALSE(project.EmbeddedFonts().Edit());
       }},
      {"text style", &styleStore,
       [&] {
         OkWhenShown();
         style.ShowFontEditor(nullptr, claFont::kNoTemplate);
       }},
      // The templates keep no journal; what would mark the document changed is the site's store.
      {"font templates, a template's style opened and confirmed", &site,
       [&] {
         OkWhenShown([](claDialogWindow& window) {
           auto& templates = static_cast<winEditFontTemplates&>(window);
           templates.lstFont()->setCurrentItem(templates.lstFont()->topLevelItem(1));
           OkWhenShown();
           Click(templates.canEdit(), QPoint(11, 11));
         });
         project.FontTemplates().ShowFontTemplatesEditor();
       }},
      // The panel's row reports what its dialog answered: a change would mark the window changed.
      {"font templates from the panel row, OK", &site,
       [&] {
         Pressable<claPropertyEditButtonFontTemplates> button(&site, QStringLiteral("Templates"), &project.FontTemplates(),
                                                              QStringLiteral("Edit"));
         OkWhenShown();
         EXPECT_FALSE(button.Press());
       }},
      {"font templates from the panel row, Escape", &site,
       [&] {
         Pressable<claPropertyEditButtonFontTemplates> button(&site, QStringLiteral("Templates"), &project.FontTemplates(),
                                                              QStringLiteral("Edit"));
         EscapeWhenShown();
         EXPECT_FALSE(button.Press());
       }},
  };
  claUndoManager& journal = *project.UndoManager();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.dialog);
    // A step taken back: its redo is what an empty OK must not throw away.
    journal.StopStep(QStringLiteral("Probe"));
    site.SetValue(u"ProbeValue", QString::fromLatin1(row.dialog));
    journal.Undo();
    const QStringList steps = journal.StepNames();
    const int records = journal.RecordCount();
    const QString redo = journal.GetRedoMenuTitle();
    ASSERT_NE(redo, Multilingual::GetString(QStringLiteral("MenuEditRedo")));
    for (claDynamicVariables* store : {row.store, &site}) store->SetModified(false);

    row.run();
    EXPECT_EQ(journal.StepNames(), steps);
    EXPECT_EQ(journal.RecordCount(), records);
    EXPECT_EQ(journal.GetRedoMenuTitle(), redo);
    EXPECT_FALSE(row.store->Modified());
    EXPECT_FALSE(site.Modified());
  }
}
