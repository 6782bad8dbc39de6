// export on the command line: the warnings on standard error, then the songs
// (usecases/export_songs.h) to standard output or the file -o names.

#include <memory>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"
#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/format_choice.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/subcommands.h"
#include "songfile/song_record.h"
#include "usecases/export_songs.h"

namespace quav {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// The file -o names, created or emptied, closed when done.
class OutputFile {
 public:
  // Opening empties an existing file at once. The sink is made afterwards because it needs the
  // descriptor, which is why it is held by pointer.
  OutputFile(FileSystem& files, const std::string& path)
      : files_(files), location_(QuotedForMessage(path)) {
    fd_ = files.Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0) RaiseForErrno(-fd_, location_);
    sink_ = std::make_unique<DescriptorSink>(files, fd_, location_, 0);
  }
  // Covers the ways out that skip Close, such as an exception while writing; the result of closing
  // is dropped here.
  ~OutputFile() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  TextSink& Sink() { return *sink_; }
  // Reports a failed close as a write error. fd_ is cleared before raising, so the destructor does
  // not close the same descriptor a second time.
  void Close() {
    const int closed = files_.Close(fd_);
    fd_ = -1;
    if (closed < 0) RaiseForWriteErrno(-closed, location_);
  }

 private:
  FileSystem& files_;
  std::string location_;
  int fd_ = -1;
  std::unique_ptr<DescriptorSink> sink_;
};

}  // namespace

int ExportSongs(FileSystem& files, const ExportOptions& options, TextSink& out, TextSink& err) {
  const std::string from = QuotedForMessage(options.inputPath);
  SongsToExport songs = options.inputPath.empty()
                            ? OpenSongsForExport(files, kSongFileLocation)
                            : OpenSongFileForExportAt(files, options.inputPath, from);
  switch (songs.stop) {
    case ExportStop::kOpened: break;
    case ExportStop::kNoSongFile: throw BulkFailure{MissingSongFileProblem()};
    case ExportStop::kNoHeader:
      if (!options.inputPath.empty()) {
        throw BulkFailure{from + ": no header record (the file is " +
                          std::to_string(songs.sizeBytes) + " bytes)"};
      }
      throw BulkFailure{NoHeaderProblem(songs.sizeBytes)};
  }
  // Said before the data starts, so a terminal shows them above it.
  if (songs.partialBytes != 0) {
    err.Write(std::string(kProgramPrefix) + "warning: SONGS.DAT ends in a partial record of " +
              std::to_string(songs.partialBytes) + " bytes; it is left out\n");
  }
  // Too many songs give a warning and no more; the export goes on.
  if (songs.songs > kMaxSongs) {
    err.Write(std::string(kProgramPrefix) + "warning: SONGS.DAT holds " +
              std::to_string(songs.songs) + " songs; the game holds only " +
              std::to_string(kMaxSongs) + "\n");
  }
  // The output file is opened only after the song file has passed the stops above, so a missing
  // song file or header does not empty an existing output file.
  std::unique_ptr<OutputFile> file;
  if (!options.outputPath.empty()) file = std::make_unique<OutputFile>(files, options.outputPath);
  TextSink& sink = file ? file->Sink() : out;
  WriteExportedSongs(songs, ChosenFormat(options.format, options.outputPath, FormatUse::kWriting),
                     [&](std::string_view text) { sink.Write(text); });
  // Flushed while the descriptor is still open, so that text the sink may hold can be written.
  sink.Flush();
  // Closed by hand and not left to the destructor, because only Close raises an error; otherwise a
  // failure at this point would still end with status 0.
  if (file) file->Close();
  return 0;
}

}  // namespace quav
