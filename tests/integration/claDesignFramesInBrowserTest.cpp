// What the editor fits to a design's look, the browser draws at the same size: a form added to a
// page of each design is as tall in the browser as its frame, and a menu label wider than its
// entry stands where the site puts it.
#include "Multilingual.h"
#include "PhpTestSite.h"
#include "claBrowserProbe.h"
#include "claDesignSite.h"
#include "claFormInBrowser.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claItemFactory.h"
#include "claItemForm.h"
#include "claFormElement.h"
#include "claBorder.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claGraphics.h"
#include "claItemGrowth.h"
#include "claItemMenu.h"
#include "claStyledText.h"
#include "claSiteFixtures.h"
#include "claItemText.h"
#include "claMenuEntry.h"
#include "claPadding.h"
#include "claMetaTags.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claPrivacy.h"
#include "claProject.h"
#include "claProjectFile.h"
#include "claProjectPageCommands.h"
#include "claSpace.h"
#include "claToolItem.h"
#include "RecordingCanvasView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <map>
#include <gtest/gtest.h>


namespace {
// A desktop visitor's window, the probe script `script` run in it.
claBrowserProbe::Options DesktopWindow(const QString& script) {
  claBrowserProbe::Options o;
  o.width = 1280;
  o.height = 900;
  o.script = script;
  return o;
}

// The site of `project` built and served by `server`, its start page opened in a desktop window
// running `script`; with `shot` named, its picture taken and kept as `shot`.png where the run is
// asked for screenshots.
claBrowserProbe::Result OpenStartPage(claBrowserProbe& probe, claProject& project, PhpTestSite& server, const QString& script,
                                      const QString& shot = {}) {
  claBrowserProbe::Result r;
  if (!claBuildAndServe(project, server, &r.failure)) return r;
  claBrowserProbe::Options options = DesktopWindow(script);
  options.screenshot = !shot.isEmpty();
  r = probe.Open(claStartPageUrl(server), options);
  const QString shots = qEnvironmentVariable("SOLVANTO_TEST_SCREENSHOTS");
  if (r.Ran() && !shot.isEmpty() && !shots.isEmpty() && QDir().mkpath(shots)) r.screenshot.save(shots + u'/' + shot + QStringLiteral(".png"));
  return r;
}
}  // namespace

