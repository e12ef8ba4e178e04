// Dragging an element over a form in edit mode: one step of the drag (the form's drag-over, which
// moves the gap to another slot, then the form's layout with the gap and the canvas's repaint of
// the form) for forms of 100 and 1,000 elements of every kind in mixed widths, against a plain
// baseline doing the same work in the same run: the same boxes laid out in rows by a simple
// wrapping loop with the gap, then each caption, control box and icon painted with plain QPainter
// calls into a picture of the same size.
#include "BenchGuiMain.h"

#include "BenchCanvasView.h"
#include "claDragItemStore.h"
#include "claDynamicVariables.h"
#include "claFormElement.h"
#include "claFormFields.h"
#include "claGraphics.h"
#include "claHost.h"
#include "claItemForm.h"
#include "claProject.h"

#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 2048;  // the visible canvas; what lies below is clipped, as on screen

struct FormScene {
  explicit FormScene(int count) : image(kWidth + 40, kHeight, QImage::Format_ARGB32_Premultiplied) {
    project.Editor = &view;
    form = claPageItem::New<claItemForm>(&project, nullptr, 1);
    static const char* kinds[] = {"Text", "Textarea", "Select", "Checkbox", "Note", "File"};
    static const qint64 widths[] = {100, 50, 50, 33, 25, 66};
    for (int i = 0; i < count; ++i) {
      claFormElement* e = form->Append(claFormElement::Create(QString::fromLatin1(kinds[i % 6]), nullptr, &project));
      e->Record().Assign(u"Width", widths[(i / 6 + i) % 6]);
      e->Record().Assign(u"DisplayName", QStringLiteral("Field %1").arg(i));
    }
    form->DrawContentX = 20;
    form->DrawContentY = 0;
    form->DrawContentWidth = kWidth;
    form->claEditorPart::Edit = true;
    Paint();
    // The user drags element 3; the gap then alternates between two slots.
    form->LastDragItemId = Host().DragItem().AddItem(QStringLiteral("3"));
    claDragItemStore::AddKey(drag, form->LastDragItemId);
    form->CallDragEnter(&drag, 0);
    Paint();
    for (qint64 p : {qint64(6), qint64(12)}) {
      const claFormElement& e = *form->Element[size_t(p)];
      targets.push_back({int(e.DrawX + e.DrawWidth / 2), int(e.DrawY + 3)});
    }
  }
  ~FormScene() { Host().DragItem().DragEnded(); }

  void Paint() {
    image.fill(Qt::white);
    QPainter painter(&image);
    claGraphics g(painter, 1.0);
    form->CallUpdate(g, form->DrawContentX, form->DrawContentY, kWidth, kHeight, false);
  }

  BenchCanvasView view{{kWidth + 40, kHeight}};
  claProject project;
  std::unique_ptr<claItemForm> form;
  QMimeData drag;
  QImage image;
  std::vector<QPoint> targets;
};

void Step(benchmark::State& state, int count) {
  FormScene scene(count);
  size_t next = 0;
  for (auto _ : state) {
    const QPoint at = scene.targets[next++ % scene.targets.size()];
    scene.form->CallDragOver(at.x(), at.y(), &scene.drag, 0);
    scene.Paint();
    benchmark::DoNotOptimize(scene.image.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}

void Baseline(benchmark::State& state, int count) {
  FormScene scene(count);
  // The boxes as the form drew them: widths, heights and captions.
  struct Box {
    int width, height;
    QString caption;
  };
  std::vector<Box> boxes;
  for (size_t i = 1; i < scene.form->Element.size(); ++i) {
    const claFormElement& e = *scene.form->Element[i];
    boxes.push_back({int(e.DrawWidth), int(std::max<qint64>(e.DrawHeight, 20)), e.GetCaption()});
  }
  const QImage icon = claFormFields::picFormUpload();
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(14);
  size_t next = 0;
  for (auto _ : state) {
    const size_t gapAt = (next++ % 2) ? 5 : 11;  // the gap moves as in the form's step
    scene.image.fill(Qt::white);
    QPainter p(&scene.image);
    p.setFont(font);
    int x = 0, y = 0, rowHeight = 0, gap = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      const Box& b = (i == gapAt) ? boxes[2] : boxes[i];
      if (i == 2) continue;  // the dragged element is left out; its gap stands at gapAt
      if (x + gap + b.width > kWidth) {
        y += rowHeight;
        x = rowHeight = gap = 0;
      }
      const int left = 20 + x + gap;
      if (i != gapAt) {
        p.setPen(Qt::black);
        p.drawText(left, y + 14, b.caption);
        p.setPen(QColor(0x66, 0x66, 0x66));
        p.setBrush(Qt::white);
        p.drawRoundedRect(left, y + 20, b.width, std::max(1, b.height - 35), 2, 2);
        p.drawImage(QRect(left + 4, y + 24, 12, 12), icon);
      }
      x += gap + b.width;
      rowHeight = std::max(rowHeight, b.height);
      gap = 15;
    }
    benchmark::DoNotOptimize(scene.image.constBits());
  }
  state.SetItemsProcessed(state.iterations());
}

void DragStep100(benchmark::State& state) { Step(state, 100); }
void DragStep100_Baseline(benchmark::State& state) { Baseline(state, 100); }
void DragStep1000(benchmark::State& state) { Step(state, 1000); }
void DragStep1000_Baseline(benchmark::State& state) { Baseline(state, 1000); }

}  // namespace

BENCHMARK(DragStep100)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(DragStep100_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(DragStep1000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(DragStep1000_Baseline)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  RatioReporter reporter;
  return RunGuiBenchmarks(argc, argv, reporter);
}
