// What a selected area puts into the property panel and the palette, through the real canvas and
// panel rows.
#include "CanvasPanelFixture.h"

#include "claFont.h"
#include "claFontUi.h"
#include "claItemFactory.h"
#include "claItemNotSupported.h"
#include "claItemPicture.h"
#include "claItemShape.h"
#include "claPageItem.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditButton.h"
#include "claPropertyEditButtonFont.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditPopup.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditSliderColor.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextSizeReduce.h"
#include "claPropertyField.h"
#include "claPropertyMessage.h"
#include "claPropertySeperator.h"
#include "claSpace.h"
#include "claToolItem.h"
#include "claToolItemText.h"
#include "claTools.h"
#include "winFontDialogs.h"

#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <typeinfo>

namespace {
// Expected captions go through the same lookup as the panel's own, so a comparison checks which
// key was used and holds whatever wording the catalogue gives it.
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// One word per row: its kind and, for value rows, the key it edits ("Check:Blog"); "-" for a
// plain separator, "Heading" for a titled one.
QStringList Rows(const claPropertyEditSection& s) {
  // The word at index n of the list stands for row n + 1, because rows count from 1 up to and
  // including RowCount(). RowOf relies on this one-to-one match, so a row must never be skipped or
  // add two words.
  QStringList out;
  for (qsizetype i = 1; i <= s.RowCount(); ++i) {
    claPropertyElement* r = s.Row(i);
    // The first cast that succeeds names the row, so a row class derived from another one in this
    // chain has to be tested before its base. A text row puts its type number after "Text" unless
    // it is 0: type 0 gives "Text:HtmlId", type 1 gives "Text1:Width". A row that matches no cast
    // becomes "?", which keeps the positions right and makes a list comparison fail.
    if (auto* x = dynamic_cast<claPropertyEditTextSizeReduce*>(r)) out << "Margin:" + x->Text();
    else if (auto* x = dynamic_cast<claPropertyEditText*>(r)) out << QString("Text%1:%2").arg(x->Type() ? QString::number(x->Type()) : QString()).arg(x->Text());
    else if (auto* x = dynamic_cast<claPropertyEditFile*>(r)) out << "File:" + x->FileId();
    else if (auto* x = dynamic_cast<claPropertyEditCheckbox*>(r)) out << "Check:" + x->Checked();
    else if (auto* x = dynamic_cast<claPropertyEditPopup*>(r)) out << "Popup:" + x->Value();
    else if (auto* x = dynamic_cast<claPropertyEditSliderColor*>(r)) out << "SliderColor:" + x->Value();
    else if (dynamic_cast<claPropertyEditButtonFont*>(r)) out << "Font";
    else if (auto* x = dynamic_cast<claPropertyEditButton*>(r)) out << "Button:" + x->ButtonCaption();
    else if (dynamic_cast<claPropertyMessagePHP*>(r)) out << "Php";
    else if (auto* x = dynamic_cast<claPropertyMessage*>(r)) out << QString(x->Info() ? "Info" : "Note");
    else if (auto* x = dynamic_cast<claPropertySeperator*>(r)) out << (x->Caption().isEmpty() ? "-" : "Heading");
    else out << "?";
  }
  return out;
}

// The canvas and its panel, with the program's own font dialogs.
struct AreaPanelFixture : CanvasPanelFixture {
  // Install hands back the dialogs that were in place; they are held in mPrevious so that one
  // test's dialogs do not stay behind for the next.
  AreaPanelFixture() { mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>()); }
  // The body of this destructor runs before the base fixture is torn down, so the earlier dialogs
  // are back in place while the base's canvas and panel still exist.
  ~AreaPanelFixture() { claFontUi::Install(std::move(mPrevious)); }
  // Shows the page with the area selected and answers the panel's content.
  claProperties& Select() {
    // The panel is filled by the SetItem call that follows, so a test sets the area's switches
    // before Select(). A test that changes them later calls UpdateSelection and reads the panel
    // again.
    page->SelectedArea = 1;
    canvas->SetItem(page, nullptr, false);
    return panel->Properties();
  }
  // Answers the rows of the first section with that title. A missing section gives a single entry
  // naming the title key, so the failed comparison prints which section was absent.
  QStringList Section(const char* titleKey) {
    claProperties& c = panel->Properties();
    for (qsizetype i = 1; i <= c.SectionCount(); ++i)
      if (c.Section(i)->Title() == T(titleKey)) return Rows(*c.Section(i));
    return {"no section " + QString::fromLatin1(titleKey)};
  }
  // Finds a row by the word Rows() writes for it. The answer is null when the title or the word is
  // missing, and callers check for that before use; if a word occurs twice, the first row is
  // taken.
  claPropertyElement* RowOf(const char* titleKey, const QString& word) {
    claProperties& c = panel->Properties();
    for (qsizetype i = 1; i <= c.SectionCount(); ++i)
      if (c.Section(i)->Title() == T(titleKey)) {
        // indexOf counts from 0 and Row() from 1, hence the + 1 below: "Margin:MarginLeft" stands
        // at index 6 of an ordinary area's rows and is Row(7).
        const qsizetype at = Rows(*c.Section(i)).indexOf(word);
        return at < 0 ? nullptr : c.Section(i)->Row(at + 1);
      }
    return nullptr;
  }
  // Opens the panel's field over the row as a press would, types and commits with Return.
  void Type(claPropertyEdit* row, const QString& text) {
    // Callers pass the result of a dynamic_cast on RowOf, so a missing row or one of the wrong
    // class arrives here as null. A failed ASSERT leaves only this helper; the calling test goes
    // on to its own expectations.
    ASSERT_NE(row, nullptr);
    // The rows need their places before the press, since the field opens over the pressed row.
    panel->EnsureLaidOut();
    row->CallMouseDown(300, 5);
    ASSERT_TRUE(panel->Field()->IsOpen());
    panel->Field()->setText(text);
    // The key goes straight to the field and not through the event queue, so the commit does not
    // depend on the window having the keyboard focus.
    panel->Field()->HandleKey(Qt::Key_Return, Qt::NoModifier);
  }
  // The content is sized before the window is shown and laid out again after it, because showing a
  // widget can still change its size; the grab then sees the final layout.
  QImage Shot() {
    panel->FitToContent();
    window.show();
    panel->EnsureLaidOut();
    return window.grab().toImage();
  }

