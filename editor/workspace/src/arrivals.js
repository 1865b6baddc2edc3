// Files the host announced with "opening" and is still streaming. One that
// takes longer than a moment gets a tab of its own, with its name and the
// share of its bytes received; the tab goes when the document opens, when its
// stream fails, or when the stream stops coming.

// How long an open may take before its tab shows.
export const PROGRESS_DELAY = 300;
// The channel gives up on a chunk after this long: so does the tab.
export const STALL_TIMEOUT = 15000;

export class Arrivals {
  // onShown(list) follows the shown arrivals; onProgress(arrival) each chunk of a shown one.
  constructor({ timers, onShown, onProgress, delay = PROGRESS_DELAY, stall = STALL_TIMEOUT }) {
    this.timers = timers;
    this.onShown = onShown;
    this.onProgress = onProgress;
    this.delay = delay;
    this.stall = stall;
    this.byId = new Map();
  }

  // The host's stream "open<id>" of `size` bytes follows; its tab shows after `delay`.
  expect(id, name, size, delay = this.delay) {
    this.drop(id);
    const arrival = { id, name, size, received: 0, shown: false, chunks: 0, timer: null, watch: null };
    const show = () => {
      arrival.timer = null;
      arrival.shown = true;
      this.onShown(this.shown());
    };
    this.byId.set(id, arrival);
    this.watch(arrival);
    if (delay <= 0) show();
    else arrival.timer = this.timers.setTimeout(show, delay);
  }

  // `received` bytes of the stream have come in.
  progress(id, received) {
    const arrival = this.byId.get(id);
    if (!arrival) return;
    arrival.received = Math.min(received, arrival.size);
    arrival.chunks++;
    if (arrival.shown) this.onProgress(arrival);
  }

  // The document opened, or its stream failed.
  drop(id) {
    const arrival = this.byId.get(id);
    if (!arrival) return;
    this.byId.delete(id);
    if (arrival.timer !== null) this.timers.clearTimeout(arrival.timer);
    this.timers.clearTimeout(arrival.watch);
    if (arrival.shown) this.onShown(this.shown());
  }

  clear() {
    for (const id of [...this.byId.keys()]) this.drop(id);
  }

  shown() {
    return [...this.byId.values()].filter((a) => a.shown);
  }

  // Checked once in each stall period rather than re-armed on every chunk.
  watch(arrival) {
    const seen = arrival.chunks;
    arrival.watch = this.timers.setTimeout(() => {
      if (this.byId.get(arrival.id) !== arrival) return;
      if (arrival.chunks === seen) this.drop(arrival.id);
      else this.watch(arrival);
    }, this.stall);
  }
}
