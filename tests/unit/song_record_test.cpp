/*
 * Pins down the 401-byte song record, both as encoded and as read back. Byte 0 is the level; then
 * come the clue (length at 1, up to 160 bytes), the title (length at 162, up to 75) and the lyrics
 * (length at 238, up to 160), with the number in bytes 399 and 400, low byte first. Most expected
 * records are built by hand from literal offsets, so a shifted constant in the code under test
 * shows up as a mismatch. Scrambling is a step apart from encoding a SongRecord, while EncodeSong
 * does both at once.
 */
#include "songfile/song_record.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "tests/support/song_record_codec.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace quav {
namespace {

// Copies the text bytes only: the caller sets the length byte, and offset plus size must stay
// within the record, as nothing is checked here.
void Put(RecordBytes& bytes, std::size_t offset, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(text[i]);
  }
}

TEST(SongRecordTest, HeaderIsRThenZerosThenTheMarkLittleEndian) {
  struct Case {
    std::int32_t mark;
    std::uint8_t low, high;
    std::int16_t number;
  };
  // Only the low 16 bits of the mark are kept. 0x12345678 leaves 0x5678, and 0x00018000 leaves
  // 0x8000, which reads as -32768 in the signed number.
  for (const Case& c : {Case{0x12345678, 0x78, 0x56, 0x5678}, Case{-2, 0xFE, 0xFF, -2},
                        Case{0x00018000, 0x00, 0x80, -32768}, Case{0, 0x00, 0x00, 0}}) {
    const SongRecord header = MakeHeaderRecord(c.mark);
    EXPECT_EQ(header.Number, c.number) << c.mark;
    RecordBytes expected{};
    expected[0] = 'R';
    expected[399] = c.low;
    expected[400] = c.high;
    EXPECT_EQ(EncodeSongRecord(header), expected) << c.mark;
    EXPECT_EQ(EncodeHeaderRecord(c.mark), expected) << c.mark;
  }
}

// The programs' one encoder: plain texts in, each cut to its capacity and
// scrambled, every other byte zero whatever `bytes` held.
TEST(SongRecordTest, EncodeSongScramblesEachTextCutToItsCapacityWithZerosAfter) {
  const std::string title(75, 'T');
  const std::string lyrics(170, 'y');
  RecordBytes bytes;
  // A filler other than zero makes any byte that EncodeSong fails to write differ from the zeros
  // in the expected record.
  bytes.fill(0xEE);
  EncodeSong(
      {.level = '3', .clue = "Ab", .title = title + "cut off", .lyrics = lyrics, .number = 258},
      bytes);

  RecordBytes expected{};
  expected[0] = '3';
  expected[1] = 2;
  // 0x41 + 0x35 is 0x76 and 0x62 + 0x35 is 0x97.
  Put(expected, 2, "\x76\x97");  // 'A' + 53, 'b' + 53
  expected[162] = 75;
  Put(expected, 163, std::string(75, static_cast<char>('T' + 53)));
  expected[238] = 160;
  Put(expected, 239, std::string(160, static_cast<char>('y' + 53)));
  // 258 is 0x0102, so the low byte 0x02 comes first.
  expected[399] = 0x02;
  expected[400] = 0x01;
  EXPECT_EQ(bytes, expected);

  // The same bytes as a record whose fields were scrambled one by one.
  SongRecord song;
  song.Level = '3';
  song.Clue.Assign("Ab");
  song.Title.Assign(title);
  song.Lyrics.Assign(lyrics);
  ScrambleText(song.Clue);
  ScrambleText(song.Title);
  ScrambleText(song.Lyrics);
  song.Number = 258;
  EXPECT_EQ(EncodeSongRecord(song), expected);
}

TEST(SongRecordTest, StoredFieldsViewEachTextScrambledAndClamped) {
  RecordBytes bytes{};
  bytes[0] = '5';
  bytes[1] = 200;  // above the clue's 160
  bytes[162] = 2;
  // Three bytes are written against a stored length of 2, so the view must stop before the 'z'.
  Put(bytes, 163, "xyz");
  bytes[238] = 161;  // above the lyrics' 160
  bytes[399] = 0xFF;
  bytes[400] = 0xFF;
  const StoredSongFields fields{StoredRecord(bytes)};
  EXPECT_EQ(fields.Level(), '5');
  EXPECT_EQ(fields.Number(), -1);
  EXPECT_EQ(fields.Clue().size(), kClueCapacity);
  // The view points into the record itself rather than at a copy, so the bytes must outlive the
  // fields object.
  EXPECT_EQ(fields.Clue().data(), bytes.data() + 2);
  EXPECT_EQ(AsChars(fields.Title()), "xy");
  EXPECT_EQ(fields.Lyrics().size(), kLyricsCapacity);
  EXPECT_EQ(fields.Lyrics().data(), bytes.data() + 239);
  // The bytes beyond the last whole record: 1220 is three records of 401 and 17 over.
  EXPECT_EQ(PartialRecordBytes(3 * 401 + 17), 17);
  EXPECT_EQ(PartialRecordBytes(3 * 401), 0);
}

