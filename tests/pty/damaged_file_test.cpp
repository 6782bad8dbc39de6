// Hand-made damaged song files through the real program: each operation gives
// either a listing (of the whole records) or one clear line, and writes
// nothing it should not. The README's "Reliability" section lists the same.

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/generator/song_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/damaged_song_files.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
const std::string kHyphens = "   -------------------------------------------\n";
const char kAddKeys[] = "11c\rc\rDamaged Add\rl\rl\rA";

std::string Bytes(const SongRecord& record) {
  const RecordBytes bytes = EncodeSongRecord(record);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string Header() { return MakeSongFile(kMark, {}); }
std::string AddedSong(std::int16_t number) {
  return Bytes(MakeSong({'1', "Damaged Add", "c c", "l l"}, number));
}

// The song lines of a listing, between its heading and its report.
std::string Listed(const std::string& lines) {
  return "   Song# Lvl    Title\n" + kHyphens + lines + "\n" + kHyphens +
         "     Report:  Number of songs in each level.\n";
}

std::string TwoSongsAndAPartialRecord() { return test::TwoSongsAndAPartialRecord(kMark); }
std::string LengthBytesAboveCapacity() { return test::LengthBytesAboveCapacity(kMark); }
std::string NumbersOutOfOrder() { return test::NumbersOutOfOrder(kMark); }

// A header whose title is not empty, which sorts after a song's title.
std::string HeaderWithATitle() {
  std::string file = MakeSongFile(kMark, {{'1', "Alpha"}, {'2', "Charlie"}});
  const std::string title = Bytes(MakeSong({'1', "Bravo"}, 0)).substr(162, 76);
  file.replace(162, 76, title);
  return file;
}

// 32768 songs: one more than a file can number.
std::string OverFull() {
  return GenerateSongFile(kMaxSongs, kMark, 9) + Bytes(MakeSong({'2', "One Too Many"}, -32768));
}

enum class After { kUnchanged, kExactly };

struct DamageCase {
  const char* name;
  std::function<std::string()> file;
  std::string keys;
  int status;
  std::vector<std::string> shown;  // each must appear in the output
  After after;
  std::function<std::string(const std::string&)> expected = nullptr;  // for kExactly
  std::vector<std::string> notShown = {};
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFileTest, GivesTheDocumentedResult) {
  const DamageCase& c = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string before = c.file();
  WriteFileBytes(dir / "SONGS.DAT", before);
  ChildProcess child(dir.Path(), {"QUAV.CFG"});
  child.Send(c.keys);
  child.CloseInput();
  EXPECT_EQ(child.Wait(120s), c.status);
  for (const std::string& text : c.shown) {
    EXPECT_NE(child.Output().find(text), std::string::npos)
        << "missing: " << text << "\nin: " << child.Output().substr(0, 3000);
  }
  for (const std::string& text : c.notShown) {
    EXPECT_EQ(child.Output().find(text), std::string::npos) << "shown: " << text;
  }
  const std::string now = ReadFileBytes(dir / "SONGS.DAT");
  if (c.after == After::kUnchanged) {
    EXPECT_TRUE(now == before) << "SONGS.DAT changed: " << now.size() << " bytes";
  } else {
    EXPECT_TRUE(now == c.expected(before)) << "SONGS.DAT: " << now.size() << " bytes";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "songs.Tmp"));
}

