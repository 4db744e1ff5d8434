// The page's files finished after the link, in PAGE (the build's page/ folder):
//   node finish_page.mjs PAGE SW_TEMPLATE
// - wendril.js minified by Debian's terser (the runtime and page.js alike);
// - sw.js, the service worker, with this build's version and its three files' SHA-256 written in
//   (worker_manifest.mjs);
// - wendril.html, the whole page in one file (the script inline, the module in it as gzip and
//   base64), to keep, mail and open from the disk.
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { writeWorker } from './worker_manifest.mjs';

const [page, template] = process.argv.slice(2);
if (!page || !template) {
  console.error('usage: node finish_page.mjs PAGE SW_TEMPLATE');
  process.exit(2);
}
// Debian's node modules are found through NODE_PATH, which only require() reads.
const require = createRequire(import.meta.url);
let terser;
try {
  terser = require('terser');
} catch (error) {
  console.error(`finish_page: Debian's terser is missing (scripts/packages/web): ${error.message}`);
  process.exit(1);
}

const script = readFileSync(join(page, 'wendril.js'), 'utf8');
const minified = await terser.minify(script, { compress: { passes: 2 }, mangle: true });
if (!minified.code) throw new Error('terser gave nothing');
writeFileSync(join(page, 'wendril.js'), minified.code);

const html = readFileSync(join(page, 'index.html'), 'utf8');
const wasm = readFileSync(join(page, 'wendril.wasm'));
writeWorker(page, template);

// One file: no module to fetch, the script inline; nothing in it may close the script element.
const tag = '<script src="wendril.js"></script>';
const early = /^<!-- The module fetched and compiled while the page loads[^\n]*\n<script id="wendril-early">[^]*?<\/script>\n/m;
if (!html.includes(tag) || !early.test(html)) throw new Error('index.html: no script tag or no early fetch of the module to replace');
const inline = `var wendrilInlineWasm = '${gzipSync(wasm, { level: 9 }).toString('base64')}';\n${minified.code}`
  .replace(/<\/(script)/gi, '<\\/$1');
const single = html.replace(early, '').replace(tag, () => `<script>${inline}</script>`);
writeFileSync(join(page, 'wendril.html'), single);
