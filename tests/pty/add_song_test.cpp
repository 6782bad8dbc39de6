// Adding a song, through the real program at a terminal.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

// The low half, 0x5678, ends up low byte first in the last two bytes of the header: 0x78 at offset
// 399 and 0x56 at 400.
constexpr std::int32_t kMark = 0x12345678;  // only the low 16 bits reach the file

const std::string kLevelPrompt = std::string(kClearScreen) +
                                 "Add a Song to the Database.\r\n"
                                 "Choose difficulty Level:\r\n"
                                 "1. Beginner\r\n"
                                 "2. Intermediate\r\n"
                                 "3. Advanced\r\n"
                                 "4. Expert\r\n"
                                 "5. Bonus\r\n";

struct TypedSong {
  char level;
  std::string clue1, clue2, title, lyrics1, lyrics2;
};

// What the screen shows from the level echo to the confirmation prompt.
std::string DialogueAfterLevel(const TypedSong& song) {
  // Each typed line is expected back exactly as it was entered, so this fits songs whose text the
  // program keeps unchanged; a song with over-long or converted text needs its own expectation.
  return std::string(1, song.level) + "\r\n" +
         "Enter Song Clue. 2 lines.  Press Enter when done.\r\n" + song.clue1 + "\r\n" +
         song.clue2 + "\r\n" + "\r\n" +
         "Enter Song Title. 75 Characters max. Press Enter when done.\r\n" + song.title + "\r\n" +
         "\r\n" + "Enter Lyrics. 2 lines. Press Enter when Done.\r\n" +
         "note: lyrics will not be shown in Bonus Round.\r\n" + song.lyrics1 + "\r\n" +
         song.lyrics2 + "\r\n" + "\r\n" + "Press A to add this song or D to discard.\r\n";
}

std::string LinesOf(const TypedSong& song) {
  return song.clue1 + "\r" + song.clue2 + "\r" + song.title + "\r" + song.lyrics1 + "\r" +
         song.lyrics2 + "\r";
}

std::unique_ptr<PtySession> StartAtMenu(const TempDir& dir) {
  // The configuration must be there before the program starts. A test that needs an existing
  // SONGS.DAT writes it before calling this.
  WriteConfig(dir.Path(), kMark);
  auto session = std::make_unique<PtySession>(dir.Path(), std::vector<std::string>{"QUAV.CFG"});
  EXPECT_TRUE(session->WaitFor("4. Exit Program.\r\n"));
  return session;
}

// Key 1 and a whole song, up to the question whether to add it.
void TypeSong(PtySession& session, const TypedSong& song) {
  session.Send("1");
  ASSERT_TRUE(session.WaitFor("5. Bonus\r\n"));
  session.Send(std::string(1, song.level) + LinesOf(song));
  ASSERT_TRUE(session.WaitFor("Press A to add this song or D to discard.\r\n"));
}

// Types a whole song and the confirmation key, and waits for the menu again.
void AddThroughDialogue(PtySession& session, const TypedSong& song, char confirm) {
  TypeSong(session, song);
  // The first menu is already in the output, so the search for the next one has to start from
  // here; from offset 0 it would match at once, before the key was handled.
  const std::size_t before = session.Output().size();
  session.Send(std::string(1, confirm));
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n", 5s, before));
}

std::string Bytes(const RecordBytes& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

void Quit(PtySession& session) {
  // Waiting for the exit also makes sure the program is done with the song file before a test
  // reads it.
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
}

// Names every entry in the directory, so comparing the result with an exact set also catches files
// left behind; a set, because the order of directory_iterator is unspecified.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A counted text laid out by hand: length, scrambled characters, zero fill.
std::string StoredText(std::string_view text, std::size_t capacity) {
  // The text must fit the capacity, and its length must fit the one length byte. "Four Seasons"
  // with capacity 75 gives 76 bytes: the length 12, twelve scrambled characters and 63 zeros.
  std::string field(1 + capacity, '\0');
  field[0] = static_cast<char>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    field[1 + i] = static_cast<char>(static_cast<unsigned char>(text[i]) + ScrambleOffset);
  }
  return field;
}

