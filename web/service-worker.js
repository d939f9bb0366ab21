// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps the page working without a network after the first visit: the site's files are
// cached when the worker installs, and every later request goes to the network first
// (so a new version shows at once) and to the cache when the network does not answer.
const cacheName = 'brevin-site';
const siteFiles = [
    './',
    'index.html',
    'style.css',
    'app.js',
    'engine.js',
    'work-file.js',
    'work-file-worker.js',
    'brevin-engine.js',
    'brevin-engine.wasm',
    'manifest.webmanifest',
    'brevin-256.png',
    'brevin.svg',
];

self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(cacheName)
            .then((cache) => cache.addAll(siteFiles))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith(
        fetch(request)
            .then((response) => {
                if (response.ok) {
                    const copy = response.clone();
                    event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
                }
                return response;
            })
            .catch(async () => {
                const cached = await caches.match(request, { ignoreSearch: true });
                if (cached) return cached;
                throw new Error(`${request.url} is not cached and the network did not answer`);
            }),
    );
});