  // Holds the earlier dialogs from construction to destruction; the destructor moves them out.
  std::shared_ptr<claFontUi> mPrevious;
};

// The eleven rows that open the area section while the area uses its own layout. Further rows
// follow them, such as the stretch box, so tests compare only the first kAreaRows.size() words.
const QStringList kAreaRows{"Text:HtmlId", "Popup:TemplateArea", "-", "Text1:Width", "Text1:Height", "-",
                            "Margin:MarginLeft", "Margin:MarginRight", "Margin:MarginTop", "Margin:MarginBottom", "-"};
}  // namespace

// Covers which sections appear, their order and which flag wins when two are set.
TEST(AreaProperties, SectionsFollowTheKindOfArea) {
  struct Case {
    const char* name;
    // Applied to the area's variables before the panel is built; the titles below are text keys in
    // the order the panel must show them.
    std::function<void(claDynamicVariables&)> set;
    std::vector<const char*> titles;
  };
  // MultiSpace adds its section after the content section, while Blog and Guestbook replace the
  // content section with their own. Blog outranks both other flags when they are set together.
  const std::vector<Case> cases{
      {"ordinary", [](claDynamicVariables&) {}, {"AreaPropertyPageArea", "AreaPropertyContent"}},
      {"slide show", [](claDynamicVariables& d) { d.Assign(u"MultiSpace", true); },
       {"AreaPropertyPageArea", "AreaPropertyContent", "MultiSpacePropertyMultiSpace"}},
      {"blog", [](claDynamicVariables& d) { d.Assign(u"Blog", true); },
       {"AreaPropertyPageArea", "BlogPropertyBlog", "BlogPropertyUserInterface", "BlogPropertyLinkStyle",
        "BlogPropertyHeadlineLinkstyle"}},
      {"blog without entry pages",
       [](claDynamicVariables& d) {
         d.Assign(u"Blog", true);
         // Switching this off costs the blog its headline link section. The headline style then
         // shows up as a third font row of the interface section instead, which the interface text
         // test checks.
         d.Assign(u"BlogHasBlogFunctionality", false);
       },
       {"AreaPropertyPageArea", "BlogPropertyBlog", "BlogPropertyUserInterface", "BlogPropertyLinkStyle"}},
      {"slide-show blog shows only the blog",
       [](claDynamicVariables& d) {
         d.Assign(u"Blog", true);
         d.Assign(u"MultiSpace", true);
       },
       {"AreaPropertyPageArea", "BlogPropertyBlog", "BlogPropertyUserInterface", "BlogPropertyLinkStyle",
        "BlogPropertyHeadlineLinkstyle"}},
      {"guestbook", [](claDynamicVariables& d) { d.Assign(u"Guestbook", true); },
       {"AreaPropertyPageArea", "GuestbookPropertyGuestbook", "GuestbookPropertyFields", "GuestbookPropertyButton",
        "GuestbookPropertyUserInterface", "GuestbookPropertyLinkStyle"}},
      {"blog wins over guestbook",
       [](claDynamicVariables& d) {
         d.Assign(u"Blog", true);
         d.Assign(u"Guestbook", true);
       },
       {"AreaPropertyPageArea", "BlogPropertyBlog", "BlogPropertyUserInterface", "BlogPropertyLinkStyle",
        "BlogPropertyHeadlineLinkstyle"}},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so a flag set by one case cannot reach the next.
    AreaPanelFixture f;
    c.set(f.area->Dyn());
    claProperties& content = f.Select();
    QStringList titles;
    for (const char* key : c.titles) titles << T(key);
    EXPECT_EQ(Titles(content), titles) << c.name;
    // The panel has to use the area's own PropertiesOpen and not a copy of equal content. That is
    // why calling SetOpen on the area, as the painting test does, decides which sections the panel
    // shows open.
    EXPECT_EQ(content.Open(), f.area->PropertiesOpen) << c.name;
    EXPECT_EQ(f.Section("AreaPropertyPageArea").mid(0, kAreaRows.size()), kAreaRows) << c.name;
  }
}

