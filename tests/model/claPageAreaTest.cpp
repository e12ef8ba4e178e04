/*
 * Covers the record of settings an area fills in when it is built, how that record survives saving
 * and loading, how fonts and items are bound to a project, and how key presses end up in the undo
 * journal. An area takes ownership of a record, adds the keys it lacks, and can live without a
 * project until SetBase binds it. Most tests share a fixture that loads the language texts first,
 * since the defaults include localised wording.
 */
#include "AreaFixture.h"
#include "Multilingual.h"
#include "claBackground.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claEffects.h"
#include "claException.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claFormFields.h"
#include "claPadding.h"
#include "claPage.h"
#include "claUndoManager.h"
#include "claPropertiesOpen.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// Seconds since the epoch with a fraction, the same unit that claDate holds, so both can be
// compared directly.
double Now() { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

class PageAreaSettings : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. It has to come before any area is built, because
  // the localised defaults are copied into the record during construction.
  static void SetUpTestSuite() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  }
  AreaFixture f;
};

}  // namespace

TEST_F(PageAreaSettings, ANewAreaCarriesEveryDefaultOfItsDataModel) {
  // Taken before construction, so that this value and a second reading afterwards enclose the
  // stamp, with one second of slack on either side.
  const double before = Now();
  // The record passed in is empty, so every value checked below was written by the constructor.
  claPageArea area(&f.project, std::make_unique<claDynamicVariables>(&f.project), 7, QStringLiteral("Band"));
  const claDynamicVariables& d = area.Dyn();
  EXPECT_EQ(d.GetInt(u"Id"), 7);
  EXPECT_EQ(d.GetString(u"Name"), QStringLiteral("Band"));
  EXPECT_GE(d.GetDate(u"ModificationDate").seconds, before - 1);
  EXPECT_LE(d.GetDate(u"ModificationDate").seconds, Now() + 1);

  struct Row {
    const char16_t* key;
    claValue value;
  };
  const Row rows[] = {
      {u"HtmlId", QString()}, {u"TemplateArea", qint64(0)}, {u"Width", qint64(0)}, {u"Height", qint64(0)},
      {u"MarginBottom", qint64(0)}, {u"StretchBackgroundToBorder", false},
      {u"MultiSpace", false}, {u"MultiSpaceHasControls", true}, {u"MultiSpaceShowPages", true},
      {u"MultiSpaceDiashowSpeed", qint64(10)}, {u"MultiSpacePagesColor", claColor(0, 0, 0, 0x66)},
      {u"MultiSpaceRightPictureActivePicture", qint64(0)},
      {u"HasBackgroundColor", true}, {u"BackgroundColor", claColor(255, 255, 255)}, {u"BorderLeftWidth", qint64(0)},
      {u"MultiSpaceLeftPictureHoverChangePicture", false}, {u"MultiSpaceRightPictureVisitedChangePadding", false},
      {u"UseCaptcha", false}, {u"ReCaptchaStyle", qint64(0)}, {u"ReCaptchaPrivateKey", QString()},
      {u"Blog", false}, {u"Guestbook", false}, {u"BlogShowEntries", qint64(5)}, {u"BlogShowEntriesXml", qint64(10)},
      // Presets written before their parts win over the parts' own defaults.
      {u"BlogPaddingLeft", qint64(15)}, {u"GuestbookPaddingBottom", qint64(15)},
      {u"BlogLinkHoverChangeFont", true}, {u"GuestbookLinkHoverChangeFont", true},
      {u"BlogH1Size", qint64(28)}, {u"BlogH1HoverUnderline", true},
      {u"GuestbookButtonWidth", qint64(230)}, {u"GuestbookButtonSize", qint64(16)},
      {u"GuestbookButtonHoverBackgroundColor", claColor(0x66, 0x66, 0x66)},
      {u"GuestbookFieldPaddingTop", qint64(5)}, {u"GuestbookFieldBorderArc", qint64(2)},
      // Keys no preset touches keep the parts' own defaults.
      {u"BlogH1VisitedChangeFont", false}, {u"BlogH1VisitedUnderline", false},
      {u"GuestbookButtonVisitedBackgroundColor", claColor(0xC8, 0xC8, 0xC8)}, {u"GuestbookButtonAlignment", qint64(1)},
      {u"GuestbookButtonActiveColor", claColor(0xFF, 0xFF, 0xFF)},
      {u"BlogHasNewsletter", false}, {u"BlogNewsletterSenderAddress", QString()}, {u"BlogSmtpPassword", QString()},
  };
  for (const Row& r : rows) {
    // ASSERT ends the test at an absent key and names it, so Value is not asked for a key that
    // does not exist.
    ASSERT_TRUE(d.HasKey(r.key)) << QString::fromUtf16(r.key).toStdString();
    EXPECT_EQ(d.Value(r.key), r.value) << QString::fromUtf16(r.key).toStdString();
  }

  // Localised defaults are fetched at construction; the guestbook shares one wording of the blog.
  EXPECT_EQ(d.GetString(u"BlogBlogName"), Multilingual::GetString("BlogPropertyDefaultBlogBlogName"));
  // Without this check the comparison above would also pass if both sides were empty because no
  // texts had been loaded.
  EXPECT_FALSE(d.GetString(u"BlogBlogName").isEmpty());
  EXPECT_EQ(d.GetString(u"BlogStringInvisible"), Multilingual::GetString("BlogDefaultStringInvisible"));
  EXPECT_EQ(d.GetString(u"GuestbookStringCommentNameDate"), Multilingual::GetString("BlogPropertyDefaultCommentNameDate"));
  EXPECT_EQ(d.GetString(u"CaptchaCaption"), Multilingual::GetString("CaptchaPropertyCaptchaDefault"));
}

