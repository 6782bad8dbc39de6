#pragma once
// A test fixture that runs each test inside a fresh empty directory, the
// current directory being where the program keeps its files.

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace quav::test {

class InTempDir : public ::testing::Test {
 protected:
  InTempDir() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.Path());
  }
  ~InTempDir() override { std::filesystem::current_path(previous_); }

  TempDir dir_;
  std::filesystem::path previous_;
};

}  // namespace quav::test
