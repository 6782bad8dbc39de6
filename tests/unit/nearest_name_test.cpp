// The name suggested for a misspelt subcommand or option: one slip in a short
// word, two in a longer one, and nothing when two names are as close.

#include "quavsongs/nearest_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quav {
namespace {

struct Case {
  std::string_view typed;
  std::vector<std::string_view> names;
  std::optional<std::string_view> nearest;
};

TEST(NearestNameTest, OnlyAClearSlipIsSuggested) {
  const std::vector<std::string_view> commands = {"export", "import", "check", "repair", "help"};
  const Case cases[] = {
      {"expor", commands, "export"},    // a letter left out
      {"exportt", commands, "export"},  // one too many
      {"exqort", commands, "export"},   // one wrong
      {"exprot", commands, "export"},   // two neighbours swapped count as one
      {"ipmrot", commands, "import"},   // two slips in a word of six
      {"chek", commands, "check"},
      {"hepl", commands, "help"},
      {"export", commands, "export"},      // the name itself
      {"exp", commands, std::nullopt},     // three letters short: not a slip
      {"eqqqrt", commands, std::nullopt},  // three edits
      {"chx", commands, std::nullopt},
      {"frobnicate", commands, std::nullopt},
      {"", commands, std::nullopt},
      {"mark", {"mark", "config"}, "mark"},
      {"mrk", {"mark", "config"}, "mark"},
      // As close to two names: no guess.
      {"bat", {"bad", "bag"}, std::nullopt},
      {"x", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearestName(c.typed, c.names), c.nearest) << c.typed;
  }
}

}  // namespace
}  // namespace quav
