// The form item: its settings, the element list in its record (and in files, copies and the undo
// journal), the conversion of old lists, drawing and layout, the pointer, drags and drops, edit
// mode and the Edit commands, and the rows of its panels.
#include "GoldenPicture.h"
#include "RecordingCanvasView.h"
#include "claTestUserInterface.h"

#include "Multilingual.h"
#include "claBinaryStream.h"
#include "claClipboard.h"
#include "claContextMenu.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claException.h"
#include "claFont.h"
#include "claFormElement.h"
#include "claFormElementSelect.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claPropertySections.h"
#include "claRecaptchaUpdateWarning.h"
#include "claToolItem.h"
#include "claToolItemFormElement.h"
#include "claTools.h"
#include "claUndoManager.h"
#include "claUsedMedia.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// The lookup happens on each call, so the text follows the language loaded at that moment. The
// design test relies on this when it switches from German to English between two calls.
QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// A canvas that also hands the click data of a contextual-menu command to the model.
class FormCanvas : public RecordingCanvasView {
 public:
  // An invalid value stands for a command from the menu bar; a number is the 1-based position of
  // the element under the contextual menu. The Edit commands test sets both kinds.
  QVariant clickData;
  // Drags are collected here instead of being run, so no test waits for a real pointer. The canvas
  // keeps owning the data, and a test passes the same object on to the enter, over and drop calls.
  std::vector<std::unique_ptr<QMimeData>> drags;
  QPoint dropPoint;
  QVariant MenuClickData() const override { return clickData; }
  void RunItemDrag(std::unique_ptr<QMimeData> data) override { drags.push_back(std::move(data)); }
  QPoint DropPoint() const override { return dropPoint; }
};

// Every test starts with one project holding one page, one area and one empty form. The raw
// pointers below only borrow: the project owns the page, the page the area, and the area the form.
// After the area's item list is cleared, `form` must not be used.
class FormTest : public ::testing::Test {
 protected:
  FormCanvas canvas;
  // The project is given the canvas's address, so the canvas has to be declared first. Members are
  // destroyed in reverse order, which lets the canvas outlive the project.
  claProject project{&canvas};
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  claItemForm* form = nullptr;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    area = page->Area.back().get();
    form = AddForm(10);
    canvas.page = page;
    canvas.area = area;
  }
  void TearDown() override {
    // The clipboard and the drag store belong to the host, not to the fixture, so anything left in
    // them would be visible to the next test.
    Host().ClipBoard().Clear();
    Host().DragItem().DragEnded();
  }

  // Hands the new form to the area and returns a borrowed pointer, taken before the move because
  // `made` is empty afterwards. Tests that call this again get a further form in the same area,
  // while `form` stays the first one.
  claItemForm* AddForm(qint64 id) {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, id);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Height", qint64(300));
    claItemForm* raw = made.get();
    area->Item().push_back(std::move(made));
    return raw;
  }
  // Appends an element at the end of the list. The width is a percentage of the content width: 50
  // in a box 400 wide comes out as 192, half of what is left after a gap of 15. A null name keeps
  // whatever name the kind starts with, while an empty string really stores an empty name.
  claFormElement& Add(const char* kind, const char* name = nullptr, qint64 width = 100) {
    claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, &project));
    if (name) e->Record().Assign(u"Name", QString::fromLatin1(name));
    e->Record().Assign(u"Width", width);
    return *e;
  }
  // Slot 0 of the element list is a null placeholder, so the loop starts at 1. Positions in these
  // tests are 1-based throughout, and Count() is one less than the vector's size.
  QStringList Names(const claItemForm& f) const {
    QStringList names;
    for (size_t i = 1; i < f.Element.size(); ++i) names << f.Element[i]->Record().GetString(u"Name");
    return names;
  }
  // Lays the form out with its content box at (left, top), `width` wide, into a scratch picture.
  void Layout(qint64 left, qint64 top, qint64 width) {
    // The content box is set by hand because the pointer and drop tests compare against these
    // exact coordinates. The picture itself is thrown away; what remains are the DrawX, DrawY,
    // DrawWidth and DrawHeight values the drawing leaves in the elements.
    form->DrawContentX = left;
    form->DrawContentY = top;
    form->DrawContentWidth = width;
    QImage image(int(left + width + 50), 2000, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    claGraphics g(painter, 1.0);
    form->CallUpdate(g, left, top, width, 1000, false);
  }
  void Edit() {
    // The area has to name the form as its selected item before editing starts. The leading null
    // is again the unused slot 0.
    area->Selected = {nullptr, form};
    // The point lies far outside the form, so entering edit mode this way hits no element. A
    // failed assertion here returns from this helper only; the calling test runs on.
    ASSERT_TRUE(form->CallEditActivate(-32000, -32000));
  }
};

// A form record reduced to its list, for comparing states.
QByteArray ListOf(const claItemForm& f) {
  // Both keys are taken together, so a change to either the kinds or the records makes two states
  // unequal.
  return f.Dyn().Value(u"ElementTypes").ToBytes() + '|' + f.Dyn().Value(u"ElementData").ToBytes();
}
}  // namespace

