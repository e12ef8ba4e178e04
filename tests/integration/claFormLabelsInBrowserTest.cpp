// A form's labels as the site shows them: every field kind, with labels short and long and one
// word longer than a line, on a page of each design at two widths. The editor wraps each label
// where the browser wraps it, so the frame it fits is as tall as the form in the browser, every
// part of the form (its Send button too) lies inside the frame, and no label runs out of it
// sideways; a form whose labels are wider than the column keeps the column's width.
#include "Multilingual.h"
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claDesignSite.h"
#include "claDynamicVariables.h"
#include "claCreateWebsite.h"
#include "claExportPages.h"
#include "claFormElement.h"
#include "claFormElementSelect.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claItemGrowth.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claSiteFixtures.h"
#include "claSpace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The width items of the area may take: its template's, inside margins and side borders.
qint64 ColumnOf(claPageArea& area) {
  const claDynamicVariables& a = area.TemplateChain().back()->Dyn();
  return a.GetInt(u"Width") - a.GetInt(u"MarginLeft") - a.GetInt(u"BorderLeftWidth") - a.GetInt(u"BorderRightWidth") -
         a.GetInt(u"MarginRight");
}

// For each form item named: its frame's box in the browser, how far below its top and right of its
// left its lowest and rightmost drawn part and text reach (the form element itself excepted, whose
// negative margin gives the fields' gaps back), where its Send button ends, and the parts.
QString ExtentsScript(const QList<qint64>& ids) {
  return claSiteFixtures::EachItemScript(ids, QStringLiteral(R"JS(
  let bottom = r.top, right = r.left;
  const parts = [];
  for (const e of item.querySelectorAll('form *')) {
    const x = e.getBoundingClientRect();
    if (x.width > 0 && x.height > 0 && getComputedStyle(e).visibility !== 'hidden' && !e.classList.contains('formTrap')) {
      bottom = Math.max(bottom, x.bottom);
      if (!e.className.startsWith('flexBoxBr')) right = Math.max(right, x.right);
      parts.push(e.tagName + '.' + e.className + ' ' + (x.top - r.top) + '..' + (x.bottom - r.top) + ' x ' +
                 (x.left - r.left) + '..' + (x.right - r.left));
    }
  }
  let textRight = r.left;
  const walker = document.createTreeWalker(item.querySelector('form'), NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (n.parentElement.closest('.formTrap, option, select, textarea')) continue;
    const range = document.createRange();
    range.selectNodeContents(n);
    for (const x of range.getClientRects()) if (x.width > 0) textRight = Math.max(textRight, x.right);
  }
  const send = item.querySelector('input[type=submit], input[type=image]');
  const s = send ? send.getBoundingClientRect() : null;
  out.push({found: true, height: r.height, width: r.width, content: bottom - r.top, right: right - r.left,
            textRight: textRight - r.left, send: s ? s.bottom - r.top : -1, parts: parts});)JS"));
}

struct Kind {
  const char* name;
  const char* type;
  const char* key;  // a setting of the kind, or nullptr
  qint64 value;
  int beside = 1;  // fields of the kind side by side in a row, the second with a short label
};

// Every field kind; the label is the caption (and a radio row's options, a check box's caption
// beside the box, a note's text).
const Kind kKinds[] = {
    {"text field", "Text", nullptr, 0},         {"text area", "Textarea", nullptr, 0},
    {"selection list", "Select", "Kind", 0},     {"selection popup", "Select", "Kind", 1},
    {"radio buttons", "Select", "Kind", 2},      {"check box", "Checkbox", nullptr, 0},
    {"file upload", "File", nullptr, 0},         {"note", "Note", nullptr, 0},
    {"text fields side by side", "Text", nullptr, 0, 2}, {"check boxes side by side", "Checkbox", nullptr, 0, 2},
};

struct Label {
  const char* name;
  const char* text;
  qsizetype length;
};
const Label kLabels[] = {
    {"20 characters", "Vorname und Nachname", 20},
    {"72 characters", "Bitte nennen Sie uns Ihre vollständige Anschrift mit Straße, Hausnummer.", 72},
    {"120 characters",
     "Wie sind Sie auf unser Angebot aufmerksam geworden und welche Leistungen möchten Sie in den nächsten drei "
     "Monaten nutzen",
     120},
    {"one 60-character word", "Donaudampfschifffahrtsgesellschaftskapitänsmützenaufbewahrun", 60},
};

// A form whose elements `fill` adds, as a frame `width` wide (0: none yet), fitted as a new frame;
// or, `edited`, a form without fields fitted so, into which the owner then puts `fill`'s while
// editing it in place, which fits the frame as leaving the edit does.
claPageItem& AddForm(claProject& project, claPageArea& area, const std::function<void(claItemForm&)>& fill, qint64 top,
                     qint64 width, bool edited = false);
claPageItem& AddForm(claProject& project, claPageArea& area, const std::function<void(claItemForm&)>& fill, qint64 top,
                     qint64 width, bool edited) {
  auto item = claItemFactory::Create(QStringLiteral("Form"), &project, nullptr);
  claDynamicVariables& d = item->Dyn();
  d.Assign(u"Id", project.GetId());
  d.Assign(u"Left", qint64(20));
  d.Assign(u"Top", top);
  d.Assign(u"Width", width > 0 ? width : qint64(10));
  d.Assign(u"Height", qint64(10));
  d.Assign(u"Email", QStringLiteral("owner@example.com"));
  d.Assign(u"HasPrivacyOptIn", false);
  item->CallSetBase(&project);
  auto& form = static_cast<claItemForm&>(*item);
  form.ClearElements();
  if (!edited) fill(form);
  form.SaveContent();
  claPageItem& placed = *item;
  area.Space[0]->Item.push_back(std::move(item));
  placed.FitNewFrame();
  if (edited) {
    form.ClearElements();
    fill(form);
    form.SaveContent();
    placed.GrowToContent();
  }
  return placed;
}

// One field of `kind` labelled `label`.
void AddField(claItemForm& form, const Kind& kind, const QString& label) {
  for (int i = 0; i < kind.beside; ++i) {
    const QString text = i == 0 ? label : QStringLiteral("Ort");
    claFormElement* e = form.Append(claFormElement::Create(QString::fromLatin1(kind.type), nullptr, nullptr));
    claDynamicVariables& r = e->Record();
    r.Assign(u"Name", QStringLiteral("field%1").arg(form.Count()));
    r.Assign(u"DisplayName", text);
    r.Assign(u"Required", true);
    r.Assign(u"Width", qint64(100 / kind.beside));
    if (kind.key) r.Assign(QString::fromLatin1(kind.key), kind.value);
    if (QLatin1String(kind.type) == u"Note") r.Assign(u"Text", text);
    if (kind.key && QLatin1String(kind.key) == u"Kind" && kind.value == 2)
      r.Assign(u"Options", QString(QStringLiteral("a\t") + text + QStringLiteral("\t1\rb\tNein\t0")));
  }
}

QUrl PageUrl(PhpTestSite& server, const claPage& page) {
  return QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), claPageFileOf(server.Root(), page)));
}

