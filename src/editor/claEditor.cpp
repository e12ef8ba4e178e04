/*
 * Serves as the canvas for one page or one area template and feeds the panels around it. Show
 * finds an id in the project and passes the part to SetItem, which ends a running edit, switches
 * mPage and mArea and calls UpdateSelection to rebuild the properties and tools. Where both
 * pointers could apply, mPage is tested first; with neither set, the properties come from the
 * project. The remaining code paints selection marks, starts item drags and supplies the built-in
 * pictures.
 */
#include "claEditor.h"

#include "claMenuBar.h"
#include "claBuiltInPicture.h"
#include "claDragItemStore.h"
#include <QCursor>
#include <QMimeData>
#include <QDrag>

#include "claHost.h"
#include "claDynamicVariables.h"
#include "claPage.h"
#include "claPageArea.h"
#include "claPageItem.h"
#include "claProject.h"
#include "claProjectPropertiesPanel.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claPropertySections.h"
#include "claPropertySectionsPanel.h"
#include "claTools.h"
#include "claUpdateScrollbars.h"

#include <QFocusEvent>
#include <QImage>
#include <QPainter>

claEditor::claEditor(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAcceptDrops(true);
  // Qt no longer clears the background before a paint, so the paint code has to cover every pixel
  // of the area it is given.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

claEditor::~claEditor() = default;

void claEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on the first show only; hiding and showing the canvas again does not read the host's
  // settings or emit Open a second time.
  if (!mOpened) Event_Open();
}

void claEditor::Event_Open() {
  mOpened = true;
  AlignmentGuideUse = Host().AlignmentGuidesUse();
  DistanceMeasurementsShow = Host().ShowDistanceMeasurements();
  Q_EMIT Open();
}

// ---------------------------------------------------------------------------------------------
// Selection and panel

void claEditor::SetItem(claPage* page, claPageArea* area, bool refresh) {
  // The old part's edit must end before mPage and mArea are replaced below, since it is reached
  // through them. For an area template the edited item is looked for at index 1 of Selected, hence
  // the test for a size above 1.
  if (mPage && mPage->EditSeletedArea) {
    if (claPageArea* edited = mPage->SelectedAreaObject()) edited->CallEditDeactivate(0, 0);
    mPage->StopEdit();
  } else if (!mPage && mArea && mArea->Selected.size() > 1 && mArea->Selected[1] && mArea->Selected[1]->Edit) {
    mArea->Selected[1]->CallEditDeactivate(0, 0);
    mArea->DeselectAll();
  }
  // Showing the same part again keeps the scroll position; another part starts at the top left.
  if (page != mPage || area != mArea) {
    if (mBarX) mBarX->setValue(0);
    if (mBarY) mBarY->setValue(0);
  }
  mPage = page;
  mArea = area;
  if (mPage)
    mPage->CallClearBuffer();
  else if (mArea)
    mArea->CallClearBuffer();
  // The buffer was cleared first because this call may repaint. ItemChanged follows last, so its
  // listeners find the panels already rebuilt.
  UpdateSelection(refresh);
  Q_EMIT ItemChanged(mPage, mArea);
}

void claEditor::FillProperties(claProperties& content) {
  // The cast gives both branches the common base type. With no part and no project, nothing is
  // added and the panel stays empty.
  claEditorPart* shown = mPage ? static_cast<claEditorPart*>(mPage) : mArea;
  if (shown) {
    claPropertySections sections;
    shown->CallBuildProperties(&sections);
    claPropertySectionsPanel::Fill(content, sections);
  } else if (mProject) {
    // With neither a page nor an area template on the canvas (the project's entry of the list is
    // selected) the panel holds the site's settings; the palette stays empty.
    claProjectPropertiesPanel::BuildProperties(*mProject, content);
  }
}

void claEditor::SetProject(claProject* project) {
  if (project == mProject) return;
  mProject = project;
  // Just the project's own settings depend on this pointer, so a shown page or area needs no
  // rebuild.
  if (!mPage && !mArea && mProperties) UpdateSelection(false);
}

void claEditor::CallSetSaveChanges() {
  if (mProperties) mProperties->Invalidate(false);
  Q_EMIT SetSaveChanges();
}

void claEditor::RefreshProperties() {
  if (mProperties) mProperties->Refresh(false);
}

