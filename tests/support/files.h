#pragma once
// Small file helpers for tests: a fresh directory, whole-file read and write.

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace quav::test {

class TempDir {
 public:
  TempDir();   // a new empty directory under the system's temp area
  ~TempDir();  // removes it and everything in it
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
// The names in `dir`, so a test can say that nothing but what it expects
// was left there.
std::set<std::string> EntryNames(const std::filesystem::path& dir);
// The bytes of every file in the tree at `path` (a file: its own), as a
// user who copies it moves them.
std::uintmax_t BytesUnder(const std::filesystem::path& path);
// A config file "QUAV.CFG" with "HeaderMark = <mark>" in `dir`.
void WriteConfig(const std::filesystem::path& dir, std::int32_t headerMark,
                 std::string_view extraLines = {});

}  // namespace quav::test
