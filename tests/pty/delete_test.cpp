// Menu choice 3, deleting a song, through the real program at a terminal.

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "songfile/song_record.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

// Each test puts a config and, in nearly all cases, a song file into a temporary directory of its
// own, starts the program there and sends keys in step with the output it waits for. The result is
// judged by up to three traces: the exact screen text, the bytes of the song file and the names
// left in the directory. Expected screens are joined from kMenu, Question and Confirmed, and
// expected files come from MakeSongFile, often with one song taken out by Without. The later tests
// plant links and stale files, make a write fail, or change the song file while the program waits
// at its prompt.
constexpr std::string_view kPrompt = "Enter the number of the song you wish to delete: ";

// Number and position agree here, so a test that must tell them apart needs OutOfOrder instead.
std::vector<SongFixture> FiveSongs() {
  return {{'1', "Alpha"}, {'2', "Bravo"}, {'3', "Charlie"}, {'4', "Delta"}, {'5', "Echo"}};
}

// `number` counts from 1 and must lie between 1 and the size of the list, as it is turned into an
// iterator offset without a check. The list is taken by value, so the caller's copy keeps its
// songs and calls can be nested.
std::vector<SongFixture> Without(std::vector<SongFixture> songs, std::size_t number) {
  songs.erase(songs.begin() + static_cast<long>(number - 1));
  return songs;
}

// The screen from the first line of the delete to the question, for a file of
// `songs` songs and the lines typed, as echoed.
std::string Question(long songs, std::string_view echoed, std::string_view answer) {
  // One count serves as both the total and the upper bound, so a file with only a header reads
  // "numbered 1 to 0" and an empty one "1 to -1".
  const std::string count = std::to_string(songs);
  // `echoed` has to bring its own line ends, since no break is added between it and "Delete Song".
  // Line ends are CR LF because the output is read through a terminal.
  return "Delete a Song From SONGS.DAT\r\n"
         "There are " +
         count + " songs in SONGS.DAT numbered 1 to " + count + "\r\n" + std::string(kPrompt) +
         std::string(echoed) + "Delete Song # " + std::string(answer) + ".  Are you sure? Y/N \r\n";
}

// The program prints this after any confirmed delete that runs to its end, even when no song had
// the number. It is no proof that a song went, so the tests compare the file as well.
std::string Confirmed(std::string_view answer) {
  return "Deleting song # " + std::string(answer) + " from SONGS.DAT.....Done.\r\n";
}

// The program started on `dir` with the menu drawn.
class Program {
 public:
  // EXPECT is used because a gtest ASSERT returns from the function it stands in, which a
  // constructor does not allow.
  explicit Program(const TempDir& dir) : session_(dir.Path(), {"QUAV.CFG"}) {
    EXPECT_TRUE(session_.WaitFor("4. Exit Program.\r\n"));
  }
  PtySession& Session() { return session_; }

  // Key 3, the lines typed (each ended by Enter), then the confirming key.
  // Returns when the menu has been drawn again.
  void Delete(const std::vector<std::string>& lines, std::string_view confirm) {
    // A failed ASSERT in here leaves only this method; the calling test goes on to its own checks.
    session_.Send("3");
    ASSERT_TRUE(session_.WaitFor(kPrompt));
    for (const std::string& line : lines) session_.Send(line + "\r");
    ASSERT_TRUE(session_.WaitFor("Y/N \r\n"));
    // The menu's last line is already in the output from the start of the program, so the wait
    // below must look only at what comes later. The size is taken before the key is sent; taken
    // afterwards, it could already include the new menu and the wait would miss it.
    const std::size_t before = session_.Output().size();
    session_.Send(confirm);
    ASSERT_TRUE(session_.WaitFor("4. Exit Program.\r\n", 5s, before));
    // Callers compare the whole output with an exact text, so it has to come to rest first.
    session_.Settle();
  }
  // Works only while the menu is waiting for a key. Waiting for the process to end means that the
  // files compared afterwards are final.
  void Exit() {
    session_.Send("4");
    EXPECT_EQ(session_.WaitExit(), 0);
  }

 private:
  PtySession session_;
};

// The sets are compared whole, so a leftover songs.Tmp or any other unexpected name fails a test
// just as a missing file does.
std::set<std::string> Entries(const TempDir& dir) { return EntryNames(dir.Path()); }
std::set<std::string> Entries(const std::filesystem::path& dir) { return EntryNames(dir); }