// Regression: a contact form on a design's page was fitted to 468 px while the browser drew it 474
// px tall: its send button hung out of the area and its lowest pixels took no clicks.
TEST(DesignFramesInBrowser, AFormAddedToEachDesignIsAsTallInTheBrowserAsItsFrame) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  struct Consent {
    const char* name;
    const char* text;
  };
  const Consent consents[] = {
      // Long enough to break into several lines, where a label in another weight than the
      // editor's would break elsewhere.
      {"a sentence", "I agree that the details I enter in this form are stored and used to answer my request, as the "
                     "%s of this site explains."},
      // Words that break only after their hyphens, not after a slash or a full stop.
      {"long hyphenated and slashed words",
       "Ich bin mit der Daten-Speicherungs-und-Verarbeitungs-Einwilligungserklärung einverstanden, wie sie "
       "www.rechtsschutz-versicherungs-gesellschaft.example/datenschutz/kinder-und-jugend-angebote und die %s "
       "erklären."},
  };
  claBrowserProbe probe;
  for (const char* language : {"01 en", "02 de"}) {
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
    const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files)
      for (const qint64 width : {200, 260, 300, 340, 400})
        for (const Consent& consent : consents) {
          SCOPED_TRACE(std::string(language) + " " + name.toStdString() + " " + std::to_string(width) + " " + consent.name);
          std::unique_ptr<claProject> project = claReadDesign(designs.filePath(name));
          ASSERT_TRUE(project);
          claMetaTags::SetNewSiteLanguage(*project);
          claSelectedStartPage view;
          ASSERT_TRUE(claProjectPageCommands(*project, view).Add(claProjectPageCommands::AddPage));
          claPage& added = *project->Page.back();
          // The site's privacy page, which the form's consent links to.
          claPrivacy& privacy = project->Privacy();
          privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
          privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"), QStringLiteral("0\t0\t%1\t0").arg(project->Page[1]->Dyn().GetInt(u"Id")).toUtf8());
          claPageArea* main = claMainArea(*project, added);
          ASSERT_NE(main, nullptr);
          // As the palette's contact form drops it.
          auto item = claItemFactory::Create(QStringLiteral("Form"), project.get(), nullptr);
          claDynamicVariables& d = item->Dyn();
          d.Assign(u"Id", project->GetId());
          d.Assign(u"Left", qint64(20));
          d.Assign(u"Top", qint64(80));
          d.Assign(u"Width", width);
          d.Assign(u"Height", qint64(10));
          d.Assign(u"Email", QStringLiteral("owner@example.com"));
          item->CallSetBase(project.get());
          auto& contact = static_cast<claItemForm&>(*item);
          contact.ClearElements();
          claToolItemForm::SetDefaultElements(contact);
          contact.SaveContent();
          d.Assign(u"PrivacyOptInText", QString::fromUtf8(consent.text));
          claPageItem& form = *item;
          main->Space[0]->Item.push_back(std::move(item));
          item.reset();
          form.FitNewFrame();
          claItemGrowth::FitAll(*project);
          const qint64 height = form.Dyn().GetInt(u"Height");

          PhpTestSite server;
          QString why;
          ASSERT_TRUE(claBuildAndServe(*project, server, &why)) << why.toStdString();
          claBrowserProbe::Options o = DesktopWindow(claFormExtentScript(form.Dyn().GetInt(u"Id")));
          const claBrowserProbe::Result r =
              probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), claPageFileOf(server.Root(), added))), o);
          ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
          const QJsonObject v = r.value.toObject();
          ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
          const QStringList parts = claFormParts(v);
          EXPECT_NEAR(v.value(QStringLiteral("height")).toDouble(), double(height), 0.5);
          EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), double(height) + 0.5)
              << "every part of the form lies inside its frame:\n" << parts.join(u'\n').toStdString();
          EXPECT_GE(v.value(QStringLiteral("content")).toDouble(), double(height) - 1.5)
              << "and the frame is no taller than the form:\n" << parts.join(u'\n').toStdString();
        }
  }
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

namespace {
// A new site of the design `file` with a page for each title, named so in its menu; null when a
// page cannot be added.
std::unique_ptr<claProject> MenuSite(const QString& file, const QStringList& titles) {
  std::unique_ptr<claProject> project = claReadDesign(file);
  if (!project) return nullptr;
  claMetaTags::SetNewSiteLanguage(*project);
  claSelectedStartPage view;
  for (int p = 1; p < titles.size(); ++p)
    if (!claProjectPageCommands(*project, view).Add(claProjectPageCommands::AddPage)) return nullptr;
  claNameSitePages(*project, titles);
  return project;
}
}  // namespace