// Each form of a page measured in the browser and held against its frame.
struct Placed {
  claPageItem* form;
  std::string name;
  qint64 width;  // the width the owner gave; 0: fitted without one
};
void ExpectFramesHoldTheirForms(claBrowserProbe& probe, const QUrl& page, const std::vector<Placed>& placed,
                                qint64 column) {
  QList<qint64> ids;
  for (const Placed& p : placed) ids << p.form->Dyn().GetInt(u"Id");
  claBrowserProbe::Options o;
  o.width = 1280;
  o.height = 900;
  o.script = ExtentsScript(ids);
  const claBrowserProbe::Result r = probe.Open(page, o);
  ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
  const QJsonArray measured = r.value.toArray();
  ASSERT_EQ(measured.size(), qsizetype(placed.size()));
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& p = placed[i];
    SCOPED_TRACE(p.name + (p.width ? ", width " + std::to_string(p.width) : std::string(", fitted without a width")));
    const claDynamicVariables& d = p.form->Dyn();
    const double height = double(d.GetInt(u"Height")), width = double(d.GetInt(u"Width"));
    const QJsonObject v = measured[qsizetype(i)].toObject();
    ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
    QStringList parts;
    for (const QJsonValue& part : v.value(QStringLiteral("parts")).toArray()) parts << part.toString();
    const std::string where = parts.join(u'\n').toStdString();
    if (p.width) EXPECT_EQ(d.GetInt(u"Width"), p.width) << "the labels wrap in the width the owner gave";
    EXPECT_LE(d.GetInt(u"Left") + d.GetInt(u"Width"), column) << "the frame stays in its column";
    EXPECT_NEAR(v.value(QStringLiteral("height")).toDouble(), height, 0.5) << "the frame is the form's height:\n" << where;
    EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), height + 0.5) << "every part inside the frame:\n" << where;
    EXPECT_GE(v.value(QStringLiteral("content")).toDouble(), height - 1.5)
        << "the editor measured the browser's height, no more:\n" << where;
    EXPECT_GT(v.value(QStringLiteral("send")).toDouble(), 0) << "the form has its Send button";
    EXPECT_LE(v.value(QStringLiteral("send")).toDouble(), height + 0.5) << "Send inside the frame:\n" << where;
    EXPECT_LE(v.value(QStringLiteral("right")).toDouble(), width + 0.5) << "no part beside the frame:\n" << where;
    EXPECT_LE(v.value(QStringLiteral("textRight")).toDouble(), width + 0.5) << "no text beside the frame:\n" << where;
  }
}

