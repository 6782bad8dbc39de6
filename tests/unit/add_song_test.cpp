// AddSong and ReadJoinedLines in-process: a scripted console and the real file
// services in a fresh directory, or the fault-injecting ones around them.

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "quavedit/operations.h"
#include "quavedit/read_two_line_text.h"
#include "songfile/counted_text.h"
#include "songfile/song_record.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/raised.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

// The header mark the workspace hands to AddSong. Files built with the same mark can be compared
// byte for byte with what an add makes from nothing.
constexpr std::int32_t kMark = 4321;

// One row of the join table: two lines as they are typed, without their Enter, and the text that
// must come out of them.
struct JoinCase {
  const char* name;
  std::string first;   // as typed
  std::string second;  // as typed
  std::string stored;
};

class ReadJoinedLinesTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(ReadJoinedLinesTest, JoinsFirstBlankSecondWithinTheLimits) {
  const JoinCase& c = GetParam();
  // Each '\r' is the Enter that ends a line. The second line must be consumed even when nothing of
  // it fits, or its keys would answer the next prompt.
  ScriptedConsole console(c.first + "\r" + c.second + "\r");
  EXPECT_EQ(ReadJoinedLines(console, kClueCapacity), c.stored);
  EXPECT_EQ(console.KeysLeft(), 0u);  // both lines were read, nothing more
}

// The clue holds 160 characters and the blank counts as one. In TotalCutAt160, 100 + 1 + 59 makes
// 160, so 21 of the 80 d's are lost. With 159 characters the blank takes the last place and "x"
// finds none; with 160 even the blank is dropped. SecondLineCutAt80 ends at 2 + 1 + 80 = 83, well
// below 160, so there the cut is the second line's own limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadJoinedLinesTest,
    ::testing::Values(
        JoinCase{"Plain", "first", "second", "first second"},
        JoinCase{"FirstLineFillsTheField", std::string(160, 'a'), "gone", std::string(160, 'a')},
        JoinCase{"FirstLineCutAt160", std::string(170, 'a'), "gone", std::string(160, 'a')},
        JoinCase{"EmptyFirstLine", "", "second", " second"}, JoinCase{"TwoEmptyLines", "", "", " "},
        JoinCase{"SecondLineCutAt80", "ab", std::string(90, 'b'), "ab " + std::string(80, 'b')},
        JoinCase{"TotalCutAt160", std::string(100, 'c'), std::string(80, 'd'),
                 std::string(100, 'c') + " " + std::string(59, 'd')},
        JoinCase{"OneRoomLeftTakesTheBlank", std::string(159, 'e'), "x",
                 std::string(159, 'e') + " "},
        JoinCase{"Cp437BytesCountOnce", std::string(160, '\x82'), "x", std::string(160, '\x82')}),
    [](const auto& test) { return std::string(test.param.name); });

// Runs each test in a fresh directory, as the program runs in the current one.
class AddSongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  // Runs before the members are destroyed, so the process has left the directory by the time dir_
  // goes.
  void TearDown() override { std::filesystem::current_path(saved_); }

  std::string SongFileBytes() const { return ReadFileBytes(dir_ / "SONGS.DAT"); }

  TempDir dir_;
  std::filesystem::path saved_;
};

