// Shared by the browser tests and the benchmark: finds the built program and tools, makes
// records, starts Zuvraview headless on a record and drives Debian's Chromium with playwright-core.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn, execFileSync } = require('child_process');

const ROOT = path.resolve(__dirname, '..', '..');
const CHROMIUM = process.env.ZUV_CHROMIUM || '/usr/bin/chromium';
const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync'
];

// The build folder: ZUV_BUILD_DIR (CTest sets it), else the first of build-web, build.
function buildDir() {
  if (process.env.ZUV_BUILD_DIR) return path.resolve(process.env.ZUV_BUILD_DIR);
  for (const d of ['build-web', 'build']) {
    const p = path.join(ROOT, d);
    if (fs.existsSync(path.join(p, 'zuvraview'))) return p;
  }
  return path.join(ROOT, 'build');
}

function tool(name) {
  const b = buildDir();
  for (const p of [path.join(b, 'tools', name), path.join(b, name)]) if (fs.existsSync(p)) return p;
  return null;
}

// Why the browser tests cannot run here, or null when they can.
function missing() {
  const b = buildDir();
  if (!fs.existsSync(path.join(b, 'zuvraview'))) return `the program ${path.join(b, 'zuvraview')} is not built`;
  if (!fs.existsSync(path.join(b, 'web', 'index.htm'))) return `the web folder ${path.join(b, 'web')} is not built`;
  if (!tool('korzuv') || !tool('korzuv-gen')) return 'the korzuv and korzuv-gen tools are not built';
  if (!fs.existsSync(CHROMIUM)) return `${CHROMIUM} is missing (Debian package chromium)`;
  try {
    require.resolve('playwright-core', { paths: [path.join(ROOT, 'web')] });
  } catch (e) {
    return 'playwright-core is not installed in web/node_modules (npm ci in web/)';
  }
  return null;
}

function playwright() {
  return require(require.resolve('playwright-core', { paths: [path.join(ROOT, 'web')] }));
}

function tempDir(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

function generate(file, args) {
  execFileSync(tool('korzuv-gen'), [...args, '-o', file], { stdio: ['ignore', 'ignore', 'inherit'] });
  return file;
}

// What the server answers, straight from the korzuv tool.
function korzuv(...args) {
  return execFileSync(tool('korzuv'), args, { maxBuffer: 1 << 30 }).toString('utf8');
}

// Starts `zuvraview --headless RECORD`; resolves with { url, stop } once it has printed its
// address and said how loading the record ended (a large record is indexed after the server
// starts, and until then the data requests answer that no record is loaded).
function startProgram(record, configDir) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, XDG_CONFIG_HOME: configDir, HOME: configDir };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const proc = spawn(path.join(buildDir(), 'zuvraview'), ['--headless', record], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '',
      err = '',
      done = false;
    const timer = setTimeout(() => {
      proc.kill('SIGTERM');
      reject(new Error('zuvraview printed no address and no load outcome in 20 s: ' + out + err));
    }, 20000);
    const check = () => {
      const m = /http:\/\/localhost:(\d+)/.exec(out);
      if (done || !m || !/\n/.test(err)) return;
      done = true;
      clearTimeout(timer);
      resolve({
        url: `http://localhost:${m[1]}/`,
        proc,
        stop: () =>
          new Promise((finished) => {
            if (proc.exitCode !== null) return finished();
            proc.once('exit', () => finished());
            proc.kill('SIGTERM');
            setTimeout(() => {
              if (proc.exitCode === null) proc.kill('SIGKILL');
            }, 5000);
          })
      });
    };
    proc.stderr.on('data', (d) => {
      err += d;
      check();
    });
    proc.stdout.on('data', (d) => {
      out += d;
      check();
    });
    proc.on('exit', (code) => {
      clearTimeout(timer);
      if (!done) reject(new Error(`zuvraview ended (${code}) before printing its address: ${out}${err}`));
    });
  });
}

// A fresh Chromium profile for each launch; never downloads a browser.
async function launch(options = {}) {
  const { chromium } = playwright();
  const profile = tempDir('zv-chromium-');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: false, // --headless is among the arguments below
    args: CHROMIUM_ARGS,
    viewport: options.viewport || { width: 1400, height: 1000 },
    locale: options.locale || 'cs-CZ',
    timezoneId: options.timezoneId || 'Europe/Prague',
    hasTouch: !!options.hasTouch,
    acceptDownloads: true
  });
  return {
    context,
    page: context.pages()[0] || (await context.newPage()),
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
}

// ---- the page --------------------------------------------------------------------------------
// The status line's data: what the charts show.
async function status(page) {
  return page.evaluate(() => {
    const s = document.getElementById('status');
    return { mode: s.dataset.mode, points: +s.dataset.points, from: +s.dataset.from, to: +s.dataset.to };
  });
}
async function waitDrawn(page, id) {
  await page.waitForFunction((want) => window.__drawn && window.__drawn.hive === want, String(id), { timeout: 60000 });
}
async function clickPreset(page, preset) {
  const before = await status(page);
  await page.click(`button[data-preset="${preset}"]`);
  await page
    .waitForFunction(
      (b) => {
        const s = document.getElementById('status').dataset;
        return +s.from !== b.from || +s.to !== b.to || s.preset === 'same';
      },
      before,
      { timeout: 5000 }
    )
    .catch(() => {});
  return status(page);
}
async function download(page, button) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
  const file = await dl.path();
  return { name: dl.suggestedFilename(), bytes: fs.readFileSync(file) };
}
function watchErrors(page, responses = []) {
  const errors = [];
  page.on('response', (r) => responses.push({ url: r.url(), status: r.status(), type: r.headers()['content-type'] }));
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/555|Failed to load resource/.test(m.text())) errors.push(m.text());
  });
  return errors;
}
async function openPage(b, url) {
  await b.page.addInitScript(() => {
    document.addEventListener('zv-drawn', (e) => {
      window.__drawn = e.detail;
    });
  });
  await b.page.goto(url);
}

const OUTPUT = path.join(__dirname, 'output');
function screenshotPath(name) {
  fs.mkdirSync(OUTPUT, { recursive: true });
  return path.join(OUTPUT, name);
}

module.exports = {
  ROOT,
  CHROMIUM,
  CHROMIUM_ARGS,
  buildDir,
  tool,
  missing,
  generate,
  korzuv,
  startProgram,
  launch,
  tempDir,
  screenshotPath,
  OUTPUT,
  status,
  waitDrawn,
  clickPreset,
  download,
  watchErrors,
  openPage
};
