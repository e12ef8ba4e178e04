// The German panels dragged narrow: every section title that its band cuts short shows whole in its tooltip, and one that fits shows none. Row captions wrap
// instead (below), so none needs a tooltip.
#include "CanvasPanelFixture.h"

#include "claFontUi.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertyEdit.h"
#include "claPropertyEditCheckbox.h"
#include "claPropertyEditSection.h"
#include "claPropertyStyle.h"
#include "winFontDialogs.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The narrowest the document window lets the panel be, where German section titles no longer
// fit their band.
constexpr int kNarrowedPanelWidth = 100;

// Whether `text` in the painter's present font must be shortened to fit `room` (a pixel or so
// over still shows every letter).
bool Wider(QPainter& g, const QString& text, double room) {
  return room < 1 || QFontMetricsF(g.font()).elidedText(text, Qt::ElideRight, room) != text;
}

}  // namespace

TEST(PanelCaptions, EveryCutCaptionOfTheGermanPanelsShowsWholeInItsTooltip) {
  CanvasPanelFixture f;
  auto previous = claFontUi::Install(std::make_unique<winFontDialogs>());
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("02 de"));
  f.panel->setGeometry(0, 0, kNarrowedPanelWidth, 2400);

  int cut = 0;
  for (const char* type : {"Text", "Picture", "Menu", "Form", "Cart", "Product"}) {
    SCOPED_TRACE(type);
    claPageItem& item = f.AddItem(type, 10, 10);
    // The page on the canvas first, which ends the editing of an area; then the item selected.
    f.canvas->SetItem(f.page, nullptr, false);
    f.page->EditSeletedArea = true;
    f.area->Edit = true;
    f.area->Selected = {nullptr, &item};
    f.page->SelectedArea = 1;
    f.canvas->UpdateSelection(true);
    claProperties& content = f.panel->Properties();
    ASSERT_GT(content.SectionCount(), 0);
    // Every section open at once, so that every row is placed by one paint.
    for (qsizetype i = 1; i <= content.SectionCount(); ++i) content.Open()->SetOpen(i, true);
    f.panel->setGeometry(0, 0, kNarrowedPanelWidth, f.panel->ContentHeight() + 10);
    QImage picture(f.panel->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter g(&picture);
    f.panel->Paint(g);

    // The header band: bold 12 from x 21 to the panel's width less 25; a row's caption: size 10
    // in the left half of the row, beside its variant button and check box.
    for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
      claPropertyEditSection* section = content.Section(i);
      claPropertyStyle::SetTextSize(g, 12);
      QFont bold = g.font();
      bold.setBold(true);
      g.setFont(bold);
      const bool titleCut = Wider(g, section->Title(), f.panel->width() - 1 - 25);
      cut += titleCut;
      EXPECT_EQ(f.panel->CaptionTipAt(QPoint(40, f.panel->SectionTop(i) + 5)), titleCut ? section->Title() : QString())
          << section->Title().toStdString();
      bold.setBold(false);
      g.setFont(bold);
      claPropertyStyle::SetTextSize(g, 10);
      for (qsizetype r = 1; r <= section->RowCount(); ++r) {
        auto* row = dynamic_cast<claPropertyEdit*>(section->Row(r));
        if (!row || row->Caption().isEmpty()) continue;
        const int width = int(row->Width()) - 2;
        const bool checkboxKind = dynamic_cast<claPropertyEditCheckbox*>(row) != nullptr;
        int room = width / 2 - row->Left() - 6;
        if (row->HasCheckbox()) room = checkboxKind ? width - 18 - row->Left() : width / 2 - row->Left() - 22;
        // A caption too long for one line wraps; what still does not fit is the only cut left.
        const bool captionCut = room < 1;
        EXPECT_EQ(f.panel->CaptionTipAt(QPoint(20, int(row->Top()) + 5)), captionCut ? row->Caption() : QString())
            << row->Caption().toStdString();
      }
    }
    g.end();
    f.area->Selected = {nullptr};
  }
  // German captions are long: the walk met some that the panel must cut.
  EXPECT_GT(cut, 0);
  claFontUi::Install(std::move(previous));
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}