// The two marks decide what a design file does with a key, and the rows form three groups. Keys
// with both marks, such as BlogSmtpPassword, are saved empty. Keys with a design value alone, such
// as BlogBlogName, are read back in the opener's language. Keys with neither, such as
// BlogDataSource, keep what the user entered. The saving test below shows all three outcomes.
TEST_F(PageAreaSettings, DesignValuesAndCriticalMarksFollowTheWritePathOfEachKey) {
  auto area = f.NewArea();
  const claDynamicVariables& d = area->Dyn();
  struct Row {
    const char16_t* key;
    bool design, critical;
  } rows[] = {
      {u"BlogSmtpServer", true, true},      {u"BlogSmtpUser", true, true},      {u"BlogSmtpPassword", true, true},
      {u"ReCaptchaPublicKey", true, true},  {u"ReCaptchaPrivateKey", true, true},
      {u"BlogUseSmtp", true, false},        {u"BlogBlogName", true, false},     {u"BlogDateFormat", true, false},
      {u"GuestbookStringCommentNameDate", true, false},
      // Wording a design keeps as its own.
      {u"BlogDataSource", false, false},    {u"GuestbookDataSource", false, false},
      {u"BlogNewsletterSubject", false, false}, {u"BlogStringInvisible", false, false}, {u"Width", false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(d.HasDesignValue(r.key), r.design) << QString::fromUtf16(r.key).toStdString();
    EXPECT_EQ(d.IsDesignValueCritical(r.key), r.critical) << QString::fromUtf16(r.key).toStdString();
  }
}

TEST_F(PageAreaSettings, ACopiedRecordKeepsItsValuesAndGetsOnlyTheMissingKeysAndANewIdentity) {
  auto record = std::make_unique<claDynamicVariables>(&f.project);
  // Id and ModificationDate are the two values the constructor must replace: 5 becomes 9 and 1000
  // becomes the current time. The other values assigned here have to survive.
  record->Assign(u"Id", qint64(5));
  record->Assign(u"Width", qint64(800));
  record->Assign(u"MultiSpaceDiashowSpeed", qint64(3));
  record->Assign(u"multispace", true);  // another letter case counts as present
  record->Assign(u"BlogSmtpServer", QStringLiteral("smtp.example.org"));
  record->Assign(u"ModificationDate", claDate{1000.0});
  const double before = Now();
  claPageArea area(&f.project, std::move(record), 9, QString());
  const claDynamicVariables& d = area.Dyn();
  EXPECT_EQ(d.GetInt(u"Id"), 9);
  EXPECT_EQ(d.GetInt(u"Width"), 800);
  EXPECT_EQ(d.GetInt(u"MultiSpaceDiashowSpeed"), 3);
  EXPECT_TRUE(d.GetBool(u"MultiSpace"));
  EXPECT_FALSE(d.GetBool(u"MultiSpaceHideControls"));
  EXPECT_GE(d.GetDate(u"ModificationDate").seconds, before - 1);
  EXPECT_EQ(d.GetString(u"BlogSmtpServer"), QStringLiteral("smtp.example.org"));
  // SetDesign writes nothing for a present key, so no critical mark is recorded for it.
  EXPECT_FALSE(d.IsDesignValueCritical(u"BlogSmtpServer"));
  // BlogSmtpUser was absent from the record, so its default was written and the mark recorded with
  // it.
  EXPECT_TRUE(d.IsDesignValueCritical(u"BlogSmtpUser"));
  // The filter is case-sensitive, so keys spelled with "MultiSpace" do not match. The single hit
  // is the key in its first spelling, which the constructor left as it was.
  EXPECT_EQ(d.Keys().filter(QStringLiteral("multispace"), Qt::CaseSensitive).size(), 1);
}

TEST_F(PageAreaSettings, AProjectSavedAsDesignCarriesTheCredentialsEmptyAndReadsTextsInTheOpenersLanguage) {
  auto area = f.NewArea();
  for (const char16_t* key : {u"BlogSmtpServer", u"BlogSmtpUser", u"BlogSmtpPassword", u"ReCaptchaPrivateKey"})
    area->Dyn().Assign(key, QStringLiteral("secret-value"));
  area->Dyn().Assign(u"BlogBlogName", QStringLiteral("Mein Blog"));
  area->Dyn().Assign(u"BlogDataSource", QStringLiteral("myblog"));
  // The second argument selects the design format; Save without it writes a project file.
  const QByteArray design = f.Save(*area, true);
  // Searching the raw bytes covers all four credential keys at once, whichever of them might have
  // been written.
  EXPECT_FALSE(design.contains("secret-value"));
  auto loaded = f.Load(design, true);
  EXPECT_EQ(loaded->Dyn().GetString(u"BlogSmtpPassword"), QString());
  // "Mein Blog" is not restored from the design; the name comes from the texts loaded at the time
  // of opening.
  EXPECT_EQ(loaded->Dyn().GetString(u"BlogBlogName"), Multilingual::GetString("BlogPropertyDefaultBlogBlogName"));
  EXPECT_EQ(loaded->Dyn().GetString(u"BlogDataSource"), QStringLiteral("myblog"));
  // A project file keeps them.
  EXPECT_EQ(f.Load(f.Save(*area))->Dyn().GetString(u"BlogSmtpPassword"), QStringLiteral("secret-value"));
}

TEST_F(PageAreaSettings, ANewAreaHasOneShownEmptySpaceAndRestingEditorState) {
  auto area = f.NewArea();
  ASSERT_EQ(area->Space.size(), 1u);
  EXPECT_EQ(area->SpacePos, 0);
  // Comparing addresses shows that Item() refers to the shown space's own list and not to a copy,
  // so changes made through it reach Space[0].
  EXPECT_EQ(&area->Item(), &area->Space[0]->Item);
  // An empty list has size 1 here: item, selection and guide lists each start with one entry
  // before anything is added. Loops over real entries have to allow for that.
  EXPECT_EQ(area->Item().size(), 1u);
  EXPECT_EQ(area->Selected.size(), 1u);
  EXPECT_EQ(area->AlignmentGuide.size(), 1u);
  EXPECT_EQ(area->MinWidth, 10);
  EXPECT_EQ(area->MinHeight, 10);
  EXPECT_EQ(area->DrawX + area->DrawY + area->DrawWidth + area->DrawHeight + area->DrawContentX + area->DrawContentY +
                area->DrawContentWidth + area->DrawContentHeight,
            0);
  EXPECT_FALSE(area->Edit);
  ASSERT_TRUE(area->PropertiesOpen);
  EXPECT_EQ(area->PropertiesOpen->Default(), 1);
}

TEST_F(PageAreaSettings, LinkStylesFallBackInsideTheAreaUntilItIsBoundThenToTheProjectsLinkStyles) {
  // No project and an empty record: the link styles must find their parents inside the area itself
  // until SetBase is called.
  claPageArea area(nullptr, std::make_unique<claDynamicVariables>(), 0, QString());
  // Maps 0, 1 and 2 to the hover, active and visited font. The cast holds only as long as these
  // members point to claFont objects.
  auto state = [](claEffects& e, int n) {
    return static_cast<claFont*>(n == 0 ? e.HoverFont : n == 1 ? e.ActiveFont : e.VisitedFont);
  };
  EXPECT_EQ(area.BlogLinkFont().ParentFont, &area.BlogFont());
  EXPECT_EQ(area.BlogH1Font().ParentFont, &area.BlogFont());
  EXPECT_EQ(area.GuestbookLinkFont().ParentFont, &area.GuestbookFont());
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(state(area.BlogLinkEffects(), n)->ParentFont, &area.BlogLinkFont());
    EXPECT_EQ(state(area.BlogH1Effects(), n)->ParentFont, &area.BlogLinkFont());  // not the headline style
    EXPECT_EQ(state(area.GuestbookLinkEffects(), n)->ParentFont, &area.GuestbookLinkFont());
  }
  EXPECT_EQ(state(area.BlogLinkEffects(), 0)->Prefix(), QStringLiteral("BlogLinkHover"));
  EXPECT_EQ(state(area.BlogH1Effects(), 2)->Prefix(), QStringLiteral("BlogH1Visited"));

  // Binding redirects the parents of the link styles, so every ParentFont checked above has to be
  // looked up again.
  area.SetBase(&f.project);
  claFontTemplates& t = f.project.FontTemplates();
  EXPECT_EQ(area.Base(), &f.project);
  EXPECT_EQ(area.Dyn().Owner(), &f.project);
  for (claFont* link : {&area.BlogLinkFont(), &area.BlogH1Font(), &area.GuestbookLinkFont()})
    EXPECT_EQ(link->ParentFont, t.GetFont(-1));
  // The project's link states follow its link font at -1 in descending order: n = 0 gives -2 for
  // hover, 1 gives -3 for active and 2 gives -4 for visited.
  for (claEffects* e : {&area.BlogLinkEffects(), &area.BlogH1Effects(), &area.GuestbookLinkEffects()})
    for (int n = 0; n < 3; ++n) EXPECT_EQ(state(*e, n)->ParentFont, t.GetFont(-2 - n));
  // The two text fonts stay without a parent after binding; the link styles alone are attached to
  // the project's fonts.
  EXPECT_EQ(area.BlogFont().ParentFont, nullptr);
  EXPECT_EQ(area.GuestbookFont().ParentFont, nullptr);
  EXPECT_EQ(area.GuestbookButton().Base(), &f.project);
  EXPECT_EQ(area.GuestbookFields().Font().Base(), &f.project);
  EXPECT_EQ(area.Captcha().Base(), &f.project);
}

