// The web page's speed against the native program's, in turns within one sitting:
//   node bench/web.mjs --page DIR --wendril BIN [--chromium BIN] [--rounds N] [--seed TEXT]
// Each round times a whole native headless run of the seed and, in the page, the time from
// Enter to the picture drawn (performance.now in the page), in alternating order; then a fresh
// load of the page, from navigation to its prompt; then a shared link (#seed=) opened, from
// navigation to its picture, in turns with native runs, as a first visit and once the service
// worker keeps the page. Prints medians and the ratios.
import { launchChromium } from '../tests/web/devtools.mjs';
import { LAST_RUN, runNative, servePage, typeSeedAndWait } from '../tests/web/harness.mjs';

const options = { chromium: '/usr/bin/chromium', rounds: '21', seed: 'hello' };
for (let i = 2; i < process.argv.length; i += 2) options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
if (!options.page || !options.wendril) {
  console.error('usage: node bench/web.mjs --page DIR --wendril BIN [--chromium BIN] [--rounds N] [--seed TEXT]');
  process.exit(2);
}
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
const nativeRun = () => runNative(options.wendril, options.seed, 'q').ms;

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
console.log(`seed "${options.seed}", ${rounds} rounds in turns`);
console.log(`  page, Enter to picture      ${ms(median(pageMs))}  (min ${ms(Math.min(...pageMs))})`);
console.log(`  native headless run         ${ms(median(nativeMs))}  (min ${ms(Math.min(...nativeMs))})`);
console.log(`  page / native, per round    ${median(ratios).toFixed(2)} (median)`);
console.log(`  page load to the prompt     ${ms(median(loads))}  (min ${ms(Math.min(...loads))})`);
for (const [key, what] of [['first', 'first visit'], ['kept', 'page kept']]) {
  const { ms: times, ratios } = links[key];
  console.log(`  shared link to picture, ${what.padEnd(11)} ${ms(median(times))}  (min ${ms(Math.min(...times))}), ` +
              `per round ${median(ratios).toFixed(2)} × native (median)`);
}
