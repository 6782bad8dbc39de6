// The API client against a fetch that records what it is given: the token
// on every call, If-Match where a change needs it, the import's options in
// its query and the file's bytes untouched.

import assert from "node:assert/strict";
import { test } from "node:test";

import { pageModule } from "./page_modules.mjs";

const { createApi, importQuery, problemOf, tokenFrom } = await pageModule("api.js");

function recorder(status = 200, type = "application/json", text = "{}") {
  const calls = [];
  const fetcher = async (path, init) => {
    calls.push({ path, ...init });
    return { status, headers: new Map([["Content-Type", type], ["ETag", '"t"']]), text: async () => text };
  };
  fetcher.calls = calls;
  return fetcher;
}

test("the token is read from the address's fragment", () => {
  const cases = { "#t=abc": "abc", "t=abc": "abc", "#x=1&t=f00": "f00", "": "", "#": "", "#t=": "" };
  for (const [hash, token] of Object.entries(cases)) assert.equal(tokenFrom(hash), token, hash);
});

test("an import's query carries how the file is read, the delimiter only for CSV, and the columns ignored", () => {
  const cases = [
    [{ mode: "append", format: "csv", encoding: "windows-1252", delimiter: ";", lossy: true },
      "mode=append&format=csv&encoding=windows-1252&delimiter=%3B&lossy=1"],
    [{ mode: "replace", format: "jsonl", encoding: "utf-8", delimiter: ";", lossy: false },
      "mode=replace&format=jsonl&encoding=utf-8&lossy=0"],
    [{ mode: "append", format: "csv", encoding: "cp437", delimiter: "tab", lossy: false },
      "mode=append&format=csv&encoding=cp437&delimiter=tab&lossy=0"],
    [{ mode: "append", format: "jsonl", encoding: "utf-8", delimiter: ",", lossy: false, ignore: ["Genre", "a&b"] },
      "mode=append&format=jsonl&encoding=utf-8&lossy=0&ignore=Genre&ignore=a%26b"],
  ];
  for (const [options, query] of cases) assert.equal(importQuery(options), query);
});

test("every call carries the token, and changes their preconditions", async () => {
  const fetcher = recorder();
  const api = createApi("TOKEN", fetcher);
  await api.songs("abc");
  await api.save(3, "0123", { title: "x" });
  await api.remove(4, "4567");
  await api.move(5, "89ab", 1);
  const bytes = new Uint8Array([0xe9, 0x2c, 0x0d, 0x0a]);  // Latin-1 bytes, not UTF-8
  await api.importFile({ mode: "replace", format: "csv", encoding: "latin-1", delimiter: ",", lossy: false }, bytes, "cdef");
  await api.importFile({ mode: "append", format: "jsonl", encoding: "utf-8", delimiter: ",", lossy: false }, bytes, "cdef");
  const [list, save, remove, move, replace, append] = fetcher.calls;
  for (const call of fetcher.calls) assert.equal(call.headers.Authorization, "Bearer TOKEN");
  assert.equal(list.headers["If-None-Match"], '"abc"');
  assert.deepEqual([save.method, save.path, save.headers["If-Match"], save.body], ["PUT", "/api/songs/3", '"0123"', '{"title":"x"}']);
  assert.deepEqual([remove.method, remove.path, remove.headers["If-Match"]], ["DELETE", "/api/songs/4", '"4567"']);
  assert.deepEqual([move.path, move.body], ["/api/songs/5/move", '{"to":1}']);
  assert.equal(replace.path, "/api/import?mode=replace&format=csv&encoding=latin-1&delimiter=%2C&lossy=0");
  assert.equal(replace.headers["If-Match"], '"cdef"');
  assert.equal(replace.headers["Content-Type"], "text/csv");
  assert.equal(replace.body, bytes, "the file's bytes are sent as they are");
  assert.equal(append.headers["If-Match"], undefined);
  assert.equal(append.headers["Content-Type"], "application/x-ndjson");
});

test("undo and redo carry the file's tag as If-Match; the history is read with GET", async () => {
  const fetcher = recorder();
  const api = createApi("TOKEN", fetcher);
  await api.undo("0011223344556677");
  await api.redo("8899aabbccddeeff");
  await api.history(30);
  await api.change(14);
  const seen = fetcher.calls.map((c) => [c.method, c.path, c.headers["If-Match"], c.headers.Authorization]);
  assert.deepEqual(seen, [
    ["POST", "/api/undo", '"0011223344556677"', "Bearer TOKEN"],
    ["POST", "/api/redo", '"8899aabbccddeeff"', "Bearer TOKEN"],
    ["GET", "/api/history?n=30", undefined, "Bearer TOKEN"],
    ["GET", "/api/history/14", undefined, "Bearer TOKEN"],
  ]);
});

test("an answer's JSON is read only when it says it is JSON, and a broken one is no crash", async () => {
  const cases = [
    [recorder(422, "application/json", '{"problems":["x"]}'), { problems: ["x"] }],
    [recorder(500, "text/plain", '{"a":1}'), null],
    [recorder(502, "application/json", "<html>"), null],
  ];
  for (const [fetcher, body] of cases) assert.deepEqual((await createApi("t", fetcher).levels()).body, body);
});

test("an error answer's message: the server's, or the page's words for a wrong token", () => {
  assert.equal(problemOf({ status: 409, body: { error: "no SONGS.DAT" } }), "no SONGS.DAT");
  assert.equal(problemOf({ status: 422, body: { errors: [{ message: "a" }, { message: "b" }] } }), "a; b");
  assert.equal(problemOf({ status: 503, body: null }), "the server answered 503");
  const locked = problemOf({ status: 401, body: { error: "send the token of the address the server printed as Authorization: Bearer TOKEN" } });
  assert.match(locked, /access token/);
  assert.doesNotMatch(locked, /Authorization|Bearer/);
});
