// Songs written by the export writer and read back by the import readers
// come back byte for byte, in both formats, whatever bytes their texts hold.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interchange/song_export_writer.h"
#include "tests/support/song_input_reading.h"

namespace quav {
namespace {

std::string Bytes(int from, int to) {
  std::string bytes;
  for (int code = from; code < to; ++code) bytes.push_back(static_cast<char>(code));
  return bytes;
}

std::vector<SongInput> Songs() {
  // Together the texts hold every byte value 0..255, including the ones a
  // format treats specially (quote, comma, backslash, CR, LF, blanks).
  std::vector<SongInput> songs = {
      {0, '1', Bytes(0, 75), Bytes(75, 235), Bytes(235, 256)},
      {0, '2', Bytes(181, 256), Bytes(0, 160), Bytes(96, 256)},
      {0, '3', " lead and trail ", "\"quoted\", with comma", "back\\slash\r\nline"},
      {0, '4', "", "", ""},
      {0, '5', std::string(75, '\0'), std::string(160, '\xff'), std::string(160, ' ')},
      {0, '1', ",", "\"", "\t"},
  };
  return songs;
}

TEST(InterchangeRoundTripTest, EveryByteComesBack) {
  for (ExportFormat format : {ExportFormat::kCsv, ExportFormat::kJsonl}) {
    const std::vector<SongInput> songs = Songs();
    SongExportWriter writer(format);
    std::string text;
    writer.Begin(text);
    for (std::size_t i = 0; i < songs.size(); ++i) {
      writer.Song(text, static_cast<std::int64_t>(i + 1), songs[i].level, songs[i].title,
                  songs[i].clue, songs[i].lyrics);
    }
    for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{7}}) {
      test::ReadOutcome outcome = test::ReadAllSongs(format, text, {}, chunk);
      EXPECT_EQ(outcome.problems, std::vector<InputProblem>{});
      ASSERT_EQ(outcome.songs.size(), songs.size());
      for (std::size_t i = 0; i < songs.size(); ++i) {
        SongInput back = outcome.songs[i];
        back.line = 0;  // the order of lines is checked by ReadAllSongs
        EXPECT_EQ(back, songs[i]) << "format " << static_cast<int>(format) << " song " << i;
      }
    }
  }
}

}  // namespace
}  // namespace quav
