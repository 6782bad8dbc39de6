#pragma once
// quavsongs serve: the web editor's server on the song file of the current
// directory, until SIGINT or SIGTERM. Declared here, where the command line
// reaches it; defined by the web editor (web/serve_songs.cpp), or by
// serve_not_built.cpp in a build without it.

#include "platform/files/file_system.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"

namespace quav {

// Prints the address to open, http://HOST:PORT/#t=TOKEN, on `out` as soon
// as the server listens. Returns the exit status: 0 after a signal, 1 when
// it cannot listen or the header mark cannot be had (said on `err`).
int ServeSongs(FileSystem& files, const ServeOptions& options, TextSink& out, TextSink& err);

}  // namespace quav
