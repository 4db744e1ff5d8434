// What a person sees of the page, in Chromium and in Firefox (puppeteer-core: DevTools for
// the one, WebDriver BiDi for the other): the stage's screenshot against the native .png, the
// plan on screen and a route traced on it, the page printed, a page opened as a file.
//   node screen_test.mjs --page DIR --wendril BIN --browser chromium|firefox --chromium BIN | --firefox BIN --out DIR
// Status 0 when every check passes, 1 when one fails, 77 when there is no browser or page.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { axeViolations, decodePng, describeViolations, importInstalled, runNative, servePage,
         testOptions } from './harness.mjs';

const options = testOptions('screen_test', ['page', 'wendril', 'out']);
const kind = options.browser || 'chromium';
for (const path of ['page', 'wendril', 'out']) options[path] = resolve(options[path]);
mkdirSync(options.out, { recursive: true });

const { default: puppeteer } = await importInstalled('puppeteer-core');
const profile = mkdtempSync(join(tmpdir(), `wendril-${kind}-`));
const browser = await puppeteer.launch({
  browser: kind === 'firefox' ? 'firefox' : 'chrome', executablePath: options[kind], headless: true,
  userDataDir: profile, protocolTimeout: 120000,
  ...(kind === 'firefox' ? { protocol: 'webDriverBiDi' } : { args: ['--no-sandbox', '--hide-scrollbars'] }),
});
const page = await browser.newPage();
const thrown = [];
page.on('pageerror', (error) => thrown.push(String(error)));
page.on('console', (message) => { if (message.type() === 'error') thrown.push(message.text()); });

const served = await servePage(options.page);
const native = (line, keys, flags) => runNative(options.wendril, line, keys, flags);
const waitFor = (condition, what, timeout = 30000) =>
  page.waitForFunction(condition, { timeout, polling: 20 }).catch((error) => { throw new Error(`waiting for ${what}: ${error.message}`); });
const waitForState = (state, pictures) => waitFor(
  `window.wendril && wendril.state() === ${JSON.stringify(state)}${pictures ? ` && wendril.shownPictures() === ${pictures}` : ''}`,
  `the page to reach "${state}"`);

async function open(url, viewport = { width: 1280, height: 1024, deviceScaleFactor: 1 }) {
  await page.setViewport(viewport);
  // A new document each time, even where only the address's hash differs.
  await page.goto('about:blank');
  await page.goto(url);
}

const checks = [];
const check = (name, body) => checks.push({ name, body });

// ---------------------------------------------------------------- the stage is the picture

