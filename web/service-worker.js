// Keeps the page's own files so that, once loaded, it starts and plays
// without a network. Each request goes to the network first, so a new
// build is seen at once; the copy kept is used only when the network fails.
// Only this page's files are asked for or kept.
'use strict';
const cacheName = 'attractor';
const files = [
  './',
  'index.html',
  'index.js',
  'index.wasm',
  'manifest.webmanifest',
  'attractor-48.png',
  'attractor-128.png',
  'attractor-256.png',
];

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches
      .open(cacheName)
      .then(function (cache) {
        return cache.addAll(files);
      })
      .then(function () {
        return self.skipWaiting();
      }),
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(
    fetch(request)
      .then(function (response) {
        if (response.ok) {
          const copy = response.clone();
          caches.open(cacheName).then(function (cache) {
            return cache.put(request, copy);
          });
        }
        return response;
      })
      .catch(function () {
        return caches.match(request, {ignoreSearch: true}).then(function (kept) {
          return kept || Response.error();
        });
      }),
  );
});
