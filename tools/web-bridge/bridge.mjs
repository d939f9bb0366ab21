// SPDX-License-Identifier: GPL-3.0-or-later
// Serves the built web page on localhost and offers a serial device (the simulator's
// pseudo-terminal, or a real port) to it over a WebSocket at /.bridge/serial; one
// connection at a time holds the device. --stand-in gives the page a navigator.serial
// that uses it, for a browser that cannot see the device through Web Serial.
// Without --device it only serves the page, for a real cable through Web Serial.
// Usage: node tools/web-bridge/bridge.mjs --site DIR [--device DEV] [--port N] [--stand-in]
// Prints "BRIDGE <address>" once it listens.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import tty from 'node:tty';
import { fileURLToPath } from 'node:url';
import { WebSocketServer } from 'ws';

const here = path.dirname(fileURLToPath(import.meta.url));
const standInPath = '/.bridge/serial-over-websocket.js';

function parseArguments(argv) {
    const options = { site: null, device: null, port: 0, standIn: false };
    for (let i = 0; i < argv.length; ++i) {
        const argument = argv[i];
        if (argument === '--site') options.site = path.resolve(argv[++i]);
        else if (argument === '--device') options.device = argv[++i];
        else if (argument === '--port') options.port = Number(argv[++i]);
        else if (argument === '--stand-in') options.standIn = true;
        else throw new Error(`unknown argument ${argument}`);
    }
    if (!options.site || !Number.isInteger(options.port)) {
        throw new Error('usage: bridge.mjs --site DIR [--device DEV] [--port N] [--stand-in]');
    }
    return options;
}

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
};

function serveFile(options, request, response) {
    const url = new URL(request.url, 'http://localhost');
    let file;
    if (url.pathname === standInPath) {
        file = path.join(here, 'serial-over-websocket.js');
    } else {
        const relative = path.normalize(decodeURIComponent(url.pathname)).replace(/^[/\\]+/, '');
        file = path.join(options.site, relative || 'index.html');
        if (!file.startsWith(options.site + path.sep)) {
            response.writeHead(403).end();
            return;
        }
    }
    fs.readFile(file, (error, body) => {
        if (error) {
            response.writeHead(404, { 'content-type': 'text/plain' }).end('not found\n');
            return;
        }
        if (options.standIn && path.basename(file) === 'index.html') {
            body = Buffer.from(
                body.toString().replace('<script type="module"', `<script src="${standInPath}"></script>\n<script type="module"`),
            );
        }
        response.writeHead(200, {
            'content-type': types[path.extname(file)] ?? 'application/octet-stream',
            'cache-control': 'no-store',
        });
        response.end(body);
    });
}

// Joins one WebSocket to the device: bytes both ways, raw, until either side goes.
function bridge(socket, device) {
    // The read stream owns its descriptor (libuv reopens and closes it); writes go
    // through a second one of our own.
    let output;
    let input;
    try {
        output = fs.openSync(device, fs.constants.O_WRONLY | fs.constants.O_NOCTTY);
        input = new tty.ReadStream(fs.openSync(device, fs.constants.O_RDONLY | fs.constants.O_NOCTTY));
        // A terminal's line discipline would turn CR into LF and echo what is written.
        input.setRawMode(true);
    } catch (error) {
        input?.destroy();
        if (output !== undefined) fs.closeSync(output);
        socket.close(1011, `${device}: ${error.message}`.slice(0, 120));
        return;
    }
    let closed = false;
    const close = (reason) => {
        if (closed) return;
        closed = true;
        input.destroy();
        fs.closeSync(output);
        socket.close(1011, reason.slice(0, 120));
    };
    input.on('data', (bytes) => socket.send(bytes));
    input.on('error', (error) => close(`${device}: ${error.message}`));
    input.on('end', () => close(`${device}: the device closed`));
    socket.on('message', (bytes) => {
        try {
            fs.writeSync(output, bytes);
        } catch (error) {
            close(`${device}: ${error.message}`);
        }
    });
    socket.on('close', () => close('closed by the page'));
}

const options = parseArguments(process.argv.slice(2));
const server = http.createServer((request, response) => serveFile(options, request, response));
const sockets = new WebSocketServer({ server, path: '/.bridge/serial' });
let busy = false;
sockets.on('connection', (socket) => {
    if (!options.device) {
        socket.close(1011, 'the bridge was started without --device');
        return;
    }
    if (busy) {
        socket.close(1013, 'the device is in use by another page');
        return;
    }
    busy = true;
    socket.on('close', () => {
        busy = false;
    });
    bridge(socket, options.device);
});
server.listen(options.port, '127.0.0.1', () => {
    console.log(`BRIDGE http://127.0.0.1:${server.address().port}/`);
});
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
        sockets.close();
        server.close();
        process.exit(0);
    });
}
