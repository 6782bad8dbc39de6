// The page's modules as the browser gets them: web/page/ beside the modules
// the server makes, in the folder PAGE_MODULES names (set by ctest).

import { join } from "node:path";
import { pathToFileURL } from "node:url";

export const modulesDir = process.env.PAGE_MODULES;
if (!modulesDir) throw new Error("PAGE_MODULES is not set: run these tests through ctest");

export function pageModule(name) {
  return import(pathToFileURL(join(modulesDir, name)).href);
}
