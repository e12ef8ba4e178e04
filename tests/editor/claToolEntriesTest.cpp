// The palette's entries on their own: the objects they make, their sizes and drag pictures, the
// area templates' thumbnails, the product badge's media and the newsletter form's preset.
#include "PageFixture.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFormElement.h"
#include "claFormElementSelect.h"
#include "claItemForm.h"
#include "claHost.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claSpace.h"
#include "claToolItem.h"
#include "claTools.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {
// Reads the text from the language loaded at the moment of the call, so an expectation follows the
// language file and not a literal written here.
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// Uses the pointer form of std::any_cast, which gives null for an object of another type where the
// reference form would throw. An empty holder gives nullptr as well. The returned pointer owns
// nothing, so a caller keeps the std::any in a named variable for as long as it uses the area.
claPageArea* ParkedArea(const std::any& object) {
  const auto* holder = std::any_cast<claParkedArea>(&object);
  return holder && *holder ? (*holder)->get() : nullptr;
}
// The same unwrapping for an item, with the same rule: the std::any has to outlive the use of the
// pointer.
claPageItem* ParkedItem(const std::any& object) {
  const auto* holder = std::any_cast<claParkedItem>(&object);
  return holder && *holder ? (*holder)->get() : nullptr;
}

// Joins a palette to the canvas that shows the page. Entries put in with Add belong to that
// palette; an entry a test builds directly does not.
struct EntryFixture : PageFixture {
  EntryFixture() {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    // Area entries take this width when they are dragged. The expected pictures of 1000 x 500 and
    // the drop rectangles rest on it.
    page->Dyn().Assign(u"Width", qint64(1000));
    tools.Editor = canvas;
    canvas->SetItem(page, nullptr, false);
  }
  // `tool` added to the palette, so that it reaches the shown page.
  template <class Tool, class... Args>
  Tool& Add(Args&&... args) {
    // The reference is taken before the move, since `tool` is null afterwards. The object itself
    // stays where it is on the heap, so the reference holds for as long as the palette keeps the
    // entry.
    auto tool = std::make_unique<Tool>(std::forward<Args>(args)...);
    Tool& ref = *tool;
    tools.AddTool(std::move(tool));
    return ref;
  }
  // Builds a template with a record and an id of its own and hands it to the project, which owns
  // it from then on.
  claPageArea& AddTemplate(qint64 width, qint64 height, const QString& name) {
    auto t = std::make_unique<claPageArea>(&project, std::make_unique<claDynamicVariables>(&project), project.GetId(),
                                           name);
    t->Dyn().Assign(u"Width", width);
    t->Dyn().Assign(u"Height", height);
    t->Dyn().Assign(u"Name", name);
    // Slot 0 of the list stays empty, so the first template lands at index 1.
    if (project.TemplateArea.empty()) project.TemplateArea.resize(1);
    project.TemplateArea.push_back(std::move(t));
    // The reference is to the area and not to its slot in the vector, so templates added later do
    // not invalidate it.
    return *project.TemplateArea.back();
  }
  claTools tools;
};
}  // namespace

