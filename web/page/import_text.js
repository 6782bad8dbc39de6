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

// What to change in this page for each kind of problem the server names.
const advice = {
  "not-cp437": "tick “store a plain look-alike” to store one in its place, or change it in the file",
  "invalid-encoding": "choose the encoding the file was saved in under “The file's characters”",
  "delimiter": "choose what the CSV fields are split by",
  "too-long": "shorten it in the file",
  "level": (names) => "use 1 to 5 or a level name (" + names.join(", ") + ")",
  "no-title": "give every song a title in the file",
  "unknown-column": "rename or remove that column in the file",
  "empty": "choose a file that holds songs",
};

// One problem as a line: {line, field, message, code} from the server, or,
// from a server that sent only its command line's lines, that text without
// the program's name and the standard input's.
export function problemLine(problem, levelNames) {
  if (typeof problem === "string") {
    return problem.replace(/^quavsongs: \(standard input\):(\d+): /, "Line $1: ").replace(/^quavsongs: (\(standard input\): )?/, "");
  }
  const where = [problem.line ? "Line " + problem.line : "", problem.field || ""].filter(Boolean).join(", ");
  let text = (where ? where + ": " : "") + problem.message;
  const hint = advice[problem.code];
  if (hint) text += " (" + (typeof hint === "function" ? hint(levelNames) : hint) + ")";
  return text;
}
