#pragma once
// The one line each kind of change is described by (ChangeDescription's
// summary), so a history of SONGS.DAT reads the same whichever front end
// made the change. Texts are shown as UTF-8, quoted as messages quote them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "songfile/song_record.h"

namespace quav {

// `import: 20 songs -> 25`, `import --replace: 20 songs -> 19`.
std::string ImportSummary(bool replace, std::int64_t songsBefore, std::int64_t songsAfter);
// `added song 21 "X"`.
std::string AddedSummary(std::int32_t number, const RecordBytes& song);
// `inserted song 4 "X"`.
std::string InsertedSummary(std::int32_t number, const RecordBytes& song);
// `deleted song 6 "Morning Tram"`.
std::string DeletedSummary(std::int32_t number, const RecordBytes& song);
// `deleted no song: none is numbered 9` (quavedit's delete, which drops the
// song by its stored number, found none; the others were renumbered).
std::string NothingDeletedSummary(std::int32_t chosen);
// `moved song 3 to 7 "X"`.
std::string MovedSummary(std::int32_t from, std::int32_t to, const RecordBytes& song);
// `set song 12: title "Rain Dogs" -> "Rain Dog"`, each field that differs,
// level first, then title, clue and lyrics; `set song 12: nothing changed`.
std::string SetSummary(std::int32_t number, const RecordBytes& before, const RecordBytes& after);

// `repair: made the header the standard one, renumbered 3 songs, set 2 length
// bytes to their capacity, dropped a partial record of 7 bytes`, what was done.
std::string RepairSummary(bool headerMade, std::int64_t renumbered, std::int64_t lengthBytes,
                          long long partialBytes);

// A stored (scrambled, CP437) text as the summaries quote it.
std::string QuotedStoredText(std::span<const std::uint8_t> stored);

}  // namespace quav
