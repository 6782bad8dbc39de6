// undo, redo, restore, history and diff: the history of SONGS.DAT
// (songfile/song_history.h) and two song files compared song by song.

#include <ctime>
#include <string>

#include "interchange/json_writer.h"
#include "platform/files/directory_paths.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_lock.h"
#include "platform/files/system_services.h"
#include "platform/text/code_page.h"
#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/history_text.h"
#include "quavsongs/song_file_reading.h"
#include "quavsongs/subcommands.h"
#include "songfile/record_walk.h"
#include "songfile/scramble.h"
#include "songfile/song_file.h"
#include "songfile/song_file_diff.h"
#include "songfile/song_file_scan.h"
#include "songfile/song_history.h"
#include "songfile/song_store.h"
#include "usecases/history_steps.h"

namespace quav {
namespace {

const std::string kHistoryLocation(kHistoryFileName);
// The command line shows no file tag, so undo, redo and restore take none.
constexpr bool kTellFileTag = false;

// A moment as the calendar has it, in UTC (the JSON's ISO 8601) or in the
// local zone (what a person reads).
std::string CalendarText(std::int64_t seconds, bool utc, const char* format) {
  const auto time = static_cast<std::time_t>(seconds);
  const std::tm calendar = utc ? UtcCalendarTime(time) : LocalCalendarTime(time);
  // The longer of the two formats used here, as in 2024-01-02T03:04:05Z, takes 20 characters and a
  // null. strftime leaves no usable text when the result does not fit, so a longer format needs a
  // larger array.
  char text[32];
  std::strftime(text, sizeof text, format, &calendar);
  return text;
}

std::string UtcTime(std::int64_t seconds) {
  return CalendarText(seconds, true, "%Y-%m-%dT%H:%M:%SZ");
}

}  // namespace

// AppendJsonString writes the quotes around a text, so only the keys are quoted by hand. The id
// and the undone flag go in bare, as a number and a boolean. There is no line end; EntryJson adds
// it for the listing.
std::string HistoryEntryJson(const HistoryEntry& entry) {
  std::string line = "{\"id\":" + std::to_string(entry.id) + ",\"time\":";
  AppendJsonString(line, UtcTime(entry.time));
  line += ",\"by\":";
  AppendJsonString(line, entry.by);
  line += ",\"user\":";
  AppendJsonString(line, entry.user);
  line += ",\"summary\":";
  AppendJsonString(line, entry.summary);
  line += std::string(",\"undone\":") + (entry.undone ? "true" : "false") + "}";
  return line;
}

namespace {

// Stored texts are scrambled CP437 bytes, so they are unscrambled first and then turned into
// UTF-8; the other order would convert scrambled bytes.
std::string Quoted(std::span<const std::uint8_t> stored) {
  std::string text(1, '"');
  AppendCp437AsUtf8(text, Unscrambled(stored), NullByte::kBlank);
  text.push_back('"');
  return text;
}

// A level outside 1 to 5 is shown by its byte value, so a blank reads "byte 32". The cast to
// unsigned char keeps high bytes from showing as negative: 0xFF reads 255, not -1.
std::string LevelText(char level) {
  if (level >= '1' && level <= '5') return std::string(1, level);
  return "byte " + std::to_string(static_cast<unsigned char>(level));
}

// One song in one line: its title and level, and its clue and lyrics when given.
std::string SongLine(const RecordBytes& record) {
  const StoredSongFields fields{StoredRecord(record)};
  std::string line = Quoted(fields.Title()) + " level " + LevelText(fields.Level());
  if (!fields.Clue().empty()) line += " clue " + Quoted(fields.Clue());
  if (!fields.Lyrics().empty()) line += " lyrics " + Quoted(fields.Lyrics());
  return line;
}

// The fields of a changed song, one line each: "~ 12 title: "A" -> "B"".
void ChangedFields(std::string& out, const SongDifference& d) {
  const StoredSongFields old{StoredRecord(d.old)};
  const StoredSongFields now{StoredRecord(d.now)};
  const std::string head = "~ " + std::to_string(d.after) + " ";
  // The text passed in already has content, so growth since this point, not emptiness, tells
  // whether a difference was added.
  const std::size_t sizeBefore = out.size();
  // Lines are headed by the song's place in the second file; a song that went from 12 to 11 gets
  // "~ 11 was 12".
  if (d.before != d.after) out += head + "was " + std::to_string(d.before) + "\n";
  if (old.Level() != now.Level()) {
    out += head + "level: " + LevelText(old.Level()) + " -> " + LevelText(now.Level()) + "\n";
  }
  const std::pair<const char*,
                  std::pair<std::span<const std::uint8_t>, std::span<const std::uint8_t>>>
      texts[] = {{"title", {old.Title(), now.Title()}},
                 {"clue", {old.Clue(), now.Clue()}},
                 {"lyrics", {old.Lyrics(), now.Lyrics()}}};
  for (const auto& [name, pair] : texts) {
    if (!std::ranges::equal(pair.first, pair.second)) {
      out += head + name + ": " + Quoted(pair.first) + " -> " + Quoted(pair.second) + "\n";
    }
  }
  if (old.Number() != now.Number()) {
    out += head + "number: " + std::to_string(old.Number()) + " -> " +
           std::to_string(now.Number()) + "\n";
  }
  // Nothing was added, so place, level, texts and stored number all agree, and the difference lies
  // in bytes none of these comparisons look at. Without this line such a song would be left out
  // silently.
  if (out.size() == sizeBefore) out += head + "bytes beyond the texts' lengths\n";
}

std::string Songs(std::size_t records) {
  // The header is a record too, so 13 records are 12 songs. The test for zero keeps the unsigned
  // subtraction from wrapping when there is not even a header.
  const std::size_t songs = records == 0 ? 0 : records - 1;
  return std::to_string(songs) + (songs == 1 ? " song" : " songs");
}

}  // namespace

std::string DifferencesText(const std::string& firstName, const FileVersion& first,
                            const std::string& secondName, const FileVersion& second) {
  // The two name lines are written even when nothing differs; after them come the header, the
  // songs in the order CompareSongFiles lists them, and the partial record.
  const SongFileDifferences differences =
      CompareSongFiles(first.records, first.tail, second.records, second.tail);
  std::string out =
      "--- " + firstName + " (" + (first.exists ? Songs(first.records.size()) : "no file") + ")\n";
  out += "+++ " + secondName + " (" + (second.exists ? Songs(second.records.size()) : "no file") +
         ")\n";
  if (differences.headerChanged) {
    // Calling front on an empty list is undefined, so a version without records shows "none" in
    // place of a mark.
    const auto number = [](const FileVersion& v) {
      return v.records.empty() ? std::string("none")
                               : std::to_string(StoredNumber(v.records.front()));
    };
    out += "~ header: mark " + number(first) + " -> " + number(second) + "\n";
  }
  for (const SongDifference& d : differences.songs) {
    switch (d.kind) {
      case SongDifference::Kind::kAdded:
        out += "+ " + std::to_string(d.after) + " " + SongLine(d.now) + "\n";
        break;
      case SongDifference::Kind::kDeleted:
        out += "- " + std::to_string(d.before) + " " + SongLine(d.old) + "\n";
        break;
      case SongDifference::Kind::kMoved:
        out += "> " + std::to_string(d.before) + " -> " + std::to_string(d.after) + " " +
               Quoted(StoredSongFields{StoredRecord(d.now)}.Title()) + "\n";
        // A move by itself takes one line. Field lines follow when the records differ, unless both
        // stored numbers match their places: a song stored as 7 at place 7 and now as 5 at place 5
        // gets none, while one stored as 9 at place 7 and now as 5 at place 5 does.
        if (d.old != d.now &&
            !(StoredNumber(d.old) == d.before && StoredNumber(d.now) == d.after)) {
          ChangedFields(out, d);
        }
        break;
      case SongDifference::Kind::kChanged: ChangedFields(out, d); break;
    }
  }
  // Only sizes are shown, so a tail whose bytes changed but not its length reads "10 bytes -> 10
  // bytes".
  if (differences.tailChanged) {
    out += "~ partial record at the end: " + std::to_string(first.tail.size()) + " bytes -> " +
           std::to_string(second.tail.size()) + " bytes\n";
  }
  return out;
}

namespace {

// A song file read whole; none when it is not there.
std::optional<FileVersion> ReadVersion(FileSystem& files, const std::string& path) {
  FileBytes bytes(files, QuotedForMessage(path));
  if (!bytes.Open(path)) return std::nullopt;
  FileVersion version;
  version.exists = true;
  const auto records =
      static_cast<std::size_t>(bytes.Size() / static_cast<long long>(kSongRecordSize));
  version.records.resize(records);
  for (std::size_t k = 0; k < records; ++k) {
    bytes.ReadAt(static_cast<long long>(k * kSongRecordSize), version.records[k]);
  }
  version.tail.resize(
      static_cast<std::size_t>(bytes.Size() % static_cast<long long>(kSongRecordSize)));
  bytes.ReadAt(static_cast<long long>(records * kSongRecordSize), version.tail);
  bytes.Close();
  return version;
}

std::string LocalTime(std::int64_t seconds) {
  return CalendarText(seconds, false, "%Y-%m-%d %H:%M:%S");
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

std::string EntryLine(const HistoryEntry& entry) {
  return std::to_string(entry.id) + "  " + LocalTime(entry.time) + "  " + OrDash(entry.by) + "  " +
         OrDash(entry.user) + "  " + entry.summary + (entry.undone ? "  (undone)" : "") + "\n";
}

std::string EntryJson(const HistoryEntry& entry) { return HistoryEntryJson(entry) + "\n"; }

}  // namespace

// The history as it stands, read and settled under the lock.
SongHistory LoadedHistory(FileSystem& files) {
  // The lock is held from before the song file's path is looked up until the history is settled,
  // so others who take the lock cannot change either in between. What is returned is a snapshot
  // and may fall behind once the lock is released.
  DirectoryLock lock(files, kHistoryLocation);
  const std::optional<std::string> target = SongFileTarget(files, kHistoryLocation);
  const std::string path = target ? *target : std::string(kSongFileName);
  SongHistory history(files, kHistoryLocation, DirectoryOf(path));
  history.Load();
  history.Settle(ScanSongFileAt(files, path, kHistoryLocation));
  lock.Release();
  return history;
}

namespace {}  // namespace

// The word in `what` is a past participle such as "undone" that completes "nothing ..."; some
// outcomes do not use it. The text has no line end and no program prefix. kDone is not a refusal
// and gives an empty text, so callers test for it first.
std::string HistoryRefusalLine(const HistoryStepResult& result, const std::string& what) {
  switch (result.outcome) {
    case HistoryStepOutcome::kMadeTheFile:
      return "change " + std::to_string(result.target) +
             " made SONGS.DAT: there was no file before it to go back to; nothing " + what;
    case HistoryStepOutcome::kNothingToUndo: return "nothing to undo";
    case HistoryStepOutcome::kNothingToRedo: return "nothing to redo";
    case HistoryStepOutcome::kNoSongFile: return MissingSongFileProblem();
    case HistoryStepOutcome::kNotTheFileKnown:
      return "SONGS.DAT is not the file the history knows (changed by a program that keeps no "
             "history?); nothing " +
             what + "; 'quavsongs restore ID' returns to a listed version";
    case HistoryStepOutcome::kNoSuchChange: return "the history holds no change of that number";
    case HistoryStepOutcome::kCannotGoBack:
      if (!result.reason.empty()) return result.reason + "; nothing " + what;
      return "the history cannot give back that version whole; nothing " + what;
    case HistoryStepOutcome::kAlreadyThere: return "SONGS.DAT is that version already";
    case HistoryStepOutcome::kHistoryOff:
      return "the history is turned off (quavsongs history --on)";
    case HistoryStepOutcome::kFileChanged:
      return "SONGS.DAT was changed since it was read; nothing " + what;
    case HistoryStepOutcome::kDone: break;
  }
  return {};
}

int StepThroughHistory(FileSystem& files, const StepOptions& options, TextSink& out, TextSink&) {
  const HistoryStepResult result =
      options.redo
          ? RedoLatestUndone(files, kBulkLocations, "quavsongs redo", std::nullopt, kTellFileTag)
          : UndoLatestChange(files, kBulkLocations, "quavsongs undo", std::nullopt, kTellFileTag);
  if (result.outcome != HistoryStepOutcome::kDone) {
    throw BulkFailure{HistoryRefusalLine(result, options.redo ? "redone" : "undone")};
  }
  out.Write(std::string(options.redo ? "redid " : "undid ") + std::to_string(result.target) + ": " +
            result.targetSummary + "\n");
  return 0;
}

int RestoreVersion(FileSystem& files, const RestoreOptions& options, TextSink& out, TextSink&) {
  const HistoryStepResult result =
      RestoreAfterChange(files, kBulkLocations, options.id, "quavsongs restore", kTellFileTag);
  // Being there already counts as success, with status 0. This test has to come before the next
  // one, which would turn the outcome into a BulkFailure.
  if (result.outcome == HistoryStepOutcome::kAlreadyThere) {
    out.Write("SONGS.DAT is already as it was after " + std::to_string(options.id) + "\n");
    return 0;
  }
  if (result.outcome != HistoryStepOutcome::kDone) {
    throw BulkFailure{HistoryRefusalLine(result, "restored")};
  }
  out.Write("restored SONGS.DAT as it was after " + std::to_string(result.target) + ": " +
            result.targetSummary + " (change " + std::to_string(result.entry) + ")\n");
  return 0;
}

int ShowHistory(FileSystem& files, const HistoryOptions& options, TextSink& out, TextSink&) {
  // Giving any setting makes this a settings change that returns without listing, even if show was
  // given too. The options are tested for being present, not for their value, so turning the
  // history off also comes in here.
  if (options.keep || options.maxMebibytes || options.on) {
    DirectoryLock lock(files, kHistoryLocation);
    const std::optional<std::string> target = SongFileTarget(files, kHistoryLocation);
    SongHistory history(files, kHistoryLocation, target ? DirectoryOf(*target) : ".");
    history.Load();
    // Starting from the stored settings keeps those that were not given. The lock spans reading
    // and writing back, so two such calls cannot drop each other's change.
    HistorySettings settings = history.Settings();
    if (options.keep) settings.keep = *options.keep;
    if (options.maxMebibytes) settings.maxBytes = *options.maxMebibytes * 1024 * 1024;
    if (options.on) settings.on = *options.on;
    history.WriteSettings(settings);
    lock.Release();
    out.Write(std::string("history ") + (settings.on ? "on" : "off") + ": keeps at least " +
              std::to_string(settings.keep) + " changes in at most " +
              std::to_string(settings.maxBytes / (1024 * 1024)) + " MiB\n");
    return 0;
  }
  if (options.show) {
    FileVersion before;
    FileVersion after;
    std::string reason;
    const VersionsOutcome made = VersionsOfChange(files, *options.show, before, after, &reason);
    if (made == VersionsOutcome::kNoSuchChange) {
      throw BulkFailure{"the history holds no change " + std::to_string(*options.show)};
    }
    if (made == VersionsOutcome::kCannotGoBack) {
      throw BulkFailure{reason + "; change " + std::to_string(*options.show) + " cannot be shown"};
    }
    if (made == VersionsOutcome::kNotTheFileKnown) {
      throw BulkFailure{"SONGS.DAT is not the file the history knows; change " +
                        std::to_string(*options.show) + " cannot be shown"};
    }
    // The history is read separately here, under a lock of its own, for the entry's line. Should
    // the change be gone from it by then, Find gives null and the differences are still written,
    // without that line.
    const SongHistory history = LoadedHistory(files);
    if (const HistoryEntry* entry = history.Find(*options.show)) out.Write(EntryLine(*entry));
    const std::string id = std::to_string(*options.show);
    out.Write(DifferencesText("before " + id, before, "after " + id, after));
    return 0;
  }
  const SongHistory history = LoadedHistory(files);
  const std::vector<HistoryEntry>& entries = history.Entries();
  std::string text;
  std::int64_t shown = 0;
  // Walks back from the end of the entries, so the last one is listed first, and stops after
  // options.most lines; a limit of zero or an empty history gives empty text.
  for (auto entry = entries.rbegin(); entry != entries.rend() && shown < options.most;
       ++entry, ++shown) {
    text += options.jsonl ? EntryJson(*entry) : EntryLine(*entry);
  }
  out.Write(text);
  return 0;
}

// The exit status follows diff: 0 for equal files, 1 for different ones, 2 when one is missing.
int DiffSongFiles(FileSystem& files, const DiffOptions& options, TextSink& out, TextSink& err) {
  const std::optional<FileVersion> first = ReadVersion(files, options.first);
  const std::optional<FileVersion> second = ReadVersion(files, options.second);
  // The pairs hold pointers, so no version is copied for the loop. The first missing file ends the
  // command, so with both absent only the first is named.
  for (const auto& [version, name] :
       {std::pair{&first, &options.first}, std::pair{&second, &options.second}}) {
    if (!*version) {
      err.Write(std::string(kProgramPrefix) + QuotedForMessage(*name) +
                ": No such file or directory\n");
      return 2;
    }
  }
  // Records and tails are compared whole before any text is made, so equal files print nothing,
  // not even the two name lines of DifferencesText.
  if (first->records == second->records && first->tail == second->tail) return 0;
  out.Write(DifferencesText(options.first, *first, options.second, *second));
  return 1;
}

}  // namespace quav
