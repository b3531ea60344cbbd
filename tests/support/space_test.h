// A fixture for tests of the built program: a space made by `space create`
// in a temporary directory, and the program run inside it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"

namespace testing_support {

class SpaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = RunTamrosk({"space", "create", "sp", "--verbose", "0"}, InDir(dir_.path()));
    ASSERT_EQ(r.status, 0) << r.out;
    sp_ = dir_ / "sp";
  }
  RunResult run(const std::vector<std::string>& args) { return RunTamrosk(args, InDir(sp_)); }

  TempDir dir_;
  std::string sp_;
};

}  // namespace testing_support