TEST(AreaProperties, AreaSectionRowsAndWhereTheyAreLeftOut) {
  AreaPanelFixture f;
  f.Select();
  // No background picture: the stretch box follows the background rows without a separator.
  QStringList rows = f.Section("AreaPropertyPageArea");
  // indexOf gives -1 when the row is missing, so the assertion below also guards the index
  // arithmetic on stretch that follows it.
  const qsizetype stretch = rows.indexOf("Check:StretchBackgroundToBorder");
  ASSERT_GT(stretch, kAreaRows.size());
  EXPECT_NE(rows[stretch - 1], "-");
  EXPECT_EQ(rows[stretch + 1], "-");
  EXPECT_EQ(f.Section("AreaPropertyContent"), QStringList{"Button:" + T("ButtonEdit")});

  f.area->Dyn().Assign(u"HasBackgroundImage", true);
  // Assigning a variable does not refresh the rows this test has read; the panel is rebuilt here
  // and the section read again.
  f.canvas->UpdateSelection(false);
  rows = f.Section("AreaPropertyPageArea");
  EXPECT_EQ(rows[rows.indexOf("Check:StretchBackgroundToBorder") - 1], "-");

  // Following a template leaves only the identifier and the template chooser.
  f.project.TemplateArea.push_back(std::make_unique<claPageArea>(&f.project, nullptr, 70, QStringLiteral("Header")));
  // The area refers to its template by id, here the 70 the template was created with just above.
  f.area->Dyn().Assign(u"TemplateArea", qint64(70));
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(f.Section("AreaPropertyPageArea"), (QStringList{"Text:HtmlId", "Popup:TemplateArea"}));
  auto* chooser = dynamic_cast<claPropertyEditPopup*>(f.RowOf("AreaPropertyPageArea", "Popup:TemplateArea"));
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->Menu().size(), 3u);  // none, separator, the template
  // Choosing none rebuilds the panel with the layout rows at once.
  EXPECT_TRUE(chooser->Choose(0));
  // An id of 0 means that no template is followed.
  EXPECT_EQ(f.area->TemplateAreaId(), 0);
  EXPECT_EQ(f.Section("AreaPropertyPageArea").mid(0, kAreaRows.size()), kAreaRows);
  // A template deleted since reads as none, and the area shows its own layout. Building the panel
  // writes nothing (it reset the id unasked, with no undo step, kept by the next save); the
  // user's choice of none repairs it in a step of its own.
  f.area->Dyn().Assign(u"TemplateArea", qint64(71));
  // Both snapshots are taken after the assignment and before the rebuild, so a difference found
  // below can only come from building the panel.
  const quint64 generation = f.area->Dyn().Generation();
  const QStringList journaled = f.journal->log;
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(f.area->TemplateAreaId(), 71);
  EXPECT_EQ(f.area->Dyn().Generation(), generation);
  EXPECT_EQ(f.journal->log, journaled);
  EXPECT_EQ(f.Section("AreaPropertyPageArea").mid(0, kAreaRows.size()), kAreaRows);
  // The row is looked up again because the panel was rebuilt, and the pointer found earlier may
  // belong to a row that is gone.
  chooser = dynamic_cast<claPropertyEditPopup*>(f.RowOf("AreaPropertyPageArea", "Popup:TemplateArea"));
  ASSERT_NE(chooser, nullptr);
  // The chooser reads as none although 71 is still stored. Only the choice that follows turns the
  // stored id into 0.
  EXPECT_EQ(chooser->CurrentCaption(), T("AreaPropertyAreaTemplateNone"));
  EXPECT_TRUE(chooser->Choose(0));
  EXPECT_EQ(f.area->TemplateAreaId(), 0);
  // Only entries of this one kind are counted, as the journal may record other lines for the same
  // choice. One more than before means that the repair took a single step.
  EXPECT_EQ(f.journal->log.count("Step " + T("UndoModification")), journaled.count("Step " + T("UndoModification")) + 1);

  // In content editing: no identifier and no content section.
  f.page->EditSeletedArea = true;
  // The page's flag and the area's flag are set as a pair, and both are cleared again before the
  // template is shown, so that the last check does not run in content editing.
  f.area->Edit = true;
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(Titles(f.panel->Properties()), QStringList{T("AreaPropertyPageArea")});
  EXPECT_EQ(f.Section("AreaPropertyPageArea").first(), "Popup:TemplateArea");

  // An area template shown by itself: its template row, no identifier, no content section.
  f.area->Edit = false;
  f.page->EditSeletedArea = false;
  claPageArea& shown = *f.project.TemplateArea.back();
  // With no page, the second argument is the area to show. It is the template with id 70, the only
  // one this test added.
  f.canvas->SetItem(nullptr, &shown, false);
  EXPECT_EQ(Titles(f.panel->Properties()), QStringList{T("AreaPropertyPageArea")});
  EXPECT_EQ(f.Section("AreaPropertyPageArea").first(), "Popup:TemplateArea");
}

