// The web page served from its folder and used in headless Chromium as a person would, held
// against the native program of the same tree, run in this same test.
//   node page_test.mjs --page DIR --wendril BIN --angles BIN --fit BIN --chromium BIN --out DIR
//                      [--screenshot FILE]
// WENDRIL_WEB_SCREENSHOT=FILE in the environment does what --screenshot does: the README's
// picture of the page, taken on the way.
// Status 0 when every check passes, 1 when one fails, 77 when there is no browser or page.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync,
         writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchChromium } from './devtools.mjs';
import { LAST_RUN, axeViolations, decodePng, describeViolations, pbmPixels, runNative, servePage,
         testOptions, typeSeedAndWait } from './harness.mjs';

const options = testOptions('page_test', ['page', 'wendril', 'angles', 'fit', 'out']);
mkdirSync(options.out, { recursive: true });
for (const old of readdirSync(options.out)) if (/^failed-\d+\.png$/.test(old)) rmSync(join(options.out, old));
if (!options.screenshot && process.env.WENDRIL_WEB_SCREENSHOT) options.screenshot = process.env.WENDRIL_WEB_SCREENSHOT;
for (const path of ['page', 'wendril', 'angles', 'fit', 'out']) options[path] = resolve(options[path]);

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// ---------------------------------------------------------------- the page, served

const served = await servePage(options.page);
const { requests, origin } = served;
const pageUrl = served.url;
const native = (line, keys, flags) => runNative(options.wendril, line, keys, flags);

const browser = await launchChromium(options.chromium);
const page = await browser.newPage();
const downloads = mkdtempSync(join(tmpdir(), 'wendril-web-downloads-'));
const finished = new Map();
browser.on((message) => {
  if (message.method === 'Browser.downloadProgress' && message.params.state === 'completed') finished.set(message.params.guid, true);
});
await browser.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
const fetched = [];
const thrown = [];
page.on((message) => {
  if (message.method === 'Network.requestWillBeSent') fetched.push(message.params.request.url);
  if (message.method === 'Runtime.exceptionThrown') thrown.push(JSON.stringify(message.params.exceptionDetails).slice(0, 400));
  if (message.method === 'Runtime.consoleAPICalled' && ['error', 'warning', 'assert'].includes(message.params.type)) {
    thrown.push(message.params.args.map((a) => a.value ?? a.description).join(' '));
  }
});
await page.send('Network.enable');
await page.send('Runtime.enable');
await page.send('Page.enable');

// ---------------------------------------------------------------- what a person does

const lastRun = () => page.evaluate(LAST_RUN);

async function waitForState(wanted, pictureCount = null) {
  const condition = pictureCount === null
    ? `wendril.state() === ${JSON.stringify(wanted)}`
    : `wendril.state() === ${JSON.stringify(wanted)} && wendril.shownPictures() === ${pictureCount}`;
  await page.waitFor(condition, `the page to reach "${wanted}"${pictureCount ? ` with picture ${pictureCount}` : ''}`);
}

// The canvas as the framebuffer's PBM rows (one bit a pixel, 1 for black), read back through the
// program's row map: the canvas must be 640 x 480 or a whole multiple of it, black and white
// only, each of its pixels the framebuffer's pixel that the map puts there.
async function canvasPixels() {
  const base64 = await page.evaluate(`(() => {
    const canvas = document.getElementById('screen');
    const k = canvas.width / 640;
    if (!Number.isInteger(k) || k < 1 || canvas.height !== 480 * k) return 'size ' + canvas.width + 'x' + canvas.height;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const bits = new Int8Array(640 * 200).fill(-1);
    for (let y = 0; y < canvas.height; ++y) {
      const row = Math.floor(Math.floor(y / k) * 200 / 480);
      for (let x = 0; x < canvas.width; ++x) {
        const i = 4 * (y * canvas.width + x), r = data[i], g = data[i + 1], b = data[i + 2];
        if (!((r === 0 && g === 0 && b === 0) || (r === 255 && g === 255 && b === 255))) return 'colour ' + [r, g, b] + ' at ' + x + ',' + y;
        const at = row * 640 + Math.floor(x / k), bit = r === 0 ? 1 : 0;
        if (bits[at] < 0) bits[at] = bit;
        else if (bits[at] !== bit) return 'map: canvas pixel ' + x + ',' + y + ' is not the screen pixel the row map puts there';
      }
    }
    const bytes = new Uint8Array(80 * 200);
    for (let i = 0; i < 640 * 200; ++i) if (bits[i] === 1) bytes[i >> 3] |= 0x80 >> (i & 7);
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text);
  })()`);
  if (/^(size|colour|map)/.test(base64)) throw new Error(`the canvas is not the screen: ${base64}`);
  return Buffer.from(base64, 'base64');
}

function sameScreen(got, want, what) {
  if (Buffer.compare(got, want) === 0) return;
  let differ = 0;
  for (let i = 0; i < want.length; ++i) for (let b = got[i] ^ want[i]; b; b &= b - 1) ++differ;
  throw new Error(`${what}: ${differ} of 128000 pixels differ from the native .pbm (page ${sha256(got).slice(0, 16)}, native ${sha256(want).slice(0, 16)})`);
}

// The page's plans so far against the native program's WENDRIL_PLAN files, byte for byte.
async function samePlans(wanted) {
  const got = (await page.evaluate('wendril.plans()')).map((b) => Buffer.from(b, 'base64'));
  if (got.length !== wanted.length) throw new Error(`the page has ${got.length} plans, not ${wanted.length}`);
  got.forEach((plan, i) => {
    if (Buffer.compare(plan, wanted[i]) !== 0) {
      throw new Error(`plan ${i + 1}: ${plan.length} bytes (${sha256(plan).slice(0, 16)}), native ${wanted[i].length} (${sha256(wanted[i]).slice(0, 16)})`);
    }
  });
}

async function startNewMaze() {
  await page.click('#new');
  await waitForState('prompt');
}

// A key as the keyboard gives it, or one of the page's buttons for touch screens.
async function pressKey(key) {
  if (key.startsWith('button:')) await page.click(`#${key.slice(7)}`);
  else await page.press(key);
}