// The stage as the screen shows it, in device pixels, against the native .png drawn at the
// canvas's size by the same map as the window's: each device pixel the .png's pixel at
// (x * 640 / width, y * 480 / height), which for a whole multiple k is the .png enlarged k times.
async function stageAgainstPng(png, what) {
  const box = await page.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height, ratio: devicePixelRatio }; })()`);
  const shot = decodePng(Buffer.from(await page.screenshot({ clip: { x: box.x, y: box.y, width: box.width, height: box.height } })));
  const want = decodePng(png);
  const { width, height } = shot;
  if (Math.abs(width - box.width * box.ratio) > 0.5 || Math.abs(height - box.height * box.ratio) > 0.5) {
    throw new Error(`${what}: a screenshot of ${width} x ${height} for a stage of ${box.width} x ${box.height} at ${box.ratio}`);
  }
  let differ = 0, first = null;
  for (let y = 0; y < height; ++y) {
    const row = Math.floor((y * 480) / height);
    for (let x = 0; x < width; ++x) {
      const wanted = want.pixels[row * 640 + Math.floor((x * 640) / width)];
      if (shot.pixels[y * width + x] !== wanted) {
        differ += 1;
        first ??= `${x},${y}`;
      }
    }
  }
  if (differ > 0) throw new Error(`${what}: ${differ} of ${width * height} device pixels differ from the native .png (first at ${first})`);
  return { width, height };
}

// Seeds, each at the sizes of a screen: 1x, 2x by the window's room, 2x by the device's pixels,
// a phone whose device pixels take 1x, and a phone where not even 1x fits.
const SCREENS = [
  { name: '1x', viewport: { width: 1280, height: 1024, deviceScaleFactor: 1 }, pixels: 640 },
  { name: '2x, a large window', viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 }, pixels: 1280 },
  { name: '3x, a device of two pixels a pixel', viewport: { width: 1280, height: 1024, deviceScaleFactor: 2 }, pixels: 1920 },
  { name: 'a phone', viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, pixels: 640 },
  { name: 'a small phone, reduced', viewport: { width: 390, height: 844, deviceScaleFactor: 1, isMobile: true, hasTouch: true }, pixels: null },
];
const SEEDS = [
  { line: 'hello', keys: 'q' },
  { line: 'hello', keys: 'Sq', solution: true },
  { line: 'h\u00e9llo w\u00f6rld', keys: 'q', invert: true },
  { line: '61341790', keys: 'Sq', solution: true, invert: true },
];
for (const screen of SCREENS) {
  check(`the stage is the native .png at ${screen.name}`, async () => {
    for (const seed of SEEDS) {
      await open(`${served.url}#seed=${encodeURIComponent(seed.line)}${seed.invert ? '&invert' : ''}`, screen.viewport);
      await waitForState('picture', 1);
      if (seed.solution) {
        await page.keyboard.press('S');
        await waitForState('picture', 2);
      }
      const { width } = await stageAgainstPng(native(seed.line, seed.keys, { invert: seed.invert, screen: 'png' }).screen,
                                              `"${seed.line}"${seed.solution ? ' with its solution' : ''}${seed.invert ? ', INVERT' : ''}`);
      if (screen.pixels !== null && width !== screen.pixels) throw new Error(`the stage is ${width} device pixels wide, not ${screen.pixels}`);
      const note = await page.evaluate('document.getElementById("shown-size").textContent');
      if ((screen.pixels === null) !== note.includes('smaller than its 640 × 480')) throw new Error(`what is shown is said as "${note}"`);
      const rendering = await page.evaluate('getComputedStyle(document.getElementById("screen")).imageRendering');
      if (!['pixelated', 'crisp-edges', '-moz-crisp-edges'].includes(rendering)) throw new Error(`image-rendering ${rendering}`);
      // The paper around the picture is the run's.
      const paper = await page.evaluate('getComputedStyle(document.getElementById("stage")).backgroundColor');
      if (paper !== (seed.invert ? 'rgb(255, 255, 255)' : 'rgb(0, 0, 0)')) throw new Error(`the stage's paper is ${paper}`);
    }
  });
}

check('a window resized while the run waits for a key: the stage drawn again at its new size, and the run goes on', async () => {
  await open(`${served.url}#seed=resized`, { width: 1280, height: 1024, deviceScaleFactor: 1 });
  await waitForState('picture', 1);
  for (const [viewport, pixels] of [[{ width: 1920, height: 1080, deviceScaleFactor: 1 }, 1280], [{ width: 390, height: 844, deviceScaleFactor: 1 }, null]]) {
    await page.setViewport(viewport);
    await waitFor(pixels ? `document.getElementById('screen').width === ${pixels}` : `document.getElementById('screen').width < 640`, 'the new size');
    await stageAgainstPng(native('resized', 'q', { screen: 'png' }).screen, `"resized" at ${viewport.width} x ${viewport.height}`);
  }
  await page.keyboard.press('S');
  await waitForState('picture', 2);
  await stageAgainstPng(native('resized', 'Sq', { screen: 'png' }).screen, 'its solution after the resizes');
});

// ---------------------------------------------------------------- the plan, and a route on it

