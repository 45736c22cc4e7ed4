// The browser build's start: time from the page's first request to the first
// picture on the panel (headless Chromium, the demo, a local server, a warm
// and a cold browser cache), and what a visitor downloads (gzip -9), beside
// the native player's start-up to its first picture.
//
//   node bench/web/run.mjs [RUNS]     (after ./dev web-test: it needs build/,
//                                      build-web/ and build-web/node)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');
const runs = Number(process.argv[2] || 5);
const site = path.join(root, 'build-web', 'site');
const require = createRequire(path.join(root, 'build-web', 'node', 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vistrell-web-bench-'));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Downloaded size.
let raw = 0, gz = 0;
const sizes = [];
for (const f of ['index.html', 'page.css', 'page.js', 'vistrell.js', 'vistrell.wasm', 'vistrell.data']) {
  const bytes = fs.readFileSync(path.join(site, f));
  const z = zlib.gzipSync(bytes, { level: 9 }).length;
  raw += bytes.length; gz += z;
  sizes.push(`${f} ${(bytes.length / 1024).toFixed(0)} KiB (${(z / 1024).toFixed(0)} gz)`);
}

// The page.
const server = http.createServer((req, res) => {
  const file = path.join(site, decodeURIComponent(new URL(req.url, 'http://x').pathname).slice(1) || 'index.html');
  if (!file.startsWith(site) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  userDataDir: path.join(tmp, 'profile'), args: ['--no-sandbox', '--disable-gpu'] });
async function firstPicture(cold) {
  const page = await browser.newPage();
  if (cold) await page.setCacheEnabled(false);
  await page.goto(url);
  const t = await page.evaluate(async () => {
    while (!(window.vistrell && vistrell.current() && vistrell.current().presented))
      await new Promise((r) => setTimeout(r, 2));
    return vistrell.current().firstPicture;
  });
  await page.close();
  return t;
}
const cold = [], warm = [];
for (let i = 0; i < runs; ++i) cold.push(await firstPicture(true));
for (let i = 0; i < runs; ++i) warm.push(await firstPicture(false));
await browser.close();
server.close();

// The native player: start to the first picture of the demo (its first
// snapshot at 0 ms), as a whole process.
const native = [];
const env = { ...process.env, XDG_STATE_HOME: path.join(tmp, 'state') };
for (let i = 0; i < runs; ++i) {
  const t0 = process.hrtime.bigint();
  execFileSync(path.join(root, 'build', 'apps', 'vistrell'),
    ['--headless', '--until', '0.001', '--snapshot', `0=${path.join(tmp, 's.bin')}`], { env, stdio: 'ignore' });
  native.push(Number(process.hrtime.bigint() - t0) / 1e6);
}
fs.rmSync(tmp, { recursive: true, force: true });

console.log(`downloaded: ${(raw / 1024).toFixed(0)} KiB, ${(gz / 1024).toFixed(0)} KiB with gzip -9`);
for (const s of sizes) console.log('  ' + s);
console.log(`page load to first picture, median of ${runs}: ${median(cold).toFixed(0)} ms without the browser cache, ` +
  `${median(warm).toFixed(0)} ms with it`);
console.log(`native vistrell --headless, start to first picture and exit, median of ${runs}: ${median(native).toFixed(1)} ms`);
