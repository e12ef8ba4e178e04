// A built form page as a visitor meets it: served by `php -S`, opened in headless Chromium, filled
// with the keyboard and sent with the mouse. A faulty entry comes back from the mail script with
// what was typed and the error marks; a good one reaches a real SMTP server. The fields stand where
// the editor draws them, and the pages and the script's own HTML pass the Nu Html Checker.
#include "HelperServer.h"
#include "PhpTestSite.h"

#include "Multilingual.h"
#include "claBrowserProbe.h"
#include "claColor.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claExportPages.h"
#include "claFormElement.h"
#include "claGraphics.h"
#include "claHtmlChecker.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claMedia.h"
#include "claPage.h"
#include "claPrivacy.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claSpace.h"
#include "claTestPictures.h"
#include "claTestTools.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSet>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kFormId = 7;
const QString kForm = QStringLiteral("#form_7");

class FormInBrowser : public ::testing::Test {
 protected:
  PhpTestSite site;
  claProject project;
  claPage* page = nullptr;
  claItemForm* form = nullptr;
  HelperServer smtp;
  QString box;

  void SetUp() override {
    Multilingual::LoadLanguageFile(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual/01 en/strings.txt"));
    project.Dyn().Assign(u"PageUrl", QStringLiteral("https://example.com/"));
    page = claSiteFixtures::AddPage(project, 0, QStringLiteral("index"), QStringLiteral("Contact"));
    claPageArea* area = claSiteFixtures::AddArea(project, *page, 980, 700);
    auto item = claItemFactory::Create(QStringLiteral("Form"), &project, nullptr);
    claDynamicVariables& d = item->Dyn();
    d.Assign(u"Id", kFormId);
    d.Assign(u"Left", qint64(40));
    d.Assign(u"Top", qint64(20));
    d.Assign(u"Width", qint64(400));
    d.Assign(u"Height", qint64(560));
    d.Assign(u"Email", QStringLiteral("owner@example.com"));
    d.Assign(u"EmailSubject", QStringLiteral("Anfrage"));
    d.Assign(u"HasPrivacyOptIn", false);
    d.Assign(u"ReplyEmail", QStringLiteral("email"));
    d.Assign(u"DisplayErrorColor", claColor(255, 0, 0));
    item->CallSetBase(&project);
    form = dynamic_cast<claItemForm*>(item.get());
    area->Space[0]->Item.push_back(std::move(item));
    form->ClearElements();
    Add("Text", "name", 50).Record().Assign(u"Required", true);
    Add("Text", "email", 50).Record().Assign(u"Type", qint64(1));
    Add("Text", "phone", 30).Record().Assign(u"Type", qint64(3));
    Add("Text", "city", 70);
    Add("Textarea", "message", 100);
    Add("File", "upload", 100);
    Add("Checkbox", "copy", 100);
  }
  claFormElement& Add(const char* kind, const char* name, qint64 width) {
    claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kind), nullptr, &project));
    e->Record().Assign(u"Name", QString::fromLatin1(name));
    e->Record().Assign(u"DisplayName", QString::fromLatin1(name).toUpper());
    e->Record().Assign(u"Width", width);
    return *e;
  }
  // Builds the site into the served folder with the SMTP server behind the form, and serves it.
  void BuildAndServe() {
    box = site.Temp() + QStringLiteral("/smtp");
    QDir().mkpath(box);
    ASSERT_TRUE(smtp.Start(QStringLiteral("smtp_sink.py"), {QStringLiteral("0"), box, QStringLiteral("mailer"),
                                                            QStringLiteral("s3cret")}))
        << smtp.Errors().toStdString();
    form->Dyn().Assign(u"UseSmtp", true);
    form->Dyn().Assign(u"SmtpServer", QStringLiteral("127.0.0.1:%1").arg(smtp.Port()));
    form->Dyn().Assign(u"SmtpUser", QStringLiteral("mailer"));
    form->Dyn().Assign(u"SmtpPassword", QStringLiteral("s3cret"));
    pages = claExportPages(project, site.Root());
    ASSERT_EQ(pages.files.size(), 1);
    // The probe types faster than the shortest time a person takes to fill a form.
    site.WriteLimits("<?php return array('minSeconds' => 0);");
    QString why;
    ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  }
  // The built pages, their preview and the script's own pages, fresh and answering `faultyPost`
  // with its error marks, as files for the checker (which fetches nothing from 127.0.0.1).
  QStringList PagesToCheck(const char* faultyPost) {
    QStringList files = pages.files;
    files << claExportPages(project, site.Temp() + QStringLiteral("/preview"), {}, BuildKind::Preview).files;
    const auto keep = [&](const char* name, const QByteArray& body) {
      const QString path = site.Temp() + u'/' + QString::fromLatin1(name);
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(body);
      files << path;
    };
    const PhpTestSite::Response fresh = site.Request("GET", "/support/forms/form_7.php");
    EXPECT_EQ(fresh.status, 200);
    keep("script_fresh.html", fresh.body);
    const PhpTestSite::Response faulty = site.Request(
        "POST", "/support/forms/form_7.php", {{"Content-Type", "application/x-www-form-urlencoded"}}, faultyPost);
    EXPECT_EQ(faulty.status, 200);
    EXPECT_TRUE(faulty.body.contains("! </span>"));
    keep("script_errors.html", faulty.body);
    return files;
  }
  QUrl PageUrl() const { return QUrl(QStringLiteral("http://") + site.Host() + QStringLiteral("/index.html")); }
  QStringList Mails() const {
    QStringList mails;
    for (const QString& name : QDir(box).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
      QFile f(box + u'/' + name);
      if (f.open(QIODevice::ReadOnly)) mails << QString::fromUtf8(f.readAll());
    }
    return mails;
  }
  // Pixels of pure red, the error colour, in a screenshot.
  static int ErrorPixels(const QImage& shot) {
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        n += c.red() > 230 && c.green() < 40 && c.blue() < 40;
      }
    return n;
  }
  // Screenshots go where SOLVANTO_TEST_SCREENSHOTS names, for a person to look at.
  static void Keep(const QImage& shot, const char* name) {
    const QString folder = qEnvironmentVariable("SOLVANTO_TEST_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder)) shot.save(folder + u'/' + QString::fromLatin1(name));
  }
  QString Upload() const {
    const QString path = site.Temp() + QStringLiteral("/photo.png");
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picture.save(path, "PNG");
    return path;
  }
  // The form's script answers a sent form with its page, loaded whole.
  static constexpr const char* kAnswered = "location.pathname.endsWith('.php') && document.readyState === 'complete'";
  static claBrowserProbe::Options Filled(const QString& phone, const QString& upload) {
    claBrowserProbe::Options o;
    o.typing = {{QStringLiteral("#form7_name"), QStringLiteral("Jürgen Ölmann")},
                {QStringLiteral("#form7_email"), QStringLiteral("j@example.org")},
                {QStringLiteral("#form7_phone"), phone},
                {QStringLiteral("#form7_message"), QStringLiteral("Grüße\nzwei Zeilen <b>")}};
    o.files = {{QStringLiteral("#form7_upload"), {upload}}};
    o.clicks = {QStringLiteral("label[for=\"form7_copy\"]"), QStringLiteral("#submitButton7")};
    o.screenshot = true;
    return o;
  }

  claExportedPages pages;
};

}  // namespace

