// What pages and items describe for their property panels, read as data: no panel, no widget.
#include "ItemFixture.h"
#include "Multilingual.h"
#include "claFont.h"
#include "claPage.h"
#include "claProject.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"

#include <gtest/gtest.h>

namespace {
using Kind = claPropertyRow::Kind;

// One word per row: a short name of its kind and, for bound rows, the key ("Check:Directory").
QStringList Rows(const claPropertyRows& rows) {
  QStringList out;
  for (const claPropertyRow& r : rows.Rows()) {
    QString name;
    switch (r.kind) {
      case Kind::Line: name = "-"; break;
      case Kind::Checkbox: name = "Check"; break;
      case Kind::Text: name = "Text"; break;
      case Kind::Color: name = "Color"; break;
      // Message rows split in two by their info flag, so the lone "Info" row of a locked item
      // can't pass for the "Note" in the password section.
      case Kind::Message: name = r.info ? "Info" : "Note"; break;
      case Kind::PhpMessage: name = "Php"; break;
      case Kind::FontButton: name = "Font"; break;
      case Kind::CheckboxPagePasswordProtection: name = "Protect"; break;
      case Kind::PopupRebuild: name = "Rebuild"; break;
      case Kind::TextPasswordProtection: name = "Password"; break;
      case Kind::ValueListButton: name = "List"; break;
      case Kind::TextItemSize: name = "Size"; break;
      case Kind::Slider: name = "Slider"; break;
      case Kind::PopupAnimation: name = "Animation"; break;
      // A kind without a short name here comes out as its number. Each row still gives exactly one
      // entry, so a position in this list is also a position in the rows, which the tests use to
      // index back into them.
      default: name = QString::number(int(r.kind)); break;
    }
    out << (r.key.isEmpty() ? name : name + ":" + r.key);
  }
  return out;
}

// A project with two pages, the second one protected. The project owns the pages through its Page
// list, and page is a plain pointer into it, valid only while that entry stays in the list.
struct SiteFixture {
  SiteFixture() {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 2, 1, QStringLiteral("members")));
    page = project.Page.back().get();
    page->Dyn().Assign(u"HasPasswordProtection", true);
  }
  claProject project;
  claPage* page;
};
}  // namespace

TEST(PropertySections, AProtectedPageDescribesItsPasswordRows) {
  SiteFixture f;
  claPropertySections sections;
  f.page->CallBuildProperties(&sections);
  // Stops the test here on a wrong count, because Section(2) is dereferenced below.
  ASSERT_EQ(sections.Count(), 5);
  EXPECT_EQ(sections.Open(), f.page->PropertiesOpen);
  EXPECT_EQ(sections.Section(2)->caption, Multilingual::GetString("PagePropertyPasswordProtection"));
  // Sections are numbered from one, so with five of them 6 is the first number past the end, and
  // asking for it yields null.
  EXPECT_EQ(sections.Section(6), nullptr);

  const claPropertyRows& w = sections.Section(2)->rows;
  const QStringList rows = Rows(w);
  // Only the start of the section is fixed row by row. Rows after this head may change without
  // failing the comparison, apart from the count of lines checked below.
  const QStringList head{"Protect:HasPasswordProtection", "Rebuild:PasswordProtectionType",
                         "Password:PasswordProtectionPassword", "Note", "Php", "-", "Font",
                         "Color:PasswordProtectionDisplayErrorColor", "Text:PasswordProtectionCaption",
                         "Text:PasswordProtectionPlaceholderPassword", "Text:PasswordProtectionOkButton",
                         "Text:PasswordProtectionCancelButton", "-"};
  // The checks below index rows up to 11, so a shorter section has to end the test here.
  ASSERT_GE(rows.size(), head.size());
  EXPECT_EQ(rows.mid(0, head.size()), head) << rows.join(' ').toStdString();
  // Whole entries are counted, not dashes inside names. The head holds two of the four lines, so
  // two more must follow it.
  EXPECT_EQ(rows.count("-"), 4);

  // Each row carries what the panel needs to make it: the store, the project for rows that
  // rebuild, the choices, the text type, the enabling box.
  EXPECT_EQ(w[0].store, &f.page->Dyn());
  EXPECT_EQ(w[0].project, &f.project);
  ASSERT_EQ(w[1].entries.size(), 2u);
  // Value 1 is the choice assigned further down to get the list type.
  EXPECT_EQ(w[1].entries[0].value.ToInt64(), 0);
  EXPECT_EQ(w[1].entries[1].value.ToInt64(), 1);
  EXPECT_EQ(w[1].project, &f.project);
  EXPECT_EQ(w[2].textType, claPropertyRow::TypePassword);
  // The font row has no key to look up. It points at the page's own font object, so the address is
  // compared, not the font's settings.
  EXPECT_EQ(w[6].part, &f.page->PasswordProtectionFont());
  EXPECT_EQ(w[11].checkboxKey, "PasswordProtectionHasCancelButton");
  // Rows 0 and 1 carry the project because they rebuild the panel; a plain text row with an
  // enabling box has none.
  EXPECT_EQ(w[11].project, nullptr);

  // The list type: two text columns, the passwords masked, and the user name placeholder.
  f.page->Dyn().Assign(u"PasswordProtectionType", qint64(1));
  // The type is assigned before this second description is built, into a collector of its own, so
  // the references taken from the first one stay as they were.
  claPropertySections list;
  f.page->CallBuildProperties(&list);
  // Row 2 is where the single password field stood for the other type.
  const claPropertyRow& table = list.Section(2)->rows[2];
  ASSERT_EQ(table.kind, Kind::ValueListButton);
  EXPECT_EQ(table.key, "PasswordProtectionPasswordList");
  EXPECT_EQ(table.columns.size(), 2);
  EXPECT_EQ(table.columnKinds, (QVector<qint64>{claPropertyRow::ColumnText, claPropertyRow::ColumnText}));
  // Columns count from zero, so 1 is the second column.
  EXPECT_EQ(table.maskedColumns, QVector<int>{1});
  EXPECT_TRUE(Rows(list.Section(2)->rows).contains("Text:PasswordProtectionPlaceholderUsername"));
}

