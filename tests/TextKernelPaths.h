#pragma once

#include "claTextKernels.h"

#include <gtest/gtest.h>

#include <string>

// A fixture (on `Base`) whose tests run once on each path of the text kernels, that path active
// for the test's run and the one before it active again after it. A path the processor lacks is
// skipped, and the skip says why. Instantiate with SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(Fixture).
template <class Base = ::testing::Test>
class OnEachTextKernelPath : public Base, public ::testing::WithParamInterface<claTextKernels::Path> {
 protected:
  void SetUp() override {
    const claTextKernels::Path path = this->GetParam();
    if (!claTextKernels::Available(path))
      GTEST_SKIP() << "the processor lacks the " << claTextKernels::Name(path) << " path";
    mBefore = claTextKernels::ActivePath();
    claTextKernels::ForcePath(path);
    mForced = true;
    Base::SetUp();
  }
  void TearDown() override {
    if (!mForced) return;
    Base::TearDown();
    claTextKernels::ForcePath(mBefore);
  }

 private:
  claTextKernels::Path mBefore = claTextKernels::Path::Scalar;
  bool mForced = false;
};

inline std::string TextKernelPathName(const ::testing::TestParamInfo<claTextKernels::Path>& info) {
  return claTextKernels::Name(info.param);
}

#define SOLVANTO_ON_EACH_TEXT_KERNEL_PATH(Fixture)                                                   \
  INSTANTIATE_TEST_SUITE_P(, Fixture,                                                              \
                           ::testing::Values(claTextKernels::Path::Scalar, claTextKernels::Path::Sse2, \
                                             claTextKernels::Path::Avx2),                          \
                           TextKernelPathName)
