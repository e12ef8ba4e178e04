#pragma once

#include <QString>

class claMenuBar;

// A window or control that handles menu commands by item name. The menu bar asks the focused
// control and the widgets holding it, then the window, then the application; the first target
// with a handler for the name runs it. No name is handled on more than one level.
class claMenuCommandTarget {
 public:
  virtual ~claMenuCommandTarget() = default;
  // True while this target has a handler for the item named `name`.
  virtual bool HasMenuHandler(const QString& name) const = 0;
  // Runs the handler; true: the command was handled.
  virtual bool RunMenuHandler(const QString& name) = 0;
  // This target's part of the enabling pass, after the items were set from their flags.
  virtual void EnableMenuItems(claMenuBar& bar) { (void)bar; }
  // Asked of the bar's window before any target runs `name`: true when the window keeps the
  // command for later (a job holds it); the bar then runs nothing now.
  virtual bool HoldsMenuCommand(const QString& name) {
    (void)name;
    return false;
  }
};
