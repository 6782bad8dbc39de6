// Deleting one song from the largest file against the floor: the same file
// copied once through a temporary file with the same fsyncs and rename.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/bench_console.h"
#include "bench/bench_files.h"
#include "platform/files/file_system.h"
#include "quavedit/operations.h"
#include "songfile/song_record.h"

namespace quav::bench {
namespace {

// The scripted console answers the prompts with the number of the middle song, 16383 for 32767
// songs, and the key Y, so the records after it have to move up one place.
void BM_DeleteSong(benchmark::State& state) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(songs);
  BenchConsole console("Y", {std::to_string(songs / 2)});
  Workspace workspace{console, SystemFiles(), kHeaderMark, {}};
  for (auto _ : state) {
    // Each delete leaves the file one record shorter and uses up the scripted answers, so both are
    // put back off the clock before the next pass.
    state.PauseTiming();
    WriteFileSynced("SONGS.DAT", bytes);
    console.Rewind();
    state.ResumeTiming();
    DeleteSong(workspace);
  }
  // Only the last pass is checked here, since each pass overwrites the file the one before it
  // left.
  if (std::filesystem::file_size("SONGS.DAT") != bytes.size() - kSongRecordSize) {
    state.SkipWithError("the delete did not remove one record");
  }
}

void BM_DeleteFloor(benchmark::State& state) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(songs);
  for (auto _ : state) {
    state.PauseTiming();
    // Rewritten on every pass, as in BM_DeleteSong, so both timings start from a freshly synced
    // file.
    WriteFileSynced("SONGS.DAT", bytes);
    state.ResumeTiming();
    CopyReplaceSynced("SONGS.DAT", "songs.Tmp");
  }
}

BENCHMARK(BM_DeleteFloor)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteSong)->Arg(32767)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
