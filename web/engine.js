// SPDX-License-Identifier: GPL-3.0-or-later
// The dump engine (WebAssembly) in JavaScript's words: one DumpSession per dump, the size
// table, the texts and the unpacking. Every decision of a dump is the engine's.
import createModule from './brevin-engine.js';

export const Phase = Object.freeze({ awaitingBlock: 0, awaitingReply: 1, succeeded: 2, failed: 3 });
export const Action = Object.freeze({ none: 0, sendChecksum: 1, keepPayload: 2 });

export async function loadEngine() {
    return new Engine(await createModule());
}

class Engine {
    constructor(module) {
        this.m = module;
        const text = (name) => module.UTF8ToString(module[`_brevin_text_${name}`]());
        this.texts = Object.freeze({
            title: text('title'),
            start: text('start'),
            timeElapsed: text('time_elapsed'),
            timeToGo: text('time_to_go'),
            converting: text('converting'),
            done: text('done'),
        });
        const sizes = [];
        for (let row = 0; row < module._brevin_size_count(); ++row) {
            sizes.push({
                row,
                label: module.UTF8ToString(module._brevin_size_label(row)),
                bytes: module._brevin_size_bytes(row),
            });
        }
        this.sizes = Object.freeze(sizes);
    }

    session(row, now) {
        const pointer = this.m._brevin_session_new(row, now);
        if (!pointer) throw new RangeError(`no ROM size in row ${row}`);
        return new Session(this.m, pointer);
    }

    // Whole seconds as {hours, minutes, seconds}, or null when no time of day shows them.
    split(t) {
        const packed = this.m._brevin_time_split(t);
        if (packed < 0) return null;
        return { hours: Math.floor(packed / 10000), minutes: Math.floor(packed / 100) % 100, seconds: packed % 100 };
    }

    // Seconds to go after t seconds at position of imageSize, or null.
    remaining(t, position, imageSize) {
        const r = this.m._brevin_time_remaining(t, position, imageSize);
        return r < 0 ? null : r;
    }

    // The ROM a work file of `bytes` makes, `row` being the size chosen:
    // {row, note} or {refusal}.
    workFileRom(bytes, row) {
        const made = this.m._brevin_work_file_rom(bytes, row);
        const text = this.m.UTF8ToString(this.m._brevin_work_file_text());
        return made < 0 ? { refusal: text } : { row: made, note: text };
    }

    // The image of imageSize bytes from a work file: {image}, {tooShort} (why) or
    // {failedAt} (the first position whose bytes lack bit 7).
    unpack(work, imageSize) {
        const m = this.m;
        const tooShort = m.UTF8ToString(m._brevin_work_file_too_short(work.length, imageSize));
        if (tooShort) return { tooShort };
        const workPointer = m._malloc(Math.max(1, work.length));
        const imagePointer = m._malloc(Math.max(1, imageSize));
        try {
            m.HEAPU8.set(work, workPointer);
            const failed = m._brevin_unpack(workPointer, work.length, imageSize, imagePointer);
            if (failed !== 0) return { failedAt: failed };
            return { image: m.HEAPU8.slice(imagePointer, imagePointer + imageSize) };
        } finally {
            m._free(imagePointer);
            m._free(workPointer);
        }
    }
}

class Session {
    constructor(module, pointer) {
        this.m = module;
        this.p = pointer;
        this.bufferSize = 4096;
        this.buffer = module._malloc(this.bufferSize);
    }

    free() {
        this.m._free(this.buffer);
        this.m._brevin_session_free(this.p);
        this.p = 0;
    }

    // Feeds what the engine takes of bytes (a Uint8Array) at `now`, calling act(kind,
    // value) for every action as it comes: the byte to send, or the payload to keep.
    // Returns how many bytes were taken; the rest belongs to no dump once it ended.
    feed(bytes, now, act) {
        const m = this.m;
        if (bytes.length > this.bufferSize) {
            m._free(this.buffer);
            this.bufferSize = bytes.length;
            this.buffer = m._malloc(this.bufferSize);
        }
        m.HEAPU8.set(bytes, this.buffer);
        let offset = 0;
        while (offset < bytes.length) {
            const taken = m._brevin_session_received(this.p, this.buffer + offset, bytes.length - offset, now);
            this.actions(act);
            if (taken === 0) break;
            offset += taken;
        }
        return offset;
    }

    timePassed(now, act) {
        this.m._brevin_session_time_passed(this.p, now);
        this.actions(act);
    }

    actions(act) {
        const m = this.m;
        for (let kind; (kind = m._brevin_session_next_action(this.p)) !== Action.none;) {
            if (kind === Action.sendChecksum) {
                act(kind, m._brevin_action_byte());
            } else {
                const at = m._brevin_action_payload();
                act(kind, m.HEAPU8.slice(at, at + m._brevin_action_payload_length()));
            }
        }
    }

    // Milliseconds (performance.now()) when the engine must be asked again; null while
    // the wait has no end.
    deadline() {
        const d = this.m._brevin_session_deadline(this.p);
        return d < 0 ? null : d;
    }

    // The dump's clock at nowMs (performance.now()), in whole seconds from the first block.
    elapsedSeconds(nowMs) {
        return this.m._brevin_session_elapsed_seconds(this.p, nowMs);
    }

    // Whether silence from now on ends the dump as the calculator's end: a line that went
    // away then loses nothing.
    get silenceEnds() {
        return this.m._brevin_session_silence_ends(this.p) !== 0;
    }

    get phase() {
        return this.m._brevin_session_phase(this.p);
    }

    get ended() {
        return this.phase === Phase.succeeded || this.phase === Phase.failed;
    }

    get romRow() {
        return this.m._brevin_session_rom_row(this.p);
    }

    progress() {
        const m = this.m;
        return {
            position: m._brevin_progress_position(this.p),
            imageSize: m._brevin_progress_image_size(this.p),
            connected: m._brevin_progress_connected(this.p) !== 0,
            status: m.UTF8ToString(m._brevin_progress_status(this.p)),
            romNote: m.UTF8ToString(m._brevin_progress_rom_note(this.p)),
            errorText: m.UTF8ToString(m._brevin_progress_error(this.p)),
        };
    }
}
