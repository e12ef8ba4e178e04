#pragma once

#include "claPropertyEditButtonLink.h"

// Web text editor: the link of the editor's selection ("Link", switched by "HasLink"). A
// confirmed link or a toggle sends both to the editor's page, the link's tabs written as
// "#chr9#"; a cancelled dialog sends nothing.
class claPropertyEditButtonSelLink : public claPropertyEditButtonLink {
 public:
  using claPropertyEditButtonLink::claPropertyEditButtonLink;

 protected:
  void LinkAction() override;
  void LinkCheckBoxAction() override;
};
