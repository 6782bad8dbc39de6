// Menu choice 2: lists every song with its number, level and title, in file
// order or by stored title, on the screen or the printer, then reports how
// many songs there are at each level.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "quavedit/list_destination.h"
#include "quavedit/operations.h"
#include "quavedit/title_index.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "songfile/song_file.h"
#include "songfile/song_store.h"

namespace quav {
namespace {

const std::string kDataLocation = "PrintSongList, Songs.dat";
const std::string kPrinterLocation = "PrintSongList, LPT1";
constexpr std::int16_t kLinesPerScreen = 22;
constexpr std::size_t kNumberWidth = 4;
constexpr std::string_view kHyphenLine = "   -------------------------------------------";
constexpr std::array<std::string_view, 5> kLevelLabels = {
    "                 Beginner: ", "             Intermediate: ", "                 Advanced: ",
    "                   Expert: ", "                    Bonus: "};

// The records a listing covers: the header and at most kMaxSongs songs. A
// longer file (only damage or a foreign writer makes one) is listed up to there.
struct ListExtent {
  std::int32_t records = 0;
  bool cut = false;
};

// The store opens the data file and takes its size under the directory
// lock, and lets the lock go at once; the file stays open. Reading through
// the open descriptor is a consistent picture of the file as it was then: an
// add appends after the last whole record, and a delete puts a new file in
// its place by a rename, leaving the open one as it was.

// Opens the data file and takes the records the listing covers; for the
// alphabetical order it also fills and sorts the index.
ListExtent OpenSongs(Workspace& workspace, OpenedSongFile& file, TitleIndex& index,
                     bool alphabetical) {
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(
      workspace.files, kDataLocation, kSongRecordSize, SongFileAccess::kReadWrite);
  if (!opened) RaiseForErrno(ENOENT, kDataLocation);
  file = std::move(*opened);
  const std::int64_t records = file.wholeRecords;
  ListExtent extent;
  extent.records =
      static_cast<std::int32_t>(std::min<std::int64_t>(records, TitleIndex::kCapacity));
  extent.cut = records > TitleIndex::kCapacity;
  if (alphabetical) {
    workspace.console.WriteLine("sorting songlist....");
    SortTitles(index, *file.records, extent.records);
  }
  return extent;
}

// Writes the song lines and counts the levels.
class SongLines {
 public:
  SongLines(Workspace& workspace, ListDestination& destination)
      : console_(workspace.console),
        destination_(destination),
        pauses_(destination.PausesForKeys()) {}

  // One line: five blanks, the number, blanks to 4 characters, the level, a
  // blank and the title unscrambled. Level and title are bytes from the file;
  // the number column is ASCII, which CP437 shows as itself, so the line goes
  // out whole as stored text.
  // `field` is a whole stored title field (kTitleCapacity bytes), of which the
  // first `length` are the title.
  void Add(std::int16_t number, char level, const std::uint8_t* field, std::size_t length) {
    char* out = line_.data();
    out = std::fill_n(out, 5, ' ');
    char* const digits = out;
    out = std::to_chars(out, line_.data() + line_.size(), number).ptr;
    const auto width = static_cast<std::size_t>(out - digits);
    if (width < kNumberWidth) out = std::fill_n(out, kNumberWidth - width, ' ');
    *out++ = level;
    *out++ = ' ';
    // The whole field, a fixed count the compiler turns into a few vector
    // operations; only the title's length of it goes out.
    UnscrambleBytes(field, kTitleCapacity, out);
    out += length;
    destination_.WriteStoredLine(
        std::string_view(line_.data(), static_cast<std::size_t>(out - line_.data())));

    if (level >= '1' && level <= '5') {
      auto& count = levelCounts_[static_cast<std::size_t>(level - '1')];
      count = static_cast<std::int16_t>(count + 1);
    }
    screenLines_ = static_cast<std::int16_t>(screenLines_ + 1);
    if (pauses_ && screenLines_ == kLinesPerScreen) {
      destination_.Write("        <Any Key to Continue>");
      console_.WaitForAnyKey();
      console_.WriteLine();
      screenLines_ = 0;
    }
  }

  std::int16_t LevelCount(std::size_t level) const { return levelCounts_[level]; }

