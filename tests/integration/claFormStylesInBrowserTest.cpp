// Buttons in their state set-ups and every kind of form control on one exported page, opened in
// headless Chromium from PHP's web server: the boxes are the model's, hover and pressed looks hold
// under the mouse, the recoloured marks arrive in the text colour, and the page and its style
// sheets pass the Nu Html Checker. The captcha's live markup runs under PHP with no key in it but
// the public one.
#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claButton.h"
#include "claCaptcha.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claFont.h"
#include "claFormFields.h"
#include "claHtmlChecker.h"
#include "claHtmlFile.h"
#include "claPage.h"
#include "claProject.h"
#include "claStylesheets.h"
#include "claTestTools.h"
#include "claTextFile.h"

#include "PhpTestSite.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the site, the fields and the buttons go before the
// stores and the project whose addresses they were given. Keep the project first and the stores
// ahead of their users.
struct FixturePage {
  claProject project;
  claPage* page = nullptr;
  std::vector<std::unique_ptr<claDynamicVariables>> stores;
  std::vector<std::unique_ptr<claButton>> buttons;
  std::unique_ptr<claFormFields> fields;
  std::unique_ptr<claCreateWebsite> site;
  QString file;

  // Each store sits behind its own pointer, so a reference handed out earlier stays valid while
  // the vector grows: the first button keeps using store 1 after stores 2, 3, 4, 12 and 13 are
  // added.
  claDynamicVariables& NewStore(qint64 id) {
    stores.push_back(std::make_unique<claDynamicVariables>(&project));
    stores.back()->Assign(u"Id", id);
    stores.back()->Assign(u"ModificationDate", claDate{1.7e9});
    return *stores.back();
  }

