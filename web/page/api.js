// The API client: every call carries the token from the address the server
// printed (#t=TOKEN, never sent in a URL), and answers come back as
// {status, etag, body, text} so callers decide what each status means. A
// request that gets no answer at all (the server stopped) rejects.

export function tokenFrom(hash) {
  return new URLSearchParams(hash.replace(/^#/, "")).get("t") || "";
}

const quoted = (tag) => '"' + tag + '"';
const json = (value) => ({ body: JSON.stringify(value), type: "application/json" });

// The query of an import: how the file is read, as the command line's
// options say it.
export function importQuery({ mode, format, encoding, delimiter, lossy, ignore = [] }) {
  const query = new URLSearchParams({ mode, format, encoding });
  if (format === "csv") query.set("delimiter", delimiter);
  query.set("lossy", lossy ? "1" : "0");
  for (const column of ignore) query.append("ignore", column);
  return query.toString();
}

export function createApi(token, fetcher = fetch) {
  async function call(method, path, { body, type, headers = {} } = {}) {
    const sent = { Authorization: "Bearer " + token, ...headers };
    if (type) sent["Content-Type"] = type;
    const response = await fetcher(path, { method, headers: sent, body, cache: "no-store" });
    const text = response.status === 304 ? "" : await response.text();
    let parsed = null;
    if ((response.headers.get("Content-Type") || "").startsWith("application/json") && text) {
      try {
        parsed = JSON.parse(text);
      } catch {
        parsed = null;
      }
    }
    return { status: response.status, etag: response.headers.get("ETag"), body: parsed, text };
  }
  return {
    songs: (fileTag) => call("GET", "/api/songs", fileTag ? { headers: { "If-None-Match": quoted(fileTag) } } : {}),
    song: (number) => call("GET", "/api/songs/" + number),
    levels: () => call("GET", "/api/levels"),
    save: (number, tag, song) => call("PUT", "/api/songs/" + number, { ...json(song), headers: { "If-Match": quoted(tag) } }),
    add: (song) => call("POST", "/api/songs", json(song)),
    remove: (number, tag) => call("DELETE", "/api/songs/" + number, { headers: { "If-Match": quoted(tag) } }),
    move: (number, tag, to) => call("POST", "/api/songs/" + number + "/move", { ...json({ to }), headers: { "If-Match": quoted(tag) } }),
    history: (n) => call("GET", "/api/history?n=" + n),
    change: (id) => call("GET", "/api/history/" + id),
    undo: (fileTag) => call("POST", "/api/undo", { headers: { "If-Match": quoted(fileTag) } }),
    redo: (fileTag) => call("POST", "/api/redo", { headers: { "If-Match": quoted(fileTag) } }),
    exportFile: (format) => call("GET", "/api/export?format=" + format),
    // `bytes` (a File or Blob) is sent as it is: the server reads it in the
    // encoding the options name.
    importFile: (options, bytes, fileTag) => call("POST", "/api/import?" + importQuery(options), {
      body: bytes,
      type: options.format === "jsonl" ? "application/x-ndjson" : "text/csv",
      headers: options.mode === "replace" ? { "If-Match": quoted(fileTag) } : {},
    }),
  };
}

// The message of an error answer, in the page's words where the server's
// are meant for a script.
export function problemOf(reply) {
  if (reply.status === 401) return "the page's access token is not this server's: open the address quavsongs serve printed when it started";
  if (reply.body && reply.body.error) return reply.body.error;
  if (reply.body && reply.body.errors) return reply.body.errors.map((e) => e.message).join("; ");
  return "the server answered " + reply.status;
}
