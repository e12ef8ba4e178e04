#pragma once

#include "claDialogWindow.h"

class claDialogButton;
class claLabelLink;

// The dialog that ends a publish through the hosting service whose site address is known: the
// address as a link, the hosting account page (more domains) and the showcase. One button (Close,
// also Return); Escape closes it as the close box does. Not resizable.
class winHostingDone : public claDialogWindow {
  Q_OBJECT
 public:
  explicit winHostingDone(QWidget* parent = nullptr);

  // The address the service's folder alias names, or a whole address: "https://" and the host
  // name when the text is one (an internationalised name is kept as typed, any letter case, a
  // trailing "/" dropped), else empty. The alias comes from the hosting service and ends up
  // opened in the browser, so nothing but a host name passes: no other scheme, no path, no port,
  // no user part, no markup.
  static QString SiteAddress(const QString& domainOrAddress);

  // Shows `address` (a SiteAddress) in staDomain; a click opens exactly it.
  void SetAddress(const QString& address);

  claDialogButton* pusOK() const { return mPusOK; }
  claLabelLink* staDomain() const { return mStaDomain; }
  claLabelLink* staDomain1() const { return mStaDomain1; }  // the hosting account page
  claLabelLink* staDomain2() const { return mStaDomain2; }  // the showcase

 protected:
  void Event_Open() override;
  void Event_ChangeButtonCaption() override;

 private:
  claDialogButton* mPusOK;
  claLabelLink* mStaDomain;
  claLabelLink* mStaDomain1;
  claLabelLink* mStaDomain2;
};
