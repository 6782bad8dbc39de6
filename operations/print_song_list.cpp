// Menu choice 2: lists every song with its number, level and title, in file
// order or by stored title, on the screen or the printer, then reports how
// many songs there are at each level.

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "operations/list_destination.h"
#include "operations/operations.h"
#include "operations/title_index.h"
#include "platform/file_lock.h"
#include "songfile/scramble.h"
#include "songfile/song_file.h"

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

// All file work of a listing is in the two functions below, each under the
// directory lock. Neither waits for a key, so neither the data file nor the
// lock is held while the user reads the screen.

// One pass over the data file in file order: the number of records, and every
// record's number, level and stored title into the index, sorted for the
// alphabetical order.
ListExtent ReadSongs(Workspace& workspace, TitleIndex& index, bool alphabetical) {
  DirectoryLock lock(workspace.files, kDataLocation);
  SongFile file(workspace.files, kDataLocation);
  file.Records().OpenExisting(kSongFileMixedName);
  const std::int64_t records = file.Records().Size();
  ListExtent extent;
  extent.records = static_cast<std::int32_t>(std::min<std::int64_t>(records, TitleIndex::kCapacity));
  extent.cut = records > TitleIndex::kCapacity;
  if (alphabetical) {
    workspace.console.WriteLine("sorting songlist....");
    SortTitles(index, file, extent.records);
  } else {
    FillTitleIndex(index, file, extent.records);
  }
  file.Records().Close();
  lock.Release();
  return extent;
}

// The list starts from a fresh read of the header, which is not listed: a file
// without even the header stops here, after the heading.
void ReadHeader(Workspace& workspace) {
  DirectoryLock lock(workspace.files, kDataLocation);
  SongFile file(workspace.files, kDataLocation);
  file.Records().OpenExisting(kSongFileMixedName);
  (void)file.ReadRecord();
  file.Records().Close();
  lock.Release();
}

// Makes `line` the song line without its end: five blanks, the number, blanks
// to 4 characters, the level, a blank and the (unscrambled) title.
void ComposeSongLine(std::string& line, std::int16_t number, char level,
                     const TitleIndex::Title& title) {
  line.assign("     ");
  char digits[8];
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  const auto width = static_cast<std::size_t>(written - digits);
  line.append(digits, width);
  if (width < kNumberWidth) line.append(kNumberWidth - width, ' ');
  line.push_back(level);
  line.push_back(' ');
  line.append(title.View());
}

// Writes the song lines and the level report. Entry j holds what the record at
// its remembered position holds, so a file whose numbers and positions
// disagree still lists every record once, each with its own number. The
// header is the entry from position 0: the first one, unless a damaged header
// with a title was sorted away from there, and then it is still not listed
// and no song is left out in its place.
void WriteList(Workspace& workspace, ListDestination& destination, const TitleIndex& index,
               std::int32_t records) {
  destination.WriteLine();
  destination.WriteLine();
  destination.WriteLine("  Quavrel Songlist.  Filename: " + std::string(kSongFileMixedName));
  destination.WriteLine("   Song# Lvl    Title");
  destination.WriteLine(kHyphenLine);
  ReadHeader(workspace);

  std::array<std::int16_t, 5> levelCounts{};
  std::int16_t screenLines = 0;
  std::string line;
  for (std::int32_t entry = 1; entry <= records; ++entry) {
    if (index.Position(entry) == 0) continue;
    const char level = index.Level(entry);
    TitleIndex::Title title = index.TitleOf(entry);
    UnscrambleText(title);

    // Level and title are bytes from the file; the number column is ASCII,
    // which CP437 shows as itself, so the line goes out whole as stored text.
    ComposeSongLine(line, index.Number(entry), level, title);
    destination.WriteStored(line);
    destination.WriteLine();
    if (level >= '1' && level <= '5') {
      auto& count = levelCounts[static_cast<std::size_t>(level - '1')];
      count = static_cast<std::int16_t>(count + 1);
    }

    screenLines = static_cast<std::int16_t>(screenLines + 1);
    if (destination.PausesForKeys() && screenLines == kLinesPerScreen) {
      destination.Write("        <Any Key to Continue>");
      workspace.console.WaitForAnyKey();
      workspace.console.WriteLine();
      screenLines = 0;
    }
  }

  destination.WriteLine();
  destination.WriteLine(kHyphenLine);
  destination.WriteLine("     Report:  Number of songs in each level.");
  for (std::size_t level = 0; level < kLevelLabels.size(); ++level) {
    destination.WriteLine(std::string(kLevelLabels[level]) + std::to_string(levelCounts[level]));
  }
}

}  // namespace

void PrintSongList(Workspace& workspace, TitleIndex& index) {
  Console& console = workspace.console;
  console.WriteLine("Press N for numeric or A for alphabetical order");
  const bool alphabetical = WaitForKeyIn(console, "NA", true) == 'A';

  const ListExtent extent = ReadSongs(workspace, index, alphabetical);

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

  WriteList(workspace, *destination, index, extent.records);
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
