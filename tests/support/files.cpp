/*
 * Works on the real disk through std::filesystem and file streams, so tests can lay out files and
 * look at what is left. A TempDir claims a new directory when built and removes the whole tree
 * when destroyed, so paths taken from it are good only while it lives. Contents are read and
 * written in binary mode, so bytes pass unchanged, and a file that cannot be opened ends in an
 * exception.
 */
#include "tests/support/files.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quav::test {

// As mkdtemp makes it, but through the standard library, which Windows has too:
// a new directory of a random name that only its owner may enter.
TempDir::TempDir() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "quavedit-test-" << std::hex << random() << random();
    const auto candidate = base / name.str();
    std::error_code error;
    // create_directory also returns false, with no error set, when a directory of that name
    // exists; only a real error ends the search.
    if (!std::filesystem::create_directory(candidate, error)) {
      if (error) throw std::runtime_error("cannot make a directory in " + base.string());
      continue;  // the name is taken
    }
    std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    path_ = candidate;
    return;
  }
  throw std::runtime_error("no free directory name in " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test process.
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // For an empty file this inserts nothing and sets failbit on bytes; str() still gives the right
  // result, an empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> EntryNames(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::uintmax_t BytesUnder(const std::filesystem::path& path) {
  if (!std::filesystem::is_directory(path)) return std::filesystem::file_size(path);
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteConfig(const std::filesystem::path& dir, std::int32_t headerMark,
                 std::string_view extraLines) {
  std::string text = "HeaderMark = " + std::to_string(headerMark) + "\n";
  text += extraLines;
  WriteFileBytes(dir / "QUAV.CFG", text);
}

}  // namespace quav::test
