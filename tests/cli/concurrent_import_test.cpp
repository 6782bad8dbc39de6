// quavsongs imports and quavedit adds at the same moment on one directory:
// each import appends its songs whole and each add appends its one song, so
// afterwards every song is there exactly once, each import's songs stand
// together in their file's order, each quavedit's in the order typed, and
// song k stands at position k. An import that read the file, let another
// writer append, then renamed its copy into place would drop that song; one
// that wrote without the lock would share a number with it.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/cli/process_pipeline.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
// Each import copies the whole file, so it takes long enough for adds to fall
// into it.
constexpr std::int32_t kSongsBefore = 8000;
constexpr int kRounds = 3;
constexpr int kEditors = 4;
constexpr int kAddsEach = 2;
constexpr int kImports = 10;
constexpr int kImportedEach = 40;

const std::string kQuavsongs = QUAVSONGS_BINARY;

SongFixture ImportedSong(int round, int import, int song) {
  const std::string tag =
      std::to_string(round) + "." + std::to_string(import) + "." + std::to_string(song);
  return {static_cast<char>('1' + (song + import) % 5), "Import " + tag, "clue " + tag,
          "lyrics, " + tag};
}

SongFixture TypedSong(int round, int editor, int song) {
  const std::string tag =
      std::to_string(round) + "." + std::to_string(editor) + "." + std::to_string(song);
  return {static_cast<char>('1' + (song + editor) % 5), "Typed " + tag, "clue " + tag,
          "lyrics " + tag};
}

// The keys for one song: the clue and the lyrics as two lines each, joined
// by a blank when stored, as TypedSong's texts are.
std::string AddKeys(const SongFixture& song) {
  const auto split = [](const std::string& text) {
    const std::size_t blank = text.find(' ');
    return text.substr(0, blank) + "\r" + text.substr(blank + 1) + "\r";
  };
  return "1" + std::string(1, song.level) + split(song.clue) + song.title + "\r" +
         split(song.lyrics) + "A";
}

// Half the imports as CSV, half as JSON Lines; the CSV quotes the lyrics,
// which hold a comma.
void WriteImportFile(const std::filesystem::path& path, int round, int import) {
  std::string text;
  const bool csv = path.extension() == ".csv";
  if (csv) text = "level,title,clue,lyrics\r\n";
  for (int s = 1; s <= kImportedEach; ++s) {
    const SongFixture song = ImportedSong(round, import, s);
    if (csv) {
      text += std::string(1, song.level) + "," + song.title + "," + song.clue + ",\"" +
              song.lyrics + "\"\r\n";
    } else {
      text += "{\"level\":" + std::string(1, song.level) + ",\"title\":\"" + song.title +
              "\",\"clue\":\"" + song.clue + "\",\"lyrics\":\"" + song.lyrics + "\"}\n";
    }
  }
  WriteFileBytes(path, text);
}

std::size_t Records(const std::string& file) { return file.size() / kSongRecordSize; }

