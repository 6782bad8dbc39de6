// Arbitrary bytes as SONGS.DAT, through the numeric and the alphabetical
// listing and a delete, each with a scripted console, as the menu runs them.
//
// Input: two bytes choosing the song number to delete, one byte that can make
// the file a repetition of the rest (so files beyond the exchange-sort limit
// are reached), then the file's bytes.
//
// The checks come from the file's bytes alone, not from the program: the
// numeric listing is exactly the file's records in order, the alphabetical one
// the same records in stored-title order, with the level report counted here;
// a listing changes nothing; the delete leaves exactly the old records less
// the chosen song, renumbered by position, with the header byte-exact; undo
// gives back the file before it and redo the file after, byte for byte.
// Then songs are appended to the result, as another program would, and the
// same number deleted again: the history must take that in and stay a
// history the program reads back whole, never one it sets aside.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "quavedit/operations.h"
#include "songfile/song_history.h"
#include "tests/fuzz/scratch_directory.h"
#include "tests/support/scripted_console.h"
#include "usecases/history_steps.h"

namespace quav::fuzz {
namespace {

constexpr std::size_t kRecord = 401;
constexpr std::size_t kTitleOffset = 162;
constexpr std::size_t kTitleCapacity = 75;
constexpr std::size_t kExchangeSortLimit = 500;
constexpr std::size_t kMaxRecords = 32768;
// Room for a repeated file past the exchange-sort limit, and no more: bigger
// files only make each run slower.
constexpr std::size_t kMaxFileBytes = 640 * 401;
constexpr std::uint8_t kScrambleOffset = 53;
const std::string kSongFile = "SONGS.DAT";
const std::string kHyphens = "   -------------------------------------------";

std::string_view RecordAt(std::string_view file, std::size_t position) {
  return file.substr(position * kRecord, kRecord);
}

std::string_view StoredTitle(std::string_view record) {
  const std::size_t length =
      std::min<std::size_t>(static_cast<unsigned char>(record[kTitleOffset]), kTitleCapacity);
  return record.substr(kTitleOffset + 1, length);
}

std::int16_t NumberOf(std::string_view record) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(record[399]) |
                                   (static_cast<unsigned char>(record[400]) << 8));
}

bool TitleLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// The order of positions 1..records-1 the alphabetical listing follows: all
// records ordered by stored title, the header among them (the exchange
// procedure up to its limit, by title and position beyond), and then every
// record but the header's.
std::vector<std::size_t> AlphabeticalOrder(std::string_view file, std::size_t records) {
  std::vector<std::size_t> order(records);
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto title = [&](std::size_t position) { return StoredTitle(RecordAt(file, position)); };
  if (records <= kExchangeSortLimit) {
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t j = i + 1; j < order.size(); ++j) {
        if (TitleLess(title(order[j]), title(order[i]))) std::swap(order[i], order[j]);
      }
    }
  } else {
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return TitleLess(title(a), title(b)); });
  }
  order.erase(std::find(order.begin(), order.end(), std::size_t{0}));
  return order;
}

// The whole console output of a listing to the screen.
std::string ExpectedListing(std::string_view file, const std::vector<std::size_t>& order,
                            bool alphabetical) {
  std::string out = "Press N for numeric or A for alphabetical order\n";
  if (alphabetical) out += "sorting songlist....\n";
  out += "Print to <S>creen or <P>rinter? <S/P> ";
  out += "\n\n  Quavrel Songlist.  Filename: Songs.dat\n   Song# Lvl    Title\n" + kHyphens + "\n";
  std::array<int, 5> levels{};
  int lines = 0;
  for (std::size_t position : order) {
    const std::string_view record = RecordAt(file, position);
    std::string number = std::to_string(NumberOf(record));
    if (number.size() < 4) number.append(4 - number.size(), ' ');
    out += "     " + number + record[0] + " ";
    for (char c : StoredTitle(record))
      out += static_cast<char>(static_cast<unsigned char>(c) - kScrambleOffset);
    out += "\n";
    if (record[0] >= '1' && record[0] <= '5') ++levels[static_cast<std::size_t>(record[0] - '1')];
    if (++lines == 22) {
      out += "        <Any Key to Continue>\n";
      lines = 0;
    }
  }
  out += "\n" + kHyphens + "\n     Report:  Number of songs in each level.\n";
  const char* labels[] = {
      "                 Beginner: ", "             Intermediate: ", "                 Advanced: ",
      "                   Expert: ", "                    Bonus: "};
  for (std::size_t level = 0; level < 5; ++level) {
    out += labels[level] + std::to_string(levels[level]) + "\n";
  }
  out += "        <Any key to Continue>";
  return out;
}

