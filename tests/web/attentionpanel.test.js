// The card "Co vyžaduje pozornost" in the page: its lines for a record where korzuv-gen
// simulated a silent scale and a robbing, the jump to a finding's hive and days (by the mouse and
// the keyboard), its limits in "Nastavení" (applied at once and remembered), English, and the
// empty state on a quiet record. The real program in Debian's Chromium (playwright-core).
'use strict';
process.env.TZ = 'Europe/Prague'; // days as the page sees them in the browser's zone
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const H = require('./helpers');
const { status, waitDrawn, openPage } = H;

const skip = H.missing();
// Four hives from 1 March to 17 September 2022 (UTC): hive 1's scale silent for the last 30
// hours, robbers taking 4 kg from hive 3 on 8 September; no swarms.
const ARGS = ['--hives', '4', '--years', '0.55', '--start', '2022-03-01', '--seed', '3', '--swarm-rate', '0'];
const local = (y, m, d) => new Date(y, m - 1, d).getTime() / 1000;

describe('what needs attention, on the page', { skip: skip || false }, () => {
  let dir, prog, quiet;
  before(async () => {
    dir = H.tempDir('zv-attention-page-');
    const record = H.generate(path.join(dir, 'cases.korzuv'), [...ARGS, '--silent', '1:30', '--robbing', '3:2022-09-08:4']);
    prog = await H.startProgram(record, dir);
    fs.mkdirSync(path.join(dir, 'quiet'));
    quiet = await H.startProgram(H.generate(path.join(dir, 'quiet.korzuv'), ARGS), path.join(dir, 'quiet'));
  });
  after(async () => {
    if (prog) await prog.stop();
    if (quiet) await quiet.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  async function open(url, options = {}) {
    const b = await H.launch(options);
    const errors = H.watchErrors(b.page);
    await openPage(b, url);
    await waitDrawn(b.page, '1');
    await ready(b.page);
    return { b, errors };
  }
  // Every hive checked, with the list drawn.
  const ready = (page) => page.waitForFunction(() => document.getElementById('attention-card').dataset.ready === '1', null, { timeout: 60000 });
  const lines = (page) =>
    page.$$eval('#attention-list li', (l) => l.map((x) => ({ kind: x.dataset.kind, hive: x.dataset.hive, day: +x.dataset.day, text: x.textContent })));

  it('lists the silent scale and the robbing, and each line shows its hive around its day', async () => {
    const { b, errors } = await open(prog.url);
    const page = b.page;
    try {
      const found = await lines(page);
      assert.deepEqual(
        found.map((l) => [l.kind, l.hive, l.day]),
        [
          ['silent', '1', local(2022, 9, 16)],
          ['loss', '3', local(2022, 9, 8)]
        ]
      );
      assert.match(found[0].text, /^Úl 116\. 9\.Váha neměří: žádné měření 30 h, poslední 16\. 9\. 2022 19:50$/);
      assert.match(found[1].text, /^Úl 38\. 9\.Neobvyklý úbytek: 4,0\d kg za den \(úl obvykle −0,0\d kg, ostatní úly [−+]0,0\d kg\)$/);
      assert.equal(await page.isVisible('#attention-none'), false);
      assert.match(await page.textContent('#attention-scope'), /^posledních 14 dní záznamu, do 18\. 9\. 2022$/);
      await page.screenshot({ path: H.screenshotPath('attention-wide.png') });

      // The robbing: hive 3, from three days before to three days after, the day's loss drawn.
      await page.click('#attention-list li[data-kind="loss"] button');
      await waitDrawn(page, '3');
      const s = await status(page);
      assert.deepEqual([s.mode, s.from, s.to], ['raw', local(2022, 9, 5), local(2022, 9, 12) - 1]);
      assert.deepEqual([await page.inputValue('#range-from'), await page.inputValue('#range-to')], ['2022-09-05', '2022-09-11']);
      assert.equal(await page.getAttribute('.zv-hive[data-id="3"] .zv-hive-link', 'aria-current'), 'true');
      const bar = await page.evaluate(
        (day) => {
          const c = ZV.app.charts().plots.change,
            i = c.data[0].findIndex((x) => x > day && x < day + 86400);
          return c.data[2][i];
        },
        local(2022, 9, 8)
      );
      assert.ok(bar < -3.9 && bar > -4.2, `the daily change bar of 8 September: ${bar} kg`);
      await page.screenshot({ path: H.screenshotPath('attention-jump.png') });
      assert.deepEqual(errors, []);
    } finally {
      await b.close();
    }
  });

  it('is reached with the keyboard, and Enter shows the finding', async () => {
    const { b } = await open(prog.url);
    const page = b.page;
    try {
      await page.click('#device-name');
      let reached = false;
      for (let i = 0; i < 10 && !reached; i++) {
        await page.keyboard.press('Tab');
        reached = await page.evaluate(() => !!document.activeElement.closest('#attention-list li[data-kind="silent"]'));
      }
      assert.ok(reached, 'Tab reaches the first line of the list before the hives');
      assert.match(await page.evaluate(() => document.activeElement.title), /^Ukázat úl Úl 1 kolem 16\. 9\. 2022$/);
      await page.keyboard.press('Tab');
      assert.equal(await page.evaluate(() => document.activeElement.closest('li').dataset.kind), 'loss');
      await page.keyboard.press('Shift+Tab');
      await page.evaluate(() => {
        window.__drawn = null;
      });
      await page.keyboard.press('Enter');
      await waitDrawn(page, '1');
      const s = await status(page);
      // Hive 1's readings end on 16 September: the range stops at its last reading.
      assert.equal(s.from, local(2022, 9, 13));
      assert.ok(s.to <= local(2022, 9, 20) - 1 && s.to >= local(2022, 9, 16), `to ${new Date(s.to * 1000)}`);
    } finally {
      await b.close();
    }
  });

  it('takes its limits from the settings, at once and after a reload, in either unit', async () => {
    const { b } = await open(prog.url);
    const page = b.page;
    try {
      await page.click('#settings-toggle');
      await page.screenshot({ path: H.screenshotPath('attention-settings.png') });
      // A loss must exceed 5 kg: the robbing is no longer named.
      await page.fill('#set-att-loss', '5');
      await page.press('#set-att-loss', 'Enter');
      await page.waitForFunction(() => !document.querySelector('#attention-list li[data-kind="loss"]'));
      // 40 hours of silence are allowed: nothing is left, and the empty state says so.
      await page.fill('#set-att-silent', '40');
      await page.press('#set-att-silent', 'Enter');
      await page.waitForFunction(() => document.querySelectorAll('#attention-list li').length === 0);
      await ready(page);
      assert.equal(await page.isVisible('#attention-none'), true);
      assert.equal(await page.textContent('#attention-none'), 'Nic nevyžaduje pozornost.');

      await page.reload();
      await waitDrawn(page, '1');
      await ready(page);
      assert.deepEqual(await lines(page), []);
      assert.deepEqual([await page.inputValue('#set-att-loss'), await page.inputValue('#set-att-silent')], ['5', '40']);
      // In pounds the limit reads 11.02 lb; 8 lb (3.6 kg) names the robbing again.
      await page.click('#settings-toggle');
      await page.check('input[name="weight-unit"][value="lb"]');
      assert.equal(await page.inputValue('#set-att-loss'), '11.02');
      await page.fill('#set-att-loss', '8');
      await page.press('#set-att-loss', 'Enter');
      await page.waitForSelector('#attention-list li[data-kind="loss"]');
      assert.match(await page.textContent('#attention-list li[data-kind="loss"]'), /8,8\d lb za den/);
      // Only the last 5 days: 8 September is older.
      await page.fill('#set-att-days', '5');
      await page.press('#set-att-days', 'Enter');
      await page.waitForFunction(() => document.querySelectorAll('#attention-list li').length === 0);
      assert.match(await page.textContent('#attention-scope'), /^posledních 5 dní/);
    } finally {
      await b.close();
    }
  });

  it('speaks English, and says so when nothing needs attention', async () => {
    let { b } = await open(prog.url, { locale: 'en-US' });
    try {
      assert.equal(await b.page.textContent('#attention-title'), ' What needs attention');
      assert.match((await lines(b.page))[1].text, /^Úl 38 SepUnusual loss: 4\.0\d kg in a day \(the hive usually −0\.0\d kg, the other hives [−+]0\.0\d kg\)$/);
    } finally {
      await b.close();
    }
    for (const [width, height] of [
      [1400, 900],
      [412, 915]
    ]) {
      ({ b } = await open(quiet.url, { viewport: { width, height } }));
      try {
        assert.deepEqual(await lines(b.page), []);
        assert.equal(await b.page.isVisible('#attention-none'), true);
        await b.page.screenshot({ path: H.screenshotPath(`attention-none-${width}.png`) });
      } finally {
        await b.close();
      }
    }
    ({ b } = await open(prog.url, { viewport: { width: 412, height: 915 } }));
    try {
      // On a phone the card stays inside the window and its lines wrap.
      const box = await b.page.evaluate(() => {
        const r = document.getElementById('attention-card').getBoundingClientRect();
        return { right: r.right, scroll: document.documentElement.scrollWidth };
      });
      assert.ok(box.right <= 412 && box.scroll <= 412, JSON.stringify(box));
      await b.page.screenshot({ path: H.screenshotPath('attention-narrow.png') });
    } finally {
      await b.close();
    }
  });
});

if (skip) console.log(`# browser tests skipped: ${skip}`);
