// The page around the program. Every run is a fresh instance of the compiled module, as a
// new process would be; the page is its terminal, keyboard and screen.
(function () {
  'use strict';

  var panelElement = document.getElementById('panel');
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var buttons = {
    solution: document.getElementById('solution'),
    end: document.getElementById('end'),
    save: document.getElementById('save'),
    savePlan: document.getElementById('save-plan'),
    print: document.getElementById('print'),
    fresh: document.getElementById('new'),
  };
  var invertBox = document.getElementById('invert');
  var printImages = [document.getElementById('print-plan'), document.getElementById('print-solution')];
  var statusLine = document.getElementById('status');
  // Inline in the single-file page, the script has no address of its own: the page's.
  var wasmUrl = new URL('wendril.wasm', document.currentScript.src || location.href).href;

  var LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
  var BLACK = LITTLE_ENDIAN ? 0xff000000 : 0x000000ff;
  var WHITE = 0xffffffff;

  var KEY_S = 83;
  var KEY_OTHER = 13;  // what the End button presses: Enter
  // A key with no character of its own starts with ESC in a terminal; that is the key here.
  var KEY_ESCAPE = 27;
  // Keys that a terminal would not send, or that the browser and its user need.
  var NOT_KEYS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'OS', 'CapsLock', 'NumLock',
                  'ScrollLock', 'Tab', 'Dead', 'Process', 'Unidentified', 'Compose'];

  var compiled = null;
  var session = null;
  // For tests and benchmarks: figures of this page's runs.
  var record = { loadMs: null, runs: [] };

  // The panel: a small terminal with rows of cells, a cursor, and the seed box.
  var panel = {
    rows: [[]], row: 0, column: 0, cursorShown: true, input: null,
    clear: function () {
      this.rows = [[]];
      this.row = 0;
      this.column = 0;
      this.shown = [];
      panelElement.textContent = '';
      this.render();
    },
    put: function (text) {
      for (var ch of text) {
        if (ch === '\n') { this.row += 1; this.column = 0; }
        else if (ch === '\r') { this.column = 0; }
        else {
          while (this.rows.length <= this.row) this.rows.push([]);
          var cells = this.rows[this.row];
          while (cells.length < this.column) cells.push(' ');
          cells[this.column] = ch;
          this.column += 1;
        }
      }
      while (this.rows.length <= this.row) this.rows.push([]);
      this.render();
    },
    moveTo: function (row, column) {
      this.row = row; this.column = column;
      while (this.rows.length <= this.row) this.rows.push([]);
      this.render();
    },
    // Only the rows that changed are drawn again: the spinner changes one cell of one row.
    shown: [],
    render: function () {
      for (var r = 0; r < this.rows.length; ++r) {
        var cells = this.rows[r];
        var cursorHere = r === this.row && (this.input || this.cursorShown);
        var look = cells.join('') + (cursorHere ? '\u0000' + this.column + (this.input ? 'i' : 'c') : '');
        var row = this.shown[r];
        if (!row) {
          if (r > 0) panelElement.append('\n');
          row = { element: document.createElement('span'), look: null };
          panelElement.append(row.element);
          this.shown[r] = row;
        }
        if (row.look === look) continue;
        row.look = look;
        var element = row.element;
        element.textContent = '';
        if (!cursorHere) {
          element.append(cells.join(''));
          continue;
        }
        var before = cells.slice(0, this.column).join('');
        while (before.length < this.column) before += ' ';
        element.append(before);
        if (this.input) {
          element.append(this.input, cells.slice(this.column).join(''));
        } else {
          var cursor = document.createElement('span');
          cursor.className = 'cursor';
          cursor.textContent = cells[this.column] || ' ';
          element.append(cursor, cells.slice(this.column + 1).join(''));
        }
      }
    },
  };

  // A turn for the page while the program computes: a message to itself, which neither waits
  // for the next frame nor is slowed down in a background tab.
  var turnChannel = new MessageChannel();
  var turnsWaiting = [];
  turnChannel.port1.onmessage = function () {
    var next = turnsWaiting.shift();
    if (next) next();
  };

  function Session(seed, invert) {
    this.seed = seed;           // the line to type at the prompt, or null to wait for one
    this.invert = invert;
    this.lineBytes = [];
    this.lineWaiter = null;
    this.keys = [];
    this.keyWaiter = null;
    this.state = 'starting';    // prompt, phases, picture, ended
    this.dead = false;
    this.pictures = 0;
    this.pictureRows = null;
    // The plan of each picture, as the program drew it: the maze, then with the solution.
    this.plans = [];
    this.figures = { seed: seed, invert: invert, enterMs: null, pictureMs: null, turns: 0,
                     keysDuringPhases: 0, framesDuringPhases: [], status: null };
    record.runs.push(this.figures);
  }

  Session.prototype = {
    write: function (bytes) { if (!this.dead) panel.put(new TextDecoder().decode(bytes)); },
    clear: function () { if (!this.dead) panel.clear(); },
    moveCursor: function (row, column) { if (!this.dead) panel.moveTo(row, column); },
    cursorRow: function () { return panel.row; },
    cursorColumn: function () { return panel.column; },
    showCursor: function (shown) {
      if (this.dead) return;
      panel.cursorShown = shown;
      panel.render();
    },
    beginLine: function () {
      if (this.dead) return;
      this.state = 'prompt';
      if (record.loadMs === null) record.loadMs = performance.now();
      if (this.seed !== null) {
        this.submitLine(this.seed);
        return;
      }
      var input = document.createElement('input');
      input.type = 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('aria-label', 'Random number seed');
      input.value = pendingSeedText;
      var self = this;
      input.addEventListener('keydown', function (event) {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        self.submitLine(input.value);
      });
      panel.input = input;
      panel.render();
      input.focus();
    },
    // The line as a terminal echoes it, then its bytes for the program.
    submitLine: function (text) {
      // One line: from an address, what follows a line end is no part of the seed.
      text = text.split('\n')[0];
      this.figures.enterMs = performance.now();
      this.figures.seed = text;
      this.seed = text;
      pendingSeedText = '';
      if (panel.input) {
        var hadFocus = document.activeElement === panel.input;
        panel.input = null;
        if (hadFocus) stage.focus();
      }
      panel.put(text + '\n');
      this.lineBytes = Array.from(new TextEncoder().encode(text + '\n'));
      this.state = 'phases';
      watchFrames(this);
      setAddress(text, this.invert);
      updateControls();
      var waiter = this.lineWaiter;
      this.lineWaiter = null;
      if (waiter) waiter();
    },
    takeLineByte: function () { return this.lineBytes.length > 0 ? this.lineBytes.shift() : -1; },
    whenLine: function (wakeUp) {
      if (this.lineBytes.length > 0) wakeUp();
      else this.lineWaiter = wakeUp;
    },
    pushKey: function (code) {
      if (this.dead || this.state === 'ended' || this.state === 'prompt') return;
      if (this.state === 'phases') this.figures.keysDuringPhases += 1;
      this.keys.push(code);
      var waiter = this.keyWaiter;
      this.keyWaiter = null;
      if (waiter) waiter();
    },
    takeKey: function () { return this.keys.length > 0 ? this.keys.shift() : -1; },
    whenKey: function (wakeUp) {
      if (this.dead) return;
      if (this.keys.length > 0) wakeUp();
      else this.keyWaiter = wakeUp;
    },
    turn: function (wakeUp) {
      if (this.dead) return;
      this.figures.turns += 1;
      var self = this;
      turnsWaiting.push(function () { if (!self.dead) wakeUp(); });
      turnChannel.port2.postMessage(0);
    },
    graphicsMode: function (on) {
      if (this.dead || !on) return;
      var context = canvas.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      stage.classList.add('on');
      fitCanvas();
    },
    showScreen: function (width, height, pixels, pictureHeight, pictureRows) {
      if (this.dead) return;
      var context = canvas.getContext('2d');
      var image = context.createImageData(width, height);
      // A pixel's four bytes (red, green, blue, opacity) written as one word.
      var words = new Uint32Array(image.data.buffer);
      for (var i = 0; i < pixels.length; ++i) words[i] = pixels[i] ? WHITE : BLACK;
      context.putImageData(image, 0, 0);
      if (this.figures.pictureMs === null) this.figures.pictureMs = performance.now();
      this.pictures += 1;
      this.pictureWidth = width;
      this.pictureHeight = pictureHeight;
      this.pictureRows = pictureRows;
      this.state = 'picture';
      if (document.activeElement === document.body || !document.activeElement) stage.focus();
      updateControls();
    },
    // Comes just before the picture it belongs to.
    showPlan: function (bytes) {
      if (this.dead) return;
      this.plans[this.pictures] = bytes;
      showPrintSheet(this);
    },
    ended: function (status) {
      if (this.dead) return;
      this.figures.status = status;
      this.state = 'ended';
      updateControls();
    },
  };

  // Animation frames seen while the phases run: the page did not freeze, and what the spinner
  // showed in each.
  function watchFrames(run) {
    var spinnerRow = panel.row;
    requestAnimationFrame(function frame() {
      if (run.dead || run.state !== 'phases') return;
      run.figures.framesDuringPhases.push((panel.rows[spinnerRow] || [])[0] || '');
      requestAnimationFrame(frame);
    });
  }

  var pendingSeedText = '';

  function updateControls() {
    var picture = session && session.state === 'picture';
    buttons.solution.disabled = !picture || session.pictures > 1;
    buttons.end.disabled = !picture;
    buttons.save.disabled = !(session && session.pictureRows);
    var plan = session && session.pictureRows && session.plans.length > 0;
    buttons.savePlan.disabled = !plan;
    buttons.print.disabled = !plan;
    var words = {
      starting: 'Starting…',
      prompt: 'Type a seed and press Enter.',
      phases: 'Carving the maze and raising the relief…',
      picture: session && session.pictures > 1 ? 'The solution: press any key to end.'
                                               : 'Press S for the solution, any other key to end.',
      ended: 'The run has ended. "New maze" starts again.',
    };
    statusLine.textContent = session ? words[session.state] : '';
  }

  // The canvas at 640 x 480 CSS pixels times the largest whole number that fits; on a screen
  // narrower than that, as wide as there is room for, at the same shape.
  // Filling the screen (F11, Alt+Enter), the same: the picture centred on its paper.
  function fitCanvas() {
    var full = document.fullscreenElement === stage;
    var room = full ? window.innerWidth : document.documentElement.clientWidth - 24;
    var scale = Math.floor(Math.min(room / 640, window.innerHeight / 480));
    var width = scale >= 1 ? 640 * scale : Math.max(160, room);
    canvas.style.width = width + 'px';
    canvas.style.height = (width * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);

  // The keys a person reaches for to fill the screen; no key of the run.
  function isFullscreenToggle(event) {
    if (event.ctrlKey || event.metaKey || event.shiftKey) return false;
    return (event.key === 'F11' && !event.altKey) || (event.key === 'Enter' && event.altKey);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
      return;
    }
    // Around the picture, its paper: the screen's corner, which the relief never reaches.
    var corner = canvas.getContext('2d').getImageData(0, 0, 1, 1).data;
    stage.style.background = corner[0] ? '#fff' : '#000';
    if (stage.requestFullscreen) stage.requestFullscreen().catch(function () {});
  }

  // #seed=TEXT&invert, TEXT percent-encoded; a "+" is a plus sign, as typed.
  function readAddress() {
    var address = { seed: null, invert: false };
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var equals = part.indexOf('=');
      var name = equals < 0 ? part : part.slice(0, equals);
      var value = equals < 0 ? '' : part.slice(equals + 1);
      try {
        value = decodeURIComponent(value);
      } catch (_) {
        // Not percent-encoding after all: the text as it stands.
      }
      if (name === 'seed') address.seed = value;
      if (name === 'invert') address.invert = true;
    });
    return address;
  }

  function setAddress(seed, invert) {
    var parts = [];
    if (seed !== null) parts.push('seed=' + encodeURIComponent(seed));
    if (invert) parts.push('invert');
    var hash = parts.length > 0 ? '#' + parts.join('&') : '';
    history.replaceState(null, '', location.pathname + location.search + hash);
  }

  // The plans laid out for printing; without one, the page prints as it is.
  function showPrintSheet(run) {
    printImages.forEach(function (image, i) {
      var bytes = run && run.plans[i];
      image.hidden = !bytes;
      if (bytes) image.src = 'data:image/svg+xml;base64,' + base64(bytes);
      else image.removeAttribute('src');
    });
    document.body.classList.toggle('printable', Boolean(run && run.plans.length > 0));
  }

  function base64(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function download(blob, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  function startRun(seed, invert) {
    // Nothing to run: the page could not load the module, and its message stays.
    if (!compiled) return;
    if (session) session.dead = true;
    showPrintSheet(null);
    turnsWaiting.length = 0;
    panel.input = null;
    panel.cursorShown = true;
    panel.clear();
    stage.classList.remove('on');
    invertBox.checked = invert;
    var run = new Session(seed, invert);
    session = run;
    updateControls();
    createWendril({
      session: run,
      noInitialRun: true,
      instantiateWasm: instantiate,
      onAbort: function (what) { statusLine.textContent = 'WENDRIL stopped: ' + what; },
    }).then(function (module) {
      if (!run.dead) module.callMain(invert ? ['INVERT'] : []);
    });
  }

  document.addEventListener('keydown', function (event) {
    if (!session || event.defaultPrevented || event.isComposing) return;
    var target = event.target;
    // Controls keep their own keys: Space and Enter press a button, and so on.
    if (target && target !== document.body && target !== stage) return;
    if (isFullscreenToggle(event)) {
      if (!stage.classList.contains('on')) return;
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    if (event.ctrlKey || event.metaKey || NOT_KEYS.indexOf(event.key) >= 0 || /^F\d+$/.test(event.key)) return;
    var single = Array.from(event.key).length === 1;
    var code = single && !event.altKey ? event.key.codePointAt(0) : KEY_ESCAPE;
    if (event.key === 'Enter') code = 13;
    if (event.key === 'Backspace') code = 127;
    if (session.state !== 'phases' && session.state !== 'picture') return;
    event.preventDefault();
    session.pushKey(code);
  });

  buttons.solution.addEventListener('click', function () { if (session) session.pushKey(KEY_S); });
  buttons.end.addEventListener('click', function () { if (session) session.pushKey(KEY_OTHER); });
  buttons.fresh.addEventListener('click', function () {
    setAddress(null, invertBox.checked);
    startRun(null, invertBox.checked);
  });
  // INVERT is a word on the command line: a new run, with the seed already given if there is one.
  invertBox.addEventListener('change', function () {
    var seed = session && session.state !== 'prompt' && session.state !== 'starting' ? session.seed : null;
    if (seed === null && panel.input) pendingSeedText = panel.input.value;
    setAddress(seed, invertBox.checked);
    startRun(seed, invertBox.checked);
  });
  window.addEventListener('hashchange', function () {
    var address = readAddress();
    startRun(address.seed, address.invert);
  });
  buttons.save.addEventListener('click', function () {
    if (!session || !session.pictureRows) return;
    var run = session;
    encodePng(run.pictureWidth, run.pictureHeight, run.pictureRows).then(function (blob) {
      download(blob, fileName(run, '.png'));
    });
  });
  // The plan of the picture shown: the bytes the program drew, as WENDRIL_PLAN saves them.
  buttons.savePlan.addEventListener('click', function () {
    if (!session || session.plans.length === 0) return;
    var plan = session.plans[session.plans.length - 1];
    download(new Blob([plan], { type: 'image/svg+xml' }), fileName(session, '.svg'));
  });
  buttons.print.addEventListener('click', function () { window.print(); });

  // The plan is drawn dark on light whatever INVERT says, so its name does not carry it.
  function fileName(run, ending) {
    var seed = (run.seed || '').replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 40);
    return 'wendril' + (seed ? '-' + seed : '') + (run.invert && ending === '.png' ? '-invert' : '') +
           (run.pictures > 1 ? '-solution' : '') + ending;
  }

  // A 1-bit greyscale PNG of packed rows, as the .png screen file is.
  var crcTable = (function () {
    var table = new Uint32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function chunk(type, data) {
    var bytes = new Uint8Array(12 + data.length);
    var view = new DataView(bytes.buffer);
    view.setUint32(0, data.length);
    for (var i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
    bytes.set(data, 8);
    var crc = 0xffffffff;
    for (var j = 4; j < 8 + data.length; ++j) crc = crcTable[(crc ^ bytes[j]) & 0xff] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
    return bytes;
  }

  function encodePng(width, height, rows) {
    var stride = width / 8;
    var raw = new Uint8Array(height * (stride + 1));
    for (var y = 0; y < height; ++y) {
      raw[y * (stride + 1)] = 0;  // filter: none
      raw.set(rows.subarray(y * stride, (y + 1) * stride), y * (stride + 1) + 1);
    }
    var header = new Uint8Array(13);
    var view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header[8] = 1;  // bit depth
    header[9] = 0;  // greyscale
    var compressed = new Response(new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate')));
    return compressed.arrayBuffer().then(function (zlib) {
      var signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
      return new Blob([signature, chunk('IHDR', header), chunk('IDAT', new Uint8Array(zlib)),
                       chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
    });
  }

  // What tests and benchmarks read.
  window.wendril = {
    record: record,
    state: function () { return session ? session.state : 'loading'; },
    shownPictures: function () { return session ? session.pictures : 0; },
    // The plans of this run so far, base64.
    plans: function () { return session ? session.plans.map(base64) : []; },
    // The view's radians per degree, cosines and sines as this build's libm computes them, in hex.
    viewAngleBits: function (elevation, azimuth) {
      return createWendril({ noInitialRun: true, instantiateWasm: instantiate }).then(function (module) {
        var at = module._web_view_angles(elevation, azimuth) / 8;
        return Array.from(module.HEAPF64.subarray(at, at + 5), function (d) {
          var view = new DataView(new ArrayBuffer(8));
          view.setFloat64(0, d);
          return view.getBigUint64(0).toString(16).padStart(16, '0');
        });
      });
    },
  };

  // An instance of the module compiled once, made at once: a run starts without waiting for a
  // turn of the page.
  function instantiate(imports, receive) {
    var instance = new WebAssembly.Instance(compiled, imports);
    receive(instance, compiled);
    return instance.exports;
  }

  // The module: from its bytes inlined in the single-file page (gzip, base64), or fetched beside
  // the script and compiled while it downloads (index.html starts that before the script loads),
  // or from its bytes where the server does not call it application/wasm.
  function loadModule() {
    if (typeof wendrilInlineWasm === 'string') {
      var packed = Uint8Array.from(atob(wendrilInlineWasm), function (c) { return c.charCodeAt(0); });
      var bytes = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(bytes).arrayBuffer().then(function (wasm) { return WebAssembly.compile(wasm); });
    }
    function fromBytes() {
      return fetch(wasmUrl).then(function (response) {
        if (!response.ok) throw new Error(wasmUrl + ': HTTP ' + response.status);
        return response.arrayBuffer();
      }).then(function (wasm) { return WebAssembly.compile(wasm); });
    }
    if (!WebAssembly.compileStreaming) return fromBytes();
    return (window.wendrilEarly || WebAssembly.compileStreaming(fetch(wasmUrl))).catch(fromBytes);
  }

  // Kept for use without the network by the service worker beside the page, once the page has
  // what it needs; a page opened as a file, or the single file, is kept already.
  function keepOffline() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:' || typeof wendrilInlineWasm === 'string') return;
    navigator.serviceWorker.register(new URL('sw.js', wasmUrl).href, { updateViaCache: 'none' })
      .catch(function () {});
  }

  loadModule().then(function (module) {
    compiled = module;
    var address = readAddress();
    startRun(address.seed, address.invert);
    keepOffline();
  }, function (error) {
    // Nothing can run: no control may start one.
    buttons.fresh.disabled = true;
    invertBox.disabled = true;
    statusLine.textContent = location.protocol === 'file:'
      ? 'Open this page through a web server (for example python3 -m http.server -d FOLDER), ' +
        'or open the single file wendril.html: a page opened as a file may not load its WebAssembly.'
      : 'The page could not load WENDRIL: ' + error;
  });
})();
