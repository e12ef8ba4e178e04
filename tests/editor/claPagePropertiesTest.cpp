/*
 * Builds the property sections of pages in different states and compares the rows with expected
 * lists, then drives the live panel with clicks, popup choices and text changes.
 * PanelFixture::Build lets a page describe its sections and fills a claProperties from them;
 * Rows() turns a section into words, so that one list comparison checks kind, key and order
 * together. Sections and rows count from 1, while the word lists count from 0. Tests that work
 * through the canvas keep one claProperties reference and read it again after each rebuild. The
 * installed font layer is shared by the whole program, so whoever replaces it puts the previous
 * one back.
 */
#include "PageFixture.h"
#include "claFontUi.h"
#include "claLink.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditButtonFont.h"
#include "claPropertyEditButtonLink.h"
#include "claPropertyEditButtonValueList.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditCheckboxPagePasswordProtection.h"
#include "claPropertyEditColor.h"
#include "claPropertyEditFile.h"
#include "claPropertyEditFileMenuPicture.h"
#include "claPropertyEditMetaTags.h"
#include "claPropertyEditPageTemplate.h"
#include "claPropertyEditPopupAlignment.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditText.h"
#include "claPropertyEditTextMenuTitle.h"
#include "claPropertyEditTextPasswordProtection.h"
#include "claPropertyEditTextTitle.h"
#include "claPropertyMessage.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "claPropertySeperator.h"
#include "winFontDialogs.h"

#include <QDir>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {
// One word per row: its kind and, for value rows, the key it edits ("Check:Directory"); "-" for
// a separator.
QStringList Rows(const claPropertyEditSection& s) {
  QStringList out;
  // Row numbers run from 1 to RowCount() inclusive, so a word's index in the returned list is one
  // less than its row number: the word at index 4 belongs to Row(5).
  for (qsizetype i = 1; i <= s.RowCount(); ++i) {
    claPropertyElement* r = s.Row(i);
    // The order of the casts matters, because a dynamic_cast to a base class also succeeds for the
    // classes derived from it. Special rows must be asked for before their general kind. If
    // claPropertyEditText came first, the password row would read
    // "Text:PasswordProtectionPassword" and lose its type.
    if (auto* x = dynamic_cast<claPropertyEditTextTitle*>(r)) out << "Title:" + x->Text();
    else if (auto* x = dynamic_cast<claPropertyEditTextMenuTitle*>(r)) out << "MenuTitle:" + x->Text() + "/" + x->Checked();
    else if (auto* x = dynamic_cast<claPropertyEditTextPasswordProtection*>(r)) out << QString("Password:%1:%2").arg(x->Text()).arg(x->Type());
    else if (auto* x = dynamic_cast<claPropertyEditText*>(r)) out << "Text:" + x->Text();
    else if (auto* x = dynamic_cast<claPropertyEditFileMenuPicture*>(r)) out << "MenuPicture:" + x->FileId();
    else if (auto* x = dynamic_cast<claPropertyEditFile*>(r)) out << "File:" + x->FileId();
    else if (auto* x = dynamic_cast<claPropertyEditCheckboxPagePasswordProtection*>(r)) out << "Protect:" + x->Checked();
    else if (auto* x = dynamic_cast<claPropertyEditCheckbox*>(r)) out << "Check:" + x->Checked();
    else if (auto* x = dynamic_cast<claPropertyEditPageTemplate*>(r)) out << "Template:" + x->Value();
    else if (auto* x = dynamic_cast<claPropertyEditPopupAlignment*>(r)) out << "Align:" + x->Value();
    else if (auto* x = dynamic_cast<claPropertyEditPopup*>(r)) out << "Popup:" + x->Value();
    else if (auto* x = dynamic_cast<claPropertyEditColor*>(r)) out << "Color";
    else if (auto* x = dynamic_cast<claPropertyEditButtonLink*>(r)) out << "Link:" + x->LinkProperty() + "/" + x->Checked();
    else if (auto* x = dynamic_cast<claPropertyEditButtonValueList*>(r)) out << "List:" + x->Value();
    else if (dynamic_cast<claPropertyEditMetaTags*>(r)) out << "MetaTags";
    else if (dynamic_cast<claPropertyEditButtonFont*>(r)) out << "Font";
    else if (dynamic_cast<claPropertyMessagePHP*>(r)) out << "Php";
    else if (auto* x = dynamic_cast<claPropertyMessage*>(r)) out << QString(x->Info() ? "Info" : "Note");
    else if (auto* x = dynamic_cast<claPropertySeperator*>(r)) out << (x->Caption().isEmpty() ? "-" : "Heading");
    else if (r && !dynamic_cast<claPropertyEdit*>(r)) out << "-";
    else out << "?";
  }
  // A null row, or an edit row of a kind that has no cast above, has come out as "?". That matches
  // no expected word, so a new kind of row shows up as a failed comparison instead of being
  // dropped.
  return out;
}