const std::string kOverFullNote =
    "SONGS.DAT holds more than 32767 songs: only the first 32767 are listed.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFileTest,
    ::testing::Values(
        // A size that is not a multiple of 401: the partial record at the end
        // is no song. Listing skips it, an add writes over it, a delete drops it.
        DamageCase{"PartialRecordListed",
                   TwoSongsAndAPartialRecord,
                   "2ns ",
                   0,
                   {Listed("     1   1 One\n     2   2 Two\n")},
                   After::kUnchanged},
        DamageCase{"PartialRecordListedAlphabetically",
                   TwoSongsAndAPartialRecord,
                   "2as ",
                   0,
                   {Listed("     1   1 One\n     2   2 Two\n")},
                   After::kUnchanged},
        DamageCase{"PartialRecordOverwrittenByAdd",
                   TwoSongsAndAPartialRecord,
                   kAddKeys,
                   0,
                   {"Song added to SONGS.DAT\n"},
                   After::kExactly,
                   [](const std::string& b) { return b.substr(0, 3 * 401) + AddedSong(3); }},
        DamageCase{"PartialRecordDroppedByDelete",
                   TwoSongsAndAPartialRecord,
                   "31\rY",
                   0,
                   {"There are 2 songs in SONGS.DAT numbered 1 to 2\n", "Done.\n"},
                   After::kExactly,
                   [](const std::string&) {
                     return MakeSongFile(kMark, {{'2', "Two"}});
                   }},
        // No record at all: listing and adding stop with a read past the end;
        // a delete shows -1 and leaves the file empty.
        DamageCase{"EmptyFileListed",
                   [] { return std::string(); },
                   "2ns",
                   100,
                   {"Runtime error 100 at PrintSongList, Songs.dat.\n"},
                   After::kUnchanged},
        DamageCase{"EmptyFileAdd",
                   [] { return std::string(); },
                   kAddKeys,
                   100,
                   {"Runtime error 100 at AddSong, SONGS.DAT.\n"},
                   After::kUnchanged},
        DamageCase{"EmptyFileDelete",
                   [] { return std::string(); },
                   "31\rY",
                   0,
                   {"There are -1 songs in SONGS.DAT numbered 1 to -1\n", "Done.\n"},
                   After::kUnchanged},
        // The header alone: no songs, counts 0, the first add is song 1.
        DamageCase{"HeaderOnlyListed",
                   Header,
                   "2ns ",
                   0,
                   {Listed(""), "                 Beginner: 0\n"},
                   After::kUnchanged},
        DamageCase{"HeaderOnlyAdd",
                   Header,
                   kAddKeys,
                   0,
                   {"Song added to SONGS.DAT\n"},
                   After::kExactly,
                   [](const std::string& b) { return b + AddedSong(1); }},
        DamageCase{"HeaderOnlyDelete",
                   Header,
                   "31\rY",
                   0,
                   {"There are 0 songs in SONGS.DAT numbered 1 to 0\n", "Done.\n"},
                   After::kUnchanged},
        // Length bytes above a field's capacity are read as the capacity; a
        // delete copies the records byte for byte.
        DamageCase{"LengthsAboveCapacityListed",
                   LengthBytesAboveCapacity,
                   "2ns ",
                   0,
                   {Listed("     1   3 " + std::string(75, 'T') + "\n     2   4 Short\n")},
                   After::kUnchanged},
        DamageCase{"LengthsAboveCapacityDelete",
                   LengthBytesAboveCapacity,
                   "3x\rY",
                   0,
                   {"Done.\n"},
                   After::kUnchanged},
        // Numbers out of order: each record is listed once with its stored
        // number, in either order; a delete drops the first song with the
        // number and renumbers by position.
        DamageCase{"NumbersOutOfOrderListed",
                   NumbersOutOfOrder,
                   "2ns ",
                   0,
                   {Listed("     7   1 Bravo\n     3   2 Alpha\n     3   3 Delta\n"
                           "     -5  5 Charlie\n")},
                   After::kUnchanged},
        DamageCase{"NumbersOutOfOrderListedAlphabetically",
                   NumbersOutOfOrder,
                   "2as ",
                   0,
                   {Listed("     3   2 Alpha\n     7   1 Bravo\n     -5  5 Charlie\n"
                           "     3   3 Delta\n")},
                   After::kUnchanged},
        DamageCase{"NumbersOutOfOrderDelete",
                   NumbersOutOfOrder,
                   "33\rY",
                   0,
                   {"Done.\n"},
                   After::kExactly,
                   [](const std::string&) {
                     return MakeSongFile(kMark, {{'1', "Bravo"}, {'3', "Delta"}, {'5', "Charlie"}});
                   }},
        // A header with a title is still the header: the alphabetical listing
        // neither shows it nor leaves a song out for it.
        DamageCase{"HeaderWithATitleListedAlphabetically",
                   HeaderWithATitle,
                   "2as ",
                   0,
                   {Listed("     1   1 Alpha\n     2   2 Charlie\n")},
                   After::kUnchanged},
        // More than 32768 records: listed up to 32767 songs with a note; add
        // and delete refuse in one line and write nothing.
        DamageCase{"OverFullListed",
                   OverFull,
                   "2ns" + std::string(1500, ' '),
                   0,
                   {"\n     32767", "Bonus: ", kOverFullNote},
                   After::kUnchanged,
                   nullptr,
                   {"One Too Many"}},
        DamageCase{"OverFullAdd",
                   OverFull,
                   kAddKeys,
                   0,
                   {"SONGS.DAT is full: 32767 songs.\n"},
                   After::kUnchanged},
        DamageCase{"OverFullDelete",
                   OverFull,
                   "3 ",
                   0,
                   {"SONGS.DAT holds more than 32767 songs. Nothing deleted. Press a key.\n"},
                   After::kUnchanged}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A directory where the song file should be: every operation stops at once
// with access denied, the code an open for writing gives, and it stays.
TEST(DamagedFileTest, ADirectoryNamedSongsDatIsAccessDeniedForEveryOperation) {
  struct Operation {
    std::string keys;
    std::string line;
  };
  for (const Operation& operation :
       {Operation{"2n", "Runtime error 5 at PrintSongList, Songs.dat.\n"},
        Operation{"3", "Runtime error 5 at DeleteSong, Songs.dat.\n"},
        Operation{kAddKeys, "Runtime error 5 at AddSong, SONGS.DAT.\n"}}) {
    SCOPED_TRACE(operation.keys);
    TempDir dir;
    WriteConfig(dir.Path(), kMark);
    std::filesystem::create_directory(dir / "SONGS.DAT");
    ChildProcess child(dir.Path(), {"QUAV.CFG"});
    child.Send(operation.keys);
    child.CloseInput();
    EXPECT_EQ(child.Wait(30s), 5);
    EXPECT_NE(child.Output().find(operation.line), std::string::npos) << child.Output();
    EXPECT_EQ(child.Output().find("Song#"), std::string::npos) << "a listing began";
    EXPECT_TRUE(std::filesystem::is_directory(dir / "SONGS.DAT"));
  }
}

}  // namespace
}  // namespace quav::test
