// Editing one song in place: live counters and a clear message for what
// the file cannot hold before anything is sent; save, cancel (Escape, which
// asks before dropping what was typed), delete with a confirmation, moves;
// and the conflict flow when the song changed elsewhere since it was opened
// (412): what the user typed is kept beside the song as stored now, and the
// user picks one. It tells the page what happened with events on its panel:
// "editor-open" (detail: the song's number, 0 for a new one),
// "editor-close", and "song-changed" (detail: {select, message, undo}) once
// the file holds a change, `undo` naming it for a notice's Undo.

import { problemOf } from "./api.js";
import { undoOfWrite } from "./history_text.js";
import { checkText, textProblems } from "./song_text.js";

const fields = ["title", "clue", "lyrics"];

export class SongEditor {
  // elements: the panel's parts, by the names used below; services: {api,
  // confirmation, songCount, levelNames}.
  constructor(elements, services) {
    this.e = elements;
    this.api = services.api;
    this.confirmation = services.confirmation;
    this.songCount = services.songCount;
    this.number = 0;  // 0: a new song
    this.tag = "";
    this.original = null;
    this.stored = null;  // the song as stored now, during a conflict
    const e = elements;
    services.levelNames.forEach((name, i) => e.level.append(new Option(i + 1 + " " + name, String(i + 1))));
    for (const field of fields) e[field].addEventListener("input", () => this.check());
    e.level.addEventListener("change", () => this.check());
    e.form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.save();
    });
    e.cancel.addEventListener("click", () => this.requestClose());
    e.panel.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        this.requestClose();
      }
    });
    e.delete.addEventListener("click", () => this.askDelete());
    e.moveUp.addEventListener("click", () => this.moveTo(this.number - 1));
    e.moveDown.addEventListener("click", () => this.moveTo(this.number + 1));
    e.moveGo.addEventListener("click", () => this.moveTo(Number(e.moveTo.value)));
    e.keepMine.addEventListener("click", () => this.keepMine());
    e.takeStored.addEventListener("click", () => this.takeStored());
  }

  tell(name, detail) {
    this.e.panel.dispatchEvent(new CustomEvent(name, { detail }));
  }

  isOpen() {
    return !this.e.panel.hidden;
  }

  values() {
    const e = this.e;
    return { level: Number(e.level.value), title: e.title.value, clue: e.clue.value, lyrics: e.lyrics.value };
  }

  isDirty() {
    if (!this.isOpen()) return false;
    const now = this.values(), was = this.original;
    if (!was) return fields.some((f) => now[f] !== "");
    return now.level !== was.level || fields.some((f) => now[f] !== was[f]);
  }

  // Whether what was typed may go: nothing was typed, or the user says so.
  async mayDrop() {
    if (!this.isDirty()) return true;
    const what = this.number === 0 ? "the new song" : "song " + this.number;
    return this.confirmation.ask("Drop what you typed in " + what + "?", "Drop it", "Keep editing");
  }

  // Opens `song` (null for a new one) once what was typed may go.
  async open(song) {
    if (!(await this.mayDrop())) return false;
    this.show(song);
    return true;
  }

  show(song) {
    const e = this.e;
    this.number = song ? song.number : 0;
    this.tag = song ? song.tag : "";
    this.original = song ? { level: song.level, title: song.title, clue: song.clue, lyrics: song.lyrics } : null;
    e.heading.textContent = song ? "Song " + song.number : "New song";
    e.moves.hidden = !song;
    e.moveTo.value = song ? String(song.number) : "";
    e.moveTo.max = String(this.songCount());
    this.hideConflict();
    e.problemSave.textContent = "";
    this.fill(song || { level: 1, title: "", clue: "", lyrics: "" });
    e.panel.hidden = false;
    this.tell("editor-open", this.number);
    e.title.focus();
  }

  fill(song) {
    this.e.level.value = String(song.level >= 1 && song.level <= 5 ? song.level : 1);
    for (const field of fields) this.e[field].value = song[field];
    this.check();
  }

  async requestClose() {
    if (await this.mayDrop()) this.close();
  }

  close() {
    this.e.panel.hidden = true;
    this.tell("editor-close");
  }

  // Counters and problems; Save refuses until the song can be stored. It
  // stays focusable (aria-disabled), so a click on it keeps the focus there.
  check() {
    let ok = true;
    for (const field of fields) {
      const text = this.e[field].value;
      const result = checkText(field, text);
      const counter = this.e.counters[field];
      counter.textContent = result.count + " / " + result.capacity;
      counter.classList.toggle("over", result.over);
      const problems = textProblems(field, text);
      this.e.problems[field].textContent = problems.join(". ");
      this.e[field].setAttribute("aria-invalid", String(problems.length > 0));
      ok = ok && problems.length === 0;
    }
    this.e.save.setAttribute("aria-disabled", String(!ok));
    if (ok && this.e.problemSave.dataset.fromCheck) {
      this.e.problemSave.textContent = "";
      delete this.e.problemSave.dataset.fromCheck;
    }
    return ok;
  }

  async save() {
    const e = this.e;
    if (!this.check()) {
      e.problemSave.textContent = "Not saved: first correct what is marked above.";
      e.problemSave.dataset.fromCheck = "true";
      return;
    }
    const song = this.values();
    const added = this.number === 0;
    const reply = added ? await this.api.add(song) : await this.api.save(this.number, this.tag, song);
    if (reply.status === 200 || reply.status === 201) {
      this.close();
      this.tell("song-changed", { select: reply.body.number, message: (added ? "Added song " : "Saved song ") + reply.body.number, undo: undoOfWrite(reply.body) });
    } else if (reply.status === 412 && reply.body) {
      this.showConflict(song, reply.body.current);
    } else if (reply.status === 422 && reply.body && reply.body.errors) {
      for (const error of reply.body.errors) {
        const where = e.problems[error.field] || e.problemSave;
        where.textContent = error.message;
      }
    } else {
      e.problemSave.textContent = problemOf(reply);
    }
  }

  showConflict(mine, stored) {
    const e = this.e;
    this.stored = stored;
    const list = (target, song) => {
      target.replaceChildren();
      if (!song) {
        const gone = document.createElement("dd");
        gone.textContent = "(deleted or moved away)";
        target.append(gone);
        return;
      }
      for (const [label, value] of [["Level", String(song.level)], ["Title", song.title], ["Clue", song.clue], ["Lyrics", song.lyrics]]) {
        const term = document.createElement("dt");
        term.textContent = label;
        const text = document.createElement("dd");
        text.textContent = value;
        target.append(term, text);
      }
    };
    list(e.conflictMine, mine);
    list(e.conflictStored, stored);
    e.takeStored.disabled = !stored;
    e.keepMine.textContent = stored ? "Keep mine" : "Add mine as a new song";
    e.conflict.hidden = false;
    e.keepMine.focus();
  }

  hideConflict() {
    this.e.conflict.hidden = true;
    this.stored = null;
  }

  // Saves what was typed over the stored song (or as a new one if it is gone).
  async keepMine() {
    if (this.stored) {
      this.tag = this.stored.tag;
    } else {
      this.number = 0;
    }
    this.hideConflict();
    await this.save();
  }

  takeStored() {
    const stored = this.stored;
    this.hideConflict();
    this.show(stored);
  }

  async askDelete() {
    if (this.number === 0) return;  // a new song is not in the file yet
    const question = "Delete song " + this.number + ", “" + this.e.title.value + "”? The songs after it move up by one.";
    if (!(await this.confirmation.ask(question, "Delete", "Keep it"))) return;
    const number = this.number;
    const reply = await this.api.remove(number, this.tag);
    if (reply.status === 200) {
      this.close();
      this.tell("song-changed", { select: Math.min(number, reply.body.count), message: "Deleted song " + number, undo: undoOfWrite(reply.body) });
    } else {
      this.e.problemSave.textContent = reply.status === 412
        ? "This song was changed elsewhere; it was not deleted. Cancel and open it again." : problemOf(reply);
    }
  }

  async moveTo(to) {
    if (this.number === 0) return;
    if (!Number.isInteger(to) || to < 1 || to > this.songCount() || to === this.number) return;
    const reply = await this.api.move(this.number, this.tag, to);
    if (reply.status === 200) {
      this.show(reply.body);
      this.tell("song-changed", { select: reply.body.number, message: "Moved to number " + reply.body.number, undo: undoOfWrite(reply.body) });
    } else {
      this.e.problemSave.textContent = reply.status === 412
        ? "This song was changed elsewhere; it was not moved. Cancel and open it again." : problemOf(reply);
    }
  }
}