TEST_F(FormTest, ANewFormHasItsSettingsAndAnEmptyList) {
  const claDynamicVariables& d = form->Dyn();
  EXPECT_EQ(form->Type(), QStringLiteral("Form"));
  // The numbers are written as qint64 and the texts as QString, so that each expected value has
  // the type the record stores. The comparison below works on their byte forms.
  const std::pair<const char16_t*, claValue> expected[] = {
      {u"Type", qint64(0)},          {u"Method", QStringLiteral("Post")},  {u"ReplyEmail", QStringLiteral("email")},
      {u"MarginHorizontal", qint64(15)}, {u"MarginVertical", qint64(15)}, {u"DeleteFilesAfterDays", qint64(30)},
      {u"HasSendButton", true},      {u"HasPrivacyOptIn", true},           {u"HasSendButtonPicture", false},
      {u"ButtonWidth", qint64(150)}, {u"ButtonHeight", qint64(35)},        {u"ButtonBorderArc", qint64(3)},
      {u"ButtonBorderWidth", qint64(1)}, {u"HoverChangeFont", true},       {u"ActiveChangeFont", true},
      {u"UseCaptcha", false},        {u"FieldBorderWidth", qint64(1)},     {u"FieldPaddingLeft", qint64(5)},
      {u"Email", QString()},         {u"SmtpPassword", QString()},         {u"FormElementIdCounter", qint64(0)},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(d.Value(key).ToBytes(), value.ToBytes()) << QString::fromUtf16(key).toStdString();
  EXPECT_EQ(d.GetString(u"SendButtonCaption"), T("FormPropertyDefaultSendButtonCaption"));
  EXPECT_EQ(d.GetString(u"PrivacyOptInText"), T("FormDefaultOptInDescription"));
  EXPECT_EQ(form->Element.size(), 1u);
  EXPECT_EQ(form->Element[0], nullptr);
  // These are the keys a design file must not carry with their contents. Only the marking is
  // checked here; the file test at the end writes a design and reads the emptied values back.
  for (const char16_t* secret : {u"Email", u"SmtpServer", u"SmtpUser", u"SmtpPassword", u"ReCaptchaPrivateKey"})
    EXPECT_TRUE(d.IsDesignValueCritical(secret)) << "a design stores it empty: " << QString::fromUtf16(secret).toStdString();
  // The counter lives in the form's record and is raised before it is returned: it starts at 0,
  // the first id is 1, and after three calls the record holds 3.
  EXPECT_EQ(form->GetNewFormElementId(), 1);
  EXPECT_EQ(form->GetNewFormElementId(), 2);
  EXPECT_EQ(form->GetNewFormElementId(), 3);
  EXPECT_EQ(d.GetInt(u"FormElementIdCounter"), 3);
}

// A note or an option holding the separator's own text would split the list and shift every
// later element onto the wrong record.
TEST_F(FormTest, TheListComesBackRecordByRecordWhateverTheTextsHold) {
  // The text is put in the middle of a value, after a blank just as the writer puts it between
  // records, and between the tabs of an option. A reader that searched for the separator instead
  // of following each record's own length would cut the list at any of these places.
  const QString separator = QStringLiteral("\r#!DELEMITER!#\r");
  Add("Text", "first").Record().Assign(u"Value", QString(QStringLiteral("a") + separator + "b"));
  Add("Note", "note").Record().Assign(u"Text", QString(QStringLiteral(" ") + separator));
  Add("Select", "choice").Record().Assign(u"Options", QString(QStringLiteral("x\t") + separator + "\t1"));
  Add("Checkbox", "last");
  // SaveContent writes the live elements into the two keys ElementTypes and ElementData. The
  // checks below read the record, not the elements.
  form->SaveContent();
  const claDynamicVariables& d = form->Dyn();
  EXPECT_EQ(d.GetString(u"ElementTypes"), QStringLiteral("Text Note Select Checkbox"));
  // The expected bytes are put together independently of SaveContent: a blank and the separator
  // stand between two records, and nothing follows the last one. Files depend on this layout, so a
  // change to it has to fail here.
  QByteArray expected;
  for (size_t i = 1; i < form->Element.size(); ++i) {
    if (i > 1) expected += QByteArrayLiteral(" \r#!DELEMITER!#\r");
    expected += form->Element[i]->Record().Serialize(false);
  }
  EXPECT_EQ(d.GetBytes(u"ElementData"), expected) << "the written format is the list's";

  // The new form gets a duplicate of the record and no elements. Whatever it shows after
  // LoadContent can therefore come only from the two keys.
  std::unique_ptr<claItemForm> read = claPageItem::New<claItemForm>(&project, d.Duplicate(&project), 0);
  read->LoadContent();
  ASSERT_EQ(read->Count(), 4);
  EXPECT_EQ(Names(*read), (QStringList{"first", "note", "choice", "last"}));
  for (qint64 p = 1; p <= 4; ++p) {
    EXPECT_EQ(read->Element[size_t(p)]->Record().Serialize(false), form->Element[size_t(p)]->Record().Serialize(false)) << p;
    // Each element read must point to the form that read it, not to the one its record was copied
    // from.
    EXPECT_EQ(read->Element[size_t(p)]->Parent, read.get());
  }

  // An unknown kind loses its own record only; a separator without its blank reads the same.
  QByteArray data;
  for (size_t i = 1; i < form->Element.size(); ++i) {
    if (i > 1) data += QByteArrayLiteral("\r#!DELEMITER!#\r");
    data += form->Element[i]->Record().Serialize(false);
  }
  read->Dyn().Assign(u"ElementData", data);
  // The kinds are matched without regard to case, and Slider is no known kind. Its place in the
  // list still uses up the second record, the note's, so Select gets the third and Checkbox the
  // fourth. Skipping the name without its record would give "choice" the note's data.
  read->Dyn().Assign(u"ElementTypes", QStringLiteral("text Slider select checkbox"));
  read->LoadContent();
  EXPECT_EQ(Names(*read), (QStringList{"first", "choice", "last"}));

  // Fewer records than names: the rest keep their kind's defaults.
  read->Dyn().Assign(u"ElementTypes", QStringLiteral("Text Note Select Checkbox Textarea"));
  read->Dyn().Assign(u"ElementData", d.GetBytes(u"ElementData"));
  read->LoadContent();
  ASSERT_EQ(read->Count(), 5);
  EXPECT_EQ(read->Element[5]->Record().GetInt(u"Height"), 100);

  // An empty list.
  read->Dyn().Assign(u"ElementTypes", QString());
  read->Dyn().Assign(u"ElementData", QByteArray());
  read->LoadContent();
  EXPECT_EQ(read->Count(), 0);
}

// Unlike a missing record or an unknown kind, which are tolerated, bytes that do not parse must
// raise claFormatException. Each case starts from a valid list of two text elements and breaks it
// in one place.
TEST_F(FormTest, ADamagedListIsRefusedWithItsReason) {
  Add("Text", "one");
  Add("Text", "two");
  form->SaveContent();
  // The undamaged bytes are kept so that each case differs from a readable list only in its own
  // damage.
  const QByteArray good = form->Dyn().GetBytes(u"ElementData");
  const struct {
    const char* name;
    QByteArray data;
  } cases[] = {
      {"cut inside the second record", good.left(good.size() - 7)},
      {"no separator after a record", good.left(good.indexOf("\r#!DELEMITER!#\r") - 1) + "xx" + good.mid(good.indexOf("\r#!DELEMITER!#\r"))},
      {"a count beyond the bytes", QByteArray("\xff\xff\xff\x0f", 4) + good},
  };
  // Each case reads into its own new form, so a half-read list from one case cannot influence the
  // next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<claItemForm> read = claPageItem::New<claItemForm>(&project, form->Dyn().Duplicate(&project), 0);
    read->Dyn().Assign(u"ElementData", c.data);
    try {
      // Two outcomes fail the test: returning normally reaches ADD_FAILURE, and an exception of
      // another type is not caught below and ends the test as an error.
      read->LoadContent();
      ADD_FAILURE() << "a damaged list was read";
    } catch (const claFormatException& e) {
      EXPECT_TRUE(e.Message().contains(QStringLiteral("element"))) << e.Message().toStdString();
    }
  }
}