// The bytes of a seed line as an address holds them, as encodeURIComponent writes text.
const percentEncoded = (bytes) => [...bytes].map((b) => (/[A-Za-z0-9\-_.!~*'()]/.test(String.fromCharCode(b))
  ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase().padStart(2, '0')}`)).join('');

const KEY_BYTES = { Enter: '\n', Escape: '\x1b', 'Alt+s': '\x1bs' };
const keyByte = (key) => (key === 'button:solution' ? 'S' : key === 'button:end' ? '\n' : KEY_BYTES[key] || key);

const checks = [];
const check = (name, body) => checks.push({ name, body });
const figures = [];

// ---------------------------------------------------------------- the checks

// The service worker keeps the three files: once it holds them, nothing else has been asked for.
// Without one, navigator.serviceWorker.ready never settles: each look gives up after a while.
// (Its cache of a build holds the three and the mark that they are whole: tests/web/worker_test.mjs.)
const KEPT = `Promise.race([new Promise((done) => setTimeout(() => done(false), 500)),
  navigator.serviceWorker.ready.then(() => caches.keys())
    .then((names) => Promise.all(names.filter((name) => name !== 'wendril-loads')
      .map((name) => caches.open(name).then((cache) => cache.keys()))))
    .then((lists) => lists.length === 1 && lists[0].length === 4)])`;

check('the page loads three files and its service worker, and asks for nothing after', async () => {
  requests.length = 0;
  fetched.length = 0;
  await page.open(pageUrl);
  await waitForState('prompt');
  await page.waitFor(KEPT, 'the service worker to keep the page');
  const loaded = [...new Set(requests)].sort();
  if (JSON.stringify(loaded) !== JSON.stringify(['/', '/sw.js', '/wendril.js', '/wendril.wasm'])) throw new Error(`requests at load: ${loaded}`);
  const elsewhere = fetched.filter((url) => !url.startsWith(origin));
  if (elsewhere.length > 0) throw new Error(`requests elsewhere: ${elsewhere}`);
});

check('the title and the prompt are as the program writes them', async () => {
  const written = native('', '').stdout;
  const panel = await page.evaluate('document.getElementById("panel").textContent');
  if (panel !== written) throw new Error(`panel ${JSON.stringify(panel)}\nnative ${JSON.stringify(written)}`);
  const focused = await page.evaluate('document.activeElement && document.activeElement.getAttribute("aria-label")');
  if (focused !== 'Random number seed') throw new Error(`the seed box has no focus (${focused})`);
});

check("the view's sines, cosines and arctangent have the native bits", async () => {
  const reference = JSON.parse(spawnSync(options.angles, []).stdout.toString());
  const bits = await page.evaluate(`wendril.viewAngleBits(${reference.elevation}, ${reference.azimuth})`);
  if (JSON.stringify(bits) !== JSON.stringify(reference.bits)) throw new Error(`page ${bits}, native ${reference.bits}`);
});

// Seed lines typed at the prompt, the keys after them, the picture after each wait.
const SEEDS = [
  { name: 'a word', line: 'hello', keys: ['q'] },
  { name: 'a word and "S"', line: 'hello', keys: ['S', 'x'] },
  { name: '"s" and Enter', line: 'hello', keys: ['s', 'Enter'] },
  { name: 'INVERT toggled at the prompt, "S"', line: 'hello', invert: true, keys: ['S', 'Escape'] },
  { name: 'an empty line', line: '', keys: ['S', 'q'] },
  { name: 'a long line', line: 'maze' + 'z'.repeat(400), keys: ['S', 'q'] },
  { name: 'bytes above 127', line: 'h\u00e9llo w\u00f6rld \u2713', keys: ['S', 'q'] },
  { name: 'digits, the touch buttons', line: '12345', keys: ['button:solution', 'button:end'] },
  { name: 'another key than "S"', line: 'WENDRIL', keys: ['Escape'] },
  { name: 'Alt and "s" is another key', line: 'alt', keys: ['Alt+s'] },
];

for (const c of SEEDS) {
  check(`seed: ${c.name}`, async () => {
    requests.length = 0;
    await startNewMaze();
    if (Boolean(c.invert) !== (await page.evaluate('document.getElementById("invert").checked'))) {
      await page.click('#invert');
      await page.waitFor(`wendril.state() === "prompt" && document.getElementById("invert").checked === ${Boolean(c.invert)}`, 'INVERT');
    }
    await typeSeedAndWait(page, c.line);
    const first = native(c.line, 'q', { invert: c.invert, plan: true });
    sameScreen(await canvasPixels(), pbmPixels(first.screen), 'the picture');
    await samePlans([first.plan]);
    const run = await lastRun();
    figures.push({ seed: c.name, pageMs: run.pictureMs - run.enterMs, nativeMs: first.ms });
    const hash = await page.evaluate('location.hash');
    // No more of a long line than the program reads.
    const wanted = `#seed=${percentEncoded(Buffer.from(c.line, 'utf8').subarray(0, 255))}${c.invert ? '&invert' : ''}`;
    if (hash !== wanted) throw new Error(`the address says ${hash}, not ${wanted}`);

    await pressKey(c.keys[0]);
    if (keyByte(c.keys[0]).toUpperCase() === 'S') {
      await waitForState('picture', 2);
      const solution = native(c.line, keyByte(c.keys[0]) + 'q', { invert: c.invert, plan: true });
      sameScreen(await canvasPixels(), pbmPixels(solution.screen), 'the solution');
      await samePlans([first.plan, solution.plan]);
      await pressKey(c.keys[1]);
    }
    await waitForState('ended');
    const status = (await lastRun()).status;
    if (status !== 0) throw new Error(`exit status ${status}`);
    if (requests.length > 0) throw new Error(`requests from New maze to the end: ${requests}`);
  });
}

check('a seed and INVERT in the address open the maze drawn', async () => {
  const line = 'shared link';
  await page.open(`${pageUrl}#seed=${encodeURIComponent(line)}&invert`);
  await waitForState('picture', 1);
  sameScreen(await canvasPixels(), pbmPixels(native(line, 'q', { invert: true }).screen), 'the linked maze');
  if (!(await page.evaluate('document.getElementById("invert").checked'))) throw new Error('INVERT is not shown on');
  const record = await page.evaluate('wendril.record');
  figures.push({ load: record.loadMs });
  // A changed address is a new maze, without a reload.
  requests.length = 0;
  await page.evaluate(`location.hash = '#seed=hello'`);
  await page.waitFor('wendril.state() === "picture" && !document.getElementById("invert").checked', 'the new address');
  sameScreen(await canvasPixels(), pbmPixels(native('hello', 'q').screen), 'the maze of the changed address');
  if (requests.length > 0) throw new Error(`requests after a changed address: ${requests}`);
  // A plus sign is itself, and a seed is one line: nothing after a line end is typed as a key.
  await page.evaluate(`location.hash = '#seed=a+b%0AS'`);
  await page.waitFor('wendril.state() === "picture" && location.hash === "#seed=a%2Bb"', 'the address with a line end');
  sameScreen(await canvasPixels(), pbmPixels(native('a+b', 'q').screen), 'the maze of "a+b"');
  await new Promise((r) => setTimeout(r, 200));
  if ((await page.evaluate('wendril.shownPictures()')) !== 1) throw new Error('what followed the line end was taken as a key');
});