// The shipped designs' files.
QStringList DesignFiles() {
  return QDir(QStringLiteral(SOLVANTO_DESIGNS_FOLDER)).entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
}

// A new site of the design `file`: in the window's language, with its address and its privacy
// page linked; null when the design cannot be read.
std::unique_ptr<claProject> NewSite(const QString& file) {
  std::unique_ptr<claProject> project = claReadDesign(QDir(QStringLiteral(SOLVANTO_DESIGNS_FOLDER)).filePath(file));
  if (!project) return nullptr;
  claMetaTags::SetNewSiteLanguage(*project);
  project->Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.com/"));
  claPrivacy& privacy = project->Privacy();
  privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
  privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"),
                        QStringLiteral("0\t0\t%1\t0").arg(project->Page[1]->Dyn().GetInt(u"Id")).toUtf8());
  return project;
}

// A page added to the site as the owner adds one, and its main area (null when it has none).
claPageArea* NewPage(claProject& project, claPage*& page) {
  claSelectedStartPage view;
  if (!claProjectPageCommands(project, view).Add(claProjectPageCommands::AddPage)) return nullptr;
  page = project.Page.back().get();
  return claMainArea(project, *page);
}

// `test` on a new page of a new site of each shipped design, with its main area.
void OnEachDesign(const std::function<void(claProject&, claPage&, claPageArea&)>& test) {
  const QStringList files = DesignFiles();
  ASSERT_GE(files.size(), 3);
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<claProject> project = NewSite(name);
    ASSERT_TRUE(project);
    claPage* added = nullptr;
    claPageArea* main = NewPage(*project, added);
    ASSERT_NE(main, nullptr);
    test(*project, *added, *main);
  }
}

}  // namespace