// A record as the raw bytes it takes in the file, for tests that build large files by appending
// one record many times.
std::string Bytes(const RecordBytes& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

// The script holds two keys that are no answer, 'x' at the level menu and 'q' at the last
// question. Neither shows in the expected output, and the dialogue waits for the next key. The
// level is a single key without Enter, so "Line one" follows the 2 directly.
TEST_F(AddSongTest, WholeDialogueOnTheScreen) {
  ScriptedConsole console("x2Line one\rLine two\rA Title\rLa la\rla\rqA", /*echo=*/true);
  Workspace workspace{console, SystemFiles(), kMark, {}};
  AddSong(workspace);
  // The whole output is compared, so any change of wording, blank line or order in the dialogue
  // shows up here. It begins with the terminal sequences that move the cursor home and clear the
  // screen.
  EXPECT_EQ(console.Output(),
            "\x1b[H\x1b[2J"
            "Add a Song to the Database.\n"
            "Choose difficulty Level:\n"
            "1. Beginner\n"
            "2. Intermediate\n"
            "3. Advanced\n"
            "4. Expert\n"
            "5. Bonus\n"
            "2\n"
            "Enter Song Clue. 2 lines.  Press Enter when done.\n"
            "Line one\n"
            "Line two\n"
            "\n"
            "Enter Song Title. 75 Characters max. Press Enter when done.\n"
            "A Title\n"
            "\n"
            "Enter Lyrics. 2 lines. Press Enter when Done.\n"
            "note: lyrics will not be shown in Bonus Round.\n"
            "La la\n"
            "la\n"
            "\n"
            "Press A to add this song or D to discard.\n"
            "Song added to SONGS.DAT\n");
  // The pause that leaves the closing message readable; the scripted console adds it up.
  EXPECT_EQ(console.TotalPauseMs(), 1000);
  EXPECT_EQ(console.KeysLeft(), 0u);
  // Two lines become one text with a blank between them: "La la" and "la" are stored as "La la
  // la".
  EXPECT_EQ(SongFileBytes(),
            MakeSongFile(kMark, {{'2', "A Title", "Line one Line two", "La la la"}}));
}

TEST_F(AddSongTest, TitleKeepsItsFirst75Characters) {
  const std::string title = std::string(75, 'T') + std::string(15, 'u');
  // The shortest full dialogue, which the later tests use too: level key, two clue lines, title,
  // two lyrics lines, then the answer. The title here is 90 characters long, of which the 15 u's
  // must go.
  ScriptedConsole console("5c\rc\r" + title + "\rl\rl\rA");
  Workspace workspace{console, SystemFiles(), kMark, {}};
  AddSong(workspace);
  const SongRecord song = RecordAt(SongFileBytes(), 1);
  EXPECT_EQ(PlainTitle(song), std::string(75, 'T'));
  EXPECT_EQ(song.Level, '5');
  // SONGS.DAT did not exist, so the header became record 0 and the song record 1.
  EXPECT_EQ(song.Number, 1);
}

// The answer is a small 'd', so the case of the key does not matter. The file was missing at the
// start and must still be missing: nothing may be made before the user has confirmed.
TEST_F(AddSongTest, DiscardPausesNotAndWritesNothing) {
  ScriptedConsole console("1c\rc\rt\rl\rl\rd");
  Workspace workspace{console, SystemFiles(), kMark, {}};
  AddSong(workspace);
  EXPECT_EQ(console.TotalPauseMs(), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "SONGS.DAT"));
  EXPECT_TRUE(console.Output().ends_with("Press A to add this song or D to discard.\n"))
      << console.Output();
}

TEST_F(AddSongTest, PartialTailIsOverwrittenByTheNewSong) {
  const std::string one = MakeSongFile(kMark, {{'1', "One"}});
  // Header and first song take 2 * 401 = 802 bytes, and the 200 bytes behind them are less than a
  // record. The new song must start at offset 802, not at the file's end at 1002. Its 401 bytes
  // reach to 1203 and cover the whole tail.
  WriteFileBytes(dir_ / "SONGS.DAT", one + std::string(200, '\x7f'));
  ScriptedConsole console("3c\rc\rTwo\rl\rl\rA");
  Workspace workspace{console, SystemFiles(), kMark, {}};
  AddSong(workspace);
  EXPECT_EQ(SongFileBytes(), MakeSongFile(kMark, {{'1', "One"}, {'3', "Two", "c c", "l l"}}));
}

TEST_F(AddSongTest, FileOfOneRecordShortOfFullTakesSong32767) {
  std::string file = MakeSongFile(kMark, {});
  const std::string song = Bytes(EncodeSongRecord(MakeSong({'1', "x"}, 1)));
  // Stops one short of kMaxSongs: the header and 32766 songs make 32767 records, which leaves room
  // for exactly one more.
  for (int i = 1; i < kMaxSongs; ++i) file += song;
  WriteFileBytes(dir_ / "SONGS.DAT", file);
  ScriptedConsole console("4c\rc\rLast\rl\rl\rA");
  Workspace workspace{console, SystemFiles(), kMark, {}};
  AddSong(workspace);
  const std::string after = SongFileBytes();
  ASSERT_EQ(after.size(), 32768 * kSongRecordSize);
  // The filler songs all carry the number 1, so 32767 can only come from the count of records, not
  // from the last song's number. It is also the largest value the 16-bit Number can hold.
  EXPECT_EQ(RecordAt(after, 32767).Number, 32767);
  EXPECT_EQ(PlainTitle(RecordAt(after, 32767)), "Last");
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print strings of some 13 MB.
  EXPECT_TRUE(after.compare(0, file.size(), file) == 0);
}