// The longer side is brought down to 68 and the other follows, with fractions cut off: 300 x 900
// gives 300 * 68 / 900 = 22.67, so 22. A side that would vanish is kept at 1, as 1000 x 1 shows.
// Sizes that already fit are not enlarged, and a width of 0 stays 0.
TEST(claToolEntries, TemplateThumbnailsFitIn68Squares) {
  struct Case {
    qint64 w, h;
    QSize expected;
  } const cases[] = {{1000, 400, {68, 27}}, {300, 900, {22, 68}}, {68, 1000, {4, 68}},
                     {1000, 1, {68, 1}},    {60, 40, {60, 40}},   {0, 40, {0, 40}}};
  for (const Case& c : cases) EXPECT_EQ(claToolPageArea::ThumbnailSize(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(claToolEntries, ATemplateEntryShowsItsTemplateAndDrawsItAgainOnlyWhenItChanged) {
  EntryFixture f;
  claPageArea& t = f.AddTemplate(1000, 400, QStringLiteral("Header"));
  // The count belongs to the class and goes on across tests, so only differences from this
  // starting value mean anything.
  const qint64 renders = claToolPageArea::TemplateRenderCount();
  auto& entry = f.Add<claToolPageArea>(&t);
  // Items or margins reaching below the template's "Height" make it taller, never shorter.
  const qint64 height = std::max<qint64>(400, t.GetAreaHeight());
  EXPECT_EQ(entry.HelpTag, QStringLiteral("Header"));
  EXPECT_EQ(entry.Width, 1000);
  EXPECT_EQ(entry.Height, height);
  EXPECT_EQ(entry.DragPic.size(), QSize(1000, int(height)));
  EXPECT_EQ(entry.Icon.size(), claToolPageArea::ThumbnailSize(1000, height));
  // One drawing of the template serves both the drag picture and the icon.
  EXPECT_EQ(claToolPageArea::TemplateRenderCount(), renders + 1);

  // A rebuilt palette reuses the picture of an unchanged template, and draws a changed one anew.
  claToolPageArea again(&t);
  EXPECT_EQ(claToolPageArea::TemplateRenderCount(), renders + 1);
  EXPECT_EQ(again.Icon, entry.Icon);
  // Only entries built from here on see the new height. `entry` keeps the size it took when it was
  // built, which is why its drop size further down is still compared with `height` and not with
  // 300.
  t.Dyn().Assign(u"Height", qint64(300));
  claToolPageArea changed(&t);
  EXPECT_EQ(claToolPageArea::TemplateRenderCount(), renders + 2);
  EXPECT_EQ(changed.Height, std::max<qint64>(300, t.GetAreaHeight()));

  // The size is the template's, whatever the page; the area names the template and nothing more.
  std::any made = entry.MakeObject();
  claPageArea* area = ParkedArea(made);
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(area->Dyn().GetInt(u"TemplateArea"), t.Dyn().GetInt(u"Id"));
  EXPECT_EQ(area->Project(), nullptr);
  // The template got its id from the project, but the area made from it has none: 0 stands for an
  // area that is not part of a project.
  EXPECT_EQ(area->Dyn().GetInt(u"Id"), 0);
  claToolDrag drag = entry.PrepareDrag(QPoint(500, 300));
  EXPECT_EQ(claDragItemStore::DropSize(*drag.data), QSize(1000, int(height)));
  // PrepareDrag leaves its object in the host's store, which outlives this fixture. Ending the
  // drag keeps it from reaching into the next test.
  Host().DragItem().DragEnded();
}

// The thumbnail size for this template is 0 wide, and an image with a zero side is a null image,
// hence no icon. The drag picture has its width raised to 1 instead, so it is still a real image.
TEST(claToolEntries, AnEmptyWidthTemplateDragsAOnePixelPictureAndHasNoIcon) {
  EntryFixture f;
  claPageArea& t = f.AddTemplate(0, 40, QStringLiteral("Thin"));
  claToolPageArea entry(&t);
  EXPECT_EQ(entry.DragPic.size(), QSize(1, int(std::max<qint64>(40, t.GetAreaHeight()))));
  EXPECT_TRUE(entry.Icon.isNull());
}

TEST(claToolEntries, AreaEntriesTakeThePageWidthAndAWhitePictureWithTheirMarker) {
  EntryFixture f;
  struct Case {
    std::function<claToolPageArea&(EntryFixture&)> add;
    const char* caption;
    std::vector<const char16_t*> keys;
  };
  // The lambdas spell out their reference return type. Left to deduction they would return an
  // object by value and not the entry the palette holds. The first case passes no template, which
  // gives the plain empty area.
  const Case cases[] = {
      {[](EntryFixture& e) -> claToolPageArea& { return e.Add<claToolPageArea>(nullptr); }, "AreaToolPageArea", {}},
      {[](EntryFixture& e) -> claToolPageArea& { return e.Add<claToolPageAreaMultiSpace>(); },
       "MultiSpaceToolMultiSpace", {u"MultiSpace"}},
      {[](EntryFixture& e) -> claToolPageArea& { return e.Add<claToolPageAreaBlog>(); }, "BlogToolBlog", {u"Blog"}},
      {[](EntryFixture& e) -> claToolPageArea& { return e.Add<claToolPageAreaNewsletter>(); }, "BlogToolNewsletter",
       {u"Blog", u"BlogHasNewsletter"}},
      {[](EntryFixture& e) -> claToolPageArea& { return e.Add<claToolPageAreaGuestbook>(); }, "GuestbookToolGuestbook",
       {u"Guestbook"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    claToolPageArea& entry = c.add(f);
    EXPECT_EQ(entry.HelpTag, T(c.caption));
    EXPECT_FALSE(entry.Icon.isNull());
    EXPECT_EQ(entry.Width, 100);  // until the first drag
    // The page's width is taken over during this call, so the size has to be read after it.
    claToolDrag drag = entry.PrepareDrag(QPoint(600, 300));
    EXPECT_EQ(entry.Width, 1000);
    EXPECT_EQ(entry.Height, 500);
    // The rectangle is centred on the given point: 600 - 1000 / 2 = 100 and 300 - 500 / 2 = 50.
    EXPECT_EQ(drag.rect, QRect(100, 50, 1000, 500));
    ASSERT_EQ(drag.picture.size(), QSize(1000, 500));
    // A pixel near the corner lies clear of the middle marker and of the side arrows, so it shows
    // the bare background.
    EXPECT_EQ(drag.picture.pixelColor(2, 2), QColor(Qt::white));
    // The kind's marker sits in the middle (the empty area has none), or the arrows at the sides.
    const bool marked = !c.keys.empty() && QString::fromUtf16(c.keys[0]) != u"MultiSpace";
    // (500, 250) is the centre of the 1000 x 500 picture. The multi-space area counts as unmarked
    // here because its arrows leave the centre white.
    EXPECT_EQ(drag.picture.pixelColor(500, 250) != QColor(Qt::white), marked);
    // The drag carries only a key; the area itself waits in the host's store. `object` has to stay
    // in scope while `area` is used.
    const std::any object = Host().DragItem().GetItem(drag.key);
    const claPageArea* area = ParkedArea(object);
    ASSERT_NE(area, nullptr);
    for (const char16_t* key : {u"MultiSpace", u"Blog", u"BlogHasNewsletter", u"Guestbook"}) {
      const bool expected = std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end();
      EXPECT_EQ(area->Dyn().GetBool(key), expected) << QString::fromUtf16(key).toStdString();
    }
    // Holds for the plain entry too: built without a template, it makes an area that refers to
    // none.
    EXPECT_EQ(area->Dyn().GetInt(u"TemplateArea"), 0);
    Host().DragItem().DragEnded();
  }
}

// Scans one row of the drag picture from the left arrow's edge to a little past its expected end.
// Ink must appear inside the expected width and none after it, so an arrow drawn at full size in a
// double resolution project is caught by `beyond`.
TEST(claToolEntries, MultiSpaceArrowsAreHalfSizeForDoubleResolutionProjects) {
  for (bool retina : {false, true}) {
    EntryFixture f;
    f.project.Dyn().Assign(u"Retina", retina);
    auto& entry = f.Add<claToolPageAreaMultiSpace>();
    claToolDrag drag = entry.PrepareDrag(QPoint(500, 250));
    const QImage back = claPageArea::picMultiSpaceBack();
    // Divides the arrow's pixel width. For a picture 40 pixels wide, `right` would be 10 + 40 + 2
    // = 52 in a normal project and 10 + 20 + 2 = 32 in a double resolution one; the 2 is slack for
    // the edge.
    const double s = retina ? 2.0 : 1.0;
    // The arrow's box starts 10 in from the left edge and is centred vertically.
    const int right = int(10 + back.width() / s) + 2;
    bool inked = false, beyond = false;
    // The row at 250 runs through the middle of the 500 high picture, where the vertically centred
    // arrow lies. The scan goes on for 20 pixels past the limit, and the width check keeps it
    // inside the image.
    for (int x = 10; x < right + 20 && x < drag.picture.width(); ++x) {
      const bool ink = drag.picture.pixelColor(x, 250) != QColor(Qt::white);
      if (ink && x < right) inked = true;
      if (ink && x >= right) beyond = true;
    }
    EXPECT_TRUE(inked) << retina;
    EXPECT_FALSE(beyond) << retina;
    Host().DragItem().DragEnded();
  }
}

TEST(claToolEntries, ItemEntriesHaveTheirSizesAndPictureEntriesKeepTheAspect) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  std::vector<std::unique_ptr<claTool>> tools = claToolItem::AreaTools();
  // Has to stop the test on failure, because the loop below uses the position in this list as the
  // index into both tables. A new or moved entry needs its row moved in each of them.
  ASSERT_EQ(tools.size(), 20u);
  const QSize sizes[] = {{200, 200}, {560, 315}, {200, 200}, {200, 360}, {140, 40}, {200, 200}, {424, 30},
                         {380, 250}, {400, 340}, {400, 260}, {81, 27},   {600, 150}, {200, 200}, {200, 200},
                         {300, 28},  {100, 100}, {136, 26},  {50, 50},   {200, 200}, {140, 50}};
  // The kind of item each entry makes: the newsletter is a form of the newsletter type.
  const char* const types[] = {"Picture", "Media",   "Shape",  "Menu", "Button", "LinkShape", "SocialMarketing",
                               "Gallery", "Form",    "Form",   "Counter", "Path", "Frame",   "Code",
                               "Search",  "Animation", "Product", "Cart", "3d"};
  for (size_t i = 0; i < tools.size(); ++i) {
    // The cast is unchecked, so it relies on AreaTools returning nothing but item entries.
    auto& tool = static_cast<claToolItem&>(*tools[i]);
    SCOPED_TRACE(tool.HelpTag.toStdString());
    EXPECT_EQ(QSize(int(tool.Width), int(tool.Height)), sizes[i]);
    EXPECT_FALSE(tool.Icon.isNull());
    EXPECT_FALSE(tool.HelpTag.isEmpty());
    // `types` has 19 rows against 20 sizes, so leaving the loop body here also keeps types[19]
    // from being read.
    if (i == 19) continue;  // the badge: below
    std::any made = tool.MakeObject();
    claPageItem* item = ParkedItem(made);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Type(), QString::fromLatin1(types[i]));
    // Both entries make an item of the kind "Form"; only the record's "Type" tells them apart,
    // with 2 for the newsletter at index 9.
    if (i == 8 || i == 9) EXPECT_EQ(item->Dyn().GetInt(u"Type") == 2, i == 9) << "form or newsletter";
    EXPECT_EQ(item->Base(), nullptr);
    EXPECT_EQ(item->Dyn().GetInt(u"Id"), 0);
    // Only the first two entries, the picture and the media item, keep their proportions.
    EXPECT_EQ(item->Dyn().GetBool(u"KeepAspectRatio"), i < 2);
    // Making the object gives these entries no drag picture, unlike the badge, which has its
    // picture after MakeObject.
    EXPECT_TRUE(tool.DragPic.isNull());
  }
}

TEST(claToolEntries, TheBadgeIsAPictureLinkingToTheMakerAndItsMediaIsAddedOnce) {
  claToolItemSolvantoBadge badge;
  // This media list belongs to the host and not to the test, so the badge's id and the number of
  // media are compared with each other and never with fixed values.
  claMedia& media = Host().DragItem().Media();
  std::any first = badge.MakeObject();
  claPageItem* item = ParkedItem(first);
  ASSERT_NE(item, nullptr);
  const claDynamicVariables& d = item->Dyn();
  EXPECT_EQ(item->Type(), QStringLiteral("Picture"));
  EXPECT_TRUE(d.GetBool(u"KeepAspectRatio"));
  EXPECT_TRUE(d.GetBool(u"HasPicture"));
  EXPECT_FALSE(d.GetBool(u"CalculatePicture"));
  EXPECT_TRUE(d.GetBool(u"UsePictureAsLink"));
  EXPECT_EQ(d.GetInt(u"OrginalWidth"), 140);
  EXPECT_EQ(d.GetInt(u"OrginalHeight"), 50);
  // The link is a single string of parts separated by tabs, with the address as the last one.
  EXPECT_EQ(d.GetString(u"Link"), QStringLiteral("3\t1\t") + claToolItemSolvantoBadge::LinkAddress);
  const qint64 id = d.GetInt(u"FileId");
  EXPECT_EQ(media.GetName(id), QStringLiteral("solvantoBadge.svg"));
  EXPECT_EQ(media.GetComment(id, 0, false), T("SolvantoLinkText"));
  EXPECT_EQ(badge.DragPic.size(), QSize(140, 50));
  // Counted after the first badge, so it makes no difference whether an earlier test had already
  // added the file. The second badge must find the same id and leave the count alone.
  const qsizetype count = media.Count();
  std::any second = badge.MakeObject();
  EXPECT_EQ(ParkedItem(second)->Dyn().GetInt(u"FileId"), id);
  EXPECT_EQ(media.Count(), count);
}

TEST(claToolEntries, TheBadgeFailsWithAnIOErrorWhenItsFileIsMissing) {
  QTemporaryDir empty;
  // The data folder is shared by the whole program, so the old one is kept and put back below.
  const QDir previous = Host().DataFolder();
  Host().SetDataFolder(QDir(empty.path()));
  claToolItemSolvantoBadge badge;
  const qsizetype count = Host().DragItem().Media().Count();
  const qsizetype parked = Host().DragItem().Count();
  EXPECT_THROW(badge.PrepareDrag(QPoint()), claIOException);
  // Restored before any other check. EXPECT_THROW does not leave the test when it fails, so this
  // line is reached whatever PrepareDrag does.
  Host().SetDataFolder(previous);
  // A failed drag leaves nothing behind: no media entry, no parked object and no drag picture.
  EXPECT_EQ(Host().DragItem().Media().Count(), count);
  EXPECT_EQ(Host().DragItem().Count(), parked);
  EXPECT_TRUE(badge.DragPic.isNull());
}

TEST(claToolEntries, TheNewsletterPresetHasFourRequiredFieldsInThreeRows) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  std::unique_ptr<claItemForm> form = claPageItem::New<claItemForm>(nullptr, nullptr, 0);
  // Starts from another type, so that the 2 expected below can only come from SetDefaultElements.
  form->Dyn().Assign(u"Type", qint64(0));
  form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr));  // kept, the four follow
  claToolItemNewsletter::SetDefaultElements(*form);
  const claDynamicVariables& record = form->Dyn();
  EXPECT_EQ(record.GetInt(u"Type"), 2);
  EXPECT_EQ(record.GetString(u"SendButtonCaption"), T("FormDefaultSendButtonCaptionNewsletter"));
  EXPECT_EQ(record.GetString(u"SendPageSentMessage"), T("FormDefaultSendPageSentMessageNewsletter"));
  EXPECT_EQ(record.GetString(u"PrivacyOptInText"), T("FormDefaultPrivacyOptInTextNewsletter"));
  const auto& elements = form->Element;
  // One empty slot at index 0, the element appended above at 1, and the four preset fields at 2 to
  // 5. The empty slot is why loops over the elements begin at 1.
  ASSERT_EQ(elements.size(), 6u);
  EXPECT_EQ(elements[0], nullptr);
  // The widths make the three rows. The salutation's 51 leaves no room for the 50 that follows, as
  // 51 + 50 = 101 goes over 100. The two names fill a row with 50 + 50, and the email takes one
  // alone.
  struct Row {
    const char* kind;
    const char* name;
    qint64 width;
  } const rows[] = {{"Select", "FormDefaultSalutationName", 51},
                    {"Text", "FormDefaultFirstnameName", 50},
                    {"Text", "FormDefaultLastnameName", 50},
                    {"Text", "FormDefaultEmailName", 100}};
  for (int i = 0; i < 4; ++i) {
    const claFormElement& e = *elements[size_t(i + 2)];
    EXPECT_EQ(e.ElementType, QString::fromLatin1(rows[i].kind)) << i;
    EXPECT_EQ(e.Record().GetString(u"Name"), T(rows[i].name)) << i;
    EXPECT_TRUE(e.Record().GetBool(u"Required")) << i;
    EXPECT_EQ(e.Record().GetInt(u"Width"), rows[i].width) << i;
    EXPECT_FALSE(e.Record().GetBool(u"ShowDisplayName")) << i;
    EXPECT_EQ(e.Parent, form.get()) << i;
  }
  // The language file parts the choices with line feeds while the record keeps them with carriage
  // returns. The number of choices must survive that change, with no line feed left over.
  const claDynamicVariables& salutation = elements[2]->Record();
  EXPECT_EQ(salutation.GetInt(u"Kind"), 1);
  EXPECT_EQ(salutation.GetString(u"Options").split(u'\r').size(),
            T("FormDefaultSalutationOptions").split(u'\n').size());
  EXPECT_FALSE(salutation.GetString(u"Options").contains(u'\n'));
  EXPECT_TRUE(elements[3]->Record().GetBool(u"DeactivateAutocorrect"));
  EXPECT_EQ(elements[3]->Record().GetInt(u"Type"), 0);
  EXPECT_FALSE(elements[5]->Record().GetBool(u"DeactivateAutocorrect"));
  EXPECT_EQ(elements[5]->Record().GetInt(u"Type"), 1);

  // The list goes into the form's record and comes back field by field.
  form->SaveContent();
  // Five kinds for six slots: the empty slot 0 is not written, and LoadContent puts it back, so
  // the loaded list has six again.
  EXPECT_EQ(record.GetString(u"ElementTypes"), QStringLiteral("Text Select Text Text Text"));
  // The new form gets a copy of the record, so what it loads comes from the saved data and not
  // from the elements still held by `form`.
  std::unique_ptr<claItemForm> loaded = claPageItem::New<claItemForm>(nullptr, record.Duplicate(nullptr), 0);
  loaded->LoadContent();
  ASSERT_EQ(loaded->Element.size(), 6u);
  for (size_t i = 1; i < loaded->Element.size(); ++i) {
    EXPECT_EQ(loaded->Element[i]->ElementType, elements[i]->ElementType) << i;
    EXPECT_EQ(loaded->Element[i]->Record().GetString(u"Name"), elements[i]->Record().GetString(u"Name")) << i;
    EXPECT_EQ(loaded->Element[i]->Record().GetInt(u"Width"), elements[i]->Record().GetInt(u"Width")) << i;
  }
}