QString T(const char* key) { return Multilingual::GetString(QString::fromLatin1(key)); }

// A page fixture whose language texts are the program's own, so titles can be compared by key.
struct PanelFixture : PageFixture {
  PanelFixture() {
    // One entry per line, a key and its text. The short words are what the section titles are
    // compared with, and "Modification" is the name under which the journal lists the undo step of
    // a changed property.
    Multilingual::LoadLanguageText(u"PagePropertyPage: Page\nPagePropertyAlias: Alias\nPagePropertyMenuLink: Link\n"
                                   u"PagePropertyPasswordProtection: Password\nPagePropertyRedirect: Redirect\n"
                                   u"PagePropertyMobileSettings: Mobile\nPagePropertyCookies: Cookies\n"
                                   u"UndoModification: Modification\n");
    // The password form's text style row is made by the font dialogs' layer.
    mPrevious = claFontUi::Install(std::make_unique<winFontDialogs>());
  }
  // Install hands back the layer it replaces, so giving it the kept one again undoes the
  // constructor. Without this the next test would start with this fixture's layer.
  ~PanelFixture() { claFontUi::Install(std::move(mPrevious)); }
  // Shares ownership of the replaced layer and so keeps it alive until the destructor installs it
  // again.
  std::shared_ptr<claFontUi> mPrevious;
  // Appends a page named after its id, such as "p2" for id 2; with a null store the page starts
  // from its defaults. The project's list holds pointers, so the returned reference stays good
  // when further pages are added and the list grows.
  claPage& AddPage(qint64 id, qint64 parent) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, QStringLiteral("p%1").arg(id)));
    return *project.Page.back();
  }
  // A template goes into the project's TemplatePage list and not into Page, and has parent 0, so
  // it is no part of the page tree.
  claPage& AddTemplate(qint64 id) {
    project.TemplatePage.push_back(std::make_unique<claPage>(&project, nullptr, id, 0, QStringLiteral("t%1").arg(id)));
    return *project.TemplatePage.back();
  }
  // Does a panel build by hand, without a canvas: first the page describes its sections, then Fill
  // makes the rows from them. The caller owns the result and has to keep it for as long as it uses
  // a pointer to one of its sections or rows. After changing a key the tests build again.
  static std::unique_ptr<claProperties> Build(claPage& p) {
    claPropertySections sections;
    p.CallBuildProperties(&sections);
    auto c = std::make_unique<claProperties>();
    claPropertySectionsPanel::Fill(*c, sections);
    return c;
  }
};
}  // namespace

TEST(PageProperties, SectionsFollowTheKindOfPage) {
  // The sections of a page with content, in panel order. Later tests address them by these
  // positions: Password is Section(2), Redirect Section(3), Mobile Section(4) and Cookies
  // Section(5).
  const QStringList full{"Page", "Password", "Redirect", "Mobile", "Cookies"};
  // The function in set writes the keys that make the page a special kind; it runs before the
  // build, because the keys decide which sections come into being.
  struct Case {
    const char* name;
    qint64 id, parent;
    std::function<void(claDynamicVariables&)> set;
    QStringList titles;
  };
  // The cases also fix the precedence: an alias wins over a menu link when both are set, and
  // disabled content reduces even the start page to one section. Page 7 has parent 0 without being
  // the start page, which puts it outside the tree.
  const std::vector<Case> cases{
      {"ordinary page", 2, 1, [](claDynamicVariables&) {}, full},
      {"start page", 1, 0, [](claDynamicVariables&) {}, full},
      {"alias", 2, 1, [](claDynamicVariables& d) { d.Assign(u"Alias", QStringLiteral("file:///tmp/x.pdf")); }, {"Alias"}},
      {"alias that is also a menu link", 2, 1,
       [](claDynamicVariables& d) {
         d.Assign(u"Alias", QStringLiteral("docs"));
         d.Assign(u"IsExternalMenuLink", true);
       },
       {"Alias"}},
      {"external menu link", 2, 1, [](claDynamicVariables& d) { d.Assign(u"IsExternalMenuLink", true); }, {"Link"}},
      {"content disabled", 2, 1, [](claDynamicVariables& d) { d.Assign(u"DisableContent", true); }, {"Page"}},
      {"page outside the tree (a template)", 7, 0, [](claDynamicVariables&) {}, {"Page"}},
      {"start page with content disabled", 1, 0, [](claDynamicVariables& d) { d.Assign(u"DisableContent", true); }, {"Page"}},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    // The fixture already owns page 1, the start page, so a page is added just for the other ids.
    claPage& p = c.id == 1 ? *f.page : f.AddPage(c.id, c.parent);
    c.set(p.Dyn());
    auto content = PanelFixture::Build(p);
    EXPECT_EQ(Titles(*content), c.titles) << c.name;
    // The panel works on the page's own record of unfolded sections, so this state belongs to the
    // page and outlives the built panel.
    EXPECT_EQ(content->Open(), p.PropertiesOpen) << c.name;
  }
}

