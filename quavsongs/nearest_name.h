#pragma once
// The name a user most likely meant when a subcommand or option is misspelt,
// as git suggests one: the closest by edit distance (insertions, deletions,
// substitutions and swaps of two neighbouring letters), when it is close
// enough to be a slip of the fingers and no other name is as close.

#include <optional>
#include <span>
#include <string_view>

namespace quav {

std::optional<std::string_view> NearestName(std::string_view typed,
                                            std::span<const std::string_view> names);

}  // namespace quav
