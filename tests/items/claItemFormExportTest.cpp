// The form on an exported page and its mail script: markup of every element kind, names and ids
// that stay safe with hostile settings, the one-pass filling of the script and a lint of every
// filled script by PHP itself.
#include "claGolden.h"
#include "claTestPictures.h"
#include "claTestTools.h"
#include "export/BuildFixture.h"

#include "Multilingual.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claHtmlFile.h"
#include "claItemForm.h"
#include "claMedia.h"
#include "claPageArea.h"
#include "claStylesheets.h"
#include "claTextFile.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {
// The folder of stored outputs against which the tests compare whole pages, scripts and style
// sheets.
QString GoldenFolder() { return QStringLiteral(SOLVANTO_TESTS_DIR "/items/golden/form/"); }

// Holds one page with one area, into which the tests put their forms, and the objects of the
// current build. The members are declared in order of dependence, so destruction takes the HTML
// file first, then its text file, then the site.
class FormExport : public BuildFixture {
 protected:
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  std::unique_ptr<claCreateWebsite> site;
  std::unique_ptr<claTextFile> file;
  std::unique_ptr<claHtmlFile> html;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    page = AddPage(1, 0, QStringLiteral("index"));
    page->Area.push_back(std::make_unique<claPageArea>(&project, nullptr, 2, QString()));
    area = page->Area.back().get();
  }
  // Starts a fresh build of the same project. The HTML file points at the text file, so it has to
  // go first, and both are released before the site is replaced. Forms stay in the area, but
  // everything read from the old site must be read again.
  void NewRun(bool preview = false) {
    html.reset();
    file.reset();
    site = Context(preview ? BuildKind::Preview : BuildKind::Export);
    file = std::make_unique<claTextFile>(site->GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    html = std::make_unique<claHtmlFile>(file.get(), page, &project);
  }
  // The area owns the form, and the returned pointer is valid only until the form is popped or the
  // area cleared. The privacy opt-in is switched off so that the markup holds just the elements a
  // test adds. Type 0 is the form with a mail script.
  claItemForm* AddForm(qint64 id, qint64 type = 0) {
    auto made = claPageItem::New<claItemForm>(&project, nullptr, id);
    made->Dyn().Assign(u"Width", qint64(400));
    made->Dyn().Assign(u"Height", qint64(300));
    made->Dyn().Assign(u"Type", type);
    made->Dyn().Assign(u"Email", QStringLiteral("owner@example.com"));
    made->Dyn().Assign(u"HasPrivacyOptIn", false);
    claItemForm* raw = made.get();
    area->Item().push_back(std::move(made));
    return raw;
  }
  // The form owns the element; the reference serves to set further values in its record and ends
  // with the form.
  static claFormElement& Add(claItemForm& form, const char* kind, const QString& name, qint64 width = 100) {
    claFormElement* e = form.Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, nullptr));
    e->Record().Assign(u"Name", name);
    e->Record().Assign(u"Width", width);
    return *e;
  }
  // One of each kind and presentation.
  static void AddEveryKind(claItemForm& form) {
    Add(form, "Text", QStringLiteral("name"), 50).Record().Assign(u"Required", true);
    claFormElement& mail = Add(form, "Text", QStringLiteral("email"), 50);
    mail.Record().Assign(u"Type", qint64(1));
    Add(form, "Text", QStringLiteral("secret")).Record().Assign(u"Type", qint64(2));
    // Texts in the record break lines with a carriage return, so this note has two lines, the
    // second with characters that need escaping.
    Add(form, "Note", QStringLiteral("note")).Record().Assign(u"Text", QStringLiteral("Line one\rline <two>"));
    Add(form, "Textarea", QStringLiteral("message")).Record().Assign(u"Text", QStringLiteral("Hello & welcome"));
    Add(form, "Checkbox", QStringLiteral("agree")).Record().Assign(u"DisplayName", QStringLiteral("I agree"));
    Add(form, "File", QStringLiteral("upload")).Record().Assign(u"FileType", qint64(1));
    for (qint64 kind : {0, 1, 2}) {
      claFormElement& s = Add(form, "Select", QStringLiteral("choice%1").arg(kind));
      s.Record().Assign(u"Kind", kind);
      // Choices are separated by carriage returns and their columns by tabs: the value, the
      // visible text and a third column, here 1 for the first choice and empty for the second.
      s.Record().Assign(u"Options", QStringLiteral("a\tA\t1\rb&c\tB & C\t"));
    }
  }
  // Reads from the current site, so it has something to return only after ItemContent has written
  // the script for that form.
  QString Script(qint64 id) const {
    return QString::fromUtf8(Read(site->GetSupportFolder() + QStringLiteral("/forms/form_%1.php").arg(id)));
  }
  // The declarations of the rule of `selector` in the site style sheet, one to a line.
  QString Block(const QString& selector) const {
    // Splits the sheet at closing braces and compares whole selectors from the comma-separated
    // list, so ".a" does not find ".ab". The first matching rule wins, and an empty string means
    // there is none. This suits flat rules, not rules nested in an at-rule.
    for (const QString& rule : site->Style->ExportStyle().split(u'}')) {
      const qsizetype open = rule.indexOf(u'{');
      if (open >= 0 && rule.left(open).trimmed().split(QStringLiteral(", ")).contains(selector))
        return rule.mid(open + 1).trimmed().replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    }
    return {};
  }
  // Has PHP parse the file without running it. An exit code of 0 gives an empty string; otherwise
  // PHP's own output is returned, ready for the failure message.
  static QString Lint(const QString& path) {
    QProcess php;
    php.start(QStringLiteral("php"), {QStringLiteral("-l"), path});
    php.waitForFinished(30000);
    return php.exitCode() == 0 ? QString() : QString::fromUtf8(php.readAllStandardOutput() + php.readAllStandardError());
  }
};
}  // namespace

