#pragma once
// DOS-style names on a POSIX directory. In the program's setting names are
// case-insensitive, so "SONGS.DAT", "Songs.dat" and an existing "songs.dat" are
// one file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace quav {

// Attribute mask admitting every entry kind (read-only, hidden, system,
// volume label, directory, archive).
inline constexpr unsigned kAnyEntryKind = 0x3F;

// Searches the current directory for `name` and reports the entry's name as DOS
// would: upper-cased. A name with a directory part or a wildcard matches nothing.
// Directories count only when the mask admits them (0x10).
std::optional<std::string> FindFirstEntry(FileSystem& files, std::string_view name,
                                          unsigned attributeMask);

// The on-disk spelling of the entry in the current directory whose name equals
// `name` ignoring case, an exact spelling first. Empty when there is none (or
// the name has a directory part).
std::optional<std::string> ResolveEntryName(FileSystem& files, std::string_view name);

// Every entry in the current directory whose name equals `name` ignoring case:
// the exact spelling first, the others in byte order. Empty for a name with a
// directory part; nullopt when the directory cannot be read.
// `listError`, when given, receives the listing's -errno on that failure.
std::optional<std::vector<std::string>> MatchingEntryNames(FileSystem& files, std::string_view name,
                                                           int* listError = nullptr);

}  // namespace quav
