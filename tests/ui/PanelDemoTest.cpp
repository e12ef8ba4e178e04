// A window with a panel filled from a project's store, painted offscreen. With
// SOLVANTO_PANEL_SCREENSHOT set, the picture is also written there for a look.
#include "PanelFixture.h"
#include "claPropertyEditButton.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSlider.h"
#include "claPropertyEditText.h"
#include "claPropertyMessage.h"
#include "claPropertySeperator.h"
#include "claMedia.h"
#include "Multilingual.h"

#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
// Seeds the project's store, then appends rows that look their values up by key. The rows are
// handed plain pointers to the store, the project and the media, so all three have to outlive the
// content. Seeding goes through SetDefault, which leaves no undo record; the test's closing count
// of zero depends on that.
void FillDemo(claProject& project, claMedia& media, claProperties& content, std::shared_ptr<claPropertiesOpen> open) {
  claDynamicVariables& d = project.Dyn();
  d.SetDefault(u"PageTitle", claValue("Welcome"));
  d.SetDefault(u"PageUrl", claValue("https://example.org"));
  d.SetDefault(u"Price", 1234.5);
  d.SetDefault(u"Width", qint64(640));
  d.SetDefault(u"Anchor", claValue("top-of-page"));
  d.SetDefault(u"Password", claValue("secret"));
  d.SetDefault(u"Protect", true);
  d.SetDefault(u"Shadow", false);
  d.SetDefault(u"Align", qint64(2));
  // The fourth component is a transparency, not an opacity: 0 means a solid colour.
  d.SetDefault(u"Background", claColor(0, 105, 217, 0));
  d.SetDefault(u"Opacity", qint64(70));
  d.SetDefault(u"Picture", qint64(0));
  d.SetDefault(u"HasPicture", false);
  d.SetDefault(u"PathLastComponent", claValue(""));
  // The record is shared with the caller, who has opened sections 1 and 2 in it. The third section
  // stays closed and shows just its header.
  content.SetOpen(open);

  auto* page = content.AddSection(QStringLiteral("Page"));
  page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Title"), QStringLiteral("PageTitle"), 0,
                                                     &project, QString(), false));
  page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Address"), QStringLiteral("PageUrl"), 0,
                                                     &project, QString(), false));
  // The number after the key picks how a text row shows and reads its value: 2 shows 1234.5 as
  // "1,234.50", 1 takes whole numbers, 4 strips characters that do not belong in an identifier, 5
  // masks the text, and 0 leaves it as it is.
  page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Price"), QStringLiteral("Price"), 2, &project,
                                                     QString(), false));
  page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Width"), QStringLiteral("Width"), 1, &project,
                                                     QString(), false));
  page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Anchor"), QStringLiteral("Anchor"), 4,
                                                     &project, QString(), false));
  page->Append(std::make_unique<claPropertySeperator>(QStringLiteral("Protection")));
  auto* protect = page->Append(std::make_unique<claPropertyEditCheckbox>(&d, QStringLiteral("Protect the page"),
                                                                         QStringLiteral("Protect"), &project, false));
  auto* pw = page->Append(std::make_unique<claPropertyEditText>(&d, QStringLiteral("Password"),
                                                                QStringLiteral("Password"), 5, &project, QString(), false));
  // Ties the password row's enabled state to the checkbox. Protect is seeded as true, so the row
  // starts out enabled.
  protect->CallAddEnableItem(pw);
  page->Append(std::make_unique<claPropertyMessagePHP>());

  auto* look = content.AddSection(QStringLiteral("Appearance"));
  auto* align = look->Append(std::make_unique<claPropertyEditPopup>(&d, QStringLiteral("Alignment"),
                                                                    QStringLiteral("Align"), &project, QString(), false));
  // The first argument is the value stored for the row, not its position. Align is seeded with 2,
  // so the popup shows "Centre".
  align->AddRow(qint64(1), QStringLiteral("Left"));
  align->AddRow(qint64(2), QStringLiteral("Centre"));
  align->AddRow(qint64(3), QStringLiteral("Right"));
  look->Append(std::make_unique<claPropertyEditColor>(&d, QStringLiteral("Background"), QStringLiteral("Background"),
                                                      &project, QString(), false));
  look->Append(std::make_unique<claPropertyEditSlider>(&d, QStringLiteral("Opacity"), QStringLiteral("Opacity"), 100,
                                                       &project, QString()));
  look->AddSeperator();
  look->Append(std::make_unique<claPropertyEditCheckbox>(&d, QStringLiteral("Shadow"), QStringLiteral("Shadow"),
                                                         &project, false));
  look->Append(std::make_unique<claPropertyEditFile>(&d, QStringLiteral("Picture"), QStringLiteral("Picture"), &media,
                                                     QString(), &project, QStringLiteral("HasPicture"), false, false));
  look->Append(std::make_unique<claPropertyEditButton>(&d, QStringLiteral("Link"), QString(), &project, QString()));
  look->Append(std::make_unique<claPropertyMessage>(
      QStringLiteral("Pictures are exported at double resolution for sharp display on dense screens."), true,
      QStringLiteral("https://example.org/help")));
  content.AddSection(QStringLiteral("Search engines"));
}
}  // namespace

// Builds the panel by hand instead of using the fixture, because it needs a window to grab and a
// scroll bar beside the panel. The content is filled before it is fitted, and laid out before the
// in-place field is opened over a row.
TEST(PanelDemo, PaintsAPanelFilledFromAStore) {
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  // Stops here if the language folder was not found, since the rows would otherwise be painted
  // without their real captions.
  ASSERT_EQ(Multilingual::GetString(QStringLiteral("ButtonChoose...")), QStringLiteral("Choose..."));
  // Declaration order matters: locals are destroyed in reverse, so the panel goes before the
  // window that is its parent, and before the media and project its rows point to.
  claProject project;
  claMedia media(&project);
  QWidget window;
  window.resize(320, 640);
  claPropertiesEdit panel(&window);
  panel.setGeometry(0, 0, 309, 640);
  QScrollBar bar(Qt::Vertical, &window);
  bar.setGeometry(309, 0, 11, 640);
  bar.hide();
  panel.SetBar(&bar);
  auto* field = new claPropertyField(&panel);
  panel.SetField(field);
  auto open = std::make_shared<claPropertiesOpen>(1);
  open->SetOpen(2, true);
  FillDemo(project, media, panel.Properties(), open);
  panel.SetPropertiesCloseSource([] { return false; });
  panel.FitToContent();
  window.show();
  panel.EnsureLaidOut();
  // Sections and rows count from 1. The cast is unchecked, so the first row FillDemo appends has
  // to stay a text row.
  auto* title = static_cast<claPropertyEditText*>(panel.Properties().Section(1)->Row(1));
  title->ShowField();  // the in-place field open over the first row

  const QImage shot = window.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // A header is 25 high, so y 5 falls inside the first one.
  EXPECT_EQ(QColor(shot.pixel(100, 5)), QColor(0, 105, 217));  // the first header band
  EXPECT_EQ(QColor(shot.pixel(0, 300)), QColor(165, 165, 165));  // the left border line
  const QString out = qEnvironmentVariable("SOLVANTO_PANEL_SCREENSHOT");
  if (!out.isEmpty()) shot.save(out);
  // The field still holds the text it opened with, so this commit closes it without a write.
  field->Commit();
  EXPECT_EQ(project.UndoManager()->RecordCount(), 0);  // opening and leaving wrote nothing
}