// The fields' left edges and widths in the browser are the editor's, within a pixel.
TEST_F(FormInBrowser, FieldsStandWhereTheEditorDrawsThem) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  QImage scratch(600, 1200, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&scratch);
  claGraphics g(painter, 1.0);
  const qint64 left = 40, top = 20, width = 400;
  form->DrawContentX = left;
  form->DrawContentY = top;
  form->DrawContentWidth = width;
  form->CallUpdate(g, left, top, width, 1000, false);
  painter.end();

  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
                       "return {form: box('%1'), fields: boxes('%1 > div'),"
                       " looks: [style('#form7_copy', 'appearance'), style('#form7_name', 'appearance')]};")
                       .arg(kForm);
  const claBrowserProbe::Result result = browser.Open(PageUrl(), options);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  const QJsonObject formBox = result.value.toObject().value(QStringLiteral("form")).toObject();
  const QJsonArray fields = result.value.toObject().value(QStringLiteral("fields")).toArray();
  ASSERT_GE(fields.size(), form->Count());
  QSet<qint64> rows;
  for (qint64 i = 1; i <= form->Count(); ++i) {
    const claFormElement& e = *form->Element[size_t(i)];
    const QJsonObject b = fields[int(i - 1)].toObject();
    SCOPED_TRACE(e.Record().GetString(u"Name").toStdString());
    EXPECT_NEAR(b.value(QStringLiteral("x")).toDouble() - formBox.value(QStringLiteral("x")).toDouble(),
                double(e.DrawX - left), 1.0);
    EXPECT_NEAR(b.value(QStringLiteral("width")).toDouble(), double(e.DrawWidth), 1.0);
    rows.insert(e.DrawY);
  }
  EXPECT_EQ(rows.size(), 5) << "two fields share the first row and two the second";
  // The controls take the form's look from the controls' style sheet, not the browser's own.
  EXPECT_EQ(result.value.toObject().value(QStringLiteral("looks")).toArray(), QJsonArray({"none", "none"}));
}

