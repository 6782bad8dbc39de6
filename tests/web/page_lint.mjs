// The page's rules, checked on its source: every module parses (node
// --check, as a module), imports only relative paths that exist, reaches the
// document's elements only in app.js (the parts get theirs handed in), sets
// nothing on window, writes no HTML from strings, logs nothing, and a part
// (a module that exports a class) is imported by app.js alone, so parts talk
// through events. index.html names its files relatively and holds every id
// app.js looks up.
//
//   node page_lint.mjs PAGE_DIR MODULES_DIR
//
// MODULES_DIR holds the page's files beside the modules the server makes
// (tests/web/write_page_modules.cpp). Prints one line a problem, FILE:LINE:
// what; exits 1 if there is any.

import { execFileSync } from "node:child_process";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

// Comments out of the way, keeping the lines where they are.
function withoutComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, (c) => c.replace(/[^\n]/g, " ")).replace(/(^|[^:"'\\])\/\/.*$/gm, "$1");
}

const rules = [
  { pattern: /\bdocument\s*\.\s*(getElementById|querySelector|querySelectorAll|getElementsBy\w+|forms)\b/, except: ["app.js"],
    message: "looks up the document's elements; only app.js does, and hands each part its own" },
  { pattern: /\b(window|globalThis|self)\s*\.\s*[\w$]+\s*=(?!=)/, message: "sets a global; the page keeps its state in its modules" },
  { pattern: /\b(innerHTML|outerHTML|insertAdjacentHTML)\b|\bdocument\s*\.\s*write\b/, message: "writes HTML from a string; texts go in with textContent" },
  { pattern: /\bconsole\s*\./, message: "logs to the console" },
];

export function lintPage(pageDir, modulesDir) {
  const problems = [];
  const say = (file, line, text) => problems.push(file + ":" + line + ": " + text);
  const modules = readdirSync(pageDir).filter((name) => name.endsWith(".js")).sort();
  const components = new Set(modules.filter((name) => /^export\s+class\b/m.test(readFileSync(join(pageDir, name), "utf8"))));
  for (const name of modules) {
    try {
      execFileSync(process.execPath, ["--check", join(modulesDir, name)], { stdio: "pipe" });
    } catch (error) {
      say(name, 1, "does not parse as a module: " + String(error.stderr).trim().split("\n").slice(0, 5).join(" "));
    }
    const source = withoutComments(readFileSync(join(pageDir, name), "utf8"));
    const lineAt = (index) => source.slice(0, index).split("\n").length;
    const imports = /^\s*(?:import|export)\b[^;"']*?\bfrom\s*["']([^"']+)["']|^\s*import\s*["']([^"']+)["']|\bimport\s*\(\s*["']([^"']+)["']/gm;
    for (const match of source.matchAll(imports)) {
      const target = match[1] || match[2] || match[3];
      const line = lineAt(match.index + match[0].length);
      if (!target.startsWith("./")) {
        say(name, line, "imports " + JSON.stringify(target) + ": the page imports only relative paths (./name.js)");
      } else if (!existsSync(join(modulesDir, target.slice(2)))) {
        say(name, line, "imports " + JSON.stringify(target) + ", which is neither a page file nor a module the server makes");
      } else if (components.has(target.slice(2)) && name !== "app.js") {
        say(name, line, "imports the part " + target + "; parts talk through events, and only app.js puts them together");
      }
    }
    const lines = source.split("\n");
    lines.forEach((text, i) => {
      for (const rule of rules) {
        if (rule.pattern.test(text) && !(rule.except || []).includes(name)) say(name, i + 1, rule.message);
      }
    });
  }
  const html = readFileSync(join(pageDir, "index.html"), "utf8");
  const htmlLines = html.split("\n");
  htmlLines.forEach((text, i) => {
    for (const match of text.matchAll(/\b(?:src|href)="([^"]*)"/g)) {
      if (match[1].startsWith("/") || /^[a-z]+:/i.test(match[1])) say("index.html", i + 1, "names " + JSON.stringify(match[1]) + "; the page's files are named relatively");
    }
  });
  const ids = new Set(Array.from(html.matchAll(/\bid="([^"]+)"/g), (m) => m[1]));
  const app = readFileSync(join(pageDir, "app.js"), "utf8").split("\n");
  app.forEach((text, i) => {
    for (const match of text.matchAll(/\bbyId\("([^"]+)"\)/g)) {
      if (!ids.has(match[1])) say("app.js", i + 1, "looks up #" + match[1] + ", which index.html does not have");
    }
  });
  return problems;
}

if (process.argv[1] && import.meta.url.endsWith(process.argv[1].split("/").pop())) {
  const [pageDir, modulesDir] = process.argv.slice(2);
  if (!pageDir || !modulesDir) {
    process.stderr.write("usage: node page_lint.mjs PAGE_DIR MODULES_DIR\n");
    process.exit(2);
  }
  const problems = lintPage(pageDir, modulesDir);
  for (const line of problems) process.stdout.write(line + "\n");
  process.exit(problems.length > 0 ? 1 : 0);
}
