#pragma once
// A FileSystem that refuses files without a name (O_TMPFILE) as a file system
// without them does, so a test can take the path every other system takes.

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "tests/support/forwarding_file_system.h"

namespace quav::test {

class NoUnnamedFiles final : public ForwardingFileSystem {
 public:
  explicit NoUnnamedFiles(FileSystem& inner, int refusal = EOPNOTSUPP)
      : ForwardingFileSystem(inner), refusal_(refusal) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE) return -refusal_;
#endif
    return inner_.Open(path, flags, mode);
  }

 private:
  [[maybe_unused]] int refusal_;  // unused where there are no such files to refuse
};

}  // namespace quav::test
