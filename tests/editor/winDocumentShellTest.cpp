// The document window's shell: its opening, the sizing of its columns and palette with their
// splitters, the canvas viewport, the side controls and its handlers of its panels' events.
#include "ShownWindowFixture.h"
#include "claDynamicVariables.h"
#include "claCanvasButtonMenu.h"
#include "claCodeTextArea.h"
#include "claEditor.h"
#include "claHtmlPreview.h"
#include "claPage.h"
#include "claProject.h"
#include "claProjectList.h"
#include "claPropertiesEdit.h"
#include "claException.h"
#include "claMiniButton.h"
#include "claTestUserInterface.h"
#include "claWindowButton.h"
#include "winDocument.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

claTestUserInterface& TestUserInterface();

namespace {
class WindowShell : public ShownWindowTest {
 protected:
  void SetUp() override {
    ShownWindowTest::SetUp();
    claDynamicVariables::SetVarSet(0);
  }
  void TearDown() override {
    ShownWindowTest::TearDown();
    claDynamicVariables::SetVarSet(0);
  }
  // A window opened as the program opens it: shown, at the layout size unless the remembered
  // window size says otherwise.
  winDocument& Open(QSize windowSize = QSize(0, 0)) {
    sizes.SetWindowMenuWindowSize(windowSize);
    window = std::make_unique<winDocument>();
    window->show();
    return *window;
  }
  QWidget* Design() const { return window->pagMain->widget(0); }
  void ResizeDesign(int w, int h) {
    // The window's resize reaches the page through the window's layout; the page is what counts.
    window->resize(window->width() + w - Design()->width(), window->height() + h - Design()->height());
    QApplication::processEvents();
    ASSERT_EQ(Design()->size(), QSize(w, h));
  }
  claPage& AddPage(qint64 id, bool active = true) {
    claProject* project = window->Project();
    project->Page.push_back(std::make_unique<claPage>(project, nullptr, id, 0, QStringLiteral("p%1").arg(id)));
    project->Page.back()->Dyn().Assign(u"Active", active);
    return *project->Page.back();
  }
};
}  // namespace

TEST_F(WindowShell, OpeningCreatesTheProjectWiresTheCanvasAndLaysOutTheDefaultColumns) {
  winDocument& w = Open();
  ASSERT_NE(w.Project(), nullptr);
  EXPECT_EQ(w.Project()->BaseWindow, &w);
  EXPECT_EQ(w.Project()->Editor, w.canEditor);
  EXPECT_EQ(w.canEditor->Project(), w.Project());
  EXPECT_EQ(w.canEditor->PagesList(), w.canProjectList);
  EXPECT_EQ(w.canEditor->Tools(), &w.Tools);
  EXPECT_EQ(w.canEditor->Properties(), w.canProperties);
  EXPECT_EQ(w.canEditor->BarX(), w.scrEditorHorizontal);
  EXPECT_EQ(w.canEditor->BarY(), w.scrEditorVertical);
  EXPECT_EQ(w.canProperties->Bar(), w.scrProperties);
  EXPECT_TRUE(w.ShowProject && w.ShowTools && w.ShowProperties && w.BlankWindow);
  EXPECT_TRUE(winDocument::DocumentWindows().contains(&w));
  EXPECT_EQ(w.pagMain->currentIndex(), 0);
  EXPECT_FALSE(w.timDesigns.isActive() || w.timOpen.isActive() || w.timScrollCode.isActive());

  const QSize page = Design()->size();
  EXPECT_EQ(w.canProjectArea->geometry(), QRect(0, 0, 170, page.height()));
  EXPECT_EQ(w.canProperties->x(), page.width() - 210);
  EXPECT_EQ(w.canEditorArea->geometry(), QRect(170, 0, page.width() - 380, page.height() - 180));
  EXPECT_EQ(w.canToolsArea->geometry(), QRect(170, page.height() - 180, page.width() - 380, 180));
  // The canvas takes the tab bar's row, and the page buttons sit in a row at the column's foot.
  EXPECT_EQ(w.canEditor->geometry(), QRect(QPoint(0, 0), w.canEditorArea->size()));
  EXPECT_EQ(w.canAddPage->geometry(), QRect(0, page.height() - 23, 31, 23));
  EXPECT_EQ(w.canActivate->geometry(), QRect(93, page.height() - 23, 31, 23));
  EXPECT_TRUE(w.canActivate->isVisible());
  EXPECT_FALSE(w.popVarSets->isVisible());
  EXPECT_TRUE(w.canAddPage->isEnabled());
  EXPECT_FALSE(w.canDuplicate->isEnabled() || w.canRemove->isEnabled() || w.canActivate->isEnabled());
  EXPECT_EQ(w.canAddPage->Type, claWindowButton::MenuButton);
  EXPECT_EQ(w.canActivate->HelpTag(), Text("DocumentHelpTagDeactivate"));
  EXPECT_GE(w.minimumWidth(), winDocument::kMinimumWidth);
  EXPECT_GE(w.minimumHeight(), winDocument::kMinimumHeight);
}

