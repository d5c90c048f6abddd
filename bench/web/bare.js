// Debian's Chromium driven through its DevTools pipe with no more than a page needs: navigation,
// the window's size, language and time zone, and scripts run in the page. Playwright enables the
// DevTools network domain in every page and worker it drives, and with it Chromium keeps a copy of
// each answer's body for the DevTools and decodes it as text once the body is in: for a 6.8 MB
// history answer, about 30 ms on the thread that reads the body, before the reader learns that
// the body ended. Both sides of a page's timing would pay it and neither does in a user's browser;
// the timings of the page's own work are made here, without it.
//   const b = await bare.launch({ width, height }); await b.goto(url); await b.until(fn);
//   const value = await b.evaluate(fn, arg); await b.close();
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const H = require('../../tests/web/helpers');

async function launch(viewport) {
  const profile = H.tempDir('zv-chromium-');
  const proc = spawn(
    H.CHROMIUM,
    [...H.CHROMIUM_ARGS, '--remote-debugging-pipe', '--user-data-dir=' + profile, `--window-size=${viewport.width},${viewport.height}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe', 'pipe'] }
  );
  const toBrowser = proc.stdio[3],
    fromBrowser = proc.stdio[4];
  let pending = '',
    last = 0;
  const waiting = new Map();
  fromBrowser.on('data', (data) => {
    pending += data;
    for (let end; (end = pending.indexOf('\0')) >= 0; pending = pending.slice(end + 1)) {
      const m = JSON.parse(pending.slice(0, end));
      const w = waiting.get(m.id);
      if (!w) continue;
      waiting.delete(m.id);
      if (m.error) w.reject(new Error(`${w.method}: ${m.error.message}`));
      else w.resolve(m.result);
    }
  });
  proc.on('exit', () => waiting.forEach((w) => w.reject(new Error('Chromium ended'))));
  const send = (method, params, sessionId) =>
    new Promise((resolve, reject) => {
      const id = ++last;
      waiting.set(id, { resolve, reject, method });
      toBrowser.write(JSON.stringify({ id, method, params: params || {}, sessionId }) + '\0');
    });

  const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const page = (method, params) => send(method, params, sessionId);
  await page('Emulation.setDeviceMetricsOverride', { width: viewport.width, height: viewport.height, deviceScaleFactor: 1, mobile: false });
  await page('Emulation.setLocaleOverride', { locale: 'cs-CZ' });
  await page('Emulation.setTimezoneOverride', { timezoneId: 'Europe/Prague' });

  // fn(arg) run in the page, its promise awaited; its value back (JSON-like values only).
  async function evaluate(fn, arg) {
    const r = await page('Runtime.evaluate', { expression: `(${fn})(${JSON.stringify(arg)})`, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails)
      throw new Error('in the page: ' + (r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
    return r.result.value;
  }
  return {
    evaluate,
    goto: (url) => page('Page.navigate', { url }),
    // Until fn() is true in the page (while it navigates, it may be the old page or none).
    until: async (fn, timeoutMs = 20000) => {
      const end = Date.now() + timeoutMs;
      for (;;) {
        if (await evaluate(fn).catch(() => false)) return;
        if (Date.now() > end) throw new Error('the page never came to ' + fn);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    // Closed through the pipe, so that its other processes are gone too before its profile is
    // removed; closing twice does nothing.
    close: async () => {
      if (proc.exitCode === null && proc.signalCode === null) {
        const ended = new Promise((r) => proc.once('exit', r));
        await send('Browser.close').catch(() => proc.kill('SIGTERM'));
        await ended;
      }
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    }
  };
}

module.exports = { launch };