TEST_F(FormInBrowser, AFaultyEntryComesBackWithWhatWasTypedAndTheMarks) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  claBrowserProbe browser;
  claBrowserProbe::Options fresh;
  fresh.screenshot = true;
  claBrowserProbe::Result result = browser.Open(PageUrl(), fresh);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  Keep(result.screenshot, "form_fresh.png");
  EXPECT_EQ(ErrorPixels(result.screenshot), 0);

  // The browser takes "call me" as a telephone number; the mail script does not.
  claBrowserProbe::Options faulty = Filled(QStringLiteral("call me"), Upload());
  faulty.scriptWhen = kAnswered;
  faulty.script = QStringLiteral(
      "const v = s => document.querySelector(s) ? document.querySelector(s).value : null;"
      "const marked = n => { const l = document.querySelector('label[for=\"form7_' + n + '\"]');"
      "  return !!(l && l.querySelector('span[class^=\"formColor\"]')); };"
      "return {path: location.pathname, name: v('#form7_name'), email: v('#form7_email'), phone: v('#form7_phone'),"
      " message: v('#form7_message'), copy: document.querySelector('#form7_copy').checked,"
      " width: box('%1').width, look: style('#form7_copy', 'appearance'),"
      " marks: ['name', 'email', 'phone', 'city', 'message'].filter(marked)};")
                      .arg(kForm);
  result = browser.Open(PageUrl(), faulty);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  const QJsonObject back = result.value.toObject();
  EXPECT_EQ(back.value(QStringLiteral("path")).toString(), QStringLiteral("/support/forms/form_7.php"));
  EXPECT_EQ(back.value(QStringLiteral("name")).toString(), QStringLiteral("Jürgen Ölmann"));
  EXPECT_EQ(back.value(QStringLiteral("email")).toString(), QStringLiteral("j@example.org"));
  EXPECT_EQ(back.value(QStringLiteral("phone")).toString(), QStringLiteral("call me"));
  EXPECT_EQ(back.value(QStringLiteral("message")).toString(), QStringLiteral("Grüße\nzwei Zeilen <b>"));
  EXPECT_TRUE(back.value(QStringLiteral("copy")).toBool());
  // Shown again at the page's width and in the page's look.
  EXPECT_NEAR(back.value(QStringLiteral("width")).toDouble(), 415, 1.0);
  EXPECT_EQ(back.value(QStringLiteral("look")).toString(), QStringLiteral("none"));
  EXPECT_EQ(back.value(QStringLiteral("marks")).toArray(), QJsonArray({QStringLiteral("phone")}));
  Keep(result.screenshot, "form_error.png");
  EXPECT_GT(ErrorPixels(result.screenshot), 10) << "the error mark shows in the error colour";
  EXPECT_TRUE(Mails().isEmpty());
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

