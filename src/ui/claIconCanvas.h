#pragma once

#include <QImage>
#include <QWidget>

class QAction;
class QKeyEvent;
class QMimeData;
class claProject;

// The picture well: holds one picture, put in by clicking (open-file dialog), dropping or pasting,
// removed with Backspace, Clear or Cut. Every picture that enters is scaled down at once to fit
// IconWidth x IconHeight and only the scaled copy is kept. Shows DefaultIcon while empty.
class claIconCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit claIconCanvas(QWidget* parent = nullptr);
  ~claIconCanvas() override;

  QImage Icon;         // null while the well is empty; assigning it directly raises nothing
  qint64 IconWidth = 0;   // limits of an entering picture; 0 or below: no limit that way
  qint64 IconHeight = 0;
  QImage DefaultIcon;  // shown while Icon is null; never stored in Icon
  claProject* Base = nullptr;  // not owned; its remembered folder starts the file dialog

  // Runs the well's opening once: at its first show, or earlier when the owner asks.
  void EnsureOpen();

  virtual void AddPicture(const QImage& picture);
  virtual void Clear();
  virtual void Copy();

  // The picture that AddPicture keeps: fitted by width, then by height, never enlarged, each side
  // at least one pixel.
  static QImage ScaleToLimit(const QImage& picture, qint64 maxWidth, qint64 maxHeight);
  // Where the picture is shown: half its pixel size, shrunk to leave 5 pixels on each side, centred.
  static QRectF DisplayRect(const QSize& picture, const QSize& control);

  // Edit menu: the menu bar asks the focused well which commands apply and hands it the chosen one.
  virtual void Event_EnableMenuItems(QAction* editCopy, QAction* editCut, QAction* editClear, QAction* editPaste);
  virtual bool _EditClear_Action();
  virtual bool _EditCopy_Action();
  virtual bool _EditCut_Action();
  virtual bool _EditPaste_Action();
  // Binds the keys of Paste, Copy, Cut and Delete to the well itself, for wells in a modal dialog,
  // which keeps the program's menu bar (and so its shortcuts) from them.
  void AddEditShortcuts();

 Q_SIGNALS:
  void Open();
  void Action();

 protected:
  virtual void Event_Open();
  virtual bool Event_MouseDown(int x, int y);
  virtual void Event_MouseUp(int x, int y);
  virtual void Event_Paint(QPainter& g);
  virtual bool Event_KeyDown(QKeyEvent* key);
  virtual bool Event_DropObject(const QMimeData* data);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QString StartingFolder() const;
  static QString PictureTypes();
  static bool ClipboardHasPicture();

  bool mOpen = false;
  bool mTracking = false;
};
