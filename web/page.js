// The page around the browser build: starts the program on what to play,
// shows the panel, plays tones, turns keys into the handheld's keys and
// keeps each movie's memory file in the browser's storage (IndexedDB).
// Nothing is fetched from anywhere but this page's own folder.
'use strict';

(function () {
  const PANEL_W = 640, PANEL_H = 240, PANEL_BYTES = 256 * 240;
  const PALETTES = {
    grey: [[255, 255, 255], [170, 170, 170], [85, 85, 85], [0, 0, 0]],
    lcd: [[0xC4, 0xCF, 0xA1], [0x8B, 0x95, 0x6D], [0x4D, 0x53, 0x3C], [0x1F, 0x24, 0x18]],
  };
  const MEMORY_FOLDER = '登録ｿﾌﾄ';
  const KEY_SHIFT = 0x10, KEY_CTRL = 0x11, KEY_TITLE = 0x12;
  const ARROWS = new Set([0x25, 0x26, 0x27, 0x28]);
  const params = new URLSearchParams(location.search);
  const testMode = params.has('test');

  const $ = (id) => document.getElementById(id);
  const canvas = $('panel');
  const ctx = canvas.getContext('2d');
  const image = ctx.createImageData(PANEL_W, PANEL_H);
  let palette = PALETTES.grey;
  let lastPanel = null;

  function message(text) { $('message').textContent = text; }

  // ---- the panel at an integer scale
  function fitPanel() {
    const stage = $('stage');
    const w = document.fullscreenElement ? screen.width : stage.clientWidth;
    const h = document.fullscreenElement ? screen.height : stage.clientHeight;
    const scale = Math.max(1, Math.floor(Math.min(w / PANEL_W, h / PANEL_H)));
    canvas.style.width = PANEL_W * scale + 'px';
    canvas.style.height = PANEL_H * scale + 'px';
    canvas.dataset.scale = String(scale);
  }
  window.addEventListener('resize', fitPanel);
  document.addEventListener('fullscreenchange', fitPanel);

  function draw(panel) {
    lastPanel = panel;
    const out = image.data;
    let o = 0;
    for (let y = 0; y < PANEL_H; ++y) {
      const row = y * 256;
      for (let b = 0; b < PANEL_W / 4; ++b) {
        const v = panel[row + b];
        for (let p = 0; p < 4; ++p) {
          const c = palette[(v >> (p * 2)) & 3];
          out[o] = c[0]; out[o + 1] = c[1]; out[o + 2] = c[2]; out[o + 3] = 255;
          o += 4;
        }
      }
    }
    ctx.putImageData(image, 0, 0);
  }

  function snapshot() {
    canvas.toBlob((blob) => {
      const d = new Date();
      const two = (n) => String(n).padStart(2, '0');
      const name = `vistrell-${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}.png`;
      const a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      a.click();
      setTimeout(() => URL.revokeObjectURL(a.href), 1000);
      message('snapshot: ' + name);
    }, 'image/png');
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch(() => message('fullscreen refused by the browser'));
  }

  // ---- tones: square waves one after the other
  let audio = null, toneEnd = 0;
  function tone(pitch, length) {
    if (!audio) return;
    const seconds = Math.max(0, length) / 18.2;
    const start = Math.max(audio.currentTime, toneEnd);
    toneEnd = start + seconds;
    if (pitch <= 0 || seconds === 0) return;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = pitch;
    gain.gain.value = 0.08;
    osc.connect(gain).connect(audio.destination);
    osc.start(start);
    osc.stop(toneEnd);
  }
  function wakeAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // ---- the running program
  let run = null; // {module, input, held, wake, ended, handOver, snapshots}
  let keyTable = new Map();

  function pageFor(r) {
    return {
      wait(ms, wake) {
        r.wake = () => { if (r.wake) { r.wake = null; clearTimeout(r.timer); wake(); } };
        r.timer = setTimeout(r.wake, ms);
        if (r.input.length) r.wake();
      },
      takeInput(heap, at, capacity) {
        const n = Math.min(capacity, r.input.length);
        for (let i = 0; i < n; ++i) heap.set(r.input[i], at + 3 * i);
        r.input.splice(0, n);
        return n;
      },
      present(heap, ptr) {
        draw(heap.slice(ptr, ptr + PANEL_BYTES));
        if (!r.presented) r.firstPicture = performance.now(); // since the page began to load
        r.presented = true;
      },
      tone, keyHeld: (code) => r.held.has(code),
      handOver(on) { r.handOver = on; $('shell').hidden = !on; },
      snapshot(t, panel) { r.snapshots.push({ t, panel }); },
      ended(status) { r.status = status; r.resolveEnd(); },
      // The program wrote, renamed or removed a file: the memory folder goes
      // to IndexedDB now, not only when the run ends.
      stored() { r.asked += 1; keep(r).then(() => { r.stores += 1; }); },
      failed(why) { message(why); r.problems.push(why); },
      playing(what) { $('what').textContent = what; },
    };
  }

  function send(kind, key = 0, mods = 0) {
    if (!run || run.done) return;
    run.input.push([kind, key, mods]);
    if (run.wake) run.wake();
  }

  function mkdirs(FS, path) {
    let at = '';
    for (const part of path.split('/').filter(Boolean)) {
      at += '/' + part;
      try { FS.mkdir(at); } catch (e) { /* there already */ }
    }
  }
  function syncfs(FS, populate) {
    return new Promise((resolve) => FS.syncfs(populate, (err) => {
      if (err) message('the browser did not keep the memory file: ' + err);
      resolve();
    }));
  }
  // Stores the run's memory folder in IndexedDB after what is being stored
  // already (one sync at a time, each seeing every write before it).
  function keep(r) {
    r.keeping = r.keeping.then(() => syncfs(r.module.FS, false));
    return r.keeping;
  }

  async function stop() {
    if (!run) return;
    const r = run;
    if (!r.done) {
      send(4);
      await Promise.race([r.endPromise, new Promise((res) => setTimeout(res, 2000))]);
    }
    run = null;
  }

  // Starts the program. what: {id, files: [{path, bytes}] | null for the
  // demo, events, until, snapshots, virtual}.
  async function start(what) {
    await stop();
    const r = { input: [], held: new Set(), wake: null, snapshots: [], problems: [], done: false,
      keeping: Promise.resolve(), asked: 0, stores: 0 };
    r.endPromise = new Promise((res) => { r.resolveEnd = res; });
    const module = await createVistrell({
      page: pageFor(r), print: (t) => console.log(t), printErr: (t) => console.warn(t),
    });
    r.module = module;
    run = r;
    const FS = module.FS;
    if (keyTable.size === 0) {
      for (const line of module.UTF8ToString(module._vistrell_web_keys()).split('\n')) {
        const [code, kind, key] = line.split(' ');
        if (code) keyTable.set(code, { kind: Number(kind), key: Number(key) });
      }
    }
    // Drive D: per movie; its memory folder lives in IndexedDB.
    const d = `/movies/${what.id}/D`;
    mkdirs(FS, d + '/' + MEMORY_FOLDER);
    FS.mount(module.IDBFS, {}, d + '/' + MEMORY_FOLDER);
    r.keeping = syncfs(FS, true);
    await r.keeping;
    const args = [];
    if (what.files) {
      for (const f of what.files) {
        const path = '/in/' + f.path;
        mkdirs(FS, path.substring(0, path.lastIndexOf('/')));
        FS.writeFile(path, f.bytes);
      }
      mkdirs(FS, '/in');
      args.push('--play', '/in', '--to', d);
    } else {
      args.push('--demo', '--drive', 'D=' + d);
    }
    if (what.virtual) args.push('--virtual');
    if (what.events !== undefined) {
      mkdirs(FS, '/test');
      FS.writeFile('/test/events', what.events);
      args.push('--events', '/test/events');
    }
    if (what.until !== undefined) args.push('--until', String(what.until));
    for (const t of what.snapshots || []) args.push('--snapshot', String(t));
    r.endPromise.then(async () => {
      r.done = true;
      await keep(r);
      if (run === r) $('what').textContent += ' (ended: reload or drop a folder to play again)';
      r.synced = true;
    });
    r.started = performance.now();
    module.callMain(args);
    return r;
  }

  // ---- keys
  let altAlone = false;
  function mods(e) { return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0); }
  document.addEventListener('keydown', (e) => {
    wakeAudio();
    if (e.key === '?' ) { $('help').hidden = !$('help').hidden; e.preventDefault(); return; }
    if (!run) return;
    if (e.code === 'ShiftLeft' || e.code === 'ShiftRight') run.held.add(KEY_SHIFT);
    if (e.code === 'ControlLeft' || e.code === 'ControlRight') run.held.add(KEY_CTRL);
    const b = keyTable.get(e.code);
    if (b && b.kind === 1) { e.preventDefault(); if (!e.repeat) toggleFullscreen(); return; }
    if (b && b.kind === 2) { e.preventDefault(); if (!e.repeat) snapshot(); return; }
    if (run.handOver) {
      // Any key but the modifiers alone brings the user back.
      if (!['Shift', 'Control', 'Alt', 'Meta'].includes(e.key) && !e.repeat) send(3);
      e.preventDefault();
      return;
    }
    if (e.code === 'AltLeft' || e.code === 'AltRight') { altAlone = true; e.preventDefault(); return; }
    altAlone = false;
    if (!b) return;
    e.preventDefault();
    run.held.add(b.key);
    if (e.repeat && !ARROWS.has(b.key)) return;
    send(1, b.key, mods(e));
  });
  document.addEventListener('keyup', (e) => {
    if (!run) return;
    if (e.code === 'ShiftLeft' || e.code === 'ShiftRight') run.held.delete(KEY_SHIFT);
    if (e.code === 'ControlLeft' || e.code === 'ControlRight') run.held.delete(KEY_CTRL);
    const b = keyTable.get(e.code);
    if (b && b.kind === 0) run.held.delete(b.key);
    if ((e.code === 'AltLeft' || e.code === 'AltRight') && altAlone) {
      altAlone = false;
      if (!run.handOver) send(1, KEY_TITLE, mods(e));
      e.preventDefault();
    }
  });
  window.addEventListener('blur', () => { if (run) run.held.clear(); altAlone = false; });
  $('shell').addEventListener('click', () => send(3));

  // ---- files: dropped, chosen, or published with the page
  function isPicture(path) { return /\.(png|jpe?g|bmp)$/i.test(path); }
  // PNG, JPEG and BMP decoded by the browser, fitted into the panel, as RGBA.
  async function decoded(bytes) {
    const bitmap = await createImageBitmap(new Blob([bytes]));
    const scale = Math.min(1, PANEL_W / bitmap.width, PANEL_H / bitmap.height);
    const w = Math.max(1, Math.round(bitmap.width * scale));
    const h = Math.max(1, Math.round(bitmap.height * scale));
    const c = document.createElement('canvas');
    c.width = w; c.height = h;
    const g = c.getContext('2d');
    g.imageSmoothingQuality = 'high';
    g.drawImage(bitmap, 0, 0, w, h);
    const pixels = g.getImageData(0, 0, w, h).data;
    const out = new Uint8Array(12 + pixels.length);
    out.set([82, 71, 66, 65]); // "RGBA"
    new DataView(out.buffer).setUint32(4, w, true);
    new DataView(out.buffer).setUint32(8, h, true);
    out.set(pixels, 12);
    return out;
  }
  async function withDecodedPictures(files) {
    const playsAsIs = files.some((f) => /\.txt$/i.test(f.path));
    if (playsAsIs) return files;
    const out = [];
    for (const f of files) {
      if (!isPicture(f.path)) { out.push(f); continue; }
      // A BMP goes as it is too: the program uses it so when the device
      // shows it, and the decoding only when the device would refuse it.
      const bmp = /\.bmp$/i.test(f.path);
      if (bmp) out.push(f);
      try {
        out.push({ path: f.path + '.rgba', bytes: await decoded(f.bytes) });
      } catch (e) {
        if (!bmp) message(`${f.path}: the browser cannot decode it`);
      }
    }
    return out;
  }
  // An id for the movie's memory file: its name and the size of its files.
  function movieId(name, files) {
    let h = 2166136261;
    for (const f of files) {
      const s = f.path + ':' + f.bytes.length;
      for (let i = 0; i < s.length; ++i) h = Math.imul(h ^ s.charCodeAt(i), 16777619) >>> 0;
    }
    return 'play-' + name.replace(/[^A-Za-z0-9_-]/g, '_').slice(0, 40) + '-' + h.toString(16);
  }
  // extra: test mode's settings for start(); the run.
  async function play(name, files, extra = {}) {
    if (!files.length) { message('nothing to play'); return null; }
    const id = movieId(name, files);
    return start({ id, files: await withDecodedPictures(files), ...extra });
  }

  async function readEntry(entry, prefix, out) {
    if (entry.isFile) {
      const file = await new Promise((res, rej) => entry.file(res, rej));
      out.push({ path: prefix + entry.name, bytes: new Uint8Array(await file.arrayBuffer()) });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((res, rej) => reader.readEntries(res, rej));
        if (!batch.length) break;
        for (const e of batch) await readEntry(e, prefix + entry.name + '/', out);
      }
    }
  }
  // A single folder given: its contents are what plays.
  function unwrapped(files) {
    const tops = new Set(files.map((f) => f.path.split('/')[0]));
    if (tops.size === 1 && files.every((f) => f.path.includes('/'))) {
      const top = [...tops][0];
      return { name: top, files: files.map((f) => ({ path: f.path.slice(top.length + 1), bytes: f.bytes })) };
    }
    return { name: files.length === 1 ? files[0].path : 'files', files };
  }

  let dragDepth = 0;
  document.addEventListener('dragenter', (e) => { e.preventDefault(); ++dragDepth; $('drop').hidden = false; });
  document.addEventListener('dragleave', () => { if (--dragDepth <= 0) { dragDepth = 0; $('drop').hidden = true; } });
  document.addEventListener('dragover', (e) => e.preventDefault());
  document.addEventListener('drop', async (e) => {
    e.preventDefault();
    dragDepth = 0;
    $('drop').hidden = true;
    wakeAudio();
    const files = [];
    const entries = [...e.dataTransfer.items].map((i) => i.webkitGetAsEntry && i.webkitGetAsEntry()).filter(Boolean);
    for (const entry of entries) await readEntry(entry, '', files);
    const u = unwrapped(files);
    await play(u.name, u.files);
  });
  async function picked(input) {
    wakeAudio();
    const files = [];
    for (const f of input.files)
      files.push({ path: f.webkitRelativePath || f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
    input.value = '';
    const u = unwrapped(files);
    await play(u.name, u.files);
  }
  $('pick-folder').addEventListener('change', (e) => picked(e.target));
  $('pick-files').addEventListener('change', (e) => picked(e.target));
  $('demo').addEventListener('click', () => { wakeAudio(); start({ id: 'demo' }); });
  $('snapshot').addEventListener('click', snapshot);
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('close').addEventListener('click', () => send(2));
  $('help-button').addEventListener('click', () => { $('help').hidden = !$('help').hidden; });
  $('tint').addEventListener('change', (e) => {
    palette = PALETTES[e.target.value] || PALETTES.grey;
    if (lastPanel) draw(lastPanel);
  });
  document.addEventListener('click', wakeAudio);
  // Leaving the page: the program is asked to close, so that it writes
  // its memory file while the page still can keep it.
  window.addEventListener('pagehide', () => send(2));

  // A published movie: manifest.json beside the page lists its files.
  // extra: test mode's settings for start().
  async function published(extra = {}) {
    let manifest;
    try {
      const response = await fetch('manifest.json', { cache: 'no-cache' });
      if (!response.ok) return false;
      manifest = await response.json();
    } catch (e) {
      return false;
    }
    const files = [];
    for (const path of manifest.files) {
      const response = await fetch('movie/' + path.split('/').map(encodeURIComponent).join('/'));
      if (!response.ok) { message(`movie/${path}: not found on the server`); return true; }
      files.push({ path, bytes: new Uint8Array(await response.arrayBuffer()) });
    }
    const id = 'site-' + String(manifest.id || manifest.name).replace(/[^A-Za-z0-9_-]/g, '_');
    const r = await start({ id, files: await withDecodedPictures(files), ...extra });
    document.title = 'VISTRELL - ' + manifest.name;
    return r;
  }

  fitPanel();
  window.vistrell = { start, stop, play, published, current: () => run, fitPanel };
  if (!testMode) {
    published().then((was) => { if (!was) start({ id: 'demo' }); });
  }
})();