// Checks that the margin and the size it affects are committed together, so that one undo takes
// both back.
TEST(AreaProperties, AMarginChangeMovesTheSizeInTheSameStep) {
  AreaPanelFixture f;
  f.area->Dyn().Assign(u"MarginLeft", qint64(5));
  f.Select();
  // The margin grows by 15 - 5 = 10, and Width() must take in that change and end at 610.
  f.Type(dynamic_cast<claPropertyEdit*>(f.RowOf("AreaPropertyPageArea", "Margin:MarginLeft")), QStringLiteral("15"));
  EXPECT_EQ(f.area->Dyn().GetInt(u"MarginLeft"), 15);
  EXPECT_EQ(f.area->Width(), 610);
  // A second entry here would mean that the size was journaled apart from the margin, and a single
  // undo would leave the two out of line.
  EXPECT_EQ(f.journal->log.count("Step " + T("UndoModification")), 1);
}

TEST(AreaProperties, SlideShowRowsFollowTheirSwitches) {
  const QStringList effects{"Heading"};  // each effects part opens its groups with a titled separator
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QStringList rows;  // "*" stands for the left button's effect rows and their separator
  };
  // These two rows head the section in every case. The hide box and the two picture rows come
  // between head and tail, and only while MultiSpaceHasControls is on.
  const QStringList head{"Popup:MultiSpaceAnimationType", "Check:MultiSpaceHasControls"};
  // The colour row depends on MultiSpaceShowPages, so the case without dots uses tail.mid(0, 2),
  // which keeps the speed and the check box.
  const QStringList tail{"Text1:MultiSpaceDiashowSpeed", "Check:MultiSpaceShowPages", "SliderColor:MultiSpacePagesColor"};
  const std::vector<Case> cases{
      {"defaults", [](claDynamicVariables&) {},
       head + QStringList{"Check:MultiSpaceHideControls", "File:MultiSpaceLeftPictureId", "File:MultiSpaceRightPictureId"} + tail},
      {"no controls", [](claDynamicVariables& d) { d.Assign(u"MultiSpaceHasControls", false); }, head + tail},
      {"no page dots", [](claDynamicVariables& d) { d.Assign(u"MultiSpaceShowPages", false); },
       head + QStringList{"Check:MultiSpaceHideControls", "File:MultiSpaceLeftPictureId", "File:MultiSpaceRightPictureId"} +
           tail.mid(0, 2)},
  };
  for (const Case& c : cases) {
    AreaPanelFixture f;
    f.area->Dyn().Assign(u"MultiSpace", true);
    c.set(f.area->Dyn());
    f.Select();
    // The whole section is compared and not just its start, so an unexpected extra row fails too.
    EXPECT_EQ(f.Section("MultiSpacePropertyMultiSpace"), c.rows) << c.name;
  }
  // A left picture only: its effect rows and a separator follow its row, nothing the right one.
  AreaPanelFixture f;
  f.area->Dyn().Assign(u"MultiSpace", true);
  f.area->Dyn().Assign(u"MultiSpaceHasLeftPicture", true);
  f.Select();
  const QStringList rows = f.Section("MultiSpacePropertyMultiSpace");
  const qsizetype left = rows.indexOf("File:MultiSpaceLeftPictureId");
  const qsizetype right = rows.indexOf("File:MultiSpaceRightPictureId");
  // At least two rows must lie between the picture rows: the heading that opens the effects and
  // the separator that closes them. With the left picture at index 3, the right one can be at 6 at
  // the earliest.
  ASSERT_GT(right, left + 2);
  EXPECT_EQ(rows[left + 1], "Heading");
  EXPECT_EQ(rows[right - 1], "-");
  // The right side has no picture, so the row after its chooser is already the diashow speed.
  EXPECT_EQ(rows[right + 1], "Text1:MultiSpaceDiashowSpeed");
  auto* choices = dynamic_cast<claPropertyEditPopup*>(f.RowOf("MultiSpacePropertyMultiSpace", "Popup:MultiSpaceAnimationType"));
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(choices->Menu().size(), 5u);
}

TEST(AreaProperties, BlogSettingsRowsFollowTheirSwitches) {
  struct Case {
    const char* name;
    std::function<void(claDynamicVariables&)> set;
    QStringList present, absent;
  };
  // The section is long, so each case names only the rows its switches bring in or take away.
  const std::vector<Case> cases{
      {"defaults", [](claDynamicVariables&) {},
       {"Check:BlogHasComments", "Check:BlogHasCommentsReply", "Text:CaptchaCaption", "Check:BlogHasNewsletter", "Php"},
       {"Info", "Check:BlogHasTeaser", "Text:BlogNewsletterSenderAddress", "Check:BlogUseSmtp"}},
      {"no feed", [](claDynamicVariables& d) { d.Assign(u"BlogHasRssFeed", false); }, {"Check:BlogHasTeaser"}, {}},
      {"no entry pages", [](claDynamicVariables& d) { d.Assign(u"BlogHasBlogFunctionality", false); }, {},
       {"Check:BlogHasComments", "Check:BlogHasCommentsReply", "Text:CaptchaCaption"}},
      {"no comments", [](claDynamicVariables& d) { d.Assign(u"BlogHasComments", false); }, {"Check:BlogHasComments"},
       {"Check:BlogHasCommentsReply", "Text:CaptchaCaption"}},
      {"newsletter and SMTP",
       [](claDynamicVariables& d) {
         // The SMTP rows hang on two switches. The defaults case expects even the SMTP check box
         // to be missing, so the newsletter has to be on before BlogUseSmtp can have any rows to
         // show.
         d.Assign(u"BlogHasNewsletter", true);
         d.Assign(u"BlogUseSmtp", true);
       },
       {"Text:BlogNewsletterSenderAddress", "Text:BlogNewsletterSubject", "Check:BlogUseSmtp", "Text:BlogSmtpServer",
        "Text:BlogSmtpUser", "Text5:BlogSmtpPassword", "Info"},
       {}},
  };
  for (const Case& c : cases) {
    AreaPanelFixture f;
    f.area->Dyn().Assign(u"Blog", true);
    c.set(f.area->Dyn());
    f.Select();
    const QStringList rows = f.Section("BlogPropertyBlog");
    // The first 13 rows, four paddings, a separator and eight settings, are the same in every
    // case; the switches act only on what comes after them.
    EXPECT_EQ(rows.mid(0, 13),
              (QStringList{"Margin:BlogPaddingLeft", "Margin:BlogPaddingRight", "Margin:BlogPaddingTop",
                           "Margin:BlogPaddingBottom", "-", "Text:BlogBlogName", "Text:BlogBlogDescription",
                           "Text4:BlogDataSource", "Text:BlogCategory", "Text1:BlogShowEntries",
                           "Text1:BlogShowEntriesXml", "Text1:BlogPicMaxWidth", "Text1:BlogPicMaxHeight"}))
        << c.name;
    EXPECT_EQ(rows.last(), "Php") << c.name;
    for (const QString& r : c.present) EXPECT_TRUE(rows.contains(r)) << c.name << " lacks " << r.toStdString();
    for (const QString& r : c.absent) EXPECT_FALSE(rows.contains(r)) << c.name << " has " << r.toStdString();
  }
}