// A carriage return with a line feed counts as one line end. Replacing just the line feed in
// "a\r\nb\nc" would leave two returns after the a and give 4 parts instead of 3. An empty text
// still gives 1, as splitting an empty string yields one empty part.
TEST(claToolEntries, OptionTextsSplitAtEveryLineEnd) {
  const struct {
    QString text;
    int lines;
  } cases[] = {{QStringLiteral("a\t1\t1\nb\t2\t0"), 2}, {QStringLiteral("one"), 1}, {QString(), 1},
               {QStringLiteral("a\r\nb\nc"), 3}};
  for (const auto& c : cases) {
    const QString lines = claFormElementSelect::OptionLines(c.text);
    EXPECT_FALSE(lines.contains(u'\n')) << c.text.toStdString();
    EXPECT_EQ(lines.split(u'\r').size(), c.lines) << c.text.toStdString();
  }
}

TEST(claToolEntries, TheFormEntryMakesAFormWithNameEmailAndMessage) {
  Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
  claToolItemForm entry;
  EXPECT_EQ(entry.Width, 400);
  EXPECT_EQ(entry.Height, 340);
  EXPECT_EQ(entry.HelpTag, T("FormToolForm"));
  const std::any object = entry.MakeObject();
  claPageItem* form = ParkedItem(object);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Type(), QStringLiteral("Form"));
  auto* made = dynamic_cast<claItemForm*>(form);
  ASSERT_NE(made, nullptr);
  // Reads the fields back from a copy of the record without calling SaveContent first, which shows
  // that MakeObject has already written them there.
  std::unique_ptr<claItemForm> reread = claPageItem::New<claItemForm>(nullptr, form->Dyn().Duplicate(nullptr), 0);
  reread->LoadContent();
  const auto& fields = reread->Element;
  // The empty slot 0 and the three fields.
  ASSERT_EQ(fields.size(), 4u);
  ASSERT_EQ(made->Element.size(), 4u) << "the form holds its elements, and its record the same list";
  struct Row {
    const char* kind;
    const char* name;
    const char* label;
    qint64 type;  // -1: a kind without input types
  } const rows[] = {{"Text", "FormPropertyDefaultNameName", "FormPropertyDefaultDisplayNameName", 0},
                    {"Text", "FormPropertyDefaultNameEmail", "FormPropertyDefaultDisplayNameEmail", 1},
                    {"Textarea", "FormPropertyDefaultNameMessage", "FormPropertyDefaultDisplayNameMessage", -1}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const claFormElement& e = *fields[size_t(i + 1)];
    EXPECT_EQ(e.ElementType, QString::fromLatin1(rows[i].kind));
    EXPECT_EQ(e.Record().GetString(u"Name"), T(rows[i].name));
    // Without this, a text absent from the language file could make both sides of the comparison
    // above empty and let it pass.
    EXPECT_FALSE(T(rows[i].name).isEmpty());
    EXPECT_EQ(e.Record().GetString(u"DisplayName"), T(rows[i].label));
    EXPECT_TRUE(e.Record().GetBool(u"Required"));
    EXPECT_EQ(e.Record().GetInt(u"Width"), 100);
    // The message field has no row value to compare, so its "Type" is left unchecked.
    if (rows[i].type >= 0) EXPECT_EQ(e.Record().GetInt(u"Type"), rows[i].type);
  }
  EXPECT_EQ(fields[3]->Record().GetInt(u"Height"), 100);
  EXPECT_EQ(fields[3]->Record().GetInt(u"MaxLength"), 200);
  EXPECT_EQ(form->Dyn().GetString(u"SendButtonCaption"), T("FormPropertyDefaultSendButtonCaption"))
      << "the form's own texts stay the form's defaults";
  EXPECT_TRUE(made->IsDefaultContent());
}

