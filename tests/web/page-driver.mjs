// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the web page in Debian's Chromium, headless, over the bridge: what the page's
// tests and the benchmark share. The only stand-in is navigator.serial over a WebSocket
// (tools/web-bridge/serial-over-websocket.js).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
const standIn = fs.readFileSync(path.join(root, 'tools/web-bridge/serial-over-websocket.js'), 'utf8');

export const doneText = 'Brevin done successfully.';
const children = new Set();

// Starts a program and resolves with it once a stdout line matches `ready`.
export function startUntil(command, args, ready, name) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
        children.add(child);
        child.on('exit', () => children.delete(child));
        let seen = '';
        const timer = setTimeout(() => reject(new Error(`${name} did not start within 10 s`)), 10000);
        child.stdout.on('data', (bytes) => {
            seen += bytes;
            const match = seen.match(ready);
            if (match) {
                clearTimeout(timer);
                child.stdout.removeAllListeners('data');
                child.stdout.resume();
                resolve({ child, found: match[1] });
            }
        });
        child.on('exit', (code) => reject(new Error(`${name} ended (${code}) before it was ready`)));
    });
}

// The bridge between the page and a serial device; resolves with it and the page's address.
export async function startBridge(site, device) {
    const bridge = await startUntil(
        process.execPath,
        [path.join(root, 'tools/web-bridge/bridge.mjs'), '--site', site, '--device', device],
        /^BRIDGE (\S+)$/m,
        'the bridge',
    );
    return { bridge: bridge.child, url: bridge.found };
}

export function stop(child) {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
}

export function stopAll() {
    for (const child of children) stop(child);
}

export function launchBrowser(profile) {
    return puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        userDataDir: profile,
        // A whole dump is waited for in one call.
        protocolTimeout: 900000,
        // Network events for every WebSocket frame would cost more than the page's own work.
        networkEnabled: false,
        args: [
            '--no-sandbox',
            '--disable-gpu',
            '--disable-quic',
            '--no-first-run',
            '--disable-background-networking',
            '--disable-component-update',
            '--disable-sync',
            // A 12-hour region, where a clock written as a time of day would show AM and PM.
            '--lang=en-US',
        ],
    });
}

// A page with the stand-in (or no Web Serial at all) in a context of its own, whose
// downloads go to a new folder under `scratch`.
export async function openPage(browser, scratch, url, { serial = true, colorScheme = 'light', fileHandle = false } = {}) {
    // A context of its own: the download folder belongs to a context, and rows run at once.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 800, height: 640 });
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
    if (serial) await page.evaluateOnNewDocument(standIn);
    else await page.evaluateOnNewDocument('delete Navigator.prototype.serial;');
    if (fileHandle) {
        // Headless Chromium cannot answer the save chooser: the file chosen is a real
        // handle of the origin's private files, chosen.rom.
        await page.evaluateOnNewDocument(
            "window.showSaveFilePicker = async () => (await navigator.storage.getDirectory()).getFileHandle('chosen.rom', { create: true });",
        );
    } else {
        // The download path: no file handle, the image is offered as a download.
        await page.evaluateOnNewDocument('delete window.showSaveFilePicker; delete Window.prototype.showSaveFilePicker;');
    }
    const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    const client = await page.createCDPSession();
    await client.send('Browser.setDownloadBehavior', {
        behavior: 'allow',
        downloadPath: downloads,
        browserContextId: context.id,
    });
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.goto(url);
    return { page, downloads, errors, client };
}

export async function startDump(page, { sizeRow = 0, target = 'ti92.rom' } = {}) {
    await page.waitForSelector('#choices:not([hidden])');
    await page.click('#port');
    await page.select('#size', String(sizeRow));
    // A target chosen through the save chooser stays as it named it.
    if (target !== null) await page.$eval('#target', (input, name) => (input.value = name), target);
    await page.click('#start');
}

// Resolves when the dump has ended, well or not; the failure text, empty on success.
export async function dumpEnd(page, timeout) {
    await page.waitForFunction(
        (done) => document.querySelector('#status').textContent === done ||
            document.querySelector('#failure').textContent !== '',
        { timeout, polling: 500 },
        doneText,
    );
    return text(page, '#failure');
}

export const text = (page, selector) => page.$eval(selector, (element) => element.textContent);

export async function waitForDownload(folder, name, timeout = 30000) {
    const file = path.join(folder, name);
    const until = Date.now() + timeout;
    while (Date.now() < until) {
        if (fs.existsSync(file) && !fs.readdirSync(folder).some((f) => f.endsWith('.crdownload'))) {
            return fs.readFileSync(file);
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`no download ${name} within ${timeout / 1000} s`);
}
