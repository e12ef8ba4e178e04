#pragma once

#include "claPropertyEdit.h"

// A row that offers a push button instead of a value; its subclasses give Action its meaning
// (open a dialog, run a command). Only an Action that changed something reports a change.
class claPropertyEditButton : public claPropertyEdit {
 public:
  claPropertyEditButton(claDynamicVariables* record, const QString& caption, const QString& buttonCaption,
                        claProject* project, const QString& checkBoxKey);

  const QString& ButtonCaption() const { return mButtonCaption; }
  void SetButtonCaption(const QString& caption) { mButtonCaption = caption; }
  bool IsPressed() const { return mPressed; }

 protected:
  // At the release that ends a press on the button; true when something the panel shows changed.
  virtual bool Action();

  void Update(QPainter& g, int x, int y, int width, int height) override;
  bool MouseDown(int x, int y) override;
  void MouseUp(int x, int y) override;

 private:
  QString mButtonCaption;
  bool mPressed = false;
};