TEST_F(FormInBrowser, AGoodEntryReachesTheMailServer) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  BuildAndServe();
  claBrowserProbe browser;
  const QString upload = Upload();

  // Choosing a file leaves the field's caption and the button's text as they were, and names the
  // file beside the button, on its line.
  claBrowserProbe::Options chosen;
  chosen.files = {{QStringLiteral("#form7_upload"), {upload}}};
  chosen.script = QStringLiteral(
      "var input = document.querySelector('#form7_upload');"
      " var button = input.parentNode.querySelector('label.formFileLabel');"
      " var shown = input.parentNode.querySelector('.formFileChosen');"
      " var b = button.getBoundingClientRect(), s = shown ? shown.getBoundingClientRect() : b;"
      " return [document.querySelector('label[for=\"form7_upload\"]').textContent, button.textContent,"
      " shown ? shown.textContent : '', s.left >= b.right, Math.abs(s.top + s.bottom - b.top - b.bottom) < 4];");
  claBrowserProbe::Result result = browser.Open(PageUrl(), chosen);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  const QJsonArray picked = result.value.toArray();
  EXPECT_EQ(picked.at(0).toString(), QStringLiteral("UPLOAD"));
  EXPECT_EQ(picked.at(1).toString(), form->Dyn().GetString(u"StringFileSelectFile"));
  EXPECT_EQ(picked.at(2).toString(), QStringLiteral("photo.png"));
  EXPECT_TRUE(picked.at(3).toBool());
  EXPECT_TRUE(picked.at(4).toBool());

  claBrowserProbe::Options good = Filled(QStringLiteral("+49 30 1234"), upload);
  good.scriptWhen = kAnswered;
  // The answer is the main content of a page of the site, under its name, with the way back (the
  // page came from this server, not from the site's own address: to the start page).
  good.script = QStringLiteral(
      "return [location.pathname, document.querySelector('main > p').textContent.trim(), !!document.querySelector('main > h1'),"
      " document.querySelector('main a').getAttribute('href')];");
  result = browser.Open(PageUrl(), good);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  EXPECT_EQ(result.value.toArray().at(0).toString(), QStringLiteral("/support/forms/form_7.php"));
  EXPECT_EQ(result.value.toArray().at(1).toString(), form->Dyn().GetString(u"SendPageSentMessage"));
  EXPECT_TRUE(result.value.toArray().at(2).toBool());
  EXPECT_EQ(result.value.toArray().at(3).toString(), QStringLiteral("../../"));
  Keep(result.screenshot, "form_sent.png");
  const QStringList mails = Mails();
  ASSERT_EQ(mails.size(), 1);
  for (const char* line : {"NAME: Jürgen Ölmann", "EMAIL: j@example.org", "PHONE: +49 30 1234", "MESSAGE: Grüße",
                           "COPY: yes", "UPLOAD: photo.png: https://example.com/support/saved/", "Reply-To: j@example.org"})
    EXPECT_TRUE(mails.first().contains(QString::fromUtf8(line))) << line << "\n" << mails.first().toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// The page, its preview and the script's own pages (fresh and with errors) are valid HTML.
