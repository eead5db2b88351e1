// What the web build's browser runs share: the game server on a free loopback port serving the
// build, and Debian's Chromium, headless, driven through puppeteer-core.
const { spawn } = require('child_process');
const readline = require('readline');
const puppeteer = require('puppeteer-core');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The real server: prints "listening on HOST:PORT" once it serves.
function startServer(binary, db, webDir) {
  const child = spawn(binary, ['--port', '0', '--db', db, '--web', webDir],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('the server did not start')), 15000);
    child.on('exit', (code) => reject(new Error(`the server exited (${code})`)));
    lines.on('line', (line) => {
      const m = /^listening on (\S+)$/.exec(line);
      if (!m) return;
      clearTimeout(timer);
      resolve({
        url: `http://${m[1]}/`,
        stop: () => new Promise((done) => {
          if (child.exitCode !== null) return done();
          child.removeAllListeners('exit');
          child.on('exit', () => done());
          child.kill('SIGTERM');
        }),
      });
    });
  });
}

// A browser on its own profile, one page 540 x 960 with touch. The page collects its console,
// its errors, and the moment the game logs its first frame.
async function launchBrowser(profile) {
  const args = ['--headless=new', '--no-first-run', '--no-default-browser-check',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--window-size=540,960', '--hide-scrollbars', '--autoplay-policy=no-user-gesture-required',
    // WebGL through the software rasteriser: a headless machine has no GPU.
    '--enable-unsafe-swiftshader', '--use-angle=swiftshader'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  if (process.env.XQ_WEB_EXTRA_FLAGS) args.push(...process.env.XQ_WEB_EXTRA_FLAGS.split(' '));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium', userDataDir: profile, args,
    defaultViewport: { width: 540, height: 960, hasTouch: true, isMobile: false },
  });
  const page = await browser.newPage();
  page.errors = [];
  page.logs = [];
  page.on('console', (m) => {
    const text = m.text();
    page.logs.push(text);
    if (process.env.XQ_WEB_VERBOSE) console.log(`[page] ${text}`);
    if (text.includes('first frame shown')) page.firstFrame = Date.now();
  });
  page.on('pageerror', (e) => page.errors.push(e.message));
  page.on('framenavigated', (f) => { if (f === page.mainFrame()) page.firstFrame = undefined; });
  return { browser, page };
}

// A touch, as a finger gives it: down, a moment, up.
async function touch(page, [x, y]) {
  await page.touchscreen.touchStart(x, y);
  await sleep(60);
  await page.touchscreen.touchEnd();
}

async function waitFor(page, what, pred, ms) {
  const end = Date.now() + ms;
  while (!(await pred())) {
    if (Date.now() > end) {
      const tail = page.logs.slice(-15).join('\n  ');
      throw new Error(`timed out waiting for ${what}; the page's last lines:\n  ${tail}`);
    }
    await sleep(100);
  }
}

module.exports = { launchBrowser, startServer, sleep, touch, waitFor };
