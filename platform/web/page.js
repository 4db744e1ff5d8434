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
    copyLink: document.getElementById('copy-link'),
    share: document.getElementById('share'),
    fresh: document.getElementById('new'),
  };
  var invertBox = document.getElementById('invert');
  var printImages = [document.getElementById('print-plan'), document.getElementById('print-solution')];
  var statusLine = document.getElementById('status');
  var mazeText = document.getElementById('maze-text');
  var touch = window.matchMedia('(pointer: coarse)');
  if (touch.addEventListener) touch.addEventListener('change', function () { updateControls(); });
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

  // The seed line as the program reads it keeps 255 bytes; the first 256 of a longer line leave it
  // exactly the same, and that is all the page holds of it (in the address, the panel, the run).
  var LINE_KEPT = 256;
  // What the seed box takes, as a terminal's line editor does.
  var MOST_TYPED = 4096;
  var encoder = new TextEncoder();
  var decoder = new TextDecoder();

  // The panel: a small terminal with rows of cells, a cursor, and the seed box. Each row is a
  // block of its own, the line ends between them kept as text (the panel's text is what the
  // program wrote), so that a narrow screen can flow the program's sentences in lines of its own.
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
        var text = cells.join('');
        var kind = rowKind(text, r > 0 ? this.rows[r - 1].join('') : '', r + 1 < this.rows.length ? this.rows[r + 1].join('') : '');
        var look = text + (cursorHere ? '\u0000' + this.column + (this.input ? 'i' : 'c') : '') + '\u0000' + kind;
        var row = this.shown[r];
        if (!row) {
          if (r > 0) {
            var lineEnd = document.createElement('span');
            lineEnd.className = 'nl';
            lineEnd.textContent = '\n';
            panelElement.append(lineEnd);
          }
          row = { element: document.createElement('span'), look: null };
          panelElement.append(row.element);
          this.shown[r] = row;
        }
        if (row.look === look) continue;
        row.look = look;
        var element = row.element;
        element.className = 'row' + kind;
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
      // The cursor's row in sight once a frame, before it is drawn: asked after every write, the
      // panel's height would lay the page out again each time (a tenth of a shared link's load).
      if (this.sightWaiting) return;
      this.sightWaiting = true;
      requestAnimationFrame(function () { panel.sightWaiting = false; panel.keepCursorInSight(); });
    },
    sightWaiting: false,
    // The cursor's row in sight, whole, in a panel that scrolls (the panel's padding below it).
    keepCursorInSight: function () {
      var cursorRow = this.shown[this.row];
      if (cursorRow && panelElement.scrollHeight > panelElement.clientHeight) {
        var padding = parseFloat(getComputedStyle(panelElement).paddingTop) || 0;
        var top = cursorRow.element.offsetTop - padding, bottom = cursorRow.element.offsetTop + cursorRow.element.offsetHeight + padding;
        if (bottom > panelElement.scrollTop + panelElement.clientHeight) panelElement.scrollTop = bottom - panelElement.clientHeight;
        else if (top < panelElement.scrollTop) panelElement.scrollTop = top;
      }
    },
  };

  // How a row flows where the panel is too narrow for 80 columns: a title centred by its spaces
  // stays centred, and a row that goes on the program's sentence from a full row before it
  // joins that row.
  function rowKind(text, before, after) {
    var kind = '';
    if (/^ {10,}\S/.test(text)) kind += ' centred';
    var goesOn = function (first, next) { return first.trim().length >= 60 && /^\S/.test(next); };
    if (goesOn(text, after)) kind += ' joins';
    if (goesOn(before, text)) kind += ' joined';
    return kind;
  }

  // A turn for the page while the program computes: a message to itself, which neither waits
  // for the next frame nor is slowed down in a background tab.
  var turnChannel = new MessageChannel();
  var turnsWaiting = [];
  turnChannel.port1.onmessage = function () {
    var next = turnsWaiting.shift();
    if (next) next();
  };

  function Session(line, invert) {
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
    this.pictures = 0;
    this.pictureRows = null;
    // The plan of each picture, as the program drew it: the maze, then with the solution.
    this.plans = [];
    this.figures = { seed: this.seed, invert: invert, enterMs: null, pictureMs: null, turns: 0,
                     keysDuringPhases: 0, framesDuringPhases: [], status: null };
    record.runs.push(this.figures);
  }

  Session.prototype = {
    write: function (bytes) { if (!this.dead) panel.put(decoder.decode(bytes)); },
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
      if (this.line !== null) {
        this.submitLine(this.line, this.cut);
        return;
      }
      var input = document.createElement('input');
      input.type = 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.maxLength = MOST_TYPED;
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('aria-label', 'Random number seed');
      input.value = pendingSeedText;
      var self = this;
      input.addEventListener('keydown', function (event) {
        if (event.key !== 'Enter' || event.isComposing) return;
        event.preventDefault();
        self.submitText(input.value);
      });
      // Text pasted, dropped or sent in one piece goes in as a terminal takes it: up to its
      // first line end, which ends the line; a single-line box would make the line end a space.
      input.addEventListener('beforeinput', function (event) {
        var text = event.data;
        if (text == null && event.dataTransfer) text = event.dataTransfer.getData('text/plain');
        if (typeof text !== 'string' || event.isComposing) return;
        var end = text.indexOf('\n');
        var before = input.value.slice(0, input.selectionStart), after = input.value.slice(input.selectionEnd);
        var room = Math.max(0, MOST_TYPED - before.length - after.length);
        // Typing goes in as the box takes it; a paste or a drop exactly as it is.
        if (event.inputType === 'insertText' && end < 0 && text.length <= room) return;
        event.preventDefault();
        var piece = (end < 0 ? text : text.slice(0, end)).slice(0, room);
        if (end >= 0) {
          self.submitText(before + piece + after);
          return;
        }
        input.setRangeText(piece, input.selectionStart, input.selectionEnd, 'end');
      });
      panel.input = input;
      panel.render();
      updateControls();
      input.focus();
    },
    // Text from the seed box: its first line, as the bytes of a terminal's line.
    submitText: function (text) {
      var end = text.indexOf('\n');
      if (end >= 0) text = text.slice(0, end);
      // Every code unit is at least one byte: a few more than are kept are enough.
      var bytes = encoder.encode(text.slice(0, LINE_KEPT + 2));
      this.submitLine(bytes.subarray(0, LINE_KEPT), bytes.length > LINE_KEPT);
    },
    // The line as a terminal echoes it, then its bytes for the program.
    submitLine: function (bytes, cut) {
      this.figures.enterMs = performance.now();
      this.line = bytes;
      this.cut = cut;
      this.seed = decoder.decode(bytes);
      this.figures.seed = this.seed;
      pendingSeedText = '';
      if (panel.input) {
        var hadFocus = document.activeElement === panel.input;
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
      var waiter = this.lineWaiter;
      this.lineWaiter = null;
      if (waiter) waiter();
    },
    takeLineByte: function () { return this.lineAt < this.lineBytes.length ? this.lineBytes[this.lineAt++] : -1; },
    whenLine: function (wakeUp) {
      if (this.lineAt < this.lineBytes.length) wakeUp();
      else this.lineWaiter = wakeUp;
    },
    pushKey: function (code) {
      if (this.dead || this.state === 'ended' || this.state === 'prompt') return;
      if (this.state === 'phases') this.figures.keysDuringPhases += 1;
      // The picture's answer is given: its buttons are done with until the next picture.
      if (this.state === 'picture') this.keyPending = true;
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
      this.graphics = true;
      var context = canvas.getContext('2d');
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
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
      this.keyPending = false;
      if (document.activeElement === document.body || !document.activeElement) stage.focus();
      updateControls();
    },
    // Comes just before the picture it belongs to.
    showPlan: function (bytes) {
      if (this.dead) return;
      this.plans[this.pictures] = bytes;
      showPrintSheet(this);
      mazeText.textContent = describeMaze(this, decoder.decode(bytes));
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
    var run = session;
    var picture = run && run.state === 'picture' && !run.keyPending;
    buttons.solution.disabled = !picture || run.pictures > 1;
    buttons.end.disabled = !picture;
    buttons.save.disabled = !(run && run.pictureRows);
    var plan = run && run.pictureRows && run.plans.length > 0;
    buttons.savePlan.disabled = !plan;
    buttons.print.disabled = !plan;
    var linked = Boolean(run && run.line !== null && run.state !== 'prompt' && run.state !== 'starting');
    buttons.copyLink.disabled = !linked;
    buttons.share.disabled = !linked;
    var taps = touch.matches;
    var solution = run && run.pictures > 1;
    var words = {
      starting: 'Starting…',
      prompt: 'Type a seed and press Enter.',
      phases: 'Carving the maze and raising the relief…',
      picture: solution ? (taps ? 'The solution: tap End to end.' : 'The solution: press any key to end.')
                        : (taps ? 'Tap Solution for the solution, End to end.' : 'Press S for the solution, any other key to end.'),
      ended: 'The run has ended. "New maze" starts again.',
    };
    var said = run ? words[run.state] : '';
    if (run && run.cut && run.state !== 'prompt') said += ' The seed was cut after ' + LINE_KEPT + ' bytes, where the program stops reading.';
    if (notice) said = notice;
    if (statusLine.textContent !== said) statusLine.textContent = said;

    var seed = run && run.seed !== null && run.state !== 'prompt' && run.state !== 'starting' ? shortSeed(run) : null;
    document.title = seed === null ? 'WENDRIL' : 'WENDRIL — ' + (run.seed === '' ? seed : seed.slice(1, -1));
    var label;
    if (seed === null) label = 'The maze: no seed yet';
    else if (run.state === 'phases' && run.pictures === 0) label = 'The maze of seed ' + seed + ', being carved';
    else {
      label = 'The maze of seed ' + seed + (solution ? ' and its solution' : '');
      if (run.state === 'ended') label += '; the run has ended';
      else if (run.state === 'picture') label += ': ' + (solution ? (taps ? 'tap End to end' : 'press any key to end')
                                                                  : (taps ? 'tap Solution for the solution, End to end'
                                                                          : 'press S for the solution, any other key to end'));
    }
    stage.setAttribute('aria-label', label);

    // A control that has just turned itself off had the focus: it goes where the keys work.
    var active = document.activeElement;
    if (!active || active === document.body || active.disabled) focusHome();
  }

  // A sentence of the status line for a while (the link copied), then the state's own again.
  var notice = '';
  var noticeTimer = null;
  function tell(sentence) {
    notice = sentence;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(function () { notice = ''; updateControls(); }, 4000);
    updateControls();
  }

  // Where the focus belongs in each state: the seed box, the picture, or New maze.
  function focusHome() {
    var run = session;
    if (run && run.state === 'prompt' && panel.input && panel.input.isConnected) panel.input.focus();
    else if (run && run.state === 'ended') buttons.fresh.focus();
    else stage.focus({ preventScroll: true });
  }

  // The seed as a label or a title says it: quoted, its control characters shown, not too long.
  function shortSeed(run) {
    var shown = Array.from(echoed(run.seed));
    var most = 40;
    return '"' + (shown.length > most ? shown.slice(0, most).join('') + '…' : shown.join('') + (run.cut ? '…' : '')) + '"';
  }

  // Text as the panel shows it: a control character as its picture (U+2400 on), which a
  // terminal's echo would act on instead.
  function echoed(text) {
    return text.replace(/[\u0000-\u001f\u007f\u0080-\u009f]/g, function (c) {
      var code = c.charCodeAt(0);
      return code < 0x20 ? String.fromCharCode(0x2400 + code) : code === 0x7f ? '\u2421' : '\ufffd';
    });
  }

  // The maze in words, as its plan tells them: the plan's description says first how the plan
  // is drawn, then the maze itself (its cells, its ends, the solution), which is what the
  // picture shows too.
  function describeMaze(run, svg) {
    var desc = /<desc>([^<]*)<\/desc>/.exec(svg);
    var words = desc ? desc[1].slice(desc[1].indexOf('. ') + 2) : '';
    return 'The maze of seed ' + shortSeed(run) + ', seen in relief from the front' + (words ? ': ' + words : '.');
  }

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

  // #seed=TEXT&invert, TEXT the line's bytes percent-encoded; a "+" is a plus sign, as typed.
  // The names in any case, as the command line takes INVERT; invert=0 and invert=false are off.
  // The seed is the address's first line, and no more of it than the program reads.
  function readAddress() {
    var address = { seed: null, cut: false, invert: false };
    location.hash.replace(/^#/, '').split('&').forEach(function (part) {
      var equals = part.indexOf('=');
      var name = (equals < 0 ? part : part.slice(0, equals)).toLowerCase();
      var value = equals < 0 ? '' : part.slice(equals + 1);
      if (name === 'seed') {
        var line = percentDecoded(value);
        address.seed = line.bytes;
        address.cut = line.cut;
      }
      if (name === 'invert') address.invert = !/^(0|false|no|off)$/i.test(value);
    });
    return address;
  }

  // The bytes of TEXT's first line with its %XX escapes undone (a "%" that starts none is
  // itself), at most LINE_KEPT of them.
  function percentDecoded(text) {
    var bytes = new Uint8Array(LINE_KEPT);
    var length = 0;
    for (var i = 0; i < text.length; ++i) {
      var c = text.charCodeAt(i);
      var piece;
      if (c === 37 && /^[0-9A-Fa-f]{2}$/.test(text.substr(i + 1, 2))) {
        piece = [parseInt(text.substr(i + 1, 2), 16)];
        i += 2;
      } else if (c < 0x80) {
        piece = [c];
      } else {
        var character = String.fromCodePoint(text.codePointAt(i));
        i += character.length - 1;
        piece = encoder.encode(character);
      }
      for (var k = 0; k < piece.length; ++k) {
        if (piece[k] === 10) return { bytes: bytes.slice(0, length), cut: false };
        if (length === LINE_KEPT) return { bytes: bytes, cut: true };
        bytes[length++] = piece[k];
      }
    }
    return { bytes: bytes.slice(0, length), cut: false };
  }

  // Bytes as encodeURIComponent writes text, for any bytes at all.
  function percentEncoded(bytes) {
    var out = '';
    for (var i = 0; i < bytes.length; ++i) {
      var c = String.fromCharCode(bytes[i]);
      out += /[A-Za-z0-9\-_.!~*'()]/.test(c) ? c : '%' + (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16).toUpperCase();
    }
    return out;
  }

  function setAddress(line, invert) {
    var parts = [];
    if (line !== null) parts.push('seed=' + percentEncoded(line));
    if (invert) parts.push('invert');
    var hash = parts.length > 0 ? '#' + parts.join('&') : '';
    try {
      history.replaceState(null, '', location.pathname + location.search + hash);
    } catch (_) {
      // An address the browser will not take (a page opened from a file in some browsers): the
      // maze is drawn all the same.
    }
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

  // SEED: the line's bytes, or null to ask for one; CUT: a longer line was given.
  function startRun(seed, invert, cut) {
    // Nothing to run: the page could not load the module, and its message stays.
    if (!compiled) return;
    if (session) session.dead = true;
    showPrintSheet(null);
    turnsWaiting.length = 0;
    panel.input = null;
    panel.cursorShown = true;
    panel.clear();
    mazeText.textContent = '';
    invertBox.checked = invert;
    var run = new Session(seed, invert);
    run.cut = Boolean(cut);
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
    // The seed box keeps its keys, and a button or INVERT the keys that press it (Enter and
    // Space, Space); every other key is the run's wherever the focus is, as on a terminal.
    if (target === panel.input && panel.input) return;
    var pressing = event.key === ' ' || (event.key === 'Enter' && target && target.tagName === 'BUTTON');
    if (target && target !== document.body && target !== stage && pressing && !event.altKey) return;
    if (isFullscreenToggle(event)) {
      if (!session.graphics) return;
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
    updateControls();
  });

  // A control pressed with the mouse or a finger hands the focus back to where the keys work,
  // so that S and any other key go on answering the run; from the keyboard it stays.
  function pointerPressed(event) {
    if (event.detail > 0) focusHome();
  }
  document.querySelector('.controls').addEventListener('click', function (event) {
    if (event.target.closest('button, .toggle')) setTimeout(function () { pointerPressed(event); }, 0);
  });

  buttons.solution.addEventListener('click', function () {
    if (session) session.pushKey(KEY_S);
    updateControls();
  });
  buttons.end.addEventListener('click', function () {
    if (session) session.pushKey(KEY_OTHER);
    updateControls();
  });
  buttons.fresh.addEventListener('click', function () {
    setAddress(null, invertBox.checked);
    startRun(null, invertBox.checked);
  });
  // INVERT is a word on the command line: a new run, with the seed already given if there is one.
  invertBox.addEventListener('change', function () {
    var given = session && session.state !== 'prompt' && session.state !== 'starting' && session.line !== null;
    var seed = given ? session.line : null;
    if (seed === null && panel.input) pendingSeedText = panel.input.value;
    var cut = given && session.cut;
    setAddress(seed, invertBox.checked);
    startRun(seed, invertBox.checked, cut);
  });
  window.addEventListener('hashchange', function () {
    var address = readAddress();
    startRun(address.seed, address.invert, address.cut);
  });
  // The address that opens this maze drawn, on the clipboard; said in the status line.
  buttons.copyLink.addEventListener('click', function () {
    var link = location.href;
    var done = function () { tell('The link to this maze is on the clipboard: paste it to share the maze.'); };
    var failed = function () { tell('The link could not be copied here: copy it from the address bar.'); };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(done, function () { if (copyByHand(link)) done(); else failed(); });
    } else if (copyByHand(link)) {
      done();
    } else {
      failed();
    }
  });
  // Where the clipboard's interface is missing (a page not served securely): a selection copied.
  function copyByHand(text) {
    var area = document.createElement('textarea');
    area.value = text;
    area.setAttribute('readonly', '');
    area.className = 'visually-hidden';
    document.body.append(area);
    area.select();
    var copied = false;
    try {
      copied = document.execCommand('copy');
    } catch (_) {
      copied = false;
    }
    area.remove();
    return copied;
  }
  buttons.share.addEventListener('click', function () {
    if (typeof navigator.share !== 'function' || !session || session.line === null) return;
    navigator.share({ title: document.title, text: 'A maze of WENDRIL, seed ' + shortSeed(session) + '.', url: location.href })
      .catch(function () {});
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
    // Emscripten may hand back the exports wrapped (an async wait's rewinding): those are the ones.
    return receive(instance, compiled) || instance.exports;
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
    startRun(address.seed, address.invert, address.cut);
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
