/*
 * Answers the model with a page, area and fixed size, and appends the names of some requests to a
 * list in call order for a test to compare; the other requests do nothing and leave no trace.
 */
#pragma once

#include "claCanvasView.h"

#include <QStringList>

// A canvas that records what the model asks of it, for tests of the model without a window.
class RecordingCanvasView : public claCanvasView {
 public:
  QStringList log;

  claPage* Page() const override { return page; }
  claPageArea* Area() const override { return area; }
  // The flag is dropped: Refresh(true) and Refresh(false) leave the same entry.
  void Refresh(bool) override { log << QStringLiteral("Refresh"); }
  void RefreshProperties() override { log << QStringLiteral("RefreshProperties"); }
  void SetCursorShape(Qt::CursorShape) override {}
  void CallSetUndoStep() override { log << QStringLiteral("SetUndoStep"); }
  void CallSetSaveChanges() override { log << QStringLiteral("SetSaveChanges"); }
  void CallTitleChanged() override { log << QStringLiteral("TitleChanged"); }
  QSize CanvasSize() const override { return {800, 600}; }
  void DrawSelection(QPainter&, int, int, int, int, int, bool) override {}
  bool ShowsDistanceMeasurements() const override { return false; }
  // Kept apart from `log`, so the order relative to the logged calls is lost; repeated names stay.
  void EnableMenuItem(const QString& name) override { enabled << name; }
  void Show(qint64, bool) override {}
  claPage* ShownPage() const override { return page; }
  void StartEdit(claPage&, bool) override {}
  void SkipToSpace(claPageArea&, qint64) override {}
  void UpdateSelection(bool) override { log << QStringLiteral("UpdateSelection"); }

  // Set by the test and not deleted here; while null, Page and ShownPage both return null.
  claPage* page = nullptr;
  claPageArea* area = nullptr;
  QStringList enabled;
};