TEST(AddSongTest, FirstSongCreatesTheFileWithHeaderAndSongOne) {
  TempDir dir;
  auto session = StartAtMenu(dir);
  const TypedSong song{'3', "Sung by", "a quartet", "Four Seasons", "Spring comes", "then summer"};
  // Typed step by step rather than through TypeSong, because the ignored keys have to arrive while
  // the level question is open.
  session->Send("1");
  ASSERT_TRUE(session->WaitFor("5. Bonus\r\n"));
  // Only the digits 1 to 5 choose a level: other digits, letters, Enter,
  // Escape and keys that send two codes (F1, Up, Delete) are ignored.
  session->Send("069aR\r ");
  session->Send("\x1bOP");
  session->Send("\x1b[A");
  session->Send("\x1b[3~");
  // A lone Escape comes last and is followed by a pause: with the digit right behind it the two
  // could be read as Alt and a key, which chooses nothing.
  session->Send("\x1b");
  session->Settle(300ms);
  EXPECT_EQ(session->Output(), kMenu + kLevelPrompt);
  session->Send(std::string(1, song.level) + LinesOf(song));
  ASSERT_TRUE(session->WaitFor("discard.\r\n"));
  session->Send("A");
  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n", 5s, kMenu.size()));
  session->Settle();
  EXPECT_EQ(session->Output(), kMenu + kLevelPrompt + DialogueAfterLevel(song) +
                                   "Song added to SONGS.DAT\r\n" + kMenu);
  Quit(*session);

  std::string header(kSongRecordSize, '\0');
  header[0] = 'R';
  header[399] = '\x78';
  header[400] = '\x56';
  // A record is 1 level byte, 161 for the clue, 76 for the title, 161 for the lyrics and 2 for the
  // number, 401 in all. The two clue lines are joined by one blank, as are the lyrics. The number
  // needs an explicit length, since its second byte is zero and would end a plain literal.
  const std::string record =
      std::string("3") + StoredText("Sung by a quartet", 160) + StoredText("Four Seasons", 75) +
      StoredText("Spring comes then summer", 160) + std::string("\x01\x00", 2);
  ASSERT_EQ(record.size(), kSongRecordSize);
  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  EXPECT_EQ(file.size(), 802u);
  EXPECT_EQ(file, header + record);
}

TEST(AddSongTest, FourthSongIntoAFileOfThreeGetsNumberFour) {
  TempDir dir;
  const std::string three = MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}, {'5', "Three"}});
  WriteFileBytes(dir / "SONGS.DAT", three);
  auto session = StartAtMenu(dir);
  const TypedSong song{'4', "clue one", "clue two", "Fourth", "la la", "la"};
  TypeSong(*session, song);
  // Other keys are ignored; a lower-case "a" counts as "A".
  const std::size_t before = session->Output().size();
  session->Send("xq\r1");
  session->Settle(300ms);
  EXPECT_EQ(session->Output().size(), before);
  session->Send("a");
  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n", 5s, before));
  session->Settle();
  EXPECT_EQ(session->Output().substr(before), "Song added to SONGS.DAT\r\n" + kMenu);
  Quit(*session);

  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(file.size(), 5 * kSongRecordSize);
  EXPECT_EQ(file.substr(0, three.size()), three);
  SongFixture fixture{'4', "Fourth", "clue one clue two", "la la la", 4};
  // Position 0 is the header, so song 4 starts at 4 * 401 = 1604, and the comparison runs to the
  // end of the file.
  EXPECT_EQ(file.substr(4 * kSongRecordSize), Bytes(EncodeSongRecord(MakeSong(fixture, 4))));
}

TEST(AddSongTest, DiscardLeavesTheFileByteIdentical) {
  TempDir dir;
  const std::string two = MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}});
  WriteFileBytes(dir / "SONGS.DAT", two);
  auto session = StartAtMenu(dir);
  AddThroughDialogue(*session, {'2', "c", "c", "Discarded", "l", "l"}, 'd');
  session->Settle();
  EXPECT_EQ(session->Output().find("Song added"), std::string::npos);
  Quit(*session);
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), two);
  // An add to an existing file leaves a SONGS.HIS beside it, as the lower-case test below shows;
  // after a discard there must be none.
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.DAT"}));
}