TEST_F(PageAreaSettings, BindingReachesTheItemsOfEverySpaceAndLeavesTheTemplateAlone) {
  // Declared before the area, so it is destroyed after it. The area starts out bound to this
  // project and is then moved to the one in f.
  AreaFixture other;
  auto area = other.NewArea();
  area->Dyn().Assign(u"TemplateArea", qint64(33));
  // One item in each of three spaces, of which just space 0 is shown; binding must not stop at the
  // shown one.
  claPageItem* items[] = {other.AddItem(*area, 0), other.AddItem(*area, 1), other.AddItem(*area, 2)};
  area->SetBase(&f.project);
  for (claPageItem* item : items) EXPECT_EQ(item->Base(), &f.project);
  // The id stays as a plain number: binding neither clears it nor replaces it, even though this
  // test creates no template 33.
  EXPECT_EQ(area->Dyn().GetInt(u"TemplateArea"), 33);
}

TEST_F(PageAreaSettings, TheGuestbookButtonAndFieldsKeepTheAreasPresetsAndTheirOwnDefaultsElsewhere) {
  auto area = f.NewArea();
  claButton& button = area->GuestbookButton();
  EXPECT_EQ(button.Prefix(), QStringLiteral("GuestbookButton"));
  // The hover font inherits from the button's own font, so the link styles of the project play no
  // part in the button.
  EXPECT_EQ(static_cast<claFont*>(button.Effects().HoverFont)->ParentFont, &button.Font());
  EXPECT_EQ(button.Effects().VisitedPadding->Prefix(), QStringLiteral("GuestbookButtonVisited"));
  const claDynamicVariables& d = area->Dyn();
  EXPECT_EQ(d.GetInt(u"GuestbookButtonPaddingTop"), 9);
  EXPECT_EQ(d.GetInt(u"GuestbookButtonPaddingLeft"), 0);
  EXPECT_EQ(d.GetColor(u"GuestbookButtonBackgroundColor"), claColor(255, 255, 255));  // opaque, not the button's
  EXPECT_TRUE(d.GetBool(u"GuestbookButtonHoverChangeFont"));
  EXPECT_FALSE(d.GetBool(u"GuestbookButtonVisitedChangeFont"));
  // The area's preset of 16 is stored under GuestbookButtonSize and does not carry over to the
  // hover key, which keeps the font's default.
  EXPECT_EQ(d.GetInt(u"GuestbookButtonHoverSize"), claFont::kDefaultSize);
  EXPECT_EQ(d.GetColor(u"GuestbookFieldBorderColor"), claColor(0x66, 0x66, 0x66));
  EXPECT_TRUE(d.GetBool(u"GuestbookFieldColorEnabled"));
  // The field font has a line spacing key and the button font has none, so the two records differ
  // although both parts contain a font.
  EXPECT_TRUE(d.HasKey(u"GuestbookFieldLineSpace"));
  EXPECT_FALSE(d.HasKey(u"GuestbookButtonLineSpace"));
}

