// A preview build of a large site runs on its worker while the main thread repaints the document's
// canvas and the user edits another document. The build reads the model and writes only its own
// state, so the two threads never write what the other reads: run under ThreadSanitizer
// (scripts/tsan.sh), this test is the proof; in an ordinary build it checks what the run leaves.
#include "HostedWindowFixture.h"
#include "JobTestSupport.h"
#include "claCreateWebsite.h"
#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claFont.h"
#include "claFontTemplates.h"
#include "claHtmlPreviewThread.h"
#include "claItemText.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claProject.h"
#include "claSiteFixtures.h"
#include "claStyledText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QStackedWidget>
#include <gtest/gtest.h>

namespace {

// A heading that is a link, then a plain paragraph: the runs whose look chains the project's
// heading and link templates.
QString HeadingLinkText(const QString& heading) {
  return heading +
         QStringLiteral("\r|d~1|f~Arial|x~0|c~000000000|s~28|z~8|t~2~20~0|q~1~https://example.com/|\\"
                        "Body text of the page|d~1|f~Arial|x~0|c~000000000|s~14|z~8|t~0~20~0|\\");
}

claItemText* AddText(claProject& project, claPageArea& area, const QString& runs) {
  auto store = std::make_unique<claDynamicVariables>(&project);
  store->Assign(u"Text", runs.toUtf8());
  auto made = claPageItem::New<claItemText>(&project, std::move(store), project.GetId());
  made->Dyn().Assign(u"Left", qint64(10));
  made->Dyn().Assign(u"Top", qint64(20));
  made->Dyn().Assign(u"Width", qint64(300));
  made->Dyn().Assign(u"Height", qint64(120));
  claItemText* raw = made.get();
  area.Item().push_back(std::move(made));
  return raw;
}

// The stores of the project, its pages and their areas, and the font templates' parents.
QByteArray ModelBytes(claProject& project) {
  QByteArray bytes = claSiteFixtures::StoreBytes(project);
  claFontTemplates& templates = project.FontTemplates();
  for (qint64 id : templates.Ids()) bytes += QByteArray::number(quintptr(templates.GetFont(id)->ParentFont));
  return bytes;
}

class BuildWhileEditing : public HostedWindowTest<claHost> {
 protected:
  void SetUp() override { OpenWindow(); }
  void TearDown() override {
    if (other) other->canEditor->SetItem(nullptr, nullptr, false);
    other.reset();
    if (window) window->canEditor->SetItem(nullptr, nullptr, false);
    CloseWindow();
  }
  std::unique_ptr<winDocument> other;
};

}  // namespace

TEST_F(BuildWhileEditing, APreviewOfTwoHundredPagesRunsWhileTheCanvasRepaintsAndAnotherDocumentIsEdited) {
  // Older than this program, so that the run dates the site anew and keeps the date for the finish.
  project->Dyn().Assign(u"SolvantoVersion", QStringLiteral("0.1"));
  const claDate stored{1000000.0};
  project->Dyn().Assign(u"ModificationDate", stored);
  const claSiteFixtures::GeneratedSite site = claSiteFixtures::BuildGeneratedSite(*project, 200, 2, 3);
  for (claPage* page : site.desktop)
    AddText(*project, *page->Area[1], HeadingLinkText(page->Dyn().GetString(u"Name")));
  claPage* shown = site.desktop.at(1);
  window->show();
  window->canEditor->SetItem(shown, nullptr, false);

  other = std::make_unique<winDocument>();
  other->SetProject(std::make_unique<claProject>());
  claProject& second = *other->Project();
  claPage* page = claSiteFixtures::AddPage(second, 0, QStringLiteral("index"), QStringLiteral("Home"));
  claPageArea* area = claSiteFixtures::AddArea(second, *page, 800, 400);
  claItemText* edited = AddText(second, *area, HeadingLinkText(QStringLiteral("Typed")));
  other->show();
  other->canEditor->SetItem(page, nullptr, false);

  const QByteArray before = ModelBytes(*project);
  // The design pages stay in front: a hidden canvas would not paint.
  ASSERT_TRUE(window->canEditor->isVisible());
  ASSERT_TRUE(other->canEditor->isVisible());
  auto job = std::make_shared<claHtmlPreviewThread>(window.get(), QStringLiteral("Building"), true);
  job->Run();
  int rounds = 0;
  const QDeadlineTimer deadline(600000);
  while (!job->IsFinished() && !deadline.hasExpired()) {
    window->canEditor->repaint();
    // The user's edits in the other document: a setting through its journal, and the text's runs
    // made anew as typing and undo make them.
    edited->Dyn().SetValue(u"Left", qint64(10 + rounds % 40));
    edited->Text().SetStyledText(HeadingLinkText(QStringLiteral("Typed %1").arg(rounds)));
    other->canEditor->repaint();
    ++rounds;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  ASSERT_TRUE(job->IsFinished());
  EXPECT_GT(rounds, 0);
  ASSERT_TRUE(job->c) << "the build failed";
  int pages = 0;
  for (QDirIterator it(window->PreviewFolder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
       it.hasNext(); it.next())
    ++pages;
  EXPECT_GE(pages, int(site.desktop.size() + site.mobile.size()));

  // The finish applied the run's date; nothing else of the model changed, the templates' parents
  // included.
  EXPECT_GT(project->Dyn().GetDate(u"ModificationDate").seconds, 1e9);
  project->Dyn().Assign(u"ModificationDate", stored);
  EXPECT_EQ(ModelBytes(*project), before);
}
