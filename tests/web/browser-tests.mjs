// SPDX-License-Identifier: GPL-3.0-or-later
// The web page in Debian's Chromium, headless: dumps from the calculator simulator over
// the bridge, the page's own code and engine as they ship. The only stand-in is
// navigator.serial over a WebSocket (tools/web-bridge/serial-over-websocket.js).
// Usage: [BREVIN_WEB_ROWS=REGEX] node tests/web/browser-tests.mjs SITE SIMULATOR [SCREENSHOT-DIR]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
    dumpEnd,
    launchBrowser,
    openPage as openPageIn,
    root,
    startBridge,
    startDump,
    startUntil,
    stop,
    stopAll,
    text,
    waitForDownload,
} from './page-driver.mjs';

const [site, simulator, screenshotDir] = process.argv.slice(2).map((p) => path.resolve(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'brevin-web-'));

async function startLink(simulatorArgs) {
    const sim = await startUntil(simulator, simulatorArgs, /^PTY (\S+)$/m, 'the simulator');
    return { simulator: sim.child, ...(await startBridge(site, sim.found)) };
}

const browser = await launchBrowser(path.join(scratch, 'profile'));
const openPage = (url, options) => openPageIn(browser, scratch, url, options);

// Starts a dump with the keyboard alone, from the top of the page: Tab reaches the port
// button, the size list, the target and the start button in that order, and each answers
// its keys. The size list goes down `sizeRow` rows from the first.
async function startDumpByKeyboard(page, sizeRow) {
    await page.waitForSelector('#choices:not([hidden])');
    const focused = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.tagName);
    const reached = [];
    const tabTo = async (id) => {
        for (let presses = 0; presses < 10; ++presses) {
            await page.keyboard.press('Tab');
            reached.push(await focused());
            if (reached.at(-1) === id) return;
        }
        check(false, `Tab never reached #${id}; it went ${reached.join(' → ')}`);
    };
    await tabTo('port');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#port-name').textContent.startsWith('chosen'));
    await tabTo('size');
    for (let row = 0; row < sizeRow; ++row) await page.keyboard.press('ArrowDown');
    check((await page.$eval('#size', (select) => select.value)) === String(sizeRow), 'the arrow keys did not move the size list');
    await tabTo('target');
    await tabTo('start');
    await page.keyboard.press('Enter');
    return reached;
}

async function putWorkFile(page, name, bytes) {
    await page.evaluate(
        async (name, base64) => {
            const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
            const directory = await navigator.storage.getDirectory();
            const writable = await (await directory.getFileHandle(name, { create: true })).createWritable();
            await writable.write(bytes);
            await writable.close();
        },
        name,
        bytes.toString('base64'),
    );
}

// Clicks the button of the earlier work file's offer that begins with `label`.
async function offerClick(page, label) {
    await page.waitForSelector('#earlier:not([hidden])');
    const clicked = await page.$$eval(
        '#earlier-list button',
        (buttons, label) => {
            const button = buttons.find((b) => b.textContent.startsWith(label));
            button?.click();
            return Boolean(button);
        },
        label,
    );
    check(clicked, `no button "${label}" among the earlier work files`);
}

// The work file as the page's origin holds it, or null.
function workFile(page, name) {
    return page.evaluate(async (name) => {
        try {
            const directory = await navigator.storage.getDirectory();
            const bytes = new Uint8Array(await (await (await directory.getFileHandle(name)).getFile()).arrayBuffer());
            let binary = '';
            for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
            return btoa(binary);
        } catch (error) {
            if (error.name === 'NotFoundError') return null;
            throw error;
        }
    }, name).then((base64) => (base64 === null ? null : Buffer.from(base64, 'base64')));
}

// The work-file bytes of an image's first `blocks` blocks: each 7 image bytes as eight
// 7-bit groups, most significant first, under a set bit 7.
function packed(image, blocks) {
    const work = Buffer.alloc(blocks * 8);
    for (let block = 0; block < blocks; ++block) {
        let bits = 0n;
        for (let i = 0; i < 7; ++i) bits = (bits << 8n) | BigInt(image[block * 7 + i] ?? 0);
        for (let j = 0; j < 8; ++j) work[block * 8 + j] = 0x80 | Number((bits >> BigInt(49 - 7 * j)) & 0x7fn);
    }
    return work;
}

