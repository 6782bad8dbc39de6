// The history in the page's words: one change as a line, what came after a
// change the page wants to take back, and a song before and after.

const two = (n) => String(n).padStart(2, "0");

// "2027-01-02 10:31" in the reader's own time zone, from the ISO time the
// server gives in UTC.
export function localTime(iso) {
  const t = new Date(iso);
  if (Number.isNaN(t.getTime())) return iso;
  return t.getFullYear() + "-" + two(t.getMonth() + 1) + "-" + two(t.getDate()) + " " + two(t.getHours()) + ":" + two(t.getMinutes());
}

// Who and when, under the summary: "10:31 · web DELETE · ana".
export function entryMeta(entry) {
  return [localTime(entry.time), entry.by, entry.user].filter(Boolean).join(" · ") + (entry.undone ? " · undone" : "");
}

export function entryLine(entry) {
  return entry.id + ": " + entry.summary;
}

// What the page says when the change it wanted to take back is no longer
// the latest: the changes after it (`entries` newest first, as the server
// lists them), or the file's own words when the history names none.
export function cameAfterText(entries, id) {
  const later = entries.filter((entry) => !id || entry.id > id);
  if (later.length === 0) return "Not undone: SONGS.DAT was changed since, by a program that keeps no history.";
  const named = later.slice(0, 3).map((entry) => entryLine(entry) + " (" + entry.by + ")");
  const more = later.length > 3 ? " and " + (later.length - 3) + " more" : "";
  return "Not undone: " + (later.length === 1 ? "a change came after it: " : "changes came after it: ") + named.join("; ") + more + ".";
}

// What a notice's Undo takes back after a write of the page: the write's
// own history entry and the file's tag as it left it, both from its answer
// (so a change made elsewhere since is refused, not taken back in its
// place); null where no entry was recorded (no history kept).
export function undoOfWrite(answer) {
  if (!answer || !answer.entry || typeof answer.file !== "string") return null;
  return { tag: answer.file, id: answer.entry };
}

const kinds = { added: "Added", deleted: "Deleted", moved: "Moved", changed: "Changed" };

// One song a change touched: its heading and each side as [label, value]
// pairs (none for the side where it is not).
export function songChange(song) {
  const before = song.before, after = song.after;
  let heading = kinds[song.kind] || song.kind;
  if (song.kind === "moved" && before && after) heading += " from " + before.number + " to " + after.number;
  else heading += " song " + (after || before).number;
  const side = (s) => s ? [["Level", String(s.level)], ["Title", s.title], ["Clue", s.clue], ["Lyrics", s.lyrics]] : [];
  return { heading, before: side(before), after: side(after) };
}

export const offText = "This folder keeps no history of SONGS.DAT now, so changes cannot be taken back here. " +
  "quavsongs history --on starts one.";
