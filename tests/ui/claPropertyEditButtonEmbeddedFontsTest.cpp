// The project's web fonts row as the panel makes it: its button runs the embedded fonts dialog on
// the stored faces, stores the faces on OK only and answers whether anything changed.
#include "Multilingual.h"
#include "core/claFontTestSupport.h"
#include "claDynamicVariables.h"
#include "claEmbeddedFonts.h"
#include "claEmbeddedFontsDialog.h"
#include "claProject.h"
#include "claPropertyEditButtonEmbeddedFonts.h"
#include "claPropertyEditSection.h"
#include "claPropertyRows.h"
#include "claPropertyRowsPanel.h"

#include <gtest/gtest.h>

namespace {
// Presses a row's button as the release of a click does.
struct Press : claPropertyEditButtonEmbeddedFonts {
  // Naming Action through Press meets the access rule for protected members, while the pointer
  // keeps the type of the class that declares Action, so it also applies to a row that is no
  // Press.
  static bool On(claPropertyEditButtonEmbeddedFonts& row) { return (row.*(&Press::Action))(); }
};

class EmbeddedFontsRow : public ::testing::Test {
 protected:
  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    auto ui = std::make_unique<claScriptedFontUi>();
    // The raw pointer is taken before the move hands the object over; the tests set their dialog
    // scripts through it.
    Ui = ui.get();
    mPrevious = claFontUi::Install(std::move(ui));
  }
  // Puts back what SetUp replaced, so the scripted dialogs don't reach later tests.
  void TearDown() override { claFontUi::Install(std::move(mPrevious)); }

  claProject project;
  claScriptedFontUi* Ui = nullptr;

 private:
  std::shared_ptr<claFontUi> mPrevious;
};
}  // namespace

TEST_F(EmbeddedFontsRow, ThePanelMakesTheRowOnTheProjectsPart) {
  claPropertyRows rows;
  project.EmbeddedFonts().CallBuildProperties(&rows, false);
  claPropertyEditSection section(QStringLiteral("General"));
  // Deliver turns the descriptions into row objects in the section, whose rows count from 1.
  claPropertyRowsPanel::Deliver(&section, rows);
  ASSERT_EQ(section.RowCount(), 1);
  auto* row = dynamic_cast<claPropertyEditButtonEmbeddedFonts*>(section.Row(1));
  ASSERT_NE(row, nullptr);
  // Compares addresses: the row must work on the project's own part, not on a copy.
  EXPECT_EQ(row->EmbeddedFonts(), &project.EmbeddedFonts());
  EXPECT_EQ(row->Caption(), QStringLiteral("Web Fonts"));
  EXPECT_EQ(row->ButtonCaption(), QStringLiteral("Choose..."));
}

TEST_F(EmbeddedFontsRow, OkStoresTheFacesAndCancelLeavesThem) {
  project.Dyn().Assign(u"EmbeddedFonts", QStringLiteral("Old\t0\t"));
  claPropertyEditButtonEmbeddedFonts row(&project.Dyn(), QStringLiteral("Web Fonts"), QString(), &project,
                                         &project.EmbeddedFonts());
  QString shown;
  // Runs in place of the dialog, inside Press::On, so the captured local is still alive. It edits
  // the face before answering false, so an edit that leaked through a cancel would show in the
  // stored text.
  Ui->EmbeddedFontsScript = [&](claEmbeddedFontsDialog& d) {
    shown = d.Faces().isEmpty() ? QString() : d.Faces()[0].family;
    d.SetFamily(d.Faces()[0].row, QStringLiteral("New"));
    return false;
  };
  EXPECT_FALSE(Press::On(row));
  EXPECT_EQ(shown, QStringLiteral("Old"));
  EXPECT_EQ(project.Dyn().GetString(u"EmbeddedFonts"), QStringLiteral("Old\t0\t"));

  Ui->EmbeddedFontsScript = [&](claEmbeddedFontsDialog& d) {
    d.SetFamily(d.Faces()[0].row, QStringLiteral("New"));
    return true;
  };
  EXPECT_TRUE(Press::On(row));
  // Only the family before the first tab changes: "Old\t0\t" becomes "New\t0\t".
  EXPECT_EQ(project.Dyn().GetString(u"EmbeddedFonts"), QStringLiteral("New\t0\t"));
}

TEST_F(EmbeddedFontsRow, ARowWithoutThePartIsRefused) {
  // The constructor itself must throw, before there is a button to press.
  EXPECT_ANY_THROW(claPropertyEditButtonEmbeddedFonts(&project.Dyn(), QString(), QString(), &project, nullptr));
}
