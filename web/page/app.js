// The page's wiring, and the only module that looks elements up: it hands
// each part its elements, listens to the events the parts send, and loads
// the songs and the chart. A poll (If-None-Match) notices changes made
// elsewhere and offers to reload without touching an edit. The first draw
// is measured as "first-draw" (performance.measure), for the developer
// tools and the benchmarks.

import { createApi, problemOf, tokenFrom } from "./api.js";
import { drawChart } from "./chart.js";
import { Confirmation } from "./confirm.js";
import { SongEditor } from "./editor.js";
import { SongGrid } from "./grid.js";
import { ImportPanel } from "./import_panel.js";
import { Notice } from "./notice.js";
import { levelNames } from "./song-rules.js";
import { shownText, songsText } from "./song_list.js";

const pollEvery = 2000;
const noFileTag = "0000000000000000";  // the file tag while there is no SONGS.DAT
const byId = (id) => document.getElementById(id);
const token = tokenFrom(location.hash);
const api = createApi(token);

const state = { fileTag: "", count: 0, waiting: null, unreachable: false };
const summary = byId("summary");
const notice = new Notice({ root: byId("notice"), text: byId("notice-text"), reload: byId("notice-reload"), close: byId("notice-close") });
const confirmation = new Confirmation({ dialog: byId("confirm"), text: byId("confirm-text"), yes: byId("confirm-yes"), no: byId("confirm-no") });
const grid = new SongGrid({ root: byId("grid"), head: byId("grid").querySelector(".head"), viewport: byId("viewport"), spacer: byId("spacer"), empty: byId("empty") });
const songCount = () => state.count;
const editorParts = {
  panel: "editor", form: "song-form", heading: "editor-heading", level: "edit-level", title: "edit-title", clue: "edit-clue",
  lyrics: "edit-lyrics", problemSave: "problem-save", save: "save", cancel: "cancel", moves: "song-moves", moveUp: "move-up",
  moveDown: "move-down", moveTo: "move-to", moveGo: "move-go", delete: "delete", conflict: "conflict",
  conflictMine: "conflict-mine", conflictStored: "conflict-stored", keepMine: "keep-mine", takeStored: "take-stored",
};
const editorElements = Object.fromEntries(Object.entries(editorParts).map(([name, id]) => [name, byId(id)]));
editorElements.counters = { title: byId("count-title"), clue: byId("count-clue"), lyrics: byId("count-lyrics") };
editorElements.problems = { title: byId("problem-title"), clue: byId("problem-clue"), lyrics: byId("problem-lyrics") };
const editor = new SongEditor(editorElements, { api, confirmation, songCount, levelNames });
const importRoot = byId("import-file").closest("section");
new ImportPanel({
  root: importRoot, file: byId("import-file"), modes: Array.from(importRoot.querySelectorAll("input[name=import-mode]")),
  encoding: byId("import-encoding"), delimiter: byId("import-delimiter"), lossy: byId("import-lossy"),
  button: byId("import"), result: byId("import-result"), problems: byId("import-problems"),
}, { api, confirmation, songCount, fileTag: () => state.fileTag, levelNames });

levelNames.forEach((name, i) => byId("level-filter").append(new Option(i + 1 + " " + name, String(i + 1))));

function showShown() {
  byId("shown").textContent = shownText(grid.shown.length, state.count);
}

function showSongs(list) {
  state.fileTag = list.file;
  state.count = list.count;
  const missing = list.file === noFileTag;
  grid.setSongs(list.songs, missing
    ? "There is no SONGS.DAT in the folder quavsongs serve runs in. Adding a song or importing a file makes one."
    : "SONGS.DAT holds no songs. Add a song or import a file.");
  summary.textContent = missing ? "No SONGS.DAT yet" : songsText(list.count);
  showShown();
}

function drawLevels(reply) {
  if (reply.status === 200) drawChart(byId("chart"), reply.body.levels, levelNames);
}

function showLocked() {
  summary.textContent = "This page's access token is not the server's. Open the address quavsongs serve printed when it started.";
  grid.setSongs([], "The songs are shown once the page has the server's access token.");
}

const unreachable = "The server does not answer: is quavsongs serve still running? The page keeps trying.";

// The songs and chart as the file holds them now; `select` a song number.
async function reload(select) {
  let reply, levels;
  try {
    [reply, levels] = await Promise.all([api.songs(), api.levels()]);
  } catch {
    notice.show(unreachable);
    return;
  }
  if (reply.status === 401) {
    showLocked();
    return;
  }
  if (reply.status !== 200) {
    notice.show("Could not read the songs: " + problemOf(reply));
    return;
  }
  state.waiting = null;
  showSongs(reply.body);
  if (select) {
    grid.select(select);
    grid.reveal();
  }
  drawLevels(levels);
}

async function poll() {
  try {
    // Once a change is waiting, only a newer one is fetched again.
    const reply = await api.songs(state.waiting ? state.waiting.file : state.fileTag);
    if (state.unreachable) {
      state.unreachable = false;
      if (notice.showing() === unreachable) notice.hide();
    }
    if (reply.status === 200 && reply.body.file !== state.fileTag) {
      state.waiting = reply.body;
      notice.show("SONGS.DAT was changed elsewhere." + (editor.isDirty() ? " Your unsaved edit stays as it is." : ""), true);
    }
  } catch {
    if (!state.unreachable) notice.show(unreachable);
    state.unreachable = true;
  } finally {
    setTimeout(poll, pollEvery);
  }
}

byId("notice").addEventListener("notice-reload", async () => {
  const waiting = state.waiting;
  state.waiting = null;
  if (waiting) {
    showSongs(waiting);
    try {
      drawLevels(await api.levels());
    } catch {
      notice.show(unreachable);
    }
  } else {
    await reload();
  }
});

const filter = () => {
  grid.setFilter(byId("search").value, byId("level-filter").value);
  showShown();
};
byId("search").addEventListener("input", filter);
byId("level-filter").addEventListener("change", filter);
byId("add").addEventListener("click", () => editor.open(null));

byId("grid").addEventListener("song-open", (event) => {
  const song = grid.songNumbered(event.detail);
  if (song) editor.open(song);
});
editorElements.panel.addEventListener("editor-open", (event) => grid.setEditing(event.detail));
editorElements.panel.addEventListener("editor-close", () => {
  grid.setEditing(0);
  grid.focus();
});
editorElements.panel.addEventListener("song-changed", async (event) => {
  await reload(event.detail.select);
  notice.show(event.detail.message);
});
importRoot.addEventListener("songs-imported", () => reload());

async function download(format) {
  const name = "songs." + format;
  notice.show("Exporting " + songsText(state.count) + " as " + name + "…");
  let reply;
  try {
    reply = await api.exportFile(format);
  } catch {
    notice.show(unreachable);
    return;
  }
  if (reply.status !== 200) {
    notice.show("Export failed: " + problemOf(reply));
    return;
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([reply.text], { type: format === "csv" ? "text/csv" : "application/x-ndjson" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  notice.show("Exported " + songsText(state.count) + " as " + name + ": it is in your browser's downloads.");
}
byId("export-csv").addEventListener("click", () => download("csv"));
byId("export-jsonl").addEventListener("click", () => download("jsonl"));

async function start() {
  if (!token) {
    summary.textContent = "Open the address quavsongs serve printed: it carries the access token.";
    grid.setSongs([], "The songs are shown once the page has the server's access token.");
  } else {
    performance.mark("songs-requested");
    await reload();
    performance.measure("first-draw", "songs-requested");
    setTimeout(poll, pollEvery);
  }
  byId("grid").setAttribute("aria-busy", "false");
}
start();
