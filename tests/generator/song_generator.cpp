/*
 * Builds song files in memory from a seed and can write them to disk. For each position
 * SongGenerator draws a level, two texts and a title from a random stream of its own, StoredSong
 * turns them into a scrambled, numbered record, and the encoded records are appended after the
 * header. The generator also remembers every title it gave, so songs must be drawn in order from
 * the first. The order of the draws is part of the result: adding, dropping or moving one changes
 * the bytes a seed gives.
 */
#include "tests/generator/song_generator.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "songfile/scramble.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

// splitmix64: small, fast, and the same on every platform (the standard
// distributions are not), so a seed names the same file everywhere.
class Random {
 public:
  explicit Random(std::uint64_t state) : state_(state) {}
  // The state moves on by a fixed step and the result is mixed from a copy of it. The arithmetic
  // is unsigned so that it wraps modulo 2^64.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += std::uint64_t{0x9E3779B97F4A7C15});
    z = (z ^ (z >> 30)) * std::uint64_t{0xBF58476D1CE4E5B9};
    z = (z ^ (z >> 27)) * std::uint64_t{0x94D049BB133111EB};
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, bound) for bound far below 2^32.
  std::size_t Below(std::size_t bound) { return static_cast<std::size_t>(Next() % bound); }
  // Both ends are included: Between(3, 28) is 3 + Below(26). High must not be less than low, since
  // high = low - 1 would make the bound zero and divide by it.
  std::size_t Between(std::size_t low, std::size_t high) { return low + Below(high - low + 1); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

 private:
  std::uint64_t state_;
};

// Words are picked by index into these tables, so adding, removing or reordering entries changes
// the titles a seed gives.
constexpr std::array<std::string_view, 64> kTitleWords = {
    "Love",    "Heart",    "Night",  "Blue",     "Moon",      "River",    "Summer",    "Rain",
    "Dancing", "Midnight", "Fire",   "Baby",     "Home",      "Road",     "Dream",     "Little",
    "Sweet",   "Highway",  "Golden", "Lonely",   "Train",     "Stars",    "Wild",      "Forever",
    "Tonight", "Morning",  "Rock",   "Roll",     "Woman",     "Man",      "Angel",     "Sun",
    "Street",  "City",     "Shadow", "Memories", "Yesterday", "Tomorrow", "Crazy",     "Song",
    "Heaven",  "Ocean",    "Winter", "Silver",   "Window",    "Diamond",  "Thunder",   "Paradise",
    "Radio",   "Kiss",     "Tears",  "Hold",     "Run",       "Falling",  "Waiting",   "Talking",
    "Walking", "Dark",     "Light",  "Time",     "Girl",      "Boy",      "Heartbeat", "Echo"};
constexpr std::array<std::string_view, 16> kLinkWords = {"the",  "of",  "in",  "on", "my",  "your",
                                                         "and",  "to",  "a",   "me", "you", "is",
                                                         "with", "all", "for", "at"};
// CP437 letters a typed title may hold: e acute, u umlaut, n tilde, a grave.
constexpr std::array<char, 4> kAccented = {'\x82', '\x81', '\xA4', '\x85'};

constexpr std::array<std::string_view, 24> kSentenceWords = {
    "she",    "sang", "about", "a",      "long",   "night", "on",    "the",
    "road",   "when", "this",  "band",   "played", "first", "their", "hit",
    "record", "went", "gold",  "summer", "of",     "love",  "every", "radio"};

std::string Capitalised(std::string_view word) {
  std::string text(word);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
  return text;
}

std::string MakeTitle(Random& random) {
  // Mostly short titles, some long, a few that run past 75 and are cut there.
  std::size_t target;
  std::size_t pick = random.Below(20);
  // Of the 20 picks, 0 to 12 give a short target, 13 to 17 a middling one, and 18 and 19 a long
  // one.
  if (pick < 13) {
    target = random.Between(3, 28);
  } else if (pick < 18) {
    target = random.Between(29, 60);
  } else {
    target = random.Between(61, 90);
  }
  std::size_t style = random.Below(12);  // 0: lower case, 1: capitals, else title case
  std::string title;
  // Whole words are added until the target is reached, so the title may run past it. The target is
  // at least 3, so the title ends up non-empty, which the accent step needs for its
  // Below(title.size()).
  while (title.size() < target) {
    if (!title.empty()) title += ' ';
    // A title never opens with a link word. The one-in-three draw comes before the test for an
    // empty title, so it is spent on the first word too.
    std::string word = random.OneIn(3) && !title.empty()
                           ? std::string(kLinkWords[random.Below(kLinkWords.size())])
                           : std::string(kTitleWords[random.Below(kTitleWords.size())]);
    if (style == 0) {
      for (char& c : word) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      }
    } else if (style == 1) {
      for (char& c : word) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      }
    } else {
      word = Capitalised(word);
    }
    title += word;
  }
  // The accent replaces one character, which may be a blank, and keeps the length. It is placed
  // before the cut, so one that lands past position 74 is lost.
  if (random.OneIn(40))
    title[random.Below(title.size())] = kAccented[random.Below(kAccented.size())];
  if (title.size() > 75) title.resize(75);
  return title;
}