// Regression: the editor drew every field label on one line, cut at the column's edge, and fitted
// a 72-character German label's form to 1026 px where the browser wrapped each label and laid Send
// 157 px below the frame, past the page's end; a form fitted without a width grew to 1113 px,
// past its column. For every field kind, label and design at two widths: the frame is the form's
// height in the browser, holds every part (Send included) and every label's text, and stays in
// its column.
TEST(FormLabelsInBrowser, EveryFieldLabelWrapsInsideItsFrameAsTheBrowserWrapsIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  for (const Label& l : kLabels) ASSERT_EQ(QString::fromUtf8(l.text).size(), l.length) << l.name;
  const QStringList files = DesignFiles();
  ASSERT_GE(files.size(), 3);
  claBrowserProbe probe;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<claProject> project = NewSite(name);
    ASSERT_TRUE(project);
    // One page a kind, with its forms one below the other: each label in a new frame of each
    // width, typed into a placed form, and in a new frame fitted without a width.
    std::vector<std::pair<claPage*, std::vector<Placed>>> pages;
    qint64 column = 0;
    for (const Kind& kind : kKinds) {
      claPage* added = nullptr;
      claPageArea* main = NewPage(*project, added);
      ASSERT_NE(main, nullptr);
      column = ColumnOf(*main);
      ASSERT_GE(column, 360) << "a column that holds both widths";
      std::vector<Placed> placed;
      qint64 top = 80;
      const struct {
        const char* name;
        qint64 width;  // 0: none
        bool edited;
      } modes[] = {{"new", 260, false}, {"new", column - 40, false}, {"edited", 260, true}, {"new", 0, false}};
      for (const auto& mode : modes)
        for (const Label& label : kLabels) {
          const QString text = QString::fromUtf8(label.text);
          claPageItem& form =
              AddForm(*project, *main, [&](claItemForm& f) { AddField(f, kind, text); }, top, mode.width, mode.edited);
          placed.push_back({&form, std::string(kind.name) + ", " + label.name + ", " + mode.name, mode.width});
          top += form.Dyn().GetInt(u"Height") + 40;
        }
      pages.push_back({added, std::move(placed)});
    }
    claItemGrowth::FitAll(*project);

    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(*project, server, &why)) << why.toStdString();
    for (const auto& [page, placed] : pages) ExpectFramesHoldTheirForms(probe, PageUrl(server, *page), placed, column);
  }
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

// Regression: a consent text holding a piece with no break left in it (an e-mail address, a path
// with a query, a hyphenated compound, an Arabic word) made its label 268-304 px wide in a 230-px
// room and laid it over the block beside the form, in the editor and in the browser; a note's text
// the same. Each piece in the consent and in a note, on a page of each design at two widths: the
// text breaks inside the piece as the browser breaks it, and the frame holds it.
TEST(FormLabelsInBrowser, AConsentOrNoteBreaksInsideAPieceNoLineHolds) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  const struct {
    const char* name;
    const char* piece;
  } pieces[] = {
      {"e-mail address", "kundenservice.haftpflicht@versicherungsmakler-beispiel.example.com"},
      {"path with a query", "/kundenportal/vertraege/uebersicht?vertragsnummer=1234567&ansicht=detail&seite=2"},
      {"hyphenated compound", "Kfz-Haftpflichtversicherungs-Beitragsrückerstattungsansprüche"},
      {"right-to-left word", "والمستشفياتوالمستوصفاتوالصيدلياتالحكومية"},
  };
  const Kind note{"note", "Note", nullptr, 0};
  claBrowserProbe probe;
  OnEachDesign([&](claProject& project, claPage& added, claPageArea& main) {
    const qint64 column = ColumnOf(main);
    std::vector<Placed> placed;
    qint64 top = 80;
    for (const qint64 width : {qint64(200), qint64(260)})
      for (const auto& p : pieces) {
        const QString piece = QString::fromUtf8(p.piece);
        claPageItem& form = AddForm(
            project, main,
            [&](claItemForm& f) {
              AddField(f, note, QStringLiteral("Hinweis: ") + piece + QStringLiteral(" bitte beachten."));
              f.Dyn().Assign(u"HasPrivacyOptIn", true);
              f.Dyn().Assign(u"PrivacyOptInText", QString(QStringLiteral("Ich stimme zu: ") + piece + QStringLiteral(" und %s.")));
            },
            top, width);
        placed.push_back({&form, p.name, width});
        top += form.Dyn().GetInt(u"Height") + 40;
      }
    claItemGrowth::FitAll(project);
    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
    ExpectFramesHoldTheirForms(probe, PageUrl(server, added), placed, column);
  });
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

