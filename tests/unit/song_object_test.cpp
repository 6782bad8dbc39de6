/*
 * Feeds lists of JSON members to a SongObject under the file's rules and the editor's rules and
 * compares the problems and values that come out. Sort stands in for the JSON reader: it registers
 * the ignored keys, starts the object, asks for a slot for each key, fills the slots it is given
 * and finishes. Problems and values are then flattened into strings, so a test compares a whole
 * list at once, its order and length included. The first test runs one table under both rule sets,
 * and the second covers ignored keys.
 */
#include "interchange/song_object.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quav::test {
namespace {

// One key and value as a JSON reader would meet them. Members are kept in a vector rather than a
// map because the tests need repeated keys and a fixed order.
struct Member {
  std::string key;
  JsonKind kind;
  std::string text;
};

struct Sorted {
  // "field: text" for a value's problem, "key: text" for an unknown key's,
  // "-: text" for the others (a key repeated or missing).
  std::vector<std::string> problems;
  std::string title;  // the title given to the fields, or "(none)"
  std::string clue;
};

// As an import reads with --ignore-column for `ignored`, or as the web editor
// reads a song body.
Sorted Sort(const SongObjectRules& rules, const std::vector<Member>& members,
            const std::vector<std::string>& ignored) {
  // This one rule serves to tell the two rule sets apart, so a new rule set passed to Sort gets
  // its text origin from it as well.
  const bool file = rules.textsMayBeNumbersOrNull;
  SongObject object(rules, file ? TextOrigin::kFile : TextOrigin::kEditor);
  for (const std::string& key : ignored) object.Ignore(key);
  object.Start();
  for (const Member& member : members) {
    JsonField* slot = object.Member(SongFieldNamed(member.key, false), member.key);
    // No slot means the object does not want this value, so the member is dropped and the loop
    // goes on with the next key.
    if (slot == nullptr) continue;
    slot->kind = member.kind;
    // Clearing first leaves only this member's text in the slot.
    slot->text.Clear();
    slot->text.Put(member.text);
  }
  SongFieldValues values;
  // Finish has to come before Problems() is read: that a key is missing can be known only once all
  // members have been seen. It also fills the values read below.
  object.Finish(values);
  Sorted sorted;
  for (const InputProblem& problem : object.Problems()) {
    // A problem tied to a field is labelled with the field's name, an unknown key with the key as
    // typed, anything else with a dash. A wrong title gives "title: ...", the key "Clue" gives
    // "Clue: ...", and a repeated title gives "-: ...".
    const std::string who = problem.field ? std::string(SongFieldName(*problem.field))
                            : problem.kind == InputProblemKind::kUnknownColumn ? problem.column
                                                                               : "-";
    sorted.problems.push_back(who + ": " + problem.text);
  }
  // An unset value becomes "(none)", which keeps it distinct from a text that was given but is
  // empty.
  sorted.title = values.title ? std::string(values.title->Text()) : "(none)";
  sorted.clue = values.clue ? std::string(values.clue->Text()) : "(none)";
  return sorted;
}

TEST(SongObjectTest, AFileTakesNumbersAsTextsAndTheEditorOnlyStrings) {
  using K = JsonKind;
  struct Case {
    const char* what;
    std::vector<Member> members;
    std::vector<std::string> fileProblems;
    std::vector<std::string> editorProblems;
  };
  const Member level{"level", K::kNumber, "2"};
  // The checks after the loop pick cases 1, 2 and 7 by index (the number title, the null clue and
  // the repeated title), so new cases belong at the end or those indexes must move too.
  const std::vector<Case> cases = {
      {"a whole song", {level, {"title", K::kString, "T"}, {"clue", K::kString, "C"}}, {}, {}},
      {"a number title",
       {level, {"title", K::kNumber, "1999"}},
       {},
       {"title: title must be a string"}},
      {"a null clue",
       {level, {"title", K::kString, "T"}, {"clue", K::kNull, ""}},
       {},
       {"clue: clue must be a string"}},
      {"a null title",
       {level, {"title", K::kNull, ""}},
       {"title: title must be a string"},
       {"title: title must be a string"}},
      {"a level that is neither",
       {{"level", K::kTrue, ""}, {"title", K::kString, "T"}},
       {"level: level must be a number or a string"},
       {"level: level must be a number or a string"}},
      {"number and tag",
       {{"number", K::kNumber, "7"}, level, {"tag", K::kString, "x"}, {"title", K::kString, "T"}},
       {"tag: unknown key \"tag\" (--ignore-column \"tag\" skips it)"},
       {}},
      {"number twice",
       {{"number", K::kNumber, "7"}, {"number", K::kNull, ""}, level, {"title", K::kString, "T"}},
       {"-: duplicate key \"number\""},
       {}},
      {"a title twice, the first kept",
       {level, {"title", K::kString, "T"}, {"title", K::kString, "U"}},
       {"-: duplicate key \"title\""},
       {"-: duplicate key \"title\""}},
      {"an unknown key and one in another case",
       {level, {"title", K::kString, "T"}, {"genre", K::kString, "pop"}, {"Clue", K::kString, ""}},
       {"genre: unknown key \"genre\" (--ignore-column \"genre\" skips it)",
        "Clue: unknown key \"Clue\" (--ignore-column \"Clue\" skips it)"},
       {"genre: unknown key \"genre\"", "Clue: unknown key \"Clue\""}},
      {"nothing",
       {},
       {"-: missing key \"level\"", "-: missing key \"title\""},
       {"-: missing key \"level\"", "-: missing key \"title\""}},
      {"a wrong title is not also missing",
       {level, {"title", K::kCompound, ""}},
       {"title: title must be a string"},
       {"title: title must be a string"}},
  };
  // Only the editor's runs ignore these keys. That is why "number and tag" and "number twice" list
  // problems for a file and none for the editor.
  const std::vector<std::string> editorIgnores = {"number", "tag"};
  for (const Case& c : cases) {
    EXPECT_EQ(Sort(kFileSongRules, c.members, {}).problems, c.fileProblems) << c.what;
    EXPECT_EQ(Sort(kEditorSongRules, c.members, editorIgnores).problems, c.editorProblems)
        << c.what;
  }
  EXPECT_EQ(Sort(kFileSongRules, cases[1].members, {}).title, "1999");
  EXPECT_EQ(Sort(kFileSongRules, cases[2].members, {}).clue, "(none)");  // null: empty
  EXPECT_EQ(Sort(kEditorSongRules, cases[7].members, editorIgnores).title, "T");
}

TEST(SongObjectTest, AnIgnoredKeyIsPassedOverHoweverOftenAndAnIgnoredFieldIsNotRead) {
  using K = JsonKind;
  // The ignored keys "genre" and "clue" each come twice, yet no duplicate is expected. "Genre"
  // differs in case from the ignored "genre", so it still counts as unknown.
  const std::vector<Member> members = {{"level", K::kNumber, "2"},   {"title", K::kString, "T"},
                                       {"genre", K::kString, "pop"}, {"genre", K::kNumber, "1"},
                                       {"clue", K::kString, "C"},    {"clue", K::kString, "D"},
                                       {"Genre", K::kNull, ""}};
  const Sorted sorted = Sort(kFileSongRules, members, {"genre", "clue"});
  EXPECT_EQ(sorted.problems,
            std::vector<std::string>{
                "Genre: unknown key \"Genre\" (--ignore-column \"Genre\" skips it)"});
  EXPECT_EQ(sorted.clue, "(none)");
  // Ignoring a required key does not lift the requirement: the title is present among the members
  // but passed over, so it is reported missing. With "Genre" now ignored too, that is the only
  // problem left.
  EXPECT_EQ(Sort(kFileSongRules, members, {"title", "genre", "Genre", "clue"}).problems,
            std::vector<std::string>{"-: missing key \"title\""});
}

}  // namespace
}  // namespace quav::test
