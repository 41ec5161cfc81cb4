// Writes the URL benchmark corpus: the WPT URL inputs that parse, plus about a thousand realistic
// addresses (absolute and relative to a base) from a fixed-seed generator, so every run measures the
// same text.
//
// Usage: node make_corpus.mjs <urltestdata.json or -> <out-file>
// Format: per entry a line "<input bytes> <base bytes or -1>\n" followed by the UTF-8 bytes of the
// input and of the base, so the C++ side needs no JSON reader.
import { readFileSync, writeFileSync } from 'node:fs';

const [wptPath, outPath] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: node make_corpus.mjs <urltestdata.json|-> <out-file>');
  process.exit(2);
}

const entries = [];

if (wptPath !== '-') {
  for (const item of JSON.parse(readFileSync(wptPath, 'utf8'))) {
    if (typeof item !== 'object' || item.failure) continue;
    entries.push([item.input, item.base ?? undefined]);
  }
}

// Small deterministic generator (mulberry32).
let seed = 0x5eed1234;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const chance = (p) => random() < p;

const sites = ['example.com', 'melowyn.app', 'cdn.example.net', 'accounts.example.org', 'docs.github.com',
  'www.wikipedia.org', 'api.service.io', 'static.assets-cdn.com', 'login.microsoftonline.com', 'shop.example.co.uk',
  'news.ycombinator.com', 'mail.google.com', 'www.youtube.com', 'files.example.de', 'intranet.corp.local'];
const idnSites = ['bücher.example', 'münchen.de', 'россия.рф', '例え.テスト', 'ÉCOLE.fr'];
const words = ['home', 'index', 'api', 'v1', 'v2', 'users', 'items', 'search', 'assets', 'img', 'js', 'css', 'docs',
  'settings', 'account', 'download', 'files', 'report 2024', 'ünïcödé', 'a%20b', 'Q&A', 'projects', 'issues'];
const exts = ['', '', '.html', '.json', '.png', '.js', '.css', '.pdf', '.tar.gz'];
const keys = ['q', 'page', 'id', 'lang', 'utm_source', 'sort', 'filter', 'redirect_uri', 'token', 'ref'];
const values = ['1', '42', 'en-US', 'newest', 'a b', 'x%2Fy', 'https://example.com/cb?x=1', 'ça va', "it's", 'true'];

function path() {
  const depth = Math.floor(random() * 5);
  let p = '';
  for (let i = 0; i < depth; i++) p += '/' + pick(words);
  if (chance(0.1)) p += '/./' + pick(words) + '/../' + pick(words);
  return (p || '/') + (p ? pick(exts) : '');
}
function query() {
  const n = Math.floor(random() * 4);
  const parts = [];
  for (let i = 0; i < n; i++) parts.push(pick(keys) + '=' + pick(values));
  return parts.length ? '?' + parts.join('&') : '';
}
function host() {
  if (chance(0.04)) return `192.168.${Math.floor(random() * 256)}.${Math.floor(random() * 256)}`;
  if (chance(0.02)) return '[2001:db8::' + Math.floor(random() * 65535).toString(16) + ']';
  if (chance(0.03)) return pick(idnSites);
  const name = pick(sites);
  return chance(0.1) ? name.toUpperCase() : name;
}
function absolute() {
  const scheme = chance(0.8) ? 'https' : pick(['http', 'http', 'ws', 'wss', 'ftp']);
  const creds = chance(0.03) ? 'user:p%40ss@' : '';
  const port = chance(0.1) ? ':' + pick(['80', '443', '8080', '3000', '8443']) : '';
  const fragment = chance(0.15) ? '#' + pick(['top', 'section-2', 'L10-L20', 'x y']) : '';
  return `${scheme}://${creds}${host()}${port}${path()}${query()}${fragment}`;
}
function other() {
  return pick([
    () => 'mailto:someone@' + pick(sites) + (chance(0.5) ? '?subject=Hello%20there' : ''),
    () => 'tel:+1-555-' + Math.floor(1000 + random() * 9000),
    () => 'file:///home/user/' + pick(words) + pick(exts),
    () => 'data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==',
    () => 'javascript:void(0)',
    () => 'blob:https://' + pick(sites) + '/550e8400-e29b-41d4-a716-446655440000',
  ])();
}
function relative() {
  return pick([
    () => path() + query(),
    () => '../' + pick(words) + pick(exts),
    () => pick(words) + '/' + pick(words) + pick(exts),
    () => query() || '?x=1',
    () => '#' + pick(['top', 'comments']),
    () => '//' + pick(sites) + path(),
  ])();
}

for (let i = 0; i < 1000; i++) {
  const kind = random();
  if (kind < 0.7) entries.push([absolute(), undefined]);
  else if (kind < 0.8) entries.push([other(), undefined]);
  else entries.push([relative(), absolute()]);
}

const chunks = [];
for (const [input, base] of entries) {
  const inputBytes = Buffer.from(input, 'utf8');
  const baseBytes = base === undefined ? null : Buffer.from(base, 'utf8');
  chunks.push(Buffer.from(`${inputBytes.length} ${baseBytes ? baseBytes.length : -1}\n`));
  chunks.push(inputBytes);
  if (baseBytes) chunks.push(baseBytes);
}
writeFileSync(outPath, Buffer.concat(chunks));
console.error(`corpus: ${entries.length} addresses written to ${outPath}`);