// The captcha's caption is a label of the form too: in a form as narrow as the captcha, a German
// caption wraps on the preview's page and the frame holds it.
TEST(FormLabelsInBrowser, TheCaptchasCaptionWrapsInsideTheFrame) {
  SOLVANTO_REQUIRE_CHROMIUM();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  claBrowserProbe probe;
  OnEachDesign([&](claProject& project, claPage& added, claPageArea& main) {
    std::vector<Placed> placed;
    qint64 top = 80;
    for (const qint64 width : {qint64(0), qint64(330)})
      for (const char* caption : {"Bitte bestätigen Sie, dass Sie kein Roboter sind und diese Nachricht selbst schreiben",
                                  "Donaudampfschifffahrtsgesellschaftskapitänsmützenaufbewahrungsort",
                                  "  Bitte              bestätigen Sie, dass Sie kein Roboter sind"}) {
        claPageItem& form = AddForm(
            project, main,
            [&](claItemForm& f) {
              f.Dyn().Assign(u"UseCaptcha", true);
              f.Dyn().Assign(u"CaptchaCaption", QString::fromUtf8(caption));
            },
            top, width);
        placed.push_back({&form, caption, width});
        top += form.Dyn().GetInt(u"Height") + 40;
      }
    claItemGrowth::FitAll(project);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const claExportedPages pages = claExportPages(project, folder.path(), {&added}, BuildKind::Preview);
    ASSERT_EQ(pages.files.size(), 1);
    ExpectFramesHoldTheirForms(probe, QUrl::fromLocalFile(pages.files.front()), placed, ColumnOf(main));
  });
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

// Regression: a caption, note or consent with runs of blanks was laid out with single blanks in
// the editor while the page kept the runs, so where a run added a line the form was 22 px taller
// in the browser than its frame and Send slipped under the footer. Every label kind with runs of
// blanks, a leading blank and no-break spaces, on a page of each design at two widths: the frame
// is the form's height in the browser and holds every part.
TEST(FormLabelsInBrowser, LabelsKeepTheirRunsOfBlanksAsThePageDoes) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  const QString run = QString(14, u' ');
  const QString fixed = QString(QChar(0x00A0)) + QChar(0x00A0) + QChar(0x00A0);
  const struct {
    const char* name;
    QString text;
  } texts[] = {
      {"a run between words", QStringLiteral("Ihre") + run + QStringLiteral("vollständige Anschrift bitte")},
      {"a leading run", run + QStringLiteral("Ihre vollständige Anschrift bitte")},
      {"no-break spaces and a run at the end", QStringLiteral("Ihre") + fixed + QStringLiteral("Anschrift, Straße") + run},
  };
  const Kind kinds[] = {{"text field", "Text", nullptr, 0},
                        {"radio buttons", "Select", "Kind", 2},
                        {"check box", "Checkbox", nullptr, 0},
                        {"note", "Note", nullptr, 0}};
  claBrowserProbe probe;
  OnEachDesign([&](claProject& project, claPage& added, claPageArea& main) {
    const qint64 column = ColumnOf(main);
    std::vector<Placed> placed;
    qint64 top = 80;
    for (const qint64 width : {qint64(200), qint64(260)})
      for (const auto& t : texts) {
        for (const Kind& kind : kinds) {
          claPageItem& form = AddForm(project, main, [&](claItemForm& f) { AddField(f, kind, t.text); }, top, width);
          placed.push_back({&form, std::string(kind.name) + ", " + t.name, width});
          top += form.Dyn().GetInt(u"Height") + 40;
        }
        // A note of paragraphs, each starting with blanks, and a consent with runs on both sides
        // of its link.
        claPageItem& form = AddForm(
            project, main,
            [&](claItemForm& f) {
              AddField(f, kinds[3], QStringLiteral("  Erste Zeile") + run + QStringLiteral("weiter\n Zweite\r\n") + t.text);
              f.Dyn().Assign(u"HasPrivacyOptIn", true);
              f.Dyn().Assign(u"PrivacyOptInText", QString(t.text + QStringLiteral(" %s") + run + QStringLiteral(" gelesen.")));
            },
            top, width);
        placed.push_back({&form, std::string("note and consent, ") + t.name, width});
        top += form.Dyn().GetInt(u"Height") + 40;
      }
    claItemGrowth::FitAll(project);
    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(project, server, &why)) << why.toStdString();
    ExpectFramesHoldTheirForms(probe, PageUrl(server, added), placed, column);
  });
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}
