/*
 * Draws the sections of a claProperties from top to bottom and routes mouse input to them.
 * Painting, hit testing and tooltips add up section heights from the negative scroll offset, so
 * they agree on where a section starts. A section that takes a press also receives the drag and
 * release that follow. Clicks on headers change the shared open record and ask for a repaint; with
 * a bar set, each paint queues FitToContent, which adjusts the bar and the panel's width.
 */
#include "claPropertiesEdit.h"

#include "claDynamicVariables.h"
#include "claProperties.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditSection.h"
#include "claPropertyEditText.h"
#include "claPropertyField.h"
#include "claPropertyStyle.h"

#include <QMetaObject>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>

using claPropertyStyle::Color;

namespace {

// A title or caption that the panel cuts short shows whole in its tooltip.
class CaptionTips : public QObject {
 public:
  // As a child of the panel the filter is deleted with it, so the plain pointer does not outlive
  // its target.
  explicit CaptionTips(claPropertiesEdit* panel) : QObject(panel), mPanel(panel) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    const QString caption = mPanel->CaptionTipAt(help->pos());
    if (caption.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), caption, mPanel);
    // Taken even without a caption, so QWidget's own tooltip handling does not run.
    return true;
  }

 private:
  claPropertiesEdit* mPanel;
};

}  // namespace

claPropertiesEdit::claPropertiesEdit(QWidget* parent)
    : QWidget(parent), mProperties(std::make_unique<claProperties>()) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  installEventFilter(new CaptionTips(this));
}

claPropertiesEdit::~claPropertiesEdit() = default;

QString claPropertiesEdit::CaptionTipAt(QPoint at) const {
  for (qsizetype i = 1; i <= mProperties->SectionCount(); ++i) {
    claPropertyEditSection* section = mProperties->Section(i);
    const int top = SectionTop(i);
    // The band for tips lies one pixel higher than the header: with a top of 40 and a header
    // height of 20 it covers y 39 to 58.
    if (at.y() >= top - 1 && at.y() < top + claPropertyEditSection::kHeaderHeight - 1)
      return section->TitleCut() ? section->Title() : QString();
    if (!IsOpen(i)) continue;
    for (qsizetype r = 1; r <= section->RowCount(); ++r) {
      auto* row = dynamic_cast<claPropertyEdit*>(section->Row(r));
      // Row tops are compared in panel coordinates, while MouseDown hands a section a y relative
      // to its own top.
      if (!row || at.y() < row->Top() || at.y() >= row->Top() + row->CallGetHeight()) continue;
      return row->CaptionCut() ? row->Caption() : QString();
    }
  }
  return {};
}

void claPropertiesEdit::SetBar(QScrollBar* bar) {
  // Otherwise a replaced bar would go on repainting this panel.
  if (mBar) disconnect(mBar, nullptr, this, nullptr);
  mBar = bar;
  if (mBar) {
    mBar->setRange(0, 0);
    mBar->setSingleStep(1);
    mBar->setPageStep(20);
    mBar->setTracking(true);
    mBar->setFocusPolicy(Qt::NoFocus);
    connect(mBar, &QScrollBar::valueChanged, this, [this] { update(); });
  }
}

bool claPropertiesEdit::IsOpen(qsizetype section) const { return mProperties->IsOpen(section); }

int claPropertiesEdit::ContentHeight() const {
  int total = 0;
  for (qsizetype i = 1; i <= mProperties->SectionCount(); ++i)
    total += mProperties->Section(i)->GetHeight(IsOpen(i));
  return total;
}

// A hidden bar counts as unscrolled whatever its value. isHidden() is used because isVisible() is
// also false while the window itself is not shown.
int claPropertiesEdit::ScrollOffset() const { return mBar && !mBar->isHidden() ? mBar->value() : 0; }

int claPropertiesEdit::SectionTop(qsizetype section) const {
  // Scrolled by 30, with sections of 100 and 20 before it, section 3 starts at 90.
  int top = -ScrollOffset();
  for (qsizetype i = 1; i < section && i <= mProperties->SectionCount(); ++i)
    top += mProperties->Section(i)->GetHeight(IsOpen(i));
  return top;
}