TEST(AddSongTest, DiscardWithoutAFileCreatesNone) {
  TempDir dir;
  auto session = StartAtMenu(dir);
  AddThroughDialogue(*session, {'1', "c", "c", "Discarded", "l", "l"}, 'D');
  Quit(*session);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG"}));
}

TEST(AddSongTest, ExistingLowerCaseFileIsAppendedToNotDoubled) {
  TempDir dir;
  const std::string one = MakeSongFile(kMark, {{'1', "One"}});
  WriteFileBytes(dir / "songs.dat", one);
  auto session = StartAtMenu(dir);
  AddThroughDialogue(*session, {'2', "c1", "c2", "Second", "l1", "l2"}, 'A');
  Quit(*session);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"QUAV.CFG", "SONGS.HIS", "songs.dat"}));
  const std::string file = ReadFileBytes(dir / "songs.dat");
  ASSERT_EQ(file.size(), 3 * kSongRecordSize);
  EXPECT_EQ(file.substr(0, one.size()), one);
  EXPECT_EQ(RecordAt(file, 2).Number, 2);
  EXPECT_EQ(PlainTitle(RecordAt(file, 2)), "Second");
}

TEST(AddSongTest, TypedCharactersAreStoredAsCp437AndCountOnceTowardTheLimit) {
  TempDir dir;
  auto session = StartAtMenu(dir);
  session->Send("1");
  ASSERT_TRUE(session->WaitFor("5. Bonus\r\n"));
  std::string title;
  // Eighty characters are 160 bytes of UTF-8. Counted as bytes, 37 of them would fit into 75;
  // counted as characters, 75 do, each stored as one byte, and the last five are dropped.
  for (int i = 0; i < 80; ++i) title += "\xc3\xa9";  // U+00E9, CP437 0x82
  session->Send("1c\rc\r" + title + "\rl\rl\r");
  ASSERT_TRUE(session->WaitFor("discard.\r\n"));
  session->Send("A");
  ASSERT_TRUE(session->WaitFor("Song added to SONGS.DAT\r\n"));
  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n", 5s, kMenu.size()));
  Quit(*session);
  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(file.size(), 802u);
  EXPECT_EQ(PlainTitle(RecordAt(file, 1)), std::string(75, '\x82'));
}

// Typographic marks a keyboard layout or a paste gives are stored as the
// plain marks they stand for, as --lossy imports them; an ellipsis as three
// dots, of which the line keeps what fits; what has no plain form as '?'.
TEST(AddSongTest, TypographicMarksAreStoredAsTheirLookAlikes) {
  TempDir dir;
  auto session = StartAtMenu(dir);
  session->Send("1");
  ASSERT_TRUE(session->WaitFor("5. Bonus\r\n"));
  const std::string title = std::string(73, 't') + "\xe2\x80\xa6";  // ... fits only as ".."
  session->Send("1Don\xe2\x80\x99t \xe2\x80\x9cStop\xe2\x80\x9d\rc\r" + title +
                "\r5 \xe2\x82\xac \xe2\x80\x93 on\rl\r");
  ASSERT_TRUE(session->WaitFor("discard.\r\n"));
  // The screen echoes what is stored.
  EXPECT_NE(session->Output().find("Don't \"Stop\"\r\n"), std::string::npos);
  session->Send("A");
  ASSERT_TRUE(session->WaitFor("Song added to SONGS.DAT\r\n"));
  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n", 5s, kMenu.size()));
  Quit(*session);
  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(file.size(), 802u);
  const std::string record = std::string("1") + StoredText("Don't \"Stop\" c", 160) +
                             StoredText(std::string(73, 't') + "..", 75) +
                             StoredText("5 ? - on l", 160) + std::string("\x01\x00", 2);
  EXPECT_EQ(file.substr(kSongRecordSize), record);
}

