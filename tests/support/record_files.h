#pragma once
// Opening a record file the way the tests of the record file do: by a name
// found in any case, as a DOS program names its files.

#include <string>
#include <string_view>

#include "platform/files/directory_search.h"
#include "platform/files/record_file.h"

namespace quav {

// Opens the existing file `name`, resolved ignoring case through `files`,
// for reading and writing, at record 0. Missing file: code 2.
inline void OpenExisting(RecordFile& file, FileSystem& files, std::string_view name) {
  file.OpenPath(ResolveEntryName(files, name).value_or(std::string(name)));
}

}  // namespace quav
