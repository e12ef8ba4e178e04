#pragma once

// Runs the entry `name` of the contextual menu `item` builds, as a click on it does; a failure of
// the test when the menu has no such entry or shows it disabled.
#include "claContextMenu.h"
#include "claPageItem.h"

#include <QString>
#include <gtest/gtest.h>

inline void claRunContextMenuEntry(claPageItem& item, const QString& name) {
  claContextMenu menu;
  item.CallConstructContexualMenu(&menu, 0, 0);
  for (const auto& e : menu.Entries())
    if (e.name == name) {
      ASSERT_TRUE(e.enabled) << name.toStdString();
      e.action();
      return;
    }
  ADD_FAILURE() << "no entry " << name.toStdString();
}
