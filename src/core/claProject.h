#pragma once

#include <QString>
#include <memory>

class claDynamicVariables;
class claUndoManager;
class claEditor;

// The root of a website document: its site settings, id counter and undo journal.
class claProject {
 public:
  claProject();
  virtual ~claProject();
  claProject(const claProject&) = delete;
  claProject& operator=(const claProject&) = delete;

  claDynamicVariables& Dyn() { return *mDyn; }
  const claDynamicVariables& Dyn() const { return *mDyn; }

  claUndoManager* UndoManager() const { return mUndoManager.get(); }
  void SetUndoManager(std::unique_ptr<claUndoManager> journal);

  // The page canvas of the document window that shows the project; none while no window does.
  // Not owned: the window owns its canvas.
  claEditor* Editor() const { return mEditor; }
  void SetEditor(claEditor* editor) { mEditor = editor; }

  // Hands out the next element id from "IdCounter"; bookkeeping, so no undo record.
  qint64 GetId();

  qint64 FileVersion = 9;     // format version of the file being read
  bool CancelSave = false;    // set by autosave to stop a running save
  bool OpenOldFontHack = false;

 private:
  std::unique_ptr<claDynamicVariables> mDyn;
  std::unique_ptr<claUndoManager> mUndoManager;
  claEditor* mEditor = nullptr;
};
