/*
 * Checks which rows claPageLinkChoice puts into the link dialog, both for choosing a page and for
 * choosing an element on that page. ElementDialog shows nothing and writes each row into a string
 * list, so a test can compare complete lists including order and separators. LinkSite holds the
 * project, link, dialog and chooser together and offers helpers to add pages, areas and items.
 * Damaged projects whose parents or templates form rings are covered too, as both walks have to
 * end.
 */
#include "claPageLinkChoice.h"

#include "Multilingual.h"
#include "claDynamicVariables.h"
#include "claLink.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claSpace.h"

#include <gtest/gtest.h>

namespace {

// An item without an animation name; given an HtmlId, it yields an anchor row.
class AnchorItem : public claPageItem {
 protected:
  void Event_Construct() override { SetType(QStringLiteral("Shape")); }
};

class AnimationItem : public claPageItem {
 protected:
  void Event_Construct() override {
    SetType(QStringLiteral("Animation"));
    // Creates the key while the item is being built, so it already exists when AddItem assigns the
    // name.
    Dyn().SetDefault(u"AnimationName", QByteArray());
  }
};

// The element rows as "caption=tag" (separators "-", rows without a tag "caption!" when disabled).
class ElementDialog : public claLinkDialog {
 public:
  // Rows are kept in the order of the calls, and the two selections below hold the tag last set,
  // by the chooser or by a test.
  QStringList pages, elements;
  QVariant page, element;
  void SetLink(claLink*) override {}
  void SetMedia(claMedia*) override {}
  void SetEmailKindEnabled(bool) override {}
  void SetNewWindowEnabled(bool) override {}
  void AddPageRow(const QString& caption, const QVariant& tag, bool) override {
    pages << caption + "=" + tag.toString();
  }
  void AddPageSeparator() override { pages << "-"; }
  void SetSelectedPage(const QVariant& tag) override { page = tag; }
  QVariant SelectedPage() const override { return page; }
  void AddElementRow(const QString& caption, const QVariant& tag, bool enabled) override {
    elements << caption + (enabled ? "=" + tag.toString() : QString("!"));
  }
  void AddElementSeparator() override { elements << "-"; }
  // Needed because a test may ask one dialog several times; rows from the previous page would
  // otherwise stay in front of the new ones.
  void DeleteAllElementRows() override { elements.clear(); }
  void SetSelectedElement(const QVariant& tag) override { element = tag; }
  QVariant SelectedElement() const override { return element; }
  void Choose(Kind) override {}
  Kind Chosen() const override { return Kind::None; }
  void SetEmail(const QString&) override {}
  QString Email() const override { return {}; }
  void SetCustom(const QString&) override {}
  QString Custom() const override { return {}; }
  void SetFileId(qint64) override {}
  qint64 FileId() const override { return 0; }
  void SetNewWindow(bool) override {}
  bool NewWindow() const override { return false; }
  bool Run() override { return true; }
  void Close() override {}
};

struct LinkSite {
  LinkSite() {
    // Short captions keep the expected rows readable. The placeholder is replaced by the element's
    // name, so an area with the HtmlId "top" appears as "Area top".
    Multilingual::LoadLanguageText(
        u"EditLinkInternalNoSpecialElement: Page\nEditLinkDeactivateAllRedirects: NoRedirect\n"
        u"EditLinkStartAnimation: Start <!%PLACEHOLDER#1%!>\nEditLinkNoAnimationOnPage: NoAnimation\n"
        u"EditLinkInternalArea: Area <!%PLACEHOLDER#1%!>\nEditLinkInternalItem: Item <!%PLACEHOLDER#1%!>\n"
        u"EditLinkInternalItemNone: NoAnchor\n");
    // The third tab-separated field is the page id: 1 here, while the popup test puts 4 there and
    // finds page 4 selected.
    link.Link = "0\t0\t1\t0";
  }
  claPage& AddPage(qint64 id, qint64 parent) {
    project.Page.push_back(std::make_unique<claPage>(&project, nullptr, id, parent, QString("p%1").arg(id)));
    // The reference stays valid when more pages are added, because the list owns pointers and the
    // page itself does not move.
    return *project.Page.back();
  }
  claPageArea& AddArea(claPage& page, qint64 id, const QString& htmlId = {}) {
    page.Area.push_back(std::make_unique<claPageArea>(&project, nullptr, id, QString()));
    page.Area.back()->Dyn().Assign(u"HtmlId", htmlId);
    return *page.Area.back();
  }
  // Adds spaces until the index exists, so a test may fill space 1 before space 0. T decides the
  // item's type and key and value are its one distinguishing property.
  template <class T>
  claPageItem& AddItem(claPageArea& area, size_t space, QStringView key, const QString& value) {
    while (area.Space.size() <= space) area.Space.push_back(std::make_unique<claSpace>(&area));
    auto item = claPageItem::New<T>(&project, nullptr, project.GetId());
    item->Dyn().Assign(key, value);
    area.Space[space]->Item.push_back(std::move(item));
    return *area.Space[space]->Item.back();
  }
  QStringList Elements(qint64 pageId) {
    // PageChanged takes no page id; it asks the dialog for the selected page, so the selection has
    // to be set first.
    dialog.page = pageId;
    choice.PageChanged(link, dialog);
    return dialog.elements;
  }