TEST_F(WindowShell, AWindowOpenedWithAProjectKeepsItAndOpensOnlyOnce) {
  auto project = std::make_unique<claProject>();
  claProject* mine = project.get();
  window = std::make_unique<winDocument>();
  window->SetProject(std::move(project));
  window->Event_Open();
  const qint64 id = window->AutosaveId = 4711;
  window->show();  // the show's opening is the same one: the id and the project stay
  EXPECT_EQ(window->Project(), mine);
  EXPECT_EQ(window->canEditor->Project(), mine);
  EXPECT_EQ(window->AutosaveId, id);
  EXPECT_EQ(winDocument::DocumentWindows().count(window.get()), 1);
}

TEST_F(WindowShell, RememberedSizesUnderTheThresholdHideThePanelAndRememberTheThreshold) {
  struct Case {
    qint64 project, tools, properties;
    bool showProject, showTools, showProperties;
  };
  for (const Case& c : {Case{119, 95, 99, false, false, false}, Case{120, 96, 100, true, true, true}}) {
    sizes.SetProjectWidth(c.project);
    sizes.SetToolsHeight(c.tools);
    sizes.SetPropertiesWidth(c.properties);
    winDocument& w = Open(QSize(900, 600));
    const QSize page = Design()->size();
    EXPECT_EQ(w.ShowProject, c.showProject);
    EXPECT_EQ(w.ShowTools, c.showTools);
    EXPECT_EQ(w.ShowProperties, c.showProperties);
    EXPECT_EQ(sizes.ProjectWidth(), 120);
    EXPECT_EQ(sizes.ToolsHeight(), 96);
    EXPECT_EQ(sizes.PropertiesWidth(), 100);
    // The canvas column fills what the shown panels leave.
    const int left = c.showProject ? 120 : 0;
    const int right = c.showProperties ? page.width() - 100 : page.width();
    const int bottom = c.showTools ? page.height() - 96 : page.height();
    EXPECT_EQ(w.canEditorArea->geometry(), QRect(left, 0, right - left, bottom));
    EXPECT_EQ(w.canProjectArea->isVisible(), c.showProject);
    EXPECT_EQ(w.canToolsArea->isVisible(), c.showTools);
    EXPECT_EQ(w.canProperties->isVisible(), c.showProperties);
  }
}

TEST_F(WindowShell, TogglingBringsAPanelBackAtItsRememberedSize) {
  winDocument& w = Open(QSize(900, 600));
  w.SetWidthProject(119, false, false);  // as a drag past the threshold
  EXPECT_FALSE(w.ShowProject);
  EXPECT_EQ(w.canEditorArea->x(), 0);
  w.SetWidthProject(0, true, false);
  EXPECT_TRUE(w.ShowProject);
  EXPECT_EQ(w.canProjectArea->width(), 120);
  EXPECT_EQ(w.canEditorArea->x(), 120);

  w.SetWidthProperties(0, true, false);
  EXPECT_FALSE(w.ShowProperties);
  EXPECT_EQ(w.canEditorArea->x() + w.canEditorArea->width(), Design()->width());
  EXPECT_EQ(w.canToolsArea->width(), w.canEditorArea->width());
  w.SetWidthProperties(0, true, false);
  EXPECT_EQ(w.canProperties->x(), Design()->width() - 210);
}