TEST(AreaProperties, BlogInterfaceTextsAndTheNewsletterTexts) {
  AreaPanelFixture f;
  f.area->Dyn().Assign(u"Blog", true);
  f.Select();
  QStringList rows = f.Section("BlogPropertyUserInterface");
  // Body and teaser style, the texts' heading, 41 texts ending with the date format.
  ASSERT_EQ(rows.size(), 3 + 41);
  EXPECT_EQ(rows.mid(0, 3), (QStringList{"Font", "Font", "Heading"}));
  EXPECT_EQ(rows[3], "Text:BlogStringPostedCategoryDate");
  EXPECT_EQ(rows[3 + 37], "Text:BlogStringInvisible");
  EXPECT_EQ(rows.last(), "Text:BlogDateFormat");
  EXPECT_FALSE(f.area->Dyn().GetString(u"BlogStringAddEntry").isEmpty());  // defaults laid down with the area

  // The newsletter adds its eleven texts after a separator; without entry pages the headline
  // style joins the interface section.
  f.area->Dyn().Assign(u"BlogHasNewsletter", true);
  f.area->Dyn().Assign(u"BlogHasBlogFunctionality", false);
  f.canvas->UpdateSelection(false);
  rows = f.Section("BlogPropertyUserInterface");
  // One font row more than before makes four leading rows. The 41 texts take indices 4 to 44, the
  // separator 45 and the newsletter texts 46 to 56, which is 57 rows in all.
  ASSERT_EQ(rows.size(), 4 + 41 + 1 + 11);
  EXPECT_EQ(rows.mid(0, 4), (QStringList{"Font", "Font", "Font", "Heading"}));
  EXPECT_EQ(rows[4 + 41], "-");
  EXPECT_EQ(rows[4 + 41 + 1], "Text:BlogNewsletterStringRecipients");
  EXPECT_EQ(rows.last(), "Text:BlogNewsletterStringNewsletterSent");
  // Rows() writes "Font" for every font row, so the list cannot tell which style was added. The
  // description on the area's headline font fills that gap.
  EXPECT_EQ(f.area->BlogH1Font().PropertyDescription, T("BlogPropertyH1Font"));
}

TEST(AreaProperties, GuestbookSectionRows) {
  AreaPanelFixture f;
  f.area->Dyn().Assign(u"Guestbook", true);
  f.Select();
  const QStringList rows = f.Section("GuestbookPropertyGuestbook");
  EXPECT_EQ(rows.mid(0, 8),
            (QStringList{"Margin:GuestbookPaddingLeft", "Margin:GuestbookPaddingRight", "Margin:GuestbookPaddingTop",
                         "Margin:GuestbookPaddingBottom", "-", "Text4:GuestbookDataSource",
                         "Check:GuestbookShowAdminLogin", "Check:GuestbookHasCommentsReply"}));
  EXPECT_EQ(rows[8], "-");
  EXPECT_EQ(rows.last(), "Php");
  const QStringList ui = f.Section("GuestbookPropertyUserInterface");
  // Two leading rows and twelve texts, which take indices 2 to 13.
  ASSERT_EQ(ui.size(), 2 + 12);
  EXPECT_EQ(ui[2], "Text:GuestbookStringAdminLogin");
  EXPECT_EQ(ui[12], "Text:GuestbookStringCommentNameDate");
  EXPECT_EQ(ui[13], "Text:GuestbookDateFormat");
  // Nothing in this test assigns the padding, so 15 is the default a guestbook area ends up with.
  EXPECT_EQ(f.area->Dyn().GetInt(u"GuestbookPaddingTop"), 15);
  // The fields and button sections carry the parts' rows.
  EXPECT_TRUE(f.Section("GuestbookPropertyFields").contains("Text1:GuestbookFieldBorderArc"));
  EXPECT_TRUE(f.Section("GuestbookPropertyButton").contains("Text1:GuestbookButtonWidth"));
}