 private:
  Console& console_;
  ListDestination& destination_;
  const bool pauses_;
  std::array<std::int16_t, 5> levelCounts_{};
  std::int16_t screenLines_ = 0;
  // Five blanks, "-32768", the level, a blank and the longest title.
  std::array<char, 5 + 6 + 2 + kTitleCapacity> line_{};
};

// The songs in file order, straight from the file's read buffer: the header
// (position 0, not listed) and the records after it.
void WriteInFileOrder(SongLines& lines, RecordFile& data, std::int32_t records) {
  data.Seek(0);
  (void)data.ReadInPlace(1);  // a file without even the header stops here
  ForEachRecord(data, records, [&lines](StoredRecord record, std::int64_t) {
    const StoredSongFields song(record);
    lines.Add(song.Number(), song.Level(), song.TitleField(), song.Title().size());
  });
}

// The songs in index order. Entry j holds what the record at its remembered
// position holds, so a file whose numbers and positions disagree still lists
// every record once, each with its own number. The header is the entry from
// position 0: the first one, unless a damaged header with a title was sorted
// away from there, and then it is still not listed and no song is left out in
// its place.
void WriteInIndexOrder(SongLines& lines, RecordFile& data, const TitleIndex& index,
                       std::int32_t records) {
  data.Seek(0);
  (void)data.ReadInPlace(1);  // a file without even the header stops here
  // Entries are read in sorted order, scattered over the index: each is asked
  // for a few lines ahead so its loading overlaps the lines before it.
  constexpr std::int32_t kAhead = 8;
  for (std::int32_t entry = 1; entry <= std::min(records, kAhead); ++entry) index.Prefetch(entry);
  for (std::int32_t entry = 1; entry <= records; ++entry) {
    if (entry + kAhead <= records) index.Prefetch(entry + kAhead);
    if (index.Position(entry) == 0) continue;
    const TitleIndex::Title& title = index.TitleOf(entry);
    lines.Add(index.Number(entry), index.Level(entry), title.Chars().data(), title.Length());
  }
}

void WriteList(Workspace& workspace, ListDestination& destination, RecordFile& file,
               const TitleIndex& index, std::int32_t records, bool alphabetical) {
  destination.WriteLine();
  destination.WriteLine();
  destination.WriteLine("  Quavrel Songlist.  Filename: " + std::string(kSongFileMixedName));
  destination.WriteLine("   Song# Lvl    Title");
  destination.WriteLine(kHyphenLine);

  SongLines lines(workspace, destination);
  if (alphabetical) {
    WriteInIndexOrder(lines, file, index, records);
  } else {
    WriteInFileOrder(lines, file, records);
  }
  file.Close();

  destination.WriteLine();
  destination.WriteLine(kHyphenLine);
  destination.WriteLine("     Report:  Number of songs in each level.");
  for (std::size_t level = 0; level < kLevelLabels.size(); ++level) {
    destination.WriteLine(std::string(kLevelLabels[level]) +
                          std::to_string(lines.LevelCount(level)));
  }
}

}  // namespace

void PrintSongList(Workspace& workspace, TitleIndex& index) {
  Console& console = workspace.console;
  console.WriteLine("Press N for numeric or A for alphabetical order");
  const bool alphabetical = WaitForKeyIn(console, "NA", true) == 'A';

  OpenedSongFile file;
  const ListExtent extent = OpenSongs(workspace, file, index, alphabetical);

  console.Write("Print to <S>creen or <P>rinter? <S/P> ");
  const bool printer = WaitForKeyIn(console, "SP", true) == 'P';
  std::unique_ptr<ListDestination> destination;
  if (printer) {
    console.Write("Printing Songlist....");
    console.Flush();  // shown while the printer or spooler takes the list
    destination = OpenPrinterDestination(workspace.files, workspace.printerPath, kPrinterLocation);
  } else {
    destination = OpenScreenDestination(console);
  }

  WriteList(workspace, *destination, *file.records, index, extent.records, alphabetical);
  destination->Close();

  if (printer) console.WriteLine(" Done.");
  if (extent.cut) {
    console.WriteLine("SONGS.DAT holds more than " + std::to_string(kMaxSongs) +
                      " songs: only the first " + std::to_string(kMaxSongs) + " are listed.");
  }
  console.Write("        <Any key to Continue>");
  console.WaitForAnyKey();
}

}  // namespace quav
