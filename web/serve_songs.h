#pragma once
// quavsongs serve: the web editor's server on the song file of the current
// directory, until SIGINT or SIGTERM.

#include "bulk/subcommands.h"
#include "bulk/text_sink.h"
#include "platform/files/file_system.h"

namespace quav {

// Prints the address to open, http://HOST:PORT/#t=TOKEN, on `out` as soon
// as the server listens. Returns the exit status: 0 after a signal, 1 when
// it cannot listen or the header mark cannot be had (said on `err`).
int ServeSongs(FileSystem& files, const ServeOptions& options, TextSink& out, TextSink& err);

}  // namespace quav
