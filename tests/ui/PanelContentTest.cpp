// Geometry, hit testing and focus order of the panel's content, and the panel's routing.
#include "PanelFixture.h"
#include "claPropertyEditText.h"
#include "claPropertySeperator.h"

#include "claDynamicVariables.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QPainter>
#include <gtest/gtest.h>

TEST(PanelContent, SectionHeightsAndRowTopsFollowTheRows) {
  claPropertyEditSection section(QStringLiteral("S"));
  EXPECT_EQ(section.GetHeight(true), 30);  // open without rows
  auto* a = section.Append(std::make_unique<ProbeRow>(22));
  auto* b = section.Append(std::make_unique<claPropertySeperator>());
  auto* c = section.Append(std::make_unique<ProbeRow>(22));
  EXPECT_EQ(a->Width(), 0);  // never drawn
  EXPECT_EQ(section.GetHeight(false), 25);
  EXPECT_EQ(section.GetHeight(true), 81);
  QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&image);
  EXPECT_EQ(section.Update(g, 100, 299, true), 81);
  EXPECT_EQ(a->Top(), 127);
  EXPECT_EQ(b->Top(), 149);
  EXPECT_EQ(c->Top(), 156);
  EXPECT_EQ(c->Width(), 299);
  EXPECT_EQ(section.Update(g, 0, 299, false), 25);
}

TEST(PanelContent, SeparatorHeightsDependOnTheCaption) {
  EXPECT_EQ(claPropertySeperator().CallGetHeight(), 7);
  EXPECT_EQ(claPropertySeperator(QStringLiteral(" ")).CallGetHeight(), 22);
  EXPECT_FALSE(claPropertySeperator(QStringLiteral("x")).CallSetFocus());
  EXPECT_FALSE(claPropertySeperator().CallMouseDown(10, 3));
}

TEST(PanelContent, HitTestExcludesRowBoundaries) {
  claPropertyEditSection section(QStringLiteral("S"));
  auto* first = section.Append(std::make_unique<ProbeRow>(22));
  section.AddSeperator();
  section.Append(std::make_unique<ProbeRow>(22));
  EXPECT_FALSE(section.MouseDown(10, 27));  // on the first row's top line
  EXPECT_EQ(section.Active(), 0);
  EXPECT_TRUE(section.MouseDown(10, 28));
  EXPECT_EQ(first->lastDownY, 1);
  EXPECT_EQ(section.SelectedProperty(), first);
  EXPECT_FALSE(section.MouseDown(10, 49));  // where the separator begins
  // A click on the separator makes it active but does not capture the mouse.
  EXPECT_FALSE(section.MouseDown(10, 52));
  EXPECT_EQ(section.Active(), 2);
  EXPECT_EQ(section.SelectedProperty(), first);
  EXPECT_FALSE(section.MouseDown(10, 200));  // below the last row
}

TEST(PanelContent, FocusCyclesWithinTheSectionAndEndsWithoutFocusableRows) {
  claPropertyEditSection section(QStringLiteral("S"));
  for (int i = 0; i < 3; ++i) section.Append(std::make_unique<ProbeRow>(22, true));
  section.FocusNext();
  EXPECT_EQ(section.Active(), 1);
  section.Focus(2);
  section.FocusPrevious();
  EXPECT_EQ(section.Active(), 1);
  section.FocusPrevious();
  EXPECT_EQ(section.Active(), 3);
  section.FocusNext();
  EXPECT_EQ(section.Active(), 1);
  section.Focus(0);   // out of range: nothing happens
  section.Focus(99);
  EXPECT_EQ(section.Active(), 1);

  claPropertyEditSection none(QStringLiteral("N"));
  auto* a = none.Append(std::make_unique<ProbeRow>(22, false));
  none.Append(std::make_unique<claPropertySeperator>());
  none.FocusNext();
  none.FocusPrevious();
  EXPECT_EQ(none.Active(), 0);
  EXPECT_EQ(a->focusAsked, 2);  // asked once per search, then the search ends
}

TEST(PanelContent, OpenStateHasADefaultAndRoomForManySections) {
  claPropertiesOpen open(2);
  EXPECT_EQ(open.Default(), 2);
  EXPECT_FALSE(open.IsOpen(1));
  EXPECT_TRUE(open.IsOpen(2));
  open.SetOpen(14, true);
  EXPECT_TRUE(open.IsOpen(14));
  EXPECT_FALSE(open.IsOpen(0));
  EXPECT_FALSE(open.IsOpen(-3));

  claProperties content;
  auto shared = std::make_shared<claPropertiesOpen>(2);
  content.SetOpen(shared);
  content.AddSection(QStringLiteral("A"));
  content.AddSection(QStringLiteral("B"));
  shared->SetOpen(2, false);
  content.OpenDefaultWhenAllClosed();
  EXPECT_TRUE(shared->IsOpen(2));
  content.DeleteAllRows();
  EXPECT_EQ(content.SectionCount(), 0);
  EXPECT_EQ(content.Open(), nullptr);
  EXPECT_TRUE(shared->IsOpen(2));  // the owner keeps its record
}

