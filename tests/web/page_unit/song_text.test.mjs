// What the editor lets through, checked with the server's own tables, and
// the title order, which must be quavedit's: stored bytes, each character's
// code page 437 code plus the scramble offset, modulo 256.

import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_modules.mjs";

const text = await pageModule("song_text.js");
const rules = await pageModule("song-rules.js");

test("the limits and level names come from the server's module", () => {
  assert.deepEqual(rules.capacities, { title: 75, clue: 160, lyrics: 160 });
  assert.equal(rules.maxSongs, 32767);
  assert.deepEqual(rules.levelNames, ["Beginner", "Intermediate", "Advanced", "Expert", "Bonus"]);
});

test("a field's problems name its length, what the file cannot hold, and a missing title", () => {
  const cases = [
    { field: "title", value: "Fine Title é", want: [] },
    { field: "title", value: "", want: ["A song needs a title"] },
    { field: "clue", value: "", want: [] },
    { field: "title", value: "x".repeat(75), want: [] },
    { field: "title", value: "x".repeat(76), want: ["76 characters, at most 75"] },
    { field: "lyrics", value: "y".repeat(161), want: ["161 characters, at most 160"] },
    // Counted in characters, not UTF-16 units: 160 astral characters are over only by what they are.
    { field: "clue", value: "░".repeat(160), want: [] },
    { field: "title", value: "Price €", want: ["The song file cannot hold “€” (U+20AC)"] },
    { field: "clue", value: "€ and 😀 and € again", want: ["The song file cannot hold these: “€” (U+20AC), “😀” (U+1F600)"] },
    { field: "title", value: "☺ ⌂ ␀ ß", want: [] },  // glyphs of the control codes, and 0 as U+2400
  ];
  for (const c of cases) assert.deepEqual(text.textProblems(c.field, c.value), c.want, c.field + " " + JSON.stringify(c.value));
});

// CP437 codes of the characters below, written out here so the test does not
// read the table it checks.
const codes = { " ": 0x20, "A": 0x41, "B": 0x42, "a": 0x61, "é": 0x82, "Ä": 0x8e, "░": 0xb0, "╦": 0xcb, "α": 0xe0, "■": 0xfe, "☺": 0x01 };
const stored = (title) => Array.from(title, (ch) => (codes[ch] + 53) % 256);
function byStoredBytes(a, b) {
  const x = stored(a), y = stored(b);
  for (let i = 0; i < Math.min(x.length, y.length); ++i) if (x[i] !== y[i]) return x[i] - y[i];
  return x.length - y.length;
}

test("titles sort as quavedit sorts them: by stored bytes, which wrap past 255", () => {
  const titles = ["a", "A", "AB", "A B", "é", "Ä", "░", "╦", "α", "■", "☺", "B", "AA", "aA", " "];
  const expected = titles.slice().sort(byStoredBytes);
  const got = titles.slice().sort((a, b) => (text.titleKey(a) < text.titleKey(b) ? -1 : text.titleKey(a) > text.titleKey(b) ? 1 : 0));
  assert.deepEqual(got, expected);
  // The wrap: ╦ (0xCB), α (0xE0) and ■ (0xFE) come before ☺ (0x01) and the
  // space; capitals before small letters.
  assert.deepEqual(got.slice(0, 5), ["╦", "α", "■", "☺", " "]);
  assert.ok(got.indexOf("A") < got.indexOf("a"));
  assert.ok(got.indexOf("A") < got.indexOf("AB"), "a title that begins another comes first");
});