  // Writes the page into `root` and answers its path.
  void Build(const QString& root) {
    // The project owns the page; `page` only borrows the pointer, which a later growth of the
    // vector does not change.
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    page = project.Page.back().get();
    page->Dyn().Assign(u"Title", QStringLiteral("Form styles"));
    site = std::make_unique<claCreateWebsite>(&project, root, BuildKind::Export);
    file = site->GetFileOfPage(page);
    // The text file and the page writer live only for this call, the writer declared second
    // because it takes the file's address. Both are gone before the test opens the page, while the
    // site stays in the fixture.
    claTextFile out(file, QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&out, page, &project);
    html.Title = QStringLiteral("Form styles");

    // Buttons: the defaults, a hover border, pressed paddings, a form's send button.
    QString body = QStringLiteral("<div id=\"buttons\">\n");
    // The settings are assigned before and after the button is constructed. They are there if the
    // constructor reads them, and they hold for the export whatever the constructor itself
    // assigned.
    const auto button = [&](qint64 id, const std::vector<std::pair<const char16_t*, claValue>>& settings) {
      claDynamicVariables& d = NewStore(id);
      for (const auto& [key, value] : settings) d.Assign(key, value);
      buttons.push_back(std::make_unique<claButton>(&d, QStringLiteral("Button"), &project));
      for (const auto& [key, value] : settings) d.Assign(key, value);
      const QString name = buttons.back()->Export(html, *site);
      // The first arg call fills both places of %1, so id 2 gives id="b2" and href="#b2". The name
      // and the caption then go in together, in one pass, so a percent sign in one of them is not
      // taken for a place marker. The caption mixes a tag to be kept with signs to be escaped.
      body += QStringLiteral("<a id=\"b%1\" class=\"%2\" href=\"#b%1\">%3</a>\n")
                  .arg(id)
                  .arg(name, claButton::CaptionHtml(QStringLiteral("Send <b>now</b> & <script>")));
    };
    button(1, {});
    // Only the hover look is changed. The test expects the box to stay 140 x 40 with the 5 pixel
    // border, the same as the default button's.
    button(2, {{u"ButtonHoverChangeSingleBorder", true}, {u"ButtonHoverBorderWidth", qint64(5)},
               {u"ButtonHoverBorderColor", claColor(255, 0, 0)}});
    button(3, {{u"ButtonActiveChangePadding", true}, {u"ButtonActivePaddingLeft", qint64(20)}});
    // A size of its own, with a border: the measured box must still be 150 x 35.
    button(4, {{u"ButtonWidth", qint64(150)}, {u"ButtonHeight", qint64(35)}, {u"ButtonBorderArc", qint64(3)},
               {u"ButtonBorderWidth", qint64(1)}, {u"ButtonBackgroundColor", claColor(255, 255, 255)}});
    body += QStringLiteral("</div>\n");

    // One control of every kind, the text in a colour of its own.
    claDynamicVariables& form = NewStore(12);
    // The form's settings follow the constructor, so nothing it assigns can replace them.
    fields = std::make_unique<claFormFields>(&form, QStringLiteral("Field"), &project);
    // Six switches go on, but only the font and the colour get a value below; the other four
    // settings keep what the store holds.
    for (const char16_t* k : {u"FieldFontEnabled", u"FieldSizeEnabled", u"FieldColorEnabled", u"FieldStyleEnabled",
                              u"FieldLineSpaceEnabled", u"FieldAlignmentEnabled"})
      form.Assign(k, true);
    form.Assign(u"FieldFont", QStringLiteral("sans-serif"));
    // The mark test looks for exactly this colour in the pictures of the checkbox, the radio
    // button and the popup, so a change here needs the same change there.
    form.Assign(u"FieldColor", claColor(200, 30, 40));
    claDynamicVariables& labels = NewStore(13);
    claFont label(&labels, QStringLiteral("Text"), &project, true, false);
    fields->Export(html, *site);
    body += QStringLiteral("<form action=\"#\" id=\"form\">\n");
    // Each style call answers the class name for its control, and the literal class beside it is
    // part of the page's own markup. The 400 passed here is the width the test measures.
    body += QStringLiteral("<div><input type=\"text\" id=\"t\" name=\"t\" class=\"%1 formField\"></div>\n")
                .arg(fields->ExportTextStyle(html, *site, 12, 400));
    // The box is expected at 400 x 82, so the 70 passed here is not its outer height.
    body += QStringLiteral("<div><textarea id=\"ta\" name=\"ta\" class=\"%1 formField\"></textarea></div>\n")
                .arg(fields->ExportTextAreaStyle(html, *site, 12, 400, 70, 3));
    body += QStringLiteral("<div><select id=\"l\" name=\"l\" size=\"4\" class=\"%1\"><option>a</option><option>b</option>"
                           "</select></div>\n")
                .arg(fields->ExportListStyle(html, *site, 12, 400, 100));
    body += QStringLiteral("<div><select id=\"p\" name=\"p\" class=\"%1\"><option>Choose</option></select></div>\n")
                .arg(fields->ExportPopupStyle(html, *site, 12, 300));
    // The checkbox and the radio button start checked, because the mark script reads the picture
    // of the state the page loads in and clicks nothing first.
    body += QStringLiteral("<div><input type=\"checkbox\" id=\"cb\" name=\"cb\" checked class=\"%1 formCheckbox\"></div>\n")
                .arg(fields->ExportCheckboxStyle(html, *site, 12));
    body += QStringLiteral("<div><input type=\"radio\" id=\"r\" name=\"r\" checked class=\"%1 formRadio\"></div>\n")
                .arg(fields->ExportRadioStyle(html, *site, 12, label));
    body += QStringLiteral("</form>\n");
    html.Write(body);
    html.ExportFile(*site);
    // The style text is taken last, after the buttons and fields have exported into the site;
    // taken earlier, it could lack their rules. The file is closed here because the site lives on
    // in the fixture, and the server must find it complete.
    site->StyleFile->Write(site->Style->ExportStyle());
    site->StyleFile->Close();
  }
};

// The first opaque pixel of the picture at `expression`'s address, as [r, g, b].
QString MarkColourScript(const QString& selector, const QString& pseudo) {
  // The computed value reads url("address"), so slice(5, -2) cuts the five characters before the
  // address and the two after it. The pixels come as four bytes each, and only a fully opaque one
  // counts, which passes over the blended edges. Reading a canvas back needs a picture of the
  // page's own origin, which the web server provides. The selector is put in quotes but the
  // pseudo-element is not, so the text null becomes JavaScript's null and means the element
  // itself.
  return QStringLiteral(
             "const url = getComputedStyle(document.querySelector('%1'), %2).backgroundImage;"
             "const img = new Image(); img.src = url.slice(5, -2); await img.decode();"
             "const c = document.createElement('canvas'); c.width = 40; c.height = 40;"
             "const g = c.getContext('2d'); g.drawImage(img, 0, 0, 40, 40);"
             "const d = g.getImageData(0, 0, 40, 40).data;"
             "for (let i = 0; i < d.length; i += 4) if (d[i + 3] === 255) return [d[i], d[i + 1], d[i + 2]];"
             "return null;")
      .arg(selector, pseudo);
}

}  // namespace