TEST_F(FormExport, EveryKindOfElementMatchesGoldenPageAndScript) {
  claItemForm* form = AddForm(10);
  AddEveryKind(*form);
  NewRun();
  const QString content = ItemContent(*form, *html, *site);
  claExpectGolden(GoldenFolder() + QStringLiteral("every_kind_page.html"), content);
  claExpectGolden(GoldenFolder() + QStringLiteral("every_kind_script.php"), Script(10));
  claExpectGolden(GoldenFolder() + QStringLiteral("every_kind_style.css"), site->Style->ExportStyle());
  // The stored script shows that the output is unchanged; the lint shows that it is still valid
  // PHP, which also guards a newly stored version.
  EXPECT_TRUE(Lint(site->GetSupportFolder() + QStringLiteral("/forms/form_10.php")).isEmpty());
  // The script copy refills posted values; the page copy never holds PHP.
  EXPECT_FALSE(content.contains(QStringLiteral("<?php")));
  // After an error the script shows the form again with what the visitor entered, so its copy of
  // the markup calls sv_value where the page has plain markup.
  EXPECT_TRUE(Script(10).contains(QStringLiteral("sv_value('name')")));
}

TEST_F(FormExport, TwoFormsOnOnePageKeepTheirIdsApart) {
  claItemForm* first = AddForm(10);
  claItemForm* second = AddForm(11);
  Add(*first, "Text", QStringLiteral("name"));
  Add(*second, "Text", QStringLiteral("name"));
  NewRun();
  const QString a = ItemContent(*first, *html, *site);
  const QString b = ItemContent(*second, *html, *site);
  // Ids must be unique on the page and carry the form's id. Names may repeat, because a browser
  // submits only the fields of the form that is sent.
  EXPECT_TRUE(a.contains(QStringLiteral("id=\"form10_name\"")));
  EXPECT_TRUE(b.contains(QStringLiteral("id=\"form11_name\"")));
  EXPECT_TRUE(b.contains(QStringLiteral("name=\"name\"")));
  // The label has to follow the prefixed id; otherwise a click on it would not reach the second
  // form's field.
  EXPECT_TRUE(b.contains(QStringLiteral("<label for=\"form11_name\"")));
}