// The native plan's cells and walls, from its own drawing: the walls' midpoints, and the route
// (cell centres in grid units) from the solution's line.
function planGeometry(svg) {
  const text = svg.toString('utf8');
  const grid = (x, y) => `${Math.round(y)},${Math.round((x * 2) / Math.sqrt(3))}`;
  const walls = new Set();
  for (const [, x1, y1, x2, y2] of /class="walls" d="([^"]*)"/.exec(text)[1].matchAll(/M(\S+) (\S+)L(\S+) (\S+)/g)) {
    walls.add(grid((Number(x1) + Number(x2)) / 2, (Number(y1) + Number(y2)) / 2));
  }
  const points = /class="solution" points="([^"]*)"/.exec(text)?.[1].trim().split(/\s+/).map(Number) || [];
  // The entrance, then a cell, a side's midpoint, a cell ... and the exit's side.
  const route = [];
  for (let i = 2; i < points.length; i += 4) route.push([Math.round(points[i + 1]), Math.round((points[i] * 2) / Math.sqrt(3))]);
  return { walls, route };
}
const STEPS = [[-1, -2], [1, -2], [-2, 0], [2, 0], [-1, 2], [1, 2]];
const KEYS = ['q', 'a', 'w', 's', 'e', 'd'];
const sideOf = (from, to) => STEPS.findIndex(([dr, dc]) => from[0] + 2 * dr === to[0] && from[1] + 2 * dc === to[1]);

// The plan on screen without what the page adds (the trail, its role and label), serialized as
// the native SVG parsed by the same browser.
const SHOWN_PLAN = `(() => {
  const shown = document.querySelector('#plan-figure svg').cloneNode(true);
  shown.querySelectorAll('.trail').forEach((e) => e.remove());
  shown.removeAttribute('role');
  shown.removeAttribute('aria-label');
  return new XMLSerializer().serializeToString(shown);
})()`;
const nativeSerialized = (svg) => page.evaluate((text) => new XMLSerializer().serializeToString(
  new DOMParser().parseFromString(text, 'image/svg+xml').documentElement), svg.toString('utf8'));

const trailPoints = () => page.evaluate('document.querySelector("#plan-figure .trail").getAttribute("points")');
const said = () => page.evaluate('[document.getElementById("plan-said").textContent, document.getElementById("status").textContent]');

async function showPlan() {
  await page.click('#plan');
  await waitFor('!document.getElementById("plan-view").hidden && document.querySelector("#plan-figure svg")', 'the plan');
  const axe = await axeViolations(page);
  if (axe.length > 0) throw new Error(`axe with the plan shown: ${describeViolations(axe)}`);
}

for (const viewport of [{ width: 2560, height: 1440, deviceScaleFactor: 1 }, { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true }]) {
  check(`${viewport.width} x ${viewport.height}: the plan shown is the native plan; a route traced with the keys reaches the exit, a wall stops it`, async () => {
    const line = 'plan on screen';
    const maze = native(line, 'q', { plan: true }).plan;
    const solution = native(line, 'Sq', { plan: true }).plan;
    await open(`${served.url}#seed=${encodeURIComponent(line)}`, viewport);
    await waitForState('picture', 1);
    await showPlan();
    if ((await page.evaluate(SHOWN_PLAN)) !== (await nativeSerialized(maze))) throw new Error('the plan shown is not the native plan');
    // Beside the picture where there is room, else in its place: never off the screen.
    const place = await page.evaluate(`(() => { const p = document.getElementById('plan-view').getBoundingClientRect(),
      s = document.getElementById('stage').getBoundingClientRect();
      return { beside: p.left >= s.right, right: p.right, bottom: p.bottom, room: [innerWidth, innerHeight], height: p.height, stage: s.height }; })()`);
    if (place.right > place.room[0] + 0.5 || place.height < place.stage - 0.5) throw new Error(`the plan is placed at ${JSON.stringify(place)}`);
    if ((viewport.width > 1000) !== place.beside) throw new Error(`the plan is ${place.beside ? 'beside' : 'over'} the picture at ${viewport.width} wide`);

    const { walls, route } = planGeometry(solution);
    // Into a wall: a side of the first cell that the native plan draws; nothing moves.
    const before = await trailPoints();
    const wall = STEPS.findIndex(([dr, dc]) => walls.has(`${route[0][0] + dr},${route[0][1] + dc}`));
    await page.keyboard.press(KEYS[wall]);
    if ((await trailPoints()) !== before || !(await said())[0].includes('wall')) throw new Error(`a move into a wall: ${await trailPoints()}, "${(await said())[0]}"`);
    // The route, with one wrong turn taken back where the first cell has a second way out.
    const spare = STEPS.findIndex(([dr, dc], q) => q !== 2 && !walls.has(`${route[0][0] + dr},${route[0][1] + dc}`) &&
                                  q !== sideOf(route[0], route[1]));
    let moves = 0;
    if (spare >= 0) {
      await page.keyboard.press(KEYS[spare]);
      await page.keyboard.press('Backspace');
      moves += 2;
      if ((await trailPoints()) !== before) throw new Error('a step back did not undo the step');
    }
    for (let i = 1; i < route.length; ++i) {
      await page.keyboard.press(KEYS[sideOf(route[i - 1], route[i])]);
      moves += 1;
    }
    const [planSaid, status] = await said();
    const wanted = `You reached the exit in ${moves} moves; the shortest route takes ${route.length - 1}.`;
    if (planSaid !== wanted || status !== wanted) throw new Error(`at the exit: "${planSaid}", the status "${status}", not "${wanted}"`);
    const axe = await axeViolations(page);
    if (axe.length > 0) throw new Error(`axe with a route traced: ${describeViolations(axe)}`);
    if ((await page.evaluate('wendril.state()')) !== 'picture') throw new Error('the keys on the plan reached the run');
    // The run's keys where the plan has no focus: S draws the solution, which the plan shows too.
    await page.click('#solution');
    await waitForState('picture', 2);
    await waitFor('document.querySelector("#plan-figure svg .solution")', 'the solution on the plan');
    if ((await page.evaluate(SHOWN_PLAN)) !== (await nativeSerialized(solution))) throw new Error('the plan with the solution is not the native one');
  });
}

