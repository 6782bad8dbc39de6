#pragma once
// The run-time error a piece of code stops with, for tests of failure paths.

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"

namespace quav::test {

// Runs `body` and returns the run-time error it raised, failing the test if
// it raised none.
template <typename Body>
RunTimeError Raised(Body&& body) {
  try {
    body();
  } catch (const RunTimeError& error) {
    return error;
  }
  ADD_FAILURE() << "no run-time error";
  return {};
}

}  // namespace quav::test
