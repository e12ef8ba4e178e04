/*
 * Lays out a fixed closing page: texts and links in a column at x 100, two pictures at x 20 and a
 * single button. The constructor creates the button without caption or place, which
 * Event_ChangeButtonCaption supplies; Event_Open sets the title and makes it the action button.
 */
#include "winPublishDone.h"

#include "Multilingual.h"
#include "claDialogButton.h"
#include "claHostingDialogParts.h"
#include "claLabelLink.h"
#include "claPictureCanvas.h"


namespace parts = claHostingDialogParts;

winPublishDone::winPublishDone(QWidget* parent) : claDialogWindow(parent) {
  setObjectName(QStringLiteral("winPublishDone"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  SetPlacement(Placement::Default);
  parts::Label(this, "PublishFinishMessage", 100, 20, 471, 35);
  mPusOK = new claDialogButton(this);
  mPusOK->setDefault(true);
  parts::Label(this, "PublishFinishShowcase", 100, 67, 471, 38);
  parts::Label(this, "PublishFinishSuccess", 100, 279, 471, 38);
  mStaDomain2 = parts::Link(this, "PublishFinishShowcaseLinkText", "PublishFinishShowcaseLink", 100, 113, 471, 20);
  (new claPictureCanvas(QStringLiteral("picLogo"), this))->setGeometry(20, 20, 68, 66);
  (new claPictureCanvas(QStringLiteral("picCloud"), this))->setGeometry(20, 149, 68, 49);
  parts::Label(this, "PublishFinishCloudMessage", 100, 149, 471, 87);
  mStaDomain3 = parts::Link(this, "PublishFinishCloudLinkText", "TrevaluxCloudInfoLink", 100, 247, 471, 20);
  resize(591, 369);
}

void winPublishDone::Event_Open() {
  setWindowTitle(Multilingual::GetString(QStringLiteral("PublishFinishTitle")));
  SetActionButton(mPusOK);
}

void winPublishDone::Event_ChangeButtonCaption() {
  mPusOK->setText(Multilingual::GetString(QStringLiteral("ButtonClose")));
  // Keeps 20 pixels free at the right and the bottom: 427 + 144 is 571 of 591, and 329 + 20 is 349
  // of 369. A new window size needs new numbers here.
  parts::PlaceButton(mPusOK, 427, 329, 144, 20);
}