TEST_F(WindowShell, ThePaletteKeepsTheCanvasColumnAtLeast150High) {
  winDocument& w = Open(QSize(900, 600));
  const int h = Design()->height();
  // Dragged or remembered: never closer than 150 to the top.
  w.SetHeightTools(h, false, false);
  EXPECT_EQ(w.canToolsArea->height(), h - 150);
  EXPECT_EQ(w.canEditorArea->height(), 150);
  // Toggled back on with a remembered height that no longer fits: the same limit.
  w.SetHeightTools(0, true, false);
  sizes.SetToolsHeight(h - 20);
  w.SetHeightTools(0, true, false);
  EXPECT_TRUE(w.ShowTools);
  EXPECT_EQ(w.canToolsArea->height(), h - 150);
  EXPECT_EQ(w.canEditorArea->height(), 150);
}

TEST_F(WindowShell, ResizingLaysThePanelsOutAgainAtTheRememberedSizes) {
  winDocument& w = Open(QSize(900, 600));
  ResizeDesign(1000, 700);
  EXPECT_EQ(w.canProperties->x(), 1000 - 210);
  EXPECT_EQ(w.canEditorArea->geometry(), QRect(170, 0, 1000 - 380, 700 - 180));
  EXPECT_EQ(w.canToolsArea->geometry(), QRect(170, 700 - 180, 1000 - 380, 180));
  EXPECT_EQ(w.canProjectArea->height(), 700);
  EXPECT_EQ(w.scrProperties->x(), 1000 - 11);
  // What sits in the blocks follows their edges: the page buttons stay at the column's foot, the
  // canvas fills its column.
  EXPECT_EQ(w.canAddPage->geometry(), QRect(0, 700 - 23, 31, 23));
  EXPECT_EQ(w.canEditor->size(), w.canEditorArea->size());
  EXPECT_EQ(w.canToolsPalette->geometry(), QRect(0, 10, w.canToolsArea->width(), 170));
  // Too low for the palette: it gets shorter, and the shorter height is what stays.
  w.SetHeightTools(400, false, false);
  ResizeDesign(1000, 500);
  EXPECT_EQ(w.canToolsArea->height(), 350);
  EXPECT_EQ(sizes.ToolsHeight(), 350);
  ResizeDesign(1000, 700);
  EXPECT_EQ(w.canToolsArea->height(), 350);
  // A hidden panel stays hidden, and the canvas column keeps its room.
  w.SetWidthProject(0, true, false);
  ResizeDesign(1100, 700);
  EXPECT_FALSE(w.canProjectArea->isVisible());
  EXPECT_EQ(w.canEditorArea->x(), 0);
  EXPECT_EQ(w.canEditorArea->width(), 1100 - 210);
}

TEST_F(WindowShell, WideSideColumnsLeaveTheCanvasColumnEmptyNeverNegative) {
  winDocument& w = Open(QSize(900, 600));
  w.SetWidthProject(700, false, false);
  w.SetWidthProperties(700, false, false);
  EXPECT_EQ(w.canEditorArea->width(), 0);
  EXPECT_EQ(w.canToolsArea->width(), 0);
}