TEST_F(FormExport, HostileNamesLabelsAndOptionsStaySafe) {
  claItemForm* form = AddForm(12);
  // The quote and the angle brackets each become an underscore, so a"b><script> turns into
  // a_b__script_.
  Add(*form, "Text", QStringLiteral("a\"b><script>")).Record().Assign(u"DisplayName", QStringLiteral("Name '\\ \"<b>"));
  Add(*form, "Text", QStringLiteral("a'b><script>"));  // the same name once made safe
  Add(*form, "Text", QStringLiteral("privacyOptIn"));  // a name the script keeps for itself
  claFormElement& s = Add(*form, "Select", QStringLiteral("pick"));
  s.Record().Assign(u"Kind", qint64(2));
  // The first value tries to close a PHP string and call a function; the second needs escaping as
  // HTML in both its value and its text.
  s.Record().Assign(u"Options", QStringLiteral("x' . phpinfo() . '\tX\t\ra&b\t<A&B>\t1"));
  claDynamicVariables& d = form->Dyn();
  // Holds what could go wrong inside the script: a marker of the template itself, a quote, a
  // backslash and PHP's variable syntax.
  d.Assign(u"EmailSubject", QStringLiteral("Hi <!%PLACEHOLDER#16%!> ' \\ $x {${y}}"));
  d.Assign(u"UseSmtp", true);
  d.Assign(u"SmtpServer", QStringLiteral("smtp.example.com'; system('id'); //"));
  d.Assign(u"SmtpPassword", QStringLiteral("pa'ss\\word"));
  d.Assign(u"MailerSendErrorMessage", QStringLiteral("Fail '\\"));
  d.Assign(u"DataSourceNewsletter", QStringLiteral("x'y"));
  d.Assign(u"Type", qint64(2));
  NewRun();
  const QString content = ItemContent(*form, *html, *site);
  EXPECT_TRUE(content.contains(QStringLiteral("name=\"a_b__script_\"")));
  // The second name comes to the same text once made safe, so it gets the suffix _2. Without it
  // the two fields would overwrite each other when posted.
  EXPECT_TRUE(content.contains(QStringLiteral("name=\"a_b__script__2\"")));
  // The suffix also applies to the first field of a name the script uses itself, as if that name
  // were already taken.
  EXPECT_TRUE(content.contains(QStringLiteral("name=\"privacyOptIn_2\"")));
  EXPECT_FALSE(content.contains(QStringLiteral("<script>")));
  EXPECT_TRUE(content.contains(QStringLiteral("value=\"a&amp;b\" class=")));
  EXPECT_TRUE(content.contains(QStringLiteral("id=\"form12_pick_1\"")));
  EXPECT_TRUE(content.contains(QStringLiteral("&lt;A&amp;B&gt;")));
  const QString script = Script(12);
  // The lint proves that the settings left the script's syntax intact; the checks below prove that
  // they stayed inside their strings.
  EXPECT_TRUE(Lint(site->GetSupportFolder() + QStringLiteral("/forms/form_12.php")).isEmpty())
      << Lint(site->GetSupportFolder() + QStringLiteral("/forms/form_12.php")).toStdString();
  // The subject keeps its marker text; the password appears once, in its own setting.
  EXPECT_TRUE(script.contains(QStringLiteral("$sv_subject = 'Hi <!%PLACEHOLDER#16%!> \\' \\\\ $x {${y}}';")));
  // In a single-quoted PHP string only the quote and the backslash need a backslash, so pa'ss\word
  // is written as pa\'ss\\word, while the dollar signs in the subject stay as they are.
  EXPECT_EQ(script.count(QStringLiteral("pa\\'ss\\\\word")), 1);
  // The option's quotes are escaped, so the phpinfo call remains text within the argument of
  // sv_chosen.
  EXPECT_TRUE(script.contains(QStringLiteral("sv_chosen('pick', 'x\\' . phpinfo() . \\'', 'checked')")));
  claExpectGolden(GoldenFolder() + QStringLiteral("hostile_page.html"), content);
}

