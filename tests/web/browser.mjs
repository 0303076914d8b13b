// What the browser test and the browser figures share: a server for the build on 127.0.0.1, a
// headless Chromium, and the game's state read through its exported dump.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { execFileSync } from 'node:child_process';

import puppeteer from 'puppeteer-core';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.png': 'image/png' };

// Serves the files of `root` only (no listing, nothing above it) on a free port of 127.0.0.1.
export async function serve(root) {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    let file;
    try {
      file = path.resolve(base, '.' + decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname));
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (!file.startsWith(base + path.sep)) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                           'Cache-Control': 'no-store' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

export async function openBrowser(extra = []) {
  const chromium = process.env.HORDE_CHROMIUM || execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    protocolTimeout: 600000,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--mute-audio',
           '--autoplay-policy=no-user-gesture-required', ...extra],
  });
}

export async function dumpOf(page) {
  const text = await page.evaluate(() => {
    if (!window.Module || !Module.calledRun || !Module._horde_dump) return null;
    const p = Module._horde_dump();
    return p ? Module.UTF8ToString(p) : null;
  });
  return text ? JSON.parse(text) : null;
}

export async function readFile(page, file) {
  return page.evaluate((f) => {
    try { return Module.FS.readFile(f, { encoding: 'utf8' }); } catch { return null; }
  }, file);
}

// Waits until a dump satisfies `ready`, and returns it; gives up after HORDE_TEST_WAIT seconds
// with a message naming what it waited for.
export async function waitDump(page, ready, what) {
  const bound = Date.now() + (Number(process.env.HORDE_TEST_WAIT) || 240) * 1000;
  let last = null;
  for (;;) {
    last = await dumpOf(page);
    try {
      if (last && ready(last)) return last;
    } catch {
      // an object not there yet
    }
    if (Date.now() > bound) {
      throw new Error(`gave up waiting for ${what} (last frame ${last ? last.frame : 'none'}, scene ${last ? last.scene : '-'})`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

export function obj(dump, name) {
  const o = dump.objects.find((x) => x.name === name);
  if (!o) throw new Error(`no object ${name} in the dump`);
  return o;
}

// The centre of a canvas rect in window pixels, as the game places it (the 1920 x 1080
// reference layout scaled to fit, anchored to a corner or the middle).
export function placeRect(rect, size) {
  const s = Math.max(0.05, Math.min(size.x / 1920, size.y / 1080));
  const ax = rect.anchorX ?? 0.5, ay = rect.anchorY ?? 0.5;
  const w = rect.width * s, h = rect.height * s;
  const x = ax * size.x + (rect.x ?? 0) * s - ax * w;
  const y = ay * size.y + (rect.y ?? 0) * s - ay * h;
  return { x: x + w / 2, y: y + h / 2 };
}

// The rect itself (top left and size), in window pixels.
export function placeBox(rect, size) {
  const s = Math.max(0.05, Math.min(size.x / 1920, size.y / 1080));
  const c = placeRect(rect, size);
  return { x: c.x - (rect.width * s) / 2, y: c.y - (rect.height * s) / 2, w: rect.width * s, h: rect.height * s };
}

export async function tapAt(page, x, y) {
  await page.touchscreen.touchStart(x, y);
  await page.touchscreen.touchEnd();
}
