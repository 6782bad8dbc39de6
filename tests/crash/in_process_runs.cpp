/*
 * Runs commands and song changes directly on the file system passed in, with empty standard input
 * where one is taken and output collected in memory. QuavsongsInProcessSaying alone turns a
 * RunTimeError into a status and text; from the other functions it reaches the caller, which lets
 * a fault sweep see the error itself.
 */
#include "tests/crash/in_process_runs.h"

#include <variant>

#include "platform/errors/run_time_error.h"
#include "quavsongs/quavsongs_command.h"
#include "quavsongs/run_time_message.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "tests/support/song_inserting.h"
#include "tests/support/string_source.h"
#include "usecases/song_changes.h"

namespace quav::test {

int ImportNewCsv(FileSystem& files, std::int32_t mark, bool replace) {
  ImportOptions options;
  options.inputPath = "new.csv";
  options.replace = replace;
  options.markChoice.mark = mark;
  StringSource noInput("");
  StringSink out;
  StringSink err;
  return ImportSongs(files, options, noInput, out, err);
}

int RepairSongFile(FileSystem& files, std::optional<std::int32_t> mark) {
  CheckOptions options;
  options.markChoice.mark = mark;
  StringSink out;
  StringSink err;
  return RepairSongs(files, options, out, err);
}

int QuavsongsInProcess(FileSystem& files, const std::vector<std::string>& args) {
  const auto parsed = ParseQuavsongsCommand(args);
  StringSource noInput("");
  StringSink out;
  StringSink err;
  // The arguments must parse to a Command: std::get throws std::bad_variant_access if the parser
  // returned another alternative.
  return RunCommand(files, std::get<Command>(parsed), noInput, out, err);
}

InProcessRun QuavsongsInProcessSaying(FileSystem& files, const std::vector<std::string>& args) {
  const auto parsed = ParseQuavsongsCommand(args);
  StringSource noInput("");
  StringSink out;
  StringSink err;
  InProcessRun run;
  try {
    run.status = RunCommand(files, std::get<Command>(parsed), noInput, out, err);
  } catch (const RunTimeError& error) {
    // Appended after whatever the command had already written to its error sink, so earlier
    // notices are kept. Other exception types still pass through.
    err.Write(RunTimeErrorLine(error) + "\n");
    run.status = 1;
  }
  run.out = out.Text();
  run.err = err.Text();
  return run;
}

int InsertSong(FileSystem& files, std::int32_t number) {
  RecordBytes song;
  EncodeSong({.level = '3', .clue = "its clue", .title = "Inserted", .lyrics = "its lyrics"}, song);
  const SongEditResult result = InsertSongAt(files, {"insert, SONGS.DAT", "insert, songs.Tmp"},
                                             number, song, std::nullopt, "test insert");
  // An outcome other than kDone becomes 1 without saying which it was.
  return result.outcome == SongEditOutcome::kDone ? 0 : 1;
}

}  // namespace quav::test
