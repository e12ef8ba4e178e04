#pragma once

#include <QPointer>
#include <QScrollBar>
#include <QWidget>

#include "claCanvasView.h"
#include "claPropertyField.h"
#include <functional>
#include <memory>

class claProperties;
class claPropertyEditSection;

// The property panel of a document window: stacks the sections of its content one below the
// other, scrolls them with the window's scroll bar, opens and closes a section on a press on its
// header band, and routes other presses, drags and releases to the section under the pointer.
// Sections and rows paint themselves; the panel paints its border and background.
//
// Panel coordinates: x from the left edge, y from the top edge; section 1 begins at y = -offset,
// the scroll bar's value. The panel never takes the keyboard focus; its rows lend the window's one
// in-place text field.
class claPropertiesEdit : public QWidget {
  Q_OBJECT
 public:
  explicit claPropertiesEdit(QWidget* parent = nullptr);
  ~claPropertiesEdit() override;

  // The content: one object for the panel's whole life, emptied and refilled on every selection.
  claProperties& Properties() const { return *mProperties; }

  // Set by the window when the panel opens.
  claPropertyField* Field() const { return mField; }
  void SetField(claPropertyField* field) { mField = field; }
  QScrollBar* Bar() const { return mBar; }
  void SetBar(QScrollBar* bar);
  // The canvas the panel belongs to: what a row asks of it, and the widget that takes the focus.
  claCanvasView* Editor() const { return mEditorWidget ? mEditor : nullptr; }
  QWidget* EditorWidget() const { return mEditorWidget; }
  void SetEditor(QWidget* canvas) {
    mEditorWidget = canvas;
    mEditor = dynamic_cast<claCanvasView*>(canvas);
  }

  // Where the preference "one section open at a time" comes from; read at every opening.
  // Without a source it is on, as in a new preferences record.
  void SetPropertiesCloseSource(std::function<bool()> source) { mPropertiesClose = std::move(source); }
  bool HasPropertiesCloseSource() const { return static_cast<bool>(mPropertiesClose); }
  // The window's handler of a press, asked first; answering true takes the press (the splitter).
  void SetMouseDownHandler(std::function<bool(int, int)> handler) { mMouseDownHandler = std::move(handler); }

  // The section's top in panel coordinates; sections are numbered from 1.
  int SectionTop(qsizetype section) const;
  int ContentHeight() const;
  int ScrollOffset() const;
  // What the tooltip at `at` (panel coordinates) shows: the whole title of the section or caption
  // of the row there when the last paint had to cut it short, nothing otherwise.
  QString CaptionTipAt(QPoint at) const;

  // Shows or hides the scroll bar and fits the panel's width beside it; painting does this too.
  void FitToContent();
  // Brings every row's place up to date without showing anything, for rows that were created
  // after the last paint and must place the in-place field now.
  void EnsureLaidOut();
  // Draws the panel into any painter (the widget's paint event, a test picture).
  void Paint(QPainter& g);

  // Routing, in panel coordinates.
  bool MouseDown(int x, int y);
  void MouseDrag(int x, int y);
  void MouseUp(int x, int y);
  void MouseWheel(int deltaY);

  void OpenCloseSection(qsizetype section);
  // After a row changed a value: repaint and tell the window.
  void ChangeValues();

  // Open the section of, and give the focus to, the first enabled text editor bound to the key.
  void ShowSection(const QString& key);
  void ShowElement(const QString& key);

  void Invalidate(bool eraseBackground);
  void Refresh(bool eraseBackground);

 Q_SIGNALS:
  void PropertyChanged();
  void MouseDragged(int x, int y);
  void MouseReleased(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // Finds the first text editor bound to the key that is enabled; answers its section and row.
  bool FindTextEditor(const QString& key, qsizetype& section, qsizetype& row) const;
  bool IsOpen(qsizetype section) const;

  std::unique_ptr<claProperties> mProperties;
  QPointer<claPropertyField> mField;
  QPointer<QScrollBar> mBar;
  QPointer<QWidget> mEditorWidget;
  claCanvasView* mEditor = nullptr;
  claPropertyEditSection* mSelectedSection = nullptr;
  std::weak_ptr<const void> mSelectedSectionLife;
  int mSelectedSectionTop = 0;
  bool mPressTaken = false;
  std::function<bool()> mPropertiesClose;
  std::function<bool(int, int)> mMouseDownHandler;
};
