// SPDX-License-Identifier: GPL-3.0-or-later
// The page around the engine: it moves bytes and time between Web Serial and the
// engine, keeps the accepted blocks in the work file and draws what the engine says.
import { Action, Phase, loadEngine } from './engine.js';
import { WorkFile, readWorkFile, removeWorkFile } from './work-file.js';

const $ = (id) => document.getElementById(id);

// Installable, and usable without a network after the first visit.
if ('serviceWorker' in navigator) {
    navigator.serviceWorker
        .register('service-worker.js')
        .catch((error) => console.warn(`The page will not work offline: ${error.message}`));
}

// A failure of the page's own (the port, a file), told in words of what to do.
class PageFailure extends Error {}

const engine = await loadEngine();
const texts = engine.texts;
document.title = texts.title;
$('title').textContent = texts.title;

// A 24-hour clock in every region: "12:00:40 AM" would read as a time of day, not as
// forty seconds.
const clockFormat = new Intl.DateTimeFormat(undefined, {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
    timeZone: 'UTC',
});
const unknownTime = '--:--:--';

// Whole seconds as a time of day in the reader's regional format.
function timeText(t) {
    const parts = t === null ? null : engine.split(t);
    if (!parts) return unknownTime;
    return clockFormat.format(Date.UTC(1970, 0, 1, parts.hours, parts.minutes, parts.seconds));
}

// The target's name with its last three characters replaced by "tmp", as on the desktop.
function workFileName(target) {
    const characters = [...target];
    return characters.slice(0, -3).join('') + 'tmp';
}

let port = null;
let saveHandle = null;
let running = false;

if (!navigator.serial) {
    $('no-serial').hidden = false;
} else {
    setUpChoices();
    await offerEarlierWorkFiles();
}

function setUpChoices() {
    const size = $('size');
    for (const rom of engine.sizes) size.add(new Option(rom.label, String(rom.row)));
    $('start').textContent = texts.start;
    $('elapsed-caption').textContent = texts.timeElapsed;
    $('choices').hidden = false;

    $('port').addEventListener('click', () => choosePort().catch(showPageFailure));
    if (window.showSaveFilePicker) {
        $('choose-target').hidden = false;
        $('choose-target').addEventListener('click', () => chooseTarget().catch(showPageFailure));
    }
    $('target').addEventListener('input', () => {
        saveHandle = null;
    });
    $('choices').addEventListener('submit', (event) => {
        event.preventDefault();
        start().catch(showPageFailure);
    });
    window.addEventListener('beforeunload', (event) => {
        // Blocks flowing now are an hour's work: leaving asks first.
        if (running) event.preventDefault();
    });
}

// The work files an earlier dump left in this site's private files, each offered to be
// made into its image (by the rules of brevin-cli --from-work) or thrown away.
async function offerEarlierWorkFiles() {
    let directory;
    try {
        directory = await navigator.storage.getDirectory();
    } catch {
        return; // no private files here: nothing can have been left
    }
    for await (const [name, handle] of directory.entries()) {
        if (handle.kind !== 'file' || !name.endsWith('tmp')) continue;
        const bytes = (await handle.getFile()).size;
        const item = document.createElement('li');
        item.dataset.workFile = name;
        const make = document.createElement('button');
        make.type = 'button';
        make.textContent = `Make the image of ${name}`;
        make.addEventListener('click', () => recover(name, item).catch(showPageFailure));
        const drop = document.createElement('button');
        drop.type = 'button';
        drop.textContent = `Throw ${name} away`;
        drop.addEventListener('click', () =>
            removeWorkFile(name)
                .then(() => forget(item))
                .catch(showPageFailure),
        );
        item.append(`${name}: ${Math.floor(bytes / 8)} blocks (${bytes} bytes). `, make, ' ', drop);
        $('earlier-list').append(item);
        $('earlier').hidden = false;
    }
}

function forget(item) {
    item.remove();
    $('earlier').hidden = $('earlier-list').children.length === 0;
}

function earlierWorkFile(name) {
    return [...$('earlier-list').children].find((item) => item.dataset.workFile === name);
}

async function recover(name, item) {
    if (running) return;
    const target = $('target').value;
    running = true;
    setChoicesEnabled(false);
    try {
        const view = new ProgressView();
        view.status(texts.converting);
        await makeImage(Number($('size').value), target, name, saveHandle);
        view.status(texts.done);
        forget(item);
    } finally {
        running = false;
        setChoicesEnabled(true);
    }
}

