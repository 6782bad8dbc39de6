#pragma once
// /song-rules.js, the page's module of the song file's limits, made from the
// program's own constants so the page never keeps a copy of them:
//   export const capacities = {"title":75,"clue":160,"lyrics":160};
//   export const maxSongs = 32767;
//   export const levelNames = ["Beginner", ...];   // level 1 first

#include <string>

namespace quav {

std::string SongRulesScript();

}  // namespace quav