// Regression: a label wider than its entry was centred by the editor, spilling out on both sides,
// while the site starts it at the entry's left edge and cuts it there; and the lines broke
// elsewhere ("Häufig gestellte Fragen und" on one line in the editor, the site breaks before
// "und"). In each design's menu, narrowed so that titles do not fit, every label has the site's
// lines, each starting where the site starts it, and nothing of it is drawn outside its entry.
TEST(DesignFramesInBrowser, AnOverlongMenuLabelStandsInTheEditorWhereTheSiteDrawsIt) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  const QStringList titles = {QStringLiteral("Team"), QStringLiteral("Häufig gestellte Fragen und Antworten"),
                              QStringLiteral("Rechtsschutzversicherungen"), QStringLiteral("Our work in pictures"),
                              QStringLiteral("Kinder-und-Jugend-Angebote"), QStringLiteral("Fragen/Antworten zu E-Mail-Adressen"),
                              // 60 letters, wider than any entry: it breaks inside, as overflow-wrap does.
                              QStringLiteral("Donaudampfschifffahrtsgesellschaftskapitänsmützenaufbewahrun")};
  // Each label's lines: the text and the left edge (from the entry's left) of its letters' boxes.
  const QString script = QStringLiteral(R"(
    const out = {};
    for (const a of document.querySelectorAll('.navigationMenuPart a[href]')) {
      const entry = a.getBoundingClientRect();
      const lines = [];
      let top = null;
      const walker = document.createTreeWalker(a, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode())
        for (let i = 0; i < n.data.length; ++i) {
          const range = document.createRange(); range.setStart(n, i); range.setEnd(n, i + 1);
          const rects = [...range.getClientRects()].filter(r => r.width > 0);
          if (!rects.length) continue;
          const b = rects[0];
          if (top === null || Math.abs(b.top - top) > 1) { lines.push({text: '', left: b.left - entry.left, right: 0}); top = b.top; }
          lines[lines.length - 1].text += n.data[i];
          lines[lines.length - 1].right = Math.max(lines[lines.length - 1].right, b.right - entry.left);
        }
      out[a.textContent.trim()] = {lines: lines.map(l => ({text: l.text.trim(), left: l.left, right: l.right})),
                                   width: entry.width, overflow: getComputedStyle(a).overflow};
    }
    return out;)");
  claBrowserProbe probe;
  for (const QString& name : files)
    for (const qint64 narrowed : {qint64(0), qint64(110)}) {
    SCOPED_TRACE(name.toStdString() + (narrowed ? " narrowed" : " as designed"));
    std::unique_ptr<claProject> project = MenuSite(designs.filePath(name), titles);
    ASSERT_TRUE(project);
    claItemMenu* const menu = claSharedMenu(*project);
    ASSERT_NE(menu, nullptr);
    if (narrowed) {
      menu->Dyn().Assign(u"MainMenuWidth", narrowed);
      menu->Dyn().Assign(u"MainMenuHeight", qint64(80));
    }
    const qint64 entryWidth = menu->MainMenu().Width();

    PhpTestSite server;
    const claBrowserProbe::Result r = OpenStartPage(probe, *project, server, script, name + QStringLiteral("-menu-site%1").arg(narrowed));
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject site = r.value.toObject();

    // The editor's drawing of the menu's entries.
    QImage scratch(10, 10, QImage::Format_ARGB32_Premultiplied);
    claGraphics g(scratch, 1.0);
    const claMenuEntry::Look look = menu->MainMenu().NormalLook();
    const claBorder::Widths b = look.border->SideWidths();
    const claPadding::Sides pad = look.padding->Values();
    look.font->SetGraphics(g);
    const double content = double(entryWidth - b.left - b.right - pad.left - pad.right);
    for (const QString& title : titles) {
      SCOPED_TRACE(title.toStdString());
      ASSERT_TRUE(site.contains(title)) << QJsonDocument(site).toJson(QJsonDocument::Compact).toStdString();
      const QJsonArray lines = site[title].toObject()[QStringLiteral("lines")].toArray();
      const std::vector<claItemMenu::LabelLine> editor =
          claItemMenu::PlaceLabel(g, title, content, menu->MainMenu().Alignment());
      QStringList siteText, editorText;
      for (const QJsonValue& l : lines) siteText << l.toObject()[QStringLiteral("text")].toString();
      for (const claItemMenu::LabelLine& l : editor) editorText << l.text;
      EXPECT_EQ(editorText.join(u'/').toStdString(), siteText.join(u'/').toStdString()) << "the same lines";
      for (size_t i = 0; i < editor.size() && i < size_t(lines.size()); ++i)
        EXPECT_NEAR(double(b.left + pad.left) + editor[i].x, lines[int(i)].toObject()[QStringLiteral("left")].toDouble(), 1.5)
            << "line " << i + 1 << " starts where the site starts it";
      for (const QJsonValue& l : lines)
        EXPECT_LE(l.toObject()[QStringLiteral("right")].toDouble(), double(entryWidth) + 0.5)
            << l.toObject()[QStringLiteral("text")].toString().toStdString() << ": inside its entry on the site";
    }
  }
}

