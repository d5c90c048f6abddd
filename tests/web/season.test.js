// Browser tests of the season views: the years side by side, the balance table and its CSV
// against the generator's truth, the detection settings and the per-hive offset (remembered in
// the browser), and the printed report (one A4 page per hive, read back with poppler-utils).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const H = require('./helpers');
const CSV = require('../../web/js/csv.js');
const { waitDrawn, download, watchErrors, openPage } = H;

const havePoppler = ['pdfinfo', 'pdftotext', 'pdftoppm'].every((p) => fs.existsSync('/usr/bin/' + p));
const skip = H.missing() || (havePoppler ? false : 'pdfinfo, pdftotext and pdftoppm are missing (Debian package poppler-utils)');
const czNumber = (s) => +String(s).replace(',', '.');
// A mass as the page shows it ("+1,25 kg", "−0,40 kg") in kilograms.
const kg = (text) => czNumber(text.replace(/^\+/, '').replace('−', '-').split(' ')[0]);

async function showRange(page, from, to) {
  await page.fill('#range-from', from);
  await page.fill('#range-to', to);
  await page.click('#range-form button[type=submit]');
  await page.waitForFunction((f) => document.getElementById('range-from').value === f, from);
}
async function balanceReady(page) {
  await page.waitForFunction(() => document.getElementById('balance-table').dataset.ready === '1', null, { timeout: 60000 });
}
// The balance table as { hive id -> { key -> text } }.
async function balanceTable(page) {
  return page.$$eval('#balance-table tbody tr', (trs) =>
    Object.fromEntries(
      trs.map((tr) => [tr.dataset.id, Object.fromEntries([...tr.querySelectorAll('td[data-key]')].map((td) => [td.dataset.key, td.textContent]))])
    )
  );
}
async function setSetting(page, id, value) {
  await page.fill('#' + id, String(value));
  await page.dispatchEvent('#' + id, 'change');
}
// A setting that changes the hives' analyses: the balance table's mark of being complete is taken
// away first, so that balanceReady waits for the table shown after the change (it is shown again
// after the next frame, while the charts and their counts follow at once).
async function setAnalysisSetting(page, id, value) {
  await page.evaluate(() => delete document.getElementById('balance-table').dataset.ready);
  await setSetting(page, id, value);
}

// The pixels of a PDF page (pdftoppm at 40 dpi; PPM read by hand: a header, then RGB bytes):
// how many are coloured (a blank or grey page has no saturated pixels), and how many of the
// heading's strip (the top tenth) have the given colour.
function pagePixels(pdf, n, color) {
  const ppm = execFileSync('pdftoppm', ['-r', '40', '-f', String(n), '-l', String(n), pdf]);
  const header = ppm.toString('latin1', 0, 20).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  assert.ok(header, 'a PPM picture');
  const width = +header[1],
    height = +header[2],
    rgb = [1, 3, 5].map((i) => parseInt(color.slice(i, i + 2), 16));
  let coloured = 0,
    dot = 0;
  for (let i = header[0].length, p = 0; i + 2 < ppm.length; i += 3, p++) {
    if (Math.max(ppm[i], ppm[i + 1], ppm[i + 2]) - Math.min(ppm[i], ppm[i + 1], ppm[i + 2]) > 80) coloured++;
    if (p < width * Math.floor(height / 10) && rgb.every((c, k) => Math.abs(ppm[i + k] - c) < 40)) dot++;
  }
  return { coloured, dot };
}

