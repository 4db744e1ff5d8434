// Chromium driven over the DevTools protocol on a pipe (--remote-debugging-pipe): nothing to
// install beside the browser, no port to pick, and the browser ends with us.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export async function launchChromium(executable, { width = 1280, height = 1024 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'wendril-chromium-'));
  const args = [
    '--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
    '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--disable-default-apps', '--metrics-recording-only', '--no-pings',
    '--mute-audio', '--hide-scrollbars', `--window-size=${width},${height}`,
    'about:blank',
  ];
  // Its sandbox will not start as root, nor where user namespaces are closed (many CI
  // containers); the browser only ever loads our own page from the loopback here.
  args.unshift('--no-sandbox');
  // A process group of its own, so that its helpers can be ended with it.
  const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
  const toBrowser = child.stdio[3];
  const fromBrowser = child.stdio[4];

  let nextId = 1;
  const pending = new Map();
  const listeners = [];
  let buffered = Buffer.alloc(0);
  fromBrowser.on('data', (data) => {
    buffered = Buffer.concat([buffered, data]);
    let end;
    while ((end = buffered.indexOf(0)) >= 0) {
      const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
      buffered = buffered.subarray(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const { resolve, reject, method } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of listeners.slice()) listener(message);
      }
    }
  });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  // However the test ends, the browser goes with it and leaves no profile behind. Nothing can be
  // awaited here: the browser's group is ended and given up to two seconds to be gone.
  process.on('exit', () => {
    if (child.exitCode === null && child.signalCode === null) {
      const group = -child.pid;
      try {
        process.kill(group, 'SIGKILL');
      } catch (_) {
        // Gone already.
      }
      const pause = new Int32Array(new SharedArrayBuffer(4));
      for (const until = Date.now() + 2000; Date.now() < until;) {
        try {
          process.kill(group, 0);
        } catch (_) {
          break;
        }
        Atomics.wait(pause, 0, 0, 20);
      }
    }
    rmSync(profile, { recursive: true, force: true });
  });
  exited.then(() => {
    for (const { reject, method } of pending.values()) {
      reject(new Error(`${method}: chromium ended\n${stderr}`));
    }
    pending.clear();
  });

  const browser = {
    send(method, params = {}, sessionId = undefined) {
      const id = nextId++;
      const message = { id, method, params };
      if (sessionId) message.sessionId = sessionId;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject, method });
        toBrowser.write(JSON.stringify(message) + '\0');
      });
    },
    on(listener) { listeners.push(listener); },
    off(listener) {
      const i = listeners.indexOf(listener);
      if (i >= 0) listeners.splice(i, 1);
    },
    async newPage() {
      const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
      return makePage(browser, sessionId);
    },
    async close() {
      try {
        await Promise.race([browser.send('Browser.close'), exited]);
      } catch (_) {
        // Already gone.
      }
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
  await browser.send('Browser.getVersion');
  return browser;
}

// One tab: commands in its session, and the few things a test does with a page.
function makePage(browser, sessionId) {
  const send = (method, params) => browser.send(method, params, sessionId);
  const page = {
    send,
    on(listener) {
      browser.on((m) => { if (m.sessionId === sessionId) listener(m); });
    },
    async evaluate(expression) {
      const r = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (r.exceptionDetails) {
        const e = r.exceptionDetails;
        throw new Error(`${expression}: ${e.exception ? e.exception.description : e.text}`);
      }
      return r.result.value;
    },
    async waitFor(expression, what, timeoutMs = 30000) {
      const until = Date.now() + timeoutMs;
      for (;;) {
        const value = await page.evaluate(expression).catch(() => undefined);
        if (value) return value;
        if (Date.now() > until) throw new Error(`timed out waiting for ${what} (${expression})`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    async open(url) {
      await send('Page.navigate', { url: 'about:blank' });
      await page.waitFor('document.readyState === "complete" && location.href === "about:blank"', 'a blank page');
      await send('Page.navigate', { url });
      await page.waitFor(`location.href === ${JSON.stringify(url)} && document.readyState === "complete"`, url);
    },
    // Key presses as a keyboard makes them.
    // KEY is a key's name ("Enter", "S") or, for a letter with Alt held, "Alt+s".
    async press(key, { wait = true } = {}) {
      const alt = key.startsWith('Alt+');
      const name = alt ? key.slice(4) : key;
      const k = KEYS[name] || { key: name, code: `Key${name.toUpperCase()}`, text: name, vk: name.toUpperCase().charCodeAt(0) };
      const modifiers = alt ? 1 : 0;
      const text = alt ? '' : k.text;
      const down = { type: text ? 'keyDown' : 'rawKeyDown', key: k.key, code: k.code, modifiers,
                     windowsVirtualKeyCode: k.vk, text, unmodifiedText: text };
      const pressed = send('Input.dispatchKeyEvent', down);
      const released = send('Input.dispatchKeyEvent', { type: 'keyUp', key: k.key, code: k.code, modifiers, windowsVirtualKeyCode: k.vk });
      if (wait) await Promise.all([pressed, released]);
      return Promise.all([pressed, released]);
    },
    async type(text) { await send('Input.insertText', { text }); },
    async click(selector) {
      const box = await page.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
                                                return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      const at = { x: box[0], y: box[1], button: 'left', clickCount: 1 };
      await send('Input.dispatchMouseEvent', { type: 'mousePressed', ...at });
      await send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...at });
    },
    async screenshot(clip = undefined) {
      const { data } = await send('Page.captureScreenshot', clip ? { format: 'png', clip: { ...clip, scale: 1 } } : { format: 'png' });
      return Buffer.from(data, 'base64');
    },
  };
  return page;
}

const KEYS = {
  Enter: { key: 'Enter', code: 'Enter', text: '\r', vk: 13 },
  Tab: { key: 'Tab', code: 'Tab', text: '', vk: 9 },
  Space: { key: ' ', code: 'Space', text: ' ', vk: 32 },
  Escape: { key: 'Escape', code: 'Escape', text: '', vk: 27 },
  F11: { key: 'F11', code: 'F11', text: '', vk: 122 },
};