TEST_F(FormExport, FillingIsOnePassOverTheTemplate) {
  // The value for marker 1 is itself the text of marker 2. It must come out untouched, or a user
  // could pull another setting, such as the mail password, into a visible text. Marker 9 has no
  // value and becomes empty.
  const QString filled = claItemForm::FillScript(QStringLiteral("a=<!%PLACEHOLDER#1%!>;b=<!%PLACEHOLDER#2%!>;c=<!%PLACEHOLDER#9%!>"),
                                                 {{1, QStringLiteral("<!%PLACEHOLDER#2%!>")}, {2, QStringLiteral("two")}});
  EXPECT_EQ(filled, QStringLiteral("a=<!%PLACEHOLDER#2%!>;b=two;c="));
}

TEST_F(FormExport, CustomFormTakesOnlyPostOrGetAndEscapesItsAddress) {
  struct Case {
    const char* method;
    const char* expected;
  };
  // The last method tries to add an attribute through its quote. Anything but the two known
  // methods falls back to post, so nothing of the text reaches the tag.
  for (const Case& c : {Case{"Get", "method=\"get\""}, Case{"Post", "method=\"post\""},
                        Case{"get\" onsubmit=\"x", "method=\"post\""}}) {
    claItemForm* form = AddForm(20, 1);
    form->Dyn().Assign(u"Method", QString::fromLatin1(c.method));
    form->Dyn().Assign(u"Address", QStringLiteral("https://example.com/?a=1&b=\"2\""));
    Add(*form, "Text", QStringLiteral("q"));
    NewRun();
    const QString content = ItemContent(*form, *html, *site);
    EXPECT_TRUE(content.contains(QString::fromLatin1(c.expected))) << c.method;
    EXPECT_TRUE(content.contains(QStringLiteral("action=\"https://example.com/?a=1&amp;b=&quot;2&quot;\""))) << content.toStdString();
    // A form of type 1 sends to an address of the user's choice, so there is no mail script to
    // write.
    EXPECT_FALSE(QFile::exists(site->GetSupportFolder() + QStringLiteral("/forms/form_20.php")));
    // The next round adds a form with the same id, so this one has to leave the area first.
    area->Item().pop_back();
  }
}

TEST_F(FormExport, PreviewWritesNoScriptAndNoCredentials) {
  claItemForm* form = AddForm(30);
  Add(*form, "Text", QStringLiteral("name"));
  // SMTP is switched on and given a password, because only then would there be a credential to
  // leak into the preview.
  form->Dyn().Assign(u"UseSmtp", true);
  form->Dyn().Assign(u"SmtpPassword", QStringLiteral("TopSecret"));
  NewRun(true);
  const QString content = ItemContent(*form, *html, *site);
  EXPECT_FALSE(content.contains(QStringLiteral("TopSecret")));
  EXPECT_FALSE(QFile::exists(site->GetSupportFolder() + QStringLiteral("/forms/form_30.php")));
  // Both folders are checked, so a script written for previews under a separate name would be
  // noticed too.
  EXPECT_FALSE(QFile::exists(site->GetSupportFolder() + QStringLiteral("/formsPreview/form_30.php")));
}

