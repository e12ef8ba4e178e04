#pragma once

#include <QWidget>

class claProperties;
class claPropertiesEdit;

// The page canvas of a document window, as far as the property panel needs it: it rebuilds the
// panel's content for the current selection, repaints itself, and takes the keyboard focus back
// from the panel's in-place text field. The selection and the drawing of pages come with the
// document window; until then FillProperties is where a selection's property builder runs.
class claEditor : public QWidget {
  Q_OBJECT
 public:
  explicit claEditor(QWidget* parent = nullptr);
  ~claEditor() override;

  // The property panel of the same window; set by the window during its set-up.
  claPropertiesEdit* Properties() const { return mProperties; }
  void SetProperties(claPropertiesEdit* panel) { mProperties = panel; }

  // The in-place web text editor shown over a text item while it is edited; may be none.
  QWidget* TextEdit() const { return mTextEdit; }
  void SetTextEdit(QWidget* view) { mTextEdit = view; }

  // Empties the panel's content, lets the selection fill it anew, opens the default section when
  // the new content shows every section closed, and with refresh repaints the panel at once.
  // Every row of the panel is replaced; rows that are still running a handler stay alive until
  // control returns to the event loop.
  virtual void UpdateSelection(bool refresh);

  // Repaints the canvas at once.
  virtual void Refresh(bool eraseBackground);

  int UpdateSelectionCount() const { return mUpdateSelectionCount; }

 protected:
  // Fills the emptied content for the current selection; sets its open-state record first.
  virtual void FillProperties(claProperties& content);

 private:
  claPropertiesEdit* mProperties = nullptr;
  QWidget* mTextEdit = nullptr;
  int mUpdateSelectionCount = 0;
};