check('F11 and Alt+Enter fill the screen with the stage and back, and are no key of the run', async () => {
  await startNewMaze();
  await typeSeedAndWait(page, 'hello');
  for (const key of ['F11', 'Alt+Enter']) {
    const full = await page.evaluate('document.fullscreenElement === document.getElementById("stage")');
    await pressKey(key);
    await page.waitFor(`(document.fullscreenElement === document.getElementById("stage")) === ${!full}`, `${key}: fullscreen ${!full}`);
    const size = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                               return [r.width, r.height, r.x, r.y, window.innerWidth, window.innerHeight]; })()`);
    const [width, height, x, y, roomW, roomH] = size;
    if (width % 640 !== 0 || height !== width * 3 / 4) throw new Error(`${key}: the canvas is ${width} x ${height}`);
    if (!full && (Math.abs(x - (roomW - width) / 2) > 1 || Math.abs(y - (roomH - height) / 2) > 1))
      throw new Error(`${key}: the picture is not centred (${size})`);
    if ((await page.evaluate('wendril.state()')) !== 'picture') throw new Error(`${key} ended the run`);
  }
  await page.press('q');
  await waitForState('ended');
  if ((await lastRun()).status !== 0) throw new Error('the run did not end well after F11 and Alt+Enter');
});

// A run of a few milliseconds takes no turn at all, so the runs that must meet a key or a click
// during their phases run on a processor slowed down.
async function slowedDown(body, rate = 8) {
  await page.send('Emulation.setCPUThrottlingRate', { rate });
  try {
    return await body();
  } finally {
    await page.send('Emulation.setCPUThrottlingRate', { rate: 1 });
  }
}

check('a key pressed during the phases answers the wait that follows', async () => {
  // Both at once, as a quick typist would: "S" arrives while the maze is being computed. On a busy
  // machine it may come only after them, which shows nothing, so that is tried again.
  for (let attempt = 1; ; ++attempt) {
    await startNewMaze();
    await page.type('hello');
    await slowedDown(async () => {
      await Promise.all([page.press('Enter', { wait: false }), page.press('S', { wait: false })]);
      await waitForState('picture', 2);
    });
    const run = await lastRun();
    sameScreen(await canvasPixels(), pbmPixels(native('hello', 'Sq').screen), 'the solution');
    await page.press('q');
    await waitForState('ended');
    if (run.keysDuringPhases >= 1) break;
    if (attempt === 3) throw new Error('in three runs the key came after the phases, not during them');
  }
});

check('New maze while the phases run leaves nothing of the old run', async () => {
  await startNewMaze();
  const box = await page.evaluate(`(() => { const r = document.getElementById('new').getBoundingClientRect();
                                            return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
  const at = { x: box[0], y: box[1], button: 'left', clickCount: 1 };
  await page.type('old run');
  // The click arrives while the old run computes, as the Enter before it set it going.
  await slowedDown(async () => {
    await Promise.all([page.press('Enter', { wait: false }),
                       page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at }),
                       page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at })]);
    await waitForState('prompt');
  });
  await new Promise((r) => setTimeout(r, 200));
  const panel = await page.evaluate('document.getElementById("panel").textContent');
  const written = native('', '').stdout;
  if (panel !== written || (await page.evaluate('wendril.state()')) !== 'prompt') {
    throw new Error(`the old run wrote on: ${JSON.stringify(panel)}`);
  }
  await typeSeedAndWait(page, 'new run');
  sameScreen(await canvasPixels(), pbmPixels(native('new run', 'q').screen), 'the new maze');
  await page.press('q');
  await waitForState('ended');
});

check('the page stays live and the spinner is seen turning while the phases run', async () => {
  // A run of a few milliseconds needs no turn at all, so both are looked for in a run long enough
  // for many: the seed of 665 attempts on a processor slowed down. A turn comes every frame
  // (16 ms) while the phases run, so no stretch without one should come near a quarter of the run,
  // however busy the machine. The browser's throttling is itself uneven (a slowed run took 250 ms
  // one time, 700 ms another), so a run too short to show two turns is made again, up to three times.
  let shown = new Set();
  let frames = [];
  let slow = null;
  const live = (run) => run.turns >= 2 && run.longestWithoutTurnMs <= (run.pictureMs - run.enterMs) / 4;
  for (let attempt = 0; attempt < 3 && (shown.size < 2 || !live(slow)); ++attempt) {
    await startNewMaze();
    await slowedDown(() => typeSeedAndWait(page, '61341790'), 20);
    slow = await lastRun();
    await page.press('q');
    await waitForState('ended');
    frames = slow.framesDuringPhases;
    shown = new Set(frames.filter((ch) => ch && '|/-\\'.includes(ch)));
    console.log(`    (the slowed run: ${(slow.pictureMs - slow.enterMs).toFixed(0)} ms, ${slow.turns} turns, at most ` +
                `${slow.longestWithoutTurnMs.toFixed(0)} ms without one; its frames: ${frames.join('')})`);
  }
  if (!live(slow)) {
    throw new Error(`three slowed runs went too long without a turn: the last ${slow.longestWithoutTurnMs.toFixed(0)} ms ` +
                    `of ${(slow.pictureMs - slow.enterMs).toFixed(0)}, ${slow.turns} turns`);
  }
  if (shown.size < 2) throw new Error(`three slowed runs showed ${shown.size} spinner characters in their frames: ${JSON.stringify(frames)}`);
});

check('the panel shows what a terminal shows', async () => {
  const tmux = spawnSync('tmux', ['-V']);
  if (tmux.status !== 0) {
    console.log('    (tmux is missing: the panel is held against the native output only)');
    return;
  }
  await startNewMaze();
  await typeSeedAndWait(page, 'hello');
  const panel = await page.evaluate('document.getElementById("panel").textContent');
  const terminal = nativeInTmux('hello');
  const tidy = (text) => text.split('\n').map((l) => l.replace(/\s+$/, '')).join('\n').replace(/\n+$/, '');
  if (tidy(panel) !== tidy(terminal)) throw new Error(`panel:\n${panel}\nterminal:\n${terminal}`);
  await page.press('q');
  await waitForState('ended');
});