async function choosePort() {
    try {
        port = await navigator.serial.requestPort();
    } catch (error) {
        if (error.name === 'NotFoundError') return; // the chooser was closed without a port
        throw error;
    }
    const info = port.getInfo();
    const hex = (n) => n.toString(16).padStart(4, '0');
    $('port-name').textContent =
        info.usbVendorId === undefined
            ? 'chosen (it names no USB device)'
            : `USB ${hex(info.usbVendorId)}:${hex(info.usbProductId ?? 0)}`;
}

async function chooseTarget() {
    try {
        saveHandle = await window.showSaveFilePicker({ suggestedName: $('target').value || 'ti92.rom' });
    } catch (error) {
        if (error.name === 'AbortError') return;
        throw error;
    }
    $('target').value = saveHandle.name;
}

function setChoicesEnabled(enabled) {
    for (const element of $('choices').elements) element.disabled = !enabled;
    for (const button of $('earlier-list').querySelectorAll('button')) button.disabled = !enabled;
}

function showPageFailure(error) {
    const text = error instanceof PageFailure ? error.message : `Something failed in the page: ${error}`;
    $('dump').hidden = false;
    $('failure').textContent = text;
}

async function start() {
    if (running) return;
    const target = $('target').value;
    if ([...target].length < 3 || target.includes('/') || target.includes('\\')) {
        throw new PageFailure(
            'The target file needs a name of at least three characters without / or \\ ' +
                '(its work file replaces the last three with "tmp"). Type another name.',
        );
    }
    const earlier = earlierWorkFile(workFileName(target));
    if (
        earlier &&
        !window.confirm(
            `${earlier.firstChild.textContent}\nThis dump writes its blocks to ${workFileName(target)}: ` +
                'OK throws the earlier blocks away, Cancel keeps them.',
        )
    ) {
        return;
    }
    if (!port) await choosePort();
    if (!port) return;
    if (earlier) forget(earlier);
    // Asked now, while the user is here: the end may come an hour later in a hidden tab.
    if (window.Notification?.permission === 'default') Notification.requestPermission().catch(() => {});
    running = true;
    setChoicesEnabled(false);
    const awake = new ScreenKeptOn();
    let outcome = texts.done;
    try {
        await runDump(port, Number($('size').value), target, saveHandle);
    } catch (error) {
        outcome = error instanceof PageFailure ? error.message : String(error);
        throw error;
    } finally {
        awake.release();
        running = false;
        setChoicesEnabled(true);
        if (document.hidden && window.Notification?.permission === 'granted') {
            new Notification(texts.title, { body: outcome });
        }
    }
}

// The screen stays on while a dump runs (where the browser lets it), taken again when
// the tab becomes visible, since the browser lets it go whenever the tab is hidden.
class ScreenKeptOn {
    constructor() {
        this.lock = null;
        this.onVisible = () => {
            if (document.visibilityState === 'visible') this.take();
        };
        document.addEventListener('visibilitychange', this.onVisible);
        this.take();
    }

    async take() {
        if (!navigator.wakeLock || document.visibilityState !== 'visible') return;
        try {
            this.lock = await navigator.wakeLock.request('screen');
        } catch {
            // refused (a power saver, a policy): the dump goes on all the same
        }
    }

    release() {
        document.removeEventListener('visibilitychange', this.onVisible);
        this.lock?.release().catch(() => {});
        this.lock = null;
    }
}

// What the dump shows. The engine is read when the view is drawn, not at every block:
// at once after a quiet second, else once a second, as the clock ticks. Ten frames a
// second cost the tab about an eighth of its CPU at line rate, and at 960 bytes/s the bar
// moves less than a pixel in a second.
const DRAW_EVERY_MS = 1000;

class ProgressView {
    constructor() {
        this.pending = null;
        this.drawnAt = -Infinity;
        this.elapsed = () => 0;
        this.clock = null;
        this.source = null;
        this.latest = null;
        for (const id of ['status', 'position', 'elapsed', 'to-go', 'note', 'failure', 'saved']) {
            $(id).textContent = '';
        }
        $('bar').value = 0;
        $('dump').hidden = false;
    }

    // Draws from read() soon; nothing when read is null, after the last draw.
    changed(read) {
        this.source = read;
        if (this.pending !== null) return;
        const wait = Math.max(0, this.drawnAt + DRAW_EVERY_MS - performance.now());
        this.pending = setTimeout(() => this.draw(), wait);
    }

    // Draws now, and never reads the engine again.
    last(progress) {
        clearTimeout(this.pending);
        this.pending = null;
        this.source = null;
        this.latest = progress;
        this.paint();
    }

