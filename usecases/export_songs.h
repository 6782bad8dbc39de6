#pragma once
// export: every song of SONGS.DAT, in file order, as CSV or JSON Lines. In
// two steps, so that a front end can say what it found (a partial record
// left out, more songs than the game holds) before the data starts: the file
// is opened and measured, then its songs are written a chunk at a time, so
// memory stays small whatever the file's size. Nothing is printed: the text
// goes to the caller's `write`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/export_format.h"
#include "platform/files/file_system.h"
#include "songfile/song_store.h"

namespace quav {

enum class ExportStop {
  kOpened,
  kNoSongFile,  // no SONGS.DAT
  kNoHeader,    // SONGS.DAT has no whole header record (`sizeBytes`)
};

struct SongsToExport {
  ExportStop stop = ExportStop::kOpened;
  std::int64_t songs = 0;  // whole records after the header
  long long sizeBytes = 0;
  long long partialBytes = 0;          // a partial record at the end, left out
  std::optional<OpenedSongFile> file;  // kOpened: the records counted when it was opened
};

SongsToExport OpenSongsForExport(FileSystem& files, const std::string& location);
// The same for a song file at `path` exactly, not SONGS.DAT (a git textconv
// hands export a copy of the file under a name of its own); a missing one is
// the run-time error stop at `location`, as any failed file operation.
SongsToExport OpenSongFileForExportAt(FileSystem& files, const std::string& path,
                                      const std::string& location);

// Writes the songs counted when the file was opened, the format's first line
// first, in pieces of about a quarter of a megabyte; closes the file.
void WriteExportedSongs(SongsToExport& songs, ExportFormat format,
                        const std::function<void(std::string_view)>& write);

}  // namespace quav
