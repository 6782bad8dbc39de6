// export: every song of SONGS.DAT, in file order, as CSV or JSON Lines. The
// records counted when the file was opened are streamed a read buffer at a
// time, so memory stays small whatever the file's size.

#include <algorithm>
#include <memory>

#include "quavsongs/bulk_failure.h"
#include "quavsongs/format_choice.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/subcommands.h"
#include "interchange/song_export_writer.h"
#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/text/message_text.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "platform/files/open_flags.h"

namespace quav {
namespace {

constexpr std::size_t kOutputChunk = 256 * 1024;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

// The file -o names, created or emptied, closed when done.
class OutputFile {
 public:
  OutputFile(FileSystem& files, const std::string& path)
      : files_(files), location_(QuotedForMessage(path)) {
    fd_ = files.Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
    if (fd_ < 0) RaiseRunTimeError(DosCodeForErrno(-fd_), location_);
    sink_ = std::make_unique<DescriptorSink>(files, fd_, location_, 0);
  }
  ~OutputFile() {
    if (fd_ >= 0) files_.Close(fd_);
  }
  TextSink& Sink() { return *sink_; }
  void Close() {
    const int closed = files_.Close(fd_);
    fd_ = -1;
    if (closed < 0) RaiseRunTimeError(DosCodeForWriteErrno(-closed), location_);
  }

 private:
  FileSystem& files_;
  std::string location_;
  int fd_ = -1;
  std::unique_ptr<DescriptorSink> sink_;
};

}  // namespace

int ExportSongs(FileSystem& files, const ExportOptions& options, TextSink& out, TextSink& err) {
  OpenedSongFile song = OpenSongFileWithHeader(files);
  const std::int64_t songs = song.wholeRecords - 1;
  const long long partial = PartialRecordBytes(song.sizeBytes);
  // Said before the data starts, so a terminal shows them above it.
  if (partial != 0) {
    err.Write(std::string(kProgramPrefix) + "warning: SONGS.DAT ends in a partial record of " +
              std::to_string(partial) + " bytes; it is left out\n");
  }
  if (songs > kMaxSongs) {
    err.Write(std::string(kProgramPrefix) + "warning: SONGS.DAT holds " + std::to_string(songs) +
              " songs; the game holds only " + std::to_string(kMaxSongs) + "\n");
  }
  std::unique_ptr<OutputFile> file;
  if (!options.outputPath.empty()) file = std::make_unique<OutputFile>(files, options.outputPath);
  TextSink& sink = file ? file->Sink() : out;

  // Rows are written straight into one buffer, handed on whenever it holds
  // a chunk's worth.
  const SongExportWriter writer(
      ChosenFormat(options.format, options.outputPath, FormatUse::kWriting), ScrambleOffset);
  constexpr std::size_t kRowRoom =
      SongExportWriter::MostRowBytes(kTitleCapacity + kClueCapacity + kLyricsCapacity);
  std::string begin;
  writer.Begin(begin);
  std::unique_ptr<char[]> text(new char[kOutputChunk + kRowRoom]);
  char* const start = text.get();
  char* at = std::copy(begin.begin(), begin.end(), start);
  RecordFile& records = *song.records;
  records.Seek(1);
  ForEachRecord(records, song.wholeRecords, [&](StoredRecord record, std::int64_t) {
    at = writer.Song(at, StoredSongFields(record).Number(), record);
    if (static_cast<std::size_t>(at - start) >= kOutputChunk) {
      sink.Write(std::string_view(start, static_cast<std::size_t>(at - start)));
      at = start;
    }
  });
  records.Close();
  sink.Write(std::string_view(start, static_cast<std::size_t>(at - start)));
  sink.Flush();
  if (file) file->Close();
  return 0;
}

}  // namespace quav