// minLength must be at least 1, because line[0] is changed at the end. Subtracting 32 makes that
// letter a capital only because all the sentence words start in lower case.
std::string MakeLine(Random& random, std::size_t minLength, std::size_t maxLength) {
  std::size_t target = random.Between(minLength, maxLength);
  std::string line;
  while (line.size() < target) {
    if (!line.empty()) line += ' ';
    line += kSentenceWords[random.Below(kSentenceWords.size())];
  }
  // The last word can overshoot: with a target of 110, a line of 109 characters plus a blank and
  // "played" is 116, cut back to 110.
  if (line.size() > maxLength) line.resize(maxLength);
  line[0] = static_cast<char>(line[0] - 32);
  return line;
}

// First line, one blank, second line, cut to 160: as two lines typed for a
// clue or lyrics are stored.
std::string TwoLines(Random& random) {
  std::string text = MakeLine(random, 12, 110) + " " + MakeLine(random, 6, 80);
  // The longest pair is 110 + 1 + 80 = 191 characters, so the cut can fall inside the second line.
  if (text.size() > 160) text.resize(160);
  return text;
}

}  // namespace

GeneratedSong SongGenerator::Next() {
  ++position_;
  const std::uint64_t stream = static_cast<std::uint32_t>(position_);
  // The stream is derived from seed and position alone, so the number of draws one song takes does
  // not shift the numbers the next one gets.
  Random random(seed_ * std::uint64_t{0x100000001B3} + stream);
  GeneratedSong song;
  song.level = static_cast<char>('1' + random.Below(5));
  song.clue = TwoLines(random);
  // The first song has no earlier title to repeat, and the short circuit then skips the one-in-16
  // draw.
  if (!titles_.empty() && random.OneIn(16)) {
    song.title = titles_[random.Below(titles_.size())];
  } else {
    song.title = MakeTitle(random);
  }
  // Repeats are stored again as well, so a title used twice is twice as likely to be picked by a
  // later repeat.
  titles_.push_back(song.title);
  song.lyrics = TwoLines(random);
  return song;
}

// The plain texts are assigned first, then scrambled in place inside the record; the song passed
// in stays plain. The number comes from the position, narrowed to 16 bits.
SongRecord StoredSong(const GeneratedSong& song, std::int32_t position) {
  SongRecord record;
  record.Level = song.level;
  record.Clue.Assign(song.clue);
  record.Title.Assign(song.title);
  record.Lyrics.Assign(song.lyrics);
  ScrambleText(record.Clue);
  ScrambleText(record.Title);
  ScrambleText(record.Lyrics);
  record.Number = static_cast<std::int16_t>(position);
  return record;
}

std::string GenerateSongFile(std::int32_t songs, std::int32_t headerMark, std::uint64_t seed) {
  // Checked before the reserve, where a negative count could turn into a huge unsigned size. A
  // count of 0 is valid and gives the header alone.
  if (songs < 0 || songs > kMaxSongs) throw std::invalid_argument("song count out of range");
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(songs + 1) * kSongRecordSize);
  auto append = [&bytes](const SongRecord& record) {
    RecordBytes encoded = EncodeSongRecord(record);
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  };
  // The header takes place 0, so song k is the record at place k, matching its stored number.
  append(MakeHeaderRecord(headerMark));
  SongGenerator generator(seed);
  for (std::int32_t position = 1; position <= songs; ++position) {
    append(StoredSong(generator.Next(), position));
  }
  return bytes;
}

void WriteGeneratedSongFile(const std::filesystem::path& path, std::int32_t songs,
                            std::int32_t headerMark, std::uint64_t seed) {
  // Generated before the file is opened, so a count out of range throws without emptying an
  // existing file.
  std::string bytes = GenerateSongFile(songs, headerMark, seed);
  std::FILE* file = std::fopen(path.string().c_str(), "wb");
  if (file == nullptr) {
    throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
  }
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes buffered bytes, so a full disk may show only here. It is a statement of its
  // own so that the file is closed even after a short write.
  bool closed = std::fclose(file) == 0;
  if (!written || !closed) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace quav::test