// Every delete rewrites SONGS.DAT; one that changed a byte is recorded in
// its history.
const std::set<std::string> kAfterSuccess = {"QUAV.CFG", "SONGS.DAT", "SONGS.HIS"};
// A delete declined or refused changes nothing and records nothing, and so
// does one that wrote the same bytes again (a number no song has, in a file
// already in order).
const std::set<std::string> kUntouched = {"QUAV.CFG", "SONGS.DAT"};

// --- the chosen song --------------------------------------------------------

struct ChoiceCase {
  const char* name;
  std::vector<SongFixture> songs;
  // Typed as one line and expected unchanged in both the question and the confirmation.
  std::string answer;
  std::vector<SongFixture> expected;  // numbered by position when stored
};
// gtest finds this by the argument's type and shows the case's name in its messages instead of a
// dump of the struct's bytes.
void PrintTo(const ChoiceCase& test, std::ostream* out) { *out << test.name; }

class DeleteChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DeleteChoiceTest, RewritesFileWithoutTheSongNumberedByPosition) {
  const ChoiceCase& test = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, test.songs));
  Program program(dir);
  program.Delete({test.answer}, "Y");
  // Compared before Exit, so the expected text ends with the menu drawn after the delete.
  EXPECT_EQ(program.Session().Output(),
            kMenu +
                Question(static_cast<long>(test.songs.size()), test.answer + "\r\n", test.answer) +
                Confirmed(test.answer) + kMenu);
  program.Exit();
  // MakeSongFile numbers the expected songs by position, so this one comparison covers the missing
  // song, the order of the rest and their new numbers.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, test.expected));
  EXPECT_EQ(Entries(dir), kAfterSuccess);
}

// Stored numbers become Alpha 5, Bravo 3, Charlie 1, Delta 4 and Echo 2. Answering 3 must
// therefore remove Bravo, the second record, and not Charlie, the third.
std::vector<SongFixture> OutOfOrder() {
  std::vector<SongFixture> songs = FiveSongs();
  const std::int16_t numbers[] = {5, 3, 1, 4, 2};
  for (std::size_t i = 0; i < songs.size(); ++i) songs[i].number = numbers[i];
  return songs;
}

// With three of five, Charlie goes, Delta becomes song 3 and Echo song 4. Deleting the only song
// must leave the header alone, which is what MakeSongFile gives for an empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteChoiceTest,
    ::testing::Values(ChoiceCase{"ThreeOfFive", FiveSongs(), "3", Without(FiveSongs(), 3)},
                      ChoiceCase{"LastOfFive", FiveSongs(), "5", Without(FiveSongs(), 5)},
                      ChoiceCase{"OnlySong", {{'2', "Solo"}}, "1", {}},
                      // Nothing matches 9, yet the file is rewritten and renumbered.
                      ChoiceCase{"NineOfFiveRenumbersByPosition", OutOfOrder(), "9", FiveSongs()},
                      // The stored number decides, not the position: "3" is Bravo here.
                      ChoiceCase{"StoredNumberChoosesTheSong", OutOfOrder(), "3",
                                 Without(FiveSongs(), 2)}),
    [](const auto& param) { return std::string(param.param.name); });

// --- how the answer is read -------------------------------------------------

struct AnswerCase {
  const char* name;
  // More than one line is needed only where the program reads again without accepting the first.
  std::vector<std::string> lines;  // typed, each ended by Enter
  std::string answer;              // as shown in the question
  // Also the song's position, because these cases use FiveSongs in its plain order.
  std::size_t deleted;             // 0: none
};
void PrintTo(const AnswerCase& test, std::ostream* out) { *out << test.name; }

class DeleteAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(DeleteAnswerTest, AnswerIsEchoedShownAsTypedAndConverted) {
  const AnswerCase& test = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, FiveSongs()));
  Program program(dir);
  program.Delete(test.lines, "Y");
  std::string echoed;
  // Every line typed shows up in the echo, including the zeros that are read again; only the last
  // one appears in the question.
  for (const std::string& line : test.lines) echoed += line + "\r\n";
  EXPECT_EQ(program.Session().Output(),
            kMenu + Question(5, echoed, test.answer) + Confirmed(test.answer) + kMenu);
  program.Exit();
  // An answer that names no song still goes through question, confirmation and rewrite, but the
  // songs are already numbered 1 to 5, so the same bytes come out.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"),
            MakeSongFile(7, test.deleted == 0 ? FiveSongs() : Without(FiveSongs(), test.deleted)));
  EXPECT_EQ(Entries(dir), test.deleted == 0 ? kUntouched : kAfterSuccess);
}

