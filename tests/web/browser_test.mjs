// The browser build in headless Chromium against `vistrell --headless`: the
// same movie and the same timed keys on the virtual clock give byte-identical
// screens at the same times. Also: the memory file survives a reload, and
// the page shows the panel at an integer scale in the four greys only.
//
//   node browser_test.mjs NATIVE_BUILD WEB_BUILD NODE_MODULES
// Exit status 0 when every case passes; one line per failure on stderr.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const [nativeBuild, webBuild, nodeModules] = process.argv.slice(2).map((p) => path.resolve(p));
const require = createRequire(path.join(nodeModules, 'x.js'));
const puppeteer = require('puppeteer-core');
const vistrell = path.join(nativeBuild, 'apps', 'vistrell');
const publish = path.join(nativeBuild, 'apps', 'vistrell-web');
const site = path.join(webBuild, 'site');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vistrell-web-test-'));
const env = { ...process.env, XDG_STATE_HOME: path.join(tmp, 'state'), XDG_CACHE_HOME: path.join(tmp, 'cache'),
  XDG_CONFIG_HOME: path.join(tmp, 'config'), XDG_DATA_HOME: path.join(tmp, 'data') };
const MEMORY = '登録ｿﾌﾄ';
let failures = 0;
const fail = (what) => { ++failures; console.error('FAIL ' + what); };

