// Arbitrary key bytes through the key decoder, the line editor and the whole
// menu loop. Byte 0 chooses the console (bit 0: UTF-8, bit 1: echo) and seeds
// where the escape timeout passes; the rest are the keys.
//
// Besides what the sanitizers catch, it checks the promises each layer makes:
// keys are codes 0..255, never more than the bytes typed; a line never
// exceeds its limit nor holds a control byte; and the menu, on a healthy
// song file, never stops with a run-time error and leaves a file in which
// the header is unchanged and song k stands at position k.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/line_editor.h"
#include "quavedit/main_menu.h"
#include "quavedit/program_exit.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "tests/fuzz/scratch_directory.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_record_codec.h"

namespace quav::fuzz {
namespace {

constexpr std::int32_t kMark = 4242;
const std::string kSongFile = "SONGS.DAT";

std::string RecordText(const SongRecord& record) {
  const RecordBytes bytes = EncodeSongRecord(record);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string InitialSongFile() {
  std::string file = RecordText(MakeHeaderRecord(kMark));
  const char* titles[] = {"Yellow Road", "Blue Moon Rising", "Alpha"};
  for (std::int16_t k = 1; k <= 3; ++k) {
    SongRecord song;
    song.Level = static_cast<char>('0' + k);
    song.Clue.Assign("a clue");
    song.Title.Assign(titles[k - 1]);
    song.Lyrics.Assign("some lyrics");
    ScrambleText(song.Clue);
    ScrambleText(song.Title);
    ScrambleText(song.Lyrics);
    song.Number = k;
    file += RecordText(song);
  }
  return file;
}

// A small generator for the moments the escape timeout passes.
struct Moments {
  std::uint32_t state;
  bool Next() {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % 3 == 0;
  }
};

void CheckDecoder(std::string_view bytes, bool utf8, std::uint8_t seed) {
  KeyDecoder decoder(utf8);
  Moments moments{seed};
  std::size_t keys = 0;
  auto drain = [&] {
    while (decoder.HasKey()) {
      const int key = decoder.NextKey();
      if (key < 0 || key > 255) Fail("key code out of range: " + std::to_string(key));
      ++keys;
    }
  };
  for (char byte : bytes) {
    decoder.Feed(static_cast<unsigned char>(byte));
    if (decoder.AwaitingSequence() && moments.Next()) decoder.TimeoutPassed();
    drain();
  }
  decoder.InputEnded();
  drain();
  if (decoder.AwaitingSequence()) Fail("decoder still inside a sequence after the input ended");
  if (keys > bytes.size()) Fail("more keys than bytes");
}

void CheckLineEditor(std::string_view bytes, bool utf8, std::size_t limit) {
  KeyDecoder decoder(utf8);
  for (char byte : bytes) decoder.Feed(static_cast<unsigned char>(byte));
  decoder.InputEnded();
  LineEditor editor(limit);
  while (decoder.HasKey()) {
    const LineEdit edit = editor.Feed(decoder.NextKey());
    const std::string& text = editor.Text();
    if (text.size() > limit) Fail("line longer than its limit");
    for (char c : text) {
      const auto code = static_cast<unsigned char>(c);
      if (code < 32 || code == 127) Fail("control byte kept in a line");
    }
    if (edit.kind == LineEdit::kEnded) editor = LineEditor(limit);
  }
}

void CheckMenu(std::string_view keys, bool utf8, bool echo, const std::string& initial) {
  WriteWholeFile(kSongFile, initial);
  RemoveFile("PRINTED.TXT");
  ScriptedConsole console(keys, echo, utf8);
  const char* argv[] = {"quavedit", "QUAV.CFG"};
  try {
    const int status = RunMainLoop(console, SystemFiles(), 2, argv);
    if (status != 0 && status != 1) Fail("menu loop status " + std::to_string(status));
  } catch (const RunTimeError& error) {
    Fail("run-time error " + std::to_string(error.code) + " at " + error.location);
  } catch (const ProgramExit& exit) {
    Fail("program exit " + std::to_string(exit.status) + ": " + exit.message);
  }

  const auto file = ReadWholeFile(kSongFile);
  if (!file) Fail("SONGS.DAT is gone");
  if (file->size() < kSongRecordSize || file->size() % kSongRecordSize != 0) {
    Fail("SONGS.DAT size " + std::to_string(file->size()));
  }
  if (file->compare(0, kSongRecordSize, initial, 0, kSongRecordSize) != 0) {
    Fail("the header changed");
  }
  for (std::size_t k = 1; k < file->size() / kSongRecordSize; ++k) {
    RecordBytes bytes;
    file->copy(reinterpret_cast<char*>(bytes.data()), kSongRecordSize, k * kSongRecordSize);
    if (StoredNumber(bytes) != static_cast<std::int16_t>(k)) {
      Fail("song at position " + std::to_string(k) + " has number " +
           std::to_string(StoredNumber(bytes)));
    }
  }
  if (ReadWholeFile("songs.Tmp")) Fail("songs.Tmp left behind");
}

}  // namespace
}  // namespace quav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quav::fuzz;
  static const std::string initial = InitialSongFile();
  if (size == 0) return 0;
  InScratchDirectory scratch;
  WriteWholeFile("QUAV.CFG", "HeaderMark = 4242\nPrinter = PRINTED.TXT\n");
  const bool utf8 = (data[0] & 1) != 0;
  const bool echo = (data[0] & 2) != 0;
  const std::string_view keys(reinterpret_cast<const char*>(data) + 1, size - 1);
  CheckDecoder(keys, utf8, data[0]);
  CheckLineEditor(keys, utf8, data[0] % 162u);
  CheckMenu(keys, utf8, echo, initial);
  return 0;
}