// The admin login explanation links to the page that holds the blog or guestbook, not to a fixed
// path beside it; without a site address it has no link.
TEST(AreaProperties, AdminLoginLinkIsThePagesExportedAddress) {
  struct Case {
    const char* name;
    // Serves twice: as the flag that turns the area into a blog or guestbook, and as the prefix of
    // its keys, so "Blog" leads to "BlogShowAdminLogin".
    const char* kind;
    QString site;
    std::function<void(AreaPanelFixture&)> set;
    QString link;
  };
  // The expected link is the site address, the page's file and "?admin=1". For the start page the
  // file is index.php, and with short paths it drops out, leaving "/?admin=1".
  const std::vector<Case> cases{
      {"blog on the start page", "Blog", "https://example.org",
       [](AreaPanelFixture& f) { f.project.Dyn().Assign(u"UseShortPaths", false); },
       "https://example.org/index.php?admin=1"},
      {"guestbook, short paths", "Guestbook", "https://example.org",
       [](AreaPanelFixture& f) { f.project.Dyn().Assign(u"UseShortPaths", true); }, "https://example.org/?admin=1"},
      {"no site address", "Blog", "", [](AreaPanelFixture&) {}, ""},
  };
  for (const Case& c : cases) {
    AreaPanelFixture f;
    f.project.Dyn().Assign(u"PageUrl", c.site);
    f.area->Dyn().Assign(QString::fromLatin1(c.kind), true);
    // The Info row with the link is looked for with the login switched off; a blog with default
    // settings has no Info row.
    f.area->Dyn().Assign(QString(QString::fromLatin1(c.kind) + "ShowAdminLogin"), false);
    c.set(f);
    f.Select();
    auto* message = dynamic_cast<claPropertyMessage*>(
        f.RowOf(QByteArray(c.kind) == "Blog" ? "BlogPropertyBlog" : "GuestbookPropertyGuestbook", "Info"));
    ASSERT_NE(message, nullptr) << c.name;
    EXPECT_EQ(message->Link(), c.link) << c.name;
    EXPECT_FALSE(message->Link().contains("/hallo")) << c.name;
  }
  // A page inside a folder page: the folders and the file, percent-encoded.
  AreaPanelFixture f;
  f.project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.org/site"));
  f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, 2, 1, QStringLiteral("news room")));
  claPage& folder = *f.project.Page.back();
  folder.Dyn().Assign(u"HasSubPages", true);
  f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, 3, 2, QStringLiteral("blog")));
  claPage& inner = *f.project.Page.back();
  inner.Area.push_back(std::make_unique<claPageArea>(&f.project, nullptr, f.project.GetId(), QString()));
  inner.Area.back()->Dyn().Assign(u"Blog", true);
  // The area is asked directly, without selecting it or building a panel. The folder page "news
  // room" becomes the path part news%20room, and the page "blog" becomes blog.php below it.
  EXPECT_EQ(inner.Area.back()->AdminLoginAddress(), "https://example.org/site/news%20room/blog.php?admin=1");
}

// A data source names files on the server: unwanted characters go, and an entry made only of
// them is refused, leaving the name and the journal as they were.
TEST(AreaProperties, DataSourceNamesAreCleanedAndNeverEmptied) {
  for (const char* kind : {"Blog", "Guestbook"}) {
    AreaPanelFixture f;
    f.area->Dyn().Assign(QString::fromLatin1(kind), true);
    const QString key = QString::fromLatin1(kind) + "DataSource";
    f.area->Dyn().Assign(key, QStringLiteral("entries"));
    f.Select();
    // The row is looked up anew for each entry, so a panel rebuilt by the first commit cannot
    // leave a stale pointer for the second.
    auto enter = [&](const QString& text) {
      f.Type(dynamic_cast<claPropertyEdit*>(
                 f.RowOf(QByteArray(kind) == "Blog" ? "BlogPropertyBlog" : "GuestbookPropertyGuestbook", "Text4:" + key)),
             text);
    };
    // The space, the slashes, the dots, the umlaut and the exclamation mark drop out, while
    // letters, digits, the underscore and the hyphen stay: "my" + "blog" + "_x-1".
    enter(QStringLiteral("my blog/../ä!_x-1"));
    EXPECT_EQ(f.area->Dyn().GetString(key), "myblog_x-1") << kind;
    // Taken after the first entry was journaled, so equality below shows that the refused entry
    // wrote nothing at all, not even an empty step.
    const int steps = f.journal->log.size();
    enter(QStringLiteral("../ ä!"));
    EXPECT_EQ(f.area->Dyn().GetString(key), "myblog_x-1") << kind;
    EXPECT_EQ(f.journal->log.size(), steps) << kind;
  }
}

