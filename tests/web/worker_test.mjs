// The service worker against a host that goes wrong: a server of two builds (the page as built,
// and a second build made from it) that answers with a captive portal's page, a deploy caught
// half-way, or a new build while a page is open, on cue. Each case on an origin of its own, so
// that it starts with no worker.
//   node worker_test.mjs --page DIR --chromium BIN
// Status 0 when every case holds, 1 when one fails, 77 when there is no browser or page.
import { createHash } from 'node:crypto';
import { cpSync, appendFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './devtools.mjs';
import { testOptions } from './harness.mjs';
import { writeWorker } from '../../platform/web/worker_manifest.mjs';

const options = testOptions('worker_test', ['page']);
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const NAMES = { '/': 'index.html', '/index.html': 'index.html', '/wendril.js': 'wendril.js',
                '/wendril.wasm': 'wendril.wasm', '/sw.js': 'sw.js' };
const TYPES = { 'index.html': 'text/html; charset=utf-8', 'wendril.js': 'text/javascript',
                'wendril.wasm': 'application/wasm', 'sw.js': 'text/javascript' };

// The page as built is what its worker names: a later step of the build that changed a file
// (a configure copying index.html again) would leave a worker that never keeps the page.
const built = JSON.parse(/const FILES = (\{[^}]*\});/.exec(readFileSync(join(options.page, 'sw.js'), 'utf8'))[1]);
for (const [name, hash] of Object.entries(built)) {
  const file = name === './' ? 'index.html' : name;
  if (sha256(readFileSync(join(options.page, file))) !== hash) {
    console.log(`FAIL: ${file} in ${options.page} is not the file its sw.js names`);
    process.exit(1);
  }
}

