// Lighthouse's audits of a shared link (#seed=hello) with its desktop and its mobile settings:
// accessibility, best practices and SEO must score 100; performance and the layout shift are
// printed, not held to a figure (they are timing, on whatever machine runs the suite).
//   node lighthouse_test.mjs --page DIR --chromium BIN --out DIR
// Status 0 when the three score 100 in both, 1 when not, 77 when there is no browser or page.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

import { launchChromium } from './devtools.mjs';
import { importInstalled, servePage, testOptions } from './harness.mjs';

const options = testOptions('lighthouse_test', ['page', 'out']);
mkdirSync(resolve(options.out), { recursive: true });

const { default: lighthouse } = await importInstalled('lighthouse');
const { default: desktopConfig } = await importInstalled('lighthouse/core/config/desktop-config.js');

const HELD = ['accessibility', 'best-practices', 'seo'];
const PRESETS = [{ name: 'desktop', config: desktopConfig }, { name: 'mobile', config: undefined }];

const served = await servePage(options.page);
const url = `${served.url}#seed=hello`;
const browser = await launchChromium(options.chromium);
let failed = 0;
try {
  for (const preset of PRESETS) {
    const tab = await browser.puppeteer.newPage();
    const result = await lighthouse(url, { logLevel: 'error', output: 'json', onlyCategories: ['performance', ...HELD] },
                                    preset.config, tab);
    await tab.close();
    const lhr = result.lhr;
    writeFileSync(join(resolve(options.out), `${preset.name}.json`), result.report);
    if (lhr.runtimeError) throw new Error(`${preset.name}: ${lhr.runtimeError.code}: ${lhr.runtimeError.message}`);
    const score = (id) => (lhr.categories[id].score === null ? 'none' : Math.round(lhr.categories[id].score * 100));
    const cls = lhr.audits['cumulative-layout-shift'].numericValue;
    console.log(`lighthouse ${preset.name}: performance ${score('performance')} (CLS ${cls === undefined ? '?' : cls.toFixed(3)}), ` +
                HELD.map((id) => `${lhr.categories[id].title.toLowerCase()} ${score(id)}`).join(', '));
    for (const id of HELD) {
      if (lhr.categories[id].score === 1) continue;
      failed += 1;
      const short = lhr.categories[id].auditRefs
        .filter((ref) => ref.weight > 0 && lhr.audits[ref.id].score !== null && lhr.audits[ref.id].score < 1)
        .map((ref) => `${ref.id} (${lhr.audits[ref.id].title})`);
      console.log(`not ok - ${preset.name}: ${lhr.categories[id].title} ${score(id)}, not 100: ${short.join('; ') || 'no audit named'}`);
    }
  }
} finally {
  await browser.close();
  served.close();
}
console.log(failed === 0 ? 'lighthouse_test: accessibility, best practices and SEO 100 on desktop and mobile'
                         : `lighthouse_test: ${failed} scores under 100 (reports in ${resolve(options.out)})`);
process.exit(failed === 0 ? 0 : 1);
