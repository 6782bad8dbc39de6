#pragma once
// Files for benchmarks: a fresh directory to work in, generated song files
// kept in memory between runs, and the plain-POSIX floors the operations are
// measured against.

#include <cstdint>
#include <string>
#include <string_view>

namespace quav::bench {

inline constexpr std::int32_t kHeaderMark = 4242;

// A new directory under $TMPDIR (or /tmp), made the current directory while
// it lives, since the operations work on files in the current directory.
class BenchDirectory {
 public:
  BenchDirectory();
  ~BenchDirectory();
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// The bytes of a generated file of `songs` songs, made once per size.
const std::string& SongFileBytes(std::int32_t songs);

// Writes `bytes` to `name` (created or truncated) and fsyncs it, so a timed
// run starts with nothing dirty in the page cache. Throws on failure.
void WriteFileSynced(const std::string& name, std::string_view bytes);
// Cuts `name` back to `length` bytes and fsyncs it.
void TruncateSynced(const std::string& name, long long length);

// Floor of a listing's input: reads `name` whole, 1 MiB at a time. Returns
// the bytes read.
std::uint64_t ReadWhole(const std::string& name);
// The bytes of `name`, for checking what a run left; empty if unreadable.
std::string ReadFileText(const std::string& name);
// Floor of a delete: copies `from` to `temp` 1 MiB at a time, fsyncs it,
// renames it over `from` and fsyncs the directory.
void CopyReplaceSynced(const std::string& from, const std::string& temp);
// Floor of an add: appends one record of `bytes` to `name` and fsyncs it.
void AppendSynced(const std::string& name, std::string_view bytes);

}  // namespace quav::bench
