/*
 * Holds one picture in a widget and brings every way in, the file dialog, a drop and a paste, to
 * AddPicture(), which scales it, stores it and raises Action. The ways out, Backspace and the
 * Clear and Cut commands, go through Clear(), which raises Action too. The first show, or an
 * earlier EnsureOpen(), runs the opening that switches drops on. The Qt event handlers mostly pass
 * on to virtual Event_ methods, where a subclass can step in.
 */
#include "claIconCanvas.h"

#include "claControlServices.h"
#include "claDynamicVariables.h"
#include "claFileTypes.h"
#include "claProject.h"

#include <QAction>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QUrl>
#include <cmath>

claIconCanvas::claIconCanvas(QWidget* parent) : QWidget(parent) {
  // Focus is taken by the press handler itself: the first click on an unfocused well only focuses it.
  setFocusPolicy(Qt::TabFocus);
}

claIconCanvas::~claIconCanvas() = default;

void claIconCanvas::EnsureOpen() {
  if (mOpen) return;
  // Set before Event_Open(), so that a slot of Open which calls EnsureOpen() again does not run
  // the opening twice.
  mOpen = true;
  Event_Open();
}

void claIconCanvas::showEvent(QShowEvent* event) {
  EnsureOpen();
  QWidget::showEvent(event);
}

QString claIconCanvas::PictureTypes() {
  return claFileTypes::Join({ImageTypes::Gif(), ImageTypes::Jpg(), ImageTypes::Png()});
}

void claIconCanvas::Event_Open() {
  setAcceptDrops(true);
  Q_EMIT Open();
}

// Scaling on entry.

QImage claIconCanvas::ScaleToLimit(const QImage& picture, qint64 maxWidth, qint64 maxHeight) {
  if (picture.isNull()) return {};
  double w = picture.width();
  double h = picture.height();
  // The strict comparison with the present size keeps a small picture from being enlarged; a limit
  // of 0 or below skips the step.
  if (maxWidth > 0 && maxWidth < w) {
    h = std::trunc((double(maxWidth) / w) * h);
    w = double(maxWidth);
  }
  if (maxHeight > 0 && maxHeight < h) {
    w = std::trunc((double(maxHeight) / h) * w);
    h = double(maxHeight);
  }
  // A very thin picture would truncate to no pixels; keep a one-pixel line instead.
  const int width = qMax(1, int(w));
  const int height = qMax(1, int(h));
  QImage scaled(width, height, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels; without the fill, they would show through transparent
  // parts of the picture.
  scaled.fill(Qt::transparent);
  QPainter painter(&scaled);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, width, height), picture);
  return scaled;
}

// A null picture would empty the well and still raise Action, so the callers here test for null
// first. Icon is set before the signal, so a slot reads the new, scaled picture.
void claIconCanvas::AddPicture(const QImage& picture) {
  Icon = ScaleToLimit(picture, IconWidth, IconHeight);
  update();
  setFocus(Qt::OtherFocusReason);
  Q_EMIT Action();
}

// Asks for no repaint; the key and menu handlers call update() after it, and another caller must
// do the same.
void claIconCanvas::Clear() {
  Icon = QImage();
  Q_EMIT Action();
}

void claIconCanvas::Copy() {
  if (Icon.isNull()) return;
  QGuiApplication::clipboard()->setImage(Icon);
}

// Drawing: the well draws only its picture, no frame, background or disabled look.

QRectF claIconCanvas::DisplayRect(const QSize& picture, const QSize& control) {
  double w = std::trunc(picture.width() * 0.5);
  double h = std::trunc(picture.height() * 0.5);
  const double roomW = control.width() - 10;
  const double roomH = control.height() - 10;
  // The test for w > 0 avoids a division by zero when a picture one pixel wide has been halved and
  // truncated to 0.
  if (roomW < w && w > 0) {
    h = std::trunc((roomW / w) * h);
    w = roomW;
  }
  if (roomH < h && h > 0) {
    w = std::trunc((roomH / h) * w);
    h = roomH;
  }
  return QRectF((control.width() - w) * 0.5, (control.height() - h) * 0.5, w, h);
}

void claIconCanvas::paintEvent(QPaintEvent*) {
  QPainter g(this);
  Event_Paint(g);
}

void claIconCanvas::Event_Paint(QPainter& g) {
  const QImage& picture = Icon.isNull() ? DefaultIcon : Icon;
  if (picture.isNull()) return;
  const QRectF target = DisplayRect(picture.size(), size());
  // A well of 10 pixels or less leaves no room, and DisplayRect() then answers a side of 0 or
  // below.
  if (target.width() <= 0 || target.height() <= 0) return;
  g.setRenderHint(QPainter::SmoothPixmapTransform);
  g.drawImage(target, picture);
}

// Mouse: a press on the focused well opens the file dialog at its release inside.

bool claIconCanvas::Event_MouseDown(int, int) {
  if (window()->focusWidget() == this) return true;
  setFocus(Qt::MouseFocusReason);
  return false;
}

QString claIconCanvas::StartingFolder() const {
  claControlServices& services = claControlServices::Current();
  // The user's last folder stands where the project kept one: a project file must not carry a
  // folder of this computer. A "PathLastComponent" that older files hold is left unread.
  const QString settings = services.SettingsPathLastComponent();
  if (!settings.isEmpty() && QFileInfo(settings).isDir()) return QDir::fromNativeSeparators(settings);
  if (Base) {
    const QString projectFile = services.ProjectFile(Base);
    if (!projectFile.isEmpty() && QFileInfo::exists(projectFile)) return QFileInfo(projectFile).absolutePath();
  }
  // Last resort: the remembered folder is handed on even though it was not found as a folder
  // above.
  if (!settings.isEmpty()) return QDir::fromNativeSeparators(settings);
  return {};
}

