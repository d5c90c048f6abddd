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
  let dir, prog, quiet, winter, truth;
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
    if (winter) await winter.stop();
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

  it("names low winter stores, by the common weight without stores or each hive's own", async () => {
    // To 10 February 2023: hive 2 on low stores (about 1.5 kg left), the others with 9 to 16 kg.
    const record = path.join(dir, 'winter.korzuv'),
      truthFile = path.join(dir, 'winter.json');
    H.generate(record, ['--hives', '4', '--years', '0.95', '--start', '2022-03-01', '--seed', '3', '--low-stores', '2', '--truth', truthFile]);
    truth = JSON.parse(fs.readFileSync(truthFile, 'utf8'));
    fs.mkdirSync(path.join(dir, 'winter'));
    winter = await H.startProgram(record, path.join(dir, 'winter'));
    const { b } = await open(winter.url);
    const page = b.page;
    const stores = async () => (await lines(page)).filter((l) => l.kind === 'stores').map((l) => l.hive);
    try {
      assert.deepEqual(await stores(), ['2'], 'by the common 22 kg');
      assert.match(
        (await lines(page))[0].text,
        /^Úl 211\. 2\.Málo zimních zásob: zbývá asi [0-2],\d\d kg, k 1\. 4\. \d,\d\d kg \(spotřeba 0,\d\d kg za den\)$/
      );
      await page.click('#settings-toggle');
      // Hive 2 said to weigh 15 kg without stores: it has some 7 kg, enough.
      const empty = (id) => `#set-empties input[data-id="${id}"]`;
      assert.deepEqual([await page.inputValue(empty('2')), await page.getAttribute(empty('2'), 'placeholder')], ['', '22']);
      await page.fill(empty('2'), '15');
      await page.press(empty('2'), 'Tab');
      await page.waitForFunction(() => !document.querySelector('#attention-list li[data-kind="stores"]'));
      assert.equal(await page.evaluate(() => document.activeElement.dataset.id), '3', 'the focus goes on to the next hive');
      // Each hive's own weight from the simulation: only hive 2 is short.
      for (const hive of truth.hives) {
        await page.fill(empty(String(hive.id)), hive.end.base.toFixed(1));
        await page.press(empty(String(hive.id)), 'Enter');
      }
      await page.waitForSelector('#attention-list li[data-kind="stores"]');
      await ready(page);
      assert.deepEqual(await stores(), ['2']);
      const said = await page.textContent('#attention-list li[data-kind="stores"]');
      const kg = parseFloat(said.match(/zbývá asi (\d+,\d+)/)[1].replace(',', '.'));
      assert.ok(Math.abs(kg - truth.hives[1].end.stores) < 0.5, `${said} against ${truth.hives[1].end.stores} kg simulated`);
      // The common weight changes the placeholder, not the hives' own weights.
      await page.fill('#set-att-empty', '30');
      await page.press('#set-att-empty', 'Enter');
      assert.equal(await page.getAttribute(empty('1'), 'placeholder'), '30');
      assert.equal(await page.inputValue(empty('1')), truth.hives[0].end.base.toFixed(1));
      await page.screenshot({ path: H.screenshotPath('attention-stores.png') });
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