TEST_F(PageAreaSettings, PaletteAreasOfEveryKindAreBuiltWithoutAProjectAndBoundLater) {
  struct Row {
    const char* kind;
    // The keys to switch on for each kind. A newsletter is a blog with one more flag, so it needs
    // both.
    std::vector<const char16_t*> on;
  } rows[] = {{"slide show", {u"MultiSpace"}},
              {"blog", {u"Blog"}},
              {"newsletter", {u"Blog", u"BlogHasNewsletter"}},
              {"guestbook", {u"Guestbook"}}};
  for (const Row& r : rows) {
    claPageArea area(nullptr, std::make_unique<claDynamicVariables>(), 0, QString());
    // Set before binding, to show that the record can be changed while the area has no project.
    for (const char16_t* key : r.on) area.Dyn().Assign(key, true);
    area.SetBase(&f.project);
    // The area was built with id 0, and a real id can be drawn only once there is a project to
    // ask.
    area.Dyn().Assign(u"Id", f.project.GetId());
    auto copy = f.Load(f.Save(area));
    for (const char16_t* key : r.on) EXPECT_TRUE(copy->Dyn().GetBool(key)) << r.kind;
    EXPECT_EQ(copy->Dyn().GetString(u"BlogNewsletterSenderAddress"), QString()) << r.kind;
    // Blog and guestbook areas refuse area editing.
    EXPECT_EQ(area.CallEditActivate(1, 1), r.on[0] == std::u16string_view(u"MultiSpace")) << r.kind;
  }
}