void claIconCanvas::Event_MouseUp(int x, int y) {
  // The outermost row and column at the top and left count as outside, so a press dragged off the
  // well and released there opens nothing.
  if (x < 1 || x >= width() || y < 1 || y >= height()) return;
  claControlServices& services = claControlServices::Current();
  const QString file = services.GetOpenFile(this, PictureTypes(), StartingFolder());
  if (file.isEmpty()) return;
  const QImage picture = services.OpenAsPicture(file);
  if (picture.isNull()) return;
  AddPicture(picture);
  // Remembered only once a picture has been read, so a cancelled dialog or an unreadable file
  // leaves the last folder as it was.
  services.SetSettingsPathLastComponent(QDir::toNativeSeparators(QFileInfo(file).absolutePath()));
}

void claIconCanvas::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  mTracking = Event_MouseDown(p.x(), p.y());
}

void claIconCanvas::mouseReleaseEvent(QMouseEvent* event) {
  if (!mTracking || event->button() != Qt::LeftButton) return;
  // Cleared before the file dialog is asked for, so that no press is still pending while it is
  // open.
  mTracking = false;
  const QPoint p = event->position().toPoint();
  Event_MouseUp(p.x(), p.y());
}

// Keys: Backspace empties the well; every key that reaches the well counts as handled.

bool claIconCanvas::Event_KeyDown(QKeyEvent* key) {
  if (key->key() == Qt::Key_Backspace) {
    Clear();
    update();
  }
  return true;
}

void claIconCanvas::keyPressEvent(QKeyEvent* event) {
  if (Event_KeyDown(event))
    event->accept();
  else
    QWidget::keyPressEvent(event);
}

// Drops: only the first item counts, picture data before a picture file.

void claIconCanvas::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  bool accepted = data->hasImage();
  if (!accepted && data->hasUrls()) {
    // value(0) gives an empty QUrl for an empty list, which is no local file and so is refused.
    const QUrl first = data->urls().value(0);
    accepted = first.isLocalFile() && claFileTypes::Accepts(PictureTypes(), first.toLocalFile());
  }
  if (accepted) event->acceptProposedAction();
}

void claIconCanvas::dropEvent(QDropEvent* event) {
  if (Event_DropObject(event->mimeData())) event->acceptProposedAction();
}

// Repeats the tests of dragEnterEvent() and answers false if no picture results. When the data
// claims to hold an image, the file branch is not tried, even if that image turns out null.
bool claIconCanvas::Event_DropObject(const QMimeData* data) {
  QImage picture;
  if (data->hasImage()) {
    picture = qvariant_cast<QImage>(data->imageData());
  } else if (data->hasUrls()) {
    const QUrl first = data->urls().value(0);
    if (first.isLocalFile() && claFileTypes::Accepts(PictureTypes(), first.toLocalFile()))
      picture = claControlServices::Current().OpenAsPicture(first.toLocalFile());
  }
  if (picture.isNull()) return false;
  AddPicture(picture);
  return true;
}

// Edit menu.

bool claIconCanvas::ClipboardHasPicture() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasImage();
}

// Only switches items on; the caller must have disabled them beforehand. Null items are passed
// over.
void claIconCanvas::Event_EnableMenuItems(QAction* editCopy, QAction* editCut, QAction* editClear,
                                          QAction* editPaste) {
  if (!Icon.isNull()) {
    for (QAction* item : {editCopy, editCut, editClear})
      if (item) item->setEnabled(true);
  }
  if (editPaste && ClipboardHasPicture()) editPaste->setEnabled(true);
}

bool claIconCanvas::_EditClear_Action() {
  Clear();
  update();
  return false;
}

bool claIconCanvas::_EditCopy_Action() {
  Copy();
  return false;
}

bool claIconCanvas::_EditCut_Action() {
  // Copy() must come first, as it does nothing once Icon is null.
  Copy();
  Clear();
  update();
  return false;
}

bool claIconCanvas::_EditPaste_Action() {
  if (ClipboardHasPicture()) {
    const QImage picture = QGuiApplication::clipboard()->image();
    // The clipboard may announce an image that cannot be converted; the present picture then
    // stays.
    if (!picture.isNull()) AddPicture(picture);
  }
  return false;
}

// Call it once per well: a second call would bind the same keys again, and Qt triggers neither
// action when a shortcut is ambiguous.
void claIconCanvas::AddEditShortcuts() {
  const std::pair<QKeySequence::StandardKey, bool (claIconCanvas::*)()> commands[] = {
      {QKeySequence::Paste, &claIconCanvas::_EditPaste_Action},
      {QKeySequence::Copy, &claIconCanvas::_EditCopy_Action},
      {QKeySequence::Cut, &claIconCanvas::_EditCut_Action},
      {QKeySequence::Delete, &claIconCanvas::_EditClear_Action}};
  for (const auto& [keys, command] : commands) {
    auto* action = new QAction(this);
    // Takes every key the platform binds to the command, not just the first.
    action->setShortcuts(keys);
    // Limits the keys to the time the well itself has the focus, so that text fields beside it
    // keep their own.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The call through the member pointer is still virtual, so a subclass's override runs.
    connect(action, &QAction::triggered, this, [this, command = command] { (this->*command)(); });
    addAction(action);
  }
}
