/*
 * Wires a canvas to two scroll bars and one action per editor command inside a bare window. The
 * bars start hidden with an empty range and are handed to the canvas when it signals Open. A
 * change of a bar's value schedules a repaint of the canvas, and the wheel handler moves the bars,
 * so scrolling always runs through their values.
 */
#include "claEditor.h"
#include "claProject.h"

#include <QAction>
#include <QResizeEvent>
#include <QScrollBar>

namespace {
// Keeps the canvas filling the window with the two bars over its right and bottom edges.
class TestWindow : public QWidget {
 public:
  TestWindow() {
    canvas = new claEditor(this);
    horizontal = new QScrollBar(Qt::Horizontal, this);
    vertical = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar* bar : {horizontal, vertical}) {
      bar->hide();
      bar->setRange(0, 0);
      bar->setSingleStep(1);
      bar->setPageStep(20);
      connect(bar, &QScrollBar::valueChanged, canvas, [this] { canvas->update(); });
    }
    connect(canvas, &claEditor::Open, canvas, [this] { canvas->SetBars(horizontal, vertical); });
    // Three bar steps per wheel unit: a dy of 2 takes the vertical bar from 10 to 16 if its range
    // allows. Returning false leaves the wheel event unaccepted, so Qt offers it to the parent
    // widget.
    canvas->MouseWheelHandler = [this](int, int, int dx, int dy) {
      horizontal->setValue(horizontal->value() + 3 * dx);
      vertical->setValue(vertical->value() + 3 * dy);
      return false;
    };
    for (const QString& name : claEditor::CommandNames()) {
      auto* action = new QAction(name, this);
      action->setObjectName(name);
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      connect(action, &QAction::triggered, canvas, [this, name] { canvas->RunCommand(name); });
      canvas->addAction(action);
    }
    resize(800, 600);
  }

  claEditor* canvas;
  QScrollBar* horizontal;
  QScrollBar* vertical;

 protected:
  void resizeEvent(QResizeEvent* event) override {
    const QSize s = event->size();
    canvas->setGeometry(0, 0, s.width(), s.height());
    horizontal->setGeometry(0, s.height() - 16, s.width(), 16);
    vertical->setGeometry(s.width() - 16, 0, 16, s.height());
  }
};
}  // namespace

// The window has no parent, so the caller owns it. A null project is allowed; otherwise project
// and canvas end up pointing at each other.
QWidget* claNewEditorTestWindow(claProject* project, claEditor** canvas) {
  auto* window = new TestWindow();
  window->canvas->SetProject(project);
  if (project) project->Editor = window->canvas;
  if (canvas) *canvas = window->canvas;
  return window;
}
