// The page kept for use without the network. VERSION names this build's three files (the build
// writes it in); a new build is a new service worker, which keeps its files in a cache of its
// own, takes over at once and drops the caches of the builds before. A page still open keeps
// running on what it has loaded: it fetches nothing afterwards. So a page once opened shows the
// version it was kept with until the browser has fetched the new one, on the next load at the
// latest, and never a mix of two.
'use strict';
var VERSION = '@VERSION@';
var CACHE = 'wendril-' + VERSION;
var FILES = ['./', 'wendril.js', 'wendril.wasm'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    // From the server, not from a cache of the browser's that may hold an older build.
    return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) { return name.indexOf('wendril-') === 0 && name !== CACHE; })
      .map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var scope = self.registration.scope;
  var path = url.origin + url.pathname;
  // The page under either of its names, whatever follows the path (#seed=…, ?…).
  var key = path === scope || path === scope + 'index.html' ? './'
    : path === scope + 'wendril.js' || path === scope + 'wendril.wasm' ? path : null;
  if (key === null) return;
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(key);
  }).then(function (kept) { return kept || fetch(request); }));
});
