// Adding one song to files of growing size: the cost should not grow with the
// file. The largest file that still takes a song holds 32766 songs.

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

void BM_AddSong(benchmark::State& state) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(songs);
  WriteFileSynced("SONGS.DAT", bytes);
  const auto length = static_cast<long long>(bytes.size());
  BenchConsole console("3A",
                       {"Their first number one", "in the summer of love", "Golden Summer Night",
                        "Dancing on the river", "under a silver moon"});
  Workspace workspace{console, SystemFiles(), kHeaderMark, {}};
  for (auto _ : state) {
    state.PauseTiming();
    TruncateSynced("SONGS.DAT", length);
    console.Rewind();
    state.ResumeTiming();
    AddSong(workspace);
  }
  if (std::filesystem::file_size("SONGS.DAT") != bytes.size() + kSongRecordSize) {
    state.SkipWithError("the add did not append one record");
  }
}

// The least an add must do: append one record and fsync it.
void BM_AddFloor(benchmark::State& state) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(songs);
  WriteFileSynced("SONGS.DAT", bytes);
  const auto length = static_cast<long long>(bytes.size());
  const std::string record = bytes.substr(bytes.size() - kSongRecordSize);
  for (auto _ : state) {
    state.PauseTiming();
    TruncateSynced("SONGS.DAT", length);
    state.ResumeTiming();
    AppendSynced("SONGS.DAT", record);
  }
}

BENCHMARK(BM_AddFloor)->Arg(10)->Arg(1000)->Arg(32766)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddSong)->Arg(10)->Arg(1000)->Arg(32766)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quav::bench
