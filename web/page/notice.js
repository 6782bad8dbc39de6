// The notice bar: one message at a time over the page's foot, so showing it
// moves nothing else. It can offer to reload the songs, which it tells with
// a "notice-reload" event on its root, and to take back the change it tells
// of, with a "notice-undo" event (detail: what show() was given as `undo`).

export class Notice {
  // elements: {root, text, reload, undo, close}
  constructor(elements) {
    this.e = elements;
    elements.close.addEventListener("click", () => this.hide());
    elements.reload.addEventListener("click", () => {
      this.hide();
      elements.root.dispatchEvent(new CustomEvent("notice-reload"));
    });
    this.undo = null;
    elements.undo.addEventListener("click", () => {
      const undo = this.undo;
      this.undo = null;
      elements.undo.hidden = true;  // one click takes it back once
      if (undo) elements.root.dispatchEvent(new CustomEvent("notice-undo", { detail: undo }));
    });
  }

  // `undo`: what names the change told of, for its Undo button; none, no button.
  show(text, offerReload = false, undo = null) {
    this.e.text.textContent = text;
    this.e.reload.hidden = !offerReload;
    this.undo = undo;
    this.e.undo.hidden = !undo;
    this.e.root.hidden = false;
  }

  // What the Undo button shown now would take back, or null.
  pendingUndo() {
    return this.e.root.hidden ? null : this.undo;
  }

  hide() {
    this.e.root.hidden = true;
  }

  showing() {
    return this.e.root.hidden ? "" : this.e.text.textContent;
  }
}
