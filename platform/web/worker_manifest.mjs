// The service worker of a finished page: platform/web/sw.js with this build's version and the
// SHA-256 of each of its three files written in, so that the worker keeps only these bytes.
//   writeWorker(PAGE, TEMPLATE): writes PAGE/sw.js; gives the version.
// finish_page.mjs calls it after the link; the web tests call it to make a second build.
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

// The worker's names of the files ('./' is index.html, as the page is asked for) and where they are.
const FILES = { './': 'index.html', 'wendril.js': 'wendril.js', 'wendril.wasm': 'wendril.wasm' };

export function writeWorker(page, template) {
  const hashes = {};
  const version = createHash('sha256');
  for (const [name, file] of Object.entries(FILES)) {
    const bytes = readFileSync(join(page, file));
    hashes[name] = createHash('sha256').update(bytes).digest('hex');
    version.update(bytes);
  }
  const worker = readFileSync(template, 'utf8');
  for (const mark of ["'@VERSION@'", "'@FILES@'"]) {
    if (!worker.includes(mark)) throw new Error(`${template} has no ${mark}`);
  }
  const short = version.digest('hex').slice(0, 16);
  writeFileSync(join(page, 'sw.js'),
    worker.replace("'@VERSION@'", `'${short}'`).replace("'@FILES@'", JSON.stringify(hashes)));
  return short;
}