namespace {

// How many lines `caption` needs in `room` pixels of `font`, breaking between words as a reader
// would and inside a word only where the word alone is wider than the room.
int LinesNeeded(const QString& caption, const QFont& font, double room) {
  const QFontMetricsF metrics(font);
  int lines = 1;
  double used = 0;
  for (const QString& word : caption.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const double space = used > 0 ? metrics.horizontalAdvance(QLatin1Char(' ')) : 0;
    const double width = metrics.horizontalAdvance(word);
    if (used > 0 && used + space + width <= room) {
      used += space + width;
      continue;
    }
    if (used > 0) ++lines;
    used = width;
    while (used > room && room >= 1) {  // a word wider than the column breaks inside
      ++lines;
      used -= room;
    }
  }
  return lines;
}

}  // namespace

// At 210 pixels, the narrowest the document window's panel comes by default, every caption of
// every item kind's panel shows whole, in English and in German: a long one takes more lines and
// its row grows by them, measured with the panel's own font. Fifteen German and several English
// captions were cut there ("Shop e-mail a…", "Left border wi…").
TEST(PanelCaptions, NoCaptionOfAnyItemKindIsCutAtTheNarrowPanel) {
  constexpr int kNarrowPanelWidth = 210;
  auto previous = claFontUi::Install(std::make_unique<winFontDialogs>());
  for (const char* language : {"01 en", "02 de"}) {
    SCOPED_TRACE(language);
    CanvasPanelFixture f;
    Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
    int rows = 0;
    QStringList kinds = claItemFactory::Types();
    kinds.prepend(QString());  // the page itself, nothing selected
    for (const QString& type : kinds) {
      SCOPED_TRACE(type.toStdString());
      claPageItem* item = type.isEmpty() ? nullptr : &f.AddItem(type.toLatin1().constData(), 10, 10);
      // The page on the canvas first (which ends any editing of an area), then its area opened
      // with the item selected alone, as a click leaves them.
      f.canvas->SetItem(f.page, nullptr, false);
      f.page->EditSeletedArea = item != nullptr;
      f.area->Edit = item != nullptr;
      f.area->Selected = {nullptr, item};
      if (!item) f.area->Selected = {nullptr};
      f.page->SelectedArea = item ? 1 : 0;
      f.canvas->UpdateSelection(true);
      claProperties& content = f.panel->Properties();
      // The panel shows the item's own sections, not the area's.
      if (item) {
        ASSERT_GT(content.SectionCount(), 0);
      }
      for (qsizetype i = 1; i <= content.SectionCount(); ++i) content.Open()->SetOpen(i, true);
      // Two paints: the first tells each row its width, the second lays the grown rows out.
      for (int paint = 0; paint < 2; ++paint) {
        f.panel->setGeometry(0, 0, kNarrowPanelWidth, f.panel->ContentHeight() + 10);
        QImage picture(f.panel->size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter g(&picture);
        f.panel->Paint(g);
        g.end();
        // For looking at by eye only.
        if (const QString folder = qEnvironmentVariable("SOLVANTO_SCREENSHOTS"); paint == 1 && !folder.isEmpty())
          picture.save(QDir(folder).filePath(QStringLiteral("panel-%1-%2.png").arg(QString::fromLatin1(language).right(2),
                                                                                    type.isEmpty() ? QStringLiteral("page") : type)));
      }
      QFont font = f.panel->font();
      font.setPixelSize(12);  // a row caption's size 10, as the panel draws it
      const double lineHeight = QFontMetricsF(font).height();
      for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
        claPropertyEditSection* section = content.Section(i);
        for (qsizetype r = 1; r <= section->RowCount(); ++r) {
          auto* row = dynamic_cast<claPropertyEdit*>(section->Row(r));
          if (!row || row->Caption().isEmpty()) continue;
          ++rows;
          const int width = int(row->Width()) - 2;
          ASSERT_GT(width, 0) << "the row was not drawn";
          const bool checkboxKind = dynamic_cast<claPropertyEditCheckbox*>(row) != nullptr;
          int room = width / 2 - row->Left() - 6;
          if (row->HasCheckbox()) room = checkboxKind ? width - 18 - row->Left() : width / 2 - row->Left() - 22;
          const int lines = LinesNeeded(row->Caption(), font, room);
          const std::string caption = row->Caption().toStdString();
          EXPECT_FALSE(row->CaptionCut()) << caption;
          EXPECT_GE(row->CallGetHeight(), claPropertyEdit::kRowHeight + (lines - 1) * lineHeight - 1) << caption;
          EXPECT_EQ(f.panel->CaptionTipAt(QPoint(20, int(row->Top()) + 5)), QString()) << caption;
        }
      }
      f.area->Selected = {nullptr};
    }
    EXPECT_GT(rows, 100);
  }
  claFontUi::Install(std::move(previous));
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}
