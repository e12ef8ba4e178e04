#pragma once

#include "claDialogWindow.h"

class QLabel;
class claDialogButton;
class claLabelLink;

// The dialog that ends a full publish when no address of the site is at hand (an upload to the
// user's own server): the site is published, please check it; an invitation to the showcase; the
// hosting service's offer; good wishes. Its content is fixed: nothing depends on the site, the
// server or the account. A link whose address is not a web address is not shown, so a missing
// text never becomes something opened. Not resizable, one button (Close, also Return).
class winPublishDone : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winPublishDone(QWidget* parent = nullptr);

  claDialogButton* pusOK() const { return mPusOK; }
  claLabelLink* staDomain2() const { return mStaDomain2; }  // the showcase
  claLabelLink* staDomain3() const { return mStaDomain3; }  // the hosting service's page

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;

 private:
  claDialogButton* mPusOK;
  claLabelLink* mStaDomain2;
  claLabelLink* mStaDomain3;
};