// ---- fixture movies, written here: scripts in CR LF, 8-bit grey BMPs
function bmp(width, height, shade) {
  const row = (width + 3) & ~3, pal = 256 * 4, off = 54 + pal, size = off + row * height;
  const b = Buffer.alloc(size);
  b.write('BM', 0); b.writeUInt32LE(size, 2); b.writeUInt32LE(off, 10);
  b.writeUInt32LE(40, 14); b.writeInt32LE(width, 18); b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26); b.writeUInt16LE(8, 28); b.writeUInt32LE(row * height, 34);
  b.writeUInt32LE(256, 46);
  for (let i = 0; i < 256; ++i) b.writeUInt32LE(i * 0x010101, 54 + i * 4);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) b[off + (height - 1 - y) * row + x] = shade(x, y) & 255;
  return b;
}
const crlf = (lines) => lines.map((l) => l + '\r\n').join('');
function movie(name, files) {
  const root = path.join(tmp, 'fixtures', name);
  for (const [file, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
    fs.writeFileSync(path.join(root, file), bytes);
  }
  return root;
}
const list = (...scripts) => crlf(scripts.map((s) => 'D:\\DATA\\VISTRELL\\' + s));
const M = 'DATA/VISTRELL/';
const fixtures = {
  scroll: movie('scroll', {
    [M + 'VISTRELL.TXT']: list('PANO.TXT'),
    [M + 'PANO.TXT']: crlf(['PANO.BMP x:0', '-x:16,150 1', '-x-8,40 1', '-k-']),
    [M + 'PANO.BMP']: bmp(1024, 240, (x, y) => ((x >> 4) * 37 + (y >> 5) * 50)),
  }),
  menu: movie('menu', {
    [M + 'VISTRELL.TXT']: list('MENU.TXT'),
    [M + 'MENU.TXT']: crlf(['MENU.BMP', '-k-', '-h MENU.HOT']),
    [M + 'MENU.HOT']: crlf(['320,120 ONE.TXT', '960,120 TWO.TXT']),
    [M + 'ONE.TXT']: crlf(['ONE.BMP']),
    [M + 'TWO.TXT']: crlf(['TWO.BMP xc yc']),
    [M + 'MENU.BMP']: bmp(1280, 240, (x, y) => (x < 640 ? 60 : 200) + ((x ^ y) & 32)),
    [M + 'ONE.BMP']: bmp(640, 240, (x, y) => (x * 255) / 640),
    [M + 'TWO.BMP']: bmp(320, 120, (x, y) => (y * 255) / 120),
  }),
  sections: movie('sections', {
    [M + 'VISTRELL.TXT']: list('SECT.TXT'),
    [M + 'SECT.TXT']: crlf(['-c0', 'A.BMP', '-100', 'B.BMP xc', '-100', '-c3', 'C.BMP yc', '-100']),
    [M + 'A.BMP']: bmp(640, 240, (x) => x),
    [M + 'B.BMP']: bmp(320, 240, (x, y) => y),
    [M + 'C.BMP']: bmp(640, 100, (x, y) => (x + y) * 2),
  }),
  missing: movie('missing', {
    [M + 'VISTRELL.TXT']: list('GONE.TXT'),
    [M + 'GONE.TXT']: crlf(['HERE.BMP', '-20', 'NOPE.BMP', '-20']),
    [M + 'HERE.BMP']: bmp(640, 240, (x, y) => (x >> 3) ^ (y >> 3)),
  }),
  memory: movie('memory', {
    [M + 'VISTRELL.TXT']: list('ONE.TXT', 'TWO.TXT'),
    [M + 'ONE.TXT']: crlf(['ONE.BMP', '-k']),
    [M + 'TWO.TXT']: crlf(['TWO.BMP', '-k']),
    [M + 'ONE.BMP']: bmp(640, 240, () => 255),
    [M + 'TWO.BMP']: bmp(640, 240, (x) => (x & 64 ? 0 : 170)),
  }),
};

// The cases: events as for --events, snapshot times in ms, the end.
const demoTour = fs.readFileSync(path.join(nativeBuild, 'share/vistrell/demo/tour.events'), 'utf8');
const cases = [
  { name: 'demo tour', demo: true, events: demoTour, until: 60000,
    snaps: [0, 500, 3000, 9500, 15000, 21500, 30000, 34500, 38000, 39000, 42000, 52000, 59000] },
  { name: 'auto-scroll with wrap', movie: 'scroll', events: '4 LEFT\n4.5 RIGHT+SHIFT\n6 ENTER\n',
    until: 9000, snaps: [100, 1000, 2500, 4200, 4700, 7000, 8900] },
  { name: 'hotspot menu', movie: 'menu', events: '1 RIGHT+SHIFT\n1.2 RIGHT+SHIFT\n1.4 RIGHT+SHIFT\n2 ENTER\n3 ENTER\n4 LEFT\n',
    until: 6000, snaps: [500, 1500, 2500, 3500, 5000] },
  { name: 'sections', movie: 'sections', events: '1 PGDN\n12 PGDN\n13 PGUP+SHIFT\n25 PGDN+SHIFT\n',
    until: 40000, snaps: [500, 5000, 11500, 15000, 24000, 26000, 39000] },
  { name: 'missing picture', movie: 'missing', events: '3 ENTER\n',
    until: 6000, snaps: [500, 2500, 3500, 5500] },
];

// ---- the native side
function native(c, driveD, extraEvents) {
  const dir = fs.mkdtempSync(path.join(tmp, 'native-'));
  fs.writeFileSync(path.join(dir, 'events'), extraEvents ?? c.events);
  const args = ['--headless', '--events', path.join(dir, 'events'), '--until', String(c.until / 1000)];
  if (driveD) args.push('--drive', 'D=' + driveD);
  c.snaps.forEach((t, i) => args.push('--snapshot', `${t / 1000}=${path.join(dir, i + '.bin')}`));
  execFileSync(vistrell, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  return c.snaps.map((t, i) => fs.readFileSync(path.join(dir, i + '.bin')));
}
// Drive D: as the page makes it: the movie's files and a memory folder.
function nativeDrive(name) {
  const d = path.join(tmp, 'drives', name);
  fs.cpSync(fixtures[name], d, { recursive: true });
  fs.mkdirSync(path.join(d, MEMORY), { recursive: true });
  return d;
}

// ---- a server of the site folders, the browser
const roots = new Map();
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const [, key, ...rest] = decodeURIComponent(url.pathname).split('/');
  const root = roots.get(key);
  const file = root && path.join(root, rest.join('/') || 'index.html');
  if (!file || !file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404); res.end(); return;
  }
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
    '.json': 'application/json' };
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((res) => server.listen(0, '127.0.0.1', res));
const origin = `http://127.0.0.1:${server.address().port}`;
roots.set('site', site);
const browser = await puppeteer.launch({
  executablePath: process.env.VISTRELL_CHROMIUM || '/usr/bin/chromium', headless: true,
  userDataDir: path.join(tmp, 'profile'),
  args: ['--no-sandbox', '--disable-gpu', '--autoplay-policy=no-user-gesture-required'],
});
const outside = [];
async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 640 });
  page.on('request', (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith('data:') && !r.url().startsWith('blob:')) outside.push(r.url()); });
  page.on('pageerror', (e) => fail(`${url}: page error ${e.message}`));
  await page.goto(origin + url);
  await page.waitForFunction(() => window.vistrell !== undefined);
  return page;
}
// Runs a case in the page; the snapshots as buffers in the order of c.snaps.
// untilStored: return once the files the program wrote are in IndexedDB,
// without waiting for the run to end.
async function inBrowser(page, c, how, events, untilStored = false) {
  const shots = await page.evaluate(async (cfg, how, untilStored) => {
    const r = how === 'demo' ? await vistrell.start({ id: 'demo', ...cfg }) : await vistrell.published(cfg);
    const sleep = () => new Promise((res) => setTimeout(res, 20));
    if (untilStored) {
      for (let i = 0; !(r.asked > 0 && r.stores === r.asked); ++i) {
        if (i === 1000) return { problems: ['the files the program wrote were never stored'], shots: [] };
        await sleep();
      }
    } else {
      await r.endPromise;
      while (!r.synced) await sleep();
    }
    return { problems: r.problems, shots: r.snapshots.map((s) => ({ t: s.t, b: btoa(String.fromCharCode(...s.panel)) })) };
  }, { virtual: true, events, until: c.until, snapshots: c.snaps }, how, untilStored);
  if (shots.problems.length) fail(`${c.name}: the page says ${shots.problems.join('; ')}`);
  return c.snaps.map((t) => {
    const s = shots.shots.find((x) => x.t === t);
    return s ? Buffer.from(s.b, 'base64') : null;
  });
}
// Kills the page's renderer: no pagehide, nothing of the page runs after.
async function crash(page) {
  const crashed = new Promise((res) => page.once('error', res));
  const client = await page.createCDPSession();
  client.send('Page.crash').catch(() => {});
  const timeout = new Promise((res) => setTimeout(() => res('timeout'), 10000));
  if ((await Promise.race([crashed, timeout])) === 'timeout') fail('the page did not crash');
  await page.close().catch(() => {});
}
function compare(c, web, nat) {
  c.snaps.forEach((t, i) => {
    if (!web[i]) fail(`${c.name}: no browser screen at ${t} ms`);
    else if (!web[i].equals(nat[i])) fail(`${c.name}: the screens differ at ${t} ms`);
  });
  const distinct = new Set(nat.map((b) => b.toString('base64'))).size;
  if (distinct < 2) fail(`${c.name}: the screens never change; the case shows nothing`);
}

