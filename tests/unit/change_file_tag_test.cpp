// The fileTag and history entry each change hands back are those of the
// file as the change left it, learnt under the lock it was made under: a
// change another program makes the moment that lock is let go is never
// taken for this one's (the web page's Undo of "its" change relies on it).

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/forwarding_file_system.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_history.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/string_source.h"
#include "usecases/history_steps.h"
#include "usecases/import_songs.h"
#include "usecases/song_addition.h"
#include "usecases/song_changes.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 1234;
const StoreLocations kLocations{"tag, SONGS.DAT", "tag, songs.Tmp"};

// Lets the first lock under which something was written go, then at once
// appends a song to SONGS.DAT behind the history's back, as another program
// that got the lock next would; what SONGS.DAT held as the lock went is kept.
class WriterAfterTheLock final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;

  int Lock(int fd) override {
    const int locked = ForwardingFileSystem::Lock(fd);
    if (locked == 0) lockFd_ = fd;
    return locked;
  }
  long Write(int fd, const void* buffer, std::size_t size) override {
    wrote_ = true;
    return ForwardingFileSystem::Write(fd, buffer, size);
  }
  int Rename(const std::string& from, const std::string& to) override {
    wrote_ = true;
    return ForwardingFileSystem::Rename(from, to);
  }
  int Close(int fd) override {
    const bool letGo = fd == lockFd_ && wrote_ && armed_;
    if (letGo) left_ = ReadFileBytes("SONGS.DAT");
    const int closed = ForwardingFileSystem::Close(fd);
    if (fd == lockFd_) lockFd_ = -1;
    if (letGo) {
      armed_ = false;
      std::string file = left_;
      file += file.substr(file.size() - kSongRecordSize);
      WriteFileBytes("SONGS.DAT", file);
    }
    return closed;
  }
  // The file as the change left it, when the other program has run.
  const std::string& Left() const { return left_; }
  bool Ran() const { return !armed_; }

 private:
  int lockFd_ = -1;
  bool wrote_ = false;
  bool armed_ = true;
  std::string left_;
};

struct TaggedChange {
  const char* name;
  // The change, through `files`; its fileTag and entry.
  std::function<std::pair<SongTag, std::uint64_t>(FileSystem& files)> run;
};

SongTag FileTagOf(const std::string& bytes) {
  return TagOfFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

RecordBytes NewSong() { return EncodeSongRecord(MakeSong({.level = '2', .title = "New"}, 0)); }

SongTag SongTagAt(int number) {
  return ReadSongFile(SystemFiles(), "tag").tags[static_cast<std::size_t>(number)];
}

ImportOutcome Import(FileSystem& files, bool replace) {
  StringSource source("level,title\n1,Imported\n");
  ImportRequest request;
  request.locations = kLocations;
  request.openInput = [&]() -> ByteSource& { return source; };
  request.replace = replace;
  request.keepBackup = false;
  request.tellFileTag = true;
  request.by = "test import";
  return ImportSongsFrom(files, request);
}

const std::vector<TaggedChange> kChanges = {
    {"set",
     [](FileSystem& files) {
       const SongEditResult r = ReplaceSongAt(files, kLocations, 2, SongTagAt(2), NewSong(), "t");
       EXPECT_EQ(r.outcome, SongEditOutcome::kDone);
       return std::pair{r.fileTag, r.entry};
     }},
    {"move",
     [](FileSystem& files) {
       const SongEditResult r = MoveSongTo(files, kLocations, 1, 2, SongTagAt(1), "t");
       EXPECT_EQ(r.outcome, SongEditOutcome::kDone);
       return std::pair{r.fileTag, r.entry};
     }},
    {"delete",
     [](FileSystem& files) {
       const SongEditResult r = DeleteSongAt(files, kLocations, 1, SongTagAt(1), "t");
       EXPECT_EQ(r.outcome, SongEditOutcome::kDone);
       return std::pair{r.fileTag, r.entry};
     }},
    {"add",
     [](FileSystem& files) {
       const AddResult r = AddSongAtEnd(
           files, {.location = kLocations.data, .by = "t", .tellFileTag = true}, NewSong());
       EXPECT_EQ(r.outcome, AddOutcome::kAdded);
       return std::pair{r.fileTag, r.entry};
     }},
    {"import",
     [](FileSystem& files) {
       const ImportOutcome r = Import(files, false);
       EXPECT_EQ(r.stop, ImportStop::kImported);
       return std::pair{r.fileTag, r.entry};
     }},
    {"import --replace",
     [](FileSystem& files) {
       const ImportOutcome r = Import(files, true);
       EXPECT_EQ(r.stop, ImportStop::kImported);
       return std::pair{r.fileTag, r.entry};
     }},
    {"undo",
     [](FileSystem& files) {
       const HistoryStepResult r = UndoLatestChange(files, kLocations, "t");
       EXPECT_EQ(r.outcome, HistoryStepOutcome::kDone);
       return std::pair{r.fileTag, r.entry};
     }},
};

using ChangeFileTagTest = InTempDir;

TEST_F(ChangeFileTagTest, EachChangeTellsTheFileItLeftNotTheOneAfterIt) {
  for (const TaggedChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    std::filesystem::remove_all("SONGS.HIS");
    WriteFileBytes("SONGS.DAT",
                   MakeSongFile(kMark, {{.title = "A"}, {.title = "B"}, {.title = "C"}}));
    // A change of the history's own, for the undo to take back.
    ASSERT_EQ(DeleteSongAt(SystemFiles(), kLocations, 3, SongTagAt(3), "t").outcome,
              SongEditOutcome::kDone);
    WriterAfterTheLock files(SystemFiles());
    const auto [fileTag, entry] = change.run(files);
    ASSERT_TRUE(files.Ran());
    EXPECT_EQ(fileTag, FileTagOf(files.Left()));
    EXPECT_NE(fileTag, FileTagOf(ReadFileBytes("SONGS.DAT")));
    // The entry is this change's: the one after the delete above.
    SongHistory history(SystemFiles(), "tag");
    history.Load();
    ASSERT_GE(history.Entries().size(), 2u);
    EXPECT_EQ(entry, history.Entries()[1].id);
    EXPECT_EQ(entry, 2u);
  }
}

TEST_F(ChangeFileTagTest, AChangeThatMakesSongsDatTellsItsTagAndNoEntryWithoutAHistory) {
  const RecordBytes song = NewSong();
  // Made by the add: the header and the song, under the lock.
  const AddResult added =
      AddSongAtEnd(SystemFiles(),
                   {.location = "tag", .headerMark = kMark, .by = "t", .tellFileTag = true}, song);
  ASSERT_EQ(added.outcome, AddOutcome::kAdded);
  EXPECT_EQ(added.fileTag, FileTagOf(ReadFileBytes("SONGS.DAT")));
  EXPECT_EQ(added.entry, 1u);
  // With the history off, the tag is still told, and no entry.
  SongHistory history(SystemFiles(), "tag");
  history.Load();
  history.WriteSettings({.on = false});
  const SongEditResult set = ReplaceSongAt(SystemFiles(), kLocations, 1, SongTagAt(1),
                                           EncodeSongRecord(MakeSong({.title = "Set"}, 0)), "t");
  ASSERT_EQ(set.outcome, SongEditOutcome::kDone);
  EXPECT_EQ(set.fileTag, FileTagOf(ReadFileBytes("SONGS.DAT")));
  EXPECT_EQ(set.entry, 0u);
}

}  // namespace
}  // namespace quav::test