// The old list of "Elements", written as its description has it: lines ending in LF, fields by
// character 11, kind data by character 12, options ended by character 14.
TEST_F(FormTest, OldListsAreConvertedOnLoadAndKept) {
  const QChar vt(11), ff(12), end(14);
  // The return type is spelled out because, with Qt's string builder switched on, the sum would be
  // a proxy that refers to temporaries, not a QString. Ending in LF matters too, since a line
  // without it is not converted.
  const auto line = [&](QStringList fields) -> QString { return fields.join(vt) + u'\n'; };
  const struct {
    const char* name;
    qint64 version;
    QString elements;
    QStringList types;
    // Each case brings its own checks on the converted records, as what has to be looked at
    // differs with the kind and the file version.
    std::function<void(const claItemForm&)> check;
  } cases[] = {
      {"format 8", 8,
       line({"text", "mail", "Mail", "1", QStringList{"", "", "1"}.join(ff)}) +
           line({"select", "c", "Colour", "0", QStringList{"2", "120", "1", QString("r\rRed\r1") + end + "g\rGreen\r0" + end}.join(ff)}) +
           line({"checkbox", "ok", "OK", "1", "1"}) + line({"textarea", "m", "Message", "0", QStringList{"hi", "80", "0", "1"}.join(ff)}),
       {"Text", "Select", "Checkbox", "Textarea"},
       [](const claItemForm& f) {
         // The last piece of a text line's data depends on the file version. In format 8 the "1"
         // is the field's type; the same line read as format 9 leaves the type at 0 and switches
         // autocorrection off instead.
         EXPECT_EQ(f.Element[1]->Record().GetInt(u"Type"), 1);
         EXPECT_TRUE(f.Element[1]->Record().GetBool(u"Required"));
         // Options change their marks: CR between the parts becomes a tab, and character 14 after
         // an option becomes a CR between options. So r, Red, 1 and g, Green, 0 end up as two
         // tab-separated entries with a single CR between them.
         EXPECT_EQ(f.Element[2]->Record().GetString(u"Options"), QStringLiteral("r\tRed\t1\rg\tGreen\t0"));
         EXPECT_TRUE(f.Element[3]->Record().GetBool(u"Checked"));
         // In the text area's data the second piece, 80, is the height, and the final "1" switches
         // automatic capitals off.
         EXPECT_EQ(f.Element[4]->Record().GetInt(u"Height"), 80);
         EXPECT_TRUE(f.Element[4]->Record().GetBool(u"DeactivateAutocapitalize"));
       }},
      {"format 9", 9, line({"text", "mail", "Mail", "1", QStringList{"", "", "1"}.join(ff)}), {"Text"},
       [](const claItemForm& f) {
         EXPECT_EQ(f.Element[1]->Record().GetInt(u"Type"), 0);
         EXPECT_TRUE(f.Element[1]->Record().GetBool(u"DeactivateAutocorrect"));
       }},
      {"a last line without line feed", 9, line({"text", "a", "A", "0", ""}) + QStringList{"text", "b", "B"}.join(vt), {"Text"},
       [](const claItemForm& f) { EXPECT_EQ(f.Element[1]->Record().GetString(u"Name"), QStringLiteral("a")); }},
      {"options without their closing character", 9,
       line({"select", "c", "C", "0", QStringList{"1", "75", "0", QString("a\rA\r1") + end + "b\rB\r1"}.join(ff)}), {"Select"},
       [](const claItemForm& f) { EXPECT_EQ(f.Element[1]->Record().GetString(u"Options"), QStringLiteral("a\tA\t1")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The conversion chooses its reading by the project's file version, so this must be set before
    // the form is loaded.
    project.FileVersion = c.version;
    claItemForm* old = AddForm(20);
    old->Dyn().Assign(u"Elements", c.elements);
    old->CallLoad(false);
    QStringList types;
    for (size_t i = 1; i < old->Element.size(); ++i) types << old->Element[i]->ElementType;
    EXPECT_EQ(types, c.types);
    // The conversion also fills the two new keys in the record, not just the live elements. These
    // keys are what makes the second load below ignore the old text.
    EXPECT_EQ(old->Dyn().GetString(u"ElementTypes"), c.types.join(u' '));
    EXPECT_FALSE(old->Dyn().GetBytes(u"ElementData").isEmpty());
    EXPECT_EQ(old->Dyn().GetString(u"Elements"), c.elements) << "the old list stays";
    if (c.check) c.check(*old);
    // A later load reads the list it now holds, not the old text again.
    old->Dyn().Assign(u"Elements", QString(QStringLiteral("text") + vt + "other\n"));
    old->CallLoad(false);
    EXPECT_EQ(old->Element[1]->ElementType, c.types[0]);
  }
  project.FileVersion = 9;
}

// Two conditions must both hold before the recipient is emptied: the document's version is 4.1 or
// lower, and the address is one of the two stock values. The owner's address under 4.1 therefore
// stays. Compared as text, "10.0" would sort before "4.1" and "4.10" before "4.2"; as numbers both
// are newer than 4.1 and keep their address.
TEST_F(FormTest, RepairsAfterLoadingCompareVersionsAsNumbers) {
  const struct {
    const char* version;
    const char* email;
    bool cleared;
  } cases[] = {{"4.1", "y", true},     {"4.0.3", "info@example.com", true}, {"4.1", "owner@site.org", false},
               {"4.10", "y", false},   {"4.2", "y", false},                 {"10.0", "info@example.com", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // One project serves all cases, so the mark a clearing case sets must be taken back before the
    // next.
    project.ChangedByLoad = false;
    project.Dyn().Assign(u"SolvantoVersion", QString::fromLatin1(c.version));
    claItemForm* f = AddForm(30);
    f->Dyn().Assign(u"Email", QString::fromLatin1(c.email));
    f->CallLoaded();
    EXPECT_EQ(f->Dyn().GetString(u"Email").isEmpty(), c.cleared);
    EXPECT_EQ(project.ChangedByLoad, c.cleared) << "an emptied recipient marks the document changed";
  }
  // The captcha warning waits for the main thread's loop, and comes once.
  claRecaptchaUpdateWarning::SetShown(false);
  TestUserInterface().Clear();
  project.Dyn().Assign(u"SolvantoVersion", QStringLiteral("4.2"));
  // Two forms with a captcha ask for the warning one after the other, which shows that the single
  // question is not simply due to there being a single form.
  for (int i = 0; i < 2; ++i) {
    claItemForm* f = AddForm(40 + i);
    f->Dyn().Assign(u"UseCaptcha", true);
    f->CallLoaded();
  }
  // No question may appear during loading itself. It is posted to the event loop, and
  // processEvents then delivers it.
  EXPECT_TRUE(TestUserInterface().Questions().isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(TestUserInterface().Questions().size(), 1);
  TestUserInterface().Clear();
}

// ReplyEmail holds the name of an element, and a new form already says "email". The reference
// counts only while a text element of that name has Type 1.
TEST_F(FormTest, TheReplyAddressFollowsAnExistingEmailField) {
  claFormElement& mail = Add("Text", "email");
  mail.Record().Assign(u"Type", qint64(1));
  form->ClearNotExistingEmailElements();
  EXPECT_EQ(form->Dyn().GetString(u"ReplyEmail"), QStringLiteral("email"));
  mail.Record().Assign(u"Type", qint64(0));
  // No separate cleanup is called here: SaveContent itself has to notice that the field is no
  // longer an e-mail field and empty the reference.
  form->SaveContent();
  EXPECT_TRUE(form->Dyn().GetString(u"ReplyEmail").isEmpty());
}

TEST_F(FormTest, ACopyCarriesItsElementsAndPicturesIntoAnotherProject) {
  Add("Text", "one");
  Add("Select", "two");
  QImage picture(8, 4, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "PNG");
  // The picture needs to be a real entry in the project's media, because the form stores only its
  // id.
  const qint64 id = project.Media().InsertMedia(png, QStringLiteral("send.png"), QImage(), QString());
  form->Dyn().Assign(u"SendButtonPictureId", id);
  form->Dyn().Assign(u"SmtpServer", QStringLiteral("smtp.example.org"));

  claUsedMedia used;
  // HasSendButtonPicture is still false, its default. The picture must be counted all the same, or
  // it could be taken for unused while the form still refers to it.
  form->CallUseMedia(&used);
  EXPECT_EQ(used.GetCounter(id), 1) << "counted while the picture button is switched off";

  claProject other;
  // This entry takes up an id in the target project first. An id copied over unchanged could then
  // point to the text file, which the check for the type png would show.
  other.Media().InsertMedia(QByteArray("unrelated"), QStringLiteral("x.txt"), QImage(), QString());
  // Both media stores are passed, since the copy has to carry the picture across and put its new
  // id into its own record.
  std::unique_ptr<claPageItem> copied = form->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
  auto* copy = dynamic_cast<claItemForm*>(copied.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Names(*copy), (QStringList{"one", "two"}));
  const qint64 carried = copy->Dyn().GetInt(u"SendButtonPictureId");
  EXPECT_GT(carried, 0);
  EXPECT_EQ(other.Media().GetType(carried).toLower(), QStringLiteral("png"));
  // The server name counts as critical for designs only; an ordinary copy keeps it.
  EXPECT_EQ(copy->Dyn().GetString(u"SmtpServer"), QStringLiteral("smtp.example.org"));
  // Renaming in the copy and looking at the original proves that the two forms share no element
  // records.
  copy->Element[1]->Record().Assign(u"Name", QStringLiteral("renamed"));
  EXPECT_EQ(form->Element[1]->Record().GetString(u"Name"), QStringLiteral("one"));
  EXPECT_EQ(copy->Element[1]->Parent, copy);
}

TEST_F(FormTest, TheSearchTextJoinsTheElements) {
  EXPECT_TRUE(form->CallGetSearchIndexContent().isEmpty());
  Add("Text").Record().Assign(u"DisplayName", QStringLiteral("Name"));
  Add("Checkbox").Record().Assign(u"DisplayName", QStringLiteral("Accept"));
  // The texts are separated by two blanks, and there is none at either end.
  EXPECT_EQ(form->CallGetSearchIndexContent(), QStringLiteral("Name  Accept"));
}

// With a content box from 100 to 500 and a gap of 15, two elements of 50 percent get (400 - 15) /
// 2 = 192 each, rounded down. The first covers 100 to 292, the second starts at 100 + 192 + 15 =
// 307.
TEST_F(FormTest, ElementsFlowInRowsAndThePointerFindsThem) {
  for (const char* name : {"a", "b", "c"}) Add("Checkbox", name, 50);
  // The send button is left out so that only the elements take part in the layout.
  form->Dyn().Assign(u"HasSendButton", false);
  Layout(100, 50, 400);
  const auto& e = form->Element;
  EXPECT_EQ(e[1]->DrawWidth, 192);
  EXPECT_EQ(e[1]->DrawX, 100);
  EXPECT_EQ(e[2]->DrawX, 307);
  EXPECT_EQ(e[3]->DrawX, 100) << "207 + 192 + 15 passes 400: a new row";
  // A row is as high as its highest element, so the next row starts below the taller of the two.
  EXPECT_EQ(e[3]->DrawY, 50 + std::max(e[1]->DrawHeight, e[2]->DrawHeight));
  const qint64 h = e[1]->DrawHeight;
  // The points below use the middle of the row, which is strictly inside an element only if the
  // row has some height.
  ASSERT_GT(h, 2);
  const qint64 mid = 50 + h / 2;
  const struct {
    // Zero means no element. 295 falls into the gap between 292 and 307, 99 and 501 lie outside
    // the box, and 100 shows that an element's left edge does not belong to it.
    qint64 x, y, p;
  } points[] = {{150, mid, 1}, {310, mid, 2}, {295, mid, 0}, {150, e[3]->DrawY + 1, 3}, {100, mid, 0}, {99, mid, 0}, {501, mid, 0}};
  for (const auto& pt : points) EXPECT_EQ(form->GetIndexFromMousePosition(pt.x, pt.y), pt.p) << pt.x << "," << pt.y;

  // During an own drag of element 2 the answers name where it would land.
  Add("Checkbox", "d", 50);
  Add("Checkbox", "e", 50);
  Layout(100, 50, 400);
  // DragDontDraw is the position of the element being moved, DragSpace the position where the gap
  // is open. With both at 2 the gap is where the element came from.
  form->DragDontDraw = 2;
  form->DragSpace = 2;
  EXPECT_EQ(form->GetIndexFromMousePosition(150, mid), 1);
  EXPECT_EQ(form->GetIndexFromMousePosition(310, mid), 2) << "the gap at its own place";
  Layout(100, 50, 400);  // the drawing leaves element 2 out and keeps its gap
  // Past the dragged element's own place the answer is one higher than the element pointed at:
  // over element 4 it is 5, so the moved element lands behind it. Over element 1, which lies
  // before it, the answer is 1 and it lands in front.
  EXPECT_EQ(form->GetIndexFromMousePosition(form->Element[4]->DrawX + 5, form->Element[4]->DrawY + 2), 5);
}

TEST_F(FormTest, TheMinimumSizeFollowsTheContent) {
  form->Dyn().Assign(u"HasSendButton", false);
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  Layout(0, 0, 400);
  form->CallCalculateMinMax();
  // With neither elements, button nor opt-in the height may shrink to nothing, while the width
  // keeps a fixed lower limit.
  EXPECT_EQ(form->MinWidth, 110);
  EXPECT_EQ(form->MinHeight, 0);
  form->Dyn().Assign(u"HasSendButton", true);
  Layout(0, 0, 400);
  // This is read before CallCalculateMinMax runs again, so the drawing itself must have set the
  // height. The 35 is the default ButtonHeight, and the 150 below the default ButtonWidth.
  EXPECT_EQ(form->MinHeight, 35);
  form->CallCalculateMinMax();
  EXPECT_GE(form->MinWidth, 150);
}

TEST_F(FormTest, EditModeLocksTheJournalAndLeavingStoresOneStep) {
  Add("Text", "one");
  Add("Text", "two");
  // The list is saved first so that the state before editing is in the record. Without that,
  // leaving edit mode would find a difference even though nothing was changed.
  form->SaveContent();
  const QByteArray before = ListOf(*form);
  claUndoManager& journal = *project.UndoManager();
  const qsizetype steps = journal.StepNames().size();

  // In and out without a change: no step, nothing marked.
  Edit();
  // While the form is edited the journal is locked. Leaving has to release it in every case, with
  // or without a step to store.
  EXPECT_TRUE(journal.UndoLock());
  form->CallEditDeactivate(-32000, -32000);
  EXPECT_FALSE(journal.UndoLock());
  EXPECT_EQ(journal.StepNames().size(), steps);

  Edit();
  form->Element[2]->Record().SetValue(u"DisplayName", QStringLiteral("Second"));
  EXPECT_EQ(journal.StepNames().size(), steps) << "an element edit alone records nothing";
  EXPECT_FALSE(form->CallEditDeactivate(-32000, -32000));
  EXPECT_FALSE(journal.UndoLock());
  EXPECT_FALSE(form->claEditorPart::Edit);
  EXPECT_EQ(form->SelectedElement, nullptr);
  // The whole stay in edit mode becomes exactly one step, however many elements were changed in
  // it.
  ASSERT_EQ(journal.StepNames().size(), steps + 1);
  EXPECT_EQ(journal.StepNames().back(), T("UndoModification"));
  const QByteArray after = ListOf(*form);
  EXPECT_NE(after, before);

  // Undo and Redo replace the keys; the elements follow at the next drawing, and a save in
  // between writes the list the journal put back, not the one shown before.
  journal.Undo();
  EXPECT_EQ(ListOf(*form), before);
  // At this point the record holds the old list while the live elements still hold the new one. A
  // save that wrote the elements back would silently cancel the Undo, so the record has to win.
  form->CallSave(false);
  EXPECT_EQ(ListOf(*form), before);
  Layout(0, 0, 400);
  // Only the drawing brings the elements in line with the record. The older display name is the
  // built-in default without its surrounding blanks.
  EXPECT_EQ(form->Element[2]->Record().GetString(u"DisplayName"), T("FormPropertyDefaultDisplayName").trimmed());
  journal.Redo();
  EXPECT_EQ(ListOf(*form), after);
  Layout(0, 0, 400);
  EXPECT_EQ(form->Element[2]->Record().GetString(u"DisplayName"), QStringLiteral("Second"));
}

namespace {
// A journal whose step opening fails, as a full disk would make it.
class FailingJournal : public claUndoManager {
 public:
  // StopStep is the call that leaving edit mode makes to store its step, so the exception strikes
  // in the middle of the deactivation.
  void StopStep(const QString&) override { throw claIOException(QStringLiteral("disk full")); }
};
}  // namespace

// A failure while leaving must not leave Undo and Redo disabled for the rest of the session.
TEST_F(FormTest, TheJournalIsFreedHoweverEditModeEnds) {
  Add("Text", "one");
  auto failing = std::make_unique<FailingJournal>();
  FailingJournal* journal = failing.get();
  // The journal is exchanged before editing starts, so the lock is set on the failing one. The raw
  // pointer was taken beforehand because the project owns the journal from here on.
  project.SetUndoManager(std::move(failing));
  Edit();
  // A real change is needed: without one, leaving opens no step and the failure would never occur.
  form->Element[1]->Record().SetValue(u"Name", QStringLiteral("x"));
  // The exception must reach the caller, and yet both the lock and the edit state must be cleared
  // by the time it does.
  EXPECT_THROW(form->CallEditDeactivate(-32000, -32000), claIOException);
  EXPECT_FALSE(journal->UndoLock());
  EXPECT_FALSE(form->claEditorPart::Edit);

  // Escape: the area ends the editing through the form.
  Edit();
  EXPECT_TRUE(journal->UndoLock());
  area->CallKeyDown(QString(QChar(27)));
  EXPECT_FALSE(journal->UndoLock());

  // A form removed while it is edited.
  Edit();
  // The selection is emptied first so that the area holds no pointer to the form that the next
  // line destroys. No deactivation is called, so the form's end alone has to release the lock.
  area->Selected = {nullptr};
  area->Item().clear();
  EXPECT_FALSE(journal->UndoLock());
}

TEST_F(FormTest, TheEditCommandsWorkOnTheElementUnderThePointer) {
  for (const char* name : {"a", "b", "c", "d", "e"}) Add("Text", name);
  form->Element[2]->Record().Assign(u"DisplayName", QStringLiteral("Bee"));
  Edit();
  // The contextual menu finds its element by the drawn positions, so the form must be laid out
  // once before the first pointer call.
  Layout(0, 0, 400);

  // The contextual menu over element 2 carries its position.
  claContextMenu menu;
  form->CallConstructContexualMenu(&menu, 10, int(form->Element[2]->DrawY + 5));
  EXPECT_EQ(menu.ClickData().toLongLong(), 2);
  EXPECT_TRUE(canvas.enabled.contains(QStringLiteral("EditDuplicate")));

  // Copy changes nothing: no change mark, no step when leaving.
  canvas.log.clear();
  canvas.clickData = 2;
  form->CallMenuEditCopy();
  EXPECT_FALSE(canvas.log.contains(QStringLiteral("SetSaveChanges")));
  EXPECT_FALSE(form->ItemEdited);
  EXPECT_TRUE(Host().ClipBoard().Contains(QStringLiteral("formelement")));
  // Changing the element after copying separates the two commands: Duplicate below works on the
  // live element and gets the new text, while Paste gives back "Bee" as it was copied.
  form->Element[2]->Record().Assign(u"DisplayName", QStringLiteral("Changed later"));

  form->CallMenuEditDuplicate();
  // The duplicate takes position 2 and the original moves on to 3. It gets the lowest free default
  // name, since two elements with the same name could not be told apart.
  EXPECT_EQ(Names(*form), (QStringList{"a", claItemForm::DefaultName(1), "b", "c", "d", "e"}));
  EXPECT_EQ(form->Element[2]->Record().GetString(u"DisplayName"), QStringLiteral("Changed later"));
  EXPECT_EQ(form->Element[2]->Record().GetString(u"Name"), claItemForm::DefaultName(1));
  EXPECT_TRUE(form->ItemEdited);

  // Paste from the menu bar appends the copy as it was when copied, and selects it.
  canvas.clickData = QVariant();
  form->CallMenuEditPaste();
  ASSERT_EQ(form->Count(), 7);
  EXPECT_EQ(form->Element[7]->Record().GetString(u"DisplayName"), QStringLiteral("Bee"));
  EXPECT_EQ(form->Element[7]->Record().GetString(u"Name"), claItemForm::DefaultName(2));
  EXPECT_EQ(form->SelectedElement, form->Element[7].get());
  // From the contextual menu over element 1 it goes first.
  canvas.clickData = 1;
  // The position from the contextual menu is where the element is inserted, so 1 moves all others
  // back by one.
  form->CallMenuEditPaste();
  EXPECT_EQ(form->Element[1]->Record().GetString(u"Name"), claItemForm::DefaultName(3));

  // Cut over element 4 while element 1 is selected: removed, nothing selected.
  form->SelectedElement = form->Element[1].get();
  const QString fourth = form->Element[4]->Record().GetString(u"Name");
  canvas.clickData = 4;
  form->CallMenuEditCut();
  EXPECT_FALSE(Names(*form).contains(fourth));
  EXPECT_EQ(form->SelectedElement, nullptr);

  // Backspace removes the selected element; again with none selected removes nothing.
  form->SelectedElement = form->Element[3].get();
  const qint64 count = form->Count();
  // Character 8 is Backspace. It removes the element and clears the selection, which is why the
  // second press finds nothing to remove.
  form->CallKeyDown(QString(QChar(8)));
  EXPECT_EQ(form->Count(), count - 1);
  form->CallKeyDown(QString(QChar(8)));
  EXPECT_EQ(form->Count(), count - 1);
  form->CallEditDeactivate(-32000, -32000);
}

TEST_F(FormTest, ADragTakesTheElementUnderThePressAndMovesIt) {
  for (const char* name : {"a", "b", "c", "d", "e"}) Add("Text", name);
  Edit();
  Layout(0, 0, 400);
  const int y2 = int(form->Element[2]->DrawY + 5);
  form->CallMouseDown(10, y2);
  EXPECT_EQ(form->SelectedElement, form->Element[2].get());
  // The pointer has left element 2 by the time the drag begins.
  form->CallMouseDrag(10, int(form->Element[4]->DrawY + 5));
  ASSERT_EQ(canvas.drags.size(), 1u);
  QMimeData& drag = *canvas.drags.back();
  // The drag carries only a key; the item itself waits in the host's store. For a move within the
  // form it is the element's position as text. The pointer form of any_cast gives null for another
  // type instead of throwing.
  const std::any parked = Host().DragItem().GetItem(form->LastDragItemId);
  ASSERT_NE(std::any_cast<QString>(&parked), nullptr);
  EXPECT_EQ(*std::any_cast<QString>(&parked), QStringLiteral("2"));

  // False means the drag is accepted, true that it is refused. Entering also notes the position of
  // the moved element, so that the next drawing leaves it out.
  EXPECT_FALSE(form->CallDragEnter(&drag, 0));
  EXPECT_EQ(form->DragDontDraw, 2);
  Layout(0, 0, 400);
  form->CallDragOver(10, int(form->Element[5]->DrawY + 5), &drag, 0);
  // Element 5 lies behind the dragged one, so the gap opens after it, at 5 + 1 = 6. Positions
  // count the list as it still is, with "b" in it; the drop therefore puts "b" last among five.
  EXPECT_EQ(form->DragSpace, 6);
  form->CallDropObject(&drag, 0);
  EXPECT_EQ(Names(*form), (QStringList{"a", "c", "d", "e", "b"}));
  EXPECT_EQ(form->DragSpace, 0);
  EXPECT_TRUE(form->ItemEdited);

  // A drag without the program's data is refused; a foreign key is let in and changes nothing.
  QMimeData text;
  text.setText(QStringLiteral("hello"));
  EXPECT_TRUE(form->CallDragEnter(&text, 0));
  QMimeData foreign;
  // The key is a valid one from the store, but the text behind it is no element position. Entering
  // does not look that closely, so the drop has to ignore it.
  claDragItemStore::AddKey(foreign, Host().DragItem().AddItem(QStringLiteral("page item")));
  EXPECT_FALSE(form->CallDragEnter(&foreign, 0));
  form->CallDropObject(&foreign, 0);
  EXPECT_EQ(form->Count(), 5);
  form->CallEditDeactivate(-32000, -32000);
}

TEST_F(FormTest, ThePaletteOffersSixElementsWhileTheFormIsEdited) {
  claTools tools;
  tools.Editor = &canvas;
  // Without an edited form an element entry makes nothing: no drag, no error.
  claToolItemFormText loose;
  loose.Parent = &tools;
  // The entry asks the editor for the form being edited. At this time none is, so the result has
  // no data.
  EXPECT_EQ(loose.PrepareDrag(QPoint(100, 100)).data, nullptr);

  Add("Text", claItemForm::DefaultName(1).toUtf8().constData());
  // The name is stored in capitals, and number 3 still counts as taken: names are compared without
  // regard to case.
  Add("Text", claItemForm::DefaultName(3).toUpper().toUtf8().constData());
  Edit();
  form->CallBuildTools(&tools);
  ASSERT_EQ(tools.Tools().size(), 6u);
  const char* captions[] = {"FormItemTextHelpTag", "FormItemTextareaHelpTag", "FormItemSelectHelpTag",
                            "FormItemCheckboxHelpTag", "FormItemNoteHelpTag", "FormItemFileHelpTag"};
  // The heights are in the same order as the captions and belong to the entries of the palette,
  // not to the elements they create.
  const qint64 heights[] = {39, 117, 92, 17, 117, 117};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tools.Tools()[i]->HelpTag, T(captions[i])) << i;
    EXPECT_EQ(tools.Tools()[i]->Height, heights[i]) << i;
    EXPECT_FALSE(tools.Tools()[i]->Icon.isNull()) << i;
  }
  // Two elements dropped in one drag get the lowest free numbers: 2, then 4.
  claToolDrag first = tools.Tools()[0]->PrepareDrag(QPoint(200, 100));
  ASSERT_NE(first.data, nullptr);
  EXPECT_EQ(first.picture.width(), 400);
  claToolDrag second = tools.Tools()[3]->PrepareDrag(QPoint(200, 100));
  EXPECT_LT(second.picture.width(), 400) << "a check box drags at its own width";
  // Adding the second key to the first drag's data makes a single drop deliver both elements, in
  // the order of the keys.
  claDragItemStore::AddKey(*first.data, second.key);
  // No drag-over came first, so there is no gap to insert at and both elements go to the end, at 3
  // and 4. The last one dropped is the one selected.
  form->CallDropObject(first.data.get(), 0);
  ASSERT_EQ(form->Count(), 4);
  EXPECT_EQ(form->Element[3]->Record().GetString(u"Name"), claItemForm::DefaultName(2));
  EXPECT_EQ(form->Element[3]->Record().GetString(u"DisplayName"), claItemForm::DefaultDisplayName(2));
  EXPECT_EQ(form->Element[4]->Record().GetString(u"Name"), claItemForm::DefaultName(4));
  EXPECT_EQ(form->Element[4]->ElementType, QStringLiteral("Checkbox"));
  EXPECT_EQ(form->SelectedElement, form->Element[4].get());
  form->CallEditDeactivate(-32000, -32000);
}

TEST_F(FormTest, ThePanelsShowTheRowsOfTheFormAndOfTheSelectedElement) {
  // Collects the caption keys of every section with the given caption, in the order shown.
  // Sections are counted from 1, unlike the rows within them, which count from 0.
  const auto captions = [](const claPropertySections& s, const QString& section) {
    QStringList list;
    for (qsizetype i = 1; i <= s.Count(); ++i)
      if (s.Section(i)->caption == section)
        for (const claPropertyRow& r : s.Section(i)->rows.Rows()) list << r.captionKey;
    return list;
  };
  // Returns the first row with the key, or null. The pointer refers into the panel's own rows, so
  // the panel must stay alive and unchanged while it is used.
  const auto row = [](const claPropertySections& s, const QString& key) -> const claPropertyRow* {
    for (qsizetype i = 1; i <= s.Count(); ++i)
      for (const claPropertyRow& r : s.Section(i)->rows.Rows())
        if (r.key == key) return &r;
    return nullptr;
  };
  form->Dyn().Assign(u"UseSmtp", true);
  // 14 is not among the periods the popup offers. The panel has to add an entry for it, or the
  // stored setting could not be shown.
  form->Dyn().Assign(u"DeleteFilesAfterDays", qint64(14));
  claPropertySections panel;
  form->CallBuildPropertiesSelected(&panel);
  const claPropertyRow* password = row(panel, QStringLiteral("SmtpPassword"));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->textType, claPropertyRow::TypePassword);
  const claPropertyRow* days = row(panel, QStringLiteral("DeleteFilesAfterDays"));
  ASSERT_NE(days, nullptr);
  bool own = false;
  for (const claPropertyPopupEntry& e : days->entries) own = own || (e.value.ToInt64() == 14 && e.caption.contains(u"14"));
  EXPECT_TRUE(own) << "a stored period the popup does not offer shows its own value";
  bool privacyPart = false;
  // The privacy part appears in the panel as one row that points to the part itself. Its actual
  // rows are therefore built separately below.
  for (qsizetype i = 1; i <= panel.Count(); ++i)
    for (const claPropertyRow& r : panel.Section(i)->rows.Rows())
      privacyPart = privacyPart || (r.kind == claPropertyRow::Kind::PartRows && r.part == form->Privacy.get());
  EXPECT_TRUE(privacyPart) << "the privacy part adds its rows";
  claPropertyRows privacy;
  form->Privacy->CallBuildProperties(&privacy, false);
  ASSERT_GE(privacy.Count(), 2);
  EXPECT_EQ(privacy[0].key, QStringLiteral("PrivacyPrivacyLink"));
  // One row serves two settings: the text has its own key, and the checkbox beside it switches the
  // link on and off under another.
  EXPECT_EQ(privacy[0].checkboxKey, QStringLiteral("PrivacyHasPrivacyLink"));
  EXPECT_EQ(privacy[privacy.Count() - 1].kind, claPropertyRow::Kind::Message);
  EXPECT_TRUE(captions(panel, QStringLiteral("E-Mail")).contains(QStringLiteral("FormPropertyReplyEmail")));

  // Type 1 is the custom form. It swaps the e-mail settings for the address, which both checks
  // after it look at from opposite sides.
  form->Dyn().Assign(u"Type", qint64(1));
  claPropertySections custom;
  form->CallBuildPropertiesSelected(&custom);
  EXPECT_EQ(row(custom, QStringLiteral("Email")), nullptr) << "a custom form has no e-mail section";
  EXPECT_NE(row(custom, QStringLiteral("Address")), nullptr);

  // In edit mode, one section: the explanation, then the selected element's rows.
  Add("Text", "one");
  Edit();
  claPropertySections editing;
  area->CallBuildProperties(&editing);
  ASSERT_EQ(editing.Count(), 1);
  EXPECT_EQ(editing.Section(1)->caption, T("FormPropertyEditForm"));
  // With no element selected only the explanation is left, a single row.
  EXPECT_EQ(editing.Section(1)->rows.Count(), 1);
  form->SelectedElement = form->Element[1].get();
  claPropertySections element;
  area->CallBuildProperties(&element);
  ASSERT_EQ(element.Count(), 1);
  EXPECT_EQ(element.Section(1)->caption, Multilingual::GetString(QStringLiteral("FormPropertyEditFormElement"), T("FormElementTypeText")));
  // Rows count from 0, so this is the third row of the section, the explanation being the first.
  EXPECT_EQ(element.Section(1)->rows[2].key, QStringLiteral("DisplayName"));
  form->CallEditDeactivate(-32000, -32000);
}

TEST_F(FormTest, FilesKeepEveryElementAndDesignsStoreTheSecretsEmpty) {
  claToolItemForm::SetDefaultElements(*form);
  // The default elements take positions 1 to 3, so this note is element 4. Its text contains the
  // separator, which has to survive a real file as well as the record test above.
  Add("Note", "hint").Record().Assign(u"Text", QStringLiteral("Please \r#!DELEMITER!#\r answer"));
  form->Dyn().Assign(u"SmtpPassword", QStringLiteral("secret"));
  form->Dyn().Assign(u"Email", QStringLiteral("owner@site.org"));
  area->Selected = {nullptr};
  for (bool design : {false, true}) {
    SCOPED_TRACE(design);
    QBuffer file;
    file.open(QIODevice::ReadWrite);
    claProjectFile::Write(project, file, design);
    // Writing leaves the buffer's position at its end, so it must go back to the start before
    // reading.
    file.seek(0);
    claProjectFile::ReadResult read = claProjectFile::Read(file, design, QStringLiteral("forms.svp"));
    ASSERT_NE(read.project, nullptr) << read.error.toStdString();
    auto* loaded = dynamic_cast<claItemForm*>(read.project->Page[1]->Area[1]->Item()[1].get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Names(*loaded), Names(*form));
    EXPECT_EQ(loaded->Element[4]->Record().GetString(u"Text"), form->Element[4]->Record().GetString(u"Text"));
    // The loop variable is also the expected result: the value has to be empty in a design and
    // still there in a normal project file.
    EXPECT_EQ(loaded->Dyn().GetString(u"SmtpPassword").isEmpty(), design);
    EXPECT_EQ(loaded->Dyn().GetString(u"Email").isEmpty(), design);
    EXPECT_EQ(loaded->Dyn().GetString(u"EmailSubject"), T("FormPropertyDefaultSubject"));
  }
  // A design written in German shows the built-in texts in English; a text the user wrote stays.
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  // With German loaded, T gives the German default, so the record holds exactly the built-in text
  // and not something typed.
  form->Dyn().Assign(u"EmailSubject", T("FormPropertyDefaultSubject"));
  form->Dyn().Assign(u"SendButtonCaption", QStringLiteral("Abschicken!"));
  QBuffer file;
  file.open(QIODevice::ReadWrite);
  claProjectFile::Write(project, file, true);
  file.seek(0);
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  claProjectFile::ReadResult read = claProjectFile::Read(file, true, QStringLiteral("forms.svd"));
  ASSERT_NE(read.project, nullptr) << read.error.toStdString();
  // The reference points into the project just read, so `read` has to stay alive for the checks
  // that follow.
  const claPageItem& loaded = *read.project->Page[1]->Area[1]->Item()[1];
  EXPECT_EQ(loaded.Dyn().GetString(u"EmailSubject"), T("FormPropertyDefaultSubject"));
  EXPECT_EQ(loaded.Dyn().GetString(u"SendButtonCaption"), QStringLiteral("Abschicken!"));
}

namespace {
// Of the pixels that differ from the background in either picture, at least 99 % lie within 8
// levels in every channel.
void ExpectLikeGolden(const QImage& actual, const QString& name) {
  const QImage golden = GoldenPicture(QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/") + name, actual);
  // Without a reference picture there is nothing to compare, so the check ends here.
  if (golden.isNull()) return;
  ASSERT_EQ(golden.size(), actual.size()) << name.toStdString();
  const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
  const QRgb background = qRgb(255, 255, 255);
  qint64 counted = 0, close = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = golden.pixel(x, y);
      // Pixels white in both pictures are left out. An image of 420 by 900 has 378000 pixels,
      // mostly paper; counting them would let a badly drawn control disappear in the 1 percent.
      // With 3000 counted pixels at most 30 may be off.
      if (p == background && q == background) continue;
      ++counted;
      if (std::abs(qRed(p) - qRed(q)) <= 8 && std::abs(qGreen(p) - qGreen(q)) <= 8 && std::abs(qBlue(p) - qBlue(q)) <= 8 &&
          std::abs(qAlpha(p) - qAlpha(q)) <= 8)
        ++close;
    }
  // If both pictures are completely white, both sides are 0 and the check passes.
  EXPECT_GE(double(close), 0.99 * double(counted)) << name.toStdString();
}
}  // namespace

TEST_F(FormTest, TheFormIsDrawnAsTheReferencePictures) {
  project.Privacy().Dyn()->Assign(project.Privacy().KeyOf(u"HasPrivacyLink"), true);
  project.Privacy().Dyn()->Assign(project.Privacy().KeyOf(u"PrivacyLinkCaption"), QStringLiteral("privacy policy"));
  Add("Text", "t", 50).Record().Assign(u"PlaceHolder", QStringLiteral("Your name"));
  Add("Text", "p", 50).Record().Assign(u"Type", qint64(2));
  Add("Textarea", "m").Record().Assign(u"Text", QStringLiteral("Two\nlines"));
  claFormElement& list = Add("Select", "l", 33);
  list.Record().Assign(u"Kind", qint64(0));
  list.Record().Assign(u"Options", QStringLiteral("1\tOne\t0\r2\tTwo\t1"));
  Add("Select", "pop", 33);
  claFormElement& radio = Add("Select", "r", 33);
  radio.Record().Assign(u"Kind", qint64(2));
  radio.Record().Assign(u"Options", QStringLiteral("a\tAlpha\t1\rb\tBeta\t0"));
  Add("Checkbox", "c", 50).Record().Assign(u"Checked", true);
  Add("File", "f", 50);
  Add("Note", "n").Record().Assign(u"Text", QStringLiteral("A note that wraps at blanks and after slashes: https://example.org/a/long/path"));
  form->Dyn().Assign(u"PrivacyOptInText", QStringLiteral("I agree to the %s of this site, and that is all."));

  // The variants run in this order on the same form, and each inherits what the one before has
  // set. That is why form_gap switches the captcha off again and form_picture_button resets the
  // two drag values; moving or adding a variant has to take this into account.
  const struct {
    const char* name;
    std::function<void()> set;
  } variants[] = {
      {"form_light", [&] { form->Dyn().Assign(u"UseCaptcha", true); }},
      {"form_dark",
       [&] {
         form->Dyn().Assign(u"UseCaptcha", true);
         form->Dyn().Assign(u"ReCaptchaStyle", qint64(1));
       }},
      {"form_gap",
       [&] {
         form->Dyn().Assign(u"UseCaptcha", false);
         // The first element is left out and a gap opens at position 3, as in the middle of a
         // drag.
         form->DragDontDraw = 1;
         form->DragSpace = 3;
       }},
      {"form_picture_button",
       [&] {
         form->DragDontDraw = 0;
         form->DragSpace = 0;
         QImage picture(120, 40, QImage::Format_ARGB32);
         picture.fill(QColor(30, 120, 200));
         QByteArray png;
         QBuffer buffer(&png);
         buffer.open(QIODevice::WriteOnly);
         picture.save(&buffer, "PNG");
         form->Dyn().Assign(u"SendButtonPictureId", project.Media().InsertMedia(png, QStringLiteral("b.png"), QImage(), QString()));
         form->Dyn().Assign(u"HasSendButtonPicture", true);
       }},
  };
  for (const auto& v : variants) {
    v.set();
    // The picture grows with the scale while the layout keeps the same numbers: the box 400 wide
    // with a margin of 10 fits the 420 at scale 1 and, doubled, the 840 at scale 2.
    for (int scale : {1, 2}) {
      SCOPED_TRACE(QString("%1@%2").arg(v.name).arg(scale).toStdString());
      QImage image(420 * scale, 900 * scale, QImage::Format_ARGB32_Premultiplied);
      // White is also the background colour the comparison ignores, so the two have to stay the
      // same.
      image.fill(Qt::white);
      {
        // The inner block ends the painter before the image is read; a QImage should not be
        // compared while a painter is still active on it.
        QPainter painter(&image);
        claGraphics g(painter, double(scale));
        form->CallUpdate(g, 10, 10, 400, 880, false);
      }
      ExpectLikeGolden(image, QString("%1@%2x.png").arg(v.name).arg(scale));
    }
  }
}

TEST_F(FormTest, TextBreaksAtBlanksAndAfterColonsAndSlashes) {
  QImage picture(10, 10, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&picture);
  claGraphics g(painter, 1.0);
  // The widths measured by `w` and those measured inside CalculateTextLines must come from the
  // same font, so it is set on the shared graphics before either is used.
  form->TextFont->SetGraphics(g);
  // The case widths are measured, not written as numbers, so they hold for whatever font is
  // installed. Rounding up and adding 2 lets the named piece fit, while the piece after it does
  // not.
  const auto w = [&](const char* text) { return qint64(std::ceil(g.StringWidth(QString::fromUtf8(text)))); };
  const struct {
    const char* name;
    const char* text;
    // The indent takes room from the first line only. With both at 50 nothing is left there, so
    // the first line stays empty and "one" goes to the second.
    qint64 width, indent;
    QStringList lines;
  } cases[] = {
      {"empty", "", 100, 0, {""}},
      {"fits", "one two", 1000, 0, {"one two"}},
      {"indent beyond the width", "one", 50, 50, {"", "one"}},
      {"slashes", "aaa/bbb/ccc", w("aaa/bbb/") + 2, 0, {"aaa/bbb/", "ccc"}},
      {"a colon", "key:value", w("key:") + 2, 0, {"key:", "value"}},
      {"a doubled colon holds", "a::b", 1000, 0, {"a::b"}},
      {"blanks as typed", "a: b  c", 1000, 0, {"a: b  c"}},
      {"a line end stays inside its word", "one\ntwo", 1000, 0, {"one\ntwo"}},
      {"a word wider than the width", "x extraordinarily y", w("x") + 2, 0, {"x", "extraordinarily", "y"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The slash or colon stays at the end of its line, whereas the blank at a break is dropped. A
    // word wider than the whole width gets a line of its own and is not cut.
    EXPECT_EQ(claItemForm::CalculateTextLines(QString::fromUtf8(c.text), c.width, c.indent, g), c.lines);
  }
}

// A paint asks for the glyphs of several kinds in turn; each must stay made while the colour does.
TEST_F(FormTest, TheControlGlyphsAreKeptPerKindWhileTheColourStays) {
  claFormFields& fields = *form->Fields;
  const claColor black(0, 0, 0);
  const QImage tick = fields.GetIconFromColor(QStringLiteral("Tick"), black);
  const QImage upload = fields.GetIconFromColor(QStringLiteral("Upload"), black);
  ASSERT_FALSE(tick.isNull());
  // QImage's cache key stays the same as long as the same picture is shared, so equal keys show
  // that the glyph was returned and not made again. Upload was asked for in between, so a store
  // for just one glyph would fail here.
  EXPECT_EQ(fields.GetIconFromColor(QStringLiteral("Tick"), black).cacheKey(), tick.cacheKey());
  EXPECT_EQ(fields.GetIconFromColor(QStringLiteral("Upload"), black).cacheKey(), upload.cacheKey());
  // A new colour must give a new picture, for Tick and for Upload alike, or a control would keep
  // its former colour.
  const QImage red = fields.GetIconFromColor(QStringLiteral("Tick"), claColor(255, 0, 0));
  EXPECT_NE(red.cacheKey(), tick.cacheKey());
  EXPECT_NE(fields.GetIconFromColor(QStringLiteral("Upload"), claColor(255, 0, 0)).cacheKey(), upload.cacheKey());
}

// A responsive variant set keeps its own list: the keys go to the set's override, and a switch of
// sets (ClearBuffer) shows the list of the set in force.
TEST_F(FormTest, EachVariantSetShowsItsOwnList) {
  Add("Text", "all");
  form->SaveContent();
  {
    // The scope object puts set 1 in force and ends it with the block. ClearBuffer has to come
    // after each change, as the elements shown still belong to the set before.
    claVarSetScope set(1);
    form->CallClearBuffer();
    Add("Checkbox", "narrow");
    form->SaveContent();
  }
  form->CallClearBuffer();
  EXPECT_EQ(Names(*form), QStringList{"all"});
  {
    claVarSetScope set(1);
    form->CallClearBuffer();
    // Set 1 had no list of its own at first and showed the base list, so adding to it gave "all"
    // and "narrow". The base list, checked just before, has not taken on the second element.
    EXPECT_EQ(Names(*form), (QStringList{"all", "narrow"}));
  }
}

// A line break typed into a note's text starts a new line on the canvas, whichever line end the
// text holds; each line still wraps on its own.
TEST_F(FormTest, ANotesTypedLineBreaksStartNewLines) {
  const claFont& font = *form->TextFont;
  // The distance from one line to the next, by which each further line should raise the note's
  // height.
  const qint64 line = font.Size() + font.LineSpace();
  const struct {
    const char* text;
    qint64 lines;
  } cases[] = {{"one two three", 1}, {"one\ntwo\nthree", 3}, {"one\r\ntwo\rthree", 3}, {"one\n\nthree", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Shrinking to 1 removes the elements of the previous case but keeps the null in slot 0, on
    // which the 1-based positions rest.
    form->Element.resize(1);
    claFormElement& note = Add("Note", "n");
    note.Record().Assign(u"Text", QString::fromLatin1(c.text));
    // A note with a single line serves as the measure. Subtracting its height removes everything
    // both notes have in common, so only the extra lines remain. The first reference stays valid
    // after this call because the list holds pointers to the elements.
    claFormElement& plain = Add("Note", "m");
    plain.Record().Assign(u"Text", QStringLiteral("x"));
    Layout(0, 0, 400);
    EXPECT_EQ(note.DrawHeight - plain.DrawHeight, (c.lines - 1) * line);
    // GetHeight works without a drawing, so it has to break the lines in the same way as the
    // drawing does.
    EXPECT_EQ(note.GetHeight() - plain.GetHeight(), (c.lines - 1) * line) << "the estimate counts the same lines";
  }
}

// The upload field's button shows its whole text in the editor, as the site's button does: the
// text drawn in the button is the text drawn on its own, up to its last column.
TEST_F(FormTest, TheUploadButtonShowsItsWholeText) {
  // The button, the opt-in and the field's label are removed so that no other text leaves ink in
  // the columns being compared.
  form->Dyn().Assign(u"HasSendButton", false);
  form->Dyn().Assign(u"HasPrivacyOptIn", false);
  claFormElement& file = Add("File", "", 100);
  file.Record().Assign(u"DisplayName", QString());
  // The ink of columns, right to left from the last one that has any.
  const auto inkFromRight = [](const QImage& image) {
    std::vector<bool> columns(size_t(image.width()), false);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != qRgb(255, 255, 255)) columns[size_t(x)] = true;
    while (!columns.empty() && !columns.back()) columns.pop_back();
    return std::vector<bool>(columns.rbegin(), columns.rend());
  };
  for (const char* caption : {"Choose file", "Datei auswählen", "Select a file to send"}) {
    SCOPED_TRACE(caption);
    form->Dyn().Assign(u"StringFileSelectFile", QString::fromUtf8(caption));
    // A white field without a border adds no ink of its own next to the text.
    form->Dyn().Assign(u"FieldBackgroundColor", claColor(255, 255, 255));
    form->Dyn().Assign(u"FieldHasBorder", false);
    QImage drawn(600, 200, QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    QImage alone = drawn;
    {
      QPainter painter(&drawn);
      claGraphics g(painter, 1.0);
      form->DrawContentX = 10;
      form->DrawContentY = 10;
      form->DrawContentWidth = 400;
      form->CallUpdate(g, 10, 10, 400, 180, false);
    }
    {
      QPainter painter(&alone);
      claGraphics g(painter, 1.0);
      form->Fields->Font().SetGraphics(g);
      // The position is arbitrary, since the comparison lines the two up at their last column. The
      // font has to be that of the fields, or the columns would never match.
      g.DrawString(QString::fromUtf8(caption), 20, 60, 0, false);
    }
    // RGB32 has no transparency, so an untouched pixel reads exactly as the opaque white that the
    // lambda compares with.
    const std::vector<bool> text = inkFromRight(alone.convertToFormat(QImage::Format_RGB32));
    const std::vector<bool> button = inkFromRight(drawn.convertToFormat(QImage::Format_RGB32));
    // Guards against an empty result: with no text drawn there would be no columns to compare and
    // the test would pass without checking anything.
    ASSERT_GT(text.size(), 20u);
    ASSERT_GE(button.size(), text.size());
    // The text's own width of ink, from its first column on, as the text alone has it.
    size_t first = text.size();
    while (first > 0 && !text[first - 1]) --first;
    int differ = 0;
    for (size_t i = 0; i < first; ++i) differ += text[i] != button[i];
    // If the button cut off the end of its text, its last inked column would be another letter's
    // and the patterns would be out of step almost everywhere. One column of difference is allowed
    // for smoothing at the edges.
    EXPECT_LE(differ, 1) << "of " << first << " columns";
  }
}