// The send button as a picture: its size from the picture (halved in a retina project and for an
// SVG), its swap pictures as the picture-swap script reads them, the text button when the picture
// is off or missing.
TEST_F(FormExport, PictureSendButtonSizesAndSwapPictures) {
  struct Case {
    const char* name;
    bool retina;
    bool svg;
    bool on;          // HasSendButtonPicture
    bool known;       // the picture key names a media entry
    bool hover, press;
    const char* expected;  // in the markup; empty: the text button
  };
  // A null expectation stands for the text button. An empty string stands for the picture button
  // with its style left unchecked, which the swap case uses because it is about the attributes. In
  // a retina project 301 x 81 is halved without rounding to 150.5 x 40.5.
  const std::vector<Case> cases = {
      {"a bitmap, no retina", false, false, true, true, false, false, "width:301px;\nheight:81px;\nborder:none;\nmargin:0;"},
      {"a bitmap, retina", true, false, true, true, false, false, "width:150.5px;\nheight:40.5px;\nborder:none;\nmargin:0;"},
      // SVGs are drawn at twice their size, so half of that is the SVG's own.
      {"an SVG, no retina", false, true, true, true, false, false, "width:241px;\nheight:81px;\nborder:none;\nmargin:0;"},
      {"both swaps", false, false, true, true, true, true, ""},
      {"switched off", false, false, false, true, false, false, nullptr},
      {"a key of no entry", false, false, true, false, false, false, nullptr},
  };
  claMedia& library = project.Media();
  const qint64 svg = library.InsertMedia(claTestSvg(241, 81), QStringLiteral("send.svg"), QImage(), QString());
  const qint64 png = library.InsertMedia(claTestPng(301, 81), QStringLiteral("send.png"), QImage(), QString());
  const qint64 over = library.InsertMedia(claTestPng(301, 81, Qt::green), QStringLiteral("over.png"), QImage(), QString());
  const qint64 down = library.InsertMedia(claTestPng(301, 81, Qt::blue), QStringLiteral("down.png"), QImage(), QString());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The checks below ask whether picture files exist, so files from an earlier case would give
    // false answers.
    QDir(Out()).removeRecursively();
    project.Dyn().Assign(u"Retina", c.retina);
    const qint64 picture = c.svg ? svg : png;
    claItemForm* form = AddForm(40);
    form->Dyn().Assign(u"SendButtonCaption", QStringLiteral("Send \"now\" & <go>"));
    form->Dyn().Assign(u"HasSendButtonPicture", c.on);
    // 999999 is a key the library does not hold, as after a picture was deleted while the form
    // still refers to it.
    form->Dyn().Assign(u"SendButtonPictureId", c.known ? picture : qint64(999999));
    form->Dyn().Assign(u"SendButtonPictureHoverChangePicture", c.hover);
    // The swap pictures are set in every case, so only the two switches decide whether they are
    // used.
    form->Dyn().Assign(u"SendButtonPictureHoverPicture", over);
    form->Dyn().Assign(u"SendButtonPictureActiveChangePicture", c.press);
    form->Dyn().Assign(u"SendButtonPictureActivePicture", down);
    NewRun();
    const QString content = ItemContent(*form, *html, *site);
    const QString media = site->GetMediaFolder();
    const QString name = c.svg ? QStringLiteral("send.svg") : QStringLiteral("send.png");
    if (!c.expected) {
      EXPECT_TRUE(content.contains(QStringLiteral("<input type=\"submit\" id=\"submitButton40\" class=\"formSubmit ")));
      EXPECT_TRUE(content.contains(QStringLiteral("value=\"Send &quot;now&quot; &amp; &lt;go&gt;\">")));
      EXPECT_FALSE(content.contains(QStringLiteral("type=\"image\"")));
      // A picture switched off still goes into the site, ready for the user to switch it on.
      EXPECT_EQ(QFile::exists(media + u'/' + name), c.known);
    } else {
      // Groups 1 and 2 are the address and the generated class, 3 is the marker class for
      // swapping, and 5 and 7 are the two swap addresses inside their optional attributes. The
      // pattern also fixes the order of the attributes and the escaping of the caption.
      const QRegularExpressionMatch button = QRegularExpression(
          QStringLiteral("<input type=\"image\" src=\"([^\"]+)\" class=\"(formSendButtonPicture[^\" ]*)( changeImage)?\" "
                         "alt=\"Send &quot;now&quot; &amp; &lt;go&gt;\"( data-mouseoversrc=\"([^\"]+)\")?"
                         "( data-mousedownsrc=\"([^\"]+)\")?>\n")).match(content);
      ASSERT_TRUE(button.hasMatch()) << content.toStdString();
      EXPECT_TRUE(button.captured(1).endsWith(name));
      EXPECT_TRUE(QFile::exists(media + u'/' + name));
      // The class changeImage must appear as soon as either swap is on, and not otherwise, since
      // it marks the picture for the swap script.
      EXPECT_EQ(button.captured(3).isEmpty(), !(c.hover || c.press));
      // An optional group that did not match gives an empty string, so this comparison also proves
      // the attribute absent when hovering is off.
      EXPECT_EQ(button.captured(5).endsWith(QStringLiteral("over.png")), c.hover);
      EXPECT_EQ(button.captured(7).endsWith(QStringLiteral("down.png")), c.press);
      // A swap picture that is chosen but switched off is not exported, unlike the button's own
      // picture.
      EXPECT_EQ(QFile::exists(media + QStringLiteral("/over.png")), c.hover);
      EXPECT_FALSE(content.contains(QStringLiteral("submitButton40")));
      if (*c.expected) {
        // The class name is generated, so the rule is looked up by the name found in the markup.
        EXPECT_EQ(Block(u'.' + button.captured(2)), QString::fromLatin1(c.expected));
      }
    }
    area->Item().pop_back();
  }
}

