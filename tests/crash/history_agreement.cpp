/*
 * Prepares a song file and its history, runs the listing and then undo on them in-process, and
 * checks what they gave. Preparation comes before the change under test and ListAndUndo after it;
 * the two share the current directory, not variables. ExpectTheWayBack checks the two reference
 * outcomes on their own, and ExpectTheSameHistory then holds a later outcome to one of them, so a
 * comparison means little unless the references passed first.
 */
#include "tests/crash/history_agreement.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/unsynced_files.h"

namespace quav::test {
namespace {

// The files as the next program finds them; what it writes need not be
// durable.
FileSystem& Files() {
  static UnsyncedFiles files(SystemFiles());
  return files;
}

SongFileBytes SongFile() {
  // Tested first so that a missing file (no value) stays distinct from an empty one (an empty
  // string).
  if (!std::filesystem::exists("SONGS.DAT")) return std::nullopt;
  return ReadFileBytes("SONGS.DAT");
}

std::string Describe(const SongFileBytes& file) {
  return file ? std::to_string(file->size()) + " bytes" : std::string("no file");
}

// The lines of `text`, each without its time, which differs between runs.
std::vector<std::string> EntriesWithoutTimes(const std::string& text) {
  // The pattern takes the comma after the value too: {"id":7,"time":"x","undone":false} becomes
  // {"id":7,"undone":false}.
  static const std::regex time("\"time\":\"[^\"]*\",");
  std::vector<std::string> entries;
  std::size_t start = 0;
  // A final newline adds no empty entry: for "a\nb\n" the start reaches the text's size after "b"
  // and the loop ends with two entries. A last line without a newline is still kept.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    entries.push_back(std::regex_replace(line, time, ""));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return entries;
}

// The number an entry's line gives; empty when it gives none.
std::string IdOf(const std::string& entry) {
  static const std::regex id("^\\{\"id\":([0-9]+),");
  std::smatch match;
  return std::regex_search(entry, match, id) ? match[1].str() : std::string();
}

}  // namespace

void PrepareSongFileAndHistory(HistoryBefore history, const SongFileBytes& base) {
  // Done before SONGS.DAT is written. For kEmpty no command runs at all. A failed ASSERT here
  // returns from this function only, so the caller goes on unless it checks for the failure.
  if (history == HistoryBefore::kOff) {
    const InProcessRun off = QuavsongsInProcessSaying(Files(), {"history", "--off"});
    ASSERT_EQ(off.status, 0) << off.err;
  }
  if (base) WriteFileBytes("SONGS.DAT", *base);
  // Must follow the write above, and needs a base holding at least one song, since it sets song 1.
  if (history == HistoryBefore::kOneChange) {
    const InProcessRun set = QuavsongsInProcessSaying(Files(), {"set", "1", "--title", "Before"});
    ASSERT_EQ(set.status, 0) << set.err;
  }
}

HistoryOutcome ListAndUndo() {
  HistoryOutcome outcome;
  // Listed before the undo, so the entries and notices show the history as the change under test
  // left it, not as undo leaves it.
  const InProcessRun listed = QuavsongsInProcessSaying(Files(), {"history", "--format", "jsonl"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  outcome.entries = EntriesWithoutTimes(listed.out);
  outcome.notices = listed.err;
  // The status is not checked here: a refused undo is a valid outcome, which the Expect functions
  // judge.
  outcome.undo = QuavsongsInProcessSaying(Files(), {"undo"});
  outcome.afterUndo = SongFile();
  // SONGS.H01, SONGS.H02, ...: a history that read as damaged.
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    // "SONGS.HIS" has nine characters and the same prefix, so it must be excluded by name. The
    // directory gives names in no set order; the checks here only compare the list with an empty
    // one.
    if (name.size() == 9 && name.starts_with("SONGS.H") && name != "SONGS.HIS") {
      outcome.setAside.push_back(name);
    }
  }
  return outcome;
}

void ExpectTheWayBack(HistoryBefore history, const SweptFiles& files, const HistoryOutcome& old,
                      const HistoryOutcome& made) {
  // A reference that met a damaged history or printed a notice would make trouble the norm for the
  // runs compared with it.
  EXPECT_EQ(old.setAside, std::vector<std::string>{});
  EXPECT_EQ(made.setAside, std::vector<std::string>{});
  EXPECT_EQ(old.notices, "");
  EXPECT_EQ(made.notices, "");
  if (history == HistoryBefore::kOff) {
    for (const HistoryOutcome* outcome : {&old, &made}) {
      EXPECT_EQ(outcome->undo.status, 1);
      EXPECT_EQ(outcome->undo.err,
                "quavsongs: the history is turned off (quavsongs history --on)\n");
    }
    EXPECT_EQ(old.entries, made.entries) << "a change listed with the history off";
    // Undo was refused, so each outcome still holds the file it started from. The bytes are
    // compared inside EXPECT_TRUE so that a failure prints a size, not the whole file.
    EXPECT_TRUE(old.afterUndo == files.before) << Describe(old.afterUndo);
    EXPECT_TRUE(made.afterUndo == files.after) << Describe(made.afterUndo);
    return;
  }

  // After no change: the history as it was, and undo going back past it.
  ASSERT_EQ(old.entries.size(), history == HistoryBefore::kOneChange ? 1u : 0u);
  if (history == HistoryBefore::kOneChange) {
    EXPECT_EQ(old.undo.status, 0) << old.undo.err;
    EXPECT_TRUE(old.afterUndo == files.base) << Describe(old.afterUndo);
  } else {
    // Nothing to undo; with no song file, that is what undo says first.
    EXPECT_EQ(old.undo.status, 1);
    EXPECT_EQ(old.undo.err, files.before ? "quavsongs: nothing to undo\n"
                                         : "quavsongs: SONGS.DAT: No such file or directory\n");
    EXPECT_TRUE(old.afterUndo == files.before) << Describe(old.afterUndo);
  }

  // After the clean run: the change listed over the same history, and undo
  // taking back exactly it.
  ASSERT_EQ(made.entries.size(), old.entries.size() + 1);
  // Entries are newest first, so the older ones start at index 1: old {1} against made {2, 1}
  // compares 1 with 1. The size check above keeps this range within bounds.
  EXPECT_TRUE(std::equal(old.entries.begin(), old.entries.end(), made.entries.begin() + 1));
  EXPECT_NE(made.entries.front().find("\"undone\":false"), std::string::npos)
      << made.entries.front();
  if (files.before) {
    EXPECT_EQ(made.undo.status, 0) << made.undo.err;
    // A result of 0 from rfind at position 0 means the output starts with this text. The colon
    // keeps change 1 from matching "undid 12: ".
    EXPECT_EQ(made.undo.out.rfind("undid " + IdOf(made.entries.front()) + ": ", 0), 0u)
        << made.undo.out;
    EXPECT_TRUE(made.afterUndo == files.before) << Describe(made.afterUndo);
  } else {
    EXPECT_EQ(made.undo.status, 1);
    EXPECT_EQ(made.undo.err, "quavsongs: change " + IdOf(made.entries.front()) +
                                 " made SONGS.DAT: there was no file before it to go back to; "
                                 "nothing undone\n");
    EXPECT_TRUE(made.afterUndo == files.after) << Describe(made.afterUndo);
  }
}

void ExpectTheSameHistory(const HistoryOutcome& seen, const HistoryOutcome& expected, bool isNew) {
  const char* const file = isNew ? "after the new file" : "after the old file";
  EXPECT_EQ(seen.setAside, std::vector<std::string>{}) << file << ": " << seen.notices;
  // Must stop the function on a mismatch: the code below reads the front of both lists and walks
  // them in step.
  ASSERT_EQ(seen.entries.size(), expected.entries.size())
      << file << ": the history lists " << seen.entries.size() << " changes, not "
      << expected.entries.size() << "; it said: " << seen.notices;
  // With no entries there is no newest one to read, so only the undo and the file it left are
  // compared.
  if (seen.entries.empty()) {
    EXPECT_EQ(seen.undo.status, expected.undo.status) << file << ": " << seen.undo.err;
    EXPECT_EQ(seen.undo.err, expected.undo.err) << file;
    EXPECT_TRUE(seen.afterUndo == expected.afterUndo) << file << ": " << Describe(seen.afterUndo);
    return;
  }
  EXPECT_TRUE(
      std::equal(seen.entries.begin() + 1, seen.entries.end(), expected.entries.begin() + 1))
      << file << ": the earlier changes are not listed as they were";
  const std::string& newest = seen.entries.front();
  const std::string id = IdOf(newest);
  EXPECT_EQ(id, IdOf(expected.entries.front())) << newest;
  // Compares the whole line apart from its time, so a difference in any other field counts, even
  // under the same id.
  const bool asClean = newest == expected.entries.front();
  if (!asClean) {
    // Only the change that took effect may be listed otherwise, found by the
    // next run, which then says so.
    EXPECT_TRUE(isNew) << file << ": " << newest << "\n instead of " << expected.entries.front();
    // The space after the id keeps change 1 from being found in a notice about change 12.
    EXPECT_NE(seen.notices.find("change " + id + " "), std::string::npos)
        << file << ": " << newest << " listed without a word; it said: " << seen.notices;
  }
  EXPECT_EQ(seen.undo.status, expected.undo.status) << file << ": " << seen.undo.err;
  EXPECT_EQ(seen.undo.err, expected.undo.err) << file;
  // The full output is compared only when the entries match; otherwise just its start, with the
  // id, is required. Status, errors and the resulting file must agree in both cases.
  if (asClean) {
    EXPECT_EQ(seen.undo.out, expected.undo.out) << file;
  } else {
    EXPECT_EQ(seen.undo.out.rfind("undid " + id + ": ", 0), 0u) << file << ": " << seen.undo.out;
  }
  EXPECT_TRUE(seen.afterUndo == expected.afterUndo)
      << file << ": undo left " << Describe(seen.afterUndo) << ", not "
      << Describe(expected.afterUndo);
}

}  // namespace quav::test
