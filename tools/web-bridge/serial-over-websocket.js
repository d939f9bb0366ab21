// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for Web Serial where the browser cannot see the device: navigator.serial
// offers one port whose streams go over a WebSocket to the bridge (bridge.mjs), which
// holds the device. It behaves as Chromium's ports do where the page can tell: open()
// and close() refuse in the wrong state, close() refuses locked streams, and a device
// that goes away errors the readable stream and fires "disconnect".
(() => {
    const lost = () => new DOMException('The device has been lost.', 'NetworkError');
    const invalid = (text) => new DOMException(text, 'InvalidStateError');
    // What the page asked of the port, for tests to read.
    const record = { openedWith: null, signals: null, closed: false };

    class BridgedPort extends EventTarget {
        constructor() {
            super();
            this.readable = null;
            this.writable = null;
            this.socket = null;
        }

        getInfo() {
            return {};
        }

        async open(options) {
            if (this.socket) throw invalid('The port is already open.');
            if (!options || !(options.baudRate > 0)) throw new TypeError('A baudRate is required.');
            const socket = new WebSocket(`ws://${location.host}/.bridge/serial`);
            socket.binaryType = 'arraybuffer';
            await new Promise((resolve, reject) => {
                socket.onopen = resolve;
                socket.onerror = () => reject(new DOMException('Failed to open serial port.', 'NetworkError'));
            });
            record.openedWith = { ...options };
            record.closed = false;
            this.socket = socket;
            this.closing = false;
            let reading;
            this.readable = new ReadableStream({
                start(controller) {
                    reading = controller;
                },
            });
            socket.onmessage = (event) => reading.enqueue(new Uint8Array(event.data));
            socket.onclose = () => {
                if (this.closing) return;
                try {
                    reading.error(lost());
                } catch {
                    // already cancelled by the page
                }
                this.socket = null;
                this.dispatchEvent(new Event('disconnect'));
                navigator.serial.dispatchEvent(new Event('disconnect'));
            };
            this.writable = new WritableStream({
                write(chunk) {
                    if (socket.readyState !== WebSocket.OPEN) throw lost();
                    socket.send(chunk);
                },
            });
        }

        async setSignals(signals) {
            if (!this.socket) throw invalid('The port is closed.');
            record.signals = { ...record.signals, ...signals };
        }

        async close() {
            if (!this.readable) throw invalid('The port is already closed.');
            if (this.readable.locked || this.writable.locked) throw invalid('Cannot cancel a locked stream');
            this.closing = true;
            await this.readable.cancel().catch(() => {});
            await this.writable.abort().catch(() => {});
            this.socket?.close();
            this.socket = null;
            this.readable = null;
            this.writable = null;
            record.closed = true;
        }
    }

    class BridgedSerial extends EventTarget {
        constructor() {
            super();
            this.port = new BridgedPort();
            this.requested = false;
        }

        async requestPort() {
            this.requested = true;
            return this.port;
        }

        async getPorts() {
            return this.requested ? [this.port] : [];
        }
    }

    const serial = new BridgedSerial();
    Object.defineProperty(Navigator.prototype, 'serial', { configurable: true, get: () => serial });
    Object.defineProperty(window, '__bridgedSerial', { value: record });
})();