TEST_F(FormInBrowser, PagesAndTheScriptsHtmlPassTheChecker) {
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_CHECKER();
  BuildAndServe();
  const auto errors =
      claHtmlChecker::Errors(claHtmlChecker::Check(PagesToCheck("name=&email=x&phone=call+me&message=%3Cb%3E")));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// Regression: a radio row's question was a label for an id no element had ("form7_radio"): the
// checker refused every form with a radio row, and nothing tied the question to its buttons, so a
// screen reader did not say it. Every field kind (each text type, each selection kind, a note)
// with the consent: the page, its preview and the script's pages pass the checker, every label
// names a control, and the radio row is a group that the browser names by its question.
TEST_F(FormInBrowser, EveryFieldKindPassesTheCheckerAndARadioRowIsAGroupWithItsQuestion) {
  SOLVANTO_REQUIRE_PHP();
  SOLVANTO_REQUIRE_CHECKER();
  SOLVANTO_REQUIRE_CHROMIUM();
  for (qint64 type = 0; type < 8; ++type)
    Add("Text", ("type" + std::to_string(type)).c_str(), 50).Record().Assign(u"Type", type);
  for (qint64 kind = 0; kind < 3; ++kind) {
    claFormElement& choice = Add("Select", ("choice" + std::to_string(kind)).c_str(), 100);
    choice.Record().Assign(u"Kind", kind);
    choice.Record().Assign(u"Required", true);
  }
  Add("Select", "several", 100).Record().Assign(u"Multiple", true);
  Add("Note", "note", 100);
  claPrivacy& privacy = project.Privacy();
  privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
  privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"), QStringLiteral("0\t0\t%1\t0").arg(page->Dyn().GetInt(u"Id")).toUtf8());
  form->Dyn().Assign(u"HasPrivacyOptIn", true);
  BuildAndServe();
  const auto errors = claHtmlChecker::Errors(claHtmlChecker::Check(PagesToCheck("name=&email=x")));
  EXPECT_TRUE(errors.isEmpty()) << claHtmlChecker::Text(errors).toStdString();
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();

  // What the browser makes of them: each label names an element, and the radio group is named.
  claBrowserProbe browser;
  claBrowserProbe::Options options;
  options.script = QStringLiteral(
      "const orphans = [...document.querySelectorAll('label[for]')]"
      "  .filter(l => !document.getElementById(l.htmlFor)).map(l => l.htmlFor);"
      "const group = document.querySelector('#form7_choice2_question');"
      "const radios = document.querySelector('[role=radiogroup]');"
      "return {orphans, question: group ? group.textContent : null,"
      "        labelledBy: radios ? radios.getAttribute('aria-labelledby') : null,"
      "        buttons: radios ? radios.querySelectorAll('input[type=radio]').length : 0};");
  options.devtools = {QStringLiteral("Accessibility.getFullAXTree")};
  const claBrowserProbe::Result r = browser.Open(PageUrl(), options);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonObject v = r.value.toObject();
  EXPECT_EQ(v.value(QStringLiteral("orphans")).toArray(), QJsonArray()) << "every label names an element";
  EXPECT_EQ(v.value(QStringLiteral("question")).toString(), QStringLiteral("CHOICE2 *"));
  EXPECT_EQ(v.value(QStringLiteral("labelledBy")).toString(), QStringLiteral("form7_choice2_question"));
  EXPECT_GE(v.value(QStringLiteral("buttons")).toInt(), 2);
  bool named = false;
  for (const QJsonValue& node : r.devtools.value(QStringLiteral("Accessibility.getFullAXTree")).toObject()
                                    .value(QStringLiteral("nodes")).toArray()) {
    const QJsonObject n = node.toObject();
    if (n.value(QStringLiteral("role")).toObject().value(QStringLiteral("value")).toString() == u"radiogroup")
      named = n.value(QStringLiteral("name")).toObject().value(QStringLiteral("value")).toString() == u"CHOICE2 *";
  }
  EXPECT_TRUE(named) << "the browser names the radio group by its question";
}

// Regression: a caption of blanks only left its field without a name, on the page and on the
// error page of the form's script (axe: "label", "select-name", critical), and so did a radio or an
// option whose text is blank. Every field kind, each captioned with another kind of blank, and a
// blank choice of each selection kind: each control and choice is named by its kind (a choice with
// its position), as the language table names it, and axe finds nothing serious on either page.
TEST_F(FormInBrowser, ACaptionOfBlanksOnlyNamesItsFieldByItsKind) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  const QString nbsp(2, QChar(0x00A0));
  const struct {
    const char* kind;
    const char* name;
    qint64 select;  // the selection's presentation; -1: not a selection
    QString caption;
    QString options;   // the selection's option lines; empty: the kind's own
    QString target;    // the control or choice named; empty: the field itself
    const char* shown;  // the kind's name from the language table
  } blanks[] = {
      {"Text", "blankText", -1, QStringLiteral("   "), {}, {}, "Text field"},
      {"Textarea", "blankArea", -1, QStringLiteral("\t \t"), {}, {}, "Text area"},
      {"Select", "blankList", 0, nbsp, {}, {}, "Selection"},
      {"Select", "blankPopup", 1, QString(QChar(0x200B)) + u' ', {}, {}, "Selection"},
      {"Select", "blankRadios", 2, QStringLiteral(" \r\n "), {}, QStringLiteral("[role=radiogroup]"), "Selection"},
      {"Checkbox", "blankBox", -1, QString(QChar(0x3000)), {}, {}, "Check box"},
      {"File", "blankFile", -1, QStringLiteral(" "), {}, {}, "File upload"},
      {"Select", "spacedRadio", 2, QStringLiteral("SIZE"), QStringLiteral("s\tSmall\rm\t   \rl\tLarge"),
       QStringLiteral("#form7_spacedRadio_1"), "Selection, option 2"},
      {"Select", "tabbedRadio", 2, QStringLiteral("SIZE"), QStringLiteral("s\t\t\t\rl\tLarge"),
       QStringLiteral("#form7_tabbedRadio_0"), "Selection, option 1"},
      {"Select", "spacedPopup", 1, QStringLiteral("SIZE"), QStringLiteral("s\tSmall\rm\tMedium\rl\t") + nbsp,
       QStringLiteral("#form7_spacedPopup option:nth-of-type(3)"), "Selection, option 3"},
      {"Select", "emptyList", 0, QStringLiteral("SIZE"), QStringLiteral("s\tSmall\rm\t\rl\tLarge"),
       QStringLiteral("#form7_emptyList option:nth-of-type(2)"), "Selection, option 2"},
  };
  project.Dyn().Assign(u"MetaTagLanguage", QStringLiteral("en"));
  QStringList selectors;
  for (const auto& b : blanks) {
    claFormElement& e = Add(b.kind, b.name, 100);
    e.Record().Assign(u"DisplayName", b.caption);
    if (b.select >= 0) e.Record().Assign(u"Kind", b.select);
    if (!b.options.isEmpty()) e.Record().Assign(u"Options", b.options);
    selectors << (b.target.isEmpty() ? QStringLiteral("#form7_") + QLatin1String(b.name) : b.target);
  }
  BuildAndServe();
  claBrowserProbe browser;
  const QString names = QStringLiteral("return [%1].map(s => document.querySelector(s) ?"
                                       " document.querySelector(s).getAttribute('aria-label') : 'missing ' + s);")
                            .arg(u'\'' + selectors.join(QStringLiteral("', '")) + u'\'');
  claBrowserProbe::Options fresh;
  fresh.accessibility = true;
  fresh.script = names;
  // The browser takes "call me" as a telephone number; the mail script answers with its error page.
  claBrowserProbe::Options faulty = Filled(QStringLiteral("call me"), Upload());
  faulty.accessibility = true;
  faulty.scriptWhen = kAnswered;
  faulty.script = QStringLiteral("if (!location.pathname.endsWith('.php')) return 'not the error page';\n") + names;
  for (const auto& [page, options] : {std::pair{"page", fresh}, std::pair{"error page", faulty}}) {
    SCOPED_TRACE(page);
    const claBrowserProbe::Result r = browser.Open(PageUrl(), options);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonArray seen = r.value.toArray();
    ASSERT_EQ(seen.size(), qsizetype(std::size(blanks))) << r.value.toString().toStdString();
    for (size_t i = 0; i < std::size(blanks); ++i)
      EXPECT_EQ(seen[qsizetype(i)].toString().toStdString(), blanks[i].shown) << blanks[i].name;
    EXPECT_EQ(claBrowserProbe::SeriousViolations(r).join(u'\n').toStdString(), "") << "axe finds every field named";
  }
  EXPECT_TRUE(Mails().isEmpty());
}

