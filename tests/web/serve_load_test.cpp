// quavsongs serve under load, on loopback: 200 connections reading and 20
// writing at once for a few seconds (bounded in time and in requests). No
// answer is a 5xx, and afterwards every acknowledged write is in SONGS.DAT
// exactly once, edits included, with no song lost or doubled.

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/quavsongs_run.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/web/served_editor.h"
#include "web/json_body.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr int kSongsBefore = 300;
constexpr int kReaders = 200;
constexpr int kWriters = 20;
constexpr auto kDuration = 3s;
constexpr int kMostReads = 2000;  // each reader, whatever the time
constexpr int kMostWrites = 200;  // each writer

std::string Member(const std::string& json, const std::string& key) {
  const JsonParse parsed = ParseJsonObject(json);
  const JsonValue* value = parsed.object ? parsed.object->Find(key) : nullptr;
  return value ? value->text : std::string();
}

struct Tally {
  std::atomic<int> serverErrors{0};
  std::atomic<int> unexpected{0};
  std::atomic<int> failedConnections{0};
  std::atomic<int> reads{0};
  std::mutex mutex;
  std::string firstProblem;

  void Note(const std::string& what, int status) {
    if (status != 0) (status >= 500 ? serverErrors : unexpected)++;
    std::lock_guard<std::mutex> lock(mutex);
    if (firstProblem.empty()) firstProblem = what + ": " + std::to_string(status);
  }
};

TEST(ServeLoadTest, TwoHundredReadersAndTwentyWritersLoseNothing) {
  TempDir dir;
  WriteGeneratedSongFile(dir / "SONGS.DAT", kSongsBefore, 4242, 3);
  ServedEditor server(dir.Path());
  const Headers auth = {{"Authorization", "Bearer " + server.Token()}};
  Headers json = auth;
  json.emplace_back("Content-Type", "application/json");
  Tally tally;
  const auto deadline = std::chrono::steady_clock::now() + kDuration;
  // Per writer: each song it was told is stored, as it must end up, at the
  // number its answer gave (writers only add and edit, so none moves).
  struct Acknowledged {
    std::string title;
    std::string location;
  };
  std::vector<std::vector<Acknowledged>> stored(kWriters);

  std::vector<std::thread> threads;
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&, r] {
      try {
        KeepAliveClient client(server.Port());
        // The first request goes whatever the clock says: a thread that starts
        // late on a loaded machine still proves its connection is served.
        for (int i = 0; i < kMostReads && (i == 0 || std::chrono::steady_clock::now() < deadline);
             ++i) {
          const std::string target =
              i % 3 == 0   ? "/api/levels"
              : i % 3 == 1 ? "/api/songs/" + std::to_string(1 + (r + i) % kSongsBefore)
                           : "/api/songs?level=" + std::to_string(1 + r % 5) + "&q=zz";
          const Reply reply = client.Send("GET", target, auth);
          if (reply.status != 200) tally.Note("GET " + target, reply.status);
          ++tally.reads;
        }
      } catch (const std::exception& error) {
        tally.Note(std::string("connection: ") + error.what(), 0);
        ++tally.failedConnections;
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      try {
        KeepAliveClient client(server.Port());
        for (int k = 0; k < kMostWrites && (k == 0 || std::chrono::steady_clock::now() < deadline);
             ++k) {
          const std::string title = "writer " + std::to_string(w) + " song " + std::to_string(k);
          const Reply added = client.Send(
              "POST", "/api/songs", json,
              "{\"level\":" + std::to_string(1 + k % 5) + ",\"title\":\"" + title + "\"}");
          if (added.status != 201) {
            tally.Note("POST", added.status);
            continue;
          }
          stored[static_cast<std::size_t>(w)].push_back({title, added.Header("location")});
          if (k % 4 != 3) continue;
          // Every fourth song is edited again at the number it was given.
          Headers ifMatch = json;
          ifMatch.emplace_back("If-Match", added.Header("etag"));
          const Reply edited = client.Send("PUT", added.Header("location"), ifMatch,
                                           "{\"level\":5,\"title\":\"" + title + " edited\"}");
          if (edited.status != 200) {
            tally.Note("PUT", edited.status);
            continue;
          }
          stored[static_cast<std::size_t>(w)].back().title = title + " edited";
        }
      } catch (const std::exception& error) {
        tally.Note(std::string("connection: ") + error.what(), 0);
        ++tally.failedConnections;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(tally.serverErrors, 0) << tally.firstProblem;
  EXPECT_EQ(tally.unexpected, 0) << tally.firstProblem;
  EXPECT_EQ(tally.failedConnections, 0) << tally.firstProblem;
  EXPECT_GE(tally.reads, kReaders);

  const RunResult exported = RunQuavsongs(dir.Path(), {"export", "--format", "jsonl"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::map<std::string, int> seen;
  std::map<std::string, std::string> titleAt;  // location to title
  int songs = 0;
  for (std::size_t at = 0; at < exported.out.size();) {
    const std::size_t end = exported.out.find('\n', at);
    const std::string line = exported.out.substr(at, end - at);
    ++songs;
    EXPECT_EQ(Member(line, "number"), std::to_string(songs));
    ++seen[Member(line, "title")];
    titleAt["/api/songs/" + std::to_string(songs)] = Member(line, "title");
    at = end + 1;
  }
  std::size_t acknowledged = 0;
  for (const auto& titles : stored) {
    acknowledged += titles.size();
    for (const Acknowledged& song : titles) {
      EXPECT_EQ(seen[song.title], 1) << song.title;
      EXPECT_EQ(titleAt[song.location], song.title) << song.location;
    }
  }
  // Every writer was served; how many more it managed is the machine's load, not a rule.
  EXPECT_GE(acknowledged, static_cast<std::size_t>(kWriters));
  EXPECT_EQ(songs, kSongsBefore + static_cast<int>(acknowledged));
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"check"}).status, 0);
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(), 0);
  std::printf(
      "load: %d reads and %zu acknowledged writes in %lld s\n", tally.reads.load(), acknowledged,
      static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kDuration).count()));
}

}  // namespace
}  // namespace quav::test
