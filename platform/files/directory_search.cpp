/*
 * Matches a DOS-style name against the listing of the current directory, ignoring case.
 * MatchingEntryNames lists, filters and orders; ResolveEntryName takes its first result,
 * FindFirstEntry the first that still exists and that the mask admits. Both return nullopt for an
 * unreadable directory as well as for no match; only MatchingEntryNames tells the two apart.
 */
#include "platform/files/directory_search.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/text/ascii_text.h"

namespace quav {
namespace {

constexpr unsigned kDirectoryAttribute = 0x10;

}  // namespace

std::optional<std::vector<std::string>> MatchingEntryNames(FileSystem& files, std::string_view name,
                                                           int* listError) {
  std::vector<std::string> matches;
  // Returns an empty list, not nullopt, before any listing, so listError stays untouched.
  if (name.empty() || name.find('/') != std::string_view::npos) return matches;
  std::vector<std::string> names;
  if (const int listed = files.ListDirectory(".", names); listed < 0) {
    if (listError) *listError = listed;
    return std::nullopt;
  }
  for (std::string& entry : names) {
    if (NamesEqualIgnoringCase(entry, name)) matches.push_back(std::move(entry));
  }
  // The exact spelling first, then a fixed order whatever readdir gave.
  std::sort(matches.begin(), matches.end(), [name](const std::string& a, const std::string& b) {
    const bool aExact = a == name;
    const bool bExact = b == name;
    if (aExact != bExact) return aExact;
    return a < b;
  });
  return matches;
}

std::optional<std::string> ResolveEntryName(FileSystem& files, std::string_view name) {
  auto matches = MatchingEntryNames(files, name);
  if (!matches || matches->empty()) return std::nullopt;
  return std::move(matches->front());
}

std::optional<std::string> FindFirstEntry(FileSystem& files, std::string_view name,
                                          unsigned attributeMask) {
  // MatchingEntryNames would compare these characters literally, and a POSIX name may contain
  // them.
  if (name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  const auto matches = MatchingEntryNames(files, name);
  if (!matches) return std::nullopt;
  for (const std::string& entry : *matches) {
    struct stat info {};
    if (files.Lstat(entry, &info) < 0) continue;  // gone since the listing
    // Mask 0x3F includes 0x10 and admits a directory; mask 0 moves on to the next match.
    if (S_ISDIR(info.st_mode) && (attributeMask & kDirectoryAttribute) == 0) continue;
    // The upper-cased name may differ from the spelling on disk, which ResolveEntryName gives.
    return UpperAsciiText(entry);
  }
  return std::nullopt;
}

}  // namespace quav
