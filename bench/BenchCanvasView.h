#pragma once

#include "claCanvasView.h"

#include <QSize>

// A canvas of a fixed size that answers the model and ignores what it is told: the benchmarks
// override only what they measure (recorded repaints, drawn selection marks, guides).
class BenchCanvasView : public claCanvasView {
 public:
  explicit BenchCanvasView(QSize size) : mSize(size) {}

  claPage* Page() const override { return nullptr; }
  claPageArea* Area() const override { return nullptr; }
  void Refresh(bool) override {}
  void RefreshProperties() override {}
  void SetCursorShape(Qt::CursorShape) override {}
  void CallSetUndoStep() override {}
  void CallSetSaveChanges() override {}
  void CallTitleChanged() override {}
  QSize CanvasSize() const override { return mSize; }
  void DrawSelection(QPainter&, int, int, int, int, int, bool) override {}
  bool ShowsDistanceMeasurements() const override { return false; }
  void EnableMenuItem(const QString&) override {}
  void Show(qint64, bool) override {}
  claPage* ShownPage() const override { return nullptr; }
  void StartEdit(claPage&, bool) override {}
  void SkipToSpace(claPageArea&, qint64) override {}
  void UpdateSelection(bool) override {}

 private:
  QSize mSize;
};