TEST_F(WindowShell, SplitterDragsResizeLiveAndCollapseAtTheThreshold) {
  winDocument& w = Open(QSize(900, 600));
  QWidget* column = w.canProjectArea;
  // A press without a pointer move over the zone first starts nothing.
  SendMouse(column, QEvent::MouseButtonPress, QPoint(168, 100), Qt::LeftButton);
  SendMouse(column, QEvent::MouseMove, QPoint(200, 100), Qt::LeftButton);
  SendMouse(column, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::NoButton);
  EXPECT_EQ(column->width(), 170);

  SendMouse(column, QEvent::MouseMove, QPoint(168, 100), Qt::NoButton);
  EXPECT_EQ(column->cursor().shape(), Qt::SplitHCursor);
  SendMouse(column, QEvent::MouseButtonPress, QPoint(168, 100), Qt::LeftButton);
  SendMouse(column, QEvent::MouseMove, QPoint(218, 100), Qt::LeftButton);  // the edge keeps its grab distance
  EXPECT_EQ(column->width(), 220);
  EXPECT_EQ(w.canEditorArea->x(), 220);
  SendMouse(column, QEvent::MouseMove, QPoint(110, 100), Qt::LeftButton);
  EXPECT_FALSE(w.ShowProject);
  EXPECT_EQ(sizes.ProjectWidth(), 120);
  SendMouse(column, QEvent::MouseButtonRelease, QPoint(110, 100), Qt::NoButton);
  // Outside the zone the pointer is the standard one.
  SendMouse(w.canToolsArea, QEvent::MouseMove, QPoint(50, 40), Qt::NoButton);
  EXPECT_EQ(w.canToolsArea->cursor().shape(), Qt::ArrowCursor);

  // The palette strip: its top 10 rows.
  QWidget* strip = w.canToolsArea;
  const int top = strip->y();
  SendMouse(strip, QEvent::MouseMove, QPoint(50, 5), Qt::NoButton);
  SendMouse(strip, QEvent::MouseButtonPress, QPoint(50, 5), Qt::LeftButton);
  SendMouse(strip, QEvent::MouseMove, QPoint(50, -45), Qt::LeftButton);
  EXPECT_EQ(strip->y(), top - 50);
  EXPECT_EQ(strip->height(), 230);
  SendMouse(strip, QEvent::MouseButtonRelease, QPoint(50, -45), Qt::NoButton);

  // The property column: its 3-pixel left edge, dragged through the panel's own press handling.
  claPropertiesEdit* panel = w.canProperties;
  SendMouse(panel, QEvent::MouseMove, QPoint(1, 100), Qt::NoButton);
  EXPECT_EQ(panel->cursor().shape(), Qt::SplitHCursor);
  EXPECT_TRUE(panel->MouseDown(1, 100));
  panel->MouseDrag(-39, 100);
  EXPECT_EQ(sizes.PropertiesWidth(), 250);
  EXPECT_EQ(panel->x(), Design()->width() - 250);
}

TEST_F(WindowShell, TheWheelScrollsThreePixelsAStepAndTheZoomBoxPassesASaneNumber) {
  winDocument& w = Open();
  w.scrEditorVertical->setRange(0, 1000);
  w.scrEditorHorizontal->setRange(0, 1000);
  EXPECT_FALSE(w.canEditor_MouseWheel(0, 0, 0, 2));
  EXPECT_EQ(w.scrEditorVertical->value(), 6);
  EXPECT_EQ(w.scrEditorHorizontal->value(), 0);
  w.canEditor_MouseWheel(0, 0, 4, -1);
  EXPECT_EQ(w.scrEditorVertical->value(), 3);
  EXPECT_EQ(w.scrEditorHorizontal->value(), 12);

  std::vector<qint64> asked;
  w.ZoomEditor = [&asked](qint64 zoom) { asked.push_back(zoom); };
  for (const char* text : {"300", "1", "15", "150", "80.9", "abc", "0", "-20", "5", "99999"})
    w.comZoom->setEditText(QString::fromLatin1(text));
  EXPECT_EQ(asked, (std::vector<qint64>{300, 10, 15, 150, 80, 10, 1000}));
  EXPECT_EQ(w.EditorZoom, 1000);
  EXPECT_EQ(w.comZoom->count(), 7);
  EXPECT_EQ(w.comZoom->itemText(4), QStringLiteral("300"));
}

TEST_F(WindowShell, PageButtonsAndTheCodeCommandFollowWhatIsSelected) {
  winDocument& w = Open();
  claProject* project = w.Project();
  AddPage(1);
  AddPage(2);
  claPage& alias = AddPage(3);
  alias.Dyn().Assign(u"Alias", QStringLiteral("elsewhere"));
  claPage& link = AddPage(4);
  link.Dyn().Assign(u"IsExternalMenuLink", true);
  project->TemplatePage.push_back(std::make_unique<claPage>(project, nullptr, 5, 0, QStringLiteral("t")));
  project->TemplatePage.back()->Dyn().Assign(u"Id", qint64(5));

  struct Case {
    qint64 id;
    bool remove, duplicate, activate, code;
  };
  for (const Case& c : {Case{0, false, false, false, false}, Case{1, false, true, false, true},
                        Case{2, true, true, true, true}, Case{3, true, true, true, false},
                        Case{4, true, true, true, false}, Case{5, true, true, false, false}}) {
    w.ShowListEntry(c.id);
    EXPECT_EQ(w.canRemove->isEnabled(), c.remove) << c.id;
    EXPECT_EQ(w.canDuplicate->isEnabled(), c.duplicate) << c.id;
    EXPECT_EQ(w.canActivate->isEnabled(), c.activate) << c.id;
    EXPECT_EQ(w.CodeViewApplies, c.code) << c.id;
  }
}