TEST(PageProperties, OrdinaryAndStartPageSectionRowsInOrder) {
  PanelFixture f;
  claPage& p = f.AddPage(2, 1);
  auto content = PanelFixture::Build(p);
  const QStringList rows = Rows(*content->Section(1));
  // The rows up to the page background. Each word carries the key the row edits, so a row bound to
  // another key fails here just as a moved one does.
  const QStringList head{"Title:Title", "MenuTitle:MenuTitle/HasMenuTitle", "MenuPicture:MenuPicture",
                         "Check:Directory", "MetaTags", "Template:TemplatePage", "-", "Text:Width", "Align:Alignment",
                         "-", "Text:MarginLeft", "Text:MarginRight", "Text:MarginTop", "Text:MarginBottom", "-"};
  ASSERT_GE(rows.size(), head.size() + 5);
  EXPECT_EQ(rows.mid(0, head.size()), head);
  // These six are taken from the end of the list, because the number of background rows in front
  // of them is not fixed.
  EXPECT_EQ(rows.mid(rows.size() - 6), (QStringList{"-", "Check:FixFirstRow", "Check:FixLastRow",
                                                    "Check:ExcludeFromSearch", "Check:DisableContent",
                                                    "Check:UseAbsolutePaths"}));
  // The page background sits between the margins and the fixed rows, its rows per variant.
  EXPECT_TRUE(rows.mid(head.size(), rows.size() - head.size() - 6).contains("Color")) << rows.join(' ').toStdString();

  // The start page never offers to become a folder.
  auto start = PanelFixture::Build(*f.page);
  EXPECT_FALSE(Rows(*start->Section(1)).contains("Check:Directory"));
  EXPECT_TRUE(Rows(*start->Section(1)).contains("Title:Title"));

  // With its menu entry off the page has no menu picture row; the title row keeps its box.
  p.Dyn().Assign(u"HasMenuTitle", false);
  auto off = PanelFixture::Build(p);
  EXPECT_TRUE(Rows(*off->Section(1)).contains("MenuTitle:MenuTitle/HasMenuTitle"));
  EXPECT_FALSE(Rows(*off->Section(1)).contains("MenuPicture:MenuPicture"));
}