TEST(AreaProperties, SelectedItemsFillThePanelInsteadOfTheArea) {
  AreaPanelFixture f;
  claPageItem& a = f.AddItem("Shape", 10, 10);
  claPageItem& b = f.AddItem("Shape", 100, 10);
  claPageItem& c = f.AddItem("Shape", 200, 10);
  f.page->EditSeletedArea = true;
  f.area->Edit = true;
  // Slot 0 of Selected is a null placeholder and the items start at 1, so this list of four
  // entries means three selected items.
  f.area->Selected = {nullptr, &a, &b, &c};
  claProperties& content = f.Select();
  ASSERT_EQ(Titles(content), QStringList{Multilingual::GetString(QStringLiteral("AreaPropertyMultipleItemsSelected"), "3")});
  // The comparison above uses the same lookup on both sides and would pass even if the text had no
  // place for the number, so the digit is checked on its own.
  EXPECT_TRUE(Titles(content).first().contains('3'));
  EXPECT_EQ(Rows(*content.Section(1)), QStringList{"Button:" + T("GroupPropertyGroupGroup")});
  // Several items together have an open state apart from the area's; a single item brings its own,
  // as the end of this test shows.
  EXPECT_NE(content.Open(), f.area->PropertiesOpen);

  f.area->Selected = {nullptr, &b};
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(Titles(f.panel->Properties()).first(), T("ItemPropertyItem"));
  EXPECT_EQ(f.panel->Properties().Open(), b.PropertiesOpen);
}

// The palette: the area's 21 entries in order, whatever the area's kind, each with its picture,
// its tooltip and an item of its kind; an item edited in place offers its own instead.
TEST(AreaTools, TheAreaOffersTwentyOneItemToolsOnce) {
  // Pairs of item type and tooltip key, in palette order. The type alone does not identify an
  // entry, since Form and Picture each occur twice, so the tooltip is compared as well.
  const std::vector<std::pair<const char*, const char*>> expected{
      {"Text", "TextToolText"},
      {"Picture", "PictureToolPicture"},
      {"Media", "MediaToolMedia"},
      {"Shape", "ShapeToolShape"},
      {"Menu", "MenuToolMenu"},
      {"Button", "ButtonToolButton"},
      {"LinkShape", "LinkShapeToolLinkShape"},
      {"SocialMarketing", "SocialMarketingToolSocialMarketing"},
      {"Gallery", "GalleryToolGallery"},
      {"Form", "FormToolForm"},
      {"Form", "FormToolFormNewsletter"},
      {"Counter", "CounterToolCounter"},
      {"Path", "PathToolPath"},
      {"Frame", "FrameToolFrame"},
      {"Code", "CodeToolCode"},
      {"Search", "SearchToolSearch"},
      {"Animation", "AnimationToolAnimation"},
      {"Product", "ProductToolProduct"},
      {"Cart", "CartToolCart"},
      {"3d", "3dTool3d"},
      {"Picture", "ProductToolSolvantoLink"},
  };
  // The empty string stands for the ordinary area, for which no flag is set.
  for (const char* kind : {"", "MultiSpace", "Blog", "Guestbook"}) {
    AreaPanelFixture f;
    if (*kind) f.area->Dyn().Assign(QString::fromLatin1(kind), true);
    // The page hands the palette to its area while the area's content is edited.
    f.page->EditSeletedArea = true;
    f.area->Edit = true;
    f.Select();
    f.canvas->UpdateSelection(false);  // a second rebuild replaces the entries
    const auto& tools = f.tools.Tools();
    // Had the second rebuild appended its entries instead of replacing them, there would be 42
    // here.
    ASSERT_EQ(tools.size(), expected.size()) << kind;
    EXPECT_NE(dynamic_cast<claToolItemText*>(tools.front().get()), nullptr);
    EXPECT_NE(dynamic_cast<claToolItemSolvantoBadge*>(tools.back().get()), nullptr);
    // Index 10 is the second Form entry, the one with the newsletter tooltip.
    EXPECT_NE(dynamic_cast<claToolItemNewsletter*>(tools[10].get()), nullptr);
    for (size_t i = 0; i < tools.size(); ++i) {
      auto* tool = dynamic_cast<claToolItem*>(tools[i].get());
      ASSERT_NE(tool, nullptr) << i;
      EXPECT_EQ(tool->ItemType(), expected[i].first) << i;
      EXPECT_EQ(tool->HelpTag, T(expected[i].second)) << i;
      // Needed beside the comparison above, which would also hold if the key had no text and both
      // sides came back empty.
      EXPECT_FALSE(tool->HelpTag.isEmpty()) << i;
      EXPECT_FALSE(tool->Icon.isNull()) << expected[i].second;
    }
  }

  // Each entry makes an item of its kind; a type without its class yet arrives as the placeholder
  // that keeps that type.
  AreaPanelFixture f;
  f.page->EditSeletedArea = true;
  f.area->Edit = true;
  f.Select();
  ASSERT_EQ(f.tools.Tools().size(), expected.size());
  for (const auto& t : f.tools.Tools()) {
    std::any made = t->MakeObject();
    // The pointer form of any_cast answers null for another type instead of throwing. holder
    // points into made, and the item is reached through it, so neither may be used after this pass
    // of the loop.
    auto* holder = std::any_cast<claParkedItem>(&made);
    ASSERT_NE(holder, nullptr);
    claPageItem* item = (*holder)->get();
    ASSERT_NE(item, nullptr);
    // The static_cast relies on the loop above, which checked with dynamic_cast that each palette
    // entry is a claToolItem.
    const QString type = static_cast<claToolItem*>(t.get())->ItemType();
    if (claItemFactory::KnownType(type) == "Picture") EXPECT_NE(dynamic_cast<claItemPicture*>(item), nullptr);
    if (type == "Shape") EXPECT_NE(dynamic_cast<claItemShape*>(item), nullptr);
    if (auto* pending = dynamic_cast<claItemNotSupported*>(item)) EXPECT_EQ(pending->PendingType(), type);
  }

  // A shape selected, not edited: still the area's entries. A text edited in place: its own.
  claPageItem& shape = f.AddItem("Shape", 10, 10);
  f.area->Selected = {nullptr, &shape};
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(f.tools.Tools().size(), expected.size());
  claPageItem& text = f.AddItem("Text", 10, 200);
  // The edited text is first in the selection here and the palette becomes its own. With the order
  // swapped further down, the area's entries stay although the text is being edited.
  f.area->Selected = {nullptr, &text, &shape};
  text.claEditorPart::Edit = true;
  f.canvas->UpdateSelection(false);
  // The badge closes the area's list, so finding it here would mean that the area's entries were
  // still on offer.
  for (const auto& t : f.tools.Tools()) EXPECT_EQ(dynamic_cast<claToolItemSolvantoBadge*>(t.get()), nullptr);
  text.claEditorPart::Edit = false;
  // Two selected, the second edited: the area's entries.
  f.area->Selected = {nullptr, &shape, &text};
  text.claEditorPart::Edit = true;
  f.canvas->UpdateSelection(false);
  EXPECT_EQ(f.tools.Tools().size(), expected.size());
  text.claEditorPart::Edit = false;
}