void claPropertiesEdit::FitToContent() {
  if (!mBar) return;
  const int total = ContentHeight();
  // The bar is a sibling: the panel ends one pixel over the bar's left edge while the bar shows,
  // and covers the bar's place while the content fits.
  const bool sibling = mBar->parentWidget() == parentWidget();
  if (height() < total) {
    // With the panel at x = 0 and a 15-pixel bar at x = 200, the panel is 201 wide beside the bar
    // and 215 without it.
    if (sibling && width() != mBar->x() - x() + 1) resize(mBar->x() - x() + 1, height());
    // The maximum is the hidden part: content of 420 in a height of 300 scrolls by up to 120,
    // which puts its end at the panel's lower edge.
    mBar->setMaximum(total - height());
    mBar->setVisible(true);
  } else {
    if (sibling && width() != mBar->x() + mBar->width() - x()) resize(mBar->x() + mBar->width() - x(), height());
    if (!mBar->isHidden()) {
      mBar->setMaximum(0);
      mBar->setVisible(false);
    }
  }
}

void claPropertiesEdit::Paint(QPainter& g) {
  const int s = ScrollOffset();
  g.fillRect(QRect(0, 0, 1, height()), claPropertyStyle::Get(Color::BorderGrey));
  g.fillRect(QRect(1, 0, width() - 1, height() - 1), claPropertyStyle::Get(Color::PropertiesBackground));
  int top = -s;
  for (qsizetype i = 1; i <= mProperties->SectionCount(); ++i) {
    claPropertyEditSection* section = mProperties->Section(i);
    // Set at each paint, because a rebuild may have put new sections into the content since the
    // last one.
    section->SetParent(this);
    // Keeps a section's pen, clip or transform from reaching the next one.
    g.save();
    // The height Update returns must equal GetHeight for the same open state, or clicks would land
    // on other sections than those drawn.
    top += section->Update(g, top, width() - 1, IsOpen(i));
    g.restore();
  }
}

// Runs a full paint into a throwaway image, so that whatever Update lays out is current without
// waiting for a paint event. The lower bound of 1 avoids a null image, on which a painter cannot
// start.
void claPropertiesEdit::EnsureLaidOut() {
  QImage scratch(qMax(1, width()), qMax(1, height()), QImage::Format_ARGB32_Premultiplied);
  QPainter g(&scratch);
  Paint(g);
}

void claPropertiesEdit::paintEvent(QPaintEvent*) {
  // Fitting resizes the panel, which must not happen inside its own paint: it runs next.
  if (mBar) QMetaObject::invokeMethod(this, &claPropertiesEdit::FitToContent, Qt::QueuedConnection);
  QPainter g(this);
  Paint(g);
}

bool claPropertiesEdit::MouseDown(int x, int y) {
  // A press taken here selects no section, so its drag and release leave as the signals
  // MouseDragged and MouseReleased.
  if (mMouseDownHandler && mMouseDownHandler(x, y)) return true;
  // The row being typed into gets its text before the press reaches any row.
  if (mField && mField->IsOpen()) mField->Commit();
  // Measured after Commit, since storing an edit can rebuild the sections.
  int top = -ScrollOffset();
  for (qsizetype i = 1; i <= mProperties->SectionCount(); ++i) {
    claPropertyEditSection* section = mProperties->Section(i);
    section->SetParent(this);
    const bool open = IsOpen(i);
    const int h = section->GetHeight(open);
    if (y >= top && y < top + h) {
      // A closed section reacts over its whole height, an open one only on its header. The answer
      // is false, so no drag or release follows.
      if (!open || y < top + claPropertyEditSection::kHeaderHeight) {
        OpenCloseSection(i);
        return false;
      }
      if (!section->MouseDown(x, y - top)) return false;
      mSelectedSection = section;
      // A rebuild may destroy the section between press and release; the expired token tells so
      // without touching the pointer.
      mSelectedSectionLife = section->LifeToken();
      // Fixed at the press, so the drag keeps one origin even if the panel scrolls: with a top of
      // 80, y = 95 reaches the section as 15.
      mSelectedSectionTop = top;
      return true;
    }
    top += h;
  }
  return false;
}

void claPropertiesEdit::MouseDrag(int x, int y) {
  if (mSelectedSection && !mSelectedSectionLife.expired())
    mSelectedSection->MouseDrag(x, y - mSelectedSectionTop);
  else
    Q_EMIT MouseDragged(x, y);
}