TEST(FormStylesInBrowser, BoxesStatesMarksAndValidity) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  QString why;
  SOLVANTO_REQUIRE_CHECKER();
  PhpTestSite server;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  // Declared after the server, so the site is torn down before the server whose folder it was
  // written into.
  FixturePage fixture;
  fixture.Build(server.Root());
  const QUrl url(QStringLiteral("http://") + server.Host() + QStringLiteral("/index.html"));

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  // The answer is an object keyed by these same selectors, which the table below looks up again. A
  // selector missing here would read as width 0 and fail.
  options.script = claBrowserProbe::BoxesScript({"#b1", "#b2", "#b3", "#b4", "#t", "#ta", "#l", "#p", "#cb", "#r"});
  claBrowserProbe::Result result = browser.Open(url, options);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  const QJsonObject boxes = result.value.toObject();
  const struct {
    const char* selector;
    double width, height;  // the model's; a negative height is not checked
  } model[] = {{"#b1", 140, 40}, {"#b2", 140, 40}, {"#b3", 140, 40}, {"#b4", 150, 35}, {"#t", 400, 34},
               {"#ta", 400, 82}, {"#l", 400, -1}, {"#p", 300, -1}, {"#cb", 24, 24}, {"#r", 24, 24}};
  for (const auto& m : model) {
    const QJsonObject box = boxes.value(QString::fromLatin1(m.selector)).toObject();
    EXPECT_NEAR(box.value(QStringLiteral("width")).toDouble(), m.width, 1.0) << m.selector;
    if (m.height >= 0) {
      EXPECT_NEAR(box.value(QStringLiteral("height")).toDouble(), m.height, 1.0) << m.selector;
    }
  }
  // The bold tag survives while the ampersand and the script tag arrive as text. A real script tag
  // would have swallowed the markup after it.
  EXPECT_TRUE(result.dom.contains(QStringLiteral("Send <b>now</b> &amp; &lt;script&gt;")));

  // Under the mouse: the hover border, then the pressed paddings, the box unchanged.
  claBrowserProbe::Options hover;
  // Each look gets a fresh load with options of its own, so no hover or press carries over into
  // the next one.
  hover.hovers = {QStringLiteral("#b2")};
  hover.script = QStringLiteral(
      "return [style('#b2', 'border-top-width'), style('#b2', 'border-top-color'), style('#b2', 'background-color'),"
      " style('#b2', 'color'), box('#b2').width, box('#b2').height];");
  result = browser.Open(url, hover);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  // The 5px and the red are the second button's settings; the background and text colours are not
  // set in the fixture.
  EXPECT_EQ(result.value.toArray(), QJsonArray({"5px", "rgb(255, 0, 0)", "rgba(0, 0, 0, 0.5)", "rgb(255, 255, 255)", 140, 40}));
  claBrowserProbe::Options press;
  press.presses = {QStringLiteral("#b3")};
  press.script = QStringLiteral(
      "return [style('#b3', 'padding-left'), style('#b3', 'background-color'), box('#b3').width, box('#b3').height,"
      " style('#b1', 'background-color')];");
  result = browser.Open(url, press);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  // The first button, read in the same load, keeps its translucent white, which shows that the
  // pressed look reaches only the button under the mouse.
  EXPECT_EQ(result.value.toArray(), QJsonArray({"20px", "rgb(0, 0, 0)", 140, 40, "rgba(255, 255, 255, 0.5)"}));

  // The marks load, in the text colour.
  for (const auto& [selector, pseudo] : {std::pair{"#cb", "null"}, std::pair{"#r", "null"}, std::pair{"#p", "null"}}) {
    claBrowserProbe::Options marks;
    marks.script = MarkColourScript(QString::fromLatin1(selector), QString::fromLatin1(pseudo));
    result = browser.Open(url, marks);
    ASSERT_TRUE(result.Ran()) << selector << " " << result.failure.toStdString();
    const QJsonArray rgb = result.value.toArray();
    // A picture without an opaque pixel answers null, which becomes an empty array and stops here,
    // before the elements are read.
    ASSERT_EQ(rgb.size(), 3) << selector;
    EXPECT_NEAR(rgb[0].toDouble(), 200, 2) << selector;
    EXPECT_NEAR(rgb[1].toDouble(), 30, 2) << selector;
    EXPECT_NEAR(rgb[2].toDouble(), 40, 2) << selector;
  }

  const auto page = claHtmlChecker::Errors(claHtmlChecker::Check({fixture.file}));
  EXPECT_TRUE(page.isEmpty()) << claHtmlChecker::Text(page).toStdString();
  // The form controls have a style sheet of their own in the support folder, so it is checked
  // beside the site's.
  const auto css = claHtmlChecker::Errors(claHtmlChecker::CheckCss(
      {fixture.site->StyleFile->OutputFile(), fixture.site->GetSupportFolder() + QStringLiteral("/formFields/style.css")}));
  EXPECT_TRUE(css.isEmpty()) << claHtmlChecker::Text(css).toStdString();
}

