// Ctrl+Z and Ctrl+Shift+Z (Cmd on a Mac) as the page's undo and redo, but
// not where a person types: there they belong to the text.

const typedIn = new Set(["textarea", "select"]);
const notTyped = new Set(["button", "checkbox", "radio", "file", "submit", "reset", "image", "range", "color"]);

// Whether keys pressed in `element` go to a text the person edits.
export function isTextField(element) {
  if (!element || !element.tagName) return false;
  const tag = element.tagName.toLowerCase();
  if (typedIn.has(tag)) return true;
  if (tag === "input") return !notTyped.has((element.type || "text").toLowerCase());
  return Boolean(element.isContentEditable);
}

// "undo", "redo", or null for any other key.
export function undoKey(event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return null;
  if (String(event.key).toLowerCase() !== "z") return null;
  if (isTextField(event.target)) return null;
  return event.shiftKey ? "redo" : "undo";
}
