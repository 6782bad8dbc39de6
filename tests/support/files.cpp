/*
 * Gives tests a scratch directory tied to an object's lifetime and helpers that move whole files
 * in and out of strings, throwing when a file cannot be opened or written.
 */
#include "tests/support/files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quav::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quavedit-test-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Binary mode keeps line ends as they are stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> EntryNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  // Lists one level only; a subdirectory appears by name, without its contents.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteConfig(const std::filesystem::path& dir, std::int32_t headerMark,
                 std::string_view extraLines) {
  std::string text = "HeaderMark = " + std::to_string(headerMark) + "\n";
  // Appended unchanged, so the caller supplies any line ends it needs.
  text += extraLines;
  WriteFileBytes(dir / "QUAV.CFG", text);
}

}  // namespace quav::test