check('a route traced with the pointer reaches the exit, a drag across a wall does not move', async () => {
  const line = 'pointer';
  const { walls, route } = planGeometry(native(line, 'Sq', { plan: true }).plan);
  await open(`${served.url}#seed=${line}`, { width: 1920, height: 1080, deviceScaleFactor: 1 });
  await waitForState('picture', 1);
  await showPlan();
  // The screen position of grid point (row, column).
  const at = ([row, column]) => page.evaluate(([r, c]) => {
    const svg = document.querySelector('#plan-figure svg');
    const p = new DOMPoint((c * Math.sqrt(3)) / 2, r).matrixTransform(svg.getScreenCTM());
    return { x: p.x, y: p.y };
  }, [row, column]);
  // Drawn along the route; on the way, once, across a wall into a cell of the maze and back.
  const inside = ([r, c]) => r >= 2 && r <= 34 && c >= 3 && c <= 51;
  let crossed = false;
  const start = await at(route[0]);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  for (let i = 1; i < route.length; ++i) {
    const q = crossed ? -1 : STEPS.findIndex(([dr, dc]) => walls.has(`${route[i - 1][0] + dr},${route[i - 1][1] + dc}`) &&
                                             inside([route[i - 1][0] + 2 * dr, route[i - 1][1] + 2 * dc]));
    if (q >= 0) {
      const before = await trailPoints();
      const beyond = await at([route[i - 1][0] + 2 * STEPS[q][0], route[i - 1][1] + 2 * STEPS[q][1]]);
      const back = await at(route[i - 1]);
      await page.mouse.move(beyond.x, beyond.y, { steps: 4 });
      await page.mouse.move(back.x, back.y, { steps: 4 });
      if ((await trailPoints()) !== before) throw new Error(`a drag across a wall moved the trail: ${await trailPoints()}`);
      crossed = true;
    }
    const p = await at(route[i]);
    await page.mouse.move(p.x, p.y, { steps: 3 });
  }
  await page.mouse.up();
  if (!crossed) throw new Error('no wall beside the route to drag across');
  const wanted = `You reached the exit in ${route.length - 1} moves; the shortest route takes ${route.length - 1}.`;
  const [planSaid, status] = await said();
  if (planSaid !== wanted || status !== wanted) throw new Error(`at the exit: "${planSaid}", the status "${status}"`);
});

// ---------------------------------------------------------------- printed

