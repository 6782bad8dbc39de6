// The song list: all songs in memory, only the rows in view in the DOM (a
// pool of row elements moved as the list scrolls), so 32767 songs draw as
// fast as 30. The list's root is what scrolls and takes the focus, its head
// staying on top; the rows sit in the viewport below the head. One listener
// on the list for clicks and keys; texts go in with textContent only. It tells what the user asks for with an event on its
// root element: "song-open" (detail: the song's number).

import { filterSongs, nextSort, prepareSearch, prepareTitles, rowsInView, sortSongs } from "./song_list.js";
import { folded } from "./song_text.js";

const spare = 6;  // rows drawn beyond the view either side

export class SongGrid {
  // elements: {root, head, viewport, spacer, empty}
  constructor(elements) {
    Object.assign(this, elements);
    this.rowHeight = parseInt(getComputedStyle(this.root).getPropertyValue("--row"), 10) || 28;
    this.all = [];
    this.shown = [];
    this.query = "";
    this.level = "";
    this.sort = { key: "number", direction: "ascending" };
    this.prepared = { search: false, titles: false };
    this.emptyText = "";
    this.selected = 0;  // a song number, 0 for none
    this.editing = 0;
    this.pool = [];
    this.drawPending = false;
    this.root.addEventListener("scroll", () => this.scheduleDraw());
    window.addEventListener("resize", () => this.scheduleDraw());
    this.viewport.addEventListener("click", (event) => {
      const row = event.target.closest(".row[data-number]");
      if (!row) return;
      this.select(Number(row.dataset.number));
      this.open(this.selected);
    });
    this.head.addEventListener("click", (event) => {
      const button = event.target.closest("[data-sort]");
      if (button) this.setSort(nextSort(this.sort, button.dataset.sort));
    });
    this.root.addEventListener("keydown", (event) => this.key(event));
  }

  open(number) {
    this.root.dispatchEvent(new CustomEvent("song-open", { detail: number }));
  }

  // A new list from the server; `emptyText` is what an empty file shows.
  // The rows in view are drawn first; the texts a search reads are made in
  // the next task, so the first keystroke does not wait for them.
  setSongs(songs, emptyText) {
    this.all = songs;
    this.emptyText = emptyText;
    this.prepared = { search: false, titles: false };
    this.apply(false);
    setTimeout(() => this.prepareSearch(songs), 0);
  }

  prepareSearch(songs) {
    if (songs !== this.all || this.prepared.search) return;
    prepareSearch(songs);
    this.prepared.search = true;
  }

  setFilter(query, level) {
    this.query = folded(query);
    this.level = level;
    this.apply(true);
  }

  setSort(sort) {
    this.sort = sort;
    for (const button of this.head.querySelectorAll("[data-sort]")) {
      const header = button.closest("[role=columnheader]");
      if (button.dataset.sort === sort.key) header.setAttribute("aria-sort", sort.direction);
      else header.removeAttribute("aria-sort");
    }
    this.apply(true);
  }

  // The songs shown for the search, level and order; a new view starts at
  // its top, a new list from the server keeps the place.
  apply(fromTop) {
    if (this.query) this.prepareSearch(this.all);
    if (this.sort.key === "title" && !this.prepared.titles) {
      prepareTitles(this.all);
      this.prepared.titles = true;
    }
    const shown = sortSongs(filterSongs(this.all, this.query, this.level), this.sort.key, this.sort.direction);
    this.shown = shown;
    this.root.setAttribute("aria-rowcount", String(shown.length + 1));
    this.spacer.style.height = shown.length * this.rowHeight + "px";
    if (fromTop) this.root.scrollTop = 0;
    this.empty.textContent = this.all.length === 0 ? this.emptyText : "No song matches the search and level.";
    this.empty.hidden = shown.length > 0;
    this.draw();
  }

  songNumbered(number) {
    const song = this.all[number - 1];
    return song && song.number === number ? song : this.all.find((s) => s.number === number);
  }

  select(number) {
    this.selected = number;
    this.draw();
  }

  setEditing(number) {
    this.editing = number;
    this.draw();
  }

  focus() {
    this.root.focus();
  }

  // The rows' part of the list in view: how far down the rows it starts, and
  // how high it is (the head covers the top of the scrolled box).
  view() {
    const head = this.head.offsetHeight;
    return { top: Math.max(0, this.root.scrollTop), height: Math.max(0, this.root.clientHeight - head) };
  }

  // Scrolls the selected song into view.
  reveal() {
    const index = this.shown.findIndex((song) => song.number === this.selected);
    if (index < 0) return;
    const top = index * this.rowHeight, view = this.view();
    if (top < view.top) this.root.scrollTop = top;
    else if (top + this.rowHeight > view.top + view.height) this.root.scrollTop = top + this.rowHeight - view.height;
    this.draw();
  }

  key(event) {
    if (event.target !== this.root) return;
    const index = this.shown.findIndex((song) => song.number === this.selected);
    const page = Math.max(1, Math.floor(this.view().height / this.rowHeight) - 1);
    const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, Home: -Infinity, End: Infinity };
    if (event.key in moves && this.shown.length > 0) {
      event.preventDefault();
      const next = Math.min(this.shown.length - 1, Math.max(0, (index < 0 ? -1 : index) + moves[event.key]));
      this.selected = this.shown[Number.isFinite(next) ? next : 0].number;
      this.reveal();
    } else if (event.key === "Enter" && this.selected) {
      event.preventDefault();
      this.open(this.selected);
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
    const view = this.view();
    const { first, last } = rowsInView(view.top, view.height, height, this.shown.length, spare);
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