namespace {
// A form record as a design file holds it, written under the language folder `language`.
struct DesignForm {
  std::unique_ptr<claItemForm> form = claPageItem::New<claItemForm>(nullptr, nullptr, 0);
  // Bound to the record inside `form`, so it has to be declared after it: members are initialised
  // in the order of their declaration.
  claDynamicVariables& record = form->Dyn();

  DesignForm(const char* language, bool newsletter) {
    // Comes before the preset is made, because the field names and texts are taken from the
    // language loaded at that moment. The language stays switched after the constructor, so a test
    // sets the one it needs next.
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    record.Assign(u"Type", qint64(0));
    if (newsletter)
      claToolItemNewsletter::SetDefaultElements(*form);
    else
      claToolItemForm::SetDefaultElements(*form);
  }
  // Counts from 1, since slot 0 holds no element. In the newsletter preset 1 is the salutation, 2
  // the first name, 3 the last name and 4 the email.
  claDynamicVariables& Field(size_t i) { return form->Element[i]->Record(); }
  // Writes a list of one item: the count, the name of its kind, then its record. SaveContent goes
  // first, as changes made through Field or to the element list reach the bytes only by way of the
  // record.
  QByteArray Stream() {
    form->SaveContent();
    QByteArray bytes;
    claBinaryStream s(&bytes);
    s.WriteInt32(1);
    s.WritePString(QByteArray("Form"));
    record.Save(s, false);
    s.Close();
    return bytes;
  }
};
}  // namespace

