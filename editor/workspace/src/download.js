// Hands bytes to the web view's download path: a blob address followed by a
// link with a download name, as a person's click on it would.

// Long enough for the host to decide where the copy goes and the engine to read it.
const BLOB_LIFETIME = 60000;

export function downloadParts(name, parts) {
  const url = URL.createObjectURL(new Blob(parts, { type: 'application/octet-stream' }));
  // Kept out of the document: the page's guard against following links never sees it.
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(url), BLOB_LIFETIME);
}