TEST(PageProperties, TemplatesDisabledContentAndPagesWithATemplate) {
  PanelFixture f;
  claPage& tpl = f.AddTemplate(50);
  // A page template: only layout rows, no separator before the width.
  QStringList rows = Rows(*PanelFixture::Build(tpl)->Section(1));
  EXPECT_EQ(rows.first(), "Text:Width");
  EXPECT_FALSE(rows.contains("Title:Title"));
  EXPECT_FALSE(rows.contains("Check:DisableContent"));

  // A page that uses the template: the popup, then straight on to the switches.
  claPage& p = f.AddPage(2, 1);
  p.Dyn().Assign(u"TemplatePage", qint64(50));
  rows = Rows(*PanelFixture::Build(p)->Section(1));
  // indexOf answers -1 for a missing row, so the assertion has to come before the next access:
  // with -1, at(at + 1) would quietly test the first row.
  const qsizetype at = rows.indexOf("Template:TemplatePage");
  ASSERT_GE(at, 0);
  EXPECT_EQ(rows.at(at + 1), "Check:ExcludeFromSearch");
  EXPECT_FALSE(rows.contains("Text:Width"));
  EXPECT_EQ(p.Dyn().GetInt(u"TemplatePage"), 50);

  // An id that names no template any more reads as none and the page shows its layout rows; the
  // build writes nothing (it reset the id unasked, with no undo step, kept by the next save).
  p.Dyn().Assign(u"TemplatePage", qint64(99));
  // The value alone would not reveal a build that writes the same id back, so the store's
  // generation and the journal are kept for comparison as well.
  const quint64 generation = p.Dyn().Generation();
  const QStringList journaled = f.journal->log;
  // This panel needs a variable, since chooser below points to one of its rows; a temporary would
  // be gone at the end of its statement.
  std::unique_ptr<claProperties> built = PanelFixture::Build(p);
  rows = Rows(*built->Section(1));
  EXPECT_EQ(p.Dyn().GetInt(u"TemplatePage"), 99);
  EXPECT_EQ(p.Dyn().Generation(), generation);
  EXPECT_EQ(f.journal->log, journaled);
  const qsizetype chooserAt = rows.indexOf("Template:TemplatePage");
  ASSERT_GE(chooserAt, 0);
  EXPECT_EQ(rows.at(chooserAt + 1), "-");
  EXPECT_TRUE(rows.contains("Text:Width"));
  // The same + 1 means two things here. chooserAt counts from 0 and Row() from 1, so Row(chooserAt
  // + 1) is the chooser itself, while rows.at(chooserAt + 1) above is the row after it.
  auto* chooser = dynamic_cast<claPropertyEditPageTemplate*>(built->Section(1)->Row(chooserAt + 1));
  ASSERT_NE(chooser, nullptr);
  // The popup shows the text for no template although the key still holds 99.
  EXPECT_EQ(chooser->CurrentCaption(), Multilingual::GetString(QStringLiteral("PagePropertyNone")));

  // Content disabled: menu rows, folder switch and the two switches only.
  p.Dyn().Assign(u"DisableContent", true);
  // TemplatePage still holds 99 at this point. Disabled content takes precedence over it, so
  // neither the chooser nor the layout rows appear.
  EXPECT_EQ(Rows(*PanelFixture::Build(p)->Section(1)),
            (QStringList{"MenuTitle:MenuTitle/HasMenuTitle", "MenuPicture:MenuPicture", "Check:Directory",
                         "Check:ExcludeFromSearch", "Check:DisableContent"}));
}

TEST(PageProperties, AliasAndMenuLinkSections) {
  PanelFixture f;
  claPage& alias = f.AddPage(2, 1);
  alias.Dyn().Assign(u"Alias", QStringLiteral("file:///tmp/a.pdf"));
  EXPECT_EQ(Rows(*PanelFixture::Build(alias)->Section(1)),
            (QStringList{"MenuTitle:MenuTitle/HasMenuTitle", "MenuPicture:MenuPicture"}));

  claPage& link = f.AddPage(3, 1);
  link.Dyn().Assign(u"IsExternalMenuLink", true);
  // With the menu title off the picture row goes away. The title row stays, since it carries the
  // very switch that turns the entry on again.
  link.Dyn().Assign(u"HasMenuTitle", false);
  EXPECT_EQ(Rows(*PanelFixture::Build(link)->Section(1)),
            (QStringList{"MenuTitle:MenuTitle/HasMenuTitle", "Link:ExternalMenuLink/UseExternalMenuLink"}));
}