// Only the exact line "0" is read again; "00" is accepted and matches no song. A leading blank is
// skipped, while a trailing one spoils the number. 65539 is 65536 + 3, so keeping just its low 16
// bits would wrongly delete song 3. A dollar sign starts a hexadecimal number.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteAnswerTest,
    ::testing::Values(AnswerCase{"ZeroIsReadAgainSilently", {"0", "0", "3"}, "3", 3},
                      AnswerCase{"TwoZeros", {"00"}, "00", 0}, AnswerCase{"Empty", {""}, "", 0},
                      AnswerCase{"Letters", {"abc"}, "abc", 0},
                      AnswerCase{"TrailingBlank", {"3 "}, "3 ", 0},
                      AnswerCase{"LeadingBlank", {" 3"}, " 3", 3},
                      AnswerCase{"LowBitsWouldBeThree", {"65539"}, "65539", 0},
                      AnswerCase{"Negative", {"-1"}, "-1", 0},
                      AnswerCase{"Hexadecimal", {"$4"}, "$4", 4}),
    [](const auto& param) { return std::string(param.param.name); });

// --- confirmation -----------------------------------------------------------

TEST(DeleteTest, NoLeavesTheFileByteIdentical) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  const std::string original = MakeSongFile(7, OutOfOrder());  // a rewrite would renumber it
  WriteFileBytes(dir / "SONGS.DAT", original);
  Program program(dir);
  program.Delete({"2"}, "n");
  // No "Deleting" line stands between the question and the new menu, so declining skips the whole
  // delete step.
  EXPECT_EQ(program.Session().Output(), kMenu + Question(5, "2\r\n", "2") + kMenu);
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), original);
  EXPECT_EQ(Entries(dir), kUntouched);
}

TEST(DeleteTest, OtherKeysAreIgnoredAndLowerCaseYConfirms) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, FiveSongs()));
  Program program(dir);
  program.Session().Send("3");
  ASSERT_TRUE(program.Session().WaitFor(kPrompt));
  program.Session().Send("2\r");
  ASSERT_TRUE(program.Session().WaitFor("Y/N \r\n"));
  // Letters, digits, Enter, Escape and keys that send sequences (Up gives 0 then
  // "H", Delete 0 then "S"): none of them is Y or N.
  program.Session().Send("xq1\r ");
  // The Up key. Of the two codes it yields, the "H" must not be taken as an answer either.
  program.Session().Send("\x1b[A");
  program.Session().Send("\x1b[3~");
  // Sent last, with a pause after it: an Escape followed at once by "y" could be read as a single
  // Alt key combination.
  program.Session().Send("\x1b");
  // Ignored keys print nothing, so there is no text to wait for; a quiet period has to do before
  // the output is compared.
  program.Session().Settle(300ms);
  EXPECT_EQ(program.Session().Output(), kMenu + Question(5, "2\r\n", "2"));
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, FiveSongs()));
  // The first menu is still in the output, so the search for the second must start here.
  const std::size_t before = program.Session().Output().size();
  program.Session().Send("y");
  ASSERT_TRUE(program.Session().WaitFor("4. Exit Program.\r\n", 5s, before));
  program.Exit();
  EXPECT_EQ(program.Session().Output(), kMenu + Question(5, "2\r\n", "2") + Confirmed("2") + kMenu);
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(FiveSongs(), 2)));
}

// --- the header -------------------------------------------------------------

// A header with bytes after its empty texts that are not zero, so that any
// re-encoding instead of a copy shows.
std::string HeaderWithNoise(std::int32_t mark) {
  // The loop writes at offsets 2, 5, 8 and so on up to 158, each byte taking its own offset as
  // value, so none of them is zero and values from 128 up are covered too.
  std::string header = MakeSongFile(mark, {});
  for (std::size_t i = 2; i < 160; i += 3) header[i] = static_cast<char>(i);
  // Offset 170 lies in the text part of the 76-byte title field that starts at 162. The length
  // byte at 162 is not touched, so the title still counts as empty.
  header[170] = '\x7f';
  header[300] = '\x01';
  return header;
}

