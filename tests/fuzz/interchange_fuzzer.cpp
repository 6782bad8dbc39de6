// Arbitrary bytes through both import readers, strict and lossy, fed in
// chunks of a size the input picks, so buffer refills land anywhere.
//
// Besides what the sanitizers catch, it checks the promises the readers make:
// each call ends or consumes a row, problems name a line of the input, an
// accepted song has a level 1..5 and texts within their capacities; and every
// accepted song, written out by the export writer in either format and read
// back strictly, comes back as the same song with no problem.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/song_export_writer.h"
#include "interchange/song_reader.h"
#include "interchange/text_encoding.h"
#include "songfile/song_record.h"
#include "tests/support/song_input_reading.h"
#include "tests/support/song_record_codec.h"
#include "tests/support/string_source.h"

namespace quav::fuzz {
namespace {

void Require(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "interchange_fuzzer: %s\n", what);
    std::abort();
  }
}

void RequireValidSong(const SongInput& song) {
  Require(song.level >= '1' && song.level <= '5', "accepted level outside 1..5");
  Require(song.title.size() <= kTitleCapacity, "accepted title over capacity");
  Require(song.clue.size() <= decltype(SongRecord::Clue)::kCapacity, "accepted clue over capacity");
  Require(song.lyrics.size() <= decltype(SongRecord::Lyrics)::kCapacity,
          "accepted lyrics over capacity");
}

void RequireRoundTrip(const SongInput& song, ExportFormat format) {
  SongExportWriter writer(format);
  std::string text;
  writer.Begin(text);
  writer.Song(text, 1, song.level, song.title, song.clue, song.lyrics);
  StringSource source(text);
  std::unique_ptr<SongReader> reader = MakeSongReader(format, source, {});
  SongInput back;
  std::vector<InputProblem> problems;
  Require(NextPlainSong(*reader, back, problems), "written song not read back");
  Require(problems.empty(), "written song read back with a problem");
  back.line = song.line;
  Require(back == song, "written song read back different");
  Require(!NextPlainSong(*reader, back, problems) && problems.empty(),
          "more than the written song");
}

void ReadAll(std::string_view input, ExportFormat format, const ReaderOptions& options,
             std::size_t chunk, TextEncoding encoding = TextEncoding::kUtf8) {
  std::int64_t lines = 1;
  for (char c : input) lines += c == '\n';
  StringSource source(input, chunk);
  // Another character set changes no line end: the lines stay the input's.
  Utf8FromEncoding decoded(source, encoding);
  std::unique_ptr<SongReader> reader = MakeSongReader(format, decoded, options);
  std::vector<InputProblem> problems;
  for (std::size_t rows = 0;; ++rows) {
    Require(rows <= input.size() + 1, "reader does not end");
    SongInput song;
    problems.clear();
    if (!NextPlainSong(*reader, song, problems)) break;
    for (const InputProblem& problem : problems) {
      Require(problem.line >= 1 && problem.line <= lines, "problem names no line of the input");
      Require(!problem.text.empty(), "problem without a text");
    }
    if (!problems.empty()) continue;
    Require(song.line >= 1 && song.line <= lines, "song names no line of the input");
    RequireValidSong(song);
    RequireRoundTrip(song, ExportFormat::kCsv);
    RequireRoundTrip(song, ExportFormat::kJsonl);
  }
  SongInput after;
  Require(!NextPlainSong(*reader, after, problems), "reader goes on after its end");
}

}  // namespace
}  // namespace quav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Whole, or in chunks of 1..8 bytes chosen by the input's length.
  const std::size_t chunk = size % 3 == 0 ? static_cast<std::size_t>(-1) : 1 + size % 8;
  for (quav::ExportFormat format : {quav::ExportFormat::kCsv, quav::ExportFormat::kJsonl}) {
    for (bool lossy : {false, true}) {
      quav::fuzz::ReadAll(input, format, {.lossy = lossy, .delimiter = std::nullopt}, chunk);
    }
  }
  for (char delimiter : {';', '\t'}) {
    quav::fuzz::ReadAll(input, quav::ExportFormat::kCsv, {.lossy = false, .delimiter = delimiter},
                        chunk);
  }
  quav::fuzz::ReadAll(input, quav::ExportFormat::kCsv, {.lossy = true, .delimiter = std::nullopt},
                      chunk, quav::TextEncoding::kWindows1252);
  // Columns and keys not read: an unknown one and a song's own.
  for (quav::ExportFormat format : {quav::ExportFormat::kCsv, quav::ExportFormat::kJsonl}) {
    quav::fuzz::ReadAll(
        input, format, {.lossy = false, .delimiter = std::nullopt, .ignoredColumns = {"x", "clue"}},
        chunk);
  }
  return 0;
}