TEST_F(WindowShell, TheActivateTooltipNamesWhatAClickWouldDo) {
  winDocument& w = Open();
  AddPage(1);
  AddPage(2, true);
  AddPage(3, false);
  for (auto [id, key] : {std::pair{qint64(0), "DocumentHelpTagActivate"}, std::pair{qint64(2), "DocumentHelpTagDeactivate"},
                         std::pair{qint64(3), "DocumentHelpTagActivate"}}) {
    w.SetListId(id);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(w.canActivate, &enter);
    EXPECT_EQ(w.canActivate->HelpTag(), Text(key)) << id;
  }
  // The contextual menu repeats the page buttons, with the activate entry named the same way.
  w.ShowListEntry(2);
  QMenu menu;
  EXPECT_FALSE(w.canProjectList_ConstructContextualMenu(&menu, 0, 0));
  QStringList captions;
  for (QAction* a : menu.actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions.mid(0, 5), (QStringList{Text("DocumentHelpTagAdd"), Text("DocumentHelpTagDuplicate"),
                                             Text("DocumentHelpTagRemove"), Text("DocumentHelpTagDeactivate"),
                                             QStringLiteral("-")}));
}

TEST_F(WindowShell, TheAddButtonsMenuAddsThePageOfTheChosenEntry) {
  winDocument& w = Open();
  AddPage(1);
  w.Project()->Dyn().Assign(u"IdCounter", qint64(10));
  w.ShowListEntry(1);
  w.canAddPage->EnsureOpen();
  claCanvasButtonMenu* menu = w.canAddPage->GetMenu();
  ASSERT_NE(menu, nullptr);
  const size_t before = w.Project()->Page.size();
  w.canAddPage->CallMenuAction(1);  // the first entry: a new page
  EXPECT_EQ(w.Project()->Page.size(), before + 1);
  EXPECT_TRUE(w.isWindowModified());
  EXPECT_FALSE(w.BlankWindow);
}

TEST_F(WindowShell, PanelEditsMarkTheDocumentChanged) {
  winDocument& w = Open();
  EXPECT_FALSE(w.isWindowModified());
  Q_EMIT w.canProperties->PropertyChanged();
  EXPECT_TRUE(w.isWindowModified());
  EXPECT_TRUE(w.AutosaveContentChanged);
  w.SetContentsChanged(false);
  w.canProjectList_EditItem();
  EXPECT_TRUE(w.isWindowModified());
}

TEST_F(WindowShell, ASecondShowWithinItsDelayReplacesTheFirst) {
  winDocument& w = Open();
  AddPage(1);
  AddPage(2);
  AddPage(3);
  std::vector<qint64> selected;
  QObject::connect(&w, &winDocument::ProjectListSelected, [&selected](qint64 id) { selected.push_back(id); });
  w.Show(2, QStringLiteral("PageUrl"));
  w.Show(3, QStringLiteral("PageUrl"));
  // The first show's timer would fall due before the second's: had it not been replaced, its page
  // would come first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !selected.empty(); }, 10000));
  EXPECT_EQ(selected, std::vector<qint64>{3});
}

TEST_F(WindowShell, VariantSetsFollowThePopupAndRebuildThePanel) {
  winDocument& w = Open();
  const int builds = w.canEditor->UpdateSelectionCount();
  claDynamicVariables::SetVarSet(2);
  Q_EMIT w.canEditor->VarSetsChange(QStringList{QStringLiteral("Standard"), QStringLiteral("Mobile"), QStringLiteral("Dark")});
  EXPECT_EQ(w.popVarSets->count(), 3);
  EXPECT_EQ(w.popVarSets->currentIndex(), 0);
  EXPECT_EQ(claDynamicVariables::VarSet(), 0);
  EXPECT_EQ(w.canEditor->UpdateSelectionCount(), builds + 1);
  w.popVarSets->setCurrentIndex(2);
  EXPECT_EQ(claDynamicVariables::VarSet(), 2);
  EXPECT_EQ(w.canEditor->UpdateSelectionCount(), builds + 2);
}