TEST(AddSongTest, FullFileIsRefusedWithOneLineAndLeftAlone) {
  TempDir dir;
  // 32768 records: the header and songs 1 to 32767.
  std::string full = MakeSongFile(kMark, {});
  // One encoded song is repeated, so all 32767 carry the number 1. The refusal therefore has to
  // come from how many records there are, not from the number in the last one.
  const std::string song = Bytes(EncodeSongRecord(MakeSong({'1', "x"}, 1)));
  full.reserve(32768 * kSongRecordSize);
  for (int i = 1; i <= kMaxSongs; ++i) full += song;
  ASSERT_EQ(full.size(), 32768 * kSongRecordSize);
  WriteFileBytes(dir / "SONGS.DAT", full);
  auto session = StartAtMenu(dir);
  const TypedSong typed{'1', "c", "c", "One too many", "l", "l"};
  TypeSong(*session, typed);
  const std::size_t before = session->Output().size();
  session->Send("A");
  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n", 5s, before));
  session->Settle();
  // The limit is reported after the song has been typed and confirmed, and the program returns to
  // the menu instead of ending.
  EXPECT_EQ(session->Output().substr(before), "SONGS.DAT is full: 32767 songs.\r\n" + kMenu);
  Quit(*session);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == full);  // not printed: 13 MB
}

TEST(AddSongTest, EmptyFileStopsWithReadPastEndAndStaysEmpty) {
  TempDir dir;
  // An empty file is not treated like a missing one: a missing file is created with its header,
  // while here there is no header to read.
  WriteFileBytes(dir / "SONGS.DAT", "");
  auto session = StartAtMenu(dir);
  TypeSong(*session, {'1', "c", "c", "t", "l", "l"});
  const std::size_t before = session->Output().size();
  session->Send("A");
  EXPECT_EQ(session->WaitExit(), 100);
  EXPECT_EQ(session->Output().substr(before), "Runtime error 100 at AddSong, SONGS.DAT.\r\n");
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), "");
  // Ending with an error must still give the terminal back with the settings it had at the start.
  EXPECT_TRUE(SameSettings(session->InitialSettings(), session->CurrentSettings()));
}

// A real failed write: the kernel refuses to grow the file past the size limit
// the program inherits, part-way through the new record.
TEST(AddSongTest, WriteCutShortByTheFileSizeLimitIsError101AndLeavesTheSongsIntact) {
  TempDir dir;
  const std::string two = MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}});
  WriteFileBytes(dir / "SONGS.DAT", two);
  // StartAtMenu is not used, because the program has to be started inside the limited block below.
  WriteConfig(dir.Path(), kMark);

  // The header and two songs make 3 * 401 = 1203 bytes, so the limit is 1303, while the full new
  // record would end at 1604.
  const rlim_t limit = two.size() + 100;  // room for 100 bytes of the new record
  struct rlimit saved = {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The soft limit cannot be set above the hard one, so with a lower hard limit the case cannot be
  // set up.
  if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < limit) {
    GTEST_SKIP() << "file size limit already below the fixture";
  }
  // Declared outside the block so that the session outlives the limit, which is lifted once the
  // program has started.
  std::unique_ptr<PtySession> session;
  {
    // Only the child keeps the limit, and ignores SIGXFSZ so the write fails
    // with EFBIG rather than killing it; both survive exec.
    struct Limited {
      struct rlimit saved;
      void (*handler)(int);
      // Runs at the end of the block and also when an ASSERT in it returns early, so the test
      // process gets its limit and signal handler back either way.
      ~Limited() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, handler);
      }
    } restore{saved, signal(SIGXFSZ, SIG_IGN)};
    struct rlimit limited = saved;
    // Only the soft limit is lowered; an unprivileged process could not raise a lowered hard limit
    // again when restoring.
    limited.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    session = std::make_unique<PtySession>(dir.Path(), std::vector<std::string>{"QUAV.CFG"});
  }

  ASSERT_TRUE(session->WaitFor("4. Exit Program.\r\n"));
  TypeSong(*session, {'1', "c", "c", "t", "l", "l"});
  const std::size_t before = session->Output().size();
  session->Send("A");
  EXPECT_EQ(session->WaitExit(), 101);
  EXPECT_EQ(session->Output().substr(before), "Runtime error 101 at AddSong, SONGS.DAT.\r\n");
  // Not even the 100 bytes that fit may remain, or the file would no longer be a whole number of
  // records.
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), two);
}

}  // namespace
}  // namespace quav::test
