/*
 * Joins the limits into JavaScript source, one export statement each; numbers go in bare, while
 * names pass through the JSON writer because a JSON string is also a valid JavaScript literal.
 */
#include "web/song_rules_script.h"

#include "interchange/json_writer.h"
#include "interchange/song_fields.h"
#include "songfile/song_record.h"

namespace quav {

std::string SongRulesScript() {
  std::string script = "// Made by the server from the song file's own limits.\n";
  script += "export const capacities = {\"title\":" + std::to_string(kTitleCapacity) +
            ",\"clue\":" + std::to_string(kClueCapacity) +
            ",\"lyrics\":" + std::to_string(kLyricsCapacity) + "};\n";
  script += "export const maxSongs = " + std::to_string(kMaxSongs) + ";\n";
  script += "export const levelNames = [";
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    // The readers take the names in any case; a person reads them capitalised.
    std::string name(kLevelNames[i]);
    // Needs a non-empty name starting with a lower-case ASCII letter: 'b' becomes 'B'.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    if (i > 0) script += ",";
    AppendJsonString(script, name);
  }
  script += "];\n";
  return script;
}

}  // namespace quav