TEST(PanelControl, PressesOpenCloseAndRouteBySection) {
  PanelFixture f;
  auto* one = f.AddSection(QStringLiteral("One"));
  auto* probe = one->Append(std::make_unique<ProbeRow>(70));  // open section 1 is 100 high
  f.AddSection(QStringLiteral("Two"));
  EXPECT_EQ(f.panel.ContentHeight(), 125);
  EXPECT_TRUE(f.panel.MouseDown(50, 30));
  EXPECT_EQ(probe->lastDownY, 3);
  f.panel.MouseUp(50, 80);
  EXPECT_EQ(probe->lastUpY, 80);  // the section's coordinates, from its top at the press
  EXPECT_FALSE(f.panel.MouseDown(50, 110));  // opens section 2, closing section 1
  EXPECT_FALSE(f.open->IsOpen(1));
  EXPECT_TRUE(f.open->IsOpen(2));
  EXPECT_FALSE(f.panel.MouseDown(50, 10));  // reopens section 1, closing 2
  EXPECT_TRUE(f.open->IsOpen(1));
  EXPECT_FALSE(f.open->IsOpen(2));
  EXPECT_FALSE(f.panel.MouseDown(50, 10));  // closing the only open one leaves all closed
  EXPECT_FALSE(f.open->IsOpen(1));
  EXPECT_FALSE(f.panel.MouseDown(50, 400));  // below the last section
}

TEST(PanelControl, WithoutOneSectionAtATimeSeveralStayOpen) {
  PanelFixture f;
  f.panel.SetPropertiesCloseSource([] { return false; });
  f.AddSection(QStringLiteral("One"));
  f.AddSection(QStringLiteral("Two"));
  f.panel.OpenCloseSection(2);
  EXPECT_TRUE(f.open->IsOpen(1));
  EXPECT_TRUE(f.open->IsOpen(2));
}

TEST(PanelControl, ScrollBarShowsWhenTheContentIsHigher) {
  QWidget window;
  window.resize(400, 300);
  claPropertiesEdit panel(&window);
  panel.setGeometry(100, 0, 250, 200);
  QScrollBar bar(Qt::Vertical, &window);
  bar.setGeometry(350, 0, 11, 200);
  panel.SetBar(&bar);
  auto open = std::make_shared<claPropertiesOpen>(1);
  panel.Properties().SetOpen(open);
  auto* section = panel.Properties().AddSection(QStringLiteral("S"));
  section->Append(std::make_unique<ProbeRow>(270));  // 300 high: 100 more than the panel
  panel.FitToContent();
  EXPECT_FALSE(bar.isHidden());
  EXPECT_EQ(bar.maximum(), 100);
  EXPECT_EQ(panel.width(), 251);
  bar.setValue(20);
  auto* probe = static_cast<ProbeRow*>(section->Row(1));
  EXPECT_TRUE(panel.MouseDown(30, 10));  // offset 20: y 10 is 30 in the section
  EXPECT_EQ(probe->lastDownY, 3);
  open->SetOpen(1, false);
  panel.FitToContent();
  EXPECT_TRUE(bar.isHidden());
  EXPECT_EQ(bar.maximum(), 0);
  EXPECT_EQ(panel.width(), 261);
  panel.MouseWheel(40);  // nothing moves while the bar is hidden
  EXPECT_EQ(panel.ScrollOffset(), 0);
}

TEST(PanelControl, ElementEditedReportsOnceAndIsHarmlessWithoutAPanel) {
  PanelFixture f;
  auto* section = f.AddSection(QStringLiteral("S"));
  auto* row = section->Append(std::make_unique<ProbeRow>(22));
  row->ElementEdited();  // the panel has not drawn the section yet: nobody to tell
  ChangeCounter changed(&f.panel);
  f.Layout();
  row->ElementEdited();
  EXPECT_EQ(changed.count(), 1);
  ProbeRow loose(22);
  loose.ElementEdited();
}