// Each case writes a form under one language, may alter it, and reads it back with English loaded.
// A renewed form must equal a preset freshly made in English; any other must come back with its
// stored values untouched.
TEST(claToolEntries, AFormOfADesignTakesTheCurrentLanguageOnlyWhileItsFieldsAndTextsAreThePresets) {
  PageFixture f;
  claPageArea& area = f.AddArea(800, 600);
  struct Case {
    const char* name;
    const char* language;  // of the program that wrote the design
    bool newsletter;
    std::function<void(DesignForm&)> change;
    bool design;
    bool renewed;
  } const cases[] = {
      {"German newsletter preset", "02 de", true, nullptr, true, true},
      {"English newsletter preset", "01 en", true, nullptr, true, true},
      {"German form preset", "02 de", false, nullptr, true, true},
      {"the same opened as a document", "02 de", true, nullptr, false, false},
      {"names in other letter case, German and English mixed", "02 de", true,
       [](DesignForm& d) {
         d.Field(1).Assign(u"Name", QStringLiteral("Salutation"));
         d.Field(3).Assign(u"Name", QStringLiteral("LASTNAME"));
       },
       true, true},
      {"a label the user wrote", "02 de", true,
       [](DesignForm& d) { d.Field(2).Assign(u"DisplayName", QStringLiteral("Ihr Vorname")); }, true, false},
      {"a message label the user wrote", "01 en", false,
       [](DesignForm& d) { d.Field(3).Assign(u"DisplayName", QStringLiteral("Your question")); }, true, false},
      {"salutation choices the user wrote", "01 en", true,
       [](DesignForm& d) { d.Field(1).Assign(u"Options", QStringLiteral("\tPlease choose\t1\rDr\tDr\t0")); }, true,
       false},
      {"a send button caption the user wrote", "01 en", true,
       [](DesignForm& d) { d.record.Assign(u"SendButtonCaption", QStringLiteral("Count me in")); }, true, false},
      {"a renamed field", "01 en", true, [](DesignForm& d) { d.Field(4).Assign(u"Name", QStringLiteral("mail")); },
       true, false},
      {"a fifth field", "01 en", true,
       [](DesignForm& d) { d.form->Append(claFormElement::Create(QStringLiteral("Text"), nullptr, nullptr)); },
       true, false},
      {"a custom form", "01 en", false, [](DesignForm& d) { d.record.Assign(u"Type", qint64(1)); }, true, false},
      {"no fields at all", "01 en", false, [](DesignForm& d) { d.form->ClearElements(); }, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DesignForm design(c.language, c.newsletter);
    // Cases without a change hold an empty function, and calling that would throw.
    if (c.change) c.change(design);
    // Taken before the language is switched, so the bytes hold the preset as the writing program
    // had it.
    const QByteArray bytes = design.Stream();
    const claDynamicVariables& written = design.record;

    // The program opening it runs in English.
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
    claBinaryStream in(bytes);
    auto items = area.Space[0]->LoadItems(in, c.design);
    // The one item read is at index 1; slot 0 is empty here too.
    ASSERT_EQ(items.size(), 2u);
    const claDynamicVariables& read = items[1]->Dyn();
    auto* readForm = dynamic_cast<claItemForm*>(items[1].get());
    ASSERT_NE(readForm, nullptr);
    const auto& fields = readForm->Element;
    if (!c.renewed) {
      // Compares stored values as bytes. A key absent from both records gives the same empty value
      // on each side and so counts as equal.
      for (const char16_t* key : {u"Type", u"ElementTypes", u"ElementData", u"SendButtonCaption",
                                  u"SendPageSentMessage", u"PrivacyOptInText"})
        EXPECT_EQ(read.Lookup(key, claValue()).ToBytes(), written.Lookup(key, claValue()).ToBytes())
            << QString::fromUtf16(key).toStdString();
      continue;
    }
    EXPECT_EQ(read.GetInt(u"Type"), written.GetInt(u"Type"));
    // Built while English is loaded, so it holds the texts a renewed form should now carry,
    // whatever language wrote the design.
    std::unique_ptr<claItemForm> expectedForm = claPageItem::New<claItemForm>(nullptr, nullptr, 0);
    if (c.newsletter)
      claToolItemNewsletter::SetDefaultElements(*expectedForm);
    else
      claToolItemForm::SetDefaultElements(*expectedForm);
    const auto& expected = expectedForm->Element;
    ASSERT_EQ(fields.size(), expected.size());
    for (size_t i = 1; i < fields.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fields[i]->ElementType, expected[i]->ElementType);
      for (const char16_t* key : {u"Name", u"DisplayName", u"Required", u"Width", u"Options"})
        EXPECT_EQ(fields[i]->Record().Lookup(key, claValue()).ToBytes(), expected[i]->Record().Lookup(key, claValue()).ToBytes())
            << QString::fromUtf16(key).toStdString();
    }
    // Only the newsletter preset sets texts on the form itself, so the plain form has none to
    // compare here.
    if (c.newsletter) {
      EXPECT_EQ(read.GetString(u"SendButtonCaption"), T("FormDefaultSendButtonCaptionNewsletter"));
      EXPECT_EQ(read.GetString(u"PrivacyOptInText"), T("FormDefaultPrivacyOptInTextNewsletter"));
    }
    // Checks one label straight against the language file, so the case does not rest only on two
    // runs of the same preset code agreeing.
    EXPECT_EQ(fields[1]->Record().GetString(u"DisplayName"),
              T(c.newsletter ? "FormDefaultSalutationDisplayName" : "FormPropertyDefaultDisplayNameName"));
  }
}
