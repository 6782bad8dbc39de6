#pragma once
// What the web editor's server accepts of one request and one client. Every
// part of a request is bounded before it is read, so no client can make the
// server hold more than these.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "interchange/song_export_writer.h"
#include "songfile/song_record.h"

namespace quav {

// The request line and all header fields together; also each chunk-size line
// of a chunked body, and its trailer fields together.
inline constexpr std::uint32_t kHeaderLimit = 8 * 1024;
// The request line alone (414 over it): far more than any URL the page makes
// (a search of 75 characters, each escaped as 12 bytes, is 900).
inline constexpr std::size_t kRequestLineLimit = 4 * 1024;
// A song's JSON: 395 characters of text, each at most a 12-byte escaped
// surrogate pair, with room for the keys.
inline constexpr std::uint64_t kSongBodyLimit = 16 * 1024;
// An import: the largest file `quavsongs export` writes, a whole file of
// the longest songs, and a margin for another writer's spacing.
inline constexpr std::uint64_t kImportBodyLimit =
    static_cast<std::uint64_t>(kMaxSongs) *
        SongExportWriter::MostRowBytes(kTitleCapacity + 2 * 160) +
    1024 * 1024;

// The body limit for a request to `target` (origin or absolute form), known
// from its header alone.
std::uint64_t BodyLimitFor(std::string_view target);

struct ServerLimits {
  // From the connection's start, or the end of the last answer, to the whole
  // header: a client that trickles it in is cut off.
  std::chrono::milliseconds headerTimeout{10'000};
  // The body after its header.
  std::chrono::milliseconds bodyTimeout{60'000};
  // Writing an answer.
  std::chrono::milliseconds writeTimeout{60'000};
  // Connections open at once; one more is answered 503 and closed.
  std::size_t maxConnections = 512;
  // Threads reading and writing the connections. They never wait for a file:
  // a request that needs one is handed to a worker.
  unsigned threads = 2;
  // Threads answering requests that need the song file (and may wait for its
  // lock).
  unsigned workers = 4;
  // Bytes of answers being written at once, over all connections: an answer
  // that would go over it while others are held is 503 with Retry-After, so
  // slow readers hold no more than this. One answer alone is always sent.
  std::size_t answerBytes = 128 * 1024 * 1024;
  // After an answer that closes the connection with input unread, how long
  // that input is read and dropped so the client sees the answer, not a
  // reset; it ends sooner once nothing has come for lingerQuiet.
  std::chrono::milliseconds lingerTimeout{2'000};
  std::chrono::milliseconds lingerQuiet{250};
};

}  // namespace quav
