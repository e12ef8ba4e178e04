// The German panels at the width the document window gives them: every caption and section title
// that its column cuts short shows whole in its tooltip, and one that fits shows none.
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

// The panel's width in a document window of its default size.
constexpr int kDefaultPanelWidth = 231;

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
  f.panel->setGeometry(0, 0, kDefaultPanelWidth, 2400);

  int cut = 0;
  for (const char* type : {"Text", "Picture", "Menu", "Form", "Cart", "Product"}) {
    SCOPED_TRACE(type);
    claPageItem& item = f.AddItem(type, 10, 10);
    f.page->EditSeletedArea = true;
    f.area->Edit = true;
    f.area->Selected = {nullptr, &item};
    f.page->SelectedArea = 1;
    f.canvas->SetItem(f.page, nullptr, false);
    claProperties& content = f.panel->Properties();
    ASSERT_GT(content.SectionCount(), 0);
    // Every section open at once, so that every row is placed by one paint.
    for (qsizetype i = 1; i <= content.SectionCount(); ++i) content.Open()->SetOpen(i, true);
    f.panel->setGeometry(0, 0, kDefaultPanelWidth, f.panel->ContentHeight() + 10);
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
        const bool captionCut = Wider(g, row->Caption(), room);
        cut += captionCut;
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
