#pragma once
// What both fuzz targets share: a scratch directory to run the operations in,
// and whole-file helpers that report failures loudly (a fuzz target has no
// test framework to do it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quav::fuzz {

// Runs its scope inside one directory, made on first use (on tmpfs where
// there is one, so the program's fsyncs cost nothing), emptied on every
// entry and removed at exit.
// The process goes back to where it was at the end of the scope, because
// libFuzzer names its corpus and artifacts relative to that.
class InScratchDirectory {
 public:
  InScratchDirectory();
  ~InScratchDirectory();
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

 private:
  int previous_;
};

void WriteWholeFile(const std::string& name, std::string_view bytes);
// nullopt when the file does not exist.
std::optional<std::string> ReadWholeFile(const std::string& name);
void RemoveFile(const std::string& name);

// Reports a broken promise and aborts, so libFuzzer keeps the input.
[[noreturn]] void Fail(const std::string& what);

}  // namespace quav::fuzz