// Regression: with the design's text template raised to 24 px a menu's entries kept their 30 px:
// the labels were cut at their descenders and the last entry of a vertical menu reached past the
// menu item. In each design's menu, with every template at 24 px and titles that wrap: the
// editor's entry box is the site's, every label's glyphs lie inside their entry, and every entry
// inside the menu item.
TEST(DesignFramesInBrowser, AMenuUnderA24PxTemplateHoldsEveryLabelInItsEntry) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_GE(files.size(), 3);
  const QStringList titles = {QStringLiteral("Team"), QStringLiteral("Questions and answers about us"),
                              QStringLiteral("Gallery"), QStringLiteral("Jugendangebote")};
  // Per entry: its box, the item's box, and the extent of its label's glyphs.
  const QString script = QStringLiteral(R"(
    const out = {};
    for (const a of document.querySelectorAll('.navigationMenuPart a[href]')) {
      const box = a.parentElement.getBoundingClientRect();
      const item = a.closest('[class*="pageItem"]').getBoundingClientRect();
      let top = Infinity, bottom = -Infinity;
      const walker = document.createTreeWalker(a, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const range = document.createRange(); range.selectNodeContents(n);
        for (const r of range.getClientRects()) if (r.width > 0) { top = Math.min(top, r.top); bottom = Math.max(bottom, r.bottom); }
      }
      out[a.textContent.trim()] = {top: box.top, bottom: box.bottom, height: box.height, glyphsTop: top,
                                   glyphsBottom: bottom, itemTop: item.top, itemBottom: item.bottom};
    }
    return out;)");
  claBrowserProbe probe;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<claProject> project = MenuSite(designs.filePath(name), titles);
    ASSERT_TRUE(project);
    claItemMenu* const menu = claSharedMenu(*project);
    ASSERT_NE(menu, nullptr);
    claFontTemplates& templates = project->FontTemplates();
    for (const qint64 id : templates.Ids()) {
      claFont& font = *templates.GetFont(id);
      font.Dyn()->Assign(font.KeyOf(claFont::kSizeEnabled), true);
      font.Dyn()->Assign(font.KeyOf(claFont::kSize), qint64(24));
    }
    ASSERT_EQ(menu->MainMenu().Font().Size(), 24) << "the menu's entries follow a template";
    claItemGrowth::FitAll(*project);

    PhpTestSite server;
    const claBrowserProbe::Result r = OpenStartPage(probe, *project, server, script);
    ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
    const QJsonObject site = r.value.toObject();
    const std::vector<claPage*> entries = claItemMenu::LevelEntries(
        *claMenuTree::OfProject(*project), menu->Dyn().GetInt(u"BaseFolder"), menu->Dyn().GetBool(u"ShowBaseFolderEntry"), true);
    const qint64 editorHeight = claItemMenu::EntryHeight(menu->MainMenu(), entries);
    EXPECT_GT(editorHeight, menu->MainMenu().Height()) << "the larger labels need taller entries";
    for (const QString& title : titles) {
      SCOPED_TRACE(title.toStdString());
      ASSERT_TRUE(site.contains(title)) << QJsonDocument(site).toJson(QJsonDocument::Compact).toStdString();
      const QJsonObject e = site[title].toObject();
      const auto at = [&](const char* key) { return e[QLatin1String(key)].toDouble(); };
      EXPECT_NEAR(at("height"), double(editorHeight), 0.5) << "the editor's entry box is the site's";
      EXPECT_GE(at("glyphsTop"), at("top") - 0.5) << "the label starts inside its entry";
      EXPECT_LE(at("glyphsBottom"), at("bottom") + 0.5) << "its descenders lie inside its entry";
      EXPECT_LE(at("bottom"), at("itemBottom") + 0.5) << "the entry lies inside the menu item";
      EXPECT_GE(at("top"), at("itemTop") - 0.5);
    }
  }
}

