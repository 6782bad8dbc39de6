#pragma once
// Songs as export text, one row or line each. Texts are CP437 bytes and go
// out as UTF-8, byte 0 as U+2400 (platform/code_page.h); a writer can be given them as the record
// stores them, still scrambled, and unscrambles them in the same pass.
//
//   CSV:   number,level,title,clue,lyrics      (a first row naming the columns)
//          1,2,Title,Clue,Lyrics
//   JSONL: {"number":1,"level":2,"title":"Title","clue":"Clue","lyrics":"Lyrics"}
//
// A stored level '1'..'5' is written as the number; any other level byte as
// its character (a JSON string), so a damaged record hides nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "interchange/export_format.h"
#include "platform/text/byte_block.h"
#include "songfile/song_record.h"

namespace quav {

class SongExportWriter {
 public:
  // `textOffset` is what was added to every byte of the texts given to Song
  // (the file's scramble offset for texts straight from a record, 0 for
  // plain CP437); the level byte is never offset.
  explicit SongExportWriter(ExportFormat format, std::uint8_t textOffset = 0);

  // The most bytes Song writes for texts of `textBytes` bytes in all.
  static constexpr std::size_t MostRowBytes(std::size_t textBytes) {
    return 3 * textBytes + kRowOverhead;
  }

  // What comes before the first song.
  void Begin(std::string& out) const;
  // Writes the song's row at `at`, which has room for MostRowBytes of its
  // texts; returns the row's end.
  char* Song(char* at, std::int64_t number, char storedLevel, std::string_view title,
             std::string_view clue, std::string_view lyrics) const;
  // The song a record holds, its texts as stored (so the writer is made with
  // the file's scramble offset), written at `at` as above with `number`.
  // Faster than the texts given one by one: a short text is read and written
  // as one block, which stays inside the record and the row's room.
  char* Song(char* at, std::int64_t number,
             std::span<const std::uint8_t, kSongRecordSize> record) const;
  void Song(std::string& out, std::int64_t number, char storedLevel, std::string_view title,
            std::string_view clue, std::string_view lyrics) const;

  // One byte as written: its UTF-8 form with the format's escape, packed
  // low byte first and always stored as 4 bytes, of which `length` count.
  struct Glyph {
    std::uint32_t bytes = 0;
    std::uint32_t length = 0;
  };

 private:
  // Number, level, punctuation and the keys, with room for the 4-byte
  // stores of a Glyph and the 16-byte store of a short text.
  static constexpr std::size_t kRowOverhead = 128;

  // How a text's bytes are read: one at a time, or (when the bytes after a
  // short text may be read too) sixteen at a time however short it is.
  enum class TextReach { kTextOnly, kWholeBlock };

  template <TextReach reach>
  char* Row(char* at, std::int64_t number, char storedLevel, std::string_view title,
            std::string_view clue, std::string_view lyrics) const;
  template <TextReach reach>
  char* CsvText(char* at, std::string_view text) const;
  template <TextReach reach>
  char* JsonText(char* at, std::string_view text) const;
  // Copies `text` to `at` with the offset taken off; true when every byte
  // came out as one the format writes as it is.
  template <TextReach reach>
  bool CopiedPlain(char* at, std::string_view text) const;

  ExportFormat format_;
  std::uint8_t textOffset_;
  // The offset to take off, and for the test of sixteen bytes at once the
  // shift that brings printable ASCII to the lowest signed bytes and the
  // format's two printable bytes that are not written as they are.
  ByteBlock offsets_{};
  ByteBlock printableShift_{};
  ByteBlock stopA_{};
  ByteBlock stopB_{};
  unsigned char stopByteA_ = 0;
  unsigned char stopByteB_ = 0;
  // Indexed by the byte as given, the offset already undone: its glyph as
  // written, and for CSV whether it quotes its field anywhere or at an end.
  std::array<Glyph, 256> glyphs_{};
  std::array<bool, 256> csvQuotes_{};
  std::array<bool, 256> csvEdgeBlank_{};
};

}  // namespace quav