// Rebuilds the property rows and tools on each call, but repaints and moves the focus only with
// `refresh`. A caller can thus pass false for several changes and repaint once afterwards. The
// panel, the tools and the pages list may each be absent.
void claEditor::UpdateSelection(bool refresh) {
  ++mUpdateSelectionCount;
  if (mProperties) {
    claProperties& content = mProperties->Properties();
    content.DeleteAllRows();
    FillProperties(content);
    // Missing flags of sections past the record's end read as closed.
    content.OpenDefaultWhenAllClosed();
  }
  // The shown part only adds its entries: emptied here, the palette never holds an earlier
  // selection's tools beside the new ones.
  if (mTools) {
    mTools->ResetTools();
    claEditorPart* shown = mPage ? static_cast<claEditorPart*>(mPage) : mArea;
    if (shown) shown->CallBuildTools(mTools);
    Q_EMIT ToolsRebuilt();
  }
  if (!refresh) return;
  if (mProperties) mProperties->Refresh(false);
  if (mPagesList) mPagesList->update();
  // A visible text editor keeps the focus, so a rebuild does not interrupt typing.
  if (!mTextEdit || !mTextEdit->isVisible()) setFocus(Qt::OtherFocusReason);
  Refresh(false);
}

void claEditor::EnableMenuItem(const QString& name) {
  if (mMenuBar && mMenuBar->HasItem(name)) mMenuBar->Item(name)->setEnabled(true);
}

void claEditor::focusInEvent(QFocusEvent* event) {
  // While the in-place text editor is shown, typing belongs to it.
  if (mTextEdit && mTextEdit->isVisible()) {
    mTextEdit->setFocus(event->reason());
    return;
  }
  QWidget::focusInEvent(event);
}

// Tries pages, then page templates, then area templates. An id found in none of them clears the
// canvas, and Shown then carries 0 instead of that id. Without a project nothing happens and no
// signal is sent.
void claEditor::Show(qint64 id, bool refresh) {
  if (!mProject) return;
  if (claPage* page = mProject->GetPage(id)) {
    SetItem(page, nullptr, refresh);
  } else if (claPage* pageTemplate = mProject->GetTemplatePage(id)) {
    SetItem(pageTemplate, nullptr, refresh);
  } else if (claPageArea* area = mProject->GetTemplateArea(id)) {
    SetItem(nullptr, area, refresh);
  } else {
    SetItem(nullptr, nullptr, refresh);
    id = 0;
  }
  Q_EMIT Shown(id);
}

void claEditor::StartEdit(claPage& page, bool refresh) { page.StartEdit(refresh); }

void claEditor::SkipToSpace(claPageArea& area, qint64 index) {
  area.SkipToSpace(index);
  area.DeselectAll();
}

// Marks a box given in canvas coordinates. Kind 0 draws a frame 4 pixels thick outside it, 1 and 3
// a thin frame with handles, 2 darkens the surroundings and 4 the box itself; other values draw
// nothing. Printed output gets no marks.
void claEditor::DrawSelection(QPainter& g, int x, int y, int width, int height, int kind, bool printing) {
  if (printing) return;
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor grey(150, 150, 150);
  const QColor mask(0, 0, 0, 128);
  auto outline = [&g](int a, int b, int w, int h, const QColor& c) {
    g.fillRect(a, b, w, 1, c);
    g.fillRect(a, b + h - 1, w, 1, c);
    g.fillRect(a, b, 1, h, c);
    g.fillRect(a + w - 1, b, 1, h, c);
  };
  // Handles are 7 x 7 and sit outside the box. With x 100 and width 50, the left ones start at 93,
  // the right ones at 150 and the middle ones at 100 + 43 * 0.5 = 121.5. A side shorter than 10
  // pixels gets no middle handle.
  auto handles = [&](auto draw) {
    draw(x - 7.0, y - 7.0);
    draw(double(x + width), y - 7.0);
    draw(x - 7.0, double(y + height));
    draw(double(x + width), double(y + height));
    const double my = y + (height - 7) * 0.5, mx = x + (width - 7) * 0.5;
    if (height >= 10) {
      draw(x - 7.0, my);
      draw(double(x + width), my);
    }
    if (width >= 10) {
      draw(mx, y - 7.0);
      draw(mx, double(y + height));
    }
  };
  switch (kind) {
    case 0:
      g.fillRect(x, y - 4, width, 4, highlight);
      g.fillRect(x, y + height, width, 4, highlight);
      // The side bars reach 4 pixels past both ends to fill the corners left open by the bars
      // above and below.
      g.fillRect(x + width, y - 4, 4, height + 8, highlight);
      g.fillRect(x - 4, y - 4, 4, height + 8, highlight);
      break;
    case 1:
    case 3:
      g.fillRect(x, y - 1, width, 1, highlight);
      g.fillRect(x, y + height, width, 1, highlight);
      g.fillRect(x + width, y - 1, 1, height + 2, highlight);
      g.fillRect(x - 1, y - 1, 1, height + 2, highlight);
      if (kind == 1)
        handles([&g](double hx, double hy) {
          // A middle handle at 121.5 is drawn at 121 here, while the locked picture keeps the
          // fraction.
          const int ix = int(hx), iy = int(hy);  // toward zero
          g.fillRect(ix, iy, 7, 7, Qt::black);
          g.fillRect(ix + 1, iy + 1, 5, 5, Qt::white);
        });
      else
        handles([&g](double hx, double hy) { g.drawImage(QRectF(hx, hy, 7, 7), LockedSelectionPicture()); });
      break;
    case 2: {
      const int W = this->width(), H = this->height();
      // Four strips surround the box without overlapping, since the half-transparent mask would
      // look darker where two met. The first 16 pixels at the left and top stay clear. On an 800 x
      // 600 canvas with a 200 x 50 box at 100, 100, the right strip starts at 300 and is 500 wide;
      // the lower one starts at 150 and is 450 high.
      g.fillRect(16, 16, x - 16, H - 16, mask);
      g.fillRect(x, 16, width, y - 16, mask);
      g.fillRect(x + width, 16, W - width - x, H - 16, mask);
      g.fillRect(x, y + height, width, H - height - y, mask);
      outline(x - 1, y - 1, width + 2, height + 2, grey);
      break;
    }
    case 4:
      g.fillRect(x, y, width, height, mask);
      outline(x, y, width, height, grey);
      break;
    default:
      break;
  }
}

