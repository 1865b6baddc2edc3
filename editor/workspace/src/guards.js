// What the page keeps from the engine's defaults: dropped files and the reload keys.
//
// A dragged file is the host's to open, in a tab of its own
// (the window's drop target takes it before the page sees it): should one reach
// the page all the same, it is refused, never pasted into the document as text
// nor followed away from the page. Dragged text goes where the page takes text.

const carriesFiles = (e) => !!e.dataTransfer && Array.from(e.dataTransfer.types).includes('Files');

export function refuseFileDrops(target) {
  const refuse = (e) => {
    if (!carriesFiles(e)) return;
    // Ahead of the editor's own handlers, which would insert the file's text.
    e.preventDefault();
    e.stopPropagation();
    e.dataTransfer.dropEffect = 'none';
  };
  for (const type of ['dragenter', 'dragover', 'drop']) target.addEventListener(type, refuse, true);
}

// Keys that would reload the page: the page's documents live in it.
export function isReloadKey(e) {
  if (e.key === 'F5' || e.key === 'BrowserRefresh') return true;
  return (e.ctrlKey || e.metaKey) && !e.altKey && (e.key === 'r' || e.key === 'R');
}
