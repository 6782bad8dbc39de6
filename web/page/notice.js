// The notice bar: one message at a time over the page's foot, so showing it
// moves nothing else. It can offer to reload the songs, which it tells with
// a "notice-reload" event on its root.

export class Notice {
  // elements: {root, text, reload, close}
  constructor(elements) {
    this.e = elements;
    elements.close.addEventListener("click", () => this.hide());
    elements.reload.addEventListener("click", () => {
      this.hide();
      elements.root.dispatchEvent(new CustomEvent("notice-reload"));
    });
  }

  show(text, offerReload = false) {
    this.e.text.textContent = text;
    this.e.reload.hidden = !offerReload;
    this.e.root.hidden = false;
  }

  hide() {
    this.e.root.hidden = true;
  }

  showing() {
    return this.e.root.hidden ? "" : this.e.text.textContent;
  }
}
