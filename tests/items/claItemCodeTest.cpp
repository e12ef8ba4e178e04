// The code item: the user's markup on the page exactly as typed, on a drag and in copies.
#include "export/BuildFixture.h"

#include "claCode.h"
#include "claHtmlFile.h"
#include "claItemCode.h"
#include "claItemFactory.h"
#include "claTextFile.h"

#include <QMimeData>


// The fixture's page helpers, for tests that build a project of their own.
struct BuildTools : BuildFixture {
  using BuildFixture::ItemContent;
  using BuildFixture::Read;
};

TEST(CodeItem, ItsCodeStandsInsideItsContainerCharacterForCharacter) {
  QTemporaryDir temp;
  claProject project;
  project.Page.push_back(std::make_unique<claPage>(&project, nullptr, 1, 0, QStringLiteral("index")));
  claPage* page = project.Page.back().get();
  const QString codes[] = {
      QStringLiteral("<script>\nif (1 < 2 && \"a\" != 'b') document.title = \"&amp; ü\";\n</script>\n"
                     "<table><tr><td>1</td><td>&lt;2&gt;</td></tr></table>"),
      QStringLiteral("<div><b>left open"),  // unbalanced: the user's to mend, nothing is closed
      QString(),
  };
  for (const QString& code : codes) {
    auto item = claItemFactory::Create(QStringLiteral("Code"), &project, nullptr);
    ASSERT_TRUE(dynamic_cast<claItemCode*>(item.get()));
    EXPECT_EQ(item->Type(), "Code");
    item->Dyn().Assign(u"Id", qint64(4));
    item->Dyn().Assign(u"Code", code);
    claCreateWebsite site(&project, temp.path(), BuildKind::Export);
    claTextFile file(site.GetFileOfPage(page), QDateTime::currentDateTime(), QStringConverter::Utf8);
    claHtmlFile html(&file, page, &project);
    EXPECT_EQ(BuildTools::ItemContent(*item, html, site), code);
    QMimeData drag;
    item->CallFillDragItem(&drag);
    EXPECT_EQ(drag.text(), code);
    claProject other;
    auto copy = item->CallDuplicate(&other, &project.Media(), &other.Media(), 0);
    EXPECT_EQ(dynamic_cast<claItemCode&>(*copy).Code().GetCode(), code);
  }
}
