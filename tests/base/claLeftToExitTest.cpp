#include "claLeftToExit.h"

#include <gtest/gtest.h>
#include <memory>

namespace {
struct Counted {
  explicit Counted(int& destroyed) : mDestroyed(destroyed) {}
  ~Counted() { ++mDestroyed; }
  int& mDestroyed;
};
}  // namespace

// A command-line build hands its model over once the site is written; the model's teardown is
// what the handover saves, so nothing handed over may be destroyed before the process ends, and
// the caller's handle is empty afterwards, as after any move.
TEST(LeftToExit, WhatIsHandedOverIsNeverDestroyed) {
  static int destroyed = 0;
  auto object = std::make_unique<Counted>(destroyed);
  claLeftToExit::Keep(std::move(object));
  EXPECT_EQ(object, nullptr);
  claLeftToExit::Keep(std::unique_ptr<Counted>());
  for (int n = 0; n < 3; ++n) claLeftToExit::Keep(std::make_unique<Counted>(destroyed));
  EXPECT_EQ(destroyed, 0);
}
