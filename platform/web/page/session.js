// The session with the module: every run is a fresh instance of the compiled module, as a new
// process would be, and its Session is the page's side of page.h for that run (library.js).

// A turn for the page while the program computes: a message to itself, which neither waits
// for the next frame nor is slowed down in a background tab.
const turnChannel = new MessageChannel();
const turnsWaiting = [];
turnChannel.port1.onmessage = () => {
  const next = turnsWaiting.shift();
  if (next) next();
};

class Session {
  constructor(line, invert) {
    this.line = line;           // the seed line's bytes to type at the prompt, or null to wait for one
    this.seed = line === null ? null : decoder.decode(line);
    this.cut = false;           // the line typed was longer than the program reads
    this.invert = invert;
    this.lineBytes = new Uint8Array(0);
    this.lineAt = 0;
    this.lineWaiter = null;
    this.keyPending = false;
    this.keys = [];
    this.keyWaiter = null;
    this.state = 'starting';    // prompt, phases, picture, ended
    this.dead = false;
    this.graphics = false;      // the graphics mode was set: the stage shows the picture
    this.pictures = 0;
    this.pictureWidth = 0;
    this.pictureHeight = 0;
    this.pictureRows = null;
    this.module = null;         // the module's instance, which draws the screen at any size
    // The plan of each picture, as the program drew it: the maze, then with the solution.
    this.plans = [];
    this.figures = { seed: this.seed, invert, enterMs: null, pictureMs: null, turns: 0,
                     longestWithoutTurnMs: null, keysDuringPhases: 0, framesDuringPhases: [], status: null };
    this.computingSince = null;  // the module has computed since then without giving the page a turn
    record.runs.push(this.figures);
  }

  write(bytes) { if (!this.dead) panel.put(decoder.decode(bytes)); }
  clear() { if (!this.dead) panel.clear(); }
  moveCursor(row, column) { if (!this.dead) panel.moveTo(row, column); }
  cursorRow() { return panel.row; }
  cursorColumn() { return panel.column; }
  showCursor(shown) {
    if (this.dead) return;
    panel.cursorShown = shown;
    panel.render();
  }

  beginLine() {
    if (this.dead) return;
    this.state = 'prompt';
    if (record.loadMs === null) record.loadMs = performance.now();
    if (this.line !== null) {
      this.submitLine(this.line, this.cut);
      return;
    }
    const input = document.createElement('input');
    input.type = 'text';
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.maxLength = MOST_TYPED;
    input.setAttribute('autocapitalize', 'off');
    input.setAttribute('aria-label', 'Random number seed');
    input.value = pendingSeedText;
    input.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || event.isComposing) return;
      event.preventDefault();
      this.submitText(input.value);
    });
    // Text pasted, dropped or sent in one piece goes in as a terminal takes it: up to its
    // first line end, which ends the line; a single-line box would make the line end a space.
    input.addEventListener('beforeinput', (event) => {
      let text = event.data;
      if (text == null && event.dataTransfer) text = event.dataTransfer.getData('text/plain');
      if (typeof text !== 'string' || event.isComposing) return;
      const end = text.indexOf('\n');
      const before = input.value.slice(0, input.selectionStart), after = input.value.slice(input.selectionEnd);
      const room = Math.max(0, MOST_TYPED - before.length - after.length);
      // Typing goes in as the box takes it; a paste or a drop exactly as it is.
      if (event.inputType === 'insertText' && end < 0 && text.length <= room) return;
      event.preventDefault();
      const piece = (end < 0 ? text : text.slice(0, end)).slice(0, room);
      if (end >= 0) {
        this.submitText(before + piece + after);
        return;
      }
      input.setRangeText(piece, input.selectionStart, input.selectionEnd, 'end');
    });
    panel.input = input;
    panel.render();
    updateControls();
    input.focus();
  }

  // Text from the seed box: its first line, as the bytes of a terminal's line.
  submitText(text) {
    const end = text.indexOf('\n');
    if (end >= 0) text = text.slice(0, end);
    // Every code unit is at least one byte: a few more than are kept are enough.
    const bytes = encoder.encode(text.slice(0, LINE_KEPT + 2));
    this.submitLine(bytes.subarray(0, LINE_KEPT), bytes.length > LINE_KEPT);
  }

  // The line as a terminal echoes it, then its bytes for the program.
  submitLine(bytes, cut) {
    this.figures.enterMs = performance.now();
    this.line = bytes;
    this.cut = cut;
    this.seed = decoder.decode(bytes);
    this.figures.seed = this.seed;
    pendingSeedText = '';
    if (panel.input) {
      const hadFocus = document.activeElement === panel.input;
      panel.input = null;
      if (hadFocus) stage.focus();
    }
    panel.put(echoed(this.seed) + (cut ? '\u2026' : '') + '\n');
    this.lineBytes = new Uint8Array(bytes.length + 1);
    this.lineBytes.set(bytes);
    this.lineBytes[bytes.length] = 10;
    this.lineAt = 0;
    this.state = 'phases';
    watchFrames(this);
    setAddress(bytes, this.invert);
    updateControls();
    const waiter = this.lineWaiter;
    this.lineWaiter = null;
    if (waiter) waiter();
  }

  takeLineByte() {
    if (this.lineAt >= this.lineBytes.length) return -1;
    const byte = this.lineBytes[this.lineAt++];
    if (this.lineAt === this.lineBytes.length) this.computingSince = performance.now();
    return byte;
  }

  // How long the page went without a turn while the phases ran: from the line taken to the
  // graphics mode.
  gaveTurn() {
    if (this.computingSince === null) return;
    const stretch = performance.now() - this.computingSince;
    this.figures.longestWithoutTurnMs = Math.max(this.figures.longestWithoutTurnMs || 0, stretch);
  }

  whenLine(wakeUp) {
    if (this.lineAt < this.lineBytes.length) wakeUp();
    else this.lineWaiter = wakeUp;
  }

  pushKey(code) {
    if (this.dead || this.state === 'ended' || this.state === 'prompt') return;
    if (this.state === 'phases') this.figures.keysDuringPhases += 1;
    // The picture's answer is given: its buttons are done with until the next picture.
    if (this.state === 'picture') this.keyPending = true;
    this.keys.push(code);
    const waiter = this.keyWaiter;
    this.keyWaiter = null;
    if (waiter) waiter();
  }
  takeKey() { return this.keys.length > 0 ? this.keys.shift() : -1; }
  whenKey(wakeUp) {
    if (this.dead) return;
    if (this.keys.length > 0) wakeUp();
    else this.keyWaiter = wakeUp;
  }

  turn(wakeUp) {
    if (this.dead) return;
    this.figures.turns += 1;
    this.gaveTurn();
    turnsWaiting.push(() => {
      if (this.dead) return;
      if (this.computingSince !== null) this.computingSince = performance.now();
      wakeUp();
    });
    turnChannel.port2.postMessage(0);
  }

  graphicsMode(on) {
    if (this.dead || !on) return;
    this.gaveTurn();
    this.computingSince = null;
    this.graphics = true;
    drawScreen(this);
  }

  // The framebuffer and the picture's packed rows, at a key wait: the stage drawn from the
  // module at its size, the rows kept for Save as PNG.
  showScreen(width, pictureHeight, pictureRows) {
    if (this.dead) return;
    if (this.figures.pictureMs === null) this.figures.pictureMs = performance.now();
    this.pictures += 1;
    this.pictureWidth = width;
    this.pictureHeight = pictureHeight;
    this.pictureRows = pictureRows;
    drawScreen(this);
    if (this.pictures <= 2) printPicture(this, this.pictures - 1);
    this.state = 'picture';
    this.keyPending = false;
    if (document.activeElement === document.body || !document.activeElement) stage.focus();
    updateControls();
  }

  // Comes just before the picture it belongs to.
  showPlan(bytes) {
    if (this.dead) return;
    this.plans[this.pictures] = bytes;
    showPrintSheet(this);
    planOffered(this, bytes);
    mazeText.textContent = describeMaze(this, decoder.decode(bytes));
  }

  ended(status) {
    if (this.dead) return;
    this.figures.status = status;
    this.state = 'ended';
    updateControls();
  }
}