describe('the season views on a generated record', { skip: skip || false }, () => {
  let dir, record, truth, prog, b, errors;

  before(async () => {
    dir = H.tempDir('zv-season-');
    record = path.join(dir, 'seasons.korzuv');
    // From June 2022: the April window has no 2022 readings.
    execFileSync(H.tool('korzuv-gen'), [
      '--hives',
      '3',
      '--years',
      '2.5',
      '--start',
      '2022-06-01',
      '--seed',
      '8',
      '--swarm-rate',
      '0.7',
      '-o',
      record,
      '--truth',
      path.join(dir, 'truth.json')
    ]);
    truth = JSON.parse(fs.readFileSync(path.join(dir, 'truth.json'), 'utf8'));
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    errors = watchErrors(b.page);
    await b.page.addInitScript(() => {
      window.print = () => {
        window.__printed = (window.__printed || 0) + 1;
      };
    });
    await openPage(b, prog.url);
    await waitDrawn(b.page, '1');
    await balanceReady(b.page);
  });
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('draws the same window in every year with readings, one line and legend entry per year', async () => {
    const page = b.page;
    await page.check('input[data-series="seasons"]');
    await showRange(page, '2024-04-01', '2024-05-20');
    const legend = () => page.$$eval('#chart-seasons .u-legend .u-series th', (ths) => ths.slice(1).map((t) => t.textContent.trim()));
    await page.waitForFunction(() => document.querySelectorAll('#chart-seasons .u-legend .u-series').length > 1);
    assert.deepEqual(await legend(), ['2024', '2023'], 'no line for 2022, which has no April');
    await page.screenshot({ path: H.screenshotPath('seasons-side-by-side.png'), fullPage: true });
    await showRange(page, '2024-08-01', '2024-08-20');
    await page.waitForFunction(() => document.querySelectorAll('#chart-seasons .u-legend .u-series').length === 4);
    assert.deepEqual(await legend(), ['2024', '2023', '2022']);
    // Each year's line lies on that year's own readings (a window of 20 days draws them all),
    // moved onto this window's dates.
    const drawn = await page.evaluate(() => {
      const u = ZV.app.charts().plots.seasons;
      const i = u.data[0].findIndex((x, k) => u.data[3][k] != null);
      return { x: u.data[0][i], kg: u.data[3][i] };
    });
    const rows = JSON.parse(H.korzuv('history', record, '1')).d;
    const back = new Date(drawn.x * 1000);
    back.setFullYear(2022);
    const at = rows.findIndex((v, k) => k % 4 === 0 && v === back.getTime() / 1000);
    assert.ok(at >= 0, 'a reading of 2022 at the same time of the year');
    assert.equal(drawn.kg, rows[at + 1] / 1000, '2022 drawn with its own reading');
    await page.click('button[data-preset="all"]');
    assert.equal(await page.isVisible('#seasons-note'), true, 'a range over a year says why there is no chart');
    await page.uncheck('input[data-series="seasons"]');
    assert.equal(await page.isVisible('#chart-seasons-box'), false);
  });

  it("shows every hive's season balance, beside the chart and in the table, as the generator simulated it", async () => {
    const page = b.page;
    await page.selectOption('#balance-season', '2023');
    await page.waitForFunction(() => document.getElementById('balance-table').dataset.season === '2023');
    await balanceReady(page);
    const table = await balanceTable(page);
    const aside = () => page.$$eval('#hive-balance dd[data-key]', (dds) => Object.fromEntries(dds.map((d) => [d.dataset.key, d.textContent])));
    const asideTitle = () => page.textContent('#hive-balance h3');
    // Beside the charts: the season of the range shown, whatever season the table shows.
    for (const [from, to, season, title] of [
      ['2023-06-01', '2023-06-30', '2023', '2023/24'],
      ['2024-12-01', '2024-12-31', '2024', '2024/25'],
      ['2024-02-01', '2024-02-20', '2023', '2023/24']
    ]) {
      await showRange(page, from, to);
      await page.waitForFunction((s) => document.getElementById('hive-balance').dataset.season === s, season);
      assert.equal(await asideTitle(), 'Bilance sezóny ' + title, `${from}…${to}`);
      assert.equal(await page.$eval('#balance-table', (n) => n.dataset.season), '2023', 'the table keeps the season chosen for it');
      if (season === '2023') assert.deepEqual(await aside(), table['1'], "the chosen hive's figures beside its charts are its row");
    }
    await page.click('button[data-preset="all"]');
    await page.screenshot({ path: H.screenshotPath('balance-table.png'), fullPage: true });

    const csv = await download(page, '#export-balance');
    assert.match(csv.name, /2023-24\.csv$/);
    const rows = CSV.parse(csv.bytes.toString('utf8'), ';');
    const col = (title) => rows[0].indexOf(title);
    assert.deepEqual(
      rows
        .slice(1)
        .map((r) => r[col('Úl')])
        .sort(),
      ['Úl 1', 'Úl 2', 'Úl 3']
    );
    // Within 0.25 kg a harvest or feeding (see balance.test.js for why).
    for (const hive of truth.hives) {
      const s = hive.seasons.find((x) => x.season === 2023);
      const r = rows.find((x) => x[col('Úl')] === 'Úl ' + hive.id);
      const total = (list) => list.reduce((a, x) => a + x.mass, 0);
      assert.ok(Math.abs(czNumber(r[col('Vytočeno')]) - total(s.harvests)) <= 0.25 * s.harvests.length, `hive ${hive.id} harvests`);
      assert.equal(+r[col('Vytočeno') + 1], s.harvests.length);
      assert.ok(Math.abs(czNumber(r[col('Krmení')]) - total(s.feedings)) <= 0.25 * s.feedings.length, `hive ${hive.id} feedings`);
      assert.equal(+r[col('Rojení')], s.swarms.length, `hive ${hive.id} swarms`);
      assert.equal(r[col('Rojení') + 1], s.swarms.map((x) => x.date).join(' '));
      assert.ok(czNumber(r[col('Zimní spotřeba')]) > 2, `hive ${hive.id} eats in winter`);
    }
    await page.click('#balance-table tr[data-id="2"]');
    await waitDrawn(page, '2');
  });

  it('finds the nectar flows: bands on the weight chart, listed beside it, the hives ranked by them', async () => {
    const page = b.page;
    await page.click('.zv-hive[data-id="1"]');
    await waitDrawn(page, '1');
    await showRange(page, '2023-03-01', '2023-10-31');
    const flows = await page.evaluate(() => ZV.app.lastRender().model.flows.map((f) => ({ t0: f.t0, t1: f.t1, gain: f.gain })));
    assert.ok(flows.length >= 2, 'a season has its flows');
    assert.equal(await page.textContent('#count-flows'), String(flows.length));
    const marks = await page.$$eval('.zv-mark.zv-flow', (ms) => ms.map((m) => m.getAttribute('aria-label')));
    assert.equal(marks.length, flows.length);
    marks.forEach((m) => assert.match(m, /^Snůška \d+\. \d+\. – \d+\. \d+\.: \+\d+,\d\d kg, nejlepší den \+\d+,\d\d kg \(\d+\. \d+\.\)$/));
    // The band under the curve: light green pixels low in the plot within each flow, none in
    // the winter days outside them.
    const green = (t) =>
      page.evaluate((t) => {
        const u = ZV.app.charts().plots.weight,
          ctx = u.ctx,
          x = Math.round(u.valToPos(t, 'x', true));
        let n = 0;
        for (let y = u.bbox.top + 2; y < u.bbox.top + u.bbox.height - 2; y += 4) {
          // The canvas is transparent but for what is drawn: the band is its colour at 13 %.
          const [r, g, bl, a] = ctx.getImageData(x, y, 1, 1).data;
          if (a > 20 && a < 60 && Math.abs(r - 30) < 25 && Math.abs(g - 123) < 25 && Math.abs(bl - 68) < 25) n++;
        }
        return n;
      }, t);
    // (Probed at a few times of each flow: an intervention's band may lie over one of them.)
    for (const f of flows) {
      const counts = [];
      for (const q of [0.2, 0.4, 0.6, 0.8]) counts.push(await green(f.t0 + q * (f.t1 - f.t0)));
      assert.ok(Math.max(...counts) > 20, `a band across the flow ${counts}`);
    }
    assert.equal(await green(new Date(2023, 9, 25).getTime() / 1000), 0, 'no band in late October');
    await page.screenshot({ path: H.screenshotPath('flows-chart.png'), fullPage: false });
    await page.uncheck('input[data-series="flows"]');
    assert.equal(await green((flows[0].t0 + flows[0].t1) / 2), 0, 'switched off');
    assert.equal(await page.$$eval('.zv-mark.zv-flow', (ms) => ms.length), 0);
    await page.check('input[data-series="flows"]');
    // Beside the charts, each flow of the season on its own line.
    const lines = await page.$$eval('#hive-balance .zv-figure-list li', (lis) => lis.map((l) => l.textContent));
    const seasonFlows = await page.evaluate(() => ZV.app.cache.entry('1').balances[2023].flows.items.length);
    assert.equal(lines.length, seasonFlows);

    // The table ranked by the season's flows, then by the gain over one flow of hive 1.
    await page.selectOption('#balance-season', '2023');
    await balanceReady(page);
    const ranking = () =>
      page.$$eval('#balance-table tbody tr', (trs) =>
        trs.map((tr) => ({
          id: tr.dataset.id,
          rank: tr.querySelector('.zv-rank').textContent,
          flows: tr.querySelector('[data-key="flows"]').textContent,
          by: (tr.querySelector('[data-key="rank"]') || {}).textContent
        }))
      );
    let table = await ranking();
    assert.deepEqual(
      table.map((r) => r.rank),
      ['1.', '2.', '3.']
    );
    table.slice(1).forEach((r, i) => assert.ok(kg(r.flows) <= kg(table[i].flows), 'largest season flow gain first'));
    const options = await page.$$eval('#balance-rank option', (os) => os.map((o) => ({ value: o.value, text: o.textContent })));
    assert.equal(options.length, 1 + seasonFlows);
    assert.match(options[1].text, /^snůšky \d+\. \d+\. – \d+\. \d+\. \(Úl 1\)$/);
    // The largest flow of hive 1.
    const big = await page.evaluate(() => {
      const f = ZV.app.cache
        .entry('1')
        .balances[2023].flows.items.slice()
        .sort((a, b) => b.gain - a.gain)[0];
      return f.from + '-' + f.to;
    });
    await page.selectOption('#balance-rank', big);
    await page.waitForFunction(() => document.querySelector('#balance-table [data-key="rank"]'));
    table = await ranking();
    table.slice(1).forEach((r, i) => assert.ok(kg(r.by) <= kg(table[i].by), 'largest gain over the flow first'));
    const own = await page.evaluate((v) => ZV.app.cache.entry('1').balances[2023].flows.items.find((f) => f.from + '-' + f.to === v).gain, big);
    const mine = table.find((r) => r.id === '1').by;
    assert.equal(mine, (own / 1000 >= 0 ? '+' : '') + (own / 1000).toFixed(2).replace('.', ',') + ' kg', "hive 1 gained its own flow's gain over it");
    table.filter((r) => r.id !== '1').forEach((r) => assert.ok(kg(r.by) > 0, `hive ${r.id} gained too over a flow of the same weather`));
    await page.screenshot({ path: H.screenshotPath('flows-ranking.png'), fullPage: true });
    const csv = CSV.parse((await download(page, '#export-balance')).bytes.toString('utf8'), ';');
    assert.deepEqual(csv[0].slice(0, 3), ['Pořadí', 'Úl', 'Přírůstek ve snůšce']);
    assert.deepEqual(
      csv.slice(1).map((r) => r[1]),
      table.map((r) => 'Úl ' + r.id),
      "the CSV in the table's order"
    );
    csv.slice(1).forEach((r, i) => assert.ok(Math.abs(czNumber(r[2]) - kg(table[i].by)) <= 0.005, `${r[2]} kg in the CSV, ${table[i].by} in the table`));

    // The limits in "Nastavení": no flow of 50 kg; the default again finds them all.
    await page.click('#settings-toggle');
    assert.deepEqual([await page.inputValue('#set-flow-day'), await page.inputValue('#set-flow-min')], ['0.3', '2']);
    await setSetting(page, 'set-flow-min', 50);
    await page.waitForFunction(() => document.getElementById('count-flows').textContent === '0');
    assert.equal(await page.$$eval('#balance-rank option', (os) => os.length), 1, 'no flow to rank by');
    await page.reload();
    await waitDrawn(page, '1');
    assert.equal(await page.evaluate(() => ZV.app.settings.flowMin), 50000, 'remembered');
    await page.click('#settings-toggle');
    await setSetting(page, 'set-flow-min', 2);
    await showRange(page, '2023-03-01', '2023-10-31');
    assert.equal(await page.textContent('#count-flows'), String(flows.length));
    await page.click('#settings-toggle');
    await page.selectOption('#balance-rank', 'season');
  });

  it('compares hives over the range: their gain since its start drawn and ranked, with a CSV', async () => {
    const page = b.page;
    await page.click('.zv-hive[data-id="1"]');
    await waitDrawn(page, '1');
    await showRange(page, '2023-04-01', '2023-06-30');
    // The table follows the range after the drawing.
    const table = async () => {
      await page.waitForFunction(() => document.getElementById('compare-table').dataset.range === ZV.app.state.range.from + '-' + ZV.app.state.range.to);
      return compareRows();
    };
    const compareRows = () =>
      page.$$eval('#compare-table tbody tr', (trs) =>
        trs.map((tr) => ({
          id: tr.dataset.id,
          rank: tr.querySelector('.zv-rank').textContent,
          ...Object.fromEntries([...tr.querySelectorAll('td[data-key]')].map((td) => [td.dataset.key, td.textContent]))
        }))
      );
    assert.deepEqual(
      (await table()).map((r) => r.id),
      ['1'],
      'the chosen hive alone'
    );
    // Its gain is the sum of the daily changes drawn (every day of the range has readings).
    const bars = await page.evaluate(() => ZV.app.lastRender().model.bars);
    const sum = bars.gain.concat(bars.loss).reduce((a, v) => a + (v || 0), 0);
    assert.ok(Math.abs(kg((await table())[0].gain) - sum) <= 0.01, `gain ${(await table())[0].gain}, daily changes ${sum}`);
    for (const id of ['2', '3']) await page.check(`.zv-hive[data-id="${id}"] .zv-compare input`);
    await page.waitForFunction(() => document.querySelectorAll('#compare-table tbody tr').length === 3);
    let rows = await table();
    assert.deepEqual(
      rows.map((r) => r.rank),
      ['1.', '2.', '3.']
    );
    rows.slice(1).forEach((r, i) => assert.ok(kg(r.gain) <= kg(rows[i].gain), 'the largest gain first'));
    rows.forEach((r) => assert.match(r.weight, /^\d+,\d\d kg \(30\. 6\.\)$/));

    // Drawn as the gain since the range's start: each line ends at its hive's gain in the table.
    await page.check('input[data-series="relative"]');
    await page.waitForFunction(() => ZV.app.charts().plots.weight.axes[1].label.startsWith('Přírůstek'));
    const ends = await page.evaluate(() =>
      ZV.app
        .charts()
        .plots.weight.data.slice(1)
        .map((v) => v.filter((x) => x != null).pop())
    );
    const names = await page.evaluate(() =>
      ZV.app
        .charts()
        .plots.weight.series.slice(1)
        .map((s) => s.label)
    );
    assert.deepEqual(names, ['Úl 1', 'Úl 2', 'Úl 3'], 'no min-max band');
    ends.forEach((v, i) => assert.ok(Math.abs(v - kg(rows.find((r) => r.id === String(i + 1)).gain)) <= 0.006, `hive ${i + 1}: line ends at ${v}`));
    await page.screenshot({ path: H.screenshotPath('compare-gain.png'), fullPage: true });
    // Raw readings over a short range: every line starts at 0.
    await showRange(page, '2023-05-10', '2023-05-20');
    const starts = await page.evaluate(() =>
      ZV.app
        .charts()
        .plots.weight.data.slice(1)
        .map((v) => v.find((x) => x != null))
    );
    assert.deepEqual(starts, [0, 0, 0]);
    rows = await table();
    const csv = await download(page, '#export-compare');
    assert.match(csv.name, /^zuvraview-porovnani-2023-05-10-2023-05-20\.csv$/);
    const lines = CSV.parse(csv.bytes.toString('utf8'), ';');
    assert.deepEqual(lines[0], ['Pořadí', 'Úl', 'Přírůstek', 'Hmotnost', 'Datum', 'Nejlepší den', 'Datum', 'Úbytky', 'Rojení', 'Data']);
    assert.deepEqual(
      lines.slice(1).map((r) => r[1]),
      rows.map((r) => 'Úl ' + r.id),
      "in the table's order"
    );
    lines.slice(1).forEach((r, i) => {
      assert.ok(Math.abs(czNumber(r[2]) - kg(rows[i].gain)) <= 0.005 && Math.abs(czNumber(r[7]) - kg(rows[i].losses)) <= 0.005, r.join(';'));
      assert.equal(r[4], '2023-05-20');
    });
    await page.uncheck('input[data-series="relative"]');
    for (const id of ['2', '3']) await page.uncheck(`.zv-hive[data-id="${id}"] .zv-compare input`);
    await page.waitForFunction(() => document.querySelectorAll('#compare-table tbody tr').length === 1);
  });

  it('applies the detection rules and the offset at once, and remembers them', async () => {
    const page = b.page;
    await page.click('.zv-hive[data-id="1"]');
    await waitDrawn(page, '1');
    await page.selectOption('#balance-season', '2023');
    await balanceReady(page);
    const before = await balanceTable(page);
    const interventions = +(await page.textContent('#count-interventions'));
    const latest2 = await page.textContent('.zv-hive[data-id="2"] .zv-latest');
    await page.click('#settings-toggle');
    // A 6 kg limit: the inspections, feedings and harvest returns are natural now.
    await setAnalysisSetting(page, 'set-intervention', 6);
    await page.waitForFunction((n) => +document.getElementById('count-interventions').textContent < n, interventions);
    await balanceReady(page);
    assert.notDeepEqual((await balanceTable(page))['1'], before['1']);
    // Swarms only above 4 kg: none.
    await setAnalysisSetting(page, 'set-swarm', 4);
    await page.waitForFunction(() => document.getElementById('count-swarms').textContent === '0');
    await balanceReady(page);
    for (const row of Object.values(await balanceTable(page))) assert.equal(row.swarms, '0');
    // 2.5 kg more on hive 1's scale: its weights move, its balance does not, hive 2 stays.
    await setSetting(page, 'set-intervention', 0.2);
    await setSetting(page, 'set-swarm', 1);
    const latest1 = czNumber((await page.textContent('.zv-hive[data-id="1"] .zv-latest')).replace(' kg', ''));
    await setAnalysisSetting(page, 'set-offsets input[data-id="1"]', 2.5);
    await page.waitForFunction(
      (w) => document.querySelector('.zv-hive[data-id="1"] .zv-latest').textContent !== w,
      latest1.toFixed(2).replace('.', ',') + ' kg'
    );
    const moved = czNumber((await page.textContent('.zv-hive[data-id="1"] .zv-latest')).replace(' kg', ''));
    assert.ok(Math.abs(moved - latest1 - 2.5) < 0.006, `${moved} = ${latest1} + 2.5`);
    assert.equal(await page.textContent('.zv-hive[data-id="2"] .zv-latest'), latest2);
    await balanceReady(page);
    assert.deepEqual((await balanceTable(page))['1'], before['1'], 'an offset moves no balance figure');

    // A new page keeps the settings.
    await page.reload();
    await waitDrawn(page, '1');
    await page.click('#settings-toggle');
    assert.equal(await page.inputValue('#set-intervention'), '0.2');
    assert.equal(await page.inputValue('#set-swarm'), '1');
    assert.equal(await page.inputValue('#set-offsets input[data-id="1"]'), '2.5');
    assert.equal(czNumber((await page.textContent('.zv-hive[data-id="1"] .zv-latest')).replace(' kg', '')), moved);
    await setSetting(page, 'set-intervention-per', 10);
    await page.reload();
    await waitDrawn(page, '1');
    await page.click('#settings-toggle');
    assert.equal(await page.inputValue('#set-intervention-per'), '10');
    await setSetting(page, 'set-offsets input[data-id="1"]', 0);
    await setSetting(page, 'set-intervention-per', 5);
    await page.click('#settings-toggle');
  });

  it('prints one A4 page per hive with its charts, balance and events, and none of the controls', async () => {
    const page = b.page;
    await page.click('button[data-preset="p30"]');
    await page.click('#print-report');
    await page.waitForFunction(() => window.__printed === 1 && document.getElementById('report').dataset.pages, null, { timeout: 60000 });
    assert.equal(await page.$eval('#report', (n) => n.dataset.pages), '3');
    const pdf = path.join(dir, 'report.pdf');
    await page.pdf({ path: pdf, format: 'A4', printBackground: true });
    const info = execFileSync('pdfinfo', [pdf]).toString();
    assert.match(info, /^Pages:\s+3$/m);
    assert.match(info, /^Page size:.*\(A4\)$/m);
    for (let n = 1; n <= 3; n++) {
      const text = execFileSync('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-']).toString();
      assert.match(text, new RegExp(`Úl ${n}\\s`), `page ${n} is hive ${n}'s`);
      assert.match(
        text,
        /Hmotnost \[kg\][\s\S]*Denní změna[\s\S]*Teplota \[°C\], Vlhkost \[%\][\s\S]*Bilance sezóny \d{4}\/\d\d[\s\S]*Jarní přírůstek[\s\S]*Snůšky[\s\S]*Události v rozsahu/,
        `page ${n}`
      );
      assert.doesNotMatch(text, /Nastavení|Porovnat|Zobrazit|Zrušit přiblížení/, `page ${n} has no controls`);
    }
    // The pages as pictures: the charts are drawn in colour (a blank or grey page has no
    // saturated pixels). PPM is read by hand: a header, then RGB bytes.
    const colors = await page.evaluate(() => ZV.app.state.hives.map((h) => h.color));
    for (let n = 1; n <= 3; n++) {
      const { coloured, dot } = pagePixels(pdf, n, colors[n - 1]);
      assert.ok(coloured > 300, `page ${n}: ${coloured} coloured pixels`);
      assert.ok(dot > 3, `page ${n}: the hive's colour dot beside its name (${dot} pixels)`);
    }
    execFileSync('pdftoppm', ['-r', '70', '-png', pdf, H.screenshotPath('report-page')]);
    assert.deepEqual(errors, []);
  });

  it('prints the chosen hive with a note when printing is started by the browser, not the button', async () => {
    const page = b.page;
    await page.click('.zv-hive[data-id="2"]');
    await waitDrawn(page, '2');
    const pdf = path.join(dir, 'browser-print.pdf');
    // Backgrounds off, as the browser's print dialog has them by default.
    await page.pdf({ path: pdf, format: 'A4', printBackground: false });
    assert.match(execFileSync('pdfinfo', [pdf]).toString(), /^Pages:\s+1$/m);
    const text = execFileSync('pdftotext', ['-layout', pdf, '-']).toString();
    assert.match(text, /Vytištěn jen vybraný úl\. Zprávu všech úlů vytiskne tlačítko Zpráva\.[\s\S]*Úl 2\s[\s\S]*Hmotnost \[kg\][\s\S]*Teplota/);
    const color = await page.evaluate(() => ZV.app.state.hives[1].color);
    const { coloured, dot } = pagePixels(pdf, 1, color);
    assert.ok(coloured > 300 && dot > 3, `charts in colour (${coloured}) and the hive's dot (${dot})`);
    execFileSync('pdftoppm', ['-r', '70', '-png', pdf, H.screenshotPath('browser-print')]);
  });

  it('shows every setting in the chosen unit, and the daily-change axis with its ticks in pounds', async () => {
    const page = b.page;
    await page.emulateMedia({ media: 'screen' });
    await page.click('#settings-toggle');
    // unit, the settings' values and their unit notes, the daily change axis' ticks
    const cases = [
      ['kg', { 'set-intervention': '0.2', 'set-swarm': '1', 'set-bar-scale': '2' }, ['−2', '−1', '0', '1', '2']],
      ['lb', { 'set-intervention': '0.441', 'set-swarm': '2.2', 'set-bar-scale': '4.41' }, ['−4,41', '−2,20', '0,00', '2,20', '4,41']]
    ];
    for (const [unit, values, ticks] of cases) {
      await page.click(`input[name="weight-unit"][value="${unit}"]`);
      for (const [id, v] of Object.entries(values)) assert.equal(await page.inputValue('#' + id), v, `${unit}: ${id}`);
      const notes = await page.$$eval('#settings [data-unit]', (ns) => [...new Set(ns.map((n) => n.textContent))]);
      assert.deepEqual(notes, [`(${unit})`]);
      assert.doesNotMatch(await page.textContent('#settings'), unit === 'kg' ? /\((g|lb)\)/ : /\((g|kg)\)/);
      await page.waitForFunction((n) => ZV.app.charts().plots.change.axes[1]._values.length === n, ticks.length);
      assert.deepEqual(await page.evaluate(() => ZV.app.charts().plots.change.axes[1]._values), ticks, unit);
    }
    // A limit entered in pounds is kept in grams: 2.2 lb is 998 g, shown again as 2.2 lb.
    await setSetting(page, 'set-swarm', 2.2);
    assert.equal(await page.evaluate(() => ZV.app.settings.swarmLimit), 998);
    await setSetting(page, 'set-swarm', 2.2046226);
    await page.click('input[name="weight-unit"][value="kg"]');
    assert.equal(await page.inputValue('#set-swarm'), '1');
    await page.click('#settings-toggle');
  });
});