struct HeaderCase {
  const char* name;
  std::int32_t configMark;
  // Goes into the header of the song file and may differ from the mark in the config; the delete
  // must work all the same and keep it.
  std::int32_t fileMark;
  std::string answer;
  std::size_t deleted;  // 0: none
};
void PrintTo(const HeaderCase& test, std::ostream* out) { *out << test.name; }

class DeleteHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DeleteHeaderTest, HeaderIsKeptByteExact) {
  const HeaderCase& test = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), test.configMark);
  const std::string header = HeaderWithNoise(test.fileMark);
  // MakeSongFile puts a header first; cutting off one record leaves only the songs, which then
  // follow the noisy header.
  const std::string songs = MakeSongFile(test.fileMark, FiveSongs()).substr(kSongRecordSize);
  WriteFileBytes(dir / "SONGS.DAT", header + songs);
  Program program(dir);
  program.Delete({test.answer}, "Y");
  program.Exit();
  // The mark passed as 0 has no effect, since the header holding it is cut off again. With nothing
  // deleted the songs are already in order, so renumbering gives the same bytes.
  const std::string expected =
      test.deleted == 0
          ? songs
          : MakeSongFile(0, Without(FiveSongs(), test.deleted)).substr(kSongRecordSize);
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), header + expected);
}

// The header must not be taken for a song, whatever its mark and the answer are. Answers such as
// "00", "" and "abc" match nothing even when the mark is 0, and with mark 3 the answer 3 removes
// the third song, not the header. 70000 does not fit in 16 bits, so a mark cut down to that size
// would show as a changed header.
INSTANTIATE_TEST_SUITE_P(Marks, DeleteHeaderTest,
                         ::testing::Values(HeaderCase{"ZeroMarkTwoZeros", 0, 0, "00", 0},
                                           HeaderCase{"ZeroMarkEmptyAnswer", 0, 0, "", 0},
                                           HeaderCase{"ZeroMarkLetters", 0, 0, "abc", 0},
                                           HeaderCase{"ZeroMarkDeletesSong", 0, 0, "4", 4},
                                           HeaderCase{"ForeignMark", 5, 77, "2", 2},
                                           HeaderCase{"MarkBeyond16Bits", 70000, 70000, "1", 1},
                                           HeaderCase{"MarkEqualsChosenSong", 3, 3, "3", 3}),
                         [](const auto& param) { return std::string(param.param.name); });

// --- file sizes -------------------------------------------------------------

TEST(DeleteTest, HeaderOnlyFileShowsZeroAndStaysAsItIs) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  const std::string header = HeaderWithNoise(7);
  WriteFileBytes(dir / "SONGS.DAT", header);
  Program program(dir);
  program.Delete({"1"}, "Y");
  // Answer and confirmation take their usual course although there is nothing to delete.
  EXPECT_EQ(program.Session().Output(), kMenu + Question(0, "1\r\n", "1") + Confirmed("1") + kMenu);
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), header);
}

TEST(DeleteTest, EmptyFileShowsMinusOneAndStaysEmpty) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", "");
  Program program(dir);
  program.Delete({"1"}, "Y");
  // The count is the number of whole records less one for the header, which gives 0 - 1 = -1 for a
  // file without any record.
  EXPECT_EQ(program.Session().Output(),
            kMenu + Question(-1, "1\r\n", "1") + Confirmed("1") + kMenu);
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), "");
  EXPECT_EQ(Entries(dir), kUntouched);
}

TEST(DeleteTest, PartialRecordAtTheEndIsNotCountedAndIsDropped) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  // Song 5 is removed before song 4; the other way round, position 5 would no longer exist.
  const std::vector<SongFixture> three = Without(Without(FiveSongs(), 5), 4);
  // The header and three songs make 4 * 401 = 1604 bytes, and the extra 100 give 1704. That is
  // four whole records and a remainder, so the count shown is 3.
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, three) + std::string(100, 'x'));
  Program program(dir);
  program.Delete({"2"}, "Y");
  EXPECT_EQ(program.Session().Output(), kMenu + Question(3, "2\r\n", "2") + Confirmed("2") + kMenu);
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(three, 2)));
}