// Animation frames seen while the phases run: the page did not freeze, and what the spinner
// showed in each.
function watchFrames(run) {
  const spinnerRow = panel.row;
  requestAnimationFrame(function frame() {
    if (run.dead || run.state !== 'phases') return;
    run.figures.framesDuringPhases.push((panel.rows[spinnerRow] || [])[0] || '');
    requestAnimationFrame(frame);
  });
}

// An instance of the module compiled once, made at once: a run starts without waiting for a
// turn of the page.
function instantiate(imports, receive) {
  const instance = new WebAssembly.Instance(compiled, imports);
  return receive(instance, compiled) || instance.exports;
}

// The module: from its bytes inlined in the single-file page (gzip, base64), or fetched beside
// the script and compiled while it downloads (index.html starts that before the script loads),
// or from its bytes where the server does not call it application/wasm.
function loadModule() {
  if (typeof wendrilInlineWasm === 'string') {
    const packed = Uint8Array.from(atob(wendrilInlineWasm), (c) => c.charCodeAt(0));
    const bytes = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(bytes).arrayBuffer().then((wasm) => WebAssembly.compile(wasm));
  }
  const fromBytes = () => fetch(wasmUrl).then((response) => {
    if (!response.ok) throw new Error(wasmUrl + ': HTTP ' + response.status);
    return response.arrayBuffer();
  }).then((wasm) => WebAssembly.compile(wasm));
  if (!WebAssembly.compileStreaming) return fromBytes();
  return (window.wendrilEarly || WebAssembly.compileStreaming(fetch(wasmUrl))).catch(fromBytes);
}

// SEED: the line's bytes, or null to ask for one; CUT: a longer line was given.
function startRun(seed, invert, cut) {
  // Nothing to run: the page could not load the module, and its message stays.
  if (!compiled) return;
  if (session) session.dead = true;
  showPrintSheet(null);
  printPicture(null);
  linkOfferReset();
  turnsWaiting.length = 0;
  panel.input = null;
  panel.cursorShown = true;
  panel.clear();
  mazeText.textContent = '';
  invertBox.checked = invert;
  const run = new Session(seed, invert);
  run.cut = Boolean(cut);
  session = run;
  planStart(run);
  updateControls();
  createWendril({
    session: run,
    noInitialRun: true,
    instantiateWasm: instantiate,
    onAbort: (what) => { statusLine.textContent = 'WENDRIL stopped: ' + what; },
  }).then((module) => {
    run.module = module;
    if (!run.dead) module.callMain(invert ? ['INVERT'] : []);
  });
}