try {
  for (const c of cases) {
    const start = Date.now();
    let page, web, nat;
    if (c.demo) {
      page = await openPage('/site/index.html?test');
      web = await inBrowser(page, c, 'demo', c.events);
      nat = native(c, null);
    } else {
      const out = path.join(tmp, 'sites', c.movie);
      execFileSync(publish, [fixtures[c.movie], out, '--site', site], { env, stdio: 'ignore' });
      roots.set(c.movie, out);
      page = await openPage(`/${c.movie}/index.html?test`);
      web = await inBrowser(page, c, 'site', c.events);
      nat = native(c, nativeDrive(c.movie));
    }
    compare(c, web, nat);
    await page.close();
    console.log(`ok ${c.name} (${c.snaps.length} screens, ${Date.now() - start} ms)`);
  }

  // The memory file survives a reload: F2 chosen and closed, then the second
  // run starts with it. Once after the run has ended and the page was closed;
  // once with the page killed as soon as the file the program wrote is
  // stored (no end of the run awaited, no page closing: as a crash or a
  // reload in the middle of a write would leave it).
  for (const crashed of [false, true]) {
    const c = { name: `memory file after a reload${crashed ? ' without a clean close' : ''}`,
      until: 4000, snaps: [500, 1500, 2200] };
    const key = crashed ? 'memory-crashed' : 'memory';
    const out = path.join(tmp, 'sites', key);
    execFileSync(publish, [fixtures.memory, out, '--site', site, '--name', key], { env, stdio: 'ignore' });
    roots.set(key, out);
    const d = nativeDrive('memory');
    const first = '1 F2\n2.5 CLOSE\n', second = '1 F1\n';
    let page = await openPage(`/${key}/index.html?test`);
    const web1 = await inBrowser(page, c, 'site', first, crashed);
    if (crashed) await crash(page);
    else await page.close();
    page = await openPage(`/${key}/index.html?test`);
    const web2 = await inBrowser(page, c, 'site', second);
    await page.close();
    const nat1 = native(c, d, first), nat2 = native(c, d, second);
    compare({ ...c, name: c.name + ' (first run)' }, web1, nat1);
    compare({ ...c, name: c.name + ' (after the reload)' }, web2, nat2);
    if (nat2[0].equals(nat1[0])) fail(`${c.name}: the second run does not start with the remembered movie`);
    console.log(`ok ${c.name}`);
  }

  { // Dropped BMP files: one the device shows is used as it is (a gradient in
    // flat bands: every row alike), one it refuses (rows stored top first)
    // is decoded by the browser and converted (dithered: rows differ).
    const page = await openPage('/site/index.html?test');
    const asIs = bmp(640, 240, (x) => (x * 255) / 640);
    const topDown = Buffer.from(asIs);
    topDown.writeInt32LE(-240, 22);
    for (const [name, bytes, dithered] of [['BANDS.BMP', asIs, false], ['TOPDOWN.BMP', topDown, true]]) {
      const r = await page.evaluate(async (name, b64) => {
        const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
        const r = await vistrell.play(name, [{ path: name, bytes }],
          { virtual: true, events: '', until: 2000, snapshots: [1000] });
        await r.endPromise;
        const s = r.snapshots.find((x) => x.t === 1000);
        return { problems: r.problems, panel: s ? btoa(String.fromCharCode(...s.panel)) : null };
      }, name, bytes.toString('base64'));
      if (r.problems.length) fail(`${name}: the page says ${r.problems.join('; ')}`);
      if (!r.panel) { fail(`${name}: no screen`); continue; }
      const panel = Buffer.from(r.panel, 'base64');
      const level = (x, y) => (panel[y * 256 + (x >> 2)] >> ((x & 3) * 2)) & 3;
      let dark = 0, light = 0, rowsDiffer = false;
      for (let y = 0; y < 240; ++y) {
        for (let x = 0; x < 100; ++x) { dark += level(x, y); light += level(639 - x, y); }
        if (!panel.subarray(y * 256, y * 256 + 160).equals(panel.subarray(0, 160))) rowsDiffer = true;
      }
      if (dark / 24000 < 2.5 || light / 24000 > 0.5) fail(`${name}: the picture is not on the screen`);
      if (rowsDiffer !== dithered) fail(`${name}: ${dithered ? 'not converted' : 'not shown as it is'}`);
    }
    await page.close();
    console.log('ok dropped BMP files, as they are and converted');
  }

  { // The page as a user sees it: integer scale, crisp, four greys.
    const page = await openPage('/site/index.html');
    await page.waitForFunction(() => window.vistrell.current() && window.vistrell.current().presented, { timeout: 20000 });
    await new Promise((res) => setTimeout(res, 1500));
    const box = await (await page.$('#panel')).boundingBox();
    const scale = box.width / 640;
    if (!Number.isInteger(scale) || scale < 2 || box.height !== 240 * scale) fail(`page: panel at ${box.width} x ${box.height}`);
    const png = await page.screenshot({ clip: box, encoding: 'base64' });
    const result = await page.evaluate(async (b64, scale) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const greys = new Set([0, 85, 170, 255]);
      let bad = 0, blocks = 0;
      const levels = new Set();
      for (let i = 0; i < d.length; i += 4) {
        if (d[i] !== d[i + 1] || d[i] !== d[i + 2] || !greys.has(d[i])) ++bad;
        levels.add(d[i]);
      }
      for (let y = 0; y < c.height; y += scale)
        for (let x = 0; x < c.width; x += scale)
          for (let dy = 0; dy < scale; ++dy)
            for (let dx = 0; dx < scale; ++dx)
              if (d[((y + dy) * c.width + x + dx) * 4] !== d[(y * c.width + x) * 4]) ++blocks;
      return { w: c.width, h: c.height, bad, blocks, levels: levels.size };
    }, png, scale);
    if (result.w !== box.width || result.bad || result.blocks)
      fail(`page screenshot: ${result.w} x ${result.h}, ${result.bad} pixels not of the four greys, ${result.blocks} not crisp`);
    if (result.levels < 2) fail('page screenshot: the panel is blank');
    await page.close();
    console.log(`ok page at scale ${scale}, ${result.levels} greys`);
  }
  if (outside.length) fail('requests left the page\'s origin: ' + outside.join(' '));
} catch (e) {
  fail('the test broke: ' + (e.stack || e));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(tmp, { recursive: true, force: true });
}
process.exit(failures ? 1 : 0);