TEST_F(AddSongTest, FullFileGetsOneLineThePauseAndNoWrite) {
  std::string file = MakeSongFile(kMark, {});
  const std::string song = Bytes(EncodeSongRecord(MakeSong({'1', "x"}, 1)));
  // Unlike the test before, this loop includes kMaxSongs, so no number is left for another song.
  for (int i = 1; i <= kMaxSongs; ++i) file += song;
  WriteFileBytes(dir_ / "SONGS.DAT", file);
  ScriptedConsole console("4c\rc\rLast\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  const std::string& out = console.Output();
  // Takes everything after the last question, so the refusal must be the only line there, without
  // a "Song added" beside it. The user still goes through the whole dialogue first.
  EXPECT_EQ(out.substr(out.find("discard.\n")), "discard.\nSONGS.DAT is full: 32767 songs.\n");
  EXPECT_EQ(console.TotalPauseMs(), 1000);
  // The refusal has to come before the file is touched: no write, and no cutting of its length
  // either.
  EXPECT_EQ(files.Calls(FileCall::kWrite), 0);
  EXPECT_EQ(files.Calls(FileCall::kFtruncate), 0);
  EXPECT_TRUE(SongFileBytes() == file);
}

TEST_F(AddSongTest, CountsRecordsWithoutAReadPerRecord) {
  std::string file = MakeSongFile(kMark, {});
  const std::string song = Bytes(EncodeSongRecord(MakeSong({'1', "x"}, 1)));
  // With the header these are 30001 records. At 1024 a read that takes 30 reads, the 30 in the
  // limits below; a read for each record would go past them a thousandfold.
  for (int i = 1; i <= 30000; ++i) file += song;
  WriteFileBytes(dir_ / "SONGS.DAT", file);
  ScriptedConsole console("4c\rc\rNext\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  // The first change the history records reads the file once through, 1024
  // records a read, to know the file it starts from.
  EXPECT_LE(files.Calls(FileCall::kRead), 2 + 30);
  EXPECT_EQ(RecordAt(SongFileBytes(), 30001).Number, 30001);
  // That first entry was written before the song, so that a crash cannot
  // leave the song unlisted, and cannot know the file's stamp after it (on
  // Windows its volume, 64-bit index and time of last write): the second add
  // reads the file through once more, and lists itself after the song with
  // that stamp. From then on an add finds SONGS.DAT as the history left it
  // and reads only the history besides.
  for (const std::size_t number : {30002u, 30003u}) {
    SCOPED_TRACE("add of song " + std::to_string(number));
    ScriptedConsole again("4c\rc\rNext\rl\rl\rA");
    // A fresh wrapper for each add, so that its read count starts at zero.
    FaultyFileSystem nextFiles(SystemFiles());
    Workspace next{again, nextFiles, kMark, {}};
    AddSong(next);
    // Only the add of song 30002 may read the file through again; the one after it gets by with 4
    // reads at most, however long the file is.
    EXPECT_LE(nextFiles.Calls(FileCall::kRead), number == 30002 ? 2 + 30 : 2 + 2);
    EXPECT_EQ(RecordAt(SongFileBytes(), number).Number, static_cast<std::int32_t>(number));
  }
}

// A file that exists but holds no bytes is not treated like a missing one: it gets no new header.
// The add fails with error 100, and the file keeps its zero length.
TEST_F(AddSongTest, EmptyFileIsAReadPastTheEndAndStaysEmpty) {
  WriteFileBytes(dir_ / "SONGS.DAT", "");
  ScriptedConsole console("1c\rc\rt\rl\rl\rA");
  Workspace workspace{console, SystemFiles(), kMark, {}};
  const RunTimeError error = Raised([&] { AddSong(workspace); });
  EXPECT_EQ(error.code, 100);
  EXPECT_EQ(error.location, "AddSong, SONGS.DAT");
  EXPECT_EQ(SongFileBytes(), "");
  EXPECT_EQ(console.Output().find("Song added"), std::string::npos);
}

// A way for a write to fail, with the errno value that the fault-injecting file system reports for
// it.
struct WriteFault {
  const char* name;
  bool shortFirst;  // part of the record reaches the file before the error
  int error;
};

// AddSongTest already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class AddSongWriteFaultTest : public AddSongTest,
                              public ::testing::WithParamInterface<WriteFault> {};

TEST_P(AddSongWriteFaultTest, IsError101AndTheSongsStayIntact) {
  const std::string two = MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}});
  WriteFileBytes(dir_ / "SONGS.DAT", two);
  ScriptedConsole console("1c\rc\rThree\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  if (GetParam().shortFirst) {
    // The harder case: part of the data is already written when the error comes, so an add that
    // merely stopped could leave a torn record behind the songs.
    files.ShortenWrite(1, 100, GetParam().error);
  } else {
    files.FailCall(FileCall::kWrite, 1, GetParam().error);
  }
  Workspace workspace{console, files, kMark, {}};
  const RunTimeError error = Raised([&] { AddSong(workspace); });
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(error.location, "AddSong, SONGS.DAT");
  EXPECT_TRUE(files.Injected());
  // The same bytes as before, so neither a fragment nor a changed length remains after the
  // failure.
  EXPECT_EQ(SongFileBytes(), two);
  EXPECT_EQ(console.Output().find("Song added"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, AddSongWriteFaultTest,
                         ::testing::Values(WriteFault{"DiskFull", false, ENOSPC},
                                           WriteFault{"IoError", false, EIO},
                                           WriteFault{"ShortThenDiskFull", true, ENOSPC}),
                         [](const auto& test) { return std::string(test.param.name); });

// The writes succeed and only the sync fails, yet the user must not read that the song was added,
// since it may not survive a power cut. The test checks the error and the screen only; it says
// nothing of what SONGS.DAT holds afterwards.
TEST_F(AddSongTest, FailedSyncIsError101BeforeTheSongIsReported) {
  const std::string two = MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}});
  WriteFileBytes(dir_ / "SONGS.DAT", two);
  ScriptedConsole console("1c\rc\rThree\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  files.FailCall(FileCall::kFsync, 1, EIO);
  Workspace workspace{console, files, kMark, {}};
  const RunTimeError error = Raised([&] { AddSong(workspace); });
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(console.Output().find("Song added"), std::string::npos);
}

