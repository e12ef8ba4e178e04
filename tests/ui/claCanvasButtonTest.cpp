#include "claControlTestSupport.h"
#include "claMiniButton.h"
#include "claWindowButton.h"

#include <gtest/gtest.h>
#include <memory>

// What the base decides for every look, run on each look at its own size.

TEST(claCanvasButton, ReleaseCountsInsideFromOneToTheSize) {
  enum Look { Mini, Window };
  struct Case {
    Look look;
    QPoint release;
    bool dragFirst;  // dragged to the release point, or released there straight from the press
    bool action;
  };
  const Case cases[] = {
      {Mini, {0, 10}, false, false},   {Mini, {10, 0}, false, false},   {Mini, {1, 1}, false, true},
      {Mini, {22, 22}, false, true},   {Mini, {23, 10}, false, false},  {Mini, {10, 23}, false, false},
      {Window, {0, 10}, true, false},  {Window, {10, 0}, true, false},  {Window, {31, 10}, true, true},
      {Window, {10, 23}, true, true},  {Window, {32, 10}, true, false}, {Window, {1, 1}, true, true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<claCanvasButton> button;
    if (c.look == Mini)
      button = std::make_unique<claMiniButton>();
    else
      button = std::make_unique<claWindowButton>();
    button->EnsureOpen();
    int actions = 0;
    QObject::connect(button.get(), &claCanvasButton::Action, [&] { ++actions; });
    Press(button.get(), {10, 10});
    if (c.dragFirst) Drag(button.get(), c.release);
    Release(button.get(), c.release);
    const std::string row = (c.look == Mini ? "mini " : "window ") + std::to_string(c.release.x()) + "," +
                            std::to_string(c.release.y());
    EXPECT_EQ(actions, c.action ? 1 : 0) << row;
    EXPECT_FALSE(button->IsActive()) << row;
  }
}
