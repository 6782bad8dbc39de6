// Which songs the list shows, in which order, and which rows are drawn.

import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_modules.mjs";

const list = await pageModule("song_list.js");

function songs() {
  const made = [
    { number: 1, level: 2, title: "banana", clue: "yellow", lyrics: "peel" },
    { number: 2, level: 1, title: "Apple", clue: "red", lyrics: "core" },
    { number: 3, level: 2, title: "apple", clue: "green", lyrics: "Banana split" },
    { number: 4, level: 5, title: "Cherry", clue: "", lyrics: "" },
    { number: 5, level: 1, title: "Apple", clue: "again", lyrics: "" },
    { number: 6, level: 3, title: "Café Crème", clue: "", lyrics: "" },
    { number: 7, level: 3, title: "Cafe Plain", clue: "", lyrics: "" },
  ];
  list.prepareSearch(made);
  list.prepareTitles(made);
  return made;
}
const numbers = (shown) => shown.map((song) => song.number);

test("a search and a level show exactly the songs that hold the text and have the level", () => {
  const cases = [
    { query: "", level: "", want: [1, 2, 3, 4, 5, 6, 7] },
    // Without accents a search finds the accented letters too, not the other way round.
    { query: "cafe", level: "", want: [6, 7] },
    { query: "café", level: "", want: [6] },
    { query: "creme", level: "3", want: [6] },
    { query: "banana", level: "", want: [1, 3] },      // title or lyrics, any case
    { query: "banana", level: "2", want: [1, 3] },
    { query: "banana", level: "1", want: [] },
    { query: "", level: "1", want: [2, 5] },
    { query: "red", level: "", want: [2] },            // the clue
    { query: "apple\nred", level: "", want: [2] },     // the texts are not run together
    { query: "zzz", level: "", want: [] },
  ];
  for (const c of cases) {
    assert.deepEqual(numbers(list.filterSongs(songs(), c.query, c.level)), c.want, JSON.stringify(c));
  }
});

test("every order goes both ways, and equal songs keep file order either way", () => {
  const cases = [
    { key: "number", direction: "ascending", want: [1, 2, 3, 4, 5, 6, 7] },
    { key: "number", direction: "descending", want: [7, 6, 5, 4, 3, 2, 1] },
    { key: "level", direction: "ascending", want: [2, 5, 1, 3, 6, 7, 4] },
    { key: "level", direction: "descending", want: [4, 6, 7, 1, 3, 2, 5] },
    // Capitals before small letters, as the stored bytes order them; é
    // (0x82) after every ASCII letter.
    { key: "title", direction: "ascending", want: [2, 5, 7, 6, 4, 3, 1] },
    { key: "title", direction: "descending", want: [1, 3, 4, 6, 7, 2, 5] },
  ];
  for (const c of cases) {
    assert.deepEqual(numbers(list.sortSongs(songs(), c.key, c.direction)), c.want, JSON.stringify(c));
  }
});

test("a sorted view is a new array: the file's order is never changed under the list", () => {
  const all = songs();
  list.sortSongs(all, "number", "descending");
  list.sortSongs(all, "title", "ascending");
  assert.deepEqual(numbers(all), [1, 2, 3, 4, 5, 6, 7]);
});

test("clicking a header starts its order ascending and turns it round the next time", () => {
  let sort = { key: "number", direction: "ascending" };
  const seen = [];
  for (const key of ["number", "title", "title", "title", "level"]) {
    sort = list.nextSort(sort, key);
    seen.push(sort.key + " " + sort.direction);
  }
  assert.deepEqual(seen, ["number descending", "title ascending", "title descending", "title ascending", "level ascending"]);
});

test("the rows drawn cover the view and never run past the songs shown", () => {
  const cases = [
    // top, height, row, count, spare -> first, last
    { at: [0, 280, 28, 32767, 6], want: { first: 0, last: 16 } },
    { at: [2800, 280, 28, 32767, 6], want: { first: 94, last: 116 } },
    // Scrolled far down, then a search leaves 2 songs: both, once each.
    { at: [900000, 280, 28, 2, 6], want: { first: 2, last: 2 } },
    { at: [0, 280, 28, 2, 6], want: { first: 0, last: 2 } },
    { at: [0, 280, 28, 0, 6], want: { first: 0, last: 0 } },
    { at: [28 * 32767, 280, 28, 32767, 6], want: { first: 32761, last: 32767 } },
  ];
  for (const c of cases) assert.deepEqual(list.rowsInView(...c.at), c.want, JSON.stringify(c.at));
});

test("the summary lines count songs in words", () => {
  assert.deepEqual([0, 1, 2, 32767].map(list.songsText), ["0 songs", "1 song", "2 songs", "32767 songs"]);
  assert.deepEqual([[5, 5], [1, 5], [0, 5], [2, 5]].map(([shown, count]) => list.shownText(shown, count)),
    ["", "1 shown", "0 shown", "2 shown"]);
});
