// The web build's load and play figures, in headless Chromium against the real game server:
//   node bench/web_load.js SERVER_BINARY WEB_DIR        (make bench-web)
// - first load: the bytes on the wire (compressed) for a first visit, and the same for a
//   reload (revalidated copies);
// - first frame: when the game drew its first frame, in ms since the page began to load;
// - frames a second on the table of level 1 while a piece moves (the player's chariot, then the
//   computer's reply) and the longest frame meanwhile;
// - memory: the tab's renderer process (its proportional set size) at home and on the table.
// Figures only, no thresholds: the targets are in the README. The taps are play.js's.
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, startServer, sleep, touch, waitFor } = require('../tests/web/harness');

process.env.XQ_WEB_EXTRA_FLAGS = '--enable-blink-features=ForceEagerMeasureMemory';

const [serverBin, webDir] = process.argv.slice(2);
const query = (db, sql) => execFileSync('sqlite3', [db, sql], { encoding: 'utf8' }).trim();

// The renderer processes of the browser (the page's own, not its helpers): their private
// memory in MB (what the tab alone holds; the libraries it shares with the browser not counted).
function rendererMemoryMB(browserPid) {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    let cmd = '';
    try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
    if (!cmd.includes('--type=renderer') || cmd.includes('--extension-process')) continue;
    if (!cmd.includes(`--user-data-dir=`) ) continue;
    let parent = pid;
    for (let hops = 0; hops < 4 && parent !== String(browserPid) && parent !== '1'; hops++) {
      try { parent = fs.readFileSync(`/proc/${parent}/stat`, 'utf8').split(') ')[1].split(' ')[1]; } catch { break; }
    }
    if (parent !== String(browserPid)) continue;
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    for (const kind of ['Private_Clean', 'Private_Dirty'])
      total += Number(new RegExp(`^${kind}:\\s+(\\d+)`, 'm').exec(rollup)[1]) / 1024;
  }
  return Math.round(total);
}

// What the page itself holds, as the browser counts it (JS, the game's memory, its workers);
// asked of a cross-origin-isolated page only.
async function pageMemoryMB(page) {
  const bytes = await page.evaluate(async () =>
    (await performance.measureUserAgentSpecificMemory()).bytes);
  return Math.round(bytes / 1048576);
}

async function bytesOnTheWire(page, action) {
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await action();
  await sleep(500);
  await cdp.detach();
  return bytes;
}

async function framesWhile(page, ms, action) {
  await page.evaluate((ms) => {
    window.__frames = [];
    const until = performance.now() + ms + 100000;
    function tick(t) { window.__frames.push(t); if (t < until) requestAnimationFrame(tick); }
    requestAnimationFrame(tick);
  }, ms);
  const t0 = await page.evaluate(() => performance.now());
  await action();
  await sleep(ms);
  return page.evaluate((t0) => {
    const f = window.__frames.filter((t) => t >= t0);
    let longest = 0;
    for (let i = 1; i < f.length; i++) longest = Math.max(longest, f[i] - f[i - 1]);
    const span = f[f.length - 1] - f[0];
    return { fps: Math.round(((f.length - 1) / span) * 1000 * 10) / 10, longestMs: Math.round(longest) };
  }, t0);
}

async function main() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'xq-web-bench-'));
  const db = path.join(work, 'server.sqlite');
  const server = await startServer(serverBin, db, webDir);
  const { browser, page } = await launchBrowser(path.join(work, 'profile'));
  const out = {};
  try {
    await page.goto('about:blank');
    await sleep(500);
    out.blankMemoryMB = rendererMemoryMB(browser.process().pid);
    out.firstLoadBytes = await bytesOnTheWire(page, async () => {
      await page.goto(server.url, { waitUntil: 'load' });
      await waitFor(page, 'the first frame', () => page.firstFrame, 20000);
    });
    const line = page.logs.find((l) => l.includes('first frame shown'));
    out.firstFrameMs = Number(/first frame shown (\d+) ms/.exec(line)[1]);
    await sleep(1500);
    await touch(page, [365, 580]);
    await waitFor(page, 'home', () => query(db, "SELECT count(*) FROM events WHERE name = 'open_app'") === '1', 20000);
    await sleep(1500);
    await touch(page, [492, 77]);
    await sleep(1000);
    out.homeMemoryMB = rendererMemoryMB(browser.process().pid);
    out.homePageMB = await pageMemoryMB(page);
    for (const [at, ms] of [[[380, 557], 1500], [[270, 755], 2500], [[270, 800], 2500],
      [[270, 545], 6000], [[50, 55], 1500], [[270, 530], 3500]]) {
      await touch(page, at);
      await sleep(ms);
    }
    // The chariot one square forward: no mate, so the computer replies with a move of its own.
    await touch(page, [270, 512]);
    await sleep(400);
    out.tableMoving = await framesWhile(page, 3000, () => touch(page, [270, 456]));
    out.tableMemoryMB = rendererMemoryMB(browser.process().pid);
    out.tablePageMB = await pageMemoryMB(page);
    out.reloadBytes = await bytesOnTheWire(page, async () => {
      await page.reload({ waitUntil: 'load' });
      await waitFor(page, 'the first frame', () => page.firstFrame, 20000);
    });
    const again = page.logs.filter((l) => l.includes('first frame shown')).pop();
    out.reloadFirstFrameMs = Number(/first frame shown (\d+) ms/.exec(again)[1]);
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`first load        ${(out.firstLoadBytes / 1e6).toFixed(2)} MB on the wire (${(out.firstLoadBytes / 1048576).toFixed(2)} MiB)`);
  console.log(`first frame       ${out.firstFrameMs} ms after the page began to load`);
  console.log(`table, moving     ${out.tableMoving.fps} frames/s, longest frame ${out.tableMoving.longestMs} ms`);
  console.log(`page memory       ${out.homePageMB} MB at home, ${out.tablePageMB} MB on the table (measureUserAgentSpecificMemory)`);
  console.log(`memory            ${out.homeMemoryMB} MB at home, ${out.tableMemoryMB} MB on the table (the tab's private memory; an empty tab ${out.blankMemoryMB} MB)`);
  console.log(`reload            ${(out.reloadBytes / 1e6).toFixed(2)} MB on the wire, first frame ${out.reloadFirstFrameMs} ms`);
}

main().catch((e) => { console.error(`web_load: ${e.message}`); process.exit(1); });
