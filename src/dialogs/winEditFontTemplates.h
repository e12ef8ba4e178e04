#pragma once

#include "claDialogWindow.h"

class QTreeWidget;
class claDialogButton;
class claFontTemplatesDialog;
class claMiniButton;

// The font template dialog over a claFontTemplatesDialog: the list shows the model's rows, and
// every button, rename and selection goes through the model, which changes the registry at once.
// There is no cancel: OK and the close box both end it.
class winEditFontTemplates : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winEditFontTemplates(claFontTemplatesDialog& model, QWidget* parent = nullptr);
  ~winEditFontTemplates() override;

  // Runs the dialog modally and closes it.
  void Run();

  QTreeWidget* lstFont() const { return mList; }
  claMiniButton* canAdd() const { return mAdd; }
  claMiniButton* canRemove() const { return mRemove; }
  claMiniButton* canDuplicate() const { return mDuplicate; }
  claMiniButton* canEdit() const { return mEdit; }
  claDialogButton* pusOK() const { return mOK; }

  // The remove action: asks first, since a removed template cannot be brought back and the styles
  // based on it fall back to the master template.
  void RemoveSelected();

 protected:
  void Event_Open() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The list as the model holds it, with the model's selection.
  void ShowRows();
  void ShowButtons();
  void ShowMenu(const QPoint& at);

  claFontTemplatesDialog& mModel;
  bool mFilling = false;
  QTreeWidget* mList;
  claMiniButton* mAdd;
  claMiniButton* mDuplicate;
  claMiniButton* mEdit;
  claMiniButton* mRemove;
  claDialogButton* mOK;
};