TEST(PageProperties, PasswordSectionByProtectionAndType) {
  struct Case {
    const char* name;
    bool on;
    // 0 asks for a single password and 1 for a list of users and passwords; the case with 7 covers
    // a stored value that is neither.
    qint64 type;
    bool parentProtected;
    QStringList first;  // the rows the section starts with
    bool usernamePlaceholder;
  };
  // Protection of a page above replaces the whole form with an information row and the PHP row,
  // whatever the page's own switch says.
  const std::vector<Case> cases{
      {"off", false, 0, false, {"Protect:HasPasswordProtection"}, false},
      {"single password", true, 0, false,
       {"Protect:HasPasswordProtection", "Popup:PasswordProtectionType", "Password:PasswordProtectionPassword:5",
        "Note", "Php", "-", "Font", "Color", "Text:PasswordProtectionCaption"},
       false},
      {"password list", true, 1, false,
       {"Protect:HasPasswordProtection", "Popup:PasswordProtectionType", "List:PasswordProtectionPasswordList", "Note",
        "Php", "-", "Font", "Color", "Text:PasswordProtectionCaption", "Text:PasswordProtectionPlaceholderUsername"},
       true},
      {"unknown type shows the list without the user name", true, 7, false,
       {"Protect:HasPasswordProtection", "Popup:PasswordProtectionType", "List:PasswordProtectionPasswordList"}, false},
      {"below a protected page", false, 0, true, {"Info", "Php"}, false},
      {"below a protected page, own switch on", true, 0, true, {"Info", "Php"}, false},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    // Page 3 lies below page 2, so what is set on page 2 is the inherited protection.
    claPage& parent = f.AddPage(2, 1);
    claPage& p = f.AddPage(3, 2);
    parent.Dyn().Assign(u"HasPasswordProtection", c.parentProtected);
    p.Dyn().Assign(u"HasPasswordProtection", c.on);
    p.Dyn().Assign(u"PasswordProtectionType", c.type);
    const QStringList rows = Rows(*PanelFixture::Build(p)->Section(2));
    EXPECT_EQ(rows.mid(0, c.first.size()), c.first) << c.name << ": " << rows.join(' ').toStdString();
    // For these cases the listed rows are the complete section: one row with protection off, two
    // below a protected page.
    if (!c.on || c.parentProtected) EXPECT_EQ(rows.size(), c.first.size()) << c.name;
    EXPECT_EQ(rows.contains("Text:PasswordProtectionPlaceholderUsername"), c.usernamePlaceholder) << c.name;
    if (c.on && !c.parentProtected) {
      EXPECT_TRUE(rows.contains("Text:PasswordProtectionCancelButton")) << c.name;
      // Counts the separators of the whole form; the expected starts above reach the first of them
      // at most.
      EXPECT_EQ(rows.count("-"), 4) << c.name;
    }
  }
}

TEST(PageProperties, PasswordsStayMasked) {
  PanelFixture f;
  claPage& p = f.AddPage(2, 1);
  p.Dyn().Assign(u"HasPasswordProtection", true);
  // The blank at each end and the accented letter make the length tell: 1 + 6 + 1 gives 8
  // characters, while the same text takes 9 bytes in UTF-8. A mask made from bytes or from trimmed
  // text would have another length.
  p.Dyn().Assign(u"PasswordProtectionPassword", QStringLiteral(" sécret "));
  // A carriage return parts the entries, and a tab parts the user name from the password.
  p.Dyn().Assign(u"PasswordProtectionPasswordList", QStringLiteral("anna\tpw1\rbob\tpw2"));
  auto content = PanelFixture::Build(p);
  claPropertyEditSection& w = *content->Section(2);
  // Row 3 follows the protection switch and the type popup. The cast to the general text row works
  // for the password row too, as that is derived from it.
  auto* field = dynamic_cast<claPropertyEditText*>(w.Row(3));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetText(true), QString(8, QChar(0x2022)));  // one bullet per character, blanks kept
  // No message row may quote the password. The search uses just the plain letters of its end, so
  // it would also find a text in which the accented letter was encoded in another way.
  for (qsizetype i = 1; i <= w.RowCount(); ++i)
    if (auto* m = dynamic_cast<claPropertyMessage*>(w.Row(i))) EXPECT_FALSE(m->Message().contains("cret"));

  // Both passwords stay stored while the type changes; the type alone decides whether row 3 is the
  // single field or the list.
  p.Dyn().Assign(u"PasswordProtectionType", qint64(1));
  auto listContent = PanelFixture::Build(p);
  auto* list = dynamic_cast<claPropertyEditButtonValueList*>(listContent->Section(2)->Row(3));
  ASSERT_NE(list, nullptr);
  // The column to mask is named by its index, counted from 0, so 1 is the password column.
  // ShownRows below still answers the plain values, which means that masking is kept apart from
  // the data.
  EXPECT_EQ(list->MaskedColumns(), QVector<int>{1});
  EXPECT_EQ(list->Type(), (QVector<qint64>{0, 0}));
  EXPECT_EQ(list->ShownRows(), (QList<QStringList>{{"anna", "pw1"}, {"bob", "pw2"}}));
}

