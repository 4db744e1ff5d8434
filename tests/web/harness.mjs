// What the page's tests and its benchmark share: the npm modules they use, the page served from
// its folder, the native program run headless, the screen files read back, axe-core's findings.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { basename, extname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { inflateSync } from 'node:zlib';

// The node_modules folder that make test fills with npm ci from tests/web/package-lock.json, in
// the build folder (CTest and make bench-web say where); by hand, the default build's.
export const WEB_MODULES = resolve(process.env.WENDRIL_WEB_MODULES ||
                                   join(fileURLToPath(import.meta.url), '../../../build/web-modules/node_modules'));

// The options of a web test's command line (--name value ...): NEEDED must be there (status 2
// without one), and without Chromium or a built page the test skips (status 77).
export function testOptions(test, needed) {
  const options = {};
  for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  for (const name of needed) {
    if (!options[name]) {
      console.error(`${test}: --${name} is missing`);
      process.exit(2);
    }
  }
  const browser = options.browser || 'chromium';
  if (!options[browser] || !existsSync(options[browser])) {
    console.log(`${test}: SKIP, no ${browser} (the test list of scripts/install-deps installs it)`);
    process.exit(77);
  }
  if (!existsSync(join(options.page, 'wendril.wasm'))) {
    console.log(`${test}: SKIP, no page in ${options.page} (make web builds it)`);
    process.exit(77);
  }
  return options;
}

// The installed module SPECIFIER ("puppeteer-core", "lighthouse/core/config/desktop-config.js"),
// its ES module entry. Without the modules the script that asked skips, as without a browser.
export async function importInstalled(specifier) {
  if (!existsSync(WEB_MODULES)) {
    const log = join(WEB_MODULES, '../npm-ci.log');
    const why = existsSync(join(WEB_MODULES, '../npm-ci.failed'))
      ? `npm ci could not install them, see ${log}` : 'make test installs them';
    console.log(`${basename(process.argv[1] || 'node')}: SKIP, no npm modules in ${WEB_MODULES} (${why})`);
    process.exit(77);
  }
  const name = specifier.split('/').slice(0, specifier.startsWith('@') ? 2 : 1).join('/');
  const root = join(WEB_MODULES, name);
  const manifest = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));
  const main = manifest.exports?.['.'];
  const file = specifier.slice(name.length + 1) || main?.import || main?.default || manifest.main || 'index.js';
  return import(pathToFileURL(join(root, file)).href);
}

// A static server for FOLDER on a free port of the loopback; every path asked for is noted.
export async function servePage(folder) {
  const root = resolve(folder);
  const requests = [];
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    requests.push(path);
    const file = resolve(root, path === '/' ? 'index.html' : path.replace(/^\/+/, ''));
    if (!file.startsWith(root + '/') || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, url: `${origin}/`, requests, close: () => server.close() };
}

// One headless run of the program at PROGRAM: the seed line and the keys on standard input,
// the screen saved at every key wait (the last one is left), and with PLAN the plan too. Its
// wall time in ms. INPUT, where given, is the whole of standard input instead, as bytes.
export function runNative(program, line, keys, { invert = false, screen = 'pbm', plan = false, input: raw = null } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'wendril-web-native-'));
  try {
    const input = raw || Buffer.concat([Buffer.from(line + '\n', 'utf8'), Buffer.from(keys, 'latin1')]);
    const started = performance.now();
    const run = spawnSync(resolve(program), invert ? ['INVERT'] : [], {
      cwd: dir, input,
      env: { ...process.env, WENDRIL_DISPLAY: 'none', WENDRIL_SCREEN: `out.${screen}`, ...(plan ? { WENDRIL_PLAN: 'out.svg' } : {}) },
    });
    const ms = performance.now() - started;
    if (run.status !== 0) throw new Error(`native run failed (${run.error || run.status}): ${run.stderr}`);
    return { ms, stdout: run.stdout.toString('utf8'), screen: readFileSync(join(dir, `out.${screen}`)),
             plan: plan ? readFileSync(join(dir, 'out.svg')) : null };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const SCREEN_BYTES = (640 / 8) * 200;

// The rows of a 640 x 200 binary PBM: one bit a pixel, 1 for black.
export function pbmPixels(pbm) {
  const header = 'P4\n640 200\n';
  if (pbm.subarray(0, header.length).toString('latin1') !== header) throw new Error('not a 640 x 200 P4 file');
  return pbm.subarray(header.length, header.length + SCREEN_BYTES);
}

// A PNG's header and its pixels, 0 or 1 each: a greyscale one's the high bit of a wider sample;
// a colour one's (8-bit RGB or RGBA, as browsers' screenshots are) 0 for black, 1 for white and
// 2 for any other colour.
export function decodePng(png) {
  if (png.subarray(0, 8).toString('latin1') !== '\x89PNG\r\n\x1a\n') throw new Error('not a PNG');
  let at = 8;
  let header = null;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.subarray(at + 4, at + 8).toString('latin1');
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                 colour: body[9], interlace: body[12] };
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const channels = { 0: 1, 2: 3, 6: 4 }[header?.colour];
  if (!header || !channels || (channels > 1 && header.depth !== 8) || header.interlace !== 0) {
    throw new Error(`unexpected PNG ${JSON.stringify(header)}`);
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = Math.ceil((header.width * header.depth * channels) / 8);
  const bpp = Math.max(1, (header.depth * channels) / 8);
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? line[x - bpp] : 0;
      const b = previous[x];
      const c = x >= bpp ? previous[x - bpp] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + add) & 0xff;
    }
    rows.push(line);
    previous = line;
  }
  const pixels = new Uint8Array(header.width * header.height);
  for (let y = 0; y < header.height; ++y) {
    for (let x = 0; x < header.width; ++x) {
      if (channels > 1) {
        const [r, g, b] = rows[y].subarray(x * channels, x * channels + 3);
        pixels[y * header.width + x] = r === g && g === b && (r === 0 || r === 255) ? r >> 7 : 2;
        continue;
      }
      pixels[y * header.width + x] = header.depth === 1 ? (rows[y][x >> 3] >> (7 - (x & 7))) & 1
                                                        : (rows[y][x] >> 7) & 1;
    }
  }
  return { ...header, pixels };
}

// What the page tells of its last run: from Enter to the picture, and the rest of its record.
export const LAST_RUN = 'wendril.record.runs[wendril.record.runs.length - 1]';

// Types LINE at the page's prompt, presses Enter, and waits for the first picture.
export async function typeSeedAndWait(page, line) {
  if (line.length > 0) await page.type(line);
  await page.press('Enter');
  await page.waitFor('wendril.state() === "picture" && wendril.shownPictures() === 1', 'the picture');
}

// axe-core's violations on PAGE as it stands (its default rules, or OPTIONS as axe.run takes
// them): the list axe gives, each with its id, impact, help and the nodes that fail.
export async function axeViolations(page, options = {}) {
  if (!(await page.evaluate('typeof window.axe === "object"'))) {
    await page.evaluate(`${readFileSync(join(WEB_MODULES, 'axe-core', 'axe.min.js'), 'utf8')}\n;0`);
  }
  return page.evaluate(`axe.run(document, ${JSON.stringify({ ...options, resultTypes: ['violations'] })}).then((r) => r.violations)`);
}

// VIOLATIONS in a few lines for a failure's message: each rule and the elements it found.
export function describeViolations(violations) {
  return violations.map((v) => `${v.id} (${v.impact}): ${v.help}; ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`).join('\n');
}