TEST(DeleteTest, LargestFileIsDeletedFrom) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  const std::string header = MakeSongFile(7, {});
  // Encoded once with number 0; the loop then changes only the stored number, which saves encoding
  // 32767 records.
  RecordBytes song = EncodeSongRecord(MakeSong({'3', "Same"}, 0));
  std::string file = header;
  file.reserve(static_cast<std::size_t>(kMaxSongs + 1) * kSongRecordSize);
  // The counter is wider than the stored 16-bit number, because it has to reach 32768 for the loop
  // to end.
  for (std::int32_t number = 1; number <= kMaxSongs; ++number) {
    SetStoredNumber(song, static_cast<std::int16_t>(number));
    file.append(reinterpret_cast<const char*>(song.data()), song.size());
  }
  WriteFileBytes(dir / "SONGS.DAT", file);
  Program program(dir);
  // The file is about 13 MB (32768 records of 401 bytes), and its rewrite has to finish within the
  // five seconds that Delete waits for the menu.
  program.Delete({"1"}, "Y");
  EXPECT_EQ(program.Session().Output(),
            kMenu + Question(kMaxSongs, "1\r\n", "1") + Confirmed("1") + kMenu);
  program.Exit();
  // All songs alike but for their numbers: dropping song 1 is cutting the last
  // record once the rest are renumbered.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), file.substr(0, file.size() - kSongRecordSize));
}

TEST(DeleteTest, FileWithMoreSongsThanNumbersIsRefusedUntouched) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  // Every record carries the same number 1, which does not matter here: the refusal depends on how
  // many there are.
  const std::string record = MakeSongFile(7, {{'1', "Many"}}).substr(kSongRecordSize);
  std::string file = MakeSongFile(7, {});
  for (std::int32_t i = 0; i <= kMaxSongs; ++i) file += record;  // 32768 songs
  WriteFileBytes(dir / "SONGS.DAT", file);
  Program program(dir);
  // Program::Delete cannot be used, as it waits for a prompt that is not shown in this case.
  program.Session().Send("3");
  ASSERT_TRUE(program.Session().WaitFor("Press a key.\r\n"));
  program.Session().Settle();
  // The refusal comes straight after the menu, without the heading or the count.
  EXPECT_EQ(program.Session().Output(),
            kMenu + "SONGS.DAT holds more than 32767 songs. Nothing deleted. Press a key.\r\n");
  const std::size_t before = program.Session().Output().size();
  program.Session().Send("x");
  ASSERT_TRUE(program.Session().WaitFor("4. Exit Program.\r\n", 5s, before));
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), file);
  EXPECT_EQ(Entries(dir), kUntouched);
}

// --- names on disk ------------------------------------------------------------

TEST(DeleteTest, MissingFileIsRunTimeErrorTwoBeforeAnythingIsWritten) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  Program program(dir);
  program.Session().Send("3");
  // The run-time error number is also the exit status. The session is used directly because the
  // program ends before it prompts for a number.
  EXPECT_EQ(program.Session().WaitExit(), 2);
  EXPECT_EQ(program.Session().Output(), kMenu + "Runtime error 2 at DeleteSong, Songs.dat.\r\n");
  // Neither a song file nor a temporary file may have been created on the way to the error.
  EXPECT_EQ(Entries(dir), std::set<std::string>{"QUAV.CFG"});
}

TEST(DeleteTest, DataFileKeepsItsSpellingOnDisk) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "songs.dat", MakeSongFile(7, FiveSongs()));
  Program program(dir);
  program.Delete({"1"}, "Y");
  program.Exit();
  // The program finds the file whatever the case of its name, and the rewritten one must take over
  // that spelling; a second file called SONGS.DAT would show up here.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.HIS", "songs.dat"}));
  EXPECT_EQ(ReadFileBytes(dir / "songs.dat"), MakeSongFile(7, Without(FiveSongs(), 1)));
}

TEST(DeleteTest, LinkAtTempNameIsNotFollowed) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, FiveSongs()));
  WriteFileBytes(dir / "victim.txt", "not a song file\n");
  // The temporary file's name now leads to victim.txt. Writing through the link would overwrite
  // that file.
  std::filesystem::create_symlink("victim.txt", dir / "songs.Tmp");
  Program program(dir);
  program.Delete({"4"}, "Y");
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "victim.txt"), "not a song file\n");
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(FiveSongs(), 4)));
  // Had the link itself been renamed into place, SONGS.DAT would now be a link to victim.txt.
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "SONGS.DAT"));
  EXPECT_EQ(Entries(dir),
            (std::set<std::string>{"QUAV.CFG", "SONGS.DAT", "SONGS.HIS", "victim.txt"}));
}