// Pictures of the panel for a look: with SOLVANTO_AREA_PANEL_SCREENSHOTS naming a folder they are
// also written there.
TEST(AreaProperties, PaintsThePanelOfEachKindOfArea) {
  struct Case {
    const char* name;
    // Takes the whole fixture and not just the area's variables, because some cases also need the
    // project, the page or new items.
    std::function<void(AreaPanelFixture&)> set;
  };
  const std::vector<Case> cases{
      {"ordinary", [](AreaPanelFixture&) {}},
      {"multispace", [](AreaPanelFixture& f) {
         f.area->Dyn().Assign(u"MultiSpace", true);
         // Sections count from 1 in panel order, and the third one of a slide-show area is the
         // MultiSpace section.
         f.area->PropertiesOpen->SetOpen(3, true);
       }},
      {"blog", [](AreaPanelFixture& f) {
         f.area->Dyn().Assign(u"Blog", true);
         f.area->Dyn().Assign(u"BlogHasNewsletter", true);
         f.area->Dyn().Assign(u"BlogUseSmtp", true);
         f.area->Dyn().Assign(u"BlogSmtpPassword", QStringLiteral("secret"));
         // The long area section is closed so that the picture shows the blog settings and the
         // interface texts, sections 2 and 3, which are opened next.
         f.area->PropertiesOpen->SetOpen(1, false);
         f.area->PropertiesOpen->SetOpen(2, true);
         f.area->PropertiesOpen->SetOpen(3, true);
       }},
      {"guestbook", [](AreaPanelFixture& f) {
         f.area->Dyn().Assign(u"Guestbook", true);
         f.area->Dyn().Assign(u"GuestbookShowAdminLogin", false);
         f.area->PropertiesOpen->SetOpen(2, true);
       }},
      {"template", [](AreaPanelFixture& f) {
         f.project.TemplateArea.push_back(std::make_unique<claPageArea>(&f.project, nullptr, 70, QStringLiteral("Header")));
         f.area->Dyn().Assign(u"TemplateArea", qint64(70));
       }},
      {"items", [](AreaPanelFixture& f) {
         claPageItem& a = f.AddItem("Shape", 10, 10);
         claPageItem& b = f.AddItem("Shape", 100, 10);
         f.page->EditSeletedArea = true;
         f.area->Edit = true;
         f.area->Selected = {nullptr, &a, &b};
       }},
  };
  // Without the variable the string is empty and no file is written, but the checks on the picture
  // run all the same.
  const QString out = qEnvironmentVariable("SOLVANTO_AREA_PANEL_SCREENSHOTS");
  for (const Case& c : cases) {
    AreaPanelFixture f;
    c.set(f);
    f.Select();
    const QImage shot = f.Shot();
    ASSERT_FALSE(shot.isNull()) << c.name;
    // The band must be there in every case, including the blog, whose first section is closed.
    EXPECT_EQ(QColor(shot.pixel(100, 5)), QColor(0, 105, 217)) << c.name;  // the first section's header band
    if (!out.isEmpty()) shot.save(QDir(out).filePath(QString::fromLatin1(c.name) + ".png"));
    if (QByteArray(c.name) == "blog") {
      // The SMTP password row shows bullets, never the password.
      auto* secret = dynamic_cast<claPropertyEditText*>(f.RowOf("BlogPropertyBlog", "Text5:BlogSmtpPassword"));
      ASSERT_NE(secret, nullptr);
      // U+2022 is the bullet, and six of them match the six characters of the password that the
      // blog case stored.
      EXPECT_EQ(secret->GetText(true), QString(6, QChar(0x2022)));
    }
  }
}
