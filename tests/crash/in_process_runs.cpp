#include "tests/crash/in_process_runs.h"

#include "bulk/subcommands.h"
#include "bulk/text_sink.h"
#include "tests/support/string_source.h"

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

}  // namespace quav::test