// The native program in a tmux pane, at its first key wait: the pane's text.
function nativeInTmux(line) {
  const dir = mkdtempSync(join(tmpdir(), 'wendril-web-tmux-'));
  const socket = `wendril-web-${process.pid}`;
  const tmux = (...args) => spawnSync('tmux', ['-L', socket, '-f', '/dev/null', ...args], { encoding: 'utf8' });
  try {
    const command = `cd '${dir}' && WENDRIL_DISPLAY=none WENDRIL_SCREEN=out.pbm exec '${options.wendril}'`;
    const started = tmux('new-session', '-d', '-x', '100', '-y', '30', command);
    if (started.status !== 0) throw new Error(`tmux: ${started.stderr}`);
    const until = Date.now() + 20000;
    while (!tmux('capture-pane', '-p').stdout.includes('seed?')) {
      if (Date.now() > until) throw new Error('no prompt in tmux');
      spawnSync('sleep', ['0.05']);
    }
    tmux('send-keys', '-l', line);
    tmux('send-keys', 'Enter');
    while (!existsSync(join(dir, 'out.pbm'))) {
      if (Date.now() > until) throw new Error('no picture in tmux');
      spawnSync('sleep', ['0.05']);
    }
    spawnSync('sleep', ['0.1']);
    return tmux('capture-pane', '-p').stdout;
  } finally {
    tmux('kill-server');
    rmSync(dir, { recursive: true, force: true });
  }
}

check('keyboard only: New maze, the seed, "s", Save as PNG, INVERT', async () => {
  // From wherever the focus is, Tab reaches every control.
  async function tabTo(id) {
    for (let i = 0; i < 12; ++i) {
      if ((await page.evaluate('document.activeElement && document.activeElement.id')) === id) return;
      await page.press('Tab');
    }
    throw new Error(`Tab never reached #${id}`);
  }
  await tabTo('new');
  await page.press('Space');
  await waitForState('prompt');
  await typeSeedAndWait(page, 'keyboard');
  await page.press('s');
  await waitForState('picture', 2);
  await tabTo('save');
  const before = readdirSync(downloads).length;
  finished.clear();
  await page.press('Enter');
  const until = Date.now() + 20000;
  while (finished.size === 0) {
    if (Date.now() > until) throw new Error('no download');
    await new Promise((r) => setTimeout(r, 20));
  }
  const [guid] = finished.keys();
  if (readdirSync(downloads).length !== before + 1) throw new Error('not one download');
  const saved = decodePng(readFileSync(join(downloads, guid)));
  const screenFile = decodePng(native('keyboard', 'sq', { screen: 'png' }).screen);
  for (const field of ['width', 'height', 'depth', 'colour']) {
    if (saved[field] !== screenFile[field]) throw new Error(`PNG ${field} ${saved[field]}, native ${screenFile[field]}`);
  }
  let differ = 0;
  for (let i = 0; i < screenFile.pixels.length; ++i) differ += saved.pixels[i] !== screenFile.pixels[i];
  if (differ > 0) throw new Error(`${differ} pixels of the saved PNG differ from the native .png`);
  // INVERT from the keyboard: the same seed again, inverted.
  await tabTo('invert');
  await page.press('Space');
  await page.waitFor('wendril.state() === "picture" && document.getElementById("invert").checked', 'the inverted maze');
  sameScreen(await canvasPixels(), pbmPixels(native('keyboard', 'q', { invert: true }).screen), 'the inverted maze');
});

// The bytes of the one download that ACTION starts.
async function downloaded(action) {
  finished.clear();
  const before = readdirSync(downloads).length;
  await action();
  const until = Date.now() + 20000;
  while (finished.size === 0) {
    if (Date.now() > until) throw new Error('no download');
    await new Promise((r) => setTimeout(r, 20));
  }
  if (readdirSync(downloads).length !== before + 1) throw new Error('not one download');
  const [guid] = finished.keys();
  return readFileSync(join(downloads, guid));
}

// The page printed by Chromium as its print style sheet lays it out: the number of pages.
const PAPERS = [{ name: 'US Letter', paperWidth: 8.5, paperHeight: 11 }, { name: 'A4', paperWidth: 8.27, paperHeight: 11.69 }];
async function printedPages(paper, file) {
  const { data } = await page.send('Page.printToPDF', { paperWidth: paper.paperWidth, paperHeight: paper.paperHeight, printBackground: true });
  const pdf = Buffer.from(data, 'base64');
  writeFileSync(join(options.out, file), pdf);
  return (pdf.toString('latin1').match(/\/Type\s*\/Page(?![a-zA-Z])/g) || []).length;
}

check('Save plan (SVG) saves the native plan; Print: the picture and the plan, the solution on a second page', async () => {
  await startNewMaze();
  const disabled = await page.evaluate('[document.getElementById("save-plan").disabled, document.getElementById("print").disabled]');
  if (!disabled[0] || !disabled[1]) throw new Error('Save plan or Print is on before there is a maze');
  await typeSeedAndWait(page, 'print me');
  const maze = native('print me', 'q', { plan: true });
  const solution = native('print me', 'Sq', { plan: true });
  for (const [pictures, plan] of [[1, maze.plan], [2, solution.plan]]) {
    if (pictures === 2) {
      // The focus is on Save plan, which keeps its keys: the button, as a touch screen would.
      await page.click('#solution');
      await waitForState('picture', 2);
    }
    const saved = await downloaded(() => page.click('#save-plan'));
    if (Buffer.compare(saved, plan) !== 0) throw new Error(`the saved plan of picture ${pictures} is not the native one`);
    const image = pictures === 1 ? 'print-plan' : 'print-solution';
    await page.waitFor(`document.getElementById('${image}').complete && document.getElementById('${image}').naturalWidth > 0`, 'the plan to print');
    for (const paper of PAPERS) {
      const pages = await printedPages(paper, `print-${pictures}-${paper.name.replace(/ /g, '-')}.pdf`);
      if (pages !== pictures) throw new Error(`printed on ${paper.name} after picture ${pictures}: ${pages} pages`);
    }
  }
  // The sheet to print now holds both plans.
  const sheet = await page.evaluate(`(() => {
    return { hidden: document.getElementById('print-solution').hidden, printable: document.body.classList.contains('printable') };
  })()`);
  if (sheet.hidden || !sheet.printable) throw new Error(`the print sheet: ${JSON.stringify(sheet)}`);
  await page.click('#end');
  await waitForState('ended');
  // After the run, both are still there to save and print; a new maze takes them away.
  if (await page.evaluate('document.getElementById("print").disabled')) throw new Error('Print is off once the run has ended');
  await startNewMaze();
  if (await page.evaluate('document.body.classList.contains("printable") || !document.getElementById("print-plan").hidden')) {
    throw new Error('the old plans are left to print');
  }
});