TEST_F(PageAreaSettings, BindingWithoutAProjectFailsAtTheLinkStyles) {
  auto area = f.NewArea();
  // SetBase needs the project's link fonts as parents, so a null project ends in an exception and
  // not in an unbound area.
  EXPECT_THROW(area->SetBase(nullptr), claNilObjectException);
}

TEST(PageAreaNudge, KeyUpRecordsTheKeptPositionsSoThatUndoMovesTheItemsBack) {
  AreaFixture f;
  f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, 1, 0, QStringLiteral("index")));
  claPage& page = *f.project.Page.back();
  page.Area.push_back(f.NewArea());
  claPageArea& area = *page.Area.back();
  claPageItem* a = f.AddItem(area, 0);
  claPageItem* b = f.AddItem(area, 0);
  a->Dyn().Assign(u"Left", qint64(10));
  a->Dyn().Assign(u"Top", qint64(20));
  b->Dyn().Assign(u"Left", qint64(40));
  b->Dyn().Assign(u"Top", qint64(60));
  // The first selection entry is a null placeholder; the selected items start at index 1.
  area.Selected = {nullptr, a, b};
  // A nudge moves both items right by 5 and down by 2; the first presses keep the positions.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(area.CallKeyDown(QString(QChar(29))));
  // Code 29 above steps right and code 31 steps down, one unit per call. Five and two calls take a
  // from 10/20 to 15/22 and b from 40/60 to 45/62.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(area.CallKeyDown(QString(QChar(31))));
  // One start position per selected item, not one per key press: seven presses leave two entries.
  EXPECT_EQ(area.KeyMoveStarts(false).size(), 2u);
  // Releasing the key turns the kept positions into journal steps and empties the list, so the
  // next nudge starts afresh.
  area.CallKeyUp(QStringLiteral("Right"));
  EXPECT_TRUE(area.KeyMoveStarts(false).empty());
  EXPECT_EQ(a->Dyn().GetInt(u"Left"), 15);  // recording leaves the new positions in place

  claUndoManager& journal = *f.project.UndoManager();
  // The nudge became two steps, horizontal first and vertical second, and each covers both items.
  // Undo takes them back in reverse, so Left is still 15 after the first call.
  journal.Undo();  // the vertical move
  EXPECT_EQ(a->Dyn().GetInt(u"Top"), 20);
  EXPECT_EQ(b->Dyn().GetInt(u"Top"), 60);
  EXPECT_EQ(a->Dyn().GetInt(u"Left"), 15);
  journal.Undo();  // the horizontal move
  EXPECT_EQ(a->Dyn().GetInt(u"Left"), 10);
  EXPECT_EQ(b->Dyn().GetInt(u"Left"), 40);
  // Redo replays the steps in their recorded order, horizontal and then vertical, and both are
  // needed to reach 15 and 62 again.
  journal.Redo();
  journal.Redo();
  EXPECT_EQ(a->Dyn().GetInt(u"Left"), 15);
  EXPECT_EQ(b->Dyn().GetInt(u"Top"), 62);
}
