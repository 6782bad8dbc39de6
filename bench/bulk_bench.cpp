// quavsongs's subcommands in-process on the largest file, output to a null
// sink: export against reading the file and writing the same text, import
// --replace against the delete's floor (one copy through songs.Tmp with the
// same fsyncs and rename), check against reading the file.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_console.h"
#include "bench/bench_files.h"
#include "interchange/byte_source.h"
#include "interchange/export_format.h"
#include "platform/files/file_system.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "songfile/song_record.h"

namespace quav::bench {
namespace {

// A subcommand's output into the benchmarks' null sink.
class NullTextSink final : public quav::TextSink {
 public:
  void Write(std::string_view text) override { sink_.Take(text); }
  std::uint64_t Bytes() const { return sink_.Bytes(); }

 private:
  bench::TextSink sink_;
};

class NoInput final : public ByteSource {
 public:
  std::size_t Read(char*, std::size_t) override { return 0; }
};

// The export text of the largest file, made once per format.
const std::string& ExportText(ExportFormat format) {
  static std::string texts[2];
  std::string& text = texts[format == ExportFormat::kCsv ? 0 : 1];
  if (text.empty()) {
    BenchDirectory directory;
    WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
    StringSink out;
    StringSink err;
    ExportOptions options;
    options.format = format;
    if (ExportSongs(SystemFiles(), options, out, err) != 0) {
      throw std::runtime_error("export failed: " + err.Text());
    }
    text = out.Text();
  }
  return text;
}

void BM_Export(benchmark::State& state, ExportFormat format) {
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  ExportOptions options;
  options.format = format;
  NullTextSink out;
  StringSink err;
  for (auto _ : state) {
    if (ExportSongs(SystemFiles(), options, out, err) != 0) {
      state.SkipWithError(("export failed: " + err.Text()).c_str());
      return;
    }
  }
  if (out.Bytes() != ExportText(format).size() * static_cast<std::uint64_t>(state.iterations())) {
    state.SkipWithError("the export wrote other text than expected");
  }
  state.counters["text_bytes"] = static_cast<double>(ExportText(format).size());
}

// Reads SONGS.DAT whole and writes the export's text, a line at a time, into
// the same kind of sink.
void BM_ExportFloor(benchmark::State& state, ExportFormat format) {
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  const std::string& text = ExportText(format);
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text.data() + start, end - start);
    start = end;
  }
  NullTextSink sink;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadWhole("SONGS.DAT"));
    for (std::string_view line : lines) sink.Write(line);
  }
}

// Each run replaces the songs of a freshly written largest file with its own
// export, so the result must be the very same bytes.
void BM_ImportReplace(benchmark::State& state, ExportFormat format) {
  BenchDirectory directory;
  const std::string& bytes = SongFileBytes(kMaxSongs);
  const std::string input = format == ExportFormat::kCsv ? "songs.csv" : "songs.jsonl";
  WriteFileSynced(input, ExportText(format));
  ImportOptions options;
  options.inputPath = input;
  options.format = format;
  options.replace = true;
  NoInput standardInput;
  NullTextSink out;
  StringSink err;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileSynced("SONGS.DAT", bytes);
    state.ResumeTiming();
    if (ImportSongs(SystemFiles(), options, standardInput, out, err) != 0) {
      state.SkipWithError(("import failed: " + err.Text()).c_str());
      return;
    }
  }
  if (ReadFileText("SONGS.DAT") != bytes) state.SkipWithError("the import changed the file");
}

void BM_Check(benchmark::State& state) {
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  CheckOptions options;
  options.markChoice.mark = kHeaderMark;
  NullTextSink out;
  StringSink err;
  for (auto _ : state) {
    if (CheckSongs(SystemFiles(), options, out, err) != 0) {
      state.SkipWithError(("check found a problem in a clean file: " + err.Text()).c_str());
      return;
    }
  }
}

// What check cannot do without: read the file whole, 1 MiB at a time.
void BM_ReadFloor(benchmark::State& state) {
  BenchDirectory directory;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWhole("SONGS.DAT"));
}

BENCHMARK_CAPTURE(BM_ExportFloor, csv, ExportFormat::kCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, csv, ExportFormat::kCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ExportFloor, jsonl, ExportFormat::kJsonl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, jsonl, ExportFormat::kJsonl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportReplace, csv, ExportFormat::kCsv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ImportReplace, jsonl, ExportFormat::kJsonl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
