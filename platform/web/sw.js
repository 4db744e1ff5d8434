// The page kept for use without the network. The build writes in VERSION and FILES, this build's
// three files with the SHA-256 of each one's bytes (platform/web/worker_manifest.mjs).
// - A file is kept only when its bytes are the build's, and the set only whole: a deploy caught
//   half-way, a stale copy on a cache in front of the host or a captive portal's answer is never
//   kept. Such an install fails and is tried again at a later load, while the build kept before
//   goes on serving; once the host serves the build whole, the next load keeps it.
// - A new build takes over as soon as it is kept, for the next load: a load that began with one
//   build gets all of its files from that build (which build served each page is noted), so one
//   load never mixes two. A build's files are dropped once no open page was loaded from them.
'use strict';
const VERSION = '@VERSION@';
const FILES = '@FILES@';
const PREFIX = 'wendril-';
const CACHE = PREFIX + VERSION;
// Which build each open page was loaded from, kept where the next build's worker finds it too.
const LOADS = PREFIX + 'loads';
// Written last into a build's cache: the set is whole.
const WHOLE = 'whole-set';
const TRIES = 3;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// FILE as this build has it, from the server; after a wrong answer, asked again past any cache in
// front of the host (a query the static server ignores), a little later.
async function fetchChecked(file) {
  for (let attempt = 0; attempt < TRIES; ++attempt) {
    if (attempt > 0) await new Promise((done) => setTimeout(done, 250 * attempt));
    const url = attempt === 0 ? file : `${file}?${VERSION}-${attempt}`;
    try {
      const response = await fetch(new Request(url, { cache: 'reload' }));
      if (response.status !== 200) continue;
      const bytes = await response.arrayBuffer();
      if ((await sha256(bytes)) === FILES[file]) {
        return new Response(bytes, { status: 200, headers: response.headers });
      }
    } catch (error) {
      // No answer at all: as a wrong one, tried again.
    }
  }
  throw new Error(`${file}: the server does not give build ${VERSION}'s bytes`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(FILES);
    const responses = await Promise.all(names.map(fetchChecked));
    // Whatever an earlier, broken try left under this build's name goes first.
    await caches.delete(CACHE);
    const cache = await caches.open(CACHE);
    try {
      for (let i = 0; i < names.length; ++i) await cache.put(names[i], responses[i]);
      await cache.put(WHOLE, new Response(VERSION));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    await self.skipWaiting();
  })());
});

// No clients.claim(): a page goes on with the worker, and so the build, it was loaded with.
self.addEventListener('activate', (event) => {
  event.waitUntil(dropUnused());
});

const loadKey = (clientId) => `load?client=${encodeURIComponent(clientId)}`;
const loadsSeen = new Map();

// A page being loaded is no client yet that clients.matchAll() lists: its note is kept a while
// (far longer than a page takes to become one).
const YOUNG_MS = 10000;

async function buildOf(clientId) {
  if (!clientId) return null;
  if (loadsSeen.has(clientId)) return loadsSeen.get(clientId);
  const noted = await (await caches.open(LOADS)).match(loadKey(clientId));
  return noted ? (await noted.json()).build : null;
}

async function noteLoad(clientId, build) {
  loadsSeen.set(clientId, build);
  await (await caches.open(LOADS)).put(loadKey(clientId), new Response(JSON.stringify({ build, at: Date.now() })));
}

// The caches of builds that no open page was loaded from, and the notes of pages now closed.
async function dropUnused() {
  const open = new Set((await self.clients.matchAll({ includeUncontrolled: true, type: 'all' })).map((c) => c.id));
  const loads = await caches.open(LOADS);
  const used = new Set([CACHE]);
  for (const request of await loads.keys()) {
    const id = new URL(request.url).searchParams.get('client');
    const { build, at } = await (await loads.match(request)).json();
    if (open.has(id) || Date.now() - at < YOUNG_MS) used.add(build);
    else await loads.delete(request);
  }
  for (const id of loadsSeen.keys()) if (!open.has(id)) loadsSeen.delete(id);
  for (const name of await caches.keys()) {
    if (name.startsWith(PREFIX) && name !== LOADS && !used.has(name)) await caches.delete(name);
  }
}

async function kept(build, key) {
  if (!build) return undefined;
  const cache = await caches.open(build);
  if (!(await cache.match(WHOLE))) return undefined;
  return cache.match(key);
}

async function answer(event, key) {
  if (key === './') {
    const page = await kept(CACHE, key);
    if (page && event.resultingClientId) await noteLoad(event.resultingClientId, CACHE);
    event.waitUntil(dropUnused());
    return page || fetch(event.request);
  }
  return (await kept(await buildOf(event.clientId), key)) || fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = self.registration.scope;
  const path = url.origin + url.pathname;
  // The page under either of its names, whatever follows the path (#seed=…, ?…).
  const key = path === scope || path === `${scope}index.html` ? './'
    : path === `${scope}wendril.js` ? 'wendril.js' : path === `${scope}wendril.wasm` ? 'wendril.wasm' : null;
  if (key === null) return;
  event.respondWith(answer(event, key));
});