// The marks of check box, radio button, popup and upload button are the form's field text colour
// in files of the form's own, written again when the colour changed.
TEST_F(FormExport, RecolouredMarksFollowTheFieldTextColour) {
  claItemForm* form = AddForm(50);
  Add(*form, "Checkbox", QStringLiteral("agree"));
  Add(*form, "File", QStringLiteral("upload"));
  // A second upload field, needed to show that fields of one form share a label class.
  Add(*form, "File", QStringLiteral("second"));
  Add(*form, "Select", QStringLiteral("popup")).Record().Assign(u"Kind", qint64(1));
  Add(*form, "Select", QStringLiteral("radio")).Record().Assign(u"Kind", qint64(2));
  claDynamicVariables& d = form->Dyn();
  d.Assign(u"FieldColorEnabled", true);
  // The marks carry the form's id in their names, so two forms with different field colours do not
  // overwrite each other's files.
  const QStringList marks = {QStringLiteral("checkboxThick50.svg"), QStringLiteral("fileUpload50.svg"),
                             QStringLiteral("popupArrow50.svg"), QStringLiteral("radioSelect50.svg")};
  // The codes are the colours in hexadecimal: 200, 30, 40 are c8, 1e, 28, and 128 is 80. The
  // output folder is not cleared between the rounds, so the second finds the files of the first
  // and has to replace them.
  for (const auto& [colour, code] : {std::pair{claColor(200, 30, 40), "#c81e28"}, std::pair{claColor(0, 128, 0), "#008000"}}) {
    d.Assign(u"FieldColor", colour);
    NewRun();
    const QString content = ItemContent(*form, *html, *site);
    for (const QString& mark : marks) {
      const QByteArray svg = Read(site->GetMediaFolder() + u'/' + mark);
      EXPECT_TRUE(svg.contains(code)) << mark.toStdString() << " " << code;
      // Black left in the file would mean that a part of the mark was not recoloured.
      EXPECT_FALSE(svg.contains("#000000")) << mark.toStdString();
    }
    // Both file fields share the form's one label class, whose background is the upload mark.
    const QRegularExpression label(QStringLiteral("class=\"(formElement[^\" ]+) formFileLabel\""));
    QStringList classes;
    for (auto it = label.globalMatch(content); it.hasNext();) classes << it.next().captured(1);
    ASSERT_EQ(classes.size(), 2) << content.toStdString();
    EXPECT_EQ(classes[0], classes[1]);
    // The address is relative to the style sheet, which is why it climbs one folder before it
    // enters the media folder.
    EXPECT_TRUE(Block(u'.' + classes[0]).contains(QStringLiteral("../media/fileUpload50.svg');")))
        << Block(u'.' + classes[0]).toStdString();
  }
}

