// SPDX-License-Identifier: GPL-3.0-or-later
// The work file in the origin-private file system: written by a worker (see
// work-file-worker.js), read and removed from the page.
export class WorkFile {
    constructor() {
        this.worker = new Worker(new URL('./work-file-worker.js', import.meta.url));
        this.calls = new Map();
        this.nextId = 1;
        this.worker.onmessage = ({ data }) => {
            const call = this.calls.get(data.id);
            this.calls.delete(data.id);
            if (data.error !== undefined) call.reject(new Error(data.error));
            else call.resolve(data.result);
        };
    }

    call(op, fields = {}, transfer = []) {
        const id = this.nextId++;
        return new Promise((resolve, reject) => {
            this.calls.set(id, { resolve, reject });
            this.worker.postMessage({ id, op, ...fields }, transfer);
        });
    }

    open(name) {
        return this.call('open', { name });
    }

    // Appends the payloads (Uint8Arrays) in order, on disk when it resolves.
    append(chunks) {
        const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
        let at = 0;
        for (const chunk of chunks) {
            bytes.set(chunk, at);
            at += chunk.length;
        }
        return this.call('append', { bytes }, [bytes.buffer]);
    }

    close() {
        return this.call('close');
    }

    end() {
        this.worker.terminate();
        for (const call of this.calls.values()) call.reject(new Error('the work file was closed'));
        this.calls.clear();
    }
}

export async function readWorkFile(name) {
    const root = await navigator.storage.getDirectory();
    const file = await (await root.getFileHandle(name)).getFile();
    return new Uint8Array(await file.arrayBuffer());
}

export async function removeWorkFile(name) {
    const root = await navigator.storage.getDirectory();
    await root.removeEntry(name);
}