// A template that is gone leaves the page describing its own layout; the description writes
// nothing, so the id stays until the user chooses another.
TEST(PropertySections, APageWhoseTemplateIsGoneDescribesItsLayoutAndKeepsTheId) {
  SiteFixture f;
  // No page of the fixture is made with the number 99, so this template can't be found.
  f.page->Dyn().Assign(u"TemplatePage", qint64(99));
  // Read after the id is assigned, so a difference later can come only from building the
  // description.
  const quint64 generation = f.page->Dyn().Generation();
  claPropertySections sections;
  f.page->CallBuildProperties(&sections);
  EXPECT_EQ(f.page->Dyn().GetInt(u"TemplatePage"), 99);
  EXPECT_EQ(f.page->Dyn().Generation(), generation);
  const claPropertyRows& p = sections.Section(1)->rows;
  const QStringList rows = Rows(p);
  const qsizetype width = rows.indexOf("Text:Width");
  ASSERT_GE(width, 1);
  // Rows has no short names for the template, alignment and title kinds, so these are checked on
  // the rows themselves, by their distance from Width.
  EXPECT_EQ(p[width - 2].kind, Kind::PageTemplate);
  EXPECT_EQ(p[width].textType, claPropertyRow::TypeInteger);
  EXPECT_TRUE(p[width].mqAcessible);
  EXPECT_EQ(p[width + 1].kind, Kind::PopupAlignment);
  EXPECT_TRUE(p[width + 1].mqAcessible);
  EXPECT_EQ(p[0].kind, Kind::TextTitle);
  EXPECT_EQ(p[1].kind, Kind::TextMenuTitle);
  EXPECT_EQ(p[1].checkboxKey, "HasMenuTitle");
}

TEST(PropertySections, ASelectedItemDescribesItsCommonSection) {
  ItemFixture f;
  auto item = f.NewItem(1);
  claPropertySections sections;
  item->CallBuildPropertiesSelected(&sections);
  ASSERT_EQ(sections.Count(), 1);
  EXPECT_EQ(sections.Open(), item->PropertiesOpen);
  const claPropertyRows& s = sections.Section(1)->rows;
  const QStringList rows = Rows(s);
  // The first seven and the last five rows are fixed; what lies between them is left open.
  EXPECT_EQ(rows.mid(0, 7), (QStringList{"Text:HtmlId", "-", "Text:Left", "Text:Top", "Size:Width", "Size:Height",
                                         "Check:KeepAspectRatio"}));
  EXPECT_EQ(rows.mid(rows.size() - 5), (QStringList{"Slider:Opacity", "Slider:Rotation", "-",
                                                    "Animation:AnimationMouseOver", "Animation:AnimationMouseOut"}));
  EXPECT_EQ(s[0].textType, claPropertyRow::TypeIdentifier);
  EXPECT_EQ(s[2].textType, claPropertyRow::TypeInteger);
  // Counted from the end like the list above: minus 5 is Opacity, minus 4 Rotation and minus 1
  // AnimationMouseOut.
  EXPECT_EQ(s[s.Count() - 5].maximum, 100);
  EXPECT_EQ(s[s.Count() - 4].maximum, 360);
  EXPECT_EQ(s[s.Count() - 1].checkboxKey, "HasAnimationMouseOut");

  item->Dyn().Assign(u"Locked", true);
  claPropertySections locked;
  item->CallBuildPropertiesSelected(&locked);
  ASSERT_EQ(locked.Count(), 1);
  // The whole section is compared, so a locked item offers one message and no row to edit.
  EXPECT_EQ(Rows(locked.Section(1)->rows), QStringList{"Info"});
}