// The canvas at the largest whole multiple of 640 x 480 CSS pixels that leaves every control on
// the screen, the text beside the picture where that gives the larger one; where not even 1x
// fits, as large as fits, without smoothing. Phones in both ways up, with touch.
const VIEWPORTS = [
  { width: 1366, height: 768, canvas: [640, 480] },
  { width: 1920, height: 1080, canvas: [1280, 960] },
  { width: 2560, height: 1440, canvas: [1280, 960] },
  { width: 1280, height: 1024, canvas: [640, 480] },
  { width: 390, height: 844, touch: true, canvas: [366, 274] },
  { width: 844, height: 390, touch: true, canvas: [448, 336] },
  { width: 320, height: 640, touch: true, canvas: [275, 206] },
];
// Layout shifts the page made by itself (not after input), summed as CLS sums them.
const SHIFTS = `window.wendrilShifts = 0;
  new PerformanceObserver((list) => { for (const e of list.getEntries()) if (!e.hadRecentInput) window.wendrilShifts += e.value; })
    .observe({ type: 'layout-shift', buffered: true });`;
for (const v of VIEWPORTS) {
  check(`${v.width} x ${v.height}${v.touch ? ', touch' : ''}: canvas ${v.canvas.join(' x ')}, every control on screen, nothing moves`, async () => {
    await page.send('Emulation.setDeviceMetricsOverride', { width: v.width, height: v.height, deviceScaleFactor: 1, mobile: Boolean(v.touch) });
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: Boolean(v.touch), maxTouchPoints: v.touch ? 5 : 1 });
    const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', { source: SHIFTS });
    try {
      await page.open(`${pageUrl}#seed=hello`);
      await waitForState('picture', 1);
      await new Promise((r) => setTimeout(r, 100));
      const look = await page.evaluate(`(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX, bottom: r.bottom + scrollY }; };
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const picture = box(document.getElementById('stage'));
        const parts = [...document.querySelectorAll('#panel, #stage, #status, .controls button:not([hidden]), .controls label')];
        const off = parts.filter((e) => { const b = box(e); return b.left < 0 || b.top < 0 || b.right > innerWidth || b.bottom > innerHeight; })
                         .map((e) => e.id || e.textContent.trim());
        const over = parts.filter((e) => { if (e.id === 'stage') return false; const b = box(e);
                                           return b.left < picture.right && picture.left < b.right && b.top < picture.bottom && picture.top < b.bottom; })
                          .map((e) => e.id || e.textContent.trim());
        return { canvas: [canvas.width, canvas.height], room: [document.documentElement.clientWidth - 24, window.innerHeight], off, over,
                 scroll: document.documentElement.scrollWidth, shifts: window.wendrilShifts,
                 rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
                 font: parseFloat(getComputedStyle(document.getElementById('panel')).fontSize),
                 status: document.getElementById('status').textContent, solution: document.getElementById('solution').innerText };
      })()`);
      if (Math.abs(look.canvas[0] - v.canvas[0]) > 0.5 || Math.abs(look.canvas[1] - v.canvas[1]) > 0.5) throw new Error(`canvas ${look.canvas}`);
      if (look.off.length > 0) throw new Error(`off the screen: ${look.off.join(', ')}`);
      if (look.over.length > 0) throw new Error(`over the picture: ${look.over.join(', ')}`);
      if (look.scroll > v.width) throw new Error(`wider than the screen: ${look.scroll}`);
      if (look.shifts !== 0) throw new Error(`the layout shifted by itself: ${look.shifts}`);
      // Never more than the native window's fit of the whole room.
      const scale = Number(spawnSync(options.fit, look.room.map(String)).stdout.toString());
      if (look.canvas[0] % 640 === 0 && look.canvas[0] > 640 * Math.max(scale, 1)) {
        throw new Error(`canvas ${look.canvas} in a room of ${look.room}, where the native fit takes ${scale} times 640 x 480`);
      }
      if (look.rendering !== 'pixelated') throw new Error(`image-rendering ${look.rendering}`);
      if (look.font < 12) throw new Error(`panel font ${look.font}px`);
      const taps = v.touch ? 'Tap Solution for the solution, End to end.' : 'Press S for the solution, any other key to end.';
      if (look.status !== taps || look.solution !== (v.touch ? 'Solution' : 'Solution (S)')) {
        throw new Error(`status "${look.status}", button "${look.solution}"`);
      }
      writeFileSync(join(options.out, `page-${v.width}x${v.height}.png`), await page.screenshot());
      if (v.width === 1280 && options.screenshot) {
        // The page's content, without the empty rest of the window.
        const box = await page.evaluate(`(() => {
          const boxes = [...document.querySelectorAll('#panel, #screen, .controls > :not([hidden])')].map((e) => e.getBoundingClientRect());
          const texts = [...document.querySelectorAll('h1, #status, .hint')].map((e) => {
            const text = document.createRange();
            text.selectNodeContents(e);
            return text.getBoundingClientRect();
          });
          const parts = [...boxes, ...texts];
          return { x: 0, y: 0, width: Math.max(...parts.map((r) => r.right)) + 12, height: Math.max(...parts.map((r) => r.bottom)) + 12 };
        })()`);
        writeFileSync(options.screenshot, await page.screenshot(box));
      }
      if (v.width === 390) {
        const found = await axeViolations(page);
        if (found.length > 0) throw new Error(`axe at ${v.width} x ${v.height}: ${describeViolations(found)}`);
      }
    } finally {
      await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
      await page.send('Emulation.setTouchEmulationEnabled', { enabled: false });
      await page.send('Emulation.clearDeviceMetricsOverride');
    }
  });
}

check('a window resized fits again: the picture follows it without a reload', async () => {
  const sizes = [[1366, 768, 640], [1920, 1080, 1280], [700, 900, 640], [390, 844, 366]];
  try {
    for (const [width, height, canvas] of sizes) {
      await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
      if (width === sizes[0][0]) {
        await page.open(`${pageUrl}#seed=hello`);
        await waitForState('picture', 1);
      }
      await page.waitFor(`document.getElementById('screen').getBoundingClientRect().width === ${canvas}`, `a canvas ${canvas} wide at ${width} x ${height}`);
    }
  } finally {
    await page.send('Emulation.clearDeviceMetricsOverride');
  }
});

// Every status line the page shows from now on, in order.
const STATUS_LOG = `(() => {
  window.wendrilSaid = [document.getElementById('status').textContent];
  new MutationObserver(() => {
    const said = document.getElementById('status').textContent;
    if (window.wendrilSaid[window.wendrilSaid.length - 1] !== said) window.wendrilSaid.push(said);
  }).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
})()`;