// Regression: a contact form with an added Selection and a File upload was fitted to 468 px while
// the browser drew it 474 px tall, and its send button hung under the footer. Every field kind a
// form can hold, added to the palette's contact form on a page of each design: the frame the
// editor fits is the form's height in the browser, and every part of the form lies inside it.
TEST(DesignFramesInBrowser, EveryFieldKindIsAsTallInTheBrowserAsTheFormsFrame) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  struct Field {
    const char* kind;
    const char* key;  // a setting of the kind, or nullptr
    qint64 value;
  };
  struct Row {
    const char* name;
    std::vector<Field> fields;
  };
  const std::vector<Row> rows = {
      {"text", {{"Text", nullptr, 0}}},
      {"area", {{"Textarea", nullptr, 0}}},
      {"selection list", {{"Select", "Kind", 0}}},
      {"selection popup", {{"Select", "Kind", 1}}},
      {"radio buttons", {{"Select", "Kind", 2}}},
      {"check box", {{"Checkbox", nullptr, 0}}},
      {"file upload", {{"File", nullptr, 0}}},
      {"date", {{"Text", "Type", 6}}},
      {"time", {{"Text", "Type", 7}}},
      {"number", {{"Text", "Type", 4}}},
      {"note", {{"Note", nullptr, 0}}},
      {"selection and file upload", {{"Select", nullptr, 0}, {"File", nullptr, 0}}},
      {"consent only", {}},
  };
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  claBrowserProbe probe;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<claProject> project = claReadDesign(designs.filePath(name));
    ASSERT_TRUE(project);
    claMetaTags::SetNewSiteLanguage(*project);
    // A form that takes files needs the site's address.
    project->Dyn().Assign(u"PageUrl", QStringLiteral("https://www.example.com/"));
    claPrivacy& privacy = project->Privacy();
    privacy.Dyn()->Assign(privacy.KeyOf(u"HasPrivacyLink"), true);
    privacy.Dyn()->Assign(privacy.KeyOf(u"PrivacyLink"), QStringLiteral("0\t0\t%1\t0").arg(project->Page[1]->Dyn().GetInt(u"Id")).toUtf8());
    // One page a row, each with the row's form.
    std::vector<std::pair<claPage*, claPageItem*>> forms;
    for (const Row& row : rows) {
      claSelectedStartPage view;
      ASSERT_TRUE(claProjectPageCommands(*project, view).Add(claProjectPageCommands::AddPage));
      claPage& added = *project->Page.back();
      claPageArea* main = claMainArea(*project, added);
      ASSERT_NE(main, nullptr);
      auto item = claItemFactory::Create(QStringLiteral("Form"), project.get(), nullptr);
      claDynamicVariables& d = item->Dyn();
      d.Assign(u"Id", project->GetId());
      d.Assign(u"Left", qint64(20));
      d.Assign(u"Top", qint64(80));
      d.Assign(u"Width", qint64(400));
      d.Assign(u"Height", qint64(10));
      d.Assign(u"Email", QStringLiteral("owner@example.com"));
      item->CallSetBase(project.get());
      auto& contact = static_cast<claItemForm&>(*item);
      contact.ClearElements();
      claToolItemForm::SetDefaultElements(contact);
      for (const Field& f : row.fields) {
        claFormElement* e = contact.Append(claFormElement::Create(QString::fromLatin1(f.kind), nullptr, nullptr));
        claDynamicVariables& r = e->Record();
        r.Assign(u"Name", QStringLiteral("field%1").arg(contact.Count()));
        r.Assign(u"DisplayName", QStringLiteral("Field %1").arg(contact.Count()));
        if (f.key) r.Assign(QString::fromLatin1(f.key), f.value);
      }
      contact.SaveContent();
      claPageItem& form = *item;
      main->Space[0]->Item.push_back(std::move(item));
      forms.push_back({&added, &form});
    }
    for (const auto& [page, form] : forms) form->FitNewFrame();
    claItemGrowth::FitAll(*project);

    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(*project, server, &why)) << why.toStdString();
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(rows[i].name);
      claPageItem& form = *forms[i].second;
      const qint64 height = form.Dyn().GetInt(u"Height");
      claBrowserProbe::Options o = DesktopWindow(claFormExtentScript(form.Dyn().GetInt(u"Id")));
      const claBrowserProbe::Result r =
          probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), claPageFileOf(server.Root(), *forms[i].first))), o);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonObject v = r.value.toObject();
      ASSERT_TRUE(v.value(QStringLiteral("found")).toBool());
      const QStringList parts = claFormParts(v);
      EXPECT_NEAR(v.value(QStringLiteral("height")).toDouble(), double(height), 0.5)
          << "the frame is the form's height:\n" << parts.join(u'\n').toStdString();
      EXPECT_LE(v.value(QStringLiteral("content")).toDouble(), double(height) + 0.5)
          << "every part of the form lies inside its frame:\n" << parts.join(u'\n').toStdString();
      EXPECT_GE(v.value(QStringLiteral("content")).toDouble(), double(height) - 1.5)
          << "and the frame is no taller than the form:\n" << parts.join(u'\n').toStdString();
    }
  }
}