void claEditor::ClearBuffer() {
  if (mPage)
    mPage->CallClearBuffer();
  else if (mArea)
    mArea->CallClearBuffer();
}

// repaint() paints before it returns, unlike update(), which queues. Calling this or its two
// variants below from within a paint event would recurse. The argument has no effect.
void claEditor::Refresh(bool) { repaint(); }

void claEditor::RefreshRect(const QRect& box) { repaint(box); }

void claEditor::RefreshRegion(const QRegion& region) { repaint(region); }

// Takes canvas coordinates; `at` is the canvas origin within the window. For a canvas at 200, 80
// in a 1000 x 700 window, x from -200 to 800 and y from 0 to 620 count as inside, limits included.
bool claEditor::IsOutsideWindow(int x, int y) const {
  const QWidget* w = window();
  const QPoint at = w == this ? QPoint(0, 0) : mapTo(w, QPoint(0, 0));
  // The top limit is the canvas's own edge: above it lies the window's toolbar, not the page.
  return x < -at.x() || x > w->width() - at.x() || y < 0 || y > w->height() - at.y();
}

QVariant claEditor::MenuClickData() const { return claMenuBar::ClickData(); }

void claEditor::RunItemDrag(std::unique_ptr<QMimeData> data) {
  auto* drag = new QDrag(this);
  // release() passes ownership on, because QDrag takes over the data it is given. Only a copy is
  // offered to the target.
  drag->setMimeData(data.release());
  drag->setDragCursor(QCursor(Qt::ClosedHandCursor).pixmap(), Qt::CopyAction);
  Host().DragItem().Drag(drag, Qt::CopyAction);
}

// The window's variant-set popup is filled from the project once responsive variant sets exist;
// until then there are no names to report.
void claEditor::RefreshVarSets() {}

// ---------------------------------------------------------------------------------------------
// Pictures. Their content is ours to choose: drawn once, kept for the run.

const QImage& claEditor::LogoPicture() {
  static const QImage picture = [] {
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xA5, 0xA5, 0xA5));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(20, 10, 160, 100), 16, 16);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(40, 30, 120, 14), 4, 4);
    p.drawRoundedRect(QRectF(40, 54, 80, 14), 4, 4);
    p.drawRoundedRect(QRectF(40, 78, 100, 14), 4, 4);
    return image;
  }();
  return picture;
}

const QImage& claEditor::TransparentBackgroundPicture() {
  static const QImage picture = [] {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    // Two grey squares on the diagonal over white make a 16 pixel tile that repeats as a seamless
    // checkerboard.
    p.fillRect(0, 0, 8, 8, QColor(0xCC, 0xCC, 0xCC));
    p.fillRect(8, 8, 8, 8, QColor(0xCC, 0xCC, 0xCC));
    return image;
  }();
  return picture;
}

// Double resolution, drawn at 7 x 7 in place of each handle.
const QImage& claEditor::LockedSelectionPicture() {
  static const QImage picture = [] {
    QImage image = claBuiltInPicture(u"picLockedSelection.png");
    if (!image.isNull()) return image;
    // Without the resource: a plain grey square of the same size.
    image = QImage(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x80, 0x80, 0x80));
    // The temporary painter ends with this statement, before the image is returned. The border of
    // 2 pixels left around the lighter square becomes 1 pixel at the drawn size.
    QPainter(&image).fillRect(2, 2, 10, 10, QColor(0xE0, 0xE0, 0xE0));
    return image;
  }();
  return picture;
}
