// The import's words: how a file is read by its name, the question before a
// replace, the result, and each problem the server found as a line a person
// can act on in this page (where, what, and what to change here).

// jsonl for .jsonl, .ndjson and .json (one JSON array), csv for the rest,
// as the command line decides.
export function formatOf(fileName) {
  return /\.(jsonl|ndjson|json)$/i.test(fileName) ? "jsonl" : "csv";
}

export function replaceQuestion(count, fileName) {
  const songs = count === 1 ? "the 1 song" : "all " + count + " songs";
  return "Replace " + songs + " of SONGS.DAT by the songs of " + fileName + "? The old file is kept as SONGS.BAK.";
}

const songs = (n) => (n === 1 ? "1 song" : n + " songs");

// What the page says after an import that was stored (200).
export function importedText(body, mode, fileName) {
  const now = "SONGS.DAT now holds " + songs(body.count) + ".";
  if (mode !== "replace") return "Added " + songs(body.imported) + " from " + fileName + ". " + now;
  const replaced = Number.isInteger(body.replaced) ? songs(body.replaced) : "the songs";
  const backup = body.backup === false ? "" : " The old file is kept as SONGS.BAK.";
  return "Replaced " + replaced + " by the " + songs(body.imported) + " of " + fileName + ". " + now + backup;
}

// What to change, in this page or in the file, for each kind of problem the
// server names (its "code").
const advice = {
  form: () => "check that the first row names the columns (title, level, clue, lyrics) and that “CSV fields split by” is what the file uses",
  unknown_column: () => "songs have only title, level, clue and lyrics: import again leaving it out, or rename it in the file",
  field: (problem, names) => (problem.field === "level"
    ? "use 1 to 5 or a level name: " + names.join(", ") : "change it in the file"),
  not_utf8: () => "choose the encoding the file was saved in under “The file's characters”",
  no_cp437_form: () => "tick “store a plain look-alike” to store one in its place, or change it in the file",
  too_many_songs: (problem, names, maxSongs) => "SONGS.DAT holds at most " + maxSongs + " songs: import fewer, or in place of all songs",
  no_songs: () => "choose a file that holds songs",
};

// The text of the button that imports again leaving out the columns no song
// has (their names as the server gave them).
export function ignoreText(columns) {
  const named = columns.map((name) => "“" + name + "”").join(", ");
  return (columns.length === 1 ? "Import again leaving out the column " : "Import again leaving out the columns ") + named;
}

// One problem as a line: {line, field, message, code} from the server, or,
// from a server that sent only its command line's lines, that text without
// the program's name and the standard input's.
export function problemLine(problem, levelNames, maxSongs) {
  if (typeof problem === "string") {
    return problem.replace(/^quavsongs: \(standard input\):(\d+): /, "Line $1: ").replace(/^quavsongs: (\(standard input\): )?/, "");
  }
  // The message names its field first, as a rule; else the line names it.
  const field = problem.field && !problem.message.startsWith(problem.field) ? problem.field : "";
  const where = [problem.line ? "Line " + problem.line : "", field].filter(Boolean).join(", ");
  let text = (where ? where + ": " : "") + problem.message;
  const hint = advice[problem.code];
  if (hint) text += " (" + hint(problem, levelNames, maxSongs) + ")";
  return text;
}
