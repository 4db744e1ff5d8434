// Chromium driven by puppeteer-core (from the modules make test installs, tests/web/package.json):
// it starts the browser on a pipe, keeps the protocol's sessions and ends the browser with us.
// The tests see a small object of their own over it. A page is a tab with a DevTools session of
// its own and nothing else enabled in it: a puppeteer Page would switch on its network, lifecycle
// and isolated-world tracking, which slows the page's own load by a fifth (make bench-web).
// Keys and clicks go through puppeteer's keyboard and mouse on that session (from its Input
// module, which the package does not name as its interface: the lockfile pins the version).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { importInstalled } from './harness.mjs';

const { default: puppeteer } = await importInstalled('puppeteer-core');
const { CdpKeyboard, CdpMouse } = await importInstalled('puppeteer-core/lib/esm/puppeteer/cdp/Input.js');
const { _keyDefinitions: US_KEYS } = await importInstalled('puppeteer-core/lib/esm/puppeteer/common/USKeyboardLayout.js');

// The protocol's events on SESSION, as {method, params, sessionId} to LISTENER; puppeteer's own
// events on the session (symbols, lower-case names) are not the protocol's.
function forwardEvents(session, listener) {
  session.on('*', (method, params) => {
    if (typeof method === 'string' && /^[A-Z]\w*\.\w+$/.test(method)) listener({ method, params, sessionId: session.id() });
  });
}

export async function launchChromium(executable, { width = 1280, height = 1024 } = {}) {
  // A profile of our own, removed however the test ends (puppeteer's own is left by an exit).
  const profile = mkdtempSync(join(tmpdir(), 'wendril-chromium-'));
  const args = [
    '--headless', `--user-data-dir=${profile}`,
    '--no-first-run', '--no-default-browser-check', '--disable-dev-shm-usage',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-extensions', '--disable-default-apps', '--metrics-recording-only', '--no-pings',
    '--mute-audio', '--hide-scrollbars', `--window-size=${width},${height}`,
    // Its sandbox will not start as root, nor where user namespaces are closed (many CI
    // containers); the browser only ever loads our own page from the loopback here.
    '--no-sandbox',
    'about:blank',
  ];
  // These flags and no others (puppeteer's defaults would add automation switches the page
  // would feel); the window's own size, no emulated viewport.
  const launched = await puppeteer.launch({ executablePath: executable, pipe: true, ignoreDefaultArgs: true,
                                            args, defaultViewport: null, protocolTimeout: 120000 });
  const child = launched.process();
  // Puppeteer ends the browser's process group at our exit; the profile goes once it is gone.
  process.on('exit', () => {
    const pause = new Int32Array(new SharedArrayBuffer(4));
    for (const until = Date.now() + 2000; child.exitCode === null && child.signalCode === null && Date.now() < until;) {
      try {
        process.kill(-child.pid, 0);
      } catch (_) {
        break;
      }
      Atomics.wait(pause, 0, 0, 20);
    }
    rmSync(profile, { recursive: true, force: true });
  });

  const session = await launched.target().createCDPSession();
  const listeners = [];
  const toListeners = (message) => { for (const listener of listeners.slice()) listener(message); };
  forwardEvents(session, toListeners);
  const pages = [];
  const browser = {
    // Puppeteer's own Browser, for a library that takes one (Lighthouse).
    puppeteer: launched,
    // Browser-wide commands; with SESSIONID, a command in that page's session.
    send(method, params = {}, sessionId = undefined) {
      if (sessionId === undefined) return session.send(method, params);
      const page = pages.find((p) => p.sessionId === sessionId);
      if (!page) return Promise.reject(new Error(`${method}: no page of session ${sessionId}`));
      return page.send(method, params);
    },
    // Every protocol event of the browser's session and of its pages' sessions.
    on(listener) { listeners.push(listener); },
    off(listener) {
      const i = listeners.indexOf(listener);
      if (i >= 0) listeners.splice(i, 1);
    },
    async newPage() {
      const { targetId } = await session.send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await session.send('Target.attachToTarget', { targetId, flatten: true });
      const page = makePage(session.connection().session(sessionId));
      forwardEvents(page.session, toListeners);
      pages.push(page);
      return page;
    },
    async close() {
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      try {
        await launched.close();
      } catch (_) {
        // Already gone.
      }
      clearTimeout(timer);
      rmSync(profile, { recursive: true, force: true });
    },
  };
  return browser;
}

// One tab: commands in its session, and the few things a test does with a page.
function makePage(session) {
  const send = (method, params = {}) => session.send(method, params);
  const keyboard = new CdpKeyboard(session);
  const mouse = new CdpMouse(session, keyboard);
  const page = {
    session,
    sessionId: session.id(),
    send,
    on(listener) { forwardEvents(session, listener); },
    // EXPRESSION's value in the page's main world, as the page's own script would compute it
    // (no user gesture is lent to it); a promise is awaited.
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
    // A new document for URL even where only its fragment differs from the one shown.
    async open(url) {
      await send('Page.navigate', { url: 'about:blank' });
      await page.waitFor('document.readyState === "complete" && location.href === "about:blank"', 'a blank page');
      await send('Page.navigate', { url });
      await page.waitFor(`location.href === ${JSON.stringify(url)} && document.readyState === "complete"`, url);
    },
    // A key press as a keyboard makes it: KEY is a key's name ("Enter", "S", "Space", "F11"),
    // with modifiers held before it ("Alt+s", "Shift+Tab"). Every event of it is sent at once,
    // as a keyboard's arrive: a release sent only once the press is answered would land in the
    // middle of the run the press started and cost the picture a fifth more time (make
    // bench-web). Presses not awaited overlap as a quick typist's do ({ wait: false } is taken).
    press(key) {
      const parts = key === '+' ? ['+'] : key.split('+');
      const name = parts.pop();
      const held = parts.map((m) => keyboard.down(m));
      let own;
      if (name in US_KEYS) {
        own = [keyboard.down(name), keyboard.up(name)];
      } else {
        // A character with no key of its own on a US keyboard ("é"): the key of a layout that has it.
        const event = { key: name, modifiers: keyboard._modifiers };
        const text = keyboard._modifiers & ~8 ? '' : name;
        own = [send('Input.dispatchKeyEvent', { ...event, type: text ? 'keyDown' : 'rawKeyDown', text, unmodifiedText: text }),
               send('Input.dispatchKeyEvent', { ...event, type: 'keyUp' })];
      }
      return Promise.all([...held, ...own, ...parts.reverse().map((m) => keyboard.up(m))]);
    },
    async type(text) { await keyboard.sendCharacter(text); },
    // A click at the middle of the first element SELECTOR finds, where it is now: no scrolling.
    async click(selector) {
      const box = await page.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
                                                return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
      await mouse.click(box[0], box[1]);
    },
    // The viewport, or CLIP of it ({x, y, width, height} in CSS pixels), as PNG bytes.
    async screenshot(clip = undefined) {
      const { data } = await send('Page.captureScreenshot', clip ? { format: 'png', clip: { ...clip, scale: 1 } } : { format: 'png' });
      return Buffer.from(data, 'base64');
    },
  };
  return page;
}
