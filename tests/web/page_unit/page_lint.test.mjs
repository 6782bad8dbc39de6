// The page's lint finds each rule broken once in a copy of the page, and
// nothing in the page as it is.

import assert from "node:assert/strict";
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { lintPage } from "../page_lint.mjs";
import { modulesDir } from "./page_modules.mjs";

const pageDir = process.env.PAGE_DIR;

test("the page as it is breaks no rule", () => {
  assert.deepEqual(lintPage(pageDir, modulesDir), []);
});

test("each rule broken in a copy of the page is reported at its file and line", () => {
  const planted = [
    { file: "grid.js", line: "const box = document.getElementById(\"search\");", says: "grid.js:1: looks up the document's elements" },
    { file: "editor.js", line: "import { SongGrid } from \"./grid.js\";", says: "editor.js:1: imports the part ./grid.js" },
    { file: "song_text.js", line: "import { storable } from \"/code-page.js\";", says: "song_text.js:1: imports \"/code-page.js\": the page imports only relative" },
    { file: "chart.js", line: "import { x } from \"./nowhere.js\";", says: "chart.js:1: imports \"./nowhere.js\", which is neither" },
    { file: "app.js", line: "window.quavTimings = {};", says: "app.js:1: sets a global" },
    { file: "notice.js", line: "export const f = (e, t) => { e.innerHTML = t; };", says: "notice.js:1: writes HTML from a string" },
    { file: "song_list.js", line: "console.log(1);", says: "song_list.js:1: logs to the console" },
    { file: "confirm.js", line: "export const = ;", says: "confirm.js:1: does not parse as a module" },
    { file: "app.js", line: "byId(\"no-such-id\");", says: "app.js:1: looks up #no-such-id" },
  ];
  for (const plant of planted) {
    const work = mkdtempSync(join(tmpdir(), "page-lint-"));
    try {
      const page = join(work, "page"), modules = join(work, "modules");
      cpSync(pageDir, page, { recursive: true });
      cpSync(modulesDir, modules, { recursive: true });
      for (const dir of [page, modules]) {
        const path = join(dir, plant.file);
        writeFileSync(path, plant.line + "\n" + readFileSync(path, "utf8"));
      }
      const problems = lintPage(page, modules);
      assert.ok(problems.some((p) => p.startsWith(plant.says)), plant.line + " gave " + JSON.stringify(problems));
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  }
});

test("index.html naming a file from the root is reported", () => {
  const work = mkdtempSync(join(tmpdir(), "page-lint-"));
  try {
    cpSync(pageDir, work, { recursive: true, filter: () => true });
    const html = join(work, "index.html");
    writeFileSync(html, readFileSync(html, "utf8").replace('href="style.css"', 'href="/style.css"'));
    assert.ok(lintPage(work, modulesDir).some((p) => /^index\.html:\d+: names "\/style\.css"/.test(p)));
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
