// The list's logic, apart from the page: which songs a search and a level
// show, in which order, and which of them are in view at a scroll position.

import { folded, titleKey, unaccented } from "./song_text.js";

// The text a search reads and the key the title order reads, made once a
// list and only when first needed, as most views need neither.
export function prepareSearch(songs) {
  for (const song of songs) {
    song.hay = folded(song.title + "\n" + song.clue + "\n" + song.lyrics);
    // The same string where there is no accent to take off, as in most songs.
    song.plainHay = unaccented(song.hay);
  }
}

export function prepareTitles(songs) {
  for (const song of songs) song.titleKey = titleKey(song.title);
}

// The songs that hold `query` (already folded) in a text and have `level`
// ("" for any), in file order. A query without accents finds the accented
// letters too, as the server's search does: "cafe" finds "Café", "café"
// does not find "Cafe".
export function filterSongs(songs, query, level) {
  if (!query && !level) return songs;
  const plain = unaccented(query) === query;
  return songs.filter((song) => (!level || String(song.level) === level) && (!query || (plain ? song.plainHay : song.hay).includes(query)));
}

const byNumber = (a, b) => a.number - b.number;
const keys = {
  number: () => 0,
  level: (a, b) => a.level - b.level,
  title: (a, b) => (a.titleKey < b.titleKey ? -1 : a.titleKey > b.titleKey ? 1 : 0),
};
export const sortKeys = Object.keys(keys);

// `songs` in the order of `key`, "ascending" or "descending"; songs equal in
// that key stay in file order either way.
export function sortSongs(songs, key, direction) {
  const sign = direction === "descending" ? -1 : 1;
  if (key === "number") return sign > 0 ? songs : songs.slice().reverse();
  const compare = keys[key];
  return songs.slice().sort((a, b) => sign * compare(a, b) || byNumber(a, b));
}

// The next order when a column's header is clicked: a new column starts
// ascending, the same column turns round.
export function nextSort(current, key) {
  if (current.key !== key) return { key, direction: "ascending" };
  return { key, direction: current.direction === "ascending" ? "descending" : "ascending" };
}

// The indexes [first, last) of the rows to draw for a viewport scrolled to
// `top` and `height` pixels high, with `spare` rows either side.
export function rowsInView(top, height, rowHeight, count, spare) {
  const first = Math.max(0, Math.min(count, Math.floor(top / rowHeight) - spare));
  const last = Math.max(first, Math.min(count, Math.ceil((top + height) / rowHeight) + spare));
  return { first, last };
}

// What the line above the list says about how many songs it shows.
export function shownText(shown, count) {
  return shown === count ? "" : shown === 1 ? "1 shown" : shown + " shown";
}

export function songsText(count) {
  return count === 1 ? "1 song" : count + " songs";
}