// Build A is the page as built; build B the same with a changed page and script, and its own worker.
const scratch = mkdtempSync(join(tmpdir(), 'wendril-worker-test-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
const template = fileURLToPath(new URL('../../platform/web/sw.js', import.meta.url));
const builds = { A: join(scratch, 'A'), B: join(scratch, 'B') };
cpSync(options.page, builds.A, { recursive: true });
cpSync(options.page, builds.B, { recursive: true });
appendFileSync(join(builds.B, 'index.html'), '<!-- build B -->\n');
appendFileSync(join(builds.B, 'wendril.js'), '\n// build B\n');
const versions = { A: writeWorker(builds.A, template), B: writeWorker(builds.B, template) };
const bytes = (build, file) => readFileSync(join(builds[build], file));

// A host whose every file comes from the build SERVE names for it (or is the bytes given), and
// which notes every request with its query.
async function host() {
  const requests = [];
  let serve = {};
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://x');
    requests.push(url.pathname + url.search);
    const name = NAMES[url.pathname];
    const what = name && (serve[name] || serve.all);
    if (!what) {
      response.writeHead(404);
      response.end();
      return;
    }
    const body = typeof what === 'function' ? what(url) : Buffer.isBuffer(what) ? what : bytes(what, name);
    response.writeHead(200, { 'content-type': TYPES[name], 'cache-control': 'no-cache' });
    response.end(body);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const url = `http://127.0.0.1:${server.address().port}/`;
  return { url, requests, set(files) { serve = files; }, close: () => server.close() };
}

const browser = await launchChromium(options.chromium);
const page = await browser.newPage();
await page.send('Runtime.enable');

// The worker's state as the page sees it: the builds kept whole, and the active and pending ones.
const STATE = `(async () => {
  const registration = await navigator.serviceWorker.getRegistration();
  const whole = [];
  for (const name of await caches.keys()) {
    if (name !== 'wendril-loads' && await (await caches.open(name)).match('whole-set')) whole.push(name.slice(8));
  }
  return { whole: whole.sort(), active: Boolean(registration && registration.active),
           pending: Boolean(registration && (registration.installing || registration.waiting)) };
})()`;
const state = () => page.evaluate(STATE);
// Until no install is going on; then the state.
async function settled() {
  await page.waitFor(`${STATE}.then((s) => !s.pending)`, 'the worker to settle', 20000);
  return state();
}
// The SHA-256 of what the page gets for FILE (the worker's answer, where it answers).
const fetched = (file) => page.evaluate(`fetch(${JSON.stringify(file)}).then((r) => r.arrayBuffer())
  .then((b) => crypto.subtle.digest('SHA-256', b)).then((d) => Array.from(new Uint8Array(d), (x) => x.toString(16).padStart(2, '0')).join(''))`);
const update = () => page.evaluate('navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true, (e) => String(e))');
// Build B's page has a comment of its own, which the parser puts after the document's element.
const SHOWS_B = `Array.from(document.childNodes).some((n) => n.nodeType === 8 && n.data.includes('build B'))`;
const PORTAL = Buffer.from('<!doctype html><title>Sign in to the network</title><p>Accept the terms to go on.</p>\n');

const cases = [];
const test = (name, body) => cases.push({ name, body });

test('a captive portal answering during the first install: nothing kept; the fixed host is kept whole at the next load', async (h) => {
  // The page's own load gets the module; every later answer for it is the portal's.
  let asked = 0;
  h.set({ all: 'A', 'wendril.wasm': () => (asked++ === 0 ? bytes('A', 'wendril.wasm') : PORTAL) });
  await page.open(h.url);
  await new Promise((done) => setTimeout(done, 3000));
  let s = await settled();
  if (s.whole.length > 0 || s.active) throw new Error(`a wrong module was kept: ${JSON.stringify(s)}`);
  h.set({ all: 'A' });
  await page.open(h.url);
  await page.waitFor('window.wendril && wendril.state() === "prompt"', 'the page to run on the fixed host');
  if (!h.requests.includes(`/wendril.wasm?${versions.A}-2`)) throw new Error(`no third try past the caches: ${h.requests}`);
  await page.waitFor(`${STATE}.then((s) => s.whole.length === 1 && s.active)`, 'build A kept');
  s = await state();
  if (s.whole[0] !== versions.A) throw new Error(`kept ${s.whole}, not build A (${versions.A})`);
  await page.open(h.url);
  for (const file of ['wendril.js', 'wendril.wasm', './']) {
    const got = await fetched(file);
    const want = sha256(bytes('A', file === './' ? 'index.html' : file));
    if (got !== want) throw new Error(`${file}: the worker gives ${got.slice(0, 16)}, build A is ${want.slice(0, 16)}`);
  }
});

test('a wrong answer once, then the right one: kept in the same install, asked again past the caches', async (h) => {
  // The page's own load and the install's second try get the script; the install's first, the portal.
  let asked = 0;
  h.set({ all: 'A', 'wendril.js': () => (asked++ === 1 ? PORTAL : bytes('A', 'wendril.js')) });
  await page.open(h.url);
  await page.waitFor(`${STATE}.then((s) => s.whole.length === 1 && s.active)`, 'build A kept');
  if (!h.requests.includes(`/wendril.js?${versions.A}-1`)) throw new Error(`no second try past the caches: ${h.requests}`);
});

test('a deploy caught half-way (the new worker and page, the old script and module): the old build goes on, the whole new one takes over', async (h) => {
  h.set({ all: 'A' });
  await page.open(h.url);
  await page.waitFor(`${STATE}.then((s) => s.whole.length === 1 && s.active)`, 'build A kept');
  h.set({ all: 'A', 'sw.js': 'B', 'index.html': 'B' });
  await update();
  let s = await settled();
  if (JSON.stringify(s.whole) !== JSON.stringify([versions.A])) throw new Error(`half a deploy: kept ${s.whole}`);
  await page.open(h.url);
  if (await page.evaluate(SHOWS_B)) throw new Error('half a deploy: the new page was shown');
  await page.waitFor('window.wendril && wendril.state() === "prompt"', 'the old build to run');
  h.set({ all: 'B' });
  await update();
  s = await settled();
  if (!s.whole.includes(versions.B)) throw new Error(`the whole deploy was not kept: ${s.whole}`);
  await page.open(h.url);
  if (!(await page.evaluate(SHOWS_B))) throw new Error('the new build was not shown at the next load');
  if ((await fetched('wendril.js')) !== sha256(bytes('B', 'wendril.js'))) throw new Error('the next load mixed the builds');
  // Once no page of build A is open (and its last load's note is old), a load drops it.
  await new Promise((done) => setTimeout(done, 10500));
  await page.open(h.url);
  await page.waitFor(`${STATE}.then((s) => JSON.stringify(s.whole) === ${JSON.stringify(JSON.stringify([versions.B]))})`, 'build A dropped', 5000);
});

test('a new build taking over while a page is open: that page keeps getting its own build, the next load the new one', async (h) => {
  h.set({ all: 'A' });
  await page.open(h.url);
  await page.waitFor(`${STATE}.then((s) => s.whole.length === 1 && s.active)`, 'build A kept');
  await page.open(h.url);
  await page.waitFor('navigator.serviceWorker.controller !== null', 'the page under the worker');
  await page.evaluate('window.changed = 0; navigator.serviceWorker.addEventListener("controllerchange", () => ++window.changed); 0');
  h.set({ all: 'B' });
  await update();
  await page.waitFor('window.changed > 0', 'build B to take over');
  for (const file of ['wendril.js', 'wendril.wasm']) {
    if ((await fetched(file)) !== sha256(bytes('A', file))) throw new Error(`${file}: a page of build A was given build B's`);
  }
  if (!(await state()).whole.includes(versions.A)) throw new Error('build A was dropped while its page was open');
  await page.open(h.url);
  for (const file of ['wendril.js', 'wendril.wasm', './']) {
    if ((await fetched(file)) !== sha256(bytes('B', file === './' ? 'index.html' : file))) throw new Error(`${file}: the next load was not build B's`);
  }
});

let failed = 0;
for (const c of cases) {
  const h = await host();
  try {
    await c.body(h);
    console.log(`ok: ${c.name}`);
  } catch (error) {
    ++failed;
    console.log(`FAIL: ${c.name}: ${error.message}`);
  } finally {
    h.close();
  }
}
await browser.close();
console.log(failed === 0 ? `worker_test: ${cases.length} cases as expected` : `worker_test: ${failed} of ${cases.length} cases failed`);
process.exit(failed === 0 ? 0 : 1);
