// What the song file can hold: code page 437 characters (the server's own
// table, from /code-page.js), at most 75 in a title and 160 in a clue or the
// lyrics. Checked as the user types, before anything is sent.

import { storable } from "/code-page.js";

const extra = new Set(Array.from(storable));
export const capacities = { title: 75, clue: 160, lyrics: 160 };

function holdable(ch) {
  return ch.codePointAt(0) < 0x80 || extra.has(ch);
}

// {count, over, bad}: characters, whether over the capacity, and the
// characters the file cannot hold (each once, in order).
export function checkText(field, text) {
  const chars = Array.from(text);
  const bad = [];
  for (const ch of chars) {
    if (!holdable(ch) && !bad.includes(ch)) bad.push(ch);
  }
  return { count: chars.length, over: chars.length > capacities[field], bad };
}

export function describeBad(bad) {
  const named = bad.map((ch) => "“" + ch + "” (U+" + ch.codePointAt(0).toString(16).toUpperCase().padStart(4, "0") + ")");
  return (bad.length === 1 ? "The song file cannot hold " : "The song file cannot hold these: ") + named.join(", ");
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