// A picture send button at its picture's size shows its mouse-over and press pictures, and a
// click on it sends the form.
TEST_F(FormInBrowser, APictureSendButtonSwapsItsPictureAndSends) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  project.Dyn().Assign(u"Retina", false);
  claMedia& media = project.Media();
  claDynamicVariables& d = form->Dyn();
  d.Assign(u"HasSendButtonPicture", true);
  d.Assign(u"SendButtonPictureId", media.InsertMedia(claTestPng(120, 40, Qt::blue), QStringLiteral("send.png"), QImage(), QString()));
  d.Assign(u"SendButtonPictureHoverChangePicture", true);
  d.Assign(u"SendButtonPictureHoverPicture",
           media.InsertMedia(claTestPng(120, 40, Qt::green), QStringLiteral("send_over.png"), QImage(), QString()));
  d.Assign(u"SendButtonPictureActiveChangePicture", true);
  d.Assign(u"SendButtonPictureActivePicture",
           media.InsertMedia(claTestPng(120, 40, Qt::yellow), QStringLiteral("send_down.png"), QImage(), QString()));
  BuildAndServe();
  claBrowserProbe browser;
  const QString button = QStringLiteral("input[type=image]");
  const QString probe = QStringLiteral("const b = document.querySelector('%1');"
                                       "return [b.getAttribute('src').split('/').pop(), box('%1').width, box('%1').height];")
                            .arg(button);
  claBrowserProbe::Options still;
  still.script = probe;
  claBrowserProbe::Result result = browser.Open(PageUrl(), still);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  EXPECT_EQ(result.value.toArray(), QJsonArray({"send.png", 120, 40}));
  claBrowserProbe::Options hover;
  hover.hovers = {button};
  hover.script = probe;
  result = browser.Open(PageUrl(), hover);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_EQ(result.value.toArray().at(0).toString(), QStringLiteral("send_over.png"));
  claBrowserProbe::Options press;
  press.presses = {button};
  press.script = probe;
  result = browser.Open(PageUrl(), press);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_EQ(result.value.toArray().at(0).toString(), QStringLiteral("send_down.png"));

  claBrowserProbe::Options send = Filled(QStringLiteral("+49 30 1234"), Upload());
  send.clicks = {button};
  send.scriptWhen = kAnswered;
  send.script = QStringLiteral("return location.pathname;");
  result = browser.Open(PageUrl(), send);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_EQ(result.value.toString(), QStringLiteral("/support/forms/form_7.php"));
  EXPECT_EQ(Mails().size(), 1);
  EXPECT_TRUE(site.ErrorLog().isEmpty()) << site.ErrorLog().toStdString();
}

