// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the work file in the origin-private file system. Only a worker may write there
// synchronously and flush: every batch of accepted blocks is on disk before it answers,
// so a crashed tab or a pulled cable loses nothing accepted.
let file = null;

const operations = {
    // Creates or empties the work file and holds it.
    async open({ name }) {
        const root = await navigator.storage.getDirectory();
        const handle = await root.getFileHandle(name, { create: true });
        file = await handle.createSyncAccessHandle();
        file.truncate(0);
        file.flush();
        return 0;
    },
    append({ bytes }) {
        const at = file.getSize();
        if (file.write(bytes, { at }) !== bytes.length) throw new Error('the disk took only part of the blocks');
        file.flush();
        return at + bytes.length;
    },
    close() {
        if (file) {
            file.flush();
            file.close();
            file = null;
        }
        return 0;
    },
};

self.onmessage = async ({ data }) => {
    try {
        const result = await operations[data.op](data);
        self.postMessage({ id: data.id, result });
    } catch (error) {
        self.postMessage({ id: data.id, error: `${error.name}: ${error.message}` });
    }
};