// The song file kept elsewhere and reached through a link (as the game's
// installation may keep it): the link stays, and whoever reads through it
// sees the song gone.
TEST(DeleteTest, SongFileBehindALinkIsReplacedWhereItLies) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  std::filesystem::create_directory(dir / "game");
  WriteFileBytes(dir / "game" / "songs.dat", MakeSongFile(7, FiveSongs()));
  // A mode that a newly created file would not normally have, so the check below shows that it was
  // carried over.
  std::filesystem::permissions(dir / "game" / "songs.dat", std::filesystem::perms(0640));
  std::filesystem::create_symlink("game/songs.dat", dir / "SONGS.DAT");
  Program program(dir);
  program.Delete({"2"}, "Y");
  program.Exit();
  // ASSERT, because read_symlink throws when the path is not a link.
  ASSERT_TRUE(std::filesystem::is_symlink(dir / "SONGS.DAT"));
  EXPECT_EQ(std::filesystem::read_symlink(dir / "SONGS.DAT"), "game/songs.dat");
  EXPECT_EQ(ReadFileBytes(dir / "game" / "songs.dat"), MakeSongFile(7, Without(FiveSongs(), 2)));
  EXPECT_EQ(std::filesystem::status(dir / "game" / "songs.dat").permissions(),
            std::filesystem::perms(0640));
  // The history lies beside the file the link leads to, as its backup
  // does, so every name of that file shares one history.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.DAT", "game"}));
  // The temporary file must not stay behind in this directory either.
  EXPECT_EQ(Entries(dir / "game"), (std::set<std::string>{"SONGS.HIS", "songs.dat"}));
}

TEST(DeleteTest, LinkThatLeadsNowhereIsAMissingFile) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  std::filesystem::create_symlink("gone/SONGS.DAT", dir / "SONGS.DAT");
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Send("3");
  EXPECT_EQ(session.WaitExit(), 2);
  EXPECT_NE(session.Output().find("Runtime error 2 at DeleteSong, Songs.dat."), std::string::npos)
      << session.Output();
  // The directory "gone" must not appear: a dangling link is reported as an error and its target
  // is not created.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.DAT"}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "SONGS.DAT"));
}

TEST(DeleteTest, StaleTempFileIsReplaced) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, FiveSongs()));
  // The stale name differs in case from songs.Tmp. At 5000 bytes it is longer than the 5 * 401 =
  // 2005 bytes of the new file, so writing over it without truncating would leave a tail of z
  // bytes.
  WriteFileBytes(dir / "SONGS.TMP", std::string(5000, 'z'));  // left by an earlier failure
  Program program(dir);
  program.Delete({"2"}, "Y");
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(FiveSongs(), 2)));
  EXPECT_EQ(Entries(dir), kAfterSuccess);
}

// --- a write that fails -------------------------------------------------------

// The largest file the child may write, set around its start: writes past it
// fail with EFBIG, as on a full disk.
class FileSizeLimit {
 public:
  // The limit and an ignored signal both pass to a child through fork and exec. SIGXFSZ must be
  // ignored, since by default it kills the process instead of letting the write fail, and this is
  // done before the limit drops. Only the soft limit is lowered, so it can be raised again without
  // privileges.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit is restored before the signal handler, so the low limit is never in force in this
  // process while the signal could kill it.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }

 private:
  struct rlimit saved_ = {};
  void (*previous_)(int) = nullptr;
};

TEST(DeleteTest, WriteFailureMidwayLeavesTheOriginalAndStopsWith101) {
  TempDir dir;
  WriteConfig(dir.Path(), 7);
  const std::string original = MakeSongFile(7, FiveSongs());
  WriteFileBytes(dir / "SONGS.DAT", original);
  // Held by pointer because the program must outlive the block that limits the file size.
  std::unique_ptr<Program> program;
  {
    // 2 * 401 + 50 = 852 bytes, while the rewritten file needs 2005, so the write runs out inside
    // the third record. The limit covers only the start: the child keeps its own copy, and the
    // test's own writes are free again afterwards.
    FileSizeLimit limit(2 * kSongRecordSize + 50);
    program = std::make_unique<Program>(dir);
  }
  PtySession& session = program->Session();
  session.Send("3");
  ASSERT_TRUE(session.WaitFor(kPrompt));
  session.Send("1\r");
  ASSERT_TRUE(session.WaitFor("Y/N \r\n"));
  session.Send("Y");
  EXPECT_EQ(session.WaitExit(), 101);
  // The error follows the dots on the same line, and no menu comes after it, because the program
  // ends there.
  EXPECT_EQ(session.Output(), kMenu + Question(5, "1\r\n", "1") +
                                  "Deleting song # 1 from SONGS.DAT....."
                                  "Runtime error 101 at DeleteSong, songs.Tmp.\r\n");
  // The original is replaced only once the new file is complete, so a failed write costs no songs.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), original);
  // songs.Tmp stays, holding no partial record.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.DAT", "songs.Tmp"}));
  EXPECT_EQ(ReadFileBytes(dir / "songs.Tmp").size() % kSongRecordSize, 0u);
}

