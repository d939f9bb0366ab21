// SPDX-License-Identifier: GPL-3.0-or-later
// A whole dump through the web page in Debian's Chromium, headless, from a serial device
// over the bridge, timed and costed; and what the page costs to load. Prints one JSON line:
// {"name": "web_dump", "wall_s", "tab_cpu_s", "tab_task_s", "browser_cpu_s", "bridge_cpu_s",
//  "ready_ms": [...], "first_view_files", "first_view_bytes", "first_view_gzip_bytes",
//  "site_gzip_bytes"}.
// The image downloaded must equal IMAGE, or the script fails.
// Usage: node bench/web_dump.mjs SITE DEVICE SIZE-ROW IMAGE
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
    dumpEnd,
    launchBrowser,
    openPage,
    startBridge,
    startDump,
    stopAll,
    waitForDownload,
} from '../tests/web/page-driver.mjs';

const [siteGiven, device, sizeRow, image] = process.argv.slice(2);
const site = siteGiven && path.resolve(siteGiven);
if (!image) throw new Error('usage: node bench/web_dump.mjs SITE DEVICE SIZE-ROW IMAGE');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brevin-web-bench-'));
const READY_RUNS = 3;

const gzipped = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;

function cpuSecondsOf(pid) {
    // schedstat's first field is the thread's CPU time in nanoseconds.
    let total = 0;
    for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        try {
            total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
        } catch {
            // a thread that ended between the listing and the read
        }
    }
    return total / 1e9;
}

async function browserCpuSeconds(browser) {
    const session = await browser.target().createCDPSession();
    const { processInfo } = await session.send('SystemInfo.getProcessInfo');
    await session.detach();
    return processInfo.reduce((sum, process) => sum + process.cpuTime, 0);
}

async function tabMetrics(client) {
    const { metrics } = await client.send('Performance.getMetrics');
    const value = (name) => metrics.find((metric) => metric.name === name)?.value ?? NaN;
    return { process: value('ProcessTime'), task: value('TaskDuration') };
}

// Time until the form is ready in a fresh context (engine compiled, texts drawn), and the
// files the first view fetched.
async function loading(browser, url) {
    const ready = [];
    const fetched = new Set();
    for (let run = 0; run < READY_RUNS; ++run) {
        const { page, client } = await openPage(browser, scratch, 'about:blank');
        if (run === 0) {
            await client.send('Network.enable');
            client.on('Network.responseReceived', ({ response }) => fetched.add(new URL(response.url).pathname));
        }
        const started = performance.now();
        await page.goto(url);
        await page.waitForSelector('#choices:not([hidden])');
        ready.push(Math.round(performance.now() - started));
        await page.browserContext().close();
    }
    const files = [...fetched]
        .map((name) => path.join(site, name === '/' ? 'index.html' : decodeURIComponent(name)))
        .filter((file) => file.startsWith(site + path.sep) && fs.existsSync(file));
    return {
        ready_ms: ready,
        first_view_files: files.map((file) => path.basename(file)).sort(),
        first_view_bytes: files.reduce((sum, file) => sum + fs.statSync(file).size, 0),
        first_view_gzip_bytes: files.reduce((sum, file) => sum + gzipped(file), 0),
        site_gzip_bytes: fs.readdirSync(site).reduce((sum, name) => sum + gzipped(path.join(site, name)), 0),
    };
}

const browser = await launchBrowser(path.join(scratch, 'profile'));
try {
    const { bridge, url } = await startBridge(site, device);
    const load = await loading(browser, url);
    const { page, downloads, errors, client } = await openPage(browser, scratch, url);
    await client.send('Performance.enable', { timeDomain: 'timeTicks' });
    await page.waitForSelector('#choices:not([hidden])');
    // The page notes when the dump ends; the bench's own looks at the page cost nothing then.
    await page.evaluate(() => {
        const ended = () => {
            if (document.querySelector('#status').textContent === 'Brevin done successfully.' ||
                document.querySelector('#failure').textContent !== '') {
                window.__benchEnded ??= performance.now();
            }
        };
        new MutationObserver(ended).observe(document.querySelector('#dump'), { subtree: true, childList: true, characterData: true });
        document.querySelector('#start').addEventListener('click', () => (window.__benchStarted = performance.now()), { capture: true });
    });
    const tabBefore = await tabMetrics(client);
    const browserBefore = await browserCpuSeconds(browser);
    const bridgeBefore = cpuSecondsOf(bridge.pid);
    await startDump(page, { sizeRow: Number(sizeRow) });
    // Looked at every 10 s: waiting in the page would outlast the protocol's time limit.
    while (!(await page.evaluate(() => window.__benchEnded !== undefined))) {
        await new Promise((resolve) => setTimeout(resolve, 10000));
    }
    const failure = await dumpEnd(page, 10000);
    if (failure !== '') throw new Error(`the dump failed: ${failure}`);
    const tabAfter = await tabMetrics(client);
    const browserAfter = await browserCpuSeconds(browser);
    const bridgeAfter = cpuSecondsOf(bridge.pid);
    const wall = await page.evaluate(() => (window.__benchEnded - window.__benchStarted) / 1000);
    const saved = await waitForDownload(downloads, 'ti92.rom');
    if (!saved.equals(fs.readFileSync(image))) throw new Error('the downloaded image differs from the calculator\'s');
    if (errors.length) throw new Error(`the page threw: ${errors.join('; ')}`);
    const round = (seconds) => Math.round(seconds * 1e4) / 1e4;
    console.log(
        JSON.stringify({
            name: 'web_dump',
            wall_s: round(wall),
            tab_cpu_s: round(tabAfter.process - tabBefore.process),
            tab_task_s: round(tabAfter.task - tabBefore.task),
            browser_cpu_s: round(browserAfter - browserBefore),
            bridge_cpu_s: round(bridgeAfter - bridgeBefore),
            ...load,
        }),
    );
} finally {
    await browser.close();
    stopAll();
    fs.rmSync(scratch, { recursive: true, force: true });
}