// The element with the focus: never the body, never a control that is off.
async function focused() {
  const at = await page.evaluate(`(() => { const e = document.activeElement;
    return { id: e && e.id, tag: e && e.tagName, disabled: Boolean(e && e.disabled), seedBox: Boolean(e && e.closest && e.closest('#panel')) }; })()`);
  if (!at.tag || at.tag === 'BODY' || at.disabled) throw new Error(`the focus is on ${at.tag}${at.id ? '#' + at.id : ''}${at.disabled ? ' (off)' : ''}`);
  return at.seedBox ? 'seed box' : at.id;
}

check('each state says itself: the status line, the live region, the stage, the title, and axe finds nothing wrong', async () => {
  await page.open(pageUrl);
  await waitForState('prompt');
  await page.evaluate(STATUS_LOG);
  const states = [];
  const look = async (name) => {
    const seen = await page.evaluate(`({ status: document.getElementById('status').textContent,
      live: document.getElementById('status').getAttribute('role'), title: document.title,
      label: document.getElementById('stage').getAttribute('aria-label'),
      described: document.getElementById(document.getElementById('stage').getAttribute('aria-describedby')).textContent })`);
    states.push({ name, ...seen });
    const found = await axeViolations(page);
    if (found.length > 0) throw new Error(`axe in the state "${name}": ${describeViolations(found)}`);
    return seen;
  };
  const prompt = await look('prompt');
  if (prompt.title !== 'WENDRIL' || prompt.live !== 'status') throw new Error(`at the prompt: ${JSON.stringify(prompt)}`);
  // A run shorter than a frame gives the page no turn, so nobody could see its phases' words:
  // slowed, it lasts long enough to show them.
  await slowedDown(() => typeSeedAndWait(page, 'hello'));
  const maze = await look('picture');
  await page.press('s');
  await waitForState('picture', 2);
  const solution = await look('solution');
  await page.press('x');
  await waitForState('ended');
  const ended = await look('ended');
  const said = await page.evaluate('window.wendrilSaid');
  const wanted = ['Type a seed and press Enter.', 'Carving the maze and raising the relief…', 'Press S for the solution, any other key to end.',
                  'The solution: press any key to end.', 'The run has ended. "New maze" starts again.'];
  if (JSON.stringify(said) !== JSON.stringify(wanted)) throw new Error(`the status said ${JSON.stringify(said)}`);
  for (const s of [maze, solution, ended]) {
    if (s.title !== 'WENDRIL — hello') throw new Error(`the title is "${s.title}"`);
    if (!s.label.includes('seed "hello"')) throw new Error(`the stage's label does not name the seed: ${s.label}`);
  }
  const labels = new Set([prompt, maze, solution, ended].map((s) => s.label));
  if (labels.size !== 4) throw new Error(`the stage's label does not follow the state: ${JSON.stringify([...labels])}`);
  // The maze in words: the seed, its cells, the solution's length as the native plan draws it.
  const plan = native('hello', 'Sq', { plan: true }).plan.toString('utf8');
  const points = /class="solution" points="([^"]*)"/.exec(plan)[1].trim().split(/\s+/).length / 2;
  const cells = (points - 1) / 2;  // the entrance, then each cell and the side it leaves by
  for (const s of [maze, solution]) {
    if (!s.described.includes('seed "hello"') || !s.described.includes('111 hexagonal cells') ||
        !s.described.includes('top left') || !s.described.includes('bottom right') ||
        !s.described.includes(`passes through ${cells} of the 111 cells`)) {
      throw new Error(`the maze in words: ${s.described} (the native plan's solution has ${cells} cells)`);
    }
  }
  // After "S", the route step by step: as many steps as the plan's line has from cell to cell.
  const steps = [...solution.described.matchAll(/(up|down)(?: and (?:left|right))?(?: (\d+) times)?/g)]
    .slice(1, -1).reduce((n, m) => n + Number(m[2] || 1), 0);
  if (steps !== cells - 1) throw new Error(`the route in words has ${steps} steps between cells, the plan ${cells - 1}: ${solution.described}`);
});

check('keys answer the run whatever was clicked last, and the focus never falls on the body or an off control', async () => {
  await startNewMaze();
  await typeSeedAndWait(page, 'clicks');
  // INVERT with the mouse: the same seed inverted, and S then draws the solution.
  await page.click('#invert');
  await page.waitFor('wendril.state() === "picture" && document.getElementById("invert").checked', 'the inverted maze');
  await focused();
  await page.press('S');
  await waitForState('picture', 2);
  sameScreen(await canvasPixels(), pbmPixels(native('clicks', 'Sq', { invert: true }).screen), 'the solution after a click on INVERT');
  // Save as PNG with the mouse, then any key ends the run.
  await downloaded(() => page.click('#save'));
  if ((await focused()) !== 'stage') throw new Error('a click on Save as PNG kept the focus from the picture');
  // From the keyboard a control keeps the focus, and a key that does not press it is the run's.
  await page.evaluate('document.getElementById("save-plan").focus()');
  await downloaded(() => page.press('Enter'));
  if ((await focused()) !== 'save-plan') throw new Error('Enter on Save plan moved the focus');
  await page.press('x');
  await waitForState('ended');
  // S and End from the keyboard: the buttons turn themselves off, the focus goes on.
  await page.click('#invert');
  await page.waitFor('wendril.state() === "picture" && !document.getElementById("invert").checked', 'the maze again');
  await page.evaluate('document.getElementById("solution").focus()');
  await page.press('Enter');
  await waitForState('picture', 2);
  if ((await focused()) !== 'stage') throw new Error('the focus left the picture after S');
  sameScreen(await canvasPixels(), pbmPixels(native('clicks', 'Sq').screen), 'the solution after S from the keyboard');
  // Enter on INVERT presses nothing there: it is the run's other key.
  await page.evaluate('document.getElementById("invert").focus()');
  await page.press('Enter');
  await waitForState('ended');
  if ((await page.evaluate('document.getElementById("invert").checked')) || (await focused()) !== 'invert') {
    throw new Error('Enter on INVERT did not end the run as another key');
  }
  await page.click('#invert');
  await page.click('#invert');
  await page.waitFor('wendril.state() === "picture" && !document.getElementById("invert").checked', 'the maze once more');
  await page.evaluate('document.getElementById("end").focus()');
  await page.press('Enter');
  await waitForState('ended');
  if ((await focused()) !== 'new') throw new Error('after End the focus is not on New maze');
});

