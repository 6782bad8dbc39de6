// quavsongs serve killed with SIGKILL while it writes: SONGS.DAT is then the
// file as the last acknowledged write left it, or that file with the write in
// flight made whole; never a mix, never a torn record.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"
#include "tests/web/served_editor.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSongs = 3000;
constexpr int kRounds = 6;

struct Change {
  bool add = false;
  int number = 0;  // the song a replace is for
  std::string title;
};

// Whether `file` is `before` with `change` made.
bool MadeWhole(const std::string& before, const std::string& file, const Change& change) {
  // An add must leave the old bytes untouched and put one record after them: 3001 records become
  // 3002, and the title is read from index 3001.
  if (change.add) {
    return file.size() == before.size() + kSongRecordSize &&
           file.compare(0, before.size(), before) == 0 &&
           PlainTitle(RecordAt(file, file.size() / kSongRecordSize - 1)) == change.title;
  }
  // A replace keeps the length. Settling that first means an offset that fits one string fits the
  // other; compare throws when it starts past the end.
  if (file.size() != before.size()) return false;
  // Song n is record n counted from zero, so song 1 starts one record into the file and record 0
  // must stay unchanged.
  const std::size_t at = static_cast<std::size_t>(change.number) * kSongRecordSize;
  return file.compare(0, at, before, 0, at) == 0 &&
         file.compare(at + kSongRecordSize, std::string::npos, before, at + kSongRecordSize) == 0 &&
         PlainTitle(RecordAt(file, static_cast<std::size_t>(change.number))) == change.title;
}

TEST(ServeKillTest, SigkillDuringWritesLeavesTheOldFileOrTheNewOne) {
  TempDir dir;
  WriteGeneratedSongFile(dir / "SONGS.DAT", kSongs, 4242, 9);
  // The fixed seed repeats the same delays on every run, though how far the writer gets in them
  // still varies.
  std::mt19937 random(20261220);
  int inFlightSeen = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ServedEditor server(dir.Path());
    // Once the writer thread runs, it alone changes this and inFlight. Neither is locked, so the
    // test reads them only after join.
    std::string acknowledged = ReadFileBytes(dir / "SONGS.DAT");
    std::optional<Change> inFlight;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      try {
        for (int k = 0; !stop; ++k) {
          // Even k replaces, odd k adds: k = 2 replaces song 75 (1 + 74), k = 3 adds. Round and k
          // make each title unique, so an earlier write cannot pass for this one.
          Change change{k % 2 == 1, 1 + (k * 37) % kSongs,
                        "round " + std::to_string(round) + " write " + std::to_string(k)};
          const std::string body = "{\"level\":2,\"title\":\"" + change.title + "\"}";
          Reply reply;
          if (change.add) {
            // Noted before the request goes out, since the kill may land at any point after that.
            inFlight = change;
            reply = server.Json("POST", "/api/songs", body);
          } else {
            const std::string tag =
                server.Api("GET", "/api/songs/" + std::to_string(change.number)).Header("etag");
            inFlight = change;
            reply = server.Json("PUT", "/api/songs/" + std::to_string(change.number), body, tag);
          }
          if (reply.status != 200 && reply.status != 201) return;
          acknowledged = ReadFileBytes(dir / "SONGS.DAT");
          inFlight.reset();
        }
      } catch (const std::exception&) {
        // The server is gone mid-request.
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
    server.Signal(SIGKILL);
    EXPECT_EQ(server.Wait(), 128 + SIGKILL);
    stop = true;
    writer.join();

    const std::string file = ReadFileBytes(dir / "SONGS.DAT");
    if (file != acknowledged) {
      ASSERT_TRUE(inFlight.has_value()) << "the file changed with no write in flight";
      EXPECT_TRUE(MadeWhole(acknowledged, file, *inFlight)) << "in flight: " << inFlight->title;
      ++inFlightSeen;
    }
    EXPECT_EQ(RunQuavsongs(dir.Path(), {"check"}).status, 0);
  }
  // The count is printed, not asserted: where each kill lands is a matter of timing.
  std::printf("kill: %d of %d kills left the write in flight made whole\n", inFlightSeen, kRounds);
}

}  // namespace
}  // namespace quav::test
