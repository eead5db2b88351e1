// The web build end to end in headless Chromium, against the real game server serving it:
//   node play.js SERVER_BINARY WEB_DIR OUT_DIR
// A fresh server (its own SQLite file) serves WEB_DIR with --web; a fresh browser profile opens
// the page, gives consent by a touch, and the game registers (the server then holds one
// player). Home is reached (the sign-in dialog a first launch opens is closed), the level map
// opened, level 1 chosen (the tools offer taken through its video) and won by two touches; the
// server records the level. A reload keeps the consent and the account (the user data folder
// lives in IndexedDB): home again, no new player. Screenshots of home and the won table land in
// OUT_DIR. Exits non-zero, saying where, on the first thing that does not hold.
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { launchBrowser, startServer, sleep, touch, waitFor } = require('./harness');

const [serverBin, webDir, outDir] = process.argv.slice(2);
if (!serverBin || !webDir || !outDir) {
  console.error('usage: node play.js SERVER_BINARY WEB_DIR OUT_DIR');
  process.exit(2);
}

// Where the game's buttons are on a 540 x 960 page (the game's own portrait size).
const AT = {
  consentAgree: [365, 580],
  signInClose: [492, 77],
  endgames: [380, 557],
  continueLevels: [270, 755],
  levelOne: [270, 800],
  toolsVideo: [270, 545],
  videoClose: [50, 55],
  toolsClaimed: [270, 530],
  // Level 1's mate in one: the chariot beside the river ("4 5") to the general's file ("3 5").
  chariot: [270, 512],
  mate: [326, 512],
};

// The waits between touches, for the scene's own animations, stretched on a slow machine: the
// screens give no sign to wait for (XQ_WEB_SLACK, 2 by default, multiplies them).
const SLACK = Number(process.env.XQ_WEB_SLACK || 2);
const pause = (ms) => sleep(ms * SLACK);

function query(db, sql) {
  return execFileSync('sqlite3', [db, sql], { encoding: 'utf8' }).trim();
}

async function main() {
  fs.mkdirSync(outDir, { recursive: true });
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'xq-web-play-'));
  const db = path.join(work, 'server.sqlite');
  const server = await startServer(serverBin, db, webDir);
  let browser;
  const step = (what) => console.log(`play: ${what}`);
  try {
    const profile = path.join(work, 'profile');
    let page;
    ({ browser, page } = await launchBrowser(profile));
    step(`page ${server.url}`);
    await page.goto(server.url, { waitUntil: 'load' });
    await waitFor(page, 'the first frame', () => page.firstFrame, 20000);
    await pause(1500);  // the consent dialog comes after half a second, then slides in
    await page.screenshot({ path: path.join(outDir, 'consent.png') });
    await touch(page, AT.consentAgree);
    await waitFor(page, 'one registered player',
      () => query(db, 'SELECT count(*) FROM players') === '1', 15000);
    await waitFor(page, 'home ("open_app" reported)',
      () => query(db, "SELECT count(*) FROM events WHERE name = 'open_app'") === '1', 15000);
    await pause(1500);
    await touch(page, AT.signInClose);
    await pause(1000);
    await page.screenshot({ path: path.join(outDir, 'home.png') });
    step('home');

    await touch(page, AT.endgames);
    await pause(1500);
    await touch(page, AT.continueLevels);
    await pause(2500);
    await touch(page, AT.levelOne);
    await pause(2500);
    await touch(page, AT.toolsVideo);
    await pause(6000);
    await touch(page, AT.videoClose);
    await pause(1500);
    await touch(page, AT.toolsClaimed);
    await pause(3500);
    await page.screenshot({ path: path.join(outDir, 'level1.png') });
    step('level 1');
    await touch(page, AT.chariot);
    await pause(800);
    await touch(page, AT.mate);
    await waitFor(page, 'the level recorded by the server',
      () => query(db, 'SELECT canju FROM players') === '2', 20000);
    await pause(2500);
    await page.screenshot({ path: path.join(outDir, 'won.png') });
    step('level 1 won, the server unlocked level 2');

    // A reload: the same profile, so the same IndexedDB.
    await page.reload({ waitUntil: 'load' });
    await waitFor(page, 'home again after the reload, with no consent asked',
      () => query(db, "SELECT count(*) FROM events WHERE name = 'open_app'") === '2', 20000);
    const players = query(db, 'SELECT count(*) FROM players');
    if (players !== '1') throw new Error(`after the reload the server holds ${players} players`);
    await pause(1500);
    await page.screenshot({ path: path.join(outDir, 'reloaded.png') });
    step('reloaded: consent and account kept');
    if (page.errors.length) throw new Error('page errors: ' + page.errors.join('; '));
    console.log('play: 1 passed, 0 failed');
  } finally {
    if (browser) await browser.close();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(`play: FAILED: ${e.message}`);
  process.exit(1);
});