TEST(PageProperties, MobileAndCookieSections) {
  struct Case {
    const char* name;
    // webApp goes into MobileHideBrowserControls and ownCookies into CookiesUsePageSettings.
    bool webApp, ownCookies;
    qint64 showWarning;
    QStringList mobile;
    QStringList cookiesStart;
    qsizetype cookieRows;  // 0: at least the start
  };
  // The cookie section grows in stages: 2 rows without own settings, 3 with own settings and a
  // warning value of 0, and the whole form with a warning value of 1. In the mobile section the
  // status bar row exists just while the browser controls are hidden.
  const std::vector<Case> cases{
      {"defaults", false, false, 1, {"Check:MobileHideBrowserControls", "Note", "-", "Check:MobileDeactiveZoom"},
       {"Info", "Check:CookiesUsePageSettings"}, 2},
      {"web app", true, false, 1,
       {"Check:MobileHideBrowserControls", "Check:MobileBlackStatusBar", "Note", "-", "Check:MobileDeactiveZoom"},
       {"Info", "Check:CookiesUsePageSettings"}, 2},
      {"own cookie settings", false, true, 1, {"Check:MobileHideBrowserControls", "Note", "-", "Check:MobileDeactiveZoom"},
       {"Info", "Check:CookiesUsePageSettings", "Popup:CookiesShowWarning", "Text:CookiesWarningMessage",
        "Popup:CookiesPosition", "Font", "Text:CookiesOkButtonCaption", "-"},
       0},
      {"own cookie settings, notice never shown", false, true, 0,
       {"Check:MobileHideBrowserControls", "Note", "-", "Check:MobileDeactiveZoom"},
       {"Info", "Check:CookiesUsePageSettings", "Popup:CookiesShowWarning"}, 3},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    claPage& p = f.AddPage(2, 1);
    p.Dyn().Assign(u"MobileHideBrowserControls", c.webApp);
    p.Dyn().Assign(u"CookiesUsePageSettings", c.ownCookies);
    p.Dyn().Assign(u"CookiesShowWarning", c.showWarning);
    auto content = PanelFixture::Build(p);
    // This has to be an assertion, since the next lines dereference sections 4 and 5.
    ASSERT_EQ(content->SectionCount(), 5) << c.name;
    EXPECT_EQ(Rows(*content->Section(4)), c.mobile) << c.name;
    const QStringList cookies = Rows(*content->Section(5));
    EXPECT_EQ(cookies.mid(0, c.cookiesStart.size()), c.cookiesStart) << c.name << ": " << cookies.join(' ').toStdString();
    if (c.cookieRows) EXPECT_EQ(cookies.size(), c.cookieRows) << c.name;
    else EXPECT_GE(cookies.count("-"), 5) << c.name;  // before privacy, background, padding, border, button
  }
}

TEST(PageProperties, RedirectRulesUpToOneFreeSlot) {
  struct Case {
    const char* name;
    // The numbers of the rules that are switched on, each through its own HasRedirect key.
    std::vector<int> on;
    QStringList rows;
  };
  // arg() replaces each %1 in the text, so link(2) gives "Link:RedirectLink2/HasRedirect2".
  auto link = [](int n) { return QString("Link:RedirectLink%1/HasRedirect%1").arg(n); };
  auto popup = [](int n) { return QString("Popup:RedirectType%1").arg(n); };
  // The section shows the rules up to the highest one switched on and one free slot after it; a
  // rule that is on also gets its condition popup. With rule 3 alone, links 1 to 4 appear and just
  // the third has a popup.
  const std::vector<Case> cases{
      {"none", {}, {"Info", link(1), "-", "Php"}},
      {"rule 1", {1}, {"Info", link(1), popup(1), "-", link(2), "-", "Php"}},
      {"rule 3", {3}, {"Info", link(1), "-", link(2), "-", link(3), popup(3), "-", link(4), "-", "Php"}},
  };
  for (const Case& c : cases) {
    PanelFixture f;
    claPage& p = f.AddPage(2, 1);
    for (int n : c.on) p.Dyn().Assign(QStringLiteral("HasRedirect%1").arg(n), true);
    EXPECT_EQ(Rows(*PanelFixture::Build(p)->Section(3)), c.rows) << c.name;
  }
  PanelFixture f;
  claPage& p = f.AddPage(2, 1);
  // Rule 10 is the last one, so no free slot follows it: there are 10 separators, where the
  // pattern above would give 11. The section ends with popup, separator and PHP row, which puts
  // the popup at size() - 3.
  p.Dyn().Assign(u"HasRedirect10", true);
  const QStringList rows = Rows(*PanelFixture::Build(p)->Section(3));
  EXPECT_EQ(rows.count("-"), 10);
  EXPECT_EQ(rows.at(rows.size() - 3), popup(10));
  auto content = PanelFixture::Build(p);
  // Row() counts from 1, so RowCount() - 2 names the same popup that size() - 3 names in the word
  // list.
  auto* conditions = dynamic_cast<claPropertyEditPopup*>(content->Section(3)->Row(content->Section(3)->RowCount() - 2));
  ASSERT_NE(conditions, nullptr);
  // Menu rows without a tag are left out of the count.
  qsizetype choices = 0;
  for (const auto& row : conditions->Menu()) choices += row.hasTag ? 1 : 0;
  EXPECT_EQ(choices, 54);
}