TEST(FormStylesInBrowser, CaptchaMarkupRunsUnderPhpWithThePublicKeyAlone) {
  SOLVANTO_REQUIRE_PHP();
  QString why;
  PhpTestSite server;
  ASSERT_TRUE(server.Start(&why)) << why.toStdString();
  // Nothing in this test loads the script: the pages are fetched by plain requests and no browser
  // runs.
  claCaptcha::SetApiScriptAddress(QStringLiteral("http://127.0.0.1:9/recaptcha/api.js"));
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("contact")));
  claPage* page = project.Page.back().get();
  claDynamicVariables form(&project);
  form.Assign(u"ModificationDate", claDate{1.7e9});
  claCaptcha captcha(&form, QString(), &project);
  form.Assign(u"UseCaptcha", true);
  // The caption carries a tag and a PHP block, and both must come out as plain text.
  form.Assign(u"CaptchaCaption", QStringLiteral("Are you <human>? <?php echo 'injected'; ?>"));
  form.Assign(u"ReCaptchaPublicKey", QStringLiteral("6LcPublicKey-for_test"));
  // The capital word in this key does not occur in the public one, so the searches at the end can
  // tell them apart.
  form.Assign(u"ReCaptchaPrivateKey", QStringLiteral("6LcPRIVATEkey-never-shown"));
  claCreateWebsite site(&project, server.Root(), BuildKind::Export);
  claTextFile out(server.Root() + QStringLiteral("/unused.html"), QDateTime::currentDateTime(), QStringConverter::Utf8);
  claHtmlFile html(&out, page, &project);
  const QString markup = captcha.Export(html, site, 10, QStringLiteral("formLabel1"), true);
  ASSERT_FALSE(markup.isEmpty());
  // The same markup goes into both pages and only the $error array differs, so any difference in
  // the answers comes from the PHP inside the markup.
  for (const auto& [name, prologue] :
       {std::pair{"fresh.php", "<?php $error = array(); ?>"},
        std::pair{"posted.php", "<?php $error = array('recaptchaField' => '<span class=\"error\">Tick the box.</span> '); ?>"}}) {
    // The array must be set before the markup runs, hence the prologue ahead of the doctype. The
    // header code is read after the captcha's export, which was handed the same page writer.
    server.Write(QString::fromLatin1(name),
                 (QString::fromUtf8(prologue) + QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                                                               "<title>Contact</title>\n") +
                  html.HeaderCode() + QStringLiteral("</head><body><form action=\"#\" method=\"post\"><div>") + markup +
                  QStringLiteral("</div></form></body></html>\n"))
                     .toUtf8());
  }
  const PhpTestSite::Response fresh = server.Request("GET", "/fresh.php");
  EXPECT_EQ(fresh.status, 200);
  EXPECT_TRUE(fresh.body.contains("<label class=\"formLabel1\">Are you &lt;human&gt;? &lt;?php echo 'injected'; ?&gt; *</label>"))
      << fresh.body.toStdString();
  EXPECT_FALSE(fresh.body.contains("injected</")) << "the caption runs no PHP";
  EXPECT_TRUE(fresh.body.contains("data-sitekey=\"6LcPublicKey-for_test\""));
  const PhpTestSite::Response posted = server.Request("GET", "/posted.php");
  // The message stored under recaptchaField lands inside the label, ahead of the caption, with its
  // own markup intact.
  EXPECT_TRUE(posted.body.contains("<label class=\"formLabel1\"><span class=\"error\">Tick the box.</span> Are you"))
      << posted.body.toStdString();
  // A warning that PHP logs fails the test even when the page itself was answered with 200.
  EXPECT_TRUE(server.ErrorLog().isEmpty()) << server.ErrorLog().toStdString();
  // No file of the site holds the secret key.
  for (QDirIterator it(server.Root(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    // The walk covers the two PHP pages written above as well as everything the export left in the
    // folder and its subfolders.
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("PRIVATE")) << it.filePath().toStdString();
  }
  EXPECT_FALSE(QByteArray(fresh.body + posted.body).contains("PRIVATE"));
  EXPECT_TRUE(QFileInfo::exists(site.GetSupportFolder() + QStringLiteral("/reCaptcha/script.js")));
}
