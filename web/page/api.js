// The API client: every call carries the token from the address the server
// printed (#t=TOKEN, never sent in a URL), and answers come back as
// {status, etag, body} so callers decide what each status means.

const token = new URLSearchParams(location.hash.slice(1)).get("t") || "";

export function hasToken() {
  return token.length > 0;
}

async function call(method, path, { body, type, headers = {} } = {}) {
  const sent = { Authorization: "Bearer " + token, ...headers };
  if (type) sent["Content-Type"] = type;
  const response = await fetch(path, { method, headers: sent, body, cache: "no-store" });
  const text = response.status === 304 ? "" : await response.text();
  const json = (response.headers.get("Content-Type") || "").startsWith("application/json") && text
    ? JSON.parse(text) : null;
  return { status: response.status, etag: response.headers.get("ETag"), body: json, text };
}

const json = (value) => ({ body: JSON.stringify(value), type: "application/json" });
const quoted = (tag) => '"' + tag + '"';

export const api = {
  songs: (fileTag) => call("GET", "/api/songs", fileTag ? { headers: { "If-None-Match": quoted(fileTag) } } : {}),
  song: (number) => call("GET", "/api/songs/" + number),
  levels: () => call("GET", "/api/levels"),
  save: (number, tag, song) => call("PUT", "/api/songs/" + number, { ...json(song), headers: { "If-Match": quoted(tag) } }),
  add: (song) => call("POST", "/api/songs", json(song)),
  remove: (number, tag) => call("DELETE", "/api/songs/" + number, { headers: { "If-Match": quoted(tag) } }),
  move: (number, tag, to) => call("POST", "/api/songs/" + number + "/move", { ...json({ to }), headers: { "If-Match": quoted(tag) } }),
  exportFile: (format) => call("GET", "/api/export?format=" + format),
  importFile: (mode, text, type, fileTag) => call("POST", "/api/import?mode=" + mode,
    { body: text, type, headers: mode === "replace" ? { "If-Match": quoted(fileTag) } : {} }),
};

// The message of an error answer.
export function problemOf(reply) {
  if (reply.body && reply.body.error) return reply.body.error;
  if (reply.body && reply.body.errors) return reply.body.errors.map((e) => e.message).join("; ");
  return "the server answered " + reply.status;
}