void claPropertiesEdit::MouseUp(int x, int y) {
  claPropertyEditSection* section = mSelectedSectionLife.expired() ? nullptr : mSelectedSection;
  // Cleared before the section is called, so a handler that rebuilds the panel or starts another
  // press finds no old selection.
  mSelectedSection = nullptr;
  mSelectedSectionLife.reset();
  if (section)
    section->MouseUp(x, y - mSelectedSectionTop);
  else
    Q_EMIT MouseReleased(x, y);
}

void claPropertiesEdit::MouseWheel(int deltaY) {
  // QScrollBar limits the value to its range, so scrolling past either end needs no check; a
  // changed value repaints through the connection made in SetBar.
  if (mBar) mBar->setValue(mBar->value() + deltaY);
}

void claPropertiesEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  // Remembered so that moves and the release after an untaken press are ignored.
  mPressTaken = MouseDown(p.x(), p.y());
}

void claPropertiesEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!mPressTaken || !(event->buttons() & Qt::LeftButton)) return;
  const QPoint p = event->position().toPoint();
  MouseDrag(p.x(), p.y());
}

void claPropertiesEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !mPressTaken) return;
  mPressTaken = false;
  const QPoint p = event->position().toPoint();
  MouseUp(p.x(), p.y());
}

void claPropertiesEdit::wheelEvent(QWheelEvent* event) {
  // Qt reports eighths of a degree; one notch (15 degrees) scrolls 20 pixels, as a page step does.
  MouseWheel(-event->angleDelta().y() * 20 / 120);
  // Keeps the event from going on to a parent that might scroll as well.
  event->accept();
}

void claPropertiesEdit::OpenCloseSection(qsizetype section) {
  // The copy keeps the record alive even if the callback below empties the content, which drops
  // its own reference.
  std::shared_ptr<claPropertiesOpen> open = mProperties->Open();
  if (!open) return;
  const bool closeOthers = mPropertiesClose ? mPropertiesClose() : true;
  // With section 1 open, a click on 3 leaves only 3 open, or both when others may stay. Clicking 3
  // again closes it and leaves the others alone.
  if (!open->IsOpen(section) && closeOthers) {
    open->CloseAll();
    open->SetOpen(section, true);
  } else {
    open->SetOpen(section, !open->IsOpen(section));
  }
  Invalidate(false);
}

void claPropertiesEdit::ChangeValues() {
  Invalidate(false);
  Q_EMIT PropertyChanged();
}

// Finds the first text row whose Text() equals `key`, ignoring case, in closed sections too. The
// two numbers are 1-based and are written only on success.
bool claPropertiesEdit::FindTextEditor(const QString& key, qsizetype& sectionNumber, qsizetype& rowNumber) const {
  for (qsizetype i = 1; i <= mProperties->SectionCount(); ++i) {
    const claPropertyEditSection* section = mProperties->Section(i);
    for (qsizetype r = 1; r <= section->RowCount(); ++r) {
      const auto* editor = dynamic_cast<const claPropertyEditText*>(section->Row(r));
      if (!editor || editor->Text().compare(key, Qt::CaseInsensitive) != 0) continue;
      // A row switched off by its check box is passed over, so a later row with the same text can
      // still match.
      if (editor->HasCheckbox() && !editor->CheckboxValue()) continue;
      sectionNumber = i;
      rowNumber = r;
      return true;
    }
  }
  return false;
}

void claPropertiesEdit::ShowSection(const QString& key) {
  qsizetype section = 0, row = 0;
  // OpenCloseSection toggles, so without the IsOpen test a section already open would be closed.
  if (FindTextEditor(key, section, row) && !IsOpen(section)) OpenCloseSection(section);
}

void claPropertiesEdit::ShowElement(const QString& key) {
  qsizetype section = 0, row = 0;
  if (!FindTextEditor(key, section, row)) return;
  // Opening a section only schedules a paint, so the layout is brought up to date here before the
  // row takes the focus. The section is not opened here; ShowSection does that.
  EnsureLaidOut();
  mProperties->Section(section)->Focus(row);
}

// Merges several requests into one later paint, whereas Refresh paints before it returns.
void claPropertiesEdit::Invalidate(bool) { update(); }

void claPropertiesEdit::Refresh(bool) { repaint(); }