// A caption too long for its column wraps onto more lines: its row grows by them, the next row
// starts below it, and neither needs a tooltip to be read.
TEST(PanelControl, ALongCaptionWrapsAndItsRowGrows) {
  QWidget window;
  window.resize(400, 300);
  claPropertiesEdit panel(&window);
  panel.setGeometry(0, 0, 231, 300);
  auto open = std::make_shared<claPropertiesOpen>(1);
  panel.Properties().SetOpen(open);
  claDynamicVariables record;
  record.Assign(u"A", QStringLiteral("a"));
  record.Assign(u"B", QStringLiteral("b"));
  auto* section = panel.Properties().AddSection(QStringLiteral("S"));
  const QString longCaption = QStringLiteral("Einträge sichtbarer Anker hervorheben, wenn die Maus darüber steht");
  auto* wrapped = section->Append(std::make_unique<claPropertyEditText>(&record, longCaption, QStringLiteral("A"), 0,
                                                                          nullptr, QString(), false));
  auto* whole = section->Append(std::make_unique<claPropertyEditText>(&record, QStringLiteral("Breite"),
                                                                        QStringLiteral("B"), 0, nullptr, QString(), false));
  window.show();
  QImage image(231, 300, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&image);
  panel.Paint(g);  // tells the rows their width
  panel.Paint(g);  // places them by their grown heights
  EXPECT_GT(wrapped->CallGetHeight(), claPropertyEdit::kRowHeight);
  EXPECT_EQ(whole->CallGetHeight(), claPropertyEdit::kRowHeight);
  EXPECT_GE(whole->Top(), wrapped->Top() + wrapped->CallGetHeight());
  for (claPropertyElement* row : {wrapped, whole}) {
    const QPoint at(20, int(row->Top()) + 5);
    QHelpEvent help(QEvent::ToolTip, at, panel.mapToGlobal(at));
    QCoreApplication::sendEvent(&panel, &help);
    EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), QString());
  }
  QToolTip::hideText();
}

// How a caption breaks: whole words where they fit, every line within the room, nothing lost, and
// never inside a word: a word wider than the room stays whole on a line of its own (the row widens
// its column for it), it is not broken into "Eintragsabstan" / "d" or even parts; a hyphenated
// compound may break after its hyphen.
TEST(PanelControl, CaptionsBreakBetweenWordsOnlyAndKeepALongWordWhole) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(12);
  const QFontMetricsF metrics(font);
  const QString word = QStringLiteral("Eintragsabstand");
  const struct {
    const char* name;
    QString caption;
    double room;
    QStringList lines;  // empty: more than one line, any number
  } cases[] = {
      {"a caption that fits", QStringLiteral("Breite"), 100, {QStringLiteral("Breite")}},
      {"words that take lines", QStringLiteral("Einträge sichtbarer Anker hervorheben, wenn die Maus darüber steht"), 90, {}},
      {"one word a little too wide", word, metrics.horizontalAdvance(word) - 4, {word}},
      {"a long word among short ones", QStringLiteral("Ein Eintragsabstand hier"), metrics.horizontalAdvance(word) - 4,
       {QStringLiteral("Ein"), word, QStringLiteral("hier")}},
      {"a compound breaks after its hyphen", QStringLiteral("Senden-Schaltfläche"),
       metrics.horizontalAdvance(QStringLiteral("Schaltfläche")) + 4, {QStringLiteral("Senden-"), QStringLiteral("Schaltfläche")}},
      {"a short part keeps its hyphen", QStringLiteral("E-Mail"), metrics.horizontalAdvance(QStringLiteral("E-Mail")) - 4,
       {QStringLiteral("E-Mail")}},
      {"no room at all", QStringLiteral("Breite"), 0, {QStringLiteral("Breite")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList lines = claPropertyEdit::CaptionLines(c.caption, font, c.room);
    if (!c.lines.isEmpty()) EXPECT_EQ(lines, c.lines) << lines.join(u'|').toStdString();
    if (c.lines.isEmpty()) EXPECT_GT(lines.size(), 1);
    QString rest = c.caption.simplified();
    for (const QString& line : lines) {
      // Only a line of one word too wide for the room may pass it.
      if (c.room >= 1 && line.contains(u' ')) EXPECT_LE(metrics.horizontalAdvance(line), c.room) << line.toStdString();
      // Each line ends at a space or after a compound's hyphen.
      ASSERT_TRUE(rest.startsWith(line)) << line.toStdString();
      rest = rest.mid(line.size());
      if (!rest.isEmpty() && !line.endsWith(u'-')) {
        EXPECT_TRUE(rest.startsWith(u' ')) << "broken inside a word after " << line.toStdString();
        rest = rest.mid(1);
      }
    }
    EXPECT_TRUE(rest.isEmpty());
  }
}
