// Last: what tests and benchmarks read, and the page started once the module is compiled.
window.wendril = {
  record,
  state: () => (session ? session.state : 'loading'),
  shownPictures: () => (session ? session.pictures : 0),
  // The plans of this run so far, base64.
  plans: () => (session ? session.plans.map(base64) : []),
  // The view's radians per degree, cosines and sines as this build's libm computes them, in hex.
  viewAngleBits: (elevation, azimuth) =>
    createWendril({ noInitialRun: true, instantiateWasm: instantiate }).then((module) => {
      const at = module._web_view_angles(elevation, azimuth) / 8;
      return Array.from(module.HEAPF64.subarray(at, at + 5), (d) => {
        const view = new DataView(new ArrayBuffer(8));
        view.setFloat64(0, d);
        return view.getBigUint64(0).toString(16).padStart(16, '0');
      });
    }),
};

// Kept for use without the network by the service worker beside the page, once the page has
// what it needs; a page opened as a file, or the single file, is kept already.
function keepOffline() {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:' || typeof wendrilInlineWasm === 'string') return;
  navigator.serviceWorker.register(new URL('sw.js', wasmUrl).href, { updateViaCache: 'none' })
    .catch(() => {});
}

loadModule().then((module) => {
  compiled = module;
  const address = readAddress();
  startRun(address.seed, address.invert, address.cut);
  keepOffline();
}, (error) => {
  // Nothing can run: no control may start one.
  buttons.fresh.disabled = true;
  invertBox.disabled = true;
  statusLine.classList.add('message');
  statusLine.textContent = location.protocol === 'file:'
    ? 'A page opened as a file may not load its WebAssembly. Open the single file wendril.html ' +
      'instead, or serve this folder and open it from there, for example with ' +
      'python3 -m http.server --bind 127.0.0.1 -d FOLDER and then http://127.0.0.1:8000/.'
    : 'The page could not load WENDRIL: ' + error;
});