    draw() {
        this.pending = null;
        if (!this.source) return;
        this.drawnAt = performance.now();
        this.latest = this.source();
        this.paint();
    }

    paint() {
        const p = this.latest;
        if (p.connected && !this.clock) this.startClock();
        if ($('status').textContent !== p.status) $('status').textContent = p.status;
        $('bar').max = p.imageSize;
        $('bar').value = p.position;
        $('position').textContent = `${p.position}/${p.imageSize}`;
        if ($('note').textContent !== p.romNote) $('note').textContent = p.romNote;
        const percent = p.imageSize ? Math.floor((100 * p.position) / p.imageSize) : 0;
        document.title = running ? `${percent} % · ${texts.title}` : texts.title;
    }

    status(text) {
        $('status').textContent = text;
    }

    // A tick a second from the first block on reads the dump's clock, so a tick a
    // throttled tab delayed costs no time; what is shown is one second more, as on the
    // desktop.
    startClock() {
        this.clock = setInterval(() => {
            const t = this.elapsed(performance.now()) + 1;
            const p = this.latest;
            $('elapsed').textContent = timeText(t);
            $('to-go').textContent = texts.timeToGo + timeText(engine.remaining(t, p.position, p.imageSize));
        }, 1000);
    }

    stopClock() {
        clearInterval(this.clock);
        this.clock = 'stopped';
    }
}

async function runDump(chosenPort, row, target, handle) {
    const view = new ProgressView();
    const workName = workFileName(target);
    const work = new WorkFile();
    let session = null;
    let reader = null;
    let writer = null;
    let portOpen = false;
    let deadlineTimer = null;
    let timerAt = null;
    let accepted = 0;
    let held = [];
    let heldSince = 0;
    let saving = Promise.resolve();
    let saveFailure = null;
    let writeFailure = null;

    const keptText = () =>
        accepted > 0
            ? ` The ${accepted} blocks accepted so far are kept in the work file ${workName} in this browser's storage.`
            : '';
    // Accepted blocks reach the work file a second's worth at a time, and all at the end.
    const saveHeld = (now, all = false) => {
        if (held.length === 0 || (now - heldSince < 1000 && !all)) return;
        const chunks = held;
        held = [];
        saving = saving.then(() =>
            work.append(chunks).catch((error) => {
                saveFailure ??= error;
            }),
        );
    };
    const act = (kind, value) => {
        if (kind === Action.sendChecksum) {
            writer.write(Uint8Array.of(value)).catch((error) => {
                writeFailure ??= error;
            });
        } else {
            if (held.length === 0) heldSince = performance.now();
            held.push(value);
            accepted += 1;
        }
    };
    const afterStep = () => {
        const now = performance.now();
        saveHeld(now, session.ended);
        view.changed(() => session.progress());
        if (session.ended) {
            clearTimeout(deadlineTimer);
            reader.cancel().catch(() => {});
            return;
        }
        // Deadlines move on with every block; a timer set for an earlier one stays and,
        // when it fires too early, is set again, so a block costs no timer.
        const deadline = session.deadline();
        if (deadline === null) {
            clearTimeout(deadlineTimer);
            timerAt = null;
        } else if (timerAt === null || timerAt > deadline) {
            clearTimeout(deadlineTimer);
            timerAt = deadline;
            deadlineTimer = setTimeout(() => {
                timerAt = null;
                session.timePassed(performance.now(), act);
                afterStep();
            }, Math.max(0, deadline - now) + 1);
        }
    };

    try {
        try {
            await work.open(workName);
        } catch (error) {
            throw new PageFailure(
                `The work file ${workName} could not be made in this browser's storage (${error.message}). ` +
                    'Free some disk space or allow this site to store files, then try again.',
            );
        }
        try {
            await chosenPort.open({ baudRate: 9600, dataBits: 8, stopBits: 1, parity: 'none', flowControl: 'none' });
            portOpen = true;
            // The gray cable draws its power from DTR and RTS.
            await chosenPort.setSignals({ dataTerminalReady: true, requestToSend: true });
        } catch (error) {
            throw new PageFailure(
                `The port could not be opened (${error.message}). Close any other program or tab ` +
                    'that uses it, check that the adapter is plugged in, then try again.',
            );
        }
        session = engine.session(row, performance.now());
        view.elapsed = (now) => session.elapsedSeconds(now);
        writer = chosenPort.writable.getWriter();
        reader = chosenPort.readable.getReader();
        afterStep();

        while (!session.ended) {
            let chunk;
            let lostBecause = null;
            try {
                chunk = await reader.read();
                if (chunk.done && !session.ended) lostBecause = 'the port closed';
            } catch (error) {
                lostBecause = error.message;
            }
            if (session.ended) break;
            if (lostBecause !== null) {
                if (!session.silenceEnds) throw linkLost(lostBecause);
                // The calculator may have ended after its last block; the engine decides
                // once the silence has lasted.
                await untilEnded();
                break;
            }
            session.feed(chunk.value, performance.now(), act);
            if (writeFailure) throw linkLost(writeFailure.message);
            afterStep();
        }
        clearTimeout(deadlineTimer);
        view.last(session.progress());
        view.stopClock();
        saveHeld(performance.now(), true);
        await saving;
        if (saveFailure) throw workFailure(saveFailure);
        if (session.phase === Phase.failed) {
            throw new PageFailure(session.progress().errorText + keptText());
        }
        await closePort();
        await work.close();
        view.status(texts.converting);
        await makeImage(session.romRow, target, workName, handle);
        view.status(texts.done);
    } finally {
        clearTimeout(deadlineTimer);
        if (session && view.source) view.last(session.progress());
        view.stopClock();
        saveHeld(performance.now(), true);
        await closePort();
        await saving;
        await work.close().catch(() => {});
        work.end();
        session?.free();
        document.title = texts.title;
    }

    async function untilEnded() {
        clearTimeout(deadlineTimer);
        while (!session.ended) {
            const wait = Math.max(0, (session.deadline() ?? performance.now()) - performance.now()) + 1;
            await new Promise((resolve) => setTimeout(resolve, wait));
            session.timePassed(performance.now(), act);
        }
    }

    function linkLost(reason) {
        return new PageFailure(
            `The link to the calculator was lost (${reason.replace(/\.$/, '')}). Check the cable and its adapter, ` +
                `then start the dump again: kelvane sends from its first block.${keptText()}`,
        );
    }

    function workFailure(error) {
        return new PageFailure(
            `The work file ${workName} could not be written (${error.message}). ` +
                'Free some disk space, then start the dump again.',
        );
    }

    async function closePort() {
        if (reader) {
            await reader.cancel().catch(() => {});
            reader.releaseLock();
            reader = null;
        }
        if (writer) {
            writer.releaseLock();
            writer = null;
        }
        if (portOpen) {
            portOpen = false;
            await chosenPort.close().catch(() => {});
        }
    }
}