TEST(PageProperties, ASelectedAreaFillsThePanelInstead) {
  PanelFixture f;
  f.AddArea(400, 100);
  // SelectedArea is an index into the page's areas, where 0 means no selection; the area just
  // added is number 1.
  f.page->SelectedArea = 1;
  claPropertySections sections;
  f.page->CallBuildProperties(&sections);
  claProperties content;
  claPropertySectionsPanel::Fill(content, sections);
  // The area's sections come with an open record other than the page's, so folding them leaves the
  // page's record alone.
  EXPECT_NE(content.Open(), f.page->PropertiesOpen);
  EXPECT_FALSE(Titles(content).contains("Page"));
}

TEST(PageProperties, ControllingCheckBoxesAndTheTemplatePopupRebuildThePanel) {
  PanelFixture f;
  claPropertiesEdit panel;
  f.canvas->SetProperties(&panel);
  claPage& p = f.AddPage(2, 1);
  f.canvas->SetItem(&p, nullptr, false);
  // The same claProperties is filled again by each rebuild, so this reference serves the whole
  // test. Its rows may be replaced, so a row is looked up anew after each gesture.
  claProperties& content = panel.Properties();
  ASSERT_EQ(Rows(*content.Section(2)), QStringList{"Protect:HasPasswordProtection"});

  // Press and release on the protection box: the value flips in one undo step, the project is
  // stamped and the rebuilt section shows the password rows.
  f.project.Dyn().Assign(u"ModificationDate", claDate{0});
  claPropertyElement* box = content.Section(2)->Row(1);
  box->CallMouseDown(1, 1);
  box->CallMouseUp(1, 1);
  EXPECT_TRUE(p.Dyn().GetBool(u"HasPasswordProtection"));
  EXPECT_TRUE(f.journal->log.contains("Step Modification"));
  // The date was set to 0 before the click, so a value above 0 can only come from the stamp made
  // with the change.
  EXPECT_GT(f.project.Dyn().Value(u"ModificationDate").ToDouble(), 0.0);
  EXPECT_TRUE(Rows(*content.Section(2)).contains("Password:PasswordProtectionPassword:5"));

  // The protection type follows at once.
  auto* type = dynamic_cast<claPropertyEditPopup*>(content.Section(2)->Row(2));
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->Choose(1));
  EXPECT_TRUE(Rows(*content.Section(2)).contains("List:PasswordProtectionPasswordList"));

  // Choosing a template removes the layout rows in the same gesture.
  f.AddTemplate(60);
  // Adding a template to the project's list tells nobody, so the panel is rebuilt by hand before
  // the popup is read.
  f.canvas->UpdateSelection(false);
  const QStringList before = Rows(*content.Section(1));
  auto* chooser = dynamic_cast<claPropertyEditPageTemplate*>(content.Section(1)->Row(before.indexOf("Template:TemplatePage") + 1));
  ASSERT_NE(chooser, nullptr);
  ASSERT_EQ(chooser->Menu().size(), 3u);  // none, separator, the template
  // Taken after the rebuild requested above, so that a higher count can only come from the choice
  // in the popup.
  const int rebuilt = f.canvas->UpdateSelectionCount();
  // Choose takes a position in the menu, counted from 0, and the separator takes one as well: none
  // is 0, the separator 1 and the template 2.
  EXPECT_TRUE(chooser->Choose(2));
  EXPECT_GT(f.canvas->UpdateSelectionCount(), rebuilt);
  EXPECT_EQ(p.Dyn().GetInt(u"TemplatePage"), 60);
  EXPECT_FALSE(Rows(*content.Section(1)).contains("Text:Width"));

  // Switching the content off leaves one section; the open record stays by position.
  const QStringList page = Rows(*content.Section(1));
  claPropertyElement* disable = content.Section(1)->Row(page.indexOf("Check:DisableContent") + 1);
  disable->CallMouseDown(1, 1);
  disable->CallMouseUp(1, 1);
  EXPECT_EQ(content.SectionCount(), 1);
  // The panel is declared after the fixture and is therefore destroyed first, so the canvas has to
  // let go of it here.
  f.canvas->SetProperties(nullptr);
}

