#pragma once

#include <gtest/gtest.h>

#include <string>

#include "datafile/byte_kernels.h"

namespace de103::testing {

// The byte kernels of this build, the scalar one first, as the types of a typed test; each test
// is named after its kernel (BlockField/SSE2.…).
using ByteKernelTypes = datafile::AllByteKernels<::testing::Types>;
struct ByteKernelName {
  template <class Kernel>
  static std::string GetName(int) {
    return Kernel::NAME;
  }
};

// The fixture of a test for one kernel: skipped on a processor that does not run the kernel.
template <class Kernel>
class ByteKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Kernel::usable()) GTEST_SKIP() << "this processor does not run " << Kernel::NAME;
  }
};

}  // namespace de103::testing
