#pragma once
// The tests' name for the forwarding table of platform/files/.

#include "platform/files/forwarding_file_system.h"

namespace quav::test {
using quav::ForwardingFileSystem;
}  // namespace quav::test
