// The browser build played in a real browser: Debian's Chromium, headless, driven through
// puppeteer-core as a person would drive it (keys, mouse, touches), with the game's state read
// through its exported dump (the JSON the headless runner writes). Every step waits on that
// state, never on the clock alone, with a generous bound (HORDE_TEST_WAIT seconds, 240).
//
//   node tests/web/browser_test.mjs BUILD_DIR OUT_DIR [--desktop HORDE]
//
// With --desktop (the desktop build's horde), a game the desktop build recorded is also played
// back in the browser build and the two ends compared. Leaves its screenshots in OUT_DIR. Exits 1
// naming the first check that failed.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { execFileSync } from 'node:child_process';

import { decodePng } from './png.mjs';
import { openBrowser, serve, waitDump, dumpOf, obj, tapAt, placeRect, placeBox, readFile } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [build, out, ...rest] = process.argv.slice(2);
const desktop = rest[0] === '--desktop' ? rest[1] : null;
if (!build || !out) {
  console.error('usage: browser_test.mjs BUILD_DIR OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(out, { recursive: true });
const content = path.join(here, '..', '..', 'content', 'scenes');
const sceneFile = (name) => JSON.parse(fs.readFileSync(path.join(content, name), 'utf8'));

function buttonRect(scene, label) {
  let found = null;
  const walk = (o) => {
    if (Array.isArray(o)) o.forEach(walk);
    else if (o && typeof o === 'object') {
      if (o.type === 'Button' && o.label === label) found = o.rect;
      Object.values(o).forEach(walk);
    }
  };
  walk(scene);
  assert.ok(found, `no button '${label}' in the scene file`);
  return found;
}

// Seconds W was held in the recorded frames, as the desktop's window test counts them.
function heldSeconds(replay, key) {
  let held = false, seconds = 0;
  for (const frame of replay.slice(1)) {
    for (const [name, down] of frame.keys || []) if (name === key) held = down;
    if (held) seconds += Math.fround(frame.dt);
  }
  return seconds;
}

// The main menu's buttons as a person sees them: dark panels, one above the other in the
// middle of the picture, each with light letters on it.
function menuButtons(png) {
  const luma = (p) => 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  const x0 = Math.round(png.width * 0.47), x1 = Math.round(png.width * 0.53);
  const runs = [];
  let start = -1;
  for (let y = 0; y < png.height; ++y) {
    let dark = 0;
    for (let x = x0; x < x1; ++x) if (luma(png.pixel(x, y)) < 70) ++dark;
    const isDark = dark > (x1 - x0) * 0.4;
    if (isDark && start < 0) start = y;
    if (!isDark && start >= 0) {
      runs.push([start, y]);
      start = -1;
    }
  }
  const tall = runs.filter(([a, b]) => b - a >= png.height * 0.03);
  return tall.map(([a, b]) => {
    let bright = 0;
    for (let y = a; y < b; ++y)
      for (let x = Math.round(png.width * 0.42); x < Math.round(png.width * 0.58); ++x)
        if (luma(png.pixel(x, y)) > 170) ++bright;
    return { top: a, bottom: b, lettered: bright > 20 };
  });
}

// A touch-layout button as a person sees it: its dark panel, with its light label inside.
function drawnButton(png, box) {
  const luma = (p) => 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  let dark = 0, bright = 0, all = 0;
  for (let y = Math.round(box.y + box.h * 0.1); y < box.y + box.h * 0.9; ++y)
    for (let x = Math.round(box.x + box.w * 0.1); x < box.x + box.w * 0.9; ++x) {
      const l = luma(png.pixel(x, y));
      ++all;
      if (l < 70) ++dark;
      if (l > 170) ++bright;
    }
  return dark > all * 0.5 && bright > 10;
}

const settingsFile = '/persist/config/horde/settings.json';
async function settingsOf(page) {
  const text = await readFile(page, settingsFile);
  return text ? JSON.parse(text) : null;
}

const checks = [];
async function check(name, body) {
  const t = Date.now();
  await body();
  checks.push(name);
  console.log(`ok - ${name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
}

const server = await serve(build);
const browser = await openBrowser();
let failed = false;
try {
  // ---- a desktop: 1280 x 720, keyboard and mouse
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.evaluateOnNewDocument(() => { window.hordeTest = { arguments: ['--record', '/replay.jsonl'] }; });
  let menuDump;
  await check('the page opens on the main menu, its buttons drawn', async () => {
    await page.goto(`${server.url}/horde.html`);
    menuDump = await waitDump(page, (d) => d.scene === 0 && d.pointerVisible && d.frame >= 3, 'the main menu drawn');
    const file = path.join(out, 'desktop-menu.png');
    await page.screenshot({ path: file });
    const buttons = menuButtons(decodePng(fs.readFileSync(file)));
    assert.equal(buttons.length, 3, `expected three buttons in the picture, saw ${JSON.stringify(buttons)}`);
    for (const b of buttons) assert.ok(b.lettered, `a button without its label at rows ${b.top}-${b.bottom}`);
    // Start in the middle of the window, as its rect says.
    const mid = (buttons[0].top + buttons[0].bottom) / 2;
    assert.ok(Math.abs(mid - 360) < 12, `Start drawn at row ${mid}, not the middle`);
  });

  await check('a click on Start loads the first level and captures the pointer', async () => {
    await page.mouse.move(640, 360);
    const seen = (await dumpOf(page)).frame;
    await waitDump(page, (d) => d.frame > seen + 1, 'a frame with the pointer over Start');
    await page.mouse.down();
    await page.mouse.up();
    await waitDump(page, (d) => d.scene === 1 && !d.pointerVisible, 'the first level with the pointer captured');
    await page.screenshot({ path: path.join(out, 'desktop-level.png') });
  });

  await check('W held walks the player as far as the time it was held', async () => {
    await page.keyboard.down('w');
    await waitDump(page, (d) => obj(d, 'Player').position[2] > -7, 'the player three metres forward');
    await page.keyboard.up('w');
    const replay = await waitReplay(page, (r) => r.some((f) => (f.keys || []).some(([k, down]) => k === 'w' && !down)),
                                    'the recording of W let go');
    const d = await waitDump(page, (d) => d.frame >= replay.length, 'the frames after W');
    const held = heldSeconds(replay, 'w');
    const walked = obj(d, 'Player').position[2] + 10;
    assert.ok(Math.abs(walked - 5 * held) <= 0.05 * 5 * held, `walked ${walked} m in ${held} s of W`);
    assert.ok(Math.abs(obj(d, 'Player').position[0]) < 1e-3, 'walked sideways');
  });

  await check('a mouse move turns the player, the pointer locked to the game', async () => {
    // The game asks for the lock as play starts; the browser grants it at the next key or click.
    assert.equal(await page.evaluate(() => document.pointerLockElement && document.pointerLockElement.id), 'canvas',
                 'the pointer is not locked to the game');
    await page.mouse.move(840, 360, { steps: 4 });
    const d = await waitDump(page, (d) => obj(d, 'Player').forward[0] > 0.3, 'the player turned right');
    const f = obj(d, 'Player').forward;
    const yaw = (Math.atan2(f[0], f[2]) * 180) / Math.PI;
    assert.ok(Math.abs(yaw - 24) < 1, `turned ${yaw} degrees for 200 pixels at 0.12 a pixel`);
  });

  await check('a click fires the rifle', async () => {
    await page.mouse.down();
    await page.mouse.up();
    await waitDump(page, (d) => obj(d, 'KelesKalanMermi').components[0].text === '29', 'the magazine label at 29');
    await page.screenshot({ path: path.join(out, 'desktop-shot.png') });
  });
  await check('settings the game saved are there after a reload', async () => {
    await page.keyboard.press('F11');  // fullscreen: the game saves its settings at once
    const bound = Date.now() + (Number(process.env.HORDE_TEST_WAIT) || 240) * 1000;
    while (!((await settingsOf(page)) || {}).fullscreen) {
      if (Date.now() > bound) throw new Error('gave up waiting for the settings file to say fullscreen');
      await new Promise((r) => setTimeout(r, 100));
    }
    // The page writes the files on to IndexedDB by itself; this waits for it rather than a clock.
    await page.evaluate(() => new Promise((resolve) => Module.FS.syncfs(false, resolve)));
    await page.reload();
    await waitDump(page, (d) => d.scene === 0 && d.frame >= 1, 'the main menu after the reload');
    const kept = await settingsOf(page);
    assert.ok(kept && kept.fullscreen === true, `after the reload the settings are ${JSON.stringify(kept)}`);
  });
  await page.close();

  // ---- a phone: 390 x 844 at 3 pixels a point, touch only
  // Each device in a profile of its own: the desktop's saved settings stay there.
  const phoneContext = await browser.createBrowserContext();
  const phone = await phoneContext.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await check('a phone held upright is told to turn it, and may play on', async () => {
    await phone.goto(`${server.url}/horde.html`);
    await waitDump(phone, (d) => d.scene === 0 && d.frame >= 3, 'the main menu on the phone');
    await phone.screenshot({ path: path.join(out, 'phone-portrait-warning.png') });
    assert.equal(await phone.$eval('#portrait', (e) => getComputedStyle(e).display), 'flex');
    await phone.tap('#portrait-play');
    assert.equal(await phone.$eval('#portrait', (e) => getComputedStyle(e).display), 'none');
  });

  const size = { x: 390 * 3, y: 844 * 3 };
  await check('a tap on Start loads the first level with the touch layout', async () => {
    const start = placeRect(buttonRect(sceneFile('menu.json'), 'Start'), size);
    await tapAt(phone, start.x / 3, start.y / 3);
    const layout = (d) => obj(d, 'TouchControls').components.find((c) => c.type === 'Canvas').enabled;
    await waitDump(phone, (d) => d.scene === 1 && layout(d), 'the first level with the touch layout');
    await phone.screenshot({ path: path.join(out, 'phone-level.png') });
  });

  await check('two fingers walk and fire at once', async () => {
    const touch = sceneFile('touch_controls.json');
    const walk = placeRect(buttonRect(touch, 'W'), size);
    const fire = placeRect(buttonRect(touch, 'FIRE'), size);
    const cdp = await phone.createCDPSession();
    const points = [{ x: walk.x / 3, y: walk.y / 3, id: 1 }, { x: fire.x / 3, y: fire.y / 3, id: 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
    const both = await waitDump(phone, (d) => obj(d, 'Player').position[2] > -9 &&
                                obj(d, 'KelesKalanMermi').components[0].text === '29', 'walking and a shot, together');
    const controls = obj(both, 'TouchControls').behaviours.find((b) => b.class === 'controllerQor').fields;
    assert.equal(controls.isForward, true, 'the walking finger was let go before the shot');
    await phone.screenshot({ path: path.join(out, 'phone-walk-fire.png') });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitDump(phone, (d) => !obj(d, 'TouchControls').behaviours.find((b) => b.class === 'controllerQor').fields.isForward,
                   'the walking finger let go');
  });
  await phone.close();

  // ---- the same phone turned sideways: 844 x 390 (19.5:9), no warning, the layout in its corners
  const wideContext = await browser.createBrowserContext();
  const wide = await wideContext.newPage();
  await wide.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  await check('a phone held sideways plays at once with the whole touch layout on screen', async () => {
    await wide.goto(`${server.url}/horde.html`);
    await waitDump(wide, (d) => d.scene === 0 && d.frame >= 3, 'the main menu sideways');
    assert.equal(await wide.$eval('#portrait', (e) => getComputedStyle(e).display), 'none');
    const wideSize = { x: 844 * 3, y: 390 * 3 };
    const start = placeRect(buttonRect(sceneFile('menu.json'), 'Start'), wideSize);
    await tapAt(wide, start.x / 3, start.y / 3);
    const layout = (d) => obj(d, 'TouchControls').components.find((c) => c.type === 'Canvas').enabled;
    const seen = await waitDump(wide, (d) => d.scene === 1 && layout(d), 'the first level with the touch layout');
    await waitDump(wide, (d) => d.frame > seen.frame + 2, 'the layout drawn');
    const file = path.join(out, 'phone-landscape.png');
    await wide.screenshot({ path: file });
    const png = decodePng(fs.readFileSync(file));
    const touch = sceneFile('touch_controls.json');
    for (const label of ['W', 'S', 'A', 'D', 'FIRE', 'AIM', 'R', '1', 'TAB']) {
      const box = placeBox(buttonRect(touch, label), wideSize);
      assert.ok(box.x >= 0 && box.y >= 0 && box.x + box.w <= wideSize.x && box.y + box.h <= wideSize.y,
                `${label} lies off the screen`);
      assert.ok(drawnButton(png, box), `${label} is not drawn where it is pressed`);
    }
  });
  await wide.close();

  async function waitReplay(p, ready, what) {
    const bound = Date.now() + (Number(process.env.HORDE_TEST_WAIT) || 240) * 1000;
    for (;;) {
      const text = await readFile(p, '/replay.jsonl');
      const lines = text ? text.trim().split('\n').map((l) => JSON.parse(l)) : [];
      if (lines.length && ready(lines)) return lines;
      if (Date.now() > bound) throw new Error(`gave up waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }

  if (desktop) {
    await check('a game recorded on the desktop replays in the browser to the same end', async () => {
      // The autopilot plays half a minute of the first level on the desktop build and records it.
      const replay = path.join(out, 'desktop-replay.jsonl'), ends = path.join(out, 'desktop-dump.jsonl');
      for (const f of [replay, ends]) fs.rmSync(f, { force: true });
      execFileSync(desktop, ['run', '--scene', '1', '--frames', '1800', '--autopilot', '--record', replay], { stdio: 'ignore' });
      execFileSync(desktop, ['run', '--replay', replay, '--dump', ends], { stdio: 'ignore' });
      const want = fs.readFileSync(ends, 'utf8').trim().split('\n').map((l) => JSON.parse(l));

      const context = await browser.createBrowserContext();
      const runner = await context.newPage();
      const errors = [];
      runner.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
      await runner.evaluateOnNewDocument((text) => {
        window.hordeTest = { replaceArguments: ['run', '--replay', '/replay.jsonl', '--dump', '/dump.jsonl'],
                             files: { '/replay.jsonl': text } };
      }, fs.readFileSync(replay, 'utf8'));
      await runner.goto(`${server.url}/horde.html`);
      const bound = Date.now() + (Number(process.env.HORDE_TEST_WAIT) || 240) * 1000;
      let text = null;
      while (!(text = await runner.evaluate(() => window.Module && Module.calledRun &&
                                                    (() => { try { return Module.FS.readFile('/dump.jsonl', { encoding: 'utf8' }); } catch { return null; } })()))) {
        if (Date.now() > bound) throw new Error(`gave up waiting for the browser's replay dump (${errors.join('; ')})`);
        await new Promise((r) => setTimeout(r, 100));
      }
      const got = text.trim().split('\n').map((l) => JSON.parse(l));
      await context.close();
      fs.writeFileSync(path.join(out, 'browser-replay-dump.jsonl'), text);
      assert.equal(got.length, want.length, 'a different number of dumps');

      // Everything but the numbers must be the same (scene, labels with score and kills, names,
      // flags); numbers are compared bit for bit and the largest difference reported.
      let largest = 0, where = '', numbers = 0, differ = 0, placed = 0, placedAt = '';
      const walk = (a, b, at) => {
        if (typeof a === 'number' && typeof b === 'number') {
          ++numbers;
          if (a !== b) {
            ++differ;
            if (Math.abs(a - b) > largest) { largest = Math.abs(a - b); where = at; }
            if (/\.position\.\d$/.test(at) && Math.abs(a - b) > placed) { placed = Math.abs(a - b); placedAt = at; }
          }
          return;
        }
        assert.equal(typeof b, typeof a, `${at}: ${JSON.stringify(a)} on the desktop, ${JSON.stringify(b)} in the browser`);
        if (a && typeof a === 'object') {
          assert.deepEqual(Object.keys(b), Object.keys(a), `${at}: different members`);
          for (const k of Object.keys(a)) walk(a[k], b[k], `${at}.${k}`);
        } else {
          assert.equal(b, a, `${at}: ${JSON.stringify(a)} on the desktop, ${JSON.stringify(b)} in the browser`);
        }
      };
      for (let i = 0; i < want.length; ++i) {
        assert.equal(got[i].scene, want[i].scene, `dump ${i}: another scene`);
        walk(want[i], got[i], `dump ${i}`);
      }
      console.log(differ === 0
        ? `    numbers: all ${numbers} match bit for bit`
        : `    numbers: ${differ} of ${numbers} differ, the largest by ${largest} at ${where}; positions by at most ${placed} m (${placedAt})`);
    });
  }
} catch (e) {
  failed = true;
  console.error(`not ok - ${e.message}`);
} finally {
  await browser.close();
  server.close();
}
console.log(failed ? 'browser test FAILED' : `browser test passed: ${checks.length} checks`);
process.exit(failed ? 1 : 0);