// The page printed on PAPER, each page's text and whether it shows the solution's red.
async function printed(paper, file) {
  const pdf = Buffer.from(await page.pdf({ width: paper.width, height: paper.height, printBackground: true }));
  const path = join(options.out, `${kind}-${file}.pdf`);
  writeFileSync(path, pdf);
  const count = Number(/Pages:\s+(\d+)/.exec(spawnSync('pdfinfo', [path], { encoding: 'utf8' }).stdout)?.[1]);
  const pages = [];
  for (let n = 1; n <= count; ++n) {
    const text = spawnSync('pdftotext', ['-f', String(n), '-l', String(n), '-layout', path, '-'], { encoding: 'utf8' }).stdout;
    const ppm = spawnSync('pdftoppm', ['-f', String(n), '-l', String(n), '-r', '30', path], { maxBuffer: 1 << 26 }).stdout;
    // P6 pixels: a red like the solution's line (#e0301e) anywhere on the page.
    const body = ppm.subarray(ppm.indexOf('255\n') + 4);
    let red = false;
    for (let i = 0; i + 2 < body.length && !red; i += 3) red = body[i] > 150 && body[i + 1] < 110 && body[i + 2] < 110;
    pages.push({ text: text.replace(/\s+/g, ' ').trim(), red });
  }
  // The plan as wide as the paper's printable width, in a page's text layout: its box in points.
  return pages;
}
const PAPERS = [{ name: 'A4', width: '210mm', height: '297mm' }, { name: 'Letter', width: '8.5in', height: '11in' }];

check('Print: the maze and its plan; after "S" the puzzle first and the answer on the last page; before a maze, the text', async () => {
  if (spawnSync('pdftotext', ['-v']).error) {
    console.log('    (poppler-utils are missing: the print is not read back)');
    return;
  }
  await open(served.url);
  await waitForState('prompt');
  for (const paper of PAPERS) {
    const pages = await printed(paper, `before-a-maze-${paper.name}`);
    if (pages.length !== 1 || !pages[0].text.includes('Type the random number seed') && !pages[0].text.includes('seed?')) {
      throw new Error(`before a maze on ${paper.name}: ${JSON.stringify(pages)}`);
    }
    // The text as lines, not a letter a line.
    if (!/WENDRIL/.test(pages[0].text.replace(/ /g, ''))) throw new Error(`before a maze: ${pages[0].text}`);
  }
  await page.keyboard.type('print me');
  await page.keyboard.press('Enter');
  await waitForState('picture', 1);
  const images = (ids) => waitFor(ids.map((id) => `document.getElementById('${id}').complete && document.getElementById('${id}').naturalWidth > 0`).join(' && '), 'the images to print');
  await images(['print-plan', 'print-picture']);
  for (const paper of PAPERS) {
    const pages = await printed(paper, `maze-${paper.name}`);
    if (pages.length !== 1 || pages[0].red || !pages[0].text.includes('the maze of seed "print me"')) {
      throw new Error(`the maze printed on ${paper.name}: ${JSON.stringify(pages)}`);
    }
  }
  await page.click('#solution');
  await waitForState('picture', 2);
  await images(['print-plan', 'print-picture', 'print-solution', 'print-solution-picture']);
  for (const paper of PAPERS) {
    const pages = await printed(paper, `answer-${paper.name}`);
    const last = pages[pages.length - 1];
    if (pages.length !== 2 || pages[0].red || !pages[0].text.includes('the maze of seed') || !last.red ||
        !last.text.includes('The answer: the solution of seed "print me"')) {
      throw new Error(`after "S" on ${paper.name}: ${JSON.stringify(pages)}`);
    }
  }
  // The plan as wide as the printable page: its box in the print layout. (Firefox's BiDi has no
  // print media to emulate.)
  if (kind !== 'chromium') return;
  await page.emulateMediaType('print');
  try {
    const widths = await page.evaluate(`[document.getElementById('print-plan').getBoundingClientRect().width,
                                          document.getElementById('print-sheet').getBoundingClientRect().width]`);
    if (widths[0] < widths[1] - 1) throw new Error(`the printed plan is ${widths[0]} px of the sheet's ${widths[1]}`);
  } finally {
    await page.emulateMediaType(null);
  }
});

// ---------------------------------------------------------------- from the disk