// A config with mark 7 and songs 1 to 5 in `dir`.
void PrepareFiveSongs(const TempDir& dir) {
  WriteConfig(dir.Path(), 7);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, FiveSongs()));
}

// Key 3, up to the question for the song's number.
void StartDelete(Program& program) {
  // When the prompt appears the program has already counted the songs, so whatever the caller does
  // to the file next falls between that count and the answer.
  program.Session().Send("3");
  ASSERT_TRUE(program.Session().WaitFor(kPrompt));
}

// Another instance may change the file while this one waits for the answer.
// An add only appends, so the typed number still names the song shown; a
// delete replaces the file, and the number may now name another song.
TEST(DeleteWhileOthersWorkTest, AnAddInBetweenStillDeletesTheSongShown) {
  TempDir dir;
  PrepareFiveSongs(dir);
  Program program(dir);
  StartDelete(program);
  std::vector<SongFixture> six = FiveSongs();
  six.push_back({'1', "Foxtrot"});
  const std::string grown = MakeSongFile(7, six);
  {
    // Append mode keeps the existing file and its contents, unlike the rename in the next test.
    // The block closes the stream, so the record is written out before the program gets its
    // answer.
    std::ofstream out(dir / "SONGS.DAT", std::ios::binary | std::ios::app);
    // The header and five songs come first, so the new record starts at 6 * 401 = 2406.
    out.write(grown.data() + 6 * kSongRecordSize, kSongRecordSize);
  }
  program.Session().Send("2\r");
  ASSERT_TRUE(program.Session().WaitFor("Y/N \r\n"));
  program.Session().Send("y");
  ASSERT_TRUE(program.Session().WaitFor(Confirmed("2") + kMenu));
  program.Exit();
  // Foxtrot must survive as song 5, although it was not yet there when the program counted.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(six, 2)));
}

TEST(DeleteWhileOthersWorkTest, AFileReplacedInBetweenIsLeftAsItIs) {
  TempDir dir;
  PrepareFiveSongs(dir);
  Program program(dir);
  StartDelete(program);
  // What another instance's delete of song 1 leaves: a new file renamed in.
  const std::string replaced = MakeSongFile(7, Without(FiveSongs(), 1));
  // Written under another name and renamed, so SONGS.DAT becomes a different file. Number 2 was
  // Bravo when the prompt appeared and is now Charlie, which is why the delete has to be refused.
  WriteFileBytes(dir / "other.tmp", replaced);
  std::filesystem::rename(dir / "other.tmp", dir / "SONGS.DAT");
  program.Session().Send("2\r");
  ASSERT_TRUE(program.Session().WaitFor("Y/N \r\n"));
  program.Session().Send("Y");
  ASSERT_TRUE(program.Session().WaitFor(
      "Deleting song # 2 from SONGS.DAT.....\r\n"
      "SONGS.DAT was changed by another delete. Nothing deleted. Press a key.\r\n"));
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), replaced);
  program.Session().Send(" ");
  // The joined text cannot match the first menu, as that one has no "Press a key." before it.
  ASSERT_TRUE(program.Session().WaitFor("Press a key.\r\n" + kMenu));
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), replaced);
  EXPECT_EQ(Entries(dir), kUntouched);
}

TEST(DeletePermissionsTest, TheRewrittenFileKeepsTheOldFilesPermissions) {
  TempDir dir;
  PrepareFiveSongs(dir);
  ASSERT_EQ(chmod((dir / "SONGS.DAT").c_str(), 0640), 0);
  Program program(dir);
  program.Delete({"2"}, "Y");
  program.Exit();
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(7, Without(FiveSongs(), 2)));
  struct stat info {};
  ASSERT_EQ(stat((dir / "SONGS.DAT").c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission and special bits. A new file made
  // under the common umask 022 would show 0644 instead.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace quav::test
