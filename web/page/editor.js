// Editing one song in place: live counters and a clear message for what
// the file cannot hold before anything is sent; save, cancel (Escape),
// delete with a confirmation, moves; and the conflict flow when the song
// changed elsewhere since it was opened (412): what the user typed is kept
// beside the song as stored now, and the user picks one.

import { api, problemOf } from "/api.js";
import { capacities, checkText, describeBad } from "/song_text.js";

const fields = ["title", "clue", "lyrics"];
const $ = (id) => document.getElementById(id);

export class SongEditor {
  constructor(app) {
    this.app = app;
    this.panel = $("editor");
    this.form = $("song-form");
    this.number = 0;   // 0: a new song
    this.tag = "";
    this.original = null;
    this.stored = null;  // the song as stored now, during a conflict
    for (const field of fields) $("edit-" + field).addEventListener("input", () => this.check());
    $("edit-level").addEventListener("change", () => this.check());
    this.form.addEventListener("submit", (event) => {
      event.preventDefault();
      this.save();
    });
    $("cancel").addEventListener("click", () => this.close());
    this.panel.addEventListener("keydown", (event) => {
      if (event.key === "Escape") {
        event.preventDefault();
        this.close();
      }
    });
    $("delete").addEventListener("click", () => this.askDelete());
    $("confirm-yes").addEventListener("click", () => this.remove());
    $("confirm-no").addEventListener("click", () => $("confirm-delete").close());
    $("move-up").addEventListener("click", () => this.moveTo(this.number - 1));
    $("move-down").addEventListener("click", () => this.moveTo(this.number + 1));
    $("move-go").addEventListener("click", () => this.moveTo(Number($("move-to").value)));
    $("keep-mine").addEventListener("click", () => this.keepMine());
    $("take-stored").addEventListener("click", () => this.takeStored());
  }

  isOpen() {
    return !this.panel.hidden;
  }

  values() {
    return { level: Number($("edit-level").value), title: $("edit-title").value, clue: $("edit-clue").value, lyrics: $("edit-lyrics").value };
  }

  isDirty() {
    if (!this.isOpen()) return false;
    const now = this.values(), was = this.original;
    return !was || now.level !== was.level || fields.some((f) => now[f] !== was[f]);
  }

  fill(song) {
    $("edit-level").value = String(song.level >= 1 && song.level <= 5 ? song.level : 1);
    for (const field of fields) $("edit-" + field).value = song[field];
    this.check();
  }

  open(song) {
    this.number = song ? song.number : 0;
    this.tag = song ? song.tag : "";
    this.original = song ? { level: song.level, title: song.title, clue: song.clue, lyrics: song.lyrics } : null;
    $("editor-heading").textContent = song ? "Song " + song.number : "New song";
    $("song-moves").hidden = !song;
    $("move-to").value = song ? String(song.number) : "";
    $("move-to").max = String(this.app.count());
    this.hideConflict();
    $("problem-save").textContent = "";
    this.fill(song || { level: 1, title: "", clue: "", lyrics: "" });
    this.panel.hidden = false;
    this.app.grid.setEditing(this.number);
    $("edit-title").focus();
  }

  close() {
    this.panel.hidden = true;
    this.app.grid.setEditing(0);
    this.app.grid.root.focus();
  }

  // Counters and problems; Save only when the song can be stored.
  check() {
    let ok = true;
    for (const field of fields) {
      const result = checkText(field, $("edit-" + field).value);
      const counter = $("count-" + field);
      counter.textContent = result.count + " / " + capacities[field];
      counter.classList.toggle("over", result.over);
      const problems = [];
      if (result.over) problems.push(result.count + " characters, at most " + capacities[field]);
      if (result.bad.length > 0) problems.push(describeBad(result.bad));
      if (field === "title" && result.count === 0) problems.push("A song needs a title");
      $("problem-" + field).textContent = problems.join(". ");
      $("edit-" + field).setAttribute("aria-invalid", String(problems.length > 0));
      ok = ok && problems.length === 0;
    }
    $("save").disabled = !ok;
    return ok;
  }

  async save() {
    if (!this.check()) return;
    const song = this.values();
    const reply = this.number === 0 ? await api.add(song) : await api.save(this.number, this.tag, song);
    if (reply.status === 200 || reply.status === 201) {
      this.close();
      await this.app.reload(reply.body.number);
      this.app.notify((this.number === 0 ? "Added song " : "Saved song ") + reply.body.number);
    } else if (reply.status === 412 && reply.body) {
      this.showConflict(song, reply.body.current);
    } else if (reply.status === 422 && reply.body && reply.body.errors) {
      for (const error of reply.body.errors) {
        const where = $("problem-" + error.field) || $("problem-save");
        where.textContent = error.message;
      }
    } else {
      $("problem-save").textContent = problemOf(reply);
    }
  }

  showConflict(mine, stored) {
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
    list($("conflict-mine"), mine);
    list($("conflict-stored"), stored);
    $("take-stored").disabled = !stored;
    $("keep-mine").textContent = stored ? "Keep mine" : "Add mine as a new song";
    $("conflict").hidden = false;
    $("keep-mine").focus();
  }

  hideConflict() {
    $("conflict").hidden = true;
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
    this.open(stored);
  }

  askDelete() {
    const title = $("edit-title").value;
    $("confirm-text").textContent = "Delete song " + this.number + ", “" + title + "”? The songs after it move up by one.";
    $("confirm-delete").showModal();
    $("confirm-no").focus();
  }

  async remove() {
    $("confirm-delete").close();
    const reply = await api.remove(this.number, this.tag);
    if (reply.status === 200) {
      const number = this.number;
      this.close();
      await this.app.reload(Math.min(number, reply.body.count));
      this.app.notify("Deleted song " + number);
    } else {
      $("problem-save").textContent = reply.status === 412
        ? "This song was changed elsewhere; it was not deleted. Cancel and open it again." : problemOf(reply);
    }
  }

  async moveTo(to) {
    if (!Number.isInteger(to) || to < 1 || to > this.app.count() || to === this.number) return;
    const reply = await api.move(this.number, this.tag, to);
    if (reply.status === 200) {
      await this.app.reload(reply.body.number);
      this.open(reply.body);
      this.app.notify("Moved to number " + reply.body.number);
    } else {
      $("problem-save").textContent = reply.status === 412
        ? "This song was changed elsewhere; it was not moved. Cancel and open it again." : problemOf(reply);
    }
  }
}
