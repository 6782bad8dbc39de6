#pragma once
// Whether the file system holding `directory` gives files without a name
// (O_TMPFILE), which an import writes its new file ahead into. Where it does
// not (macOS, some file systems) the import takes its staged way, and the
// tests expect that way there.

#include <string>

#include "platform/files/record_file.h"

namespace quav::test {

inline bool UnnamedFilesIn(const std::string& directory) {
  RecordFile probe(SystemFiles(), 1, "probe for files without a name");
  return probe.CreateUnnamed(directory);
}

}  // namespace quav::test
