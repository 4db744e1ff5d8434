// The page's script joined before the link, from its parts (platform/web/page/, a job each):
//   node finish_page.mjs join OUT HEADER... -- PART...
// one script, the parts in the order given inside one function, after the table of the key
// values that HEADERs name (every `constexpr int KEY_... = N;` and `PAGE_KEY_...`), so that the
// page and the C++ call a key by the same name and the value is written once.
// The page's files finished after the link, in PAGE (the build's page/ folder):
//   node finish_page.mjs PAGE SW_TEMPLATE [PUBLISHED]
// - wendril.js minified by Debian's terser (the runtime and the joined page script alike), and
//   index.html without its comments, its inline scripts minified too;
// - sw.js, the service worker, with this build's version and its three files' SHA-256 written in
//   (worker_manifest.mjs);
// - wendril.html, the whole page in one file (the script inline, the module in it as gzip and
//   base64), to keep, mail and open from the disk; with PUBLISHED, the address where the page is
//   published, by which its Copy link shares a maze (a file's own address cannot be shared).
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { writeWorker } from './worker_manifest.mjs';

if (process.argv[2] === 'join') {
  const args = process.argv.slice(3);
  const split = args.indexOf('--');
  if (split < 1 || split === args.length - 1) {
    console.error('usage: node finish_page.mjs join OUT HEADER... -- PART...');
    process.exit(2);
  }
  const [out, ...headers] = args.slice(0, split);
  const keys = [];
  for (const header of headers) {
    for (const [, name, value] of readFileSync(header, 'utf8').matchAll(/^constexpr int ((?:PAGE_)?KEY_[A-Z_]+) = (0x[0-9a-fA-F]+|\d+);/gm)) {
      keys.push(`const ${name} = ${Number(value)};`);
    }
  }
  if (!keys.some((k) => k.startsWith('const KEY_OTHER '))) throw new Error(`no KEY_OTHER in ${headers.join(', ')}`);
  const parts = args.slice(split + 1).map((part) => `// ${basename(part)}\n${readFileSync(part, 'utf8')}`);
  writeFileSync(out, `// Joined by finish_page.mjs from platform/web/page/; the keys from ${headers.map((h) => basename(h)).join(' and ')}.\n` +
                     `(function () {\n'use strict';\n${keys.join('\n')}\n\n${parts.join('\n')}})();\n`);
  process.exit(0);
}

const [page, template, published = ''] = process.argv.slice(2);
if (!page || !template) {
  console.error('usage: node finish_page.mjs PAGE SW_TEMPLATE [PUBLISHED]');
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

// The comments are for the sources' readers; the early fetch's script is kept as it is.
let html = readFileSync(join(page, 'index.html'), 'utf8')
  .replace(/<!--[^]*?-->\n?/g, '')
  .replace(/<style>([^]*?)<\/style>/, (_, css) => `<style>${css.replace(/\/\*[^]*?\*\//g, '').replace(/\n\s*\n/g, '\n')}</style>`);
for (const [whole, code] of [...html.matchAll(/<script>\n([^]*?)<\/script>/g)]) {
  const small = await terser.minify(code, { compress: { passes: 2 }, mangle: true });
  if (!small.code) throw new Error('terser gave nothing for an inline script of index.html');
  html = html.replace(whole, () => `<script>${small.code}</script>`);
}
writeFileSync(join(page, 'index.html'), html);
const wasm = readFileSync(join(page, 'wendril.wasm'));
writeWorker(page, template);

// One file: no module to fetch, the script inline; nothing in it may close the script element.
const tag = '<script src="wendril.js"></script>';
const early = /<script id="wendril-early">[^]*?<\/script>\n/;
if (!html.includes(tag) || !early.test(html)) throw new Error('index.html: no script tag or no early fetch of the module to replace');
const inline = `var wendrilInlineWasm = '${gzipSync(wasm, { level: 9 }).toString('base64')}';\n${minified.code}`
  .replace(/<\/(script)/gi, '<\\/$1');
if (published && !/^https?:\/\/[^\s"<>]+$/.test(published)) throw new Error(`not an http(s) address: ${published}`);
const attribute = published ? ` data-published="${published.replace(/&/g, '&amp;')}"` : '';
const single = html.replace(early, '').replace('<html lang="en">', () => `<html lang="en"${attribute}>`)
  .replace(tag, () => `<script>${inline}</script>`);
writeFileSync(join(page, 'wendril.html'), single);
