/*
 * Builds the single summary line for each kind of change from the numbers, counts and stored
 * records the caller passes in. The functions keep no state and read no file. Titles, and the
 * texts SetSummary compares, go through QuotedStoredText, which turns scrambled CP437 bytes into
 * quoted UTF-8. RepairSummary and SetSummary have a varying number of parts to list, so each joins
 * them with a local lambda that picks the separator.
 */
#include "usecases/change_summaries.h"

#include "platform/text/code_page.h"
#include "platform/text/message_text.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

std::string TitleOf(const RecordBytes& song) {
  return QuotedStoredText(StoredSongFields(song).Title());
}

}  // namespace

std::string QuotedStoredText(std::span<const std::uint8_t> stored) {
  std::string text;
  // The bytes are unscrambled first, since the code page applies to the plain characters and not
  // to the scrambled ones.
  AppendCp437AsUtf8(text, Unscrambled(stored), NullByte::kSymbol);
  return InQuotes(text);
}

std::string ImportSummary(bool replace, std::int64_t songsBefore, std::int64_t songsAfter) {
  return std::string(replace ? "import --replace: " : "import: ") +
         Counted(songsBefore, "song", "songs") + " -> " + std::to_string(songsAfter);
}

std::string AddedSummary(std::int32_t number, const RecordBytes& song) {
  return "added song " + std::to_string(number) + " " + TitleOf(song);
}

std::string InsertedSummary(std::int32_t number, const RecordBytes& song) {
  return "inserted song " + std::to_string(number) + " " + TitleOf(song);
}

std::string DeletedSummary(std::int32_t number, const RecordBytes& song) {
  return "deleted song " + std::to_string(number) + " " + TitleOf(song);
}

std::string NothingDeletedSummary(std::int32_t chosen) {
  return "deleted no song: none is numbered " + std::to_string(chosen);
}

std::string MovedSummary(std::int32_t from, std::int32_t to, const RecordBytes& song) {
  return "moved song " + std::to_string(from) + " to " + std::to_string(to) + " " + TitleOf(song);
}

std::string RepairSummary(bool headerMade, std::int64_t renumbered, std::int64_t lengthBytes,
                          long long partialBytes) {
  std::string done;
  // A colon goes before the first part and a comma before later ones: a header made, 3 songs
  // renumbered and 7 partial bytes give `repair: made the header the standard one, renumbered 3
  // songs, dropped a partial record of 7 bytes`. With no part the line is just `repair`.
  const auto add = [&](const std::string& what) { done += (done.empty() ? ": " : ", ") + what; };
  if (headerMade) add("made the header the standard one");
  if (renumbered > 0) add("renumbered " + Counted(renumbered, "song", "songs"));
  if (lengthBytes > 0) {
    add("set " + Counted(lengthBytes, "length byte", "length bytes") + " to their capacity");
  }
  if (partialBytes > 0) {
    add("dropped a partial record of " + std::to_string(partialBytes) + " bytes");
  }
  return "repair" + done;
}

std::string SetSummary(std::int32_t number, const RecordBytes& before, const RecordBytes& after) {
  const StoredSongFields old(before);
  const StoredSongFields now(after);
  std::string changes;
  const auto add = [&](std::string_view name, const std::string& from, const std::string& to) {
    // The comparison is between the texts as shown, not the stored bytes. The records' own Number
    // is not compared at all.
    if (from == to) return;
    changes += changes.empty() ? ": " : ", ";
    changes.append(name).append(" ").append(from).append(" -> ").append(to);
  };
  // A damaged level may be any byte: escaped as a message shows it.
  add("level", EscapedForMessage(std::string(1, old.Level())),
      EscapedForMessage(std::string(1, now.Level())));
  add("title", QuotedStoredText(old.Title()), QuotedStoredText(now.Title()));
  add("clue", QuotedStoredText(old.Clue()), QuotedStoredText(now.Clue()));
  add("lyrics", QuotedStoredText(old.Lyrics()), QuotedStoredText(now.Lyrics()));
  return "set song " + std::to_string(number) + (changes.empty() ? ": nothing changed" : changes);
}

}  // namespace quav
