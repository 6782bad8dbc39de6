// Real write failures, not injected ones: a file system that is full (a small
// tmpfs, where one can be mounted) and a file size limit (RLIMIT_FSIZE, which
// works everywhere). The add or delete stops with "Runtime error 101" and
// SONGS.DAT is byte-identical to before.

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/generator/song_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
constexpr std::size_t kPage = 4096;
const char kAddKeys[] = "12clue\rsecond\rNo Room\rlyrics\rmore\rA";
const char kDeleteKeys[] = "32\rY";

// A tmpfs of a few pages mounted on a fresh directory, taken down again.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::filesystem::path& where) : where_(where) {
    std::filesystem::create_directory(where_);
    if (::mount("tmpfs", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Error() const { return error_; }

 private:
  std::filesystem::path where_;
  bool mounted_ = false;
  std::string error_;
};

// Writes to `path` until the file system has no page left.
void FillUp(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::string block(kPage, 'x');
  while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
  }
  while (std::fwrite("x", 1, 1, file) == 1) {
  }
  std::fclose(file);
}

// A number of songs whose file ends so near a page's end that one more
// record needs a new page: the append writes a part of it, then fails.
std::int32_t SongsEndingNearAPage() {
  for (std::int32_t songs = 100;; ++songs) {
    const std::size_t tail = (static_cast<std::size_t>(songs) + 1) * kSongRecordSize % kPage;
    if (tail != 0 && kPage - tail < kSongRecordSize / 2) return songs;
  }
}

struct FullCase {
  const char* name;
  bool adding;
  const char* keys;
  const char* error;
};
void PrintTo(const FullCase& c, std::ostream* out) { *out << c.name; }

class DiskFullTest : public ::testing::TestWithParam<FullCase> {};

TEST_P(DiskFullTest, FullFileSystemIsError101AndTheFileIsUntouched) {
  TempDir dir;
  SmallFileSystem small(dir / "small");
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here: " << small.Error();
  const auto where = dir / "small";
  WriteConfig(where, kMark);
  const std::string before = GenerateSongFile(SongsEndingNearAPage(), kMark, 5);
  WriteFileBytes(where / "SONGS.DAT", before);
  FillUp(where / "FILLER");

  ChildProcess child(where, {"QUAV.CFG"});
  child.Send(GetParam().keys);
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 101);
  EXPECT_NE(child.Output().find(GetParam().error), std::string::npos) << child.Output();
  EXPECT_EQ(ReadFileBytes(where / "SONGS.DAT"), before);
}

TEST_P(DiskFullTest, FileSizeLimitIsError101AndTheFileIsUntouched) {
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string before = GenerateSongFile(3000, kMark, 5);
  WriteFileBytes(dir / "SONGS.DAT", before);

  // Room for part of one more record, or for half of the delete's copy.
  const auto size = static_cast<long long>(before.size());
  ChildProcess child(dir.Path(), {"QUAV.CFG"},
                     ChildOptions{.fileSizeLimit = GetParam().adding ? size + 200 : size / 2});
  child.Send(GetParam().keys);
  child.CloseInput();
  EXPECT_EQ(child.Wait(), 101);
  EXPECT_NE(child.Output().find(GetParam().error), std::string::npos) << child.Output();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, DiskFullTest,
    ::testing::Values(FullCase{"Add", true, kAddKeys, "Runtime error 101 at AddSong, SONGS.DAT.\n"},
                      FullCase{"Delete", false, kDeleteKeys,
                               "Runtime error 101 at DeleteSong, songs.Tmp.\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
