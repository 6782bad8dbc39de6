// gensongs N MARK OUT [SEED]: writes a song file of N songs under header mark
// MARK to OUT, the same bytes for the same seed (default 1).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/generator/song_generator.h"

namespace {

bool ParseInteger(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  long long songs = 0;
  long long mark = 0;
  long long seed = 1;
  if (argc < 4 || argc > 5 || !ParseInteger(argv[1], 0, quav::kMaxSongs, songs) ||
      !ParseInteger(argv[2], INT32_MIN, INT32_MAX, mark) ||
      (argc == 5 && !ParseInteger(argv[4], 0, INT64_MAX, seed))) {
    std::fprintf(stderr, "usage: gensongs SONGS(0-%d) HEADERMARK OUT [SEED]\n", quav::kMaxSongs);
    return 2;
  }
  try {
    quav::test::WriteGeneratedSongFile(argv[3], static_cast<std::int32_t>(songs),
                                       static_cast<std::int32_t>(mark),
                                       static_cast<std::uint64_t>(seed));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gensongs: %s\n", error.what());
    return 1;
  }
  return 0;
}