// The first song into a missing file: made whole beside the name and linked
// into place, so the name never stands for a file without its song.
TEST_F(AddSongTest, FirstSongIsLinkedIntoPlaceWhole) {
  ScriptedConsole console("3c\rc\rFirst\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  EXPECT_EQ(SongFileBytes(), MakeSongFile(kMark, {{'3', "First", "c c", "l l"}}));
  // A link fails when the name is already taken, while a rename would replace a file that another
  // writer made in the meantime. So the rename must not be used where links work.
  EXPECT_EQ(files.Calls(FileCall::kLink), 1);
  EXPECT_EQ(files.Calls(FileCall::kRename), 0);
  // Linking gives the file a second name and leaves the first, so the temporary name has to be
  // removed as a step of its own.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "songs.Tmp"));
}

// Another writer makes SONGS.DAT between the search and the link: the link
// does not replace it, and the song is appended to it as usual.
class FileAppearsAtLink final : public ForwardingFileSystem {
 public:
  FileAppearsAtLink(FileSystem& inner, std::string bytes)
      : ForwardingFileSystem(inner), bytes_(std::move(bytes)) {}
  // Writes the other file just before passing the call on, so the real link finds its target name
  // taken. Every call writes the file anew, which would wipe out a song appended between two
  // links.
  int Link(const std::string& from, const std::string& to) override {
    WriteFileBytes(to, bytes_);
    return inner_.Link(from, to);
  }

 private:
  std::string bytes_;
};

TEST_F(AddSongTest, FileThatAppearsBeforeTheLinkIsAppendedTo) {
  const std::string other = MakeSongFile(99, {{'1', "Theirs"}});
  ScriptedConsole console("3c\rc\rMine\rl\rl\rA");
  FileAppearsAtLink files(SystemFiles(), other);
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  // The header mark 99 shows that the other writer's file was kept, since a file made by this add
  // would carry kMark. "Mine" follows as song 2.
  EXPECT_EQ(SongFileBytes(), MakeSongFile(99, {{'1', "Theirs"}, {'3', "Mine", "c c", "l l"}}));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "songs.Tmp"));
}

// A file system without hard links (a FAT stick) still gets the new file.
TEST_F(AddSongTest, FileSystemWithoutLinksGetsTheFileByRename) {
  ScriptedConsole console("3c\rc\rFirst\rl\rl\rA");
  FaultyFileSystem files(SystemFiles());
  // EPERM is what link reports on a file system that has no hard links.
  files.FailCall(FileCall::kLink, 1, EPERM, true);
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  EXPECT_EQ(SongFileBytes(), MakeSongFile(kMark, {{'3', "First", "c c", "l l"}}));
  // The rename also takes the temporary name away, so nothing is left to remove.
  EXPECT_EQ(files.Calls(FileCall::kRename), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "songs.Tmp"));
}

}  // namespace
}  // namespace quav::test
