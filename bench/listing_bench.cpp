// The song list into a null sink: numeric order against the floor of reading
// the file and writing the same text, alphabetical order against numeric.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_console.h"
#include "bench/bench_files.h"
#include "platform/files/file_system.h"
#include "quavedit/operations.h"
#include "quavedit/title_index.h"

namespace quav::bench {
namespace {

// Order key, then "S" for the screen; every later key (the pauses, the last
// "Any key") is a blank.
void RunListing(benchmark::State& state, const char* keys) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(songs));
  BenchConsole console(keys, {});
  Workspace workspace{console, SystemFiles(), kHeaderMark, {}};
  for (auto _ : state) {
    console.Rewind();
    PrintSongList(workspace, ProgramTitleIndex());
  }
  state.counters["text_bytes"] =
      static_cast<double>(console.Sink().Bytes()) / static_cast<double>(state.iterations());
}

void BM_ListNumeric(benchmark::State& state) { RunListing(state, "NS"); }
void BM_ListAlphabetical(benchmark::State& state) { RunListing(state, "AS"); }

// What a listing cannot do without: read the file whole in one buffered pass
// and write the text it produces, line by line, into the same sink.
void BM_ListFloor(benchmark::State& state) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(songs));
  std::string text;
  std::vector<std::string_view> lines;
  {
    BenchConsole capture("NS", {});
    capture.Sink().CaptureInto(&text);
    Workspace workspace{capture, SystemFiles(), kHeaderMark, {}};
    PrintSongList(workspace, ProgramTitleIndex());
  }
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text.data() + start, end - start);
    start = end;
  }
  TextSink sink;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadWhole("SONGS.DAT"));
    for (std::string_view line : lines) sink.Take(line);
  }
  state.counters["text_bytes"] =
      static_cast<double>(sink.Bytes()) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ListFloor)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListNumeric)->Arg(32767)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListAlphabetical)->Arg(32767)->Arg(499)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
