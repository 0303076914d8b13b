// The browser build's figures, in Debian's headless Chromium (not a test: nothing is asserted).
//
//   node bench/web_figures.mjs BUILD_DIR [--seconds S] [--smoke]
//
// Prints one line each:
//   size file=horde.wasm bytes=B gzip=G          (gzip -9), and a total
//   menu_ms run=K ms=T                            page opened to the main menu's first frame
//   fps viewport=WxH@R quality=Q zombies=100 fps=F frames=N seconds=S
// The fps is the game's whole frame (physics, navigation, drawing) at the page's pace, which the
// browser holds to its display rate (60 a second headless). --smoke: one short case of each,
// for the test suite. Needs tests/web/node_modules (npm ci there).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const support = pathToFileURL(path.join(here, '..', 'tests', 'web', 'browser.mjs')).href;
const { openBrowser, serve, waitDump } = await import(support);

const args = process.argv.slice(2);
const build = args[0];
let seconds = 5, smoke = false;
for (let i = 1; i < args.length; ++i) {
  if (args[i] === '--smoke') smoke = true;
  else if (args[i] === '--seconds' && Number(args[i + 1]) > 0 && Number(args[i + 1]) <= 600) seconds = Number(args[++i]);
  else {
    console.error(`web_figures: unknown option '${args[i]}' (--seconds S, --smoke)`);
    process.exit(2);
  }
}
if (!build || !fs.existsSync(path.join(build, 'horde.html'))) {
  console.error('usage: web_figures.mjs BUILD_DIR [--seconds S] [--smoke]  (BUILD_DIR holds horde.html)');
  process.exit(2);
}
if (smoke) seconds = 0.5;

let total = 0, totalGz = 0;
for (const name of ['horde.wasm', 'horde.js', 'horde.data', 'horde.html']) {
  const bytes = fs.readFileSync(path.join(build, name));
  const gz = zlib.gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  totalGz += gz;
  console.log(`size file=${name} bytes=${bytes.length} gzip=${gz}`);
}
console.log(`size file=all bytes=${total} gzip=${totalGz}`);

const server = await serve(build);
const browser = await openBrowser();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let status = 0;
try {
  for (let run = 1; run <= (smoke ? 1 : 3); ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    const t0 = Date.now();
    await page.goto(`${server.url}/horde.html`);
    await waitDump(page, (d) => d.scene === 0 && d.frame >= 1, 'the main menu');
    console.log(`menu_ms run=${run} ms=${Date.now() - t0}`);
    await context.close();
  }
  const viewports = [{ width: 1280, height: 720, deviceScaleFactor: 1 },
                     { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }];
  const qualities = [['Low', 3], ['High', 1]];
  for (const viewport of smoke ? viewports.slice(0, 1) : viewports) {
    for (const [quality, level] of smoke ? qualities.slice(0, 1) : qualities) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(viewport);
      await page.evaluateOnNewDocument(() => { window.hordeTest = { arguments: ['--scene', '1'] }; });
      await page.goto(`${server.url}/horde.html`);
      await waitDump(page, (d) => d.scene === 1 && d.frame >= 3, 'the first level');
      if (!(await page.evaluate((l) => Module._horde_bench_setup(100, l), level))) throw new Error('no walker to copy');
      const warm = await waitDump(page, (d) => d.frame >= 3, 'a frame');
      await waitDump(page, (d) => d.frame >= warm.frame + 10, 'ten frames with the zombies');
      const a = await waitDump(page, () => true, 'a frame');
      const t = Date.now();
      await sleep(seconds * 1000);
      const b = await waitDump(page, () => true, 'a frame');
      const s = (Date.now() - t) / 1000;
      const fps = (b.frame - a.frame) / s;
      console.log(`fps viewport=${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor} quality=${quality} ` +
                  `zombies=100 fps=${fps.toFixed(1)} frames=${b.frame - a.frame} seconds=${s.toFixed(2)}`);
      await context.close();
    }
  }
} catch (e) {
  console.error(`web_figures: ${e.message}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