TEST(SongRecordTest, SongFieldsLandAtTheirOffsets) {
  SongRecord song;
  song.Level = '3';
  song.Clue.Assign("Ab");
  const std::string title(75, 'T');
  song.Title.Assign(title + "cut off");  // 75 fills the field; the rest is dropped
  song.Lyrics.Assign("xyz");
  song.Number = 258;

  RecordBytes expected{};
  expected[0] = '3';
  expected[1] = 2;
  Put(expected, 2, "Ab");
  expected[162] = 75;
  Put(expected, 163, title);
  expected[238] = 3;
  Put(expected, 239, "xyz");
  expected[399] = 0x02;
  expected[400] = 0x01;

  // The texts were assigned plain and are expected plain, so neither the encoder nor the decoder
  // scrambles anything.
  EXPECT_EQ(EncodeSongRecord(song), expected);
  const SongRecord decoded = DecodeSongRecord(expected);
  EXPECT_EQ(decoded.Level, '3');
  EXPECT_EQ(decoded.Clue.View(), "Ab");
  EXPECT_EQ(decoded.Title.View(), title);
  EXPECT_EQ(decoded.Lyrics.View(), "xyz");
  EXPECT_EQ(decoded.Number, 258);
}

TEST(SongRecordTest, DecodeKeepsBytesAfterTheLengthsSoEncodingGivesThemBack) {
  RecordBytes bytes{};
  // A fixed seed gives the same garbage on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  // The three length bytes are set to values within capacity, since a larger one would be clamped
  // on decoding and the bytes could not come back unchanged.
  bytes[1] = 160;  // full
  bytes[162] = 4;  // garbage after the title
  bytes[238] = 0;  // empty, all garbage
  const SongRecord decoded = DecodeSongRecord(bytes);
  EXPECT_EQ(decoded.Title.Length(), 4u);
  EXPECT_EQ(EncodeSongRecord(decoded), bytes);
}

TEST(SongRecordTest, LengthBytesAboveCapacityAreClampedToTheField) {
  RecordBytes bytes{};
  bytes[0] = '1';
  bytes[1] = 255;
  // One above the title's capacity of 75, the smallest length that must be clamped.
  bytes[162] = 76;
  bytes[238] = 161;
  Put(bytes, 163, std::string(75, 'a'));
  bytes[238] = 161;
  const SongRecord decoded = DecodeSongRecord(bytes);
  EXPECT_EQ(decoded.Clue.Length(), 160u);
  EXPECT_EQ(decoded.Title.Length(), 75u);
  EXPECT_EQ(decoded.Title.View(), std::string(75, 'a'));  // the Lyrics length byte is not in it
  EXPECT_EQ(decoded.Lyrics.Length(), 160u);

  // Encoding writes the clamped lengths, so a record with an oversized length does not come back
  // byte for byte.
  const RecordBytes encoded = EncodeSongRecord(decoded);
  EXPECT_EQ(encoded[1], 160);
  EXPECT_EQ(encoded[162], 75);
  EXPECT_EQ(encoded[238], 160);
}

TEST(SongRecordTest, StoredNumberPatchesOnlyTheLastTwoBytes) {
  struct Case {
    std::int16_t number;
    std::uint8_t low, high;
  };
  for (const Case& c : {Case{1, 0x01, 0x00}, Case{-1, 0xFF, 0xFF}, Case{32767, 0xFF, 0x7F},
                        Case{-32768, 0x00, 0x80}, Case{0x1234, 0x34, 0x12}}) {
    RecordBytes bytes;
    bytes.fill(0xAA);
    SetStoredNumber(bytes, c.number);
    EXPECT_EQ(bytes[399], c.low) << c.number;
    EXPECT_EQ(bytes[400], c.high) << c.number;
    EXPECT_EQ(StoredNumber(bytes), c.number);
    // Everything before the number must still hold the 0xAA filler, which shows that patching the
    // number leaves the level and the texts alone.
    for (std::size_t i = 0; i < kNumberOffset; ++i) ASSERT_EQ(bytes[i], 0xAA) << i;
    EXPECT_EQ(DecodeSongRecord(bytes).Number, c.number);
  }
}

}  // namespace
}  // namespace quav
