// The German panels dragged narrow: every section title that its band cuts short shows whole in its
// tooltip, and one that fits shows none. Row captions wrap between words instead (below); only a
// word wider than its row allows is cut, and that caption too shows whole in its tooltip.
#include "CanvasPanelFixture.h"

#include "claDynamicVariables.h"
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
        const int room = row->CaptionPlace(width).room;
        // A caption too long for one line wraps between its words; a word that does not fit the
        // widest column the row allows is the only cut left.
        bool captionCut = room < 1;
        for (const QString& line : claPropertyEdit::CaptionLines(row->Caption(), g.font(), room))
          captionCut |= Wider(g, line, room);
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


// At 210 pixels, the narrowest the document window's panel comes by default, every caption of
// every item kind's panel shows whole, in English and in German, also while a responsive variant
// set moves the captions right: a long one takes more lines between its words and its row grows
// by them, and a word wider than the half row widens the caption column rather than breaking
// ("Backgrou" / "nd colour", "Embedde" / "d media" were drawn, and the rows said they were whole).
// Fifteen German and several English captions were cut there before ("Shop e-mail a…").
TEST(PanelCaptions, NoCaptionOfAnyItemKindIsCutAtTheNarrowPanel) {
  constexpr int kNarrowPanelWidth = 210;
  auto previous = claFontUi::Install(std::make_unique<winFontDialogs>());
  for (const char* language : {"01 en", "02 de"}) {
    for (const qint64 variantSet : {0, 1}) {
      SCOPED_TRACE(std::string(language) + (variantSet ? ", a variant set active" : ""));
      CanvasPanelFixture f;
      Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QString::fromLatin1(language));
      const claVarSetScope variant(variantSet);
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
            picture.save(QDir(folder).filePath(QStringLiteral("panel-%1-%2%3.png")
                                                   .arg(QString::fromLatin1(language).right(2),
                                                        type.isEmpty() ? QStringLiteral("page") : type,
                                                        variantSet ? QStringLiteral("-variant") : QString())));
        }
        QFont font = f.panel->font();
        font.setPixelSize(12);  // a row caption's size 10, as the panel draws it
        const QFontMetricsF metrics(font);
        const double lineHeight = metrics.height();
        for (qsizetype i = 1; i <= content.SectionCount(); ++i) {
          claPropertyEditSection* section = content.Section(i);
          for (qsizetype r = 1; r <= section->RowCount(); ++r) {
            auto* row = dynamic_cast<claPropertyEdit*>(section->Row(r));
            if (!row || row->Caption().isEmpty()) continue;
            ++rows;
            const int width = int(row->Width()) - 2;
            ASSERT_GT(width, 0) << "the row was not drawn";
            const std::string caption = row->Caption().toStdString();
            // The half row the caption had before; the row may only widen it.
            const bool checkboxKind = dynamic_cast<claPropertyEditCheckbox*>(row) != nullptr;
            int half = width / 2 - row->Left() - 6;
            if (row->HasCheckbox()) half = checkboxKind ? width - 18 - row->Left() : width / 2 - row->Left() - 22;
            const claPropertyEdit::CaptionColumn column = row->CaptionPlace(width);
            EXPECT_GE(column.room, half) << caption;
            // The value column begins right of the caption's column.
            if (!checkboxKind) {
              EXPECT_GE(row->ValueLeft(), column.start + column.room) << caption;
              EXPECT_GE(2 * (width / 2) - row->ValueLeft(), claPropertyEdit::kValueMinimum) << caption << ": the value column";
            }
            // The lines it is drawn in fit the column and give back the caption, each ending at a
            // space or after the hyphen of a compound, never inside a word.
            QString rest = row->Caption().simplified();
            const QStringList lines = claPropertyEdit::CaptionLines(row->Caption(), font, column.room);
            for (const QString& line : lines) {
              EXPECT_LE(metrics.horizontalAdvance(line), column.room) << caption << ": " << line.toStdString();
              ASSERT_TRUE(rest.startsWith(line)) << caption << ": " << line.toStdString();
              rest = rest.mid(line.size());
              if (!rest.isEmpty() && !line.endsWith(u'-')) {
                EXPECT_TRUE(rest.startsWith(u' ')) << caption << ": broken inside a word after " << line.toStdString();
                rest = rest.mid(1);
              }
            }
            EXPECT_TRUE(rest.isEmpty()) << caption;
            // The row grows by its lines.
            EXPECT_FALSE(row->CaptionCut()) << caption;
            EXPECT_GE(row->CallGetHeight(), claPropertyEdit::kRowHeight + (lines.size() - 1) * lineHeight - 1) << caption;
            EXPECT_EQ(f.panel->CaptionTipAt(QPoint(20, int(row->Top()) + 5)), QString()) << caption;
          }
        }
        f.area->Selected = {nullptr};
      }
      EXPECT_GT(rows, 100);
    }
  }
  claFontUi::Install(std::move(previous));
  Multilingual::Initialize(QDir(QStringLiteral(SOLVANTO_DATA_FOLDER "/Multilingual")), QStringLiteral("01 en"));
}
