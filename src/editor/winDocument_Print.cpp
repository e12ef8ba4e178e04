// Print and Page Setup of the document window: what the canvas shows, whole, on one sheet.
#include "winDocument.h"

#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <cmath>

#include "claEditor.h"
#include "claHost.h"
#include "claOutOfMemory.h"
#include "claPage.h"
#include "claPageArea.h"

namespace {
// The printer carries the window's settings; one printer unit is one point, as one canvas pixel is.
void ApplySetup(QPrinter& printer, const QPageLayout& layout, const QString& printerName) {
  if (!printerName.isEmpty()) printer.setPrinterName(printerName);
  if (layout.isValid()) printer.setPageLayout(layout);
}

constexpr int kPrinterUnitsPerInch = 72;
// A page too large for one picture is drawn at a smaller scale instead of failing: the sheet shrinks
// it far below a canvas pixel per printed dot anyway.
constexpr double kMaxPicturePixels = 32.0 * 1024 * 1024;
constexpr double kMaxPictureSide = 30000;
}  // namespace

std::function<bool(winDocument&, QPrinter&)> winDocument::PrintDialog;
std::function<bool(winDocument&, QPrinter&)> winDocument::PageSetupDialog;

QRect winDocument::PrintPlacement(const QSize& picture, const QSizeF& paper) {
  double w = picture.width();
  double h = picture.height();
  const double W = paper.width();
  const double H = paper.height();
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {};
  if (w > W) {
    h = std::trunc(h * (W / w));
    w = std::trunc(W);
  }
  if (h > H) {
    w = std::trunc(w * (H / h));
    h = std::trunc(H);
  }
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  // Centred from the size it is drawn at, scaled or not, so a shrunk page sits in the middle too.
  const double x = std::trunc(std::max(0.0, (W - w) * 0.5));
  const double y = std::trunc(std::max(0.0, (H - h) * 0.5));
  return QRect(int(x), int(y), int(w), int(h));
}

QImage winDocument::PrintPicture() const {
  qint64 width = 0;
  qint64 height = 0;
  claPage* page = canEditor ? canEditor->Page() : nullptr;
  claPageArea* area = canEditor ? canEditor->Area() : nullptr;
  if (page) {
    // The drawn position plus the scroll position is where the page lies on the unscrolled canvas.
    const qint64 scrollX = canEditor->BarX() ? canEditor->BarX()->value() : 0;
    const qint64 scrollY = canEditor->BarY() ? canEditor->BarY()->value() : 0;
    width = page->DrawContentX + scrollX + page->DrawContentWidth;
    height = std::max<qint64>(canEditor->height(), page->DrawContentY + scrollY + page->GetPageHeight());
  } else if (area) {
    width = area->DrawContentWidth;
    height = area->GetAreaHeight();
  } else {
    const QRectF paper = PageSetup.isValid() ? PageSetup.fullRect(QPageLayout::Point)
                                             : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF())
                                                   .fullRect(QPageLayout::Point);
    width = qint64(paper.width());
    height = qint64(paper.height());
  }
  width = std::max<qint64>(width, 1);
  height = std::max<qint64>(height, 1);
  const double scale = std::min({1.0, std::sqrt(kMaxPicturePixels / (double(width) * double(height))),
                                 kMaxPictureSide / double(std::max(width, height))});
  QImage picture(std::max(1, int(std::ceil(width * scale))), std::max(1, int(std::ceil(height * scale))),
                 QImage::Format_ARGB32_Premultiplied);
  // The canvas draws in its own pixels; the ratio maps them onto the picture's.
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::white);
  if (canEditor) {
    QPainter g(&picture);
    canEditor->Update(g, true);
  }
  return picture;
}

void winDocument::PrintTo(QPrinter& printer) const {
  const QImage picture = PrintPicture();
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // The painter's origin is the printable area's corner; its size is the printable area.
  const double scale = double(printer.resolution()) / kPrinterUnitsPerInch;
  const QSizeF paper(painter.device()->width() / scale, painter.device()->height() / scale);
  const QRect target = PrintPlacement(picture.deviceIndependentSize().toSize(), paper);
  painter.scale(scale, scale);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, picture);
  painter.end();
}

bool winDocument::_FilePrint_Action() {
  // The printer's dialog and drawing are library code as a build's is.
  HoldScope hold(*this);
  if (!PrepareForJob()) return false;
  QPrinter printer(QPrinter::HighResolution);
  ApplySetup(printer, PageSetup, PageSetupPrinter);
  bool confirmed = false;
  if (PrintDialog) {
    confirmed = PrintDialog(*this, printer);
  } else {
    QPrintDialog dialog(&printer, this);
    confirmed = dialog.exec() == QDialog::Accepted;
  }
  if (!confirmed) return true;
  try {
    PrintTo(printer);
  } catch (const std::bad_alloc&) {
    // The machine's memory, not the program's fault nor the document's: the window stays and
    // says so, and the document is on the disk.
    claOutOfMemory::NoteShort();
    Host().Error(claOutOfMemory::NoMemoryText());
  }
  return true;
}

bool winDocument::_FilePageSetup_Action() {
  // A printer of its own, so that a cancelled dialog leaves the window's settings as they were.
  QPrinter printer(QPrinter::HighResolution);
  ApplySetup(printer, PageSetup, PageSetupPrinter);
  bool confirmed = false;
  if (PageSetupDialog) {
    confirmed = PageSetupDialog(*this, printer);
  } else {
    QPageSetupDialog dialog(&printer, this);
    confirmed = dialog.exec() == QDialog::Accepted;
  }
  if (confirmed) {
    PageSetup = printer.pageLayout();
    PageSetupPrinter = printer.printerName();
  }
  return true;
}
