#pragma once
// A FileSystem whose syncs return at once, for a test's own setting up and
// reading back, whose files nobody needs to survive a power cut: a sweep
// that prepares and judges its directory at every fault point would
// otherwise spend most of its time waiting for the disk.

#include "tests/support/forwarding_file_system.h"

namespace quav::test {

class UnsyncedFiles final : public ForwardingFileSystem {
 public:
  explicit UnsyncedFiles(FileSystem& inner) : ForwardingFileSystem(inner) {}
  int Fsync(int) override { return 0; }
};

}  // namespace quav::test
