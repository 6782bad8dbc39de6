// The page's wiring: loads the songs and the chart, the search box and the
// level filter, export and import, and a poll (If-None-Match) that notices
// changes made elsewhere and offers to reload without touching an edit.

import { api, hasToken, problemOf } from "/api.js";
import { drawChart } from "/chart.js";
import { SongEditor } from "/editor.js";
import { SongGrid } from "/grid.js";

const pollEvery = 2000;
const $ = (id) => document.getElementById(id);

const state = { fileTag: "", count: 0, waiting: null };
const grid = new SongGrid($("grid"), (number) => {
  const song = grid.songNumbered(number);
  if (song) editor.open(song);
});
const app = {
  grid,
  count: () => state.count,
  reload,
  notify,
};
const editor = new SongEditor(app);
window.quavTimings = {};

function notify(text, offerReload = false) {
  $("notice-text").textContent = text;
  $("notice-reload").hidden = !offerReload;
  $("notice").hidden = false;
}

function showSongs(list) {
  state.fileTag = list.file;
  state.count = list.count;
  grid.setSongs(list.songs);
  $("summary").textContent = list.count === 1 ? "1 song" : list.count + " songs";
  $("shown").textContent = grid.shown.length === list.count ? "" : grid.shown.length + " shown";
}

function drawLevels(reply) {
  if (reply.status === 200) drawChart($("chart"), reply.body.levels);
}

async function showLevels() {
  drawLevels(await api.levels());
}

// The songs and chart as the file holds them now; `select` a song number.
async function reload(select) {
  const [reply, levels] = await Promise.all([api.songs(), api.levels()]);
  if (reply.status !== 200) {
    notify("Could not read the songs: " + problemOf(reply));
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
    if (reply.status === 200 && reply.body.file !== state.fileTag) {
      state.waiting = reply.body;
      notify("SONGS.DAT was changed elsewhere." + (editor.isDirty() ? " Your unsaved edit stays as it is." : ""), true);
    }
  } finally {
    setTimeout(poll, pollEvery);
  }
}

$("notice-reload").addEventListener("click", async () => {
  const waiting = state.waiting;
  state.waiting = null;
  $("notice").hidden = true;
  if (waiting) {
    showSongs(waiting);
    await showLevels();
  } else {
    await reload();
  }
});
$("notice-close").addEventListener("click", () => { $("notice").hidden = true; });

const filter = () => {
  grid.setFilter($("search").value, $("level-filter").value);
  $("shown").textContent = grid.shown.length === state.count ? "" : grid.shown.length + " shown";
};
$("search").addEventListener("input", filter);
$("level-filter").addEventListener("change", filter);
$("add").addEventListener("click", () => editor.open(null));

async function download(format) {
  const reply = await api.exportFile(format);
  if (reply.status !== 200) {
    notify("Export failed: " + problemOf(reply));
    return;
  }
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([reply.text], { type: format === "csv" ? "text/csv" : "application/x-ndjson" }));
  link.download = "songs." + format;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}
$("export-csv").addEventListener("click", () => download("csv"));
$("export-jsonl").addEventListener("click", () => download("jsonl"));

$("import").addEventListener("click", async () => {
  const file = $("import-file").files[0];
  const problems = $("import-problems");
  problems.replaceChildren();
  if (!file) {
    $("import-result").textContent = "Choose a file first.";
    return;
  }
  const mode = document.querySelector("input[name=import-mode]:checked").value;
  const type = /\.(jsonl|ndjson)$/i.test(file.name) ? "application/x-ndjson" : "text/csv";
  const reply = await api.importFile(mode, await file.text(), type, state.fileTag);
  if (reply.status === 200) {
    $("import-result").textContent = "Imported " + reply.body.imported + "; SONGS.DAT now holds " + reply.body.count + ".";
    await reload();
  } else if (reply.status === 422 && reply.body.problems) {
    $("import-result").textContent = "Nothing was imported:";
    for (const problem of reply.body.problems) {
      const item = document.createElement("li");
      item.textContent = (problem.line ? "Line " + problem.line + ": " : "") + problem.message;
      problems.append(item);
    }
  } else {
    $("import-result").textContent = "Nothing was imported: " + problemOf(reply);
  }
});

async function start() {
  if (!hasToken()) {
    $("summary").textContent = "Open the address quavsongs serve printed: it carries the access token.";
    return;
  }
  const started = performance.now();
  await reload();
  window.quavTimings.firstDraw = performance.now() - started;
  window.quavTimings.sinceNavigation = performance.now();
  document.body.dataset.ready = "true";
  setTimeout(poll, pollEvery);
}
start();