// A required choice is asked for by the browser itself: a popup left at its empty first entry and a
// radio group with nothing chosen keep the form from being sent until the visitor chooses.
TEST_F(FormInBrowser, TheBrowserAsksForARequiredChoiceBeforeSending) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  form->ClearElements();
  claFormElement& popup = Add("Select", "size", 100);
  popup.Record().Assign(u"Kind", qint64(1));
  popup.Record().Assign(u"Required", true);
  popup.Record().Assign(u"Options", QStringLiteral("\t(choose)\t\rs\tSmall\t\rl\tLarge\t"));
  claFormElement& radio = Add("Select", "colour", 100);
  radio.Record().Assign(u"Kind", qint64(2));
  radio.Record().Assign(u"Required", true);
  radio.Record().Assign(u"Options", QStringLiteral("r\tRed\t\rg\tGreen\t"));
  pages = claExportPages(project, site.Root());
  ASSERT_EQ(pages.files.size(), 1);
  QString why;
  ASSERT_TRUE(site.Start(&why)) << why.toStdString();
  claBrowserProbe browser;
  claBrowserProbe::Options o;
  o.script = QStringLiteral(
      "const f = document.querySelector('%1'), s = f.querySelector('select'), r = f.querySelectorAll('input[type=radio]');"
      "const before = [f.checkValidity(), s.validity.valueMissing, r[0].validity.valueMissing];"
      "s.value = 'l'; const popupChosen = [f.checkValidity(), s.validity.valueMissing];"
      "r[1].checked = true;"
      "return [before, popupChosen, f.checkValidity(), r.length];")
                 .arg(kForm);
  const claBrowserProbe::Result result = browser.Open(PageUrl(), o);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_TRUE(result.errors.isEmpty()) << result.ErrorsText().toStdString();
  const QJsonArray seen = result.value.toArray();
  ASSERT_EQ(seen.size(), 4);
  EXPECT_EQ(seen[0].toArray(), QJsonArray({false, true, true})) << "nothing chosen: the form cannot be sent";
  EXPECT_EQ(seen[1].toArray(), QJsonArray({false, false})) << "the size chosen, the colour still missing";
  EXPECT_TRUE(seen[2].toBool()) << "both chosen";
  EXPECT_EQ(seen[3].toInt(), 2);
}