// The upload button's worked example: border 1, paddings 5, size 14, line spacing 8 give a button
// 34 px high, the mark a quarter of that from the left and paddings that leave it room.
TEST_F(FormExport, UploadButtonLeavesRoomForItsMark) {
  claItemForm* form = AddForm(60);
  Add(*form, "File", QStringLiteral("upload")).Record().Assign(u"Required", true);
  claDynamicVariables& d = form->Dyn();
  // Fixes every value that enters the height: borders 2 x 1, paddings 2 x 5, size 14 and line
  // spacing 8 add up to 34, and a quarter of that is the 8.5 px checked below. Unset values would
  // bring in defaults and change the sums.
  d.Assign(u"FieldHasBorder", true);
  d.Assign(u"FieldBorderWidth", qint64(1));
  for (const char16_t* side : {u"FieldPaddingTop", u"FieldPaddingRight", u"FieldPaddingBottom", u"FieldPaddingLeft"})
    d.Assign(side, qint64(5));
  d.Assign(u"FieldSizeEnabled", true);
  d.Assign(u"FieldSize", qint64(14));
  d.Assign(u"FieldLineSpaceEnabled", true);
  d.Assign(u"FieldLineSpace", qint64(8));
  NewRun();
  const QString content = ItemContent(*form, *html, *site);
  // The brackets in the name make PHP collect the uploads as an array; the id stays without them
  // so that the label can refer to it.
  EXPECT_TRUE(content.contains(QStringLiteral("<input type=\"file\" name=\"upload[]\" id=\"form60_upload\" class=\"formFile\" required>")))
      << content.toStdString();
  const QRegularExpressionMatch label =
      QRegularExpression(QStringLiteral("class=\"(formElement[^\" ]+) formFileLabel\"")).match(content);
  ASSERT_TRUE(label.hasMatch()) << content.toStdString();
  const QString css = Block(u'.' + label.captured(1));
  // The left padding is far larger than the right one because the mark stands on the left and the
  // caption must begin beyond it.
  for (const char* declaration : {"background-position:left 8.5px center;", "padding-left:31px;", "padding-right:9px;",
                                  "background-repeat:no-repeat;background-size: auto 50%;"})
    EXPECT_TRUE(css.contains(QString::fromLatin1(declaration))) << declaration << "\n" << css.toStdString();
}