check('keyboard only: two mazes with Tab, Enter, S, x and New maze, the focus always on something that works', async () => {
  await page.open(pageUrl);
  await waitForState('prompt');
  const walk = [];
  async function tabTo(id) {
    for (let i = 0; i < 16; ++i) {
      const at = await focused();
      walk.push(at);
      if (at === id) return;
      await page.press('Tab');
    }
    throw new Error(`Tab never reached #${id}: ${walk.join(' ')}`);
  }
  for (const seed of ['first', 'second']) {
    if ((await focused()) !== 'seed box') throw new Error(`the prompt has no focus in the seed box: ${await focused()}`);
    await typeSeedAndWait(page, seed);
    await focused();
    await page.press('s');
    await waitForState('picture', 2);
    sameScreen(await canvasPixels(), pbmPixels(native(seed, 'sq').screen), `the solution of "${seed}"`);
    await focused();
    await page.press('x');
    await waitForState('ended');
    await tabTo('new');
    await page.press('Enter');
    await waitForState('prompt');
  }
});

check('the address: INVERT in any case, invert=0 and invert=false off, the names in any case', async () => {
  const ADDRESSES = [
    { hash: '#seed=hello&INVERT', invert: true },
    { hash: '#seed=hello&Invert', invert: true },
    { hash: '#seed=hello&invert=1', invert: true },
    { hash: '#seed=hello&invert=0', invert: false },
    { hash: '#seed=hello&invert=false', invert: false },
    { hash: '#SEED=hello&INVERT=FALSE', invert: false },
  ];
  for (const a of ADDRESSES) {
    await page.send('Page.navigate', { url: 'about:blank' });
    await page.waitFor('location.href === "about:blank"', 'a blank page');
    await page.send('Page.navigate', { url: pageUrl + a.hash });
    await page.waitFor('window.wendril && wendril.state() === "picture" && wendril.shownPictures() === 1', a.hash);
    const shown = await page.evaluate('({ box: document.getElementById("invert").checked, hash: location.hash })');
    if (shown.box !== a.invert) throw new Error(`${a.hash}: INVERT ${shown.box ? 'on' : 'off'}`);
    if (shown.hash !== `#seed=hello${a.invert ? '&invert' : ''}`) throw new Error(`${a.hash}: the address became ${shown.hash}`);
    sameScreen(await canvasPixels(), pbmPixels(native('hello', 'q', { invert: a.invert }).screen), a.hash);
  }
});

check('Copy link puts the link of the maze on the clipboard and says so; Share hands it over where there is one', async () => {
  await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'], origin });
  await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
  const { identifier } = await page.send('Page.addScriptToEvaluateOnNewDocument', {
    source: `navigator.share = (data) => { window.wendrilShared = data; return Promise.resolve(); }; ${SHIFTS}`,
  });
  try {
    await page.open(pageUrl);
    await waitForState('prompt');
    if (!(await page.evaluate('document.getElementById("copy-link").disabled'))) throw new Error('Copy link is on before there is a seed');
    await typeSeedAndWait(page, 'a link');
    await page.click('#copy-link');
    await page.waitFor('document.getElementById("status").textContent.includes("clipboard")', 'the confirmation');
    const copied = await page.evaluate('navigator.clipboard.readText()');
    const address = await page.evaluate('location.href');
    if (copied !== address || !address.endsWith('#seed=a%20link')) throw new Error(`copied ${copied}, the address ${address}`);
    // The confirmation goes, and the state's own words come back.
    await page.waitFor('document.getElementById("status").textContent === "Press S for the solution, any other key to end."', 'the status again', 10000);
    if (await page.evaluate('document.getElementById("share").hidden')) throw new Error('no Share button where the browser shares');
    // There from the start: nothing moved for it.
    if ((await page.evaluate('window.wendrilShifts')) !== 0) throw new Error(`the layout shifted: ${await page.evaluate('window.wendrilShifts')}`);
    await page.click('#share');
    const shared = await page.waitFor('window.wendrilShared', 'the share');
    if (shared.url !== address || !shared.title.includes('a link')) throw new Error(`shared ${JSON.stringify(shared)}`);
    await focused();
    await page.press('q');
    await waitForState('ended');
  } finally {
    await page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
    await page.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  }
  await page.open(pageUrl);
  await waitForState('prompt');
  if (!(await page.evaluate('document.getElementById("share").hidden'))) throw new Error('a Share button where the browser has none');
});

// Text that reaches the seed box or the address, against the native program given the same text
// on its standard input: the first line's bytes as it reads them, whatever is in it.
const MEGA = 1024 * 1024;
const HOSTILE = [
  { name: 'two lines pasted', paste: '"hello\\nworld"', input: 'hello\nworld' },
  { name: 'a Windows line end pasted', paste: '"hello\\r\\nworld"', input: 'hello\r\nworld' },
  // A seed box holds no carriage return (the browser takes it out of a paste): the address can.
  { name: 'a carriage return inside the line, in the address', hash: '#seed=a%0Db', input: 'a\rb' },
  { name: 'control characters and DEL', paste: '"\\u0001\\u0002\\t\\u001b[2J\\u007fx"', input: '\x01\x02\t\x1b[2J\x7fx' },
  { name: 'a lone surrogate in the box', value: '"a\\uD800b"', input: Buffer.from('a\xef\xbf\xbdb', 'latin1') },
  { name: 'a 10 MB paste on one line', paste: `"seedling".repeat(${10 * MEGA / 8})`, input: 'seedling'.repeat(10 * MEGA / 8), long: true },
  { name: 'a 10 MB paste, the seed its first line', paste: `"short\\n" + "x".repeat(${10 * MEGA})`, input: 'short\n' + 'x'.repeat(10 * MEGA) },
  { name: 'bytes that are no UTF-8 in the address', hash: '#seed=%FF%FEab%E2%9C', input: Buffer.from('\xff\xfeab\xe2\x9c', 'latin1') },
  { name: 'a line end in the address', hash: '#seed=a%0D%0Ab', input: 'a\r\nb' },
  { name: 'a stray percent sign in the address', hash: '#seed=50%25%+off', input: '50%%+off' },
  { name: 'a 1 MB address', hash: `#seed=${'%41'.repeat(MEGA / 3)}`, input: 'A'.repeat(MEGA / 3), long: true },
];
for (const h of HOSTILE) {
  check(`hostile input: ${h.name}, the native picture, the page live`, async () => {
    await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'], origin });
    await page.send('Emulation.setFocusEmulationEnabled', { enabled: true });
    try {
      if (h.hash) {
        await page.send('Page.navigate', { url: 'about:blank' });
        await page.waitFor('location.href === "about:blank"', 'a blank page');
        await page.send('Page.navigate', { url: pageUrl + h.hash });
        await page.waitFor('window.wendril && wendril.state() === "picture" && wendril.shownPictures() === 1', 'the picture');
      } else {
        await page.open(pageUrl);
        await waitForState('prompt');
        if (h.paste) {
          // A real paste (Ctrl+V) of the clipboard's text.
          await page.evaluate(`navigator.clipboard.writeText(${h.paste})`);
          const v = { key: 'v', code: 'KeyV', modifiers: 2, windowsVirtualKeyCode: 86 };
          await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...v, commands: ['paste'] });
          await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...v });
        } else {
          await page.evaluate(`document.querySelector('#panel input').value = ${h.value}`);
        }
        // A pasted line end has ended the line already.
        if ((await page.evaluate('wendril.state()')) === 'prompt') await page.press('Enter');
        await waitForState('picture', 1);
      }
      const input = Buffer.concat([Buffer.isBuffer(h.input) ? h.input : Buffer.from(h.input, 'utf8'), Buffer.from('\nq')]);
      sameScreen(await canvasPixels(), pbmPixels(native('', '', { input }).screen), 'the picture');
      // Bounded: the panel keeps its size, the address and the title hold no more than is read.
      const held = await page.evaluate(`({ panel: document.getElementById('panel').getBoundingClientRect().height,
        scroll: document.getElementById('panel').scrollHeight, hash: location.hash.length, title: document.title.length,
        status: document.getElementById('status').textContent, pageHeight: document.documentElement.scrollHeight })`);
      if (held.scroll > 20 * 20 || held.hash > 8 + 3 * 256 || held.title > 60 || held.pageHeight > 1100) {
        throw new Error(`not bounded: ${JSON.stringify(held)}`);
      }
      if (Boolean(h.long) !== held.status.includes('cut after 255 bytes')) throw new Error(`the status says "${held.status}"`);
      // And the page answers: S draws the solution.
      await page.press('S');
      await waitForState('picture', 2);
      await page.press('q');
      await waitForState('ended');
    } finally {
      await page.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    }
  });
}

