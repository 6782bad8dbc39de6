// The history in the page's words, and which keys undo and redo.

import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_modules.mjs";

const text = await pageModule("history_text.js");
const keys = await pageModule("undo_keys.js");

const entry = (id, summary, extra = {}) => ({ id, time: "2027-01-02T23:41:07Z", by: "quavsongs set", user: "ana", summary, undone: false, ...extra });

test("a change's time is the reader's local time; who and when are one line, undone marked", () => {
  const zone = process.env.TZ;
  try {
    const cases = [
      { tz: "UTC", iso: "2027-01-02T23:41:07Z", want: "2027-01-02 23:41" },
      { tz: "Asia/Tokyo", iso: "2027-01-02T23:41:07Z", want: "2027-01-03 08:41" },  // the next day there
      { tz: "America/New_York", iso: "2027-07-01T03:05:00Z", want: "2027-06-30 23:05" },  // summer time
      { tz: "UTC", iso: "not a time", want: "not a time" },
    ];
    for (const { tz, iso, want } of cases) {
      process.env.TZ = tz;
      assert.equal(text.localTime(iso), want, tz + " " + iso);
    }
    process.env.TZ = "UTC";
    assert.equal(text.entryMeta(entry(3, "x")), "2027-01-02 23:41 · quavsongs set · ana");
    assert.equal(text.entryMeta(entry(3, "x", { user: "", undone: true })), "2027-01-02 23:41 · quavsongs set · undone");
    assert.equal(text.entryLine(entry(12, "deleted song 6 \"Morning Tram\"")), "12: deleted song 6 \"Morning Tram\"");
  } finally {
    if (zone === undefined) delete process.env.TZ;
    else process.env.TZ = zone;
  }
});

test("what came after a change names the later ones, newest first, and only those", () => {
  const listed = [
    entry(9, "undid 8: set song 2: title \"A\" -> \"B\"", { by: "web undo" }),
    entry(8, "set song 2: title \"A\" -> \"B\""),
    entry(7, "deleted song 5 \"Gone\"", { by: "web DELETE" }),
    entry(6, "older"),
  ];
  const cases = [
    { id: 8, want: "Not undone: a change came after it: 9: undid 8: set song 2: title \"A\" -> \"B\" (web undo)." },
    { id: 7, want: "Not undone: changes came after it: 9: undid 8: set song 2: title \"A\" -> \"B\" (web undo); "
      + "8: set song 2: title \"A\" -> \"B\" (quavsongs set)." },
    { id: 3, want: /^Not undone: changes came after it: 9: .*; 8: .*; 7: deleted song 5 "Gone" \(web DELETE\) and 1 more\.$/ },
    // The latest is the change itself: the file was changed by something that keeps no history.
    { id: 9, want: "Not undone: SONGS.DAT was changed since, by a program that keeps no history." },
  ];
  for (const { id, want } of cases) {
    const said = text.cameAfterText(listed, id);
    if (want instanceof RegExp) assert.match(said, want, String(id));
    else assert.equal(said, want, String(id));
  }
});

test("a notice's Undo takes back the write its answer names, by the tag that write left", () => {
  const cases = [
    { answer: { deleted: 3, count: 9, file: "0123456789abcdef", entry: 14 }, want: { tag: "0123456789abcdef", id: 14 } },
    { answer: { number: 2, title: "T", tag: "fedcba9876543210", file: "00000000000000aa", entry: 1 }, want: { tag: "00000000000000aa", id: 1 } },
    // No history kept: nothing to take back, so no Undo.
    { answer: { imported: 1, count: 1, file: "0123456789abcdef", entry: null }, want: null },
    { answer: { number: 2, title: "T", tag: "fedcba9876543210" }, want: null },
    { answer: null, want: null },
  ];
  for (const { answer, want } of cases) assert.deepEqual(text.undoOfWrite(answer), want, JSON.stringify(answer));
});

test("each song a change touched has its heading and both sides, none where it is not", () => {
  const song = (number, title) => ({ number, level: 2, title, clue: "c", lyrics: "l", tag: "0123456789abcdef" });
  const cases = [
    { song: { kind: "changed", before: song(12, "Rain Dogs"), after: song(12, "Rain Dog") }, heading: "Changed song 12", sides: [4, 4] },
    { song: { kind: "deleted", before: song(6, "Morning Tram"), after: null }, heading: "Deleted song 6", sides: [4, 0] },
    { song: { kind: "added", before: null, after: song(40, "New") }, heading: "Added song 40", sides: [0, 4] },
    { song: { kind: "moved", before: song(3, "M"), after: song(9, "M") }, heading: "Moved from 3 to 9", sides: [4, 4] },
  ];
  for (const { song: given, heading, sides } of cases) {
    const shown = text.songChange(given);
    assert.equal(shown.heading, heading);
    assert.deepEqual([shown.before.length, shown.after.length], sides, heading);
  }
  assert.deepEqual(text.songChange(cases[0].song).before,
    [["Level", "2"], ["Title", "Rain Dogs"], ["Clue", "c"], ["Lyrics", "l"]]);
  assert.deepEqual(text.songChange(cases[0].song).after[1], ["Title", "Rain Dog"]);
});

test("Ctrl+Z undoes and Ctrl+Shift+Z redoes, except where a person types", () => {
  const at = (tagName, type, isContentEditable = false) => ({ tagName, type, isContentEditable });
  const grid = at("DIV");
  const cases = [
    { event: { key: "z", ctrlKey: true, target: grid }, want: "undo" },
    { event: { key: "Z", ctrlKey: true, shiftKey: true, target: grid }, want: "redo" },
    { event: { key: "z", metaKey: true, target: at("BUTTON") }, want: "undo" },
    { event: { key: "z", ctrlKey: true, target: at("INPUT", "checkbox") }, want: "undo" },
    { event: { key: "z", target: grid }, want: null },
    { event: { key: "z", ctrlKey: true, altKey: true, target: grid }, want: null },
    { event: { key: "y", ctrlKey: true, target: grid }, want: null },
    { event: { key: "z", ctrlKey: true, target: at("INPUT", "search") }, want: null },
    { event: { key: "z", ctrlKey: true, target: at("INPUT", "number") }, want: null },
    { event: { key: "z", ctrlKey: true, target: at("INPUT", "") }, want: null },
    { event: { key: "Z", ctrlKey: true, shiftKey: true, target: at("TEXTAREA") }, want: null },
    { event: { key: "z", ctrlKey: true, target: at("SELECT") }, want: null },
    { event: { key: "z", ctrlKey: true, target: at("DIV", undefined, true) }, want: null },
  ];
  for (const { event, want } of cases) assert.equal(keys.undoKey(event), want, JSON.stringify(event));
});