TEST_F(WindowShell, ActivationFocusesTheCanvasUnlessTextIsEditedInPlace) {
  winDocument& w = Open();
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  w.comZoom->setFocus();
  w.Event_Activate();
  EXPECT_EQ(QApplication::focusWidget(), w.canEditor);
  w.htmTextEdit->setFocusPolicy(Qt::StrongFocus);
  w.htmTextEdit->show();
  w.htmTextEdit->setFocus();
  w.Event_Activate();
  EXPECT_EQ(QApplication::focusWidget(), w.htmTextEdit);
}

TEST_F(WindowShell, TheCodeAndPreviewPagesCarryTheirToolStripsAboveAGreyLine) {
  winDocument& w = Open(QSize(900, 600));
  EXPECT_FALSE(w.canDeleteCustomCode->isEnabled() || w.canNotAllocatedCustomCode->isEnabled() ||
               w.canBrowserBack->isEnabled());
  EXPECT_TRUE(w.canBrowserExternalPreview->isEnabled());
  for (claMiniButton* b : {w.canDeleteCustomCode, w.canNotAllocatedCustomCode, w.canBrowserExternalPreview, w.canBrowserBack}) {
    EXPECT_FALSE(b->Icon.isNull()) << b->objectName().toStdString();
    EXPECT_FALSE(b->HelpTag().isEmpty()) << b->objectName().toStdString();
  }
  EXPECT_EQ(w.canBrowserBack->HelpTag(), Text("ButtonBack"));
  EXPECT_TRUE(w.htmlNewWindow->isVisibleTo(w.canPreviewTools));
  EXPECT_LT(w.htmlNewWindow->y(), -900);
  struct Case {
    int index;
    QWidget* view;
    QWidget* strip;
  };
  for (const Case& c : {Case{1, w.txtCode, w.canCodeTools}, Case{2, w.htmPreview, w.canPreviewTools}}) {
    w.pagMain->setCurrentIndex(c.index);
    QWidget* page = w.pagMain->currentWidget();
    EXPECT_EQ(c.view->parentWidget(), page);
    EXPECT_EQ(c.view->geometry(), QRect(0, 42, page->width(), page->height() - 42));
    EXPECT_EQ(c.strip->geometry(), QRect(0, 0, page->width(), 42));
    // The strip is see-through: what the page paints shows; the line runs the full width.
    QImage picture(page->size(), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    c.view->hide();
    page->render(&picture, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    c.view->show();
    EXPECT_EQ(QColor(picture.pixel(0, 41)), QColor(0xB2, 0xB2, 0xB2)) << c.index;
    EXPECT_EQ(QColor(picture.pixel(page->width() - 1, 41)), QColor(0xB2, 0xB2, 0xB2)) << c.index;
    EXPECT_NE(QColor(picture.pixel(page->width() / 2, 30)), QColor(0xB2, 0xB2, 0xB2)) << c.index;
  }
}

TEST_F(WindowShell, AWindowThatCannotBeBuiltIsReportedAndNeverShown) {
  TestUserInterface().Clear();
  winDocument::NewProject = [](winDocument&) -> std::unique_ptr<claProject> {
    throw claNilObjectException(QStringLiteral("no project record"));
  };
  window = std::make_unique<winDocument>();
  window->show();
  winDocument::NewProject = nullptr;
  EXPECT_TRUE(window->BuildFailed);
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(winDocument::DocumentWindows().contains(window.get()));
  EXPECT_EQ(window->Project(), nullptr);
  ASSERT_EQ(TestUserInterface().Messages().size(), 1);
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(Text("DocumentWindowBuildError")))
      << TestUserInterface().Messages()[0].toStdString();
  EXPECT_TRUE(TestUserInterface().Messages()[0].contains(QStringLiteral("no project record")));
}

TEST_F(WindowShell, ScrollingDuringInPlaceEditingRefreshesTheEditorOnce100msAfterTheLastChange) {
  winDocument& w = Open();
  // The refresh is timed against precise witness timers rather than a clock: when the event loop
  // is late, Qt still fires due timers in the order they fell due, so the order is what a busy
  // machine cannot change. The witnesses go with the test.
  QObject witnesses;
  const auto witness = [&witnesses](int ms, bool& fired) {
    QTimer::singleShot(ms, Qt::PreciseTimer, &witnesses, [&fired] { fired = true; });
  };
  struct HideCounter : QObject {
    int hides = 0;
    const bool* lastChangeWitness = nullptr;
    bool witnessBeforeFirst = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Hide && ++hides == 1) witnessBeforeFirst = lastChangeWitness && *lastChangeWitness;
      return false;
    }
  } counter;
  // The canvas sets the bar's range at each paint; with nothing shown it would be empty.
  auto scrollTo = [&w](int value) {
    w.scrEditorVertical->setRange(0, 1000);
    w.scrEditorVertical->setValue(value);
  };
  scrollTo(10);  // nothing edited in place: only the canvas repaints
  bool settled = false;
  witness(150, settled);
  ASSERT_TRUE(QTest::qWaitFor([&] { return settled; }, 10000));
  w.htmTextEdit->show();
  w.htmTextEdit->installEventFilter(&counter);
  scrollTo(20);
  // The next change comes 60 ms later at the earliest, so that a refresh timed from this first one
  // would fall due well before one timed from the last.
  bool gap = false;
  witness(60, gap);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gap; }, 10000));
  EXPECT_EQ(counter.hides, 0) << "refreshed before 100 ms had passed";
  // Started before the last change, 90 ms: due before a refresh 100 ms after it (Qt's coarse
  // timers fire up to 5 % early), long after one timed from the first change.
  bool lastChange = false;
  counter.lastChangeWitness = &lastChange;
  witness(90, lastChange);
  scrollTo(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return counter.hides > 0; }, 10000)) << "the editor was never refreshed";
  EXPECT_TRUE(counter.witnessBeforeFirst) << "not before 100 ms after the last change";
  // A refresh that started its timer again would fall due before this witness.
  bool after = false;
  witness(150, after);
  ASSERT_TRUE(QTest::qWaitFor([&] { return after; }, 10000));
  EXPECT_EQ(counter.hides, 1);
  EXPECT_TRUE(w.htmTextEdit->isVisible());
}