// A required choice is marked on the control the browser checks: the list or popup's select, and
// every radio of a group (a radio group counts as answered once any of its inputs is chosen).
TEST_F(FormExport, RequiredChoiceMarksTheSelectOrEveryRadio) {
  const struct {
    qint64 kind;
    bool required;
    bool multiple;
    const char* opening;  // the select's opening tag, or empty for a radio group
    int marked;           // controls carrying " required"
  } cases[] = {
      {0, true, false, "<select size=\"3\" name=\"pick[]\" id=\"form70_pick\" class=\"%1\" required>", 1},
      {0, true, true, "<select size=\"3\" name=\"pick[]\" id=\"form70_pick\" class=\"%1\" required multiple>", 1},
      {1, true, false, "<select size=\"1\" name=\"pick[]\" id=\"form70_pick\" class=\"%1 formPopup\" required>", 1},
      {2, true, false, "", 3},
      {0, false, false, "<select size=\"3\" name=\"pick[]\" id=\"form70_pick\" class=\"%1\">", 0},
      {2, false, false, "", 0},
  };
  // Kind 0 is the list, 1 the popup and 2 the radio group. With three choices the list opens three
  // rows high and the popup one, and a required radio group carries three marks where a select
  // carries one.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.required ? " required" : ""));
    // Each round uses id 70 again, so the form of the round before is removed first.
    area->Item().clear();
    claItemForm* form = AddForm(70);
    claFormElement& s = Add(*form, "Select", QStringLiteral("pick"));
    s.Record().Assign(u"Kind", c.kind);
    s.Record().Assign(u"Required", c.required);
    s.Record().Assign(u"Multiple", c.multiple);
    s.Record().Assign(u"Options", QStringLiteral("a\tA\t\rb\tB\t\rc\tC\t"));
    NewRun();
    const QString content = ItemContent(*form, *html, *site);
    const QRegularExpression control(c.kind == 2 ? QStringLiteral("<input type=\"radio\"[^>]*>")
                                                 : QStringLiteral("<select [^>]*>"));
    int marked = 0, controls = 0;
    for (auto m = control.globalMatch(content); m.hasNext();) {
      const QString tag = m.next().captured();
      ++controls;
      // The leading space keeps the search to the attribute itself and away from longer words that
      // merely contain it.
      if (tag.contains(QStringLiteral(" required"))) ++marked;
      if (c.kind != 2) {
        // The first class is generated, so it is taken from the tag and put into the expected
        // text; the rest of the tag must then match exactly.
        const QString cls = QRegularExpression(QStringLiteral("class=\"([^\" ]+)")).match(tag).captured(1);
        EXPECT_EQ(tag, QString::fromLatin1(c.opening).arg(cls));
      }
    }
    EXPECT_EQ(controls, c.kind == 2 ? 3 : 1);
    EXPECT_EQ(marked, c.marked);
    // The script's copy of the form, shown again after an error, asks the same.
    EXPECT_EQ(Script(70).count(QStringLiteral(" required")), c.marked) << Script(70).toStdString();
  }
}

// A radio or an option whose text shows nothing names itself for a screen reader by the field's
// kind and its place among the choices, in the language of the page (German here, while the
// program speaks English), on the page and in the script's copy; a choice with a text is named by
// it alone.
TEST_F(FormExport, ABlankChoiceIsNamedByItsKindAndPlaceInThePagesLanguage) {
  const struct {
    qint64 kind;
    const char* control;  // the tag of one choice
  } kinds[] = {{0, "<option "}, {1, "<option "}, {2, "<input type=\"radio\""}};
  // The program's texts were loaded in English by SetUp, so a German name can only come from the
  // page's own language.
  project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("de"));
  for (const auto& k : kinds) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind);
    area->Item().clear();
    claItemForm* form = AddForm(71);
    claFormElement& s = Add(*form, "Select", QStringLiteral("pick"));
    s.Record().Assign(u"Kind", k.kind);
    // The first choice has a text. The others are blank in three ways: a plain space, a no-break
    // space and nothing at all.
    s.Record().Assign(u"Options", QStringLiteral("a\tA\t\rb\t \t \t\rc\t\u00A0\t\rd\t\t"));
    NewRun();
    // A braced list is evaluated from left to right, so ItemContent has written the script by the
    // time Script reads it. Swapping the two pairs would read a file from an earlier round or
    // none.
    for (const auto& [copy, markup] : {std::pair{"page", ItemContent(*form, *html, *site)}, std::pair{"script", Script(71)}}) {
      SCOPED_TRACE(copy);
      QStringList names;
      const QRegularExpression choice(QRegularExpression::escape(QString::fromLatin1(k.control)) + QStringLiteral("[^>]*>"));
      // A choice without the attribute adds an empty string, so the list keeps one entry for each
      // choice and the positions stay comparable.
      for (auto m = choice.globalMatch(markup); m.hasNext();)
        names << QRegularExpression(QStringLiteral("aria-label=\"([^\"]*)\"")).match(m.next().captured()).captured(1);
      // The empty first entry shows that a choice with a text gets no extra name. The count
      // includes that choice, so the first blank one is number 2.
      EXPECT_EQ(names, QStringList({QString(), QStringLiteral("Auswahl, Option 2"), QStringLiteral("Auswahl, Option 3"),
                                    QStringLiteral("Auswahl, Option 4")}));
    }
  }
}