// Regression: the menu of a design's area template was fitted for the page being edited only: on
// a folder page with many sub-pages (and on those sub-pages) the opened level drew the menu far
// below its frame, over the page's text, in the editor and on the site. The shared menu's frame
// holds it on every page that shows it: the folder's, a sub-page's and the start page.
TEST(DesignFramesInBrowser, ASharedMenuHoldsItsTallestPage) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_FALSE(files.isEmpty());
  claBrowserProbe probe;
  int opening = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    std::unique_ptr<claProject> project = claReadDesign(designs.filePath(name));
    ASSERT_TRUE(project);
    claMetaTags::SetNewSiteLanguage(*project);
    claItemMenu* const menu = claSharedMenu(*project);
    ASSERT_NE(menu, nullptr);
    // Only a menu whose levels open below the page shown grows with a folder's pages.
    if (menu->MenuType() != 1) continue;
    ++opening;
    // A second folder at the end of the list, with more sub-pages than the design's frame holds
    // below its entry.
    constexpr int kSubPages = 10;
    const qint64 designed = menu->Dyn().GetInt(u"Height");
    claSelectedStartPage view;
    std::vector<claPage*> added;
    for (int i = 0; i <= kSubPages; ++i) {
      ASSERT_TRUE(claProjectPageCommands(*project, view).Add(claProjectPageCommands::AddPage));
      added.push_back(project->Page.back().get());
    }
    claPage& folder = *added.front();
    folder.Dyn().Assign(u"MenuTitle", QStringLiteral("Offers"));
    folder.Dyn().Assign(u"HasSubPages", true);
    for (int i = 1; i <= kSubPages; ++i) {
      added[size_t(i)]->Dyn().Assign(u"Parent", folder.Dyn().GetInt(u"Id"));
      added[size_t(i)]->Dyn().Assign(u"MenuTitle", QStringLiteral("Offer %1").arg(i));
    }
    // As the project was saved before its pages grew the menu, and is opened and fitted again.
    menu->Dyn().Assign(u"Height", designed);
    claItemGrowth::FitAll(*project);
    const qint64 frame = menu->Dyn().GetInt(u"Height");

    // The editor showing each of those pages draws every entry inside the frame.
    RecordingCanvasView canvas;
    project->Editor = &canvas;
    for (claPage* page : {added[0], added[kSubPages], project->Page[1].get()}) {
      SCOPED_TRACE("editor on " + page->Dyn().GetString(u"MenuTitle").toStdString());
      canvas.page = page;
      canvas.area = claMainArea(*project, *page);
      QImage image(400, 1000, QImage::Format_ARGB32_Premultiplied);
      claGraphics g(image, 1.0);
      menu->Draw(g, 0, 0, false);
      qint64 drawn = 0;
      for (const claItemMenu::DrawnEntry& e : menu->LastDrawing()) drawn = std::max(drawn, e.top + e.height - menu->DrawY);
      EXPECT_GT(menu->LastDrawing().size(), 1u);
      EXPECT_LE(drawn, frame) << "the drawn menu lies inside its frame";
    }
    project->Editor = nullptr;

    PhpTestSite server;
    QString why;
    ASSERT_TRUE(claBuildAndServe(*project, server, &why)) << why.toStdString();
    const QString script = QStringLiteral(R"(
      const part = document.querySelector('.navigationMenuPart');
      const item = part && part.closest('[class*="pageItem"]');
      if (!item) return {found: false, where: location.href};
      const r = item.getBoundingClientRect();
      let bottom = r.top;
      for (const e of item.querySelectorAll('*')) {
        const x = e.getBoundingClientRect();
        if (x.width > 0 && x.height > 0 && getComputedStyle(e).visibility !== 'hidden') bottom = Math.max(bottom, x.bottom);
      }
      return {found: true, content: bottom - r.top};)");
    for (claPage* page : {added[0], added[kSubPages], project->Page[1].get()}) {
      SCOPED_TRACE(page->Dyn().GetString(u"MenuTitle").toStdString());
      claBrowserProbe::Options o = DesktopWindow(script);
      // Where the build writes the page (a folder's and its sub-pages' in the folder's directory).
      const claCreateWebsite paths(project.get(), server.Root(), BuildKind::Export);
      QString file = QDir(server.Root()).relativeFilePath(paths.GetFileOfPage(page));
      if (!QFile::exists(server.Root() + u'/' + file)) file = QFileInfo(file).path() + u'/' + QFileInfo(file).completeBaseName() + QStringLiteral(".php");
      const claBrowserProbe::Result r = probe.Open(QUrl(QStringLiteral("http://%1/%2").arg(server.Host(), file)), o);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      const QJsonObject v = r.value.toObject();
      ASSERT_TRUE(v.value(QStringLiteral("found")).toBool()) << v.value(QStringLiteral("where")).toString().toStdString();
      const double content = v.value(QStringLiteral("content")).toDouble();
      EXPECT_LE(content, double(frame) + 0.5) << "the menu lies inside its frame on this page";
    }
  }
  EXPECT_GT(opening, 0) << "a design with a menu whose levels open";
}