void CheckListing(std::string_view file, bool alphabetical) {
  const std::size_t records = file.size() / kRecord;
  WriteWholeFile(kSongFile, file);
  std::string keys = alphabetical ? "AS" : "NS";
  keys.append(records / 22 + 2, ' ');
  ScriptedConsole console(keys);
  const char* order = alphabetical ? "alphabetical" : "numeric";
  try {
    Workspace workspace{console, SystemFiles(), 0, {}};
    PrintSongList(workspace, ProgramTitleIndex());
    if (records == 0) Fail(std::string(order) + " listing of a file without a header did not stop");
  } catch (const RunTimeError& error) {
    if (records != 0 || error.code != kReadPastEnd) {
      Fail(std::string(order) + " listing stopped with " + std::to_string(error.code));
    }
    return;
  }
  std::vector<std::size_t> positions;
  if (alphabetical) {
    positions = AlphabeticalOrder(file, records);
  } else {
    positions.resize(records - 1);
    std::iota(positions.begin(), positions.end(), std::size_t{1});
  }
  const std::string expected = ExpectedListing(file, positions, alphabetical);
  const std::string& seen = console.Output();
  if (seen != expected) {
    const auto at = static_cast<std::size_t>(
        std::mismatch(seen.begin(), seen.end(), expected.begin(), expected.end()).first -
        seen.begin());
    const std::size_t from = at > 60 ? at - 60 : 0;
    Fail(std::string(order) + " listing differs from the file's records at byte " +
         std::to_string(at) + "\nseen:     ..." + seen.substr(from, 120) + "\nexpected: ..." +
         expected.substr(from, 120));
  }
  if (ReadWholeFile(kSongFile) != std::string(file)) Fail("a listing changed SONGS.DAT");
}

std::string ExpectedAfterDelete(std::string_view file, std::int32_t chosen) {
  const std::size_t records = file.size() / kRecord;
  std::string out;
  bool dropped = false;
  for (std::size_t position = 0; position < records; ++position) {
    std::string record(RecordAt(file, position));
    if (position > 0) {
      if (!dropped && chosen >= 1 && chosen <= 32767 && NumberOf(record) == chosen) {
        dropped = true;
        continue;
      }
      const std::size_t renumbered = dropped ? position - 1 : position;
      record[399] = static_cast<char>(renumbered & 0xFF);
      record[400] = static_cast<char>((renumbered >> 8) & 0xFF);
    }
    out += record;
  }
  return out;
}

void CheckDelete(std::string_view file, std::int32_t chosen) {
  WriteWholeFile(kSongFile, file);
  const std::string answer = chosen == 0 ? "00" : std::to_string(chosen);
  ScriptedConsole console(answer + "\rY");
  try {
    Workspace workspace{console, SystemFiles(), 0, {}};
    DeleteSong(workspace);
  } catch (const RunTimeError& error) {
    Fail("delete stopped with " + std::to_string(error.code) + " at " + error.location);
  }
  if (ReadWholeFile(kSongFile) != ExpectedAfterDelete(file, chosen)) {
    Fail("delete of " + answer + " left a different file");
  }
  if (ReadWholeFile("songs.Tmp")) Fail("songs.Tmp left behind");
}

// Undo after a change gives back `before` and redo `after`, byte for byte.
void CheckUndoRedo(std::string_view before, std::string_view after) {
  const StoreLocations locations{kSongFile, "songs.Tmp"};
  const HistoryStepOutcome undone = UndoLatestChange(SystemFiles(), locations, "fuzz").outcome;
  if (undone != HistoryStepOutcome::kDone) {
    Fail("undo of a delete did not take effect: " + std::to_string(static_cast<int>(undone)));
  }
  if (ReadWholeFile(kSongFile) != std::string(before)) Fail("undo left a different file");
  const HistoryStepOutcome redone = RedoLatestUndone(SystemFiles(), locations, "fuzz").outcome;
  if (redone != HistoryStepOutcome::kDone) {
    Fail("redo of a delete did not take effect: " + std::to_string(static_cast<int>(redone)));
  }
  if (ReadWholeFile(kSongFile) != std::string(after)) Fail("redo left a different file");
}

void CheckHistoryWhole() {
  SettleSongHistory(SystemFiles());
  std::error_code ignored;
  if (std::filesystem::exists("SONGS.H01", ignored)) Fail("the history was set aside as damaged");
}

}  // namespace
}  // namespace quav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quav::fuzz;
  if (size < 3) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  std::string file(rest);
  if (data[2] >= 0xF0 && !rest.empty()) {
    const std::size_t copies = std::size_t{1} << (data[2] - 0xEF);
    for (std::size_t i = 1; i < copies && file.size() + rest.size() <= kMaxFileBytes; ++i) {
      file += rest;
    }
  }
  const std::size_t records = file.size() / kRecord;
  if (records > kMaxRecords) return 0;
  InScratchDirectory scratch;

  CheckListing(file, false);
  CheckListing(file, true);

  // The number to delete: mostly one that names a record, sometimes the
  // number stored in one (which a damaged file may repeat or scramble).
  const unsigned pick = data[0] | (data[1] & 0x7Fu) << 8;
  std::int32_t chosen = static_cast<std::int32_t>(pick % (records + 2));
  if ((data[1] & 0x80) != 0 && records > 1) {
    chosen = NumberOf(RecordAt(file, 1 + pick % (records - 1)));
  }
  CheckDelete(file, chosen);
  const std::string afterDelete = ExpectedAfterDelete(file, chosen);
  if (afterDelete != file) CheckUndoRedo(file, afterDelete);
  CheckHistoryWhole();

  // Another program appends whole songs made of the input's bytes.
  std::string appended = afterDelete;
  std::string songs;
  while (songs.size() < kRecord) songs += rest.empty() ? std::string_view("\0", 1) : rest;
  appended += songs.substr(0, std::min(songs.size(), kMaxFileBytes) / kRecord * kRecord);
  const std::string afterSecond = ExpectedAfterDelete(appended, chosen);
  CheckDelete(appended, chosen);
  if (afterSecond != appended) CheckUndoRedo(appended, afterSecond);
  CheckHistoryWhole();
  return 0;
}