// With SOLVANTO_PAGE_PANEL_SCREENSHOT set, the picture is also written there for a look.
TEST(PageProperties, PaintsThePanelOfAProtectedPage) {
  PageFixture f;  // loads a few texts of its own; the program's language file follows
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
  auto previous = claFontUi::Install(std::make_unique<winFontDialogs>());
  f.project.Page.push_back(std::make_unique<claPage>(&f.project, nullptr, 2, 1, QStringLiteral("about")));
  claPage& p = *f.project.Page.back();
  p.Dyn().Assign(u"HasPasswordProtection", true);
  p.Dyn().Assign(u"PasswordProtectionPassword", QStringLiteral("hunter2"));
  // Unfolds the password section in the page's own record before the panel is filled, so that the
  // picture shows its rows.
  p.PropertiesOpen->SetOpen(2, true);
  QWidget window;
  window.resize(340, 1500);
  claPropertiesEdit panel(&window);
  // The panel and the scroll bar share the window's width: 329 + 11 = 340.
  panel.setGeometry(0, 0, 329, 1500);
  QScrollBar bar(Qt::Vertical, &window);
  bar.setGeometry(329, 0, 11, 1500);
  bar.hide();
  panel.SetBar(&bar);
  panel.SetField(new claPropertyField(&panel));
  panel.SetPropertiesCloseSource([] { return false; });
  f.canvas->SetProperties(&panel);
  f.canvas->SetItem(&p, nullptr, false);
  // There are rows to measure only after SetItem; the layout has to be finished before the window
  // is grabbed.
  panel.FitToContent();
  window.show();
  panel.EnsureLaidOut();
  const QImage shot = window.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  // The colours are compared exactly, so the point has to lie in a flat part of the band, clear of
  // its text.
  EXPECT_EQ(QColor(shot.pixel(100, 5)), QColor(0, 105, 217));  // the page section's header band
  const QString out = qEnvironmentVariable("SOLVANTO_PAGE_PANEL_SCREENSHOT");
  // save() takes the picture format from the file name, so the variable needs a full name with a
  // suffix such as .png.
  if (!out.isEmpty()) shot.save(out);
  f.canvas->SetProperties(nullptr);
  claFontUi::Install(std::move(previous));
}

// The menu entry keeps the page's name while the user names the page: the menu title follows the
// title, in the title's undo step, until the user has given the menu a title of its own.
TEST(PageProperties, TheMenuTitleFollowsTheTitleUntilItIsSetApart) {
  // A menu title equal to the old page title follows the new one. "Tours" and the empty text both
  // differ from "Old name", so they count as the user's own and stay.
  const struct {
    const char* name;
    const char* menuTitle;  // before the edit; null: as the page's title
    const char* expected;
  } cases[] = {
      {"a new page", nullptr, "Harbour tours"},
      {"a menu title of its own", "Tours", "Tours"},
      {"an emptied menu title", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanelFixture f;
    claPage& p = f.AddPage(2, 1);
    p.Dyn().Assign(u"Title", QStringLiteral("Old name"));
    if (c.menuTitle) p.Dyn().Assign(u"MenuTitle", QString::fromUtf8(c.menuTitle));
    else p.Dyn().Assign(u"MenuTitle", p.Dyn().GetString(u"Title"));
    auto content = PanelFixture::Build(p);
    claPropertyEditTextTitle* title = nullptr;
    // The condition !title ends the loop at the first title row; without such a row the pointer
    // stays null for the assertion.
    for (qsizetype r = 1; r <= content->Section(1)->RowCount() && !title; ++r)
      title = dynamic_cast<claPropertyEditTextTitle*>(content->Section(1)->Row(r));
    ASSERT_NE(title, nullptr);
    // Counted before the field gets the focus, so a step opened by either of the two calls is
    // included. The difference has to be 1 in each case, also where the menu title changes along
    // with the title.
    const qsizetype steps = f.journal->log.count();
    title->CallSetFocus();
    ASSERT_TRUE(title->CallChangeValue(QStringLiteral("Harbour tours")));
    EXPECT_EQ(p.Dyn().GetString(u"Title"), QStringLiteral("Harbour tours"));
    EXPECT_EQ(p.Dyn().GetString(u"MenuTitle"), QString::fromUtf8(c.expected));
    EXPECT_EQ(f.journal->log.count(), steps + 1) << f.journal->log.join(", ").toStdString();
  }
}