// The image from the work file, saved where the user chose or offered as a download;
// the work file goes once the image is saved.
async function makeImage(row, target, workName, handle) {
    const work = await readWorkFile(workName);
    const rom = engine.workFileRom(work.length, row);
    if (rom.refusal !== undefined) throw new PageFailure(rom.refusal);
    if (rom.note) $('note').textContent = rom.note;
    const imageSize = engine.sizes[rom.row].bytes;
    const unpacked = engine.unpack(work, imageSize);
    if (unpacked.tooShort) throw new PageFailure(`${workName}: ${unpacked.tooShort}`);
    if (!unpacked.image) {
        throw new PageFailure(
            `The work file ${workName} holds a byte without its top bit for image byte ` +
                `${unpacked.failedAt}, so no image was made. Dump the calculator again.`,
        );
    }
    // The bar ends on the whole image, as the conversion's does on the desktop.
    $('bar').max = imageSize;
    $('bar').value = imageSize;
    $('position').textContent = `${imageSize}/${imageSize}`;
    const digest = await crypto.subtle.digest('SHA-256', unpacked.image);
    const sha = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
    let where;
    if (handle) {
        const writable = await handle.createWritable();
        try {
            await writable.write(unpacked.image);
            await writable.close();
        } catch (error) {
            await writable.abort().catch(() => {});
            throw new PageFailure(
                `The image ${handle.name} could not be written (${error.message}). The work file ` +
                    `${workName} keeps every block; choose another place and reload the page.`,
            );
        }
        where = `Saved as ${handle.name}`;
    } else {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(new Blob([unpacked.image], { type: 'application/octet-stream' }));
        link.download = target;
        link.textContent = `Save ${target} again`;
        link.click();
        $('saved').append(`${target} was offered as a download (`, link, '). ');
        where = '';
    }
    const hash = document.createElement('code');
    hash.textContent = sha;
    $('saved').append(`${where}${where ? '. ' : ''}${imageSize} bytes, SHA-256:`, hash);
    await removeWorkFile(workName);
}
