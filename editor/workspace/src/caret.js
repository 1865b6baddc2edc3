// The caret's blink. CodeMirror blinks its cursor layer with an endless CSS
// animation, and while one runs the engine composites a frame at every display
// refresh, though the picture changes twice a cycle; on a display whose GL is
// drawn by the CPU that kept a core a fifth busy. Here a page timer toggles the
// layer instead: one frame each half cycle, none while the text is not focused
// or the page is hidden.

import { drawSelection, ViewPlugin } from '@codemirror/view';

// One on-and-off cycle, CodeMirror's own.
export const BLINK_MS = 1200;

// Shows the caret solid on restart(true) and toggles it each half period after;
// restart(false) and stop() leave it shown with no timer running.
export class Blinker {
  constructor(show, { period = BLINK_MS, timers = globalThis } = {}) {
    this.show = show;
    this.half = period / 2;
    this.timers = timers;
    this.timer = null;
    this.visible = true;
  }

  restart(active) {
    this.stop();
    if (active) this.timer = this.timers.setInterval(() => this.set(!this.visible), this.half);
  }

  stop() {
    if (this.timer !== null) this.timers.clearInterval(this.timer);
    this.timer = null;
    this.set(true);
  }

  set(visible) {
    if (visible === this.visible) return;
    this.visible = visible;
    this.show(visible);
  }
}

const blinkPlugin = ViewPlugin.fromClass(class {
  constructor(view) {
    this.view = view;
    this.layer = null;
    this.blinker = new Blinker((visible) => {
      // Looked up again should the layer be rebuilt with a new configuration.
      if (!this.layer?.isConnected) this.layer = view.dom.querySelector('.cm-cursorLayer');
      if (this.layer) this.layer.style.opacity = visible ? '' : '0';
    });
    this.onVisibility = () => this.restart();
    view.dom.ownerDocument.addEventListener('visibilitychange', this.onVisibility);
    this.restart();
  }

  restart() {
    const document = this.view.dom.ownerDocument;
    this.blinker.restart(this.view.hasFocus && document.visibilityState !== 'hidden');
  }

  update(update) {
    // A moved caret shows solid, as CodeMirror's restarted animation does.
    if (update.focusChanged || update.selectionSet || update.docChanged) this.restart();
  }

  destroy() {
    this.view.dom.ownerDocument.removeEventListener('visibilitychange', this.onVisibility);
    this.blinker.stop();
  }
});

// drawSelection() with the blink of the timer above in place of the animation.
export function drawSelectionBlinking() {
  return [drawSelection({ cursorBlinkRate: 0 }), blinkPlugin];
}
