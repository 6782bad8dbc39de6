// The History panel: the latest changes from every front end with who made
// them and when, Undo and Redo, and one change opened in a dialog with each
// song it touched before and after. It tells the page with a
// "history-step" event on its root (detail: {message}) once an undo or redo
// changed the file.

import { problemOf } from "./api.js";
import { cameAfterText, entryLine, entryMeta, offText, songChange } from "./history_text.js";

const listed = 30;

export class HistoryPanel {
  // elements: {root, status, list, undo, redo, dialog, dialogHeading,
  // dialogSongs, dialogClose}; services: {api, fileTag}.
  constructor(elements, services) {
    this.e = elements;
    this.api = services.api;
    this.fileTag = services.fileTag;
    this.entries = [];
    this.recording = false;
    elements.undo.addEventListener("click", () => this.step(false));
    elements.redo.addEventListener("click", () => this.step(true));
    elements.dialogClose.addEventListener("click", () => elements.dialog.close());
  }

  // The list as the server has it now.
  async refresh() {
    let reply;
    try {
      reply = await this.api.history(listed);
    } catch {
      return;  // the list's poll says the server does not answer
    }
    if (reply.status !== 200 || !reply.body) return;
    this.entries = reply.body.changes;
    this.recording = reply.body.recording;
    this.draw();
  }

  draw() {
    const e = this.e;
    e.status.textContent = !this.recording ? offText : this.entries.length === 0 ? "No change recorded yet." : "";
    e.status.hidden = e.status.textContent === "";
    e.list.replaceChildren(...this.entries.map((entry) => {
      const item = document.createElement("li");
      const open = document.createElement("button");
      open.type = "button";
      open.className = "change" + (entry.undone ? " undone" : "");
      const summary = document.createElement("span");
      summary.textContent = entryLine(entry);
      const meta = document.createElement("small");
      meta.textContent = entryMeta(entry);
      open.append(summary, meta);
      open.addEventListener("click", () => this.open(entry));
      item.append(open);
      return item;
    }));
    const undoable = this.entries.some((entry) => !entry.undone);
    e.undo.disabled = !this.recording || !undoable;
    e.redo.disabled = !this.recording || !this.entries.some((entry) => entry.undone);
  }

  // Undo (or redo) of the latest change, the file being the one the page
  // shows (`tag`, by default the list's). `after`: the change the page means
  // to take back, to name what came after it when the file changed since.
  async step(redo, tag = this.fileTag(), after = 0) {
    let reply;
    try {
      reply = await (redo ? this.api.redo(tag) : this.api.undo(tag));
    } catch {
      return this.tell("The server does not answer: nothing was " + (redo ? "redone." : "undone."));
    }
    if (reply.status === 200) {
      const change = reply.body.change;
      await this.refresh();
      return this.tell(change ? change.summary.replace(/^./, (c) => c.toUpperCase()) : redo ? "Redone" : "Undone");
    }
    if (reply.status === 412) {
      await this.refresh();
      const message = after ? cameAfterText(this.entries, after)
        : "Not " + (redo ? "redone" : "undone") + ": SONGS.DAT was changed since the page read it. Reload the songs, then try again.";
      return this.tell(message, !after);
    }
    return this.tell("Not " + (redo ? "redone: " : "undone: ") + problemOf(reply) + ".");
  }

  tell(message, offerReload = false) {
    this.e.root.dispatchEvent(new CustomEvent("history-step", { detail: { message, offerReload } }));
  }

  async open(entry) {
    const e = this.e;
    e.dialogHeading.textContent = entryLine(entry);
    e.dialogSongs.replaceChildren(this.line(entryMeta(entry)), this.line("Loading…"));
    if (!e.dialog.open) e.dialog.showModal();
    let reply;
    try {
      reply = await this.api.change(entry.id);
    } catch {
      e.dialogSongs.lastChild.textContent = "The server does not answer.";
      return;
    }
    if (reply.status !== 200) {
      e.dialogSongs.lastChild.textContent = "Cannot show this change: " + problemOf(reply) + ".";
      return;
    }
    const songs = reply.body.songs.map((song) => this.song(songChange(song)));
    e.dialogSongs.replaceChildren(this.line(entryMeta(entry)), ...(songs.length ? songs : [this.line("No song was touched.")]));
  }

  line(text) {
    const p = document.createElement("p");
    p.textContent = text;
    return p;
  }

  song(shown) {
    const box = document.createElement("section");
    const heading = document.createElement("h3");
    heading.textContent = shown.heading;
    const versions = document.createElement("div");
    versions.className = "versions";
    for (const [label, pairs] of [["Before", shown.before], ["After", shown.after]]) {
      const side = document.createElement("div");
      const title = document.createElement("h4");
      title.textContent = label;
      const list = document.createElement(pairs.length ? "dl" : "p");
      if (pairs.length === 0) list.textContent = "(not there)";
      for (const [term, value] of pairs) {
        const dt = document.createElement("dt");
        dt.textContent = term;
        const dd = document.createElement("dd");
        dd.textContent = value;
        list.append(dt, dd);
      }
      side.append(title, list);
      versions.append(side);
    }
    box.append(heading, versions);
    return box;
  }
}
