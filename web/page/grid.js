// The song grid: all songs in memory, only the rows in view in the DOM (a
// pool of row elements moved as the list scrolls), so 32767 songs draw as
// fast as 30. One listener on the grid for clicks and keys; texts go in
// with textContent only.

import { folded, unaccented } from "/song_text.js";

const overscan = 6;
const levelOrder = (a, b) => a.level - b.level || a.number - b.number;
const titleOrder = (a, b) => a.sortTitle < b.sortTitle ? -1 : a.sortTitle > b.sortTitle ? 1 : a.number - b.number;
const orders = { number: (a, b) => a.number - b.number, level: levelOrder, title: titleOrder };

export class SongGrid {
  constructor(root, onOpen) {
    this.root = root;
    this.viewport = root.querySelector("#viewport");
    this.spacer = root.querySelector("#spacer");
    this.onOpen = onOpen;
    this.rowHeight = parseInt(getComputedStyle(document.documentElement).getPropertyValue("--row"), 10) || 28;
    this.all = [];
    this.shown = [];
    this.query = "";
    this.plain = true;   // the query has no accent
    this.level = "";
    this.sortKey = "number";
    this.selected = 0;   // a song number, 0 for none
    this.editing = 0;
    this.pool = [];
    this.drawPending = false;
    this.viewport.addEventListener("scroll", () => this.scheduleDraw());
    window.addEventListener("resize", () => this.scheduleDraw());
    this.viewport.addEventListener("click", (event) => {
      const row = event.target.closest(".row[data-number]");
      if (!row) return;
      this.select(Number(row.dataset.number));
      this.onOpen(this.selected);
    });
    root.querySelector(".head").addEventListener("click", (event) => {
      const header = event.target.closest("[data-sort]");
      if (header) this.setSort(header.dataset.sort);
    });
    root.addEventListener("keydown", (event) => this.key(event));
  }

  // The rows in view are drawn first; the texts searched and sorted on are
  // folded after that, in the next task, or when first needed.
  setSongs(songs) {
    this.all = songs;
    this.folded = false;
    this.apply();
    setTimeout(() => this.foldTexts(), 0);
  }

  foldTexts() {
    if (this.folded) return;
    for (const song of this.all) {
      song.hay = folded(song.title + "\n" + song.clue + "\n" + song.lyrics);
      // The same string where there is no accent to take off, as in most songs.
      song.plainHay = unaccented(song.hay);
      song.sortTitle = folded(song.title);
    }
    this.folded = true;
  }

  setFilter(query, level) {
    this.query = folded(query);
    // A search without accents finds the accented letters too.
    this.plain = unaccented(this.query) === this.query;
    this.level = level;
    this.apply();
  }

  setSort(key) {
    this.sortKey = key;
    for (const header of this.root.querySelectorAll("[data-sort]")) {
      header.setAttribute("aria-sort", header.dataset.sort === key ? "ascending" : "none");
    }
    this.apply();
  }

  apply() {
    const query = this.query, level = this.level, plain = this.plain;
    if ((query || this.sortKey === "title") && !this.folded) this.foldTexts();
    let shown = this.all;
    if (query || level) {
      shown = shown.filter((song) => (!level || String(song.level) === level) && (!query || (plain ? song.plainHay : song.hay).includes(query)));
    }
    if (this.sortKey !== "number") shown = shown.slice().sort(orders[this.sortKey]);
    this.shown = shown;
    this.root.setAttribute("aria-rowcount", String(shown.length + 1));
    this.spacer.style.height = shown.length * this.rowHeight + "px";
    this.draw();
  }

  songNumbered(number) {
    return this.all[number - 1] && this.all[number - 1].number === number
      ? this.all[number - 1] : this.all.find((song) => song.number === number);
  }

  select(number) {
    this.selected = number;
    this.draw();
  }

  setEditing(number) {
    this.editing = number;
    this.draw();
  }

  // Scrolls the selected song into view.
  reveal() {
    const index = this.shown.findIndex((song) => song.number === this.selected);
    if (index < 0) return;
    const top = index * this.rowHeight, view = this.viewport;
    if (top < view.scrollTop) view.scrollTop = top;
    else if (top + this.rowHeight > view.scrollTop + view.clientHeight) view.scrollTop = top + this.rowHeight - view.clientHeight;
    this.draw();
  }

  key(event) {
    if (event.target !== this.root) return;
    const index = this.shown.findIndex((song) => song.number === this.selected);
    const page = Math.max(1, Math.floor(this.viewport.clientHeight / this.rowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, Home: -Infinity, End: Infinity };
    if (event.key in moves && this.shown.length > 0) {
      event.preventDefault();
      const next = Math.min(this.shown.length - 1, Math.max(0, (index < 0 ? -1 : index) + moves[event.key]));
      this.selected = this.shown[Number.isFinite(next) ? next : 0].number;
      this.reveal();
    } else if (event.key === "Enter" && this.selected) {
      event.preventDefault();
      this.onOpen(this.selected);
    }
  }

  scheduleDraw() {
    if (this.drawPending) return;
    this.drawPending = true;
    requestAnimationFrame(() => {
      this.drawPending = false;
      this.draw();
    });
  }

  row(i) {
    if (!this.pool[i]) {
      const row = document.createElement("div");
      row.className = "row";
      row.setAttribute("role", "row");
      for (const name of ["number", "level", "title", "clue", "lyrics"]) {
        const cell = document.createElement("div");
        cell.className = "cell " + name;
        cell.setAttribute("role", "gridcell");
        row.append(cell);
      }
      this.viewport.append(row);
      this.pool[i] = row;
    }
    return this.pool[i];
  }

  draw() {
    const height = this.rowHeight;
    const first = Math.max(0, Math.floor(this.viewport.scrollTop / height) - overscan);
    const last = Math.min(this.shown.length, Math.ceil((this.viewport.scrollTop + this.viewport.clientHeight) / height) + overscan);
    let used = 0;
    this.root.removeAttribute("aria-activedescendant");
    for (let index = first; index < last; ++index, ++used) {
      const song = this.shown[index];
      const row = this.row(used);
      row.hidden = false;
      if (row.dataset.number !== String(song.number) || row.songRef !== song) {
        row.songRef = song;
        row.dataset.number = String(song.number);
        row.id = "song-" + song.number;
        const cells = row.children;
        cells[0].textContent = String(song.number);
        cells[1].textContent = String(song.level);
        cells[2].textContent = song.title;
        cells[3].textContent = song.clue;
        cells[4].textContent = song.lyrics;
      }
      row.style.top = index * height + "px";
      row.setAttribute("aria-rowindex", String(index + 2));
      const selected = song.number === this.selected;
      row.classList.toggle("selected", selected);
      row.classList.toggle("editing", song.number === this.editing);
      row.setAttribute("aria-selected", String(selected));
      if (selected) this.root.setAttribute("aria-activedescendant", row.id);
    }
    for (let i = used; i < this.pool.length; ++i) {
      this.pool[i].hidden = true;
      delete this.pool[i].dataset.number;
      this.pool[i].removeAttribute("id");
      this.pool[i].songRef = null;
    }
  }
}
