// The import's words: the file's format by its name, the question before a
// replace, the result, and each problem in the page's words.

import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_modules.mjs";

const words = await pageModule("import_text.js");
const names = ["Beginner", "Intermediate", "Advanced", "Expert", "Bonus"];

test("a file is read as JSON Lines by its name, else as CSV", () => {
  const cases = { "songs.jsonl": "jsonl", "a.NDJSON": "jsonl", "list.json": "jsonl", "songs.csv": "csv", "songs.txt": "csv", "jsonl": "csv", "x.jsonl.csv": "csv" };
  for (const [name, format] of Object.entries(cases)) assert.equal(words.formatOf(name), format, name);
});

test("a replace asks with the count of the songs it replaces", () => {
  assert.equal(words.replaceQuestion(32767, "big.csv"),
    "Replace all 32767 songs of SONGS.DAT by the songs of big.csv? The old file is kept as SONGS.BAK.");
  assert.equal(words.replaceQuestion(1, "a.csv"), "Replace the 1 song of SONGS.DAT by the songs of a.csv? The old file is kept as SONGS.BAK.");
});

test("the result says what was added or replaced and what the file holds now", () => {
  const cases = [
    { body: { imported: 3, count: 10 }, mode: "append", want: "Added 3 songs from a.csv. SONGS.DAT now holds 10 songs." },
    { body: { imported: 1, count: 1 }, mode: "append", want: "Added 1 song from a.csv. SONGS.DAT now holds 1 song." },
    { body: { imported: 2, count: 2, replaced: 32767, backup: true }, mode: "replace",
      want: "Replaced 32767 songs by the 2 songs of a.csv. SONGS.DAT now holds 2 songs. The old file is kept as SONGS.BAK." },
    { body: { imported: 2, count: 2 }, mode: "replace",
      want: "Replaced the songs by the 2 songs of a.csv. SONGS.DAT now holds 2 songs. The old file is kept as SONGS.BAK." },
    { body: { imported: 2, count: 2, replaced: 5, backup: false }, mode: "replace",
      want: "Replaced 5 songs by the 2 songs of a.csv. SONGS.DAT now holds 2 songs." },
  ];
  for (const c of cases) assert.equal(words.importedText(c.body, c.mode, "a.csv"), c.want);
});

test("a problem reads as its line, what is wrong and what to change", () => {
  const cases = [
    { problem: { line: 2, field: "level", message: "level \"7\" is not 1 to 5", code: "field" },
      want: "Line 2: level \"7\" is not 1 to 5 (use 1 to 5 or a level name: Beginner, Intermediate, Advanced, Expert, Bonus)" },
    { problem: { line: 3, field: "title", message: "title is 80 characters, at most 75", code: "field" },
      want: "Line 3: title is 80 characters, at most 75 (change it in the file)" },
    { problem: { line: 4, field: "clue", message: "character U+20AC has no CP437 form", code: "no_cp437_form" },
      want: "Line 4, clue: character U+20AC has no CP437 form (tick “store a plain look-alike” to store one in its place, or change it in the file)" },
    { problem: { line: 5, field: "lyrics", message: "lyrics: invalid UTF-8", code: "not_utf8" },
      want: "Line 5: lyrics: invalid UTF-8 (choose the encoding the file was saved in under “The file's characters”)" },
    { problem: { line: 1, field: null, message: "the header row has one column", code: "form" },
      want: "Line 1: the header row has one column (check that the first row names the columns (title, level, clue, lyrics) and that “CSV fields split by” is what the file uses)" },
    { problem: { line: 1, field: null, message: "unknown column \"Genre\"", code: "unknown_column", column: "Genre" },
      want: "Line 1: unknown column \"Genre\" (songs have only title, level, clue and lyrics: import again leaving it out, or rename it in the file)" },
    { problem: { line: 32769, field: null, message: "one song too many", code: "too_many_songs" },
      want: "Line 32769: one song too many (SONGS.DAT holds at most 32767 songs: import fewer, or in place of all songs)" },
    { problem: { line: null, field: null, message: "the file holds no songs", code: "no_songs" },
      want: "the file holds no songs (choose a file that holds songs)" },
    { problem: { line: 7, field: null, message: "something new", code: "a-code-not-known-yet" }, want: "Line 7: something new" },
    // The command line's lines, from a server that sends only those.
    { problem: "quavsongs: (standard input):2: level \"7\" is not 1 to 5", want: "Line 2: level \"7\" is not 1 to 5" },
    { problem: "quavsongs: (standard input): no songs", want: "no songs" },
    { problem: "quavsongs: nothing changed; there is no SONGS.DAT", want: "nothing changed; there is no SONGS.DAT" },
  ];
  for (const c of cases) assert.equal(words.problemLine(c.problem, names, 32767), c.want);
});

test("the button that leaves unknown columns out names them", () => {
  assert.equal(words.ignoreText(["Genre"]), "Import again leaving out the column “Genre”");
  assert.equal(words.ignoreText(["Genre", "notes"]), "Import again leaving out the columns “Genre”, “notes”");
});
