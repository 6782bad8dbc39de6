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
import { HistoryPanel } from "./history_panel.js";
import { ImportPanel } from "./import_panel.js";
import { Notice } from "./notice.js";
import { levelNames, maxSongs } from "./song-rules.js";
import { shownText, songsText } from "./song_list.js";
import { undoKey } from "./undo_keys.js";

const pollEvery = 2000;
const noFileTag = "0000000000000000";  // the file tag while there is no SONGS.DAT
function byId(id) {
  const element = document.getElementById(id);
  if (!element) throw new Error("the page has no element #" + id);
  return element;
}
const token = tokenFrom(location.hash);
const api = createApi(token);

// historyTag: the file's tag when the History panel was last read.
const state = { fileTag: "", count: 0, waiting: null, unreachable: false, historyTag: "" };
const summary = byId("summary");
const notice = new Notice({ root: byId("notice"), text: byId("notice-text"), reload: byId("notice-reload"), undo: byId("notice-undo"), close: byId("notice-close") });
const confirmation = new Confirmation({ dialog: byId("confirm"), text: byId("confirm-text"), yes: byId("confirm-yes"), no: byId("confirm-no") });
const grid = new SongGrid({ root: byId("grid"), head: byId("grid").querySelector(".head"), viewport: byId("viewport"), spacer: byId("spacer"), empty: byId("empty") });
const songCount = () => state.count;
const editorElements = {
  panel: byId("editor"), form: byId("song-form"), heading: byId("editor-heading"), level: byId("edit-level"),
  title: byId("edit-title"), clue: byId("edit-clue"), lyrics: byId("edit-lyrics"), problemSave: byId("problem-save"),
  save: byId("save"), cancel: byId("cancel"), moves: byId("song-moves"), moveUp: byId("move-up"), moveDown: byId("move-down"),
  moveTo: byId("move-to"), moveGo: byId("move-go"), delete: byId("delete"), conflict: byId("conflict"),
  conflictMine: byId("conflict-mine"), conflictStored: byId("conflict-stored"), keepMine: byId("keep-mine"),
  takeStored: byId("take-stored"),
};
editorElements.counters = { title: byId("count-title"), clue: byId("count-clue"), lyrics: byId("count-lyrics") };
editorElements.problems = { title: byId("problem-title"), clue: byId("problem-clue"), lyrics: byId("problem-lyrics") };
const editor = new SongEditor(editorElements, { api, confirmation, songCount, levelNames });
const importRoot = byId("import-file").closest("section");
new ImportPanel({
  root: importRoot, file: byId("import-file"), modes: Array.from(importRoot.querySelectorAll("input[name=import-mode]")),
  encoding: byId("import-encoding"), delimiter: byId("import-delimiter"), lossy: byId("import-lossy"),
  button: byId("import"), result: byId("import-result"), problems: byId("import-problems"), ignore: byId("import-ignore"),
}, { api, confirmation, songCount, fileTag: () => state.fileTag, levelNames, maxSongs });

const historyPanel = new HistoryPanel({
  root: byId("history"), status: byId("history-status"), list: byId("history-list"), undo: byId("undo"), redo: byId("redo"),
  dialog: byId("change"), dialogHeading: byId("change-heading"), dialogSongs: byId("change-songs"), dialogClose: byId("change-close"),
}, { api, fileTag: () => state.fileTag });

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

// The History panel read again when the file is not the one it was read with.
async function readHistory(fileTag) {
  if (fileTag === state.historyTag) return;
  state.historyTag = fileTag;
  await historyPanel.refresh();
}

async function poll() {
  try {
    // Once a change is waiting, only a newer one is fetched again.
    const asked = state.waiting ? state.waiting.file : state.fileTag;
    const reply = await api.songs(asked);
    if (state.unreachable) {
      state.unreachable = false;
      if (notice.showing() === unreachable) notice.hide();
    }
    if (reply.status === 200 && reply.body.file !== state.fileTag) {
      state.waiting = reply.body;
      // An Undo still offered stays: it can say what came after its change.
      notice.show("SONGS.DAT was changed elsewhere." + (editor.isDirty() ? " Your unsaved edit stays as it is." : ""), true,
        notice.pendingUndo());
    }
    if (reply.status === 200 || reply.status === 304) await readHistory(reply.status === 200 ? reply.body.file : asked);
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
// After a change the page made: the list and the history as they are now,
// and a notice with an Undo that takes back that change only. The undo
// carries the file's tag the write's answer gave, the file as that change
// left it: one made elsewhere since (even before the list was read again)
// is refused, never taken back in its place.
async function changed(message, select, undo) {
  await reload(select);
  await readHistory(state.fileTag);
  notice.show(message, false, undo);
}
editorElements.panel.addEventListener("song-changed", (event) => changed(event.detail.message, event.detail.select, event.detail.undo));
importRoot.addEventListener("songs-imported", (event) => changed(event.detail.message, undefined, event.detail.undo));
byId("notice").addEventListener("notice-undo", (event) => historyPanel.step(false, event.detail.tag, event.detail.id));
byId("history").addEventListener("history-step", async (event) => {
  if (!event.detail.offerReload) await reload();
  await readHistory(state.fileTag);
  notice.show(event.detail.message, event.detail.offerReload);
});
// Ctrl+Z and Ctrl+Shift+Z anywhere but in a text field or a question.
document.addEventListener("keydown", (event) => {
  const step = undoKey(event);
  if (!step || document.querySelector("dialog[open]")) return;
  event.preventDefault();
  historyPanel.step(step === "redo");
});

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
    readHistory(state.fileTag);
    setTimeout(poll, pollEvery);
  }
  byId("grid").setAttribute("aria-busy", "false");
}
start();