check('a page once opened draws mazes with its server gone (the service worker)', async () => {
  // An origin of its own, so that its service worker is new.
  const own = await servePage(options.page);
  let server = null;
  try {
    await page.open(own.url);
    await waitForState('prompt');
    await page.waitFor(KEPT, 'the service worker to keep the page');
    server = own.close();
    server.closeAllConnections?.();
    await new Promise((done) => server.on('close', done));
    if (await fetch(own.url).then(() => true, () => false)) throw new Error('the server still answers');
    await page.open(`${own.url}#seed=offline`);
    await waitForState('picture', 1);
    sameScreen(await canvasPixels(), pbmPixels(native('offline', 'q').screen), 'the linked maze offline');
    await page.press('q');
    await waitForState('ended');
    await startNewMaze();
    await typeSeedAndWait(page, 'no network');
    sameScreen(await canvasPixels(), pbmPixels(native('no network', 'q').screen), 'a new maze offline');
  } finally {
    if (!server) own.close();
  }
});

check('the single file wendril.html opened from the disk draws the native pictures', async () => {
  const file = pathToFileURL(join(options.page, 'wendril.html')).href;
  fetched.length = 0;
  await page.open(file);
  await waitForState('prompt');
  for (const c of SEEDS) {
    await startNewMaze();
    if (Boolean(c.invert) !== (await page.evaluate('document.getElementById("invert").checked'))) {
      await page.click('#invert');
      await page.waitFor(`wendril.state() === "prompt" && document.getElementById("invert").checked === ${Boolean(c.invert)}`, 'INVERT');
    }
    await typeSeedAndWait(page, c.line);
    sameScreen(await canvasPixels(), pbmPixels(native(c.line, 'q', { invert: c.invert }).screen), `${c.name}: the picture`);
    if (keyByte(c.keys[0]).toUpperCase() === 'S') {
      await pressKey(c.keys[0]);
      await waitForState('picture', 2);
      sameScreen(await canvasPixels(), pbmPixels(native(c.line, 'Sq', { invert: c.invert }).screen), `${c.name}: the solution`);
    }
  }
  // The plans it prints are data: addresses of its own.
  const elsewhere = fetched.filter((url) => url !== file && !url.startsWith(`${file}#`) && !url.startsWith('data:'));
  if (elsewhere.length > 0) throw new Error(`the single file asked for ${elsewhere.map((url) => url.slice(0, 100))}`);
});

check('the page opened as a file says what to do, and New maze stays off', async () => {
  await page.open(pathToFileURL(join(options.page, 'index.html')).href);
  await page.waitFor('document.getElementById("status").textContent.includes("wendril.html")', 'the message');
  const before = await page.evaluate('document.getElementById("status").textContent');
  const off = await page.evaluate('[document.getElementById("new").disabled, document.getElementById("invert").disabled]');
  if (!off[0] || !off[1]) throw new Error(`New maze and INVERT are not off: ${off}`);
  const thrownBefore = thrown.length;
  await page.click('#new');
  await page.evaluate('location.hash = "#seed=hello"');
  await new Promise((r) => setTimeout(r, 200));
  const after = await page.evaluate('[document.getElementById("status").textContent, wendril.state()]');
  if (after[0] !== before || after[1] !== 'loading') throw new Error(`the message went: ${after}`);
  if (thrown.length > thrownBefore) throw new Error(thrown.slice(thrownBefore).join('\n'));
  if (!before.includes('wendril.html')) throw new Error(`the message does not name the single file: ${before}`);
});

check('the page said no error and threw nothing', async () => {
  if (thrown.length > 0) throw new Error(thrown.join('\n'));
});

// ---------------------------------------------------------------- running them

let failed = 0;
for (const { name, body } of checks) {
  try {
    await body();
    console.log(`ok - ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n    ${String(error.stack || error).split('\n').join('\n    ')}`);
    writeFileSync(join(options.out, `failed-${failed}.png`), await page.screenshot().catch(() => Buffer.alloc(0)));
  }
}

// Figures for the reader, not checks: Enter to the picture in the page against a whole native
// headless run of the same seed, and the page's load to its prompt.
const timed = figures.filter((f) => f.pageMs !== undefined);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
if (timed.length > 0) {
  const page_ = median(timed.map((f) => f.pageMs));
  const native = median(timed.map((f) => f.nativeMs));
  const load = figures.find((f) => f.load !== undefined);
  console.log(`figures: Enter to picture in the page ${page_.toFixed(1)} ms, native headless run ${native.toFixed(1)} ms ` +
              `(median of ${timed.length}; ratio ${(page_ / native).toFixed(2)}); page load to the prompt ` +
              `${load ? load.load.toFixed(0) + ' ms' : 'not measured'}`);
}

await browser.close();
served.close();
rmSync(downloads, { recursive: true, force: true });
console.log(failed === 0 ? `page_test: all ${checks.length} checks passed` : `page_test: ${failed} of ${checks.length} checks failed`);
process.exit(failed === 0 ? 0 : 1);
