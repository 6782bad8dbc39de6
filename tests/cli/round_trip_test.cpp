// Export then import --replace of that export gives back the very bytes of a
// SONGS.DAT that quavedit wrote, in CSV and JSON Lines, through a file and
// through a pipe, from an empty file to the largest one: texts hold every
// byte value (0 and control bytes included) at full length, and the header
// carries a mark whose low 16 bits differ from it. A second case takes the
// songs the real quavedit adds at a terminal.

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/cli/process_pipeline.h"
#include "tests/generator/every_byte_songs.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

// Negative and beyond 16 bits: the header stores only its low 16 bits, 0x32EB.
constexpr std::int32_t kOddMark = -123456789;

const std::string kQuavsongs = QUAVSONGS_BINARY;

ino_t Inode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_ino;
}

// Where two files first differ, so a failure on a 13 MB file says something
// a reader can use instead of printing both.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "identical";
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
         ", first difference at byte " + std::to_string(at) + " (record " +
         std::to_string(at / kSongRecordSize) + ", offset " + std::to_string(at % kSongRecordSize) +
         ")";
}

enum class Route { kFile, kPipe };

struct RoundTrip {
  std::int32_t songs;
  std::string format;  // "csv" or "jsonl"
  Route route;
};

std::string ImportedLine(std::int32_t songs);

// Exports SONGS.DAT of `dir` and imports it back with --replace, then checks
// that the file is byte for byte `original` and was written anew.
void ExportAndReimport(const std::filesystem::path& dir, const std::string& original,
                       const std::string& format, Route route) {
  const std::int32_t songs = static_cast<std::int32_t>(original.size() / kSongRecordSize) - 1;
  const ino_t before = Inode(dir / "SONGS.DAT");
  std::set<std::string> expectedEntries = EntryNames(dir);
  if (route == Route::kPipe) {
    ProcessPipeline pipeline(
        dir, {{kQuavsongs, "export", "--format", format},
              {kQuavsongs, "import", "--replace", "--allow-empty", "--format", format, "-"}});
    ASSERT_TRUE(pipeline.Wait()) << "export | import did not end in time";
    EXPECT_EQ(pipeline.Status(0), 0) << pipeline.Errors(0);
    EXPECT_EQ(pipeline.Status(1), 0) << pipeline.Errors(1);
    EXPECT_EQ(pipeline.Errors(0), "");
    EXPECT_EQ(pipeline.Errors(1), "");
    EXPECT_EQ(pipeline.Output(), ImportedLine(songs));
  } else {
    // Run from elsewhere: -C names the directory, and the export file's name
    // is taken inside it; the import finds the format from the name.
    TempDir elsewhere;
    const std::string name = "songs." + format;
    const ProcessResult exported =
        RunProcess(elsewhere.Path(),
                   {kQuavsongs, "-C", dir.string(), "export", "--format", format, "-o", name});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    EXPECT_EQ(exported.output, "");
    EXPECT_EQ(exported.errors, "");
    ASSERT_TRUE(std::filesystem::exists(dir / name));
    expectedEntries.insert(name);
    const ProcessResult imported =
        RunProcess(elsewhere.Path(),
                   {kQuavsongs, "-C", dir.string(), "import", "--replace", "--allow-empty", name});
    EXPECT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(imported.errors, "");
    EXPECT_EQ(imported.output, ImportedLine(songs));
  }
  const std::string after = ReadFileBytes(dir / "SONGS.DAT");
  EXPECT_TRUE(after == original) << FirstDifference(original, after);
  // The import wrote a new file and renamed it into place (the byte compare
  // alone would also pass if it had changed nothing), and left no temporary
  // file behind.
  EXPECT_NE(Inode(dir / "SONGS.DAT"), before);
  // The file replaced is kept, as a second name of the same file.
  EXPECT_EQ(Inode(dir / "SONGS.BAK"), before);
  expectedEntries.insert("SONGS.BAK");
  expectedEntries.insert("SONGS.HIS");  // the history of the import
  EXPECT_EQ(EntryNames(dir), expectedEntries);
}

class RoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, ExportThenImportReplaceGivesBackTheSameBytes) {
  const RoundTrip& trip = GetParam();
  TempDir dir;
  const std::string original =
      GenerateEveryByteSongFile(trip.songs, kOddMark, static_cast<std::uint64_t>(trip.songs) + 1);
  WriteFileBytes(dir / "SONGS.DAT", original);
  ExportAndReimport(dir.Path(), original, trip.format, trip.route);
}

std::vector<RoundTrip> Trips() {
  std::vector<RoundTrip> trips;
  for (std::int32_t songs : {0, 1, 2, 500}) {
    for (const char* format : {"csv", "jsonl"}) {
      for (Route route : {Route::kFile, Route::kPipe}) trips.push_back({songs, format, route});
    }
  }
  // The large files once per format, each format by both routes, so the
  // test stays short (the sanitizer build takes about 40 s for the largest).
  trips.push_back({5000, "csv", Route::kPipe});
  trips.push_back({5000, "jsonl", Route::kFile});
  trips.push_back({kMaxSongs, "csv", Route::kFile});
  trips.push_back({kMaxSongs, "jsonl", Route::kPipe});
  return trips;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoundTripTest, ::testing::ValuesIn(Trips()), [](const auto& trip) {
  return std::to_string(trip.param.songs) + "_" + trip.param.format +
         (trip.param.route == Route::kPipe ? "_pipe" : "_file");
});

// Songs typed at a terminal into the real quavedit, which makes the file.
struct TypedSong {
  char level;
  std::string lines;  // clue (two lines), title, lyrics (two lines), each ended by Enter
};

TEST(RoundTripQuaveditTest, SongsAddedByQuaveditComeBackByteForByte) {
  TempDir dir;
  WriteConfig(dir.Path(), kOddMark);
  const std::vector<TypedSong> songs = {
      // Accented letters typed in UTF-8 are stored as their CP437 bytes.
      {'2',
       "Caf\xC3\xA9 con leche, \"doble\"\rse\xC3\xB1or\r"
       "Fa\xC3\xA7"
       "ade \xC3\xBC"
       "ber\r"
       "la la, la\r\"end\"\r"},
      // Blanks at either end and a title at full length.
      {'5', " leading\rtrailing \r" + std::string(75, 'T') + "\r\rsecond line only\r"},
      {'1', "one\rtwo\rPlain Title\rverse\rchorus\r"},
  };
  {
    PtySession session(dir.Path(), {"QUAV.CFG"});
    ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
    for (const TypedSong& song : songs) {
      const std::size_t from = session.Output().size();
      session.Send("1");
      ASSERT_TRUE(session.WaitFor("5. Bonus\r\n", 5s, from));
      session.Send(std::string(1, song.level) + song.lines);
      ASSERT_TRUE(session.WaitFor("Press A to add this song or D to discard.\r\n", 5s, from));
      session.Send("A");
      ASSERT_TRUE(session.WaitFor("Song added to SONGS.DAT\r\n", 5s, from));
      const std::size_t added = session.Output().find("Song added to SONGS.DAT\r\n", from);
      ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n", 5s, added));
    }
    session.Send("4");
    ASSERT_EQ(session.WaitExit(), 0);
  }
  const std::string original = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(original.size(), (songs.size() + 1) * kSongRecordSize);
  ExportAndReimport(dir.Path(), original, "csv", Route::kFile);
  ExportAndReimport(dir.Path(), original, "jsonl", Route::kFile);
  ExportAndReimport(dir.Path(), original, "csv", Route::kPipe);
  ExportAndReimport(dir.Path(), original, "jsonl", Route::kPipe);
}

// What the replace says: how many it replaced with how many, what the file
// holds, and where the old file is kept.
std::string ImportedLine(std::int32_t songs) {
  const std::string counted = std::to_string(songs) + (songs == 1 ? " song" : " songs");
  return "replaced " + counted + " with " + std::to_string(songs) + "; SONGS.DAT now holds " +
         counted + "\nthe old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n";
}

}  // namespace
}  // namespace quav::test
