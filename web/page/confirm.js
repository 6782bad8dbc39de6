// One question at a time in a modal dialog: ask() shows the question with
// its two answers and resolves true for yes, false for no or Escape. Focus
// starts on the safe answer and goes back where it was.

export class Confirmation {
  // elements: {dialog, text, yes, no}
  constructor(elements) {
    Object.assign(this, elements);
    this.answer = null;
    this.yes.addEventListener("click", () => this.finish(true));
    this.no.addEventListener("click", () => this.finish(false));
    this.dialog.addEventListener("close", () => this.finish(false));
  }

  ask(question, yesLabel, noLabel) {
    this.finish(false);
    this.text.textContent = question;
    this.yes.textContent = yesLabel;
    this.no.textContent = noLabel;
    this.returnTo = document.activeElement;
    this.dialog.showModal();
    this.no.focus();
    return new Promise((resolve) => { this.answer = resolve; });
  }

  finish(yes) {
    const answer = this.answer;
    if (!answer) return;
    this.answer = null;
    if (this.dialog.open) this.dialog.close();
    if (this.returnTo && this.returnTo.isConnected) this.returnTo.focus();
    answer(yes);
  }
}
