// The import panel: the file, how its songs go in (after the songs there or
// in place of them, which asks first with the counts), how it is read (its
// encoding, the CSV delimiter, look-alikes for what the song file cannot
// hold). The file's bytes go to the server as they are. Columns no song has
// are refused, and can then be left out with one click. It tells the page
// with a "songs-imported" event on its root (detail: {message, undo}) once
// the file holds the songs, `undo` naming the import for a notice's Undo.

import { problemOf } from "./api.js";
import { undoOfWrite } from "./history_text.js";
import { formatOf, ignoreText, importedText, problemLine, replaceQuestion } from "./import_text.js";

export class ImportPanel {
  // elements: {root, file, modes (the radio buttons), encoding, delimiter,
  // lossy, button, result, problems, ignore (the button that leaves unknown
  // columns out)}; services: {api, confirmation, songCount, fileTag,
  // levelNames, maxSongs}.
  constructor(elements, services) {
    this.e = elements;
    this.s = services;
    this.ignored = [];  // the unknown columns the last refusal named
    elements.button.addEventListener("click", () => this.run());
    elements.ignore.addEventListener("click", () => this.run(this.ignored));
    elements.file.addEventListener("change", () => this.showChoices());
    this.showChoices();
  }

  // The delimiter is a CSV choice only.
  showChoices() {
    const file = this.e.file.files[0];
    this.e.delimiter.disabled = Boolean(file) && formatOf(file.name) !== "csv";
  }

  options(file) {
    const e = this.e;
    return {
      mode: e.modes.find((radio) => radio.checked).value,
      format: formatOf(file.name),
      encoding: e.encoding.value,
      delimiter: e.delimiter.value,
      lossy: e.lossy.checked,
    };
  }

  say(text, problems = [], unknownColumns = []) {
    this.ignored = unknownColumns;
    this.e.ignore.hidden = unknownColumns.length === 0;
    this.e.ignore.textContent = unknownColumns.length ? ignoreText(unknownColumns) : "";
    this.e.result.textContent = text;
    this.e.problems.replaceChildren(...problems.map((line) => {
      const item = document.createElement("li");
      item.textContent = line;
      return item;
    }));
  }

  async run(ignore = []) {
    const file = this.e.file.files[0];
    if (!file) {
      this.say("Choose a file first.");
      return;
    }
    const options = { ...this.options(file), ignore };
    // A replace of no songs loses none, and asks nothing.
    const count = this.s.songCount();
    if (options.mode === "replace" && count > 0 && !(await this.s.confirmation.ask(replaceQuestion(count, file.name), "Replace them", "Keep them"))) {
      this.say("Nothing was imported.");
      return;
    }
    this.say("Importing " + file.name + "…");
    const reply = await this.s.api.importFile(options, file, this.s.fileTag());
    if (reply.status === 200) {
      const message = importedText(reply.body, options.mode, file.name);
      this.say(message);
      this.e.root.dispatchEvent(new CustomEvent("songs-imported", { detail: { message, undo: undoOfWrite(reply.body) } }));
    } else if (reply.status === 422 && reply.body && Array.isArray(reply.body.problems)) {
      const problems = reply.body.problems;
      const unknown = problems.filter((problem) => problem.code === "unknown_column" && problem.column).map((problem) => problem.column);
      this.say("Nothing was imported. Correct these and import again:",
        problems.map((problem) => problemLine(problem, this.s.levelNames, this.s.maxSongs)),
        unknown.length ? [...new Set([...ignore, ...unknown])] : []);
    } else if (reply.status === 412) {
      this.say("Nothing was imported: SONGS.DAT was changed elsewhere since the page read it. Reload the songs and import again.");
    } else {
      this.say("Nothing was imported: " + problemOf(reply));
    }
  }
}
