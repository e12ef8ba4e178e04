#pragma once

#include "claDynamicVariables.h"
#include "claEditor.h"
#include "claProject.h"
#include "claProperties.h"
#include "claPropertiesEdit.h"
#include "claPropertiesOpen.h"
#include "claPropertyEditSection.h"
#include "claPropertyElement.h"
#include "claPropertyField.h"
#include "claUndoManager.h"

#include <functional>

// Counts the panel's change reports.
struct ChangeCounter {
  explicit ChangeCounter(claPropertiesEdit* panel) {
    QObject::connect(panel, &claPropertiesEdit::PropertyChanged, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

// A row whose height and answers a test chooses; it records what reaches it.
class ProbeRow : public claPropertyElement {
 public:
  explicit ProbeRow(int height, bool takesFocus = false, bool takesPress = true)
      : mHeight(height), mTakesFocus(takesFocus), mTakesPress(takesPress) {}
  int lastDownY = -1, lastUpY = -1, focusAsked = 0;

 protected:
  int Event_Update(QPainter&, int, int, int) override { return mHeight; }
  int Event_GetHeight() override { return mHeight; }
  bool Event_SetFocus() override {
    ++focusAsked;
    return mTakesFocus;
  }
  bool Event_MouseDown(int, int y) override {
    lastDownY = y;
    return mTakesPress;
  }
  void Event_MouseUp(int, int y) override { lastUpY = y; }

 private:
  int mHeight;
  bool mTakesFocus, mTakesPress;
};

// A canvas whose selection rebuilds the panel with whatever the test's builder appends.
class TestEditor : public claEditor {
 public:
  std::function<void(claProperties&)> builder;

 protected:
  void FillProperties(claProperties& content) override {
    if (builder) builder(content);
  }
};

// A project, its store and a panel 300 wide with its in-place field.
struct PanelFixture {
  PanelFixture() {
    panel.resize(300, 600);
    field = new claPropertyField(&panel);
    panel.SetField(field);
    panel.Properties().SetOpen(open);
  }
  claDynamicVariables& Dyn() { return project.Dyn(); }
  int Records() const { return project.UndoManager()->RecordCount(); }
  int Steps() const { return static_cast<int>(project.UndoManager()->StepNames().size()); }
  claPropertyEditSection* AddSection(const QString& title) { return panel.Properties().AddSection(title); }
  // Lays the rows out as a paint would.
  void Layout() { panel.EnsureLaidOut(); }

  claProject project;
  claPropertiesEdit panel;
  claPropertyField* field = nullptr;
  std::shared_ptr<claPropertiesOpen> open = std::make_shared<claPropertiesOpen>(1);
};