TEST(ConcurrentImportTest, ImportsAndQuaveditAddsAtOnceLoseNothing) {
  TempDir dir;
  TempDir inputs;
  WriteConfig(dir.Path(), kMark);
  std::string before = GenerateSongFile(kSongsBefore, kMark, 5);
  WriteFileBytes(dir / "SONGS.DAT", before);

  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::filesystem::path> importFiles;
    for (int i = 1; i <= kImports; ++i) {
      importFiles.push_back(inputs / ("round" + std::to_string(round) + "-" + std::to_string(i) +
                                      (i % 2 == 0 ? ".jsonl" : ".csv")));
      WriteImportFile(importFiles.back(), round, i);
    }
    std::vector<std::unique_ptr<PtySession>> editors;
    for (int e = 1; e <= kEditors; ++e) {
      editors.push_back(
          std::make_unique<PtySession>(dir.Path(), std::vector<std::string>{"QUAV.CFG"}));
    }
    for (auto& editor : editors) ASSERT_TRUE(editor->WaitFor("4. Exit Program.\r\n", 10s));

    // Over about two seconds: an import every 200 ms, and each quavedit's
    // keys 250 ms after the one before; a quavedit adds its second song a
    // second after its first (the pause after "Song added"), so adds fall
    // while imports copy the file.
    std::vector<std::unique_ptr<ProcessPipeline>> imports;
    const auto start = std::chrono::steady_clock::now();
    int editorsStarted = 0;
    int importsStarted = 0;
    while (importsStarted < kImports || editorsStarted < kEditors) {
      const auto elapsed = std::chrono::steady_clock::now() - start;
      if (editorsStarted < kEditors && elapsed >= 100ms + 250ms * editorsStarted) {
        std::string keys;
        for (int s = 1; s <= kAddsEach; ++s)
          keys += AddKeys(TypedSong(round, editorsStarted + 1, s));
        editors[static_cast<std::size_t>(editorsStarted++)]->Send(keys + "4");
      }
      if (importsStarted < kImports && elapsed >= 200ms * importsStarted) {
        const std::string file = importFiles[static_cast<std::size_t>(importsStarted++)].string();
        imports.push_back(std::make_unique<ProcessPipeline>(
            dir.Path(), std::vector<std::vector<std::string>>{{kQuavsongs, "import", file}}));
      }
      std::this_thread::sleep_for(5ms);
    }
    for (auto& import : imports) {
      ASSERT_TRUE(import->Wait(60s));
      EXPECT_EQ(import->Status(0), 0) << import->Errors(0);
      EXPECT_EQ(import->Errors(0), "");
    }
    for (auto& editor : editors) {
      EXPECT_EQ(editor->WaitExit(30s), 0) << editor->Output();
    }

    const std::string after = ReadFileBytes(dir / "SONGS.DAT");
    ASSERT_EQ(after.size() % kSongRecordSize, 0u);
    ASSERT_EQ(Records(after), Records(before) + kImports * kImportedEach + kEditors * kAddsEach);
    EXPECT_TRUE(after.compare(0, before.size(), before) == 0) << "the songs before were changed";
    for (std::size_t k = 1; k < Records(after); ++k) {
      ASSERT_EQ(RecordAt(after, k).Number, static_cast<std::int16_t>(k)) << "position " << k;
    }

    // Where each new song stands, by its title; then each one's whole record.
    std::map<std::string, std::size_t> positions;
    for (std::size_t k = Records(before); k < Records(after); ++k) {
      EXPECT_TRUE(positions.emplace(PlainTitle(RecordAt(after, k)), k).second)
          << "title twice: " << PlainTitle(RecordAt(after, k));
    }
    const auto expectAt = [&](const SongFixture& song) -> std::size_t {
      const auto found = positions.find(song.title);
      if (found == positions.end()) {
        ADD_FAILURE() << "lost: " << song.title;
        return 0;
      }
      EXPECT_EQ(RecordAt(after, found->second),
                MakeSong(song, static_cast<std::int16_t>(found->second)))
          << song.title;
      return found->second;
    };
    for (int i = 1; i <= kImports; ++i) {
      const std::size_t first = expectAt(ImportedSong(round, i, 1));
      for (int s = 2; s <= kImportedEach; ++s) {
        EXPECT_EQ(expectAt(ImportedSong(round, i, s)), first + static_cast<std::size_t>(s - 1))
            << "import " << i << " not in one piece";
      }
    }
    for (int e = 1; e <= kEditors; ++e) {
      EXPECT_LT(expectAt(TypedSong(round, e, 1)), expectAt(TypedSong(round, e, 2)))
          << "quavedit " << e;
    }
    EXPECT_EQ(positions.size(),
              static_cast<std::size_t>(kImports * kImportedEach + kEditors * kAddsEach));
    EXPECT_EQ(EntryNames(dir.Path()),
              (std::set<std::string>{"QUAV.CFG", "SONGS.DAT", "SONGS.HIS"}));
    before = after;
  }
}

}  // namespace
}  // namespace quav::test