// Regression: with the menu's font (the site's text template, which the menu follows) at 40 px
// the browser drew Meadow's heading in a line of 47 px where the editor draws 32, its letters 15
// px lower: a heading stands every line on one more line box, in the face it inherits (twice the
// site's size), and at 72 px its letters ran out of the frame. In each design, with the menu's
// font at 40 and 72 px, every text of the start page fills in the browser the lines the editor
// lays out, its letters lie inside its frame, and every item stands where the editor puts it.
TEST(DesignFramesInBrowser, TheHeadingsKeepTheEditorsLinesWhateverTheMenusFont) {
  SOLVANTO_REQUIRE_CHROMIUM();
  SOLVANTO_REQUIRE_PHP();
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  const QDir designs(QStringLiteral(SOLVANTO_DESIGNS_FOLDER));
  const QStringList files = designs.entryList({QStringLiteral("*.svd")}, QDir::Files, QDir::Name);
  ASSERT_TRUE(files.contains(QStringLiteral("Meadow.svd")));
  // Per text item: its frame, the extent of its blocks and of its letters, from the frame's top.
  const QString script = QStringLiteral(R"(
    const out = {};
    for (const item of document.querySelectorAll('[class*="pageItem"]')) {
      const blocks = item.querySelectorAll('h1,h2,h3,h4,h5,h6,p,li');
      if (!blocks.length) continue;
      const frame = item.getBoundingClientRect();
      let top = Infinity, bottom = -Infinity, glyphsBottom = -Infinity, text = '';
      for (const b of blocks) { const r = b.getBoundingClientRect(); top = Math.min(top, r.top); bottom = Math.max(bottom, r.bottom); text += b.textContent; }
      const walker = document.createTreeWalker(item, NodeFilter.SHOW_TEXT);
      for (let n = walker.nextNode(); n; n = walker.nextNode()) {
        const range = document.createRange(); range.selectNodeContents(n);
        for (const r of range.getClientRects()) if (r.width > 0) glyphsBottom = Math.max(glyphsBottom, r.bottom);
      }
      const id = [...item.classList].map(c => /^pageItem(\d+)$/.exec(c)).find(m => m);
      if (id) out[id[1]] = {text: text.trim(), top: top - frame.top, height: bottom - top,
                            glyphsBottom: glyphsBottom - frame.top, frame: frame.height};
    }
    return out;)");
  QImage scratch(1600, 1600, QImage::Format_ARGB32_Premultiplied);
  claBrowserProbe probe;
  // How the menu's font comes to its size: through the template it follows, or its own.
  struct Case {
    const char* name;
    bool own;
    qint64 size;
  };
  const Case cases[] = {
      {"the template the menu follows", false, 40},
      {"the template the menu follows", false, 72},
      {"the menu's own font", true, 40},
  };
  for (const QString& name : files)
    for (const Case& c : cases) {
      const qint64 size = c.size;
      SCOPED_TRACE(name.toStdString() + ", " + c.name + " at " + std::to_string(size) + " px");
      std::unique_ptr<claProject> project = claReadDesign(designs.filePath(name));
      ASSERT_TRUE(project);
      claMetaTags::SetNewSiteLanguage(*project);
      claItemMenu* const menu = claSharedMenu(*project);
      ASSERT_NE(menu, nullptr);
      claFont& font = c.own ? menu->MainMenu().Font() : *project->FontTemplates().GetFont(claFontTemplates::kMaster);
      if (c.own) font.Dyn()->Assign(font.KeyOf(claFont::kSizeEnabled), true);
      font.Dyn()->Assign(font.KeyOf(claFont::kSize), size);
      ASSERT_EQ(menu->MainMenu().Font().Size(), size);
      claItemGrowth::FitAll(*project);
      claPage& start = *project->Page[1];
      const claSiteFixtures::Geometry geometry = claSiteFixtures::Layout(start);
      // The editor's lines of each text: their count and the height they fill.
      struct Laid {
        qsizetype lines = 0;
        double height = 0;
      };
      std::map<qint64, Laid> editor;
      for (const claSiteFixtures::ItemBox& box : geometry.items) {
        auto* text = dynamic_cast<claItemText*>(const_cast<claPageItem*>(box.item));
        if (!text || !box.shown) continue;
        QPainter painter(&scratch);
        claGraphics g(painter, 1.0);
        text->Draw(g, 0, 0, false);
        const std::vector<claStyledText::LaidLine>& lines = text->Text().LaidLines;
        ASSERT_FALSE(lines.empty());
        editor[box.id] = {qsizetype(lines.size()), lines.back().y + lines.back().height - lines.front().y};
      }
      ASSERT_FALSE(editor.empty());

      PhpTestSite server;
      const QString shot = name + QStringLiteral("-headings-%1%2").arg(size).arg(c.own ? "-own" : "");
      const claBrowserProbe::Result r = OpenStartPage(probe, *project, server, script, shot);
      ASSERT_TRUE(r.Ran()) << r.failure.toStdString();
      if (const QString shots = qEnvironmentVariable("SOLVANTO_TEST_SCREENSHOTS"); !shots.isEmpty()) {
        // The editor's drawing of the same page, to hold beside the browser's.
        QImage drawn(int(geometry.windowWidth), 900, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        claGraphics g(painter, 1.0);
        const claPage* layout = project->GetTemplatePage(start.Dyn().GetInt(u"TemplatePage"));
        start.Update(g, geometry.pageContent.x, geometry.pageContent.y, geometry.pageContent.width,
                     (layout ? layout : &start)->Dyn().GetInt(u"Alignment"), true);
        painter.end();
        drawn.save(shots + u'/' + shot + QStringLiteral("-editor.png"));
      }
      const QJsonObject site = r.value.toObject();
      for (const auto& [id, laid] : editor) {
        SCOPED_TRACE("text item " + std::to_string(id));
        const QJsonObject t = site.value(QString::number(id)).toObject();
        ASSERT_FALSE(t.isEmpty()) << QJsonDocument(site).toJson(QJsonDocument::Compact).toStdString();
        SCOPED_TRACE(t.value(QStringLiteral("text")).toString().toStdString());
        EXPECT_NEAR(t.value(QStringLiteral("height")).toDouble(), laid.height, 1.0)
            << "the browser fills the " << laid.lines << " lines the editor lays out";
        EXPECT_LE(t.value(QStringLiteral("glyphsBottom")).toDouble(), t.value(QStringLiteral("frame")).toDouble() + 0.5)
            << "its letters lie inside its frame";
      }
      // Each frame stands where the editor puts it, as tall as the editor makes it.
      claBrowserProbe::Options frames = DesktopWindow(QString());
      frames.script = claSiteFixtures::ItemsScript(geometry);
      frames.screenshot = false;
      frames.width = int(geometry.windowWidth);
      const claBrowserProbe::Result placed = probe.Open(claStartPageUrl(server), frames);
      ASSERT_TRUE(placed.Ran()) << placed.failure.toStdString();
      const QStringList differences = claSiteFixtures::Differences(geometry, placed.value);
      EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
    }
}