check('index.html opened as a file: its whole message seen at every size, naming wendril.html and --bind 127.0.0.1', async () => {
  for (const viewport of [{ width: 1366, height: 768 }, { width: 390, height: 844, isMobile: true }, { width: 320, height: 640, isMobile: true }]) {
    await open(pathToFileURL(join(options.page, 'index.html')).href, { deviceScaleFactor: 1, ...viewport });
    await waitFor('document.getElementById("status").textContent.includes("wendril.html") || wendril.state() === "prompt"', 'the message');
    // A browser that loads the module from a file has nothing to say.
    if ((await page.evaluate('wendril.state()')) === 'prompt') {
      console.log(`    (${kind} runs index.html from a file: no message to see)`);
      return;
    }
    const seen = await page.evaluate(`(() => { const s = document.getElementById('status'), r = s.getBoundingClientRect();
      return { text: s.textContent, whole: s.scrollHeight <= s.clientHeight + 1 && r.right <= innerWidth }; })()`);
    if (!seen.whole) throw new Error(`at ${viewport.width} x ${viewport.height} the message is cut: ${seen.text}`);
    if (!seen.text.includes('--bind 127.0.0.1')) throw new Error(`the serve hint: ${seen.text}`);
  }
});

check('the single file from the disk: Copy link says a file cannot be shared and copies the seed', async () => {
  const copied = `window.wendrilCopied = [];
    Object.defineProperty(navigator, 'clipboard', { configurable: true,
      value: { writeText: (text) => { window.wendrilCopied.push(text); return Promise.resolve(); } } });`;
  const { identifier } = await page.evaluateOnNewDocument(copied);
  try {
    await open(`${pathToFileURL(join(options.page, 'wendril.html')).href}#seed=from%20disk`);
    await waitForState('picture', 1);
    await page.click('#copy-link');
    const [status, label] = await page.evaluate('[document.getElementById("status").textContent, document.getElementById("copy-link").textContent]');
    if (!status.includes('cannot be shared') || label !== 'Copy seed') throw new Error(`Copy link in the file: "${status}", the button "${label}"`);
    if ((await page.evaluate('window.wendrilCopied.length')) !== 0) throw new Error('a file\'s address was copied');
    await page.click('#copy-link');
    await waitFor('window.wendrilCopied.length === 1', 'the seed copied');
    const text = await page.evaluate('window.wendrilCopied[0]');
    if (text !== 'from disk') throw new Error(`copied "${text}"`);
  } finally {
    await page.removeScriptToEvaluateOnNewDocument(identifier);
  }
});

check('a 256-byte seed is said to be cut, after the 255 bytes the program keeps', async () => {
  for (const [length, cut] of [[255, false], [256, true]]) {
    await open(`${served.url}#seed=${'a'.repeat(length)}`);
    await waitForState('picture', 1);
    const status = await page.evaluate('document.getElementById("status").textContent');
    if (status.includes('cut after 255 bytes') !== cut) throw new Error(`a seed of ${length} bytes: "${status}"`);
    const plans = await page.evaluate('wendril.plans()');
    if (Buffer.compare(Buffer.from(plans[0], 'base64'), native('a'.repeat(length), 'q', { plan: true }).plan) !== 0) {
      throw new Error(`a seed of ${length} bytes: not the native plan`);
    }
  }
});

check('the page threw nothing', async () => {
  // The browser's own words on the module that a page opened as a file may not fetch are no error of the page.
  const errors = thrown.filter((t) => !/file:.*wendril\.wasm|ERR_FAILED/.test(t));
  if (errors.length > 0) throw new Error(errors.join('\n'));
});

// ---------------------------------------------------------------- running them

let failed = 0;
for (const { name, body } of checks) {
  try {
    await body();
    console.log(`ok - ${kind}: ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${kind}: ${name}\n    ${String(error.stack || error).split('\n').join('\n    ')}`);
    writeFileSync(join(options.out, `${kind}-failed-${failed}.png`), await page.screenshot().catch(() => Buffer.alloc(0)));
  }
}
await browser.close();
served.close();
rmSync(profile, { recursive: true, force: true });
console.log(failed === 0 ? `screen_test (${kind}): all ${checks.length} checks passed` : `screen_test (${kind}): ${failed} of ${checks.length} checks failed`);
process.exit(failed === 0 ? 0 : 1);