TEST_F(WindowShell, TheTextEditorsPageScrollsTheCanvasWithinTheBarsRange) {
  winDocument& w = Open();
  ASSERT_TRUE(w.htmTextEdit->ScrollCanvasBy);
  struct Case {
    const char* name;
    QPoint from, by, moved;
  } const cases[] = {
      {"down and right", {0, 100}, {30, 250}, {30, 250}},
      {"up", {0, 100}, {0, -40}, {0, -40}},
      {"beyond the end", {0, 900}, {0, 300}, {0, 100}},
      {"beyond the start", {20, 50}, {-60, -80}, {-20, -50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The canvas sets the bars' ranges at each paint; here they are set by hand.
    w.scrEditorHorizontal->setRange(0, 400);
    w.scrEditorVertical->setRange(0, 1000);
    w.scrEditorHorizontal->setValue(c.from.x());
    w.scrEditorVertical->setValue(c.from.y());
    EXPECT_EQ(w.htmTextEdit->ScrollCanvasBy(c.by.x(), c.by.y()), c.moved);
    EXPECT_EQ(QPoint(w.scrEditorHorizontal->value(), w.scrEditorVertical->value()), c.from + c.moved);
  }
}

TEST_F(WindowShell, APressOnThePropertyPanelTakesTheFocusFromTheFieldsButNotFromTheTextEditor) {
  winDocument& w = Open();
  QApplication::setActiveWindow(&w);
  w.comZoom->setFocus();
  EXPECT_FALSE(w.canProperties->MouseDown(50, 5000));  // below every section, outside the splitter zone
  EXPECT_EQ(QApplication::focusWidget(), w.canEditor);
  w.htmTextEdit->setFocusPolicy(Qt::StrongFocus);
  w.htmTextEdit->show();
  w.htmTextEdit->setFocus();
  EXPECT_FALSE(w.canProperties->MouseDown(50, 5000));
  EXPECT_EQ(QApplication::focusWidget(), w.htmTextEdit);
}
