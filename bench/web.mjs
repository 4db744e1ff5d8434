// The web page's speed against the native program's, in turns within one sitting:
//   node bench/web.mjs --page DIR --wendril BIN --time-run BIN [--chromium BIN] [--rounds N] [--seed TEXT]
// Each round times a whole native headless run of the seed and, in the page, the time from
// Enter to the picture drawn (performance.now in the page), in alternating order; then a fresh
// load of the page, from navigation to its prompt; then a shared link (#seed=) opened, from
// navigation to its picture, in turns with native runs, as a first visit and once the service
// worker keeps the page. Prints medians and the ratios. A native run is timed by bench/time_run
// (--time-run), a plain fork and exec to the process reaped as bench/pairs times runs: node's
// spawnSync adds its own few milliseconds to every run it times. Status 77 without a browser,
// a page or the test modules, as the web tests.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launchChromium } from '../tests/web/devtools.mjs';
import { LAST_RUN, servePage, testOptions, typeSeedAndWait } from '../tests/web/harness.mjs';

if (!process.argv.includes('--chromium')) process.argv.push('--chromium', '/usr/bin/chromium');
const options = { rounds: '21', seed: 'hello', ...testOptions('web.mjs', ['page', 'wendril', 'time-run']) };
const rounds = Number(options.rounds);

const served = await servePage(options.page);
const browser = await launchChromium(options.chromium);
const page = await browser.newPage();
await page.open(served.url);
await page.waitFor('wendril.state() === "prompt"', 'the prompt');

async function pageRun() {
  await page.click('#new');
  await page.waitFor('wendril.state() === "prompt"', 'the prompt');
  await typeSeedAndWait(page, options.seed);
  const run = await page.evaluate(LAST_RUN);
  await page.press('q');
  await page.waitFor('wendril.state() === "ended"', 'the end');
  return run.pictureMs - run.enterMs;
}
// One native headless run: the seed line and "q" on standard input, the screen saved, in a
// directory of its own; its wall time from time_run.
function nativeRun() {
  const dir = mkdtempSync(join(tmpdir(), 'wendril-web-bench-'));
  try {
    writeFileSync(join(dir, 'input'), Buffer.from(`${options.seed}\nq`, 'utf8'));
    const out = execFileSync(resolve(options['time-run']), ['input', resolve(options.wendril)], {
      cwd: dir, env: { ...process.env, WENDRIL_DISPLAY: 'none', WENDRIL_SCREEN: 'out.pbm' },
    });
    return Number(out.toString('utf8').trim());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// One of each first, untimed: caches warm, the page's code compiled.
await pageRun();
nativeRun();
const pageMs = [];
const nativeMs = [];
const ratios = [];
for (let r = 0; r < rounds; ++r) {
  let p, n;
  if (r % 2 === 0) {
    n = nativeRun();
    p = await pageRun();
  } else {
    p = await pageRun();
    n = nativeRun();
  }
  pageMs.push(p);
  nativeMs.push(n);
  ratios.push(p / n);
}
const loads = [];
for (let r = 0; r < rounds; ++r) {
  await page.open(served.url);
  await page.waitFor('wendril.state() === "prompt"', 'the prompt');
  loads.push(await page.evaluate('wendril.record.loadMs'));
}
// A shared link opened: from the navigation (the page's time origin) to the picture drawn,
// against a whole native run, in alternating order; as a first visit (nothing of the page kept
// by the browser: no service worker, no cache) and as a visit after one (the service worker).
const link = `${served.url}#seed=${encodeURIComponent(options.seed)}`;
async function linkRun(firstVisit) {
  if (firstVisit) {
    await page.open('about:blank');
    await page.send('Storage.clearDataForOrigin', { origin: served.origin, storageTypes: 'all' });
    await page.send('Network.clearBrowserCache');
  }
  await page.open(link);
  await page.waitFor('wendril.state() === "picture" && wendril.shownPictures() === 1', 'the picture');
  return (await page.evaluate(LAST_RUN)).pictureMs;
}
const links = {};
for (const firstVisit of [true, false]) {
  const ms = [];
  const ratios = [];
  if (!firstVisit) await linkRun(false);  // the service worker in place
  for (let r = 0; r < rounds; ++r) {
    let l, n;
    if (r % 2 === 0) {
      n = nativeRun();
      l = await linkRun(firstVisit);
    } else {
      l = await linkRun(firstVisit);
      n = nativeRun();
    }
    ms.push(l);
    ratios.push(l / n);
  }
  links[firstVisit ? 'first' : 'kept'] = { ms, ratios };
}
await browser.close();
served.close();

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const ms = (x) => `${x.toFixed(1)} ms`;
console.log(`seed "${options.seed}", ${rounds} rounds in turns; native runs timed by bench/time_run (fork, exec, reaped)`);
console.log(`  page, Enter to picture      ${ms(median(pageMs))}  (min ${ms(Math.min(...pageMs))})`);
console.log(`  native headless run         ${ms(median(nativeMs))}  (min ${ms(Math.min(...nativeMs))})`);
console.log(`  page / native, per round    ${median(ratios).toFixed(2)} (median)`);
console.log(`  page load to the prompt     ${ms(median(loads))}  (min ${ms(Math.min(...loads))})`);
for (const [key, what] of [['first', 'first visit'], ['kept', 'page kept']]) {
  const { ms: times, ratios } = links[key];
  console.log(`  shared link to picture, ${what.padEnd(11)} ${ms(median(times))}  (min ${ms(Math.min(...times))}), ` +
              `per round ${median(ratios).toFixed(2)} × native (median)`);
}