// A required popup whose options the user gave no default starts on an empty entry of its own,
// which the browser refuses; with a default chosen by the user the form goes as it is.
TEST_F(FormInBrowser, ARequiredPopupWithoutADefaultStartsUnchosen) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  struct Row {
    const char* name;
    const char16_t* options;
    bool sendable;       // the form as it loads passes the browser's check
    int entries;         // options the popup shows
    const char* first;   // the text of its first entry
  };
  const Row rows[] = {
      {"no default", u"s\tSmall\t0\rl\tLarge\t0", false, 3, "Please choose"},
      {"the user's default", u"s\tSmall\t0\rl\tLarge\t1", true, 2, "Small"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    form->ClearElements();
    claFormElement& popup = Add("Select", "size", 100);
    popup.Record().Assign(u"Kind", qint64(1));
    popup.Record().Assign(u"Required", true);
    popup.Record().Assign(u"Options", QString::fromUtf16(row.options));
    pages = claExportPages(project, site.Root());
    QString why;
    if (&row == rows) ASSERT_TRUE(site.Start(&why)) << why.toStdString();  // serves each build of the folder
    claBrowserProbe browser;
    claBrowserProbe::Options o;
    o.script = QStringLiteral(
                   "const f = document.querySelector('%1'), s = f.querySelector('select');"
                   "return [f.checkValidity(), s.options.length, s.options[0].text];")
                   .arg(kForm);
    const claBrowserProbe::Result result = browser.Open(PageUrl(), o);
    ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
    const QJsonArray seen = result.value.toArray();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].toBool(), row.sendable);
    EXPECT_EQ(seen[1].toInt(), row.entries);
    EXPECT_EQ(seen[2].toString(), QString::fromLatin1(row.first));
  }
}

// The page tells the script how many files the visitor chose: where the server keeps fewer of a
// post (max_file_uploads 1 here), the answer says how many were chosen and how many arrived, the
// typed text comes back, and nothing is mailed.
TEST_F(FormInBrowser, FilesTheServerDroppedAreToldNotMailed) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  for (size_t i = 1; i < form->Element.size(); ++i)
    if (form->Element[i] && form->Element[i]->Record().GetString(u"Name") == u"upload") form->Element[i]->Record().Assign(u"Multiple", true);
  site.ExtraArguments << QStringLiteral("-d") << QStringLiteral("max_file_uploads=1");
  BuildAndServe();
  const QString first = Upload();
  const QString second = site.Temp() + QStringLiteral("/plan.png");
  ASSERT_TRUE(QFile::copy(first, second));
  claBrowserProbe browser;
  claBrowserProbe::Options o = Filled(QStringLiteral("+49 30 1234"), first);
  o.files = {{QStringLiteral("#form7_upload"), {first, second}}};
  o.scriptWhen = kAnswered;
  o.script = QStringLiteral("return [document.querySelector('main .formNotice').textContent, document.querySelector('#form7_email').value];");
  const claBrowserProbe::Result result = browser.Open(PageUrl(), o);
  ASSERT_TRUE(result.Ran()) << result.failure.toStdString();
  EXPECT_EQ(result.value.toArray().at(0).toString().left(56).toStdString(), "You chose 2 files, but the server took only 1 of them: i");
  EXPECT_EQ(result.value.toArray().at(1).toString().toStdString(), "j@example.org");
  EXPECT_TRUE(Mails().isEmpty());
  for (const QString& line : site.ErrorLog().split(u'\n', Qt::SkipEmptyParts))
    EXPECT_TRUE(line.contains(QStringLiteral("Maximum number of allowable file uploads"))) << line.toStdString();
}
