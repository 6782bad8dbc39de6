/*
 * Checks what CheckHeaderOrMark reports of SONGS.DAT: a file with a whole header record, no file
 * with or without a mark, or a file too short to hold a header. One table drives the test: each
 * row puts its file in the temporary directory, or leaves none, and the state, the song count and
 * the file's size are then compared.
 */
#include "songfile/header_or_mark.h"

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav::test {
namespace {

class HeaderOrMarkTest : public InTempDir {};

std::string HeaderAndSongs(int songs) {
  const RecordBytes header = EncodeHeaderRecord(7);
  std::string bytes(header.begin(), header.end());
  for (int i = 1; i <= songs; ++i) bytes += std::string(kSongRecordSize, '\0');
  return bytes;
}

TEST_F(HeaderOrMarkTest, TellsAFileWithAHeaderFromEachWayToBeRefused) {
  using State = HeaderOrMark::State;
  struct Case {
    const char* what;
    std::optional<std::string> file;  // none: no SONGS.DAT
    std::optional<std::int32_t> mark;
    State state;
    std::int64_t songs;
  };
  // A mark matters only where there is no file: an empty file with mark 5 is still kNoHeader, not
  // kNewWithMark.
  const Case cases[] = {
      {"header and two songs", HeaderAndSongs(2), std::nullopt, State::kHeader, 2},
      {"header only, a mark too", HeaderAndSongs(0), 5, State::kHeader, 0},
      {"header, a partial record after it", HeaderAndSongs(1) + "xy", std::nullopt, State::kHeader,
       1},
      {"no file, a mark", std::nullopt, 5, State::kNewWithMark, 0},
      {"no file, no mark", std::nullopt, std::nullopt, State::kNoFileNoMark, 0},
      {"an empty file", std::string(), 5, State::kNoHeader, 0},
      {"less than a record", std::string(400, 'R'), 5, State::kNoHeader, 0},
  };
  for (const Case& c : cases) {
    // A row without a file must not find the one an earlier row wrote.
    std::filesystem::remove("SONGS.DAT");
    if (c.file) WriteFileBytes("SONGS.DAT", *c.file);
    const HeaderOrMark checked = CheckHeaderOrMark(SystemFiles(), "SONGS.DAT", c.mark);
    EXPECT_EQ(checked.state, c.state) << c.what;
    EXPECT_EQ(checked.Songs(), c.songs) << c.what;
    EXPECT_EQ(checked.file.has_value(), c.file.has_value()) << c.what;
    if (c.file) {
      // The size takes in the partial record that Songs() leaves out, here the two bytes "xy".
      EXPECT_EQ(checked.file->sizeBytes, static_cast<long long>(c.file->size())) << c.what;
    }
  }
}

}  // namespace
}  // namespace quav::test
