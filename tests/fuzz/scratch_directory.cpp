/*
 * Gives a scope an emptied working directory and moves whole files in and out by name. The
 * constructor saves the current directory as an open descriptor, makes or reuses the one scratch
 * path held for the process, clears it and enters it; the destructor returns through that
 * descriptor. The current directory belongs to the whole process, so relative names resolve
 * differently inside the scope.
 */
#include "tests/fuzz/scratch_directory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace quav::fuzz {
namespace {

// An empty path means no directory has been made yet. MakeScratch calls this before registering
// RemoveScratch, so at exit the handler runs before the static path is destroyed.
std::filesystem::path& ScratchPath() {
  static std::filesystem::path path;
  return path;
}

void RemoveScratch() {
  std::error_code ignored;
  if (!ScratchPath().empty()) std::filesystem::remove_all(ScratchPath(), ignored);
}

const std::filesystem::path& MakeScratch() {
  if (!ScratchPath().empty()) return ScratchPath();
  std::error_code error;
  std::string base =
      std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
          ? "/dev/shm"
          : std::filesystem::temp_directory_path().string();
  // mkdtemp replaces the six X's in place, so afterwards the pattern is the new directory's name.
  std::string pattern = base + "/quavfuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch directory in " + base);
  ScratchPath() = pattern;
  std::atexit(RemoveScratch);
  return ScratchPath();
}

}  // namespace

InScratchDirectory::InScratchDirectory()
    : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0) Fail("cannot open the current directory");
  const std::filesystem::path& scratch = MakeScratch();
  // Emptied first, so that an input found failing fails again on its own,
  // with nothing (a history, a lock) left by the inputs run before it.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(scratch, error)) {
    std::filesystem::remove_all(entry.path(), error);
  }
  if (::chdir(scratch.c_str()) != 0) Fail("cannot enter the scratch directory");
}

InScratchDirectory::~InScratchDirectory() {
  if (::fchdir(previous_) != 0) Fail("cannot go back to the starting directory");
  ::close(previous_);
}

void WriteWholeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + name);
}

std::optional<std::string> ReadWholeFile(const std::string& name) {
  // Opened at the end so that tellg gives the size. An existing empty file comes back as an empty
  // string, not nullopt.
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) Fail("cannot read " + name);
  return bytes;
}

void RemoveFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
}

// abort skips the atexit handlers, so a scratch directory already made stays on disk with its
// files.
void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

}  // namespace quav::fuzz
