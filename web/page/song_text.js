// What the song file can hold, from the server's own tables (code-page.js,
// song-rules.js): code page 437 characters, and at most as many in a title,
// a clue or the lyrics as the record has room for. Checked as the user
// types, before anything is sent. Also the orders the list searches and
// sorts texts in.

import { storable, titleOrder } from "./code-page.js";
import { capacities } from "./song-rules.js";

const extra = new Set(Array.from(storable));

function holdable(ch) {
  return ch.codePointAt(0) < 0x80 || extra.has(ch);
}

// {count, capacity, over, bad}: characters, the field's capacity, whether
// over it, and the characters the file cannot hold (each once, in order).
export function checkText(field, text) {
  const chars = Array.from(text);
  const bad = [];
  for (const ch of chars) {
    if (!holdable(ch) && !bad.includes(ch)) bad.push(ch);
  }
  return { count: chars.length, capacity: capacities[field], over: chars.length > capacities[field], bad };
}

export function describeBad(bad) {
  const named = bad.map((ch) => "“" + ch + "” (U+" + ch.codePointAt(0).toString(16).toUpperCase().padStart(4, "0") + ")");
  return (bad.length === 1 ? "The song file cannot hold " : "The song file cannot hold these: ") + named.join(", ");
}

// The problems a field's text has, in the words the editor shows; none when
// the song file can store it.
export function textProblems(field, text) {
  const result = checkText(field, text);
  const problems = [];
  if (result.over) problems.push(result.count + " characters, at most " + result.capacity);
  if (result.bad.length > 0) problems.push(describeBad(result.bad));
  if (field === "title" && result.count === 0) problems.push("A song needs a title");
  return problems;
}

// Lower case for searching: CP437's accented capitals have small forms,
// and toLowerCase knows them.
export function folded(text) {
  return text.toLowerCase();
}

// The letters without their accents (é, è, ê to e), for a search typed
// without any, which finds the accented letters too, as the server's search
// does; every accented letter of CP437 is a letter and its mark in NFD.
export function unaccented(text) {
  return text.normalize("NFD").replace(/[\u0300-\u036f]/g, "");
}

// A title's place in quavedit's alphabetical list: one UTF-16 unit a
// character, its rank in titleOrder, so comparing two keys as strings
// compares the titles as quavedit does (a shorter title first where one
// begins the other). A character no title can hold goes after all others.
const ranks = new Map(Array.from(titleOrder, (ch, rank) => [ch, rank]));
export function titleKey(title) {
  let key = "";
  for (const ch of title) {
    const rank = ranks.get(ch);
    key += String.fromCharCode(rank === undefined ? 0x100 : rank);
  }
  return key;
}