async function takeScreenshot(page, name) {
    if (!screenshotDir) return;
    fs.mkdirSync(screenshotDir, { recursive: true });
    await page.screenshot({ path: path.join(screenshotDir, `${name}.png`), fullPage: true });
}

function check(condition, what) {
    if (!condition) throw new Error(what);
}

const axeSource = fs.readFileSync(path.join(root, 'node_modules/axe-core/axe.min.js'), 'utf8');

// axe-core's WCAG 2.1 A and AA rules and its best practices, contrast included, on the
// page as it stands.
async function checkAccessible(page, when) {
    if (!(await page.evaluate(() => 'axe' in window))) await page.addScriptTag({ content: axeSource });
    const violations = await page.evaluate(async () => {
        const result = await window.axe.run(document, {
            runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
        });
        return result.violations.map((v) => `${v.id} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`);
    });
    check(violations.length === 0, `axe-core, ${when}: ${violations.join('; ')}`);
}

// A whole dump of a calculator (`calculator`, a size word of the simulator) whose
// downloaded image is the simulator's, byte for byte; `note` is what the page says when the
// size chosen (`sizeRow`) was not the ROM's.
async function wholeDump(name, simulatorArgs, { calculator = '1', colorScheme = 'light', sizeRow = 0, note = /^$/, shots = false, checks = true, fileHandle = false, keyboard = false } = {}) {
    const image = path.join(scratch, `${name}.rom`);
    const link = await startLink(['--size', calculator, '--write-image', image, ...simulatorArgs]);
    const shoot = shots ? takeScreenshot : async () => {};
    const accessible = checks ? checkAccessible : async () => {};
    try {
        const { page, downloads, errors } = await openPage(link.url, { colorScheme, fileHandle });
        await page.waitForSelector('#choices:not([hidden])');
        await shoot(page, `idle-${colorScheme}`);
        await accessible(page, `idle, ${colorScheme}`);
        if (fileHandle) await page.click('#choose-target');
        if (keyboard) await startDumpByKeyboard(page, sizeRow);
        else await startDump(page, { sizeRow, target: fileHandle ? null : 'ti92.rom' });
        await page.waitForFunction(() => document.querySelector('#bar').value > 300000, { timeout: 240000, polling: 500 });
        await shoot(page, `mid-dump-${colorScheme}`);
        await accessible(page, `mid-dump, ${colorScheme}`);
        const failure = await dumpEnd(page, 840000);
        check(failure === '', `the dump failed: ${failure}`);
        check(note.test(await text(page, '#note')), `the page says: "${await text(page, '#note')}"`);
        const saved = fileHandle ? await workFile(page, 'chosen.rom') : await waitForDownload(downloads, 'ti92.rom');
        check(saved?.equals(fs.readFileSync(image)), 'the saved image differs from the simulator\'s');
        const workName = fileHandle ? 'chosen.tmp' : 'ti92.tmp';
        const targetShown = await page.$eval('#target', (input) => input.value);
        check(targetShown === (fileHandle ? 'chosen.rom' : 'ti92.rom'), `the target shows ${targetShown}`);
        check((await workFile(page, workName)) === null, `the work file ${workName} is still there after success`);
        // The figures end on the whole image, and a clock reads as a duration, never as
        // "12:00:40 AM" in a 12-hour region.
        const bytes = fs.statSync(image).size;
        check((await text(page, '#position')) === `${bytes}/${bytes}`, `the end shows ${await text(page, '#position')}`);
        for (const shown of [await text(page, '#elapsed'), await text(page, '#to-go')]) {
            check(/(^|: )\d\d:\d\d:\d\d$/.test(shown), `a clock reads "${shown}"`);
        }
        const record = await page.evaluate(() => window.__bridgedSerial);
        check(
            JSON.stringify(record.openedWith) ===
                JSON.stringify({ baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' }),
            `the port was opened with ${JSON.stringify(record.openedWith)}`,
        );
        check(record.signals?.dataTerminalReady && record.signals?.requestToSend, 'DTR and RTS were not raised');
        check(record.closed, 'the port was left open');
        check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
        await shoot(page, `done-${colorScheme}`);
        await accessible(page, `at the end, ${colorScheme}`);
        // A phone's width: every line still fits.
        await page.setViewport({ width: 360, height: 640 });
        check(
            await page.evaluate(() => document.documentElement.scrollWidth <= 360),
            'the page is wider than 360 px',
        );
        await shoot(page, `done-${colorScheme}-360px`);
        // 200 % zoom in a 1280 × 800 window: 640 × 400 CSS pixels, two device pixels each.
        await page.setViewport({ width: 640, height: 400, deviceScaleFactor: 2 });
        check(
            await page.evaluate(() => document.documentElement.scrollWidth <= 640),
            'the page is wider than its window at 200 % zoom',
        );
        await shoot(page, `done-${colorScheme}-200-percent`);
        await page.browserContext().close();
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
}

async function noWebSerial() {
    const { page, errors } = await openPage('about:blank', { serial: false });
    const link = await startLink(['--size', '1']);
    try {
        await page.goto(link.url);
        await page.waitForSelector('#no-serial:not([hidden])');
        const paragraph = await text(page, '#no-serial');
        check(/Chrome, Edge and Opera/.test(paragraph) && /brevin-cli/.test(paragraph), 'the paragraph lacks what works');
        check(await page.$eval('#choices', (form) => form.hidden), 'the choices show without Web Serial');
        check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
        await takeScreenshot(page, 'no-web-serial');
        await checkAccessible(page, 'without Web Serial');
        await page.browserContext().close();
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
}

// The simulator killed mid-dump: a clear message, the port closed, and the work file a
// correct prefix of the image.
async function calculatorVanishes() {
    const image = path.join(scratch, 'vanish.rom');
    const link = await startLink(['--size', '1', '--write-image', image]);
    try {
        const { page, errors } = await openPage(link.url);
        await startDump(page);
        await page.waitForFunction(() => document.querySelector('#bar').value > 20000, {
            timeout: 60000,
            polling: 200,
        });
        check(/^\d+ % · /.test(await page.title()), `the tab's title shows no progress: ${await page.title()}`);
        // Leaving while blocks flow asks first; staying keeps the dump going.
        const asked = new Promise((resolve) => page.once('dialog', (dialog) => resolve(dialog)));
        await page.close({ runBeforeUnload: true });
        const dialog = await asked;
        check(dialog.type() === 'beforeunload', `leaving brought a ${dialog.type()} dialog`);
        await dialog.dismiss();
        check(!page.isClosed(), 'the page left during a dump');
        link.simulator.kill('SIGKILL');
        await page.waitForFunction(() => document.querySelector('#failure').textContent !== '', {
            timeout: 30000,
            polling: 200,
        });
        const failure = await text(page, '#failure');
        check(/link to the calculator was lost/.test(failure), `unclear message: ${failure}`);
        check(/kept in the work file ti92\.tmp/.test(failure), `the message does not say where the blocks are: ${failure}`);
        const work = await workFile(page, 'ti92.tmp');
        check(work !== null && work.length > 0 && work.length % 8 === 0, `the work file holds ${work?.length} bytes`);
        check(work.equals(packed(fs.readFileSync(image), work.length / 8)), 'the work file is no prefix of the image');
        const blocks = Number(failure.match(/The (\d+) blocks accepted/)?.[1]);
        check(blocks === work.length / 8, `the message says ${blocks} blocks, the work file holds ${work.length / 8}`);
        check((await page.evaluate(() => window.__bridgedSerial)).closed, 'the port was left open');
        check(!(await page.$eval('#start', (button) => button.disabled)), 'the start button stays disabled');
        check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
        await takeScreenshot(page, 'vanished');

        // The next visit offers the work file; too short for any ROM, it makes no image
        // and stays.
        await page.reload();
        await offerClick(page, 'Make the image of ti92.tmp');
        const offered = await text(page, '#earlier-list');
        check(offered.includes(`ti92.tmp: ${blocks} blocks`), `the offer says: ${offered}`);
        await page.waitForFunction(() => document.querySelector('#failure').textContent !== '', { polling: 200 });
        const refusal = await text(page, '#failure');
        check(/Too few blocks arrived; no image was written/.test(refusal), `the refusal says: ${refusal}`);
        check((await workFile(page, 'ti92.tmp'))?.equals(work), 'the refused work file changed');
        await page.browserContext().close();
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
}

// A tab closed after the last block, before the image was saved: the next visit makes the
// identical image from the work file and removes it.
async function wholeWorkFileLeft() {
    const image = path.join(scratch, 'left.rom');
    const link = await startLink(['--size', '1', '--write-image', image]);
    try {
        const { page, downloads, errors } = await openPage(link.url);
        await page.waitForSelector('#choices:not([hidden])');
        const rom = fs.readFileSync(image);
        await putWorkFile(page, 'ti92.tmp', packed(rom, Math.ceil(rom.length / 7)));
        await page.reload();
        await offerClick(page, 'Make the image of ti92.tmp');
        const failure = await dumpEnd(page, 60000);
        check(failure === '', `no image: ${failure}`);
        check((await waitForDownload(downloads, 'ti92.rom')).equals(rom), 'the image differs from the simulator\'s');
        check((await workFile(page, 'ti92.tmp')) === null, 'the work file is still there');
        check(await page.$eval('#earlier', (section) => section.hidden), 'the offer stays');
        check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
        await page.browserContext().close();
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
}

// The engine as the page's modules load it: the glue between JavaScript and the C API
// (bytes above 127, texts, times, absent values) on cases whose answers are known.
async function engineApi() {
    const link = await startLink(['--size', '1']);
    try {
        const { page, errors } = await openPage(link.url);
        const seen = await page.evaluate(async () => {
            const { loadEngine, Action, Phase } = await import('/engine.js');
            const engine = await loadEngine();
            const session = engine.session(0, 1000);
            const actions = [];
            const block = Uint8Array.of(...[...'BegT'].map((c) => c.charCodeAt(0)), ...Array(8).fill(0xff));
            const taken = session.feed(block, 1010, (kind, value) => actions.push([kind, value]));
            const sent = actions.map(([kind, value]) => (kind === Action.sendChecksum ? value : 'keep'));
            const checksum = [];
            session.feed(Uint8Array.of(0x4f), 1012, (kind, value) => checksum.push([kind, Array.from(value)]));
            const afterReply = { phase: session.phase, deadline: session.deadline(), progress: session.progress() };
            session.timePassed(1012 + 30000, () => {});
            const failed = { phase: session.phase === Phase.failed, error: session.progress().errorText };
            session.free();
            const example = Uint8Array.of(0x80, 0xc8, 0xe8, 0xd6, 0xbc, 0xa6, 0xd7, 0xcd);
            return {
                texts: engine.texts,
                sizes: engine.sizes.map((size) => [size.label, size.bytes]),
                taken,
                sent,
                kept: checksum,
                afterReply,
                failed,
                unpacked: Array.from(engine.unpack(example, 7).image),
                badByte: engine.unpack(Uint8Array.of(0x80, 0x80, 0x7f, 0x80, 0x80, 0x80, 0x80, 0x80), 7).failedAt,
                tooShort: engine.unpack(example, 8).tooShort,
                split: [engine.split(35999), engine.split(36000)],
                remaining: [engine.remaining(2, 700, 1048576), engine.remaining(2, 0, 1048576)],
                workFiles: [engine.workFileRom(1198376, 1), engine.workFileRom(800, 0), engine.workFileRom(1198376 + 80, 0)],
            };
        });
        const expect = (what, got, wanted) =>
            check(JSON.stringify(got) === JSON.stringify(wanted), `${what}: ${JSON.stringify(got)}, not ${JSON.stringify(wanted)}`);
        expect('texts', seen.texts, {
            title: "TI92's BREVIN for Graphlink (v0.1)",
            start: 'Do the Brevin',
            timeElapsed: 'Time elapsed : ',
            timeToGo: 'Time to go : ',
            converting: 'Converting...',
            done: 'Brevin done successfully.',
        });
        expect('sizes', seen.sizes, [['ROM v1.x : 1 MB', 1048576], ['ROM v2.x : 2 MB', 2097152]]);
        expect('bytes taken', seen.taken, 12);
        expect('checksum of eight 0xFF', seen.sent, [0xf8]);
        expect('payload kept after "O"', seen.kept, [[2, Array(8).fill(0xff)]]);
        expect('after the reply', [seen.afterReply.phase, seen.afterReply.deadline, seen.afterReply.progress.position,
            seen.afterReply.progress.status, seen.afterReply.progress.connected], [0, 1012 + 30000, 7, 'Connected...', true]);
        check(seen.failed.phase && /No block arrived from the calculator for 30 seconds/.test(seen.failed.error),
            `30 s without a block: ${JSON.stringify(seen.failed)}`);
        expect('the example block', seen.unpacked, [0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd]);
        expect('a byte without bit 7', seen.badByte, 2);
        check(/holds 8 bytes, but a 8-byte image needs 10/.test(seen.tooShort), `too short: ${seen.tooShort}`);
        expect('time parts', seen.split, [{ hours: 9, minutes: 59, seconds: 59 }, null]);
        expect('time to go', seen.remaining, [2993, null]);
        expect('a 1 MB work file given 2 MB', seen.workFiles[0].row, 0);
        check(/the image is 1 MB/.test(seen.workFiles[0].note), `the note: ${seen.workFiles[0].note}`);
        expect('a short work file', seen.workFiles[1], { row: 0, note: '' });
        check(/interrupted dump of a bigger ROM/.test(seen.workFiles[2].refusal ?? ''), `between sizes: ${JSON.stringify(seen.workFiles[2])}`);
        check(errors.length === 0, `the page threw: ${errors.join('; ')}`);
        await page.browserContext().close();
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
}

// The manifest makes the page installable; the service worker keeps it, engine and all,
// for a visit without a network.
async function offline() {
    const link = await startLink(['--size', '1']);
    let page;
    try {
        ({ page } = await openPage(link.url));
        await page.waitForSelector('#choices:not([hidden])');
        const manifest = await page.evaluate(async () => {
            const href = document.querySelector('link[rel=manifest]').href;
            return (await fetch(href)).json();
        });
        check(manifest.name && manifest.short_name && manifest.display === 'standalone', `the manifest: ${JSON.stringify(manifest)}`);
        check(manifest.icons.some((icon) => icon.type === 'image/svg+xml' || parseInt(icon.sizes) >= 192), 'no icon large enough');
        await page
            .waitForFunction(() => navigator.serviceWorker?.controller, { timeout: 20000 })
            .catch(() => check(false, 'no service worker took the page within 20 s'));
    } finally {
        stop(link.bridge);
        stop(link.simulator);
    }
    await new Promise((resolve) => link.bridge.once('exit', resolve));
    await page.reload();
    await page.waitForSelector('#choices:not([hidden])');
    check((await text(page, '#title')) === "TI92's BREVIN for Graphlink (v0.1)", 'the engine\'s title did not load offline');
    await checkAccessible(page, 'offline');
    await page.browserContext().close();
}

const rows = [
    ['a whole 1 MB dump, downloaded identical', () => wholeDump('plain', [], { shots: true })],
    [
        'junk and corruption on the line, identical, saved through a file handle',
        () =>
            wholeDump('faults', ['--junk', '3', '--corrupt-every', '997'], {
                colorScheme: 'dark',
                shots: true,
                fileHandle: true,
            }),
    ],
    [
        '2 MB chosen with the keyboard alone, a 1 MB calculator: its 1 MB image, said so',
        () =>
            wholeDump('smaller', ['--stay'], {
                sizeRow: 1,
                keyboard: true,
                note: /^The calculator stopped after 1 MB: its ROM is 1 MB/,
            }),
    ],
    [
        '1 MB chosen, a 2 MB calculator: its 2 MB image, said so',
        () =>
            wholeDump('bigger', [], {
                calculator: '2',
                checks: false,
                note: /^The calculator sends more than 1 MB: its ROM is .*, so the image is 2 MB, not the 1 MB chosen\.$/,
            }),
    ],
    ['no Web Serial: the paragraph', noWebSerial],
    ['installable, and the page works offline after the first visit', offline],
    ['the engine through its API in the page', engineApi],
    ['the calculator vanishes mid-dump: message, work file kept and offered', calculatorVanishes],
    ['a whole work file left by a closed tab: the identical image', wholeWorkFileLeft],
];

// BREVIN_WEB_ROWS, a regular expression, picks rows by name.
const picked = rows.filter(([name]) => !process.env.BREVIN_WEB_ROWS || new RegExp(process.env.BREVIN_WEB_ROWS).test(name));

// The rows run side by side, each with its own simulator, bridge and page (an origin of
// its own, so its own private files): a dump waits on round trips far more than on CPU.
let failures = 0;
try {
    await Promise.all(
        picked.map(async ([name, row]) => {
            const started = Date.now();
            const took = () => `${((Date.now() - started) / 1000).toFixed(1)} s`;
            try {
                await row();
                console.log(`ok   ${name} (${took()})`);
            } catch (error) {
                failures += 1;
                console.log(`FAIL ${name} (${took()}): ${error.message}`);
            }
        }),
    );
} finally {
    await browser.close();
    stopAll();
    fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(failures ? `${failures} of ${picked.length} web rows failed` : `all ${picked.length} web rows passed`);
process.exit(failures ? 1 : 0);
