#pragma once
// quavsongs's subcommands, each callable in-process: the file system seam,
// the options the command line gave, and where output and messages go. Each
// returns the exit status (0 or 1) after writing its own messages to `err`;
// a failed file operation raises RunTimeError, which the caller turns into
// its one line (bulk/main.cpp does). All paths are relative to the current
// directory, where SONGS.DAT is looked for.

#include <cstdint>
#include <optional>
#include <string>

#include "bulk/text_sink.h"
#include "interchange/byte_source.h"
#include "interchange/export_format.h"
#include "platform/files/file_system.h"

namespace quav {

// Where the header mark comes from: --mark N, --config CFGNAME, or neither.
struct MarkChoice {
  std::optional<std::int32_t> mark;
  std::string configName;  // empty: none
};

struct ExportOptions {
  std::optional<ExportFormat> format;  // none: from the output's extension, else CSV
  std::string outputPath;              // empty: standard output
};

struct ImportOptions {
  std::string inputPath;               // "-": standard input
  std::optional<ExportFormat> format;  // none: from the input's extension, else CSV
  bool replace = false;
  bool lossy = false;
  MarkChoice markChoice;
};

struct CheckOptions {
  MarkChoice markChoice;
};

int ExportSongs(FileSystem& files, const ExportOptions& options, TextSink& out, TextSink& err);
// `standardInput` is read when the input path is "-".
int ImportSongs(FileSystem& files, const ImportOptions& options, ByteSource& standardInput,
                TextSink& out, TextSink& err);
int CheckSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink& err);
int RepairSongs(FileSystem& files, const CheckOptions& options, TextSink& out, TextSink& err);

}  // namespace quav