  // Declared before the link, which takes its address, so the project is built first and destroyed
  // last.
  claProject project;
  claLink link{&project};
  ElementDialog dialog;
  claPageLinkChoice choice;
};

TEST(claPageLinkChoiceTest, ElementRowsFollowAreasSpacesAndTheTemplateChain) {
  LinkSite s;
  claPage& page = s.AddPage(1, 0);
  claPageArea& a = s.AddArea(page, 10, "top");
  // Added before the item of space 0 on purpose: the rows must follow the order of the spaces,
  // "first" before "second", and not the order of creation.
  s.AddItem<AnchorItem>(a, 1, u"HtmlId", "second");
  s.AddItem<AnchorItem>(a, 0, u"HtmlId", "first");
  // The space and the exclamation mark are dropped, so both caption and tag read "Flyin".
  s.AddItem<AnimationItem>(a, 0, u"AnimationName", "Fly in!");
  a.Dyn().Assign(u"TemplateArea", qint64(50));
  s.project.TemplateArea.push_back(std::make_unique<claPageArea>(&s.project, nullptr, 50, QString()));
  claPageArea& t = *s.project.TemplateArea.back();
  t.Dyn().Assign(u"HtmlId", "tpl");
  s.AddItem<AnchorItem>(t, 0, u"HtmlId", "tplItem");
  EXPECT_EQ(s.Elements(1), QStringList({"Page=0", "-", "Start Flyin=Flyin", "-", "Area top=top", "Item first=first",
                                        "Item second=second", "Area tpl=tpl", "Item tplItem=tplItem"}));
  // Tag 0 belongs to the "Page" row, which means the page as a whole is preselected.
  EXPECT_EQ(s.dialog.element, QVariant(qint64(0)));
}

TEST(claPageLinkChoiceTest, PlaceholdersRedirectRowAndEmptyPages) {
  LinkSite s;
  claPage& page = s.AddPage(1, 0);
  s.AddPage(2, 1);  // no areas
  s.AddArea(page, 10);
  // The page has an area, but nothing on it has a name, so each group shows a disabled placeholder
  // row.
  EXPECT_EQ(s.Elements(1), QStringList({"Page=0", "-", "NoAnimation!", "-", "NoAnchor!"}));
  page.Dyn().Assign(u"HasRedirect1", true);
  EXPECT_EQ(s.Elements(1).mid(0, 2), QStringList({"Page=0", "NoRedirect=2"}));
  // A page without areas gets no placeholders either, just the row for the page itself; the
  // unknown id 999 ends the same way.
  EXPECT_EQ(s.Elements(2), QStringList({"Page=0"}));
  EXPECT_EQ(s.Elements(999), QStringList({"Page=0"}));
}

// A damaged project whose area templates name each other must not hang the dialog.
TEST(claPageLinkChoiceTest, TemplateRingEndsAtTheFirstRepeat) {
  LinkSite s;
  claPage& page = s.AddPage(1, 0);
  claPageArea& a = s.AddArea(page, 10);
  a.Dyn().Assign(u"TemplateArea", qint64(50));
  for (qint64 id : {50, 51}) {
    s.project.TemplateArea.push_back(std::make_unique<claPageArea>(&s.project, nullptr, id, QString()));
    s.project.TemplateArea.back()->Dyn().Assign(u"HtmlId", QString("t%1").arg(id));
    // 50 names 51 and 51 names 50, so the walk from the area would go round for ever without a
    // check for repeats.
    s.project.TemplateArea.back()->Dyn().Assign(u"TemplateArea", qint64(id == 50 ? 51 : 50));
  }
  // mid(4) skips the page row, the animation placeholder and the two separators. Each template is
  // listed once before the repeat stops the walk.
  EXPECT_EQ(s.Elements(1).mid(4), QStringList({"Area t50=t50", "Area t51=t51"}));
}

TEST(claPageLinkChoiceTest, PagePopupWalksTheTreeAndSurvivesParentRings) {
  LinkSite s;
  s.AddPage(1, 0).Dyn().Assign(u"HasSubPages", true);
  claPage& menuLink = s.AddPage(2, 1);
  // A menu link gets no row of its own, but its sub pages are still visited: page 2 is absent from
  // the tags while its child 3 is there.
  menuLink.Dyn().Assign(u"IsExternalMenuLink", true);
  menuLink.Dyn().Assign(u"HasSubPages", true);
  s.AddPage(3, 2);
  s.AddPage(4, 1);
  // Pages 5 and 6 are each other's parent, so a walk from the root 0 never reaches them.
  claPage& ring = s.AddPage(5, 6);
  ring.Dyn().Assign(u"HasSubPages", true);
  s.AddPage(6, 5).Dyn().Assign(u"HasSubPages", true);
  s.link.Link = "0\t0\t4\t0";
  s.choice.AddToPagePopup(s.link, s.dialog, 0);
  QStringList tags;
  // Takes the text after the last equals sign, which is the tag, whatever the caption contains.
  for (const QString& row : s.dialog.pages) tags << row.section('=', -1);
  EXPECT_EQ(tags, QStringList({"1", "3", "4"}));
  EXPECT_EQ(s.dialog.page, QVariant(qint64(4)));
  // ElementDialog has no call that empties the page rows, so they would add up across both popups.
  s.dialog.pages.clear();
  s.choice.AddToPagePopup(s.link, s.dialog, 5);  // ends although 5 and 6 name each other
  // Starting below 5, the walk lists 6 and then 6's child 5, and stops there instead of entering 6
  // again.
  EXPECT_EQ(s.dialog.pages.size(), 2);
}

}  // namespace
