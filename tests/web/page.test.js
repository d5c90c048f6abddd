// Browser tests of the page, served by the real program (zuvraview --headless) on generated
// records, in Debian's Chromium driven by playwright-core.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const H = require('./helpers');
const { status, waitDrawn, clickPreset, download, watchErrors, openPage } = H;
const CSV = require('../../web/js/csv.js');

const skip = H.missing();
const DAY = 86400;
const TZ = 'Europe/Prague';
const dayKeyFormat = new Intl.DateTimeFormat('en-CA', { timeZone: TZ, year: 'numeric', month: '2-digit', day: '2-digit' });
const dayKey = (t) => dayKeyFormat.format(new Date(t * 1000));

// The record as the server sends it, read independently of the page's code.
function readHistory(record, id) {
  const j = JSON.parse(H.korzuv('history', record, String(id)));
  const rows = [];
  for (let i = 0; i + 3 < j.d.length; i += 4) rows.push({ t: j.d[i], w: j.d[i + 1] <= 1e6 ? j.d[i + 1] : null });
  const events = j.c.map((s) => {
    const a = s.indexOf('|'),
      b = s.indexOf('|', a + 1);
    return { t: +s.slice(0, a), kind: s.slice(a + 1, b), text: s.slice(b + 1) };
  });
  return { rows, events };
}
const rawCount = (h, from, to) => h.rows.filter((r) => r.t >= from && r.t <= to && r.w !== null).length;
// Days with a weight whose middle (local noon on the days these records span) is in [from, to].
const clockFormat = new Intl.DateTimeFormat('en-GB', { timeZone: TZ, hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
const clock = (t) => clockFormat.format(new Date(t * 1000));
function dayCount(h, from, to) {
  const lo = dayKey(from),
    hi = dayKey(to),
    days = new Set();
  for (const r of h.rows)
    if (r.w !== null && r.t >= from - DAY && r.t <= to + DAY) {
      const k = dayKey(r.t);
      if (k >= lo && k <= hi) days.add(k);
    }
  if (days.has(lo) && clock(from) > '12:00') days.delete(lo);
  if (days.has(hi) && clock(to) < '12:00') days.delete(hi);
  return days.size;
}
const czKg = (g) => (g / 1000).toFixed(2).replace('.', ',') + ' kg';

describe('the page on a generated record', { skip: skip || false }, () => {
  let dir, record, prog, b, errors, hives, title;
  const responses = [];

  before(async () => {
    dir = H.tempDir('zv-page-');
    record = H.generate(path.join(dir, 'three.korzuv'), ['--hives', '3', '--years', '2', '--seed', '3', '--swarm-rate', '1']);
    hives = JSON.parse(H.korzuv('hives', record));
    title = H.korzuv('title', record).trim();
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    errors = watchErrors(b.page, responses);
    await openPage(b, prog.url);
    await waitDrawn(b.page, hives[0].id);
  });
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('shows the device name and the hive list of the record, with latest weights', async () => {
    const page = b.page;
    assert.equal(await page.title(), title);
    assert.equal((await page.textContent('#device-name')).trim(), title);
    const items = await page.$$eval('.zv-hive', (as) => as.map((a) => ({ id: a.dataset.id, name: a.querySelector('.zv-hive-name').textContent })));
    assert.deepEqual(
      items,
      hives.map((h) => ({ id: String(h.id), name: h.name }))
    );
    // The other hives' figures arrive in the background.
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.zv-latest')).every((n) => /kg/.test(n.textContent)), null, { timeout: 60000 });
    for (const h of hives) {
      const rows = readHistory(record, h.id).rows.filter((r) => r.w !== null);
      const shown = await page.textContent(`.zv-hive[data-id="${h.id}"] .zv-latest`);
      assert.equal(shown, czKg(rows[rows.length - 1].w), `latest weight of ${h.name}`);
    }
    await page.screenshot({ path: H.screenshotPath('main-30-days.png'), fullPage: true });
  });

  it("loads its files through the program's routes and nothing from elsewhere", async () => {
    const origin = new URL(prog.url).origin;
    assert.deepEqual(
      responses.filter((r) => !r.url.startsWith(origin) && !r.url.startsWith('blob:')),
      []
    );
    const got = (p) => responses.find((r) => new URL(r.url).pathname === p);
    for (const [p, type] of [
      ['/images/ajax-loader.gif', 'image/gif'],
      ['/fonts/glyphicons-halflings-regular.woff', 'application/x-font-woff'],
      ['/js/uPlot.iife.min.js', 'text/javascript'],
      ['/css/bootstrap.min.css', 'text/css; charset=UTF-8']
    ]) {
      assert.ok(got(p), `${p} requested`);
      assert.deepEqual([got(p).status, got(p).type], [200, type], p);
    }
    assert.deepEqual(
      responses.filter((r) => r.status !== 200),
      []
    );
    // The icon (the browser may take the tab icon from its own cache): drawn in the bar, and served.
    assert.ok((await b.page.evaluate(() => document.querySelector('.zv-logo').naturalWidth)) > 0);
    const icon = await b.page.evaluate(async () => {
      const r = await fetch('/favicon.ico');
      return [r.status, r.headers.get('content-type'), [...new Uint8Array(await r.arrayBuffer()).slice(0, 4)]];
    });
    assert.deepEqual(icon, [200, 'image/vnd.microsoft.icon', [0, 0, 1, 0]]);
    const faces = await b.page.evaluate(() => [...document.fonts].filter((f) => /Glyphicons/.test(f.family)).map((f) => f.status));
    assert.ok(faces.includes('loaded'), 'the glyphicon font is in use: ' + faces);
  });

  it('draws the right number of points for each range, raw for short and daily for long ones', async () => {
    const page = b.page,
      id = hives[1].id;
    await page.click(`.zv-hive[data-id="${id}"]`);
    await waitDrawn(page, id);
    const h = readHistory(record, id);
    const last = h.rows[h.rows.length - 1].t,
      first = h.rows[0].t;
    let s = await status(page);
    assert.deepEqual(s, { mode: 'raw', points: rawCount(h, last - 30 * DAY, last), from: last - 30 * DAY, to: last });
    for (const [preset, from, mode] of [
      ['p7', last - 7 * DAY, 'raw'],
      ['year', last - 365 * DAY, 'daily'],
      ['all', first, 'daily']
    ]) {
      s = await clickPreset(page, preset);
      assert.equal(s.mode, mode, preset);
      assert.equal(s.from, from, preset);
      assert.equal(s.to, last, preset);
      assert.equal(s.points, mode === 'raw' ? rawCount(h, from, to(s)) : dayCount(h, from, last), preset);
    }
    function to(x) {
      return x.to;
    }
    s = await clickPreset(page, 'season');
    const d = new Date(s.from * 1000);
    assert.equal(
      new Intl.DateTimeFormat('en-CA', { timeZone: TZ, month: '2-digit', day: '2-digit', hour: '2-digit', hourCycle: 'h23' }).format(d),
      '03-01, 00'
    );
    assert.equal(s.points, dayCount(h, s.from, s.to));
    await page.screenshot({ path: H.screenshotPath('season.png'), fullPage: true });
  });

  it('zooms by dragging, resets by double-click, and switches to raw readings when close', async () => {
    const page = b.page;
    const base = await clickPreset(page, 'all');
    const box = await page.locator('#chart-weight .u-over').boundingBox();
    const y = box.y + box.height / 2;
    await page.mouse.move(box.x + box.width * 0.4, y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.41, y, { steps: 4 });
    await page.mouse.up();
    await page.waitForFunction((f) => +document.getElementById('status').dataset.from !== f, base.from);
    const z = await status(page);
    const span = base.to - base.from;
    assert.ok(Math.abs(z.from - (base.from + 0.4 * span)) < 0.005 * span, 'zoom start follows the drag');
    assert.ok(Math.abs(z.to - (base.from + 0.41 * span)) < 0.005 * span, 'zoom end follows the drag');
    assert.equal(z.mode, 'raw');
    assert.equal(await page.isEnabled('#reset-zoom'), true);
    await page.dblclick('#chart-weight .u-over');
    assert.deepEqual(await status(page), base);
    assert.equal(await page.isEnabled('#reset-zoom'), false);
    assert.equal((await clickPreset(page, 'p30')).mode, 'raw');
  });

  it('marks the events, interventions and swarms where the record puts them', async () => {
    const page = b.page;
    // The hive whose record holds a swarm.
    let id = null,
      h = null;
    for (const x of hives) {
      const r = readHistory(record, x.id);
      if (r.events.some((e) => e.kind === 'swarm')) {
        id = x.id;
        h = r;
        break;
      }
    }
    assert.ok(id !== null, 'the generated record has a swarm');
    // Chosen after another hive over the same range: the charts drawn for that one follow this
    // one, marks and all.
    const other = hives.find((x) => x.id !== id).id;
    await page.click(`.zv-hive[data-id="${other}"]`);
    await waitDrawn(page, other);
    await clickPreset(page, 'all');
    await page.click(`.zv-hive[data-id="${id}"]`);
    await waitDrawn(page, id);
    const s = await status(page);
    const marks = await page.$$eval('#chart-weight .zv-mark', (ms) =>
      ms.map((m) => ({
        cls: m.className,
        t0: m.dataset.t0.split(',').map(Number),
        t1: m.dataset.t1.split(',').map(Number),
        x: m.getBoundingClientRect().left + m.getBoundingClientRect().width / 2 - m.parentNode.getBoundingClientRect().left,
        width: m.parentNode.getBoundingClientRect().width
      }))
    );
    const events = marks.filter((m) => /zv-event/.test(m.cls));
    assert.deepEqual(
      events.flatMap((m) => m.t0).sort((a, b) => a - b),
      h.events.map((e) => e.t)
    );
    for (const m of events) {
      const mean = m.t0.reduce((a, b) => a + b, 0) / m.t0.length;
      assert.ok(Math.abs(m.x - ((mean - s.from) / (s.to - s.from)) * m.width) < 2, 'event mark at its time on the axis');
    }
    const spans = (cls) => marks.filter((m) => m.cls.includes(cls)).flatMap((m) => m.t0.map((t, i) => [t, m.t1[i]]));
    const interventions = spans('zv-intervention'),
      swarms = spans('zv-swarm');
    // Harvests and feedings move the scale by kilograms at once: each must be an intervention.
    const work = h.events.filter((e) => e.kind === 'harvest' || e.kind === 'feeding');
    assert.ok(work.length > 0);
    for (const e of work)
      assert.ok(
        interventions.some(([a, z]) => a <= e.t && e.t <= z),
        `intervention at ${e.kind} ${e.t}`
      );
    for (const e of h.events.filter((x) => x.kind === 'swarm'))
      assert.ok(
        swarms.some(([a, z]) => a <= e.t && e.t <= z),
        `swarm at ${e.t}`
      );
    assert.equal(swarms.length, h.events.filter((x) => x.kind === 'swarm').length, 'no swarm where the record has none');

    // Close up on the swarm: its text on hover, and its drop among the daily changes.
    const swarm = h.events.find((e) => e.kind === 'swarm');
    const iso = (t, off) => new Intl.DateTimeFormat('en-CA', { timeZone: TZ }).format(new Date((t + off) * 1000));
    await page.fill('#range-from', iso(swarm.t, -2 * DAY));
    await page.fill('#range-to', iso(swarm.t, 2 * DAY));
    await page.click('#range-form button[type=submit]');
    await page.waitForFunction(() => document.getElementById('status').dataset.mode === 'raw');
    const mark = page.locator('#chart-weight .zv-event.zv-kind-swarm').first();
    await mark.hover();
    await page.waitForSelector('#tip', { state: 'visible' });
    assert.match(await page.textContent('#tip'), new RegExp(swarm.text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    assert.equal(await page.locator('#chart-weight .zv-swarm').count(), 1);
    await page.screenshot({ path: H.screenshotPath('swarm-close-up.png'), fullPage: true });
  });

  it('exports exactly the shown rows as CSV, and the chart as PNG', async () => {
    const page = b.page,
      id = hives[0].id;
    await page.click(`.zv-hive[data-id="${id}"]`);
    await waitDrawn(page, id);
    const h = readHistory(record, id);
    let s = await clickPreset(page, 'p7');
    let csv = await download(page, '#export-csv');
    assert.match(csv.name, /\.csv$/);
    let rows = CSV.parse(csv.bytes.toString('utf8'), ';');
    const want = h.rows.filter((r) => r.t >= s.from && r.t <= s.to);
    assert.deepEqual(
      rows.slice(1).map((r) => +r[1]),
      want.map((r) => r.t)
    );
    assert.deepEqual(
      rows.slice(1).map((r) => r[2]),
      want.map((r) => (r.w === null ? '' : (r.w / 1000).toFixed(3).replace('.', ',')))
    );
    s = await clickPreset(page, 'all');
    csv = await download(page, '#export-csv');
    rows = CSV.parse(csv.bytes.toString('utf8'), ';');
    assert.equal(rows.length - 1, s.points);
    const png = await download(page, '#export-png');
    assert.deepEqual([...png.bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10]);
    assert.ok(png.bytes.readUInt32BE(16) >= 600, 'PNG as wide as the chart');
  });

  it('switches units, overlays hives and leaves out series the user turns off', async () => {
    const page = b.page,
      id = hives[0].id;
    await page.click('#settings-toggle');
    await page.click('input[name="weight-unit"][value="lb"]');
    const rows = readHistory(record, id).rows.filter((r) => r.w !== null);
    const lb = (rows[rows.length - 1].w / 453.59237).toFixed(2).replace('.', ',') + ' lb';
    assert.equal(await page.textContent(`.zv-hive[data-id="${id}"] .zv-latest`), lb);
    await page.click('input[name="weight-unit"][value="kg"]');
    await page.check(`.zv-hive[data-id="${hives[2].id}"] .zv-compare input`);
    await page.waitForFunction((n) => document.querySelectorAll('#chart-weight .u-legend .u-series').length >= n, 5);
    const legend = await page.$$eval('#chart-weight .u-legend .u-series th', (ths) => ths.map((t) => t.textContent.trim()));
    assert.ok(
      legend.some((l) => l.includes(hives[2].name)),
      'compared hive in the weight chart'
    );
    await page.uncheck('input[data-series="temp"]');
    await page.uncheck('input[data-series="hum"]');
    assert.equal(await page.isVisible('#chart-climate-box'), false);
    await page.check('input[data-series="temp"]');
    await page.check('input[data-series="hum"]');
    await page.uncheck(`.zv-hive[data-id="${hives[2].id}"] .zv-compare input`);
    assert.deepEqual(errors, []);
  });
});

describe('the page in English', { skip: skip || false }, () => {
  it('uses English texts when the browser prefers English', async () => {
    const dir = H.tempDir('zv-en-');
    const record = H.generate(path.join(dir, 'en.korzuv'), ['--hives', '1', '--years', '0.2', '--seed', '5']);
    const prog = await H.startProgram(record, dir);
    const b = await H.launch({ locale: 'en-US' });
    try {
      await openPage(b, prog.url);
      await waitDrawn(b.page, '1');
      assert.equal(await b.page.textContent('button[data-preset="p7"]'), '7 days');
      assert.match(await b.page.textContent('.zv-latest'), /^\d+\.\d\d kg$/);
    } finally {
      await b.close();
      await prog.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('records the page cannot fully read, and server errors', { skip: skip || false }, () => {
  let dir, prog, b;
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it('shows every hive of an odd record as far as it can be read and says what could not', async () => {
    dir = H.tempDir('zv-odd-');
    const t = 1653991200;
    const row = (dt, w) => `${t + dt},${w},1187,642`;
    // The first hive (the one shown first) has nothing readable: the page must still finish.
    const entries = [
      `{"hive":1,"d":["${t}","43512","1187","642","${t + 600}","43500","1187","642"],"c":[1653991263,2]}`,
      `{"hive":2,"d":[${row(0, 43512)},${row(600, 41187)},${t + 1200},41164]}`,
      '{"hive":3,"d":"not rows","c":["1653991263|inspection|Prohlídka"]}',
      `{"hive":4,"d":[${row(0, 40000)},${row(0, 40010)},${row(600, 40020)}],"c":["garbage","${t}|feeding|Krmení",7]}`,
      `{"hive":5,"d":["a","b","c","d",${row(0, 38000)},${row(600, 38100)},${row(1200, 38250)}],"c":["${t + 700}|feeding|Krmení 2 kg",5]}`,
      '{"hive":6,"d":[],"c":[]}'
    ];
    const names = ['Text instead of numbers', 'Short rows', 'Text instead of rows', 'Bad events', 'Partly readable', 'Empty', 'Missing'];
    const rec =
      '{"format":1,\n"device":{"name":"Odd <Scale>","sn":"X-1"},\n"hives":[\n' +
      names.map((n, i) => `{"id":${i + 1},"name":"${n}"}`).join(',\n') +
      '\n],\n"history":[\n' +
      entries.join(',\n') +
      '\n]}\n';
    const record = path.join(dir, 'odd.korzuv');
    fs.writeFileSync(record, rec);
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    const errors = watchErrors(b.page);
    await openPage(b, prog.url);
    await waitDrawn(b.page, '1');
    const page = b.page;
    assert.deepEqual(await page.$$eval('.zv-hive-name', (n) => n.map((x) => x.textContent)), names);
    // Every hive ends with its figures or a dash, and the spinner stops.
    await page.waitForFunction(() => Array.from(document.querySelectorAll('.zv-latest')).every((n) => n.textContent !== '…'), null, { timeout: 20000 });
    assert.equal(await page.$eval('#spinner', (n) => getComputedStyle(n).visibility), 'hidden');
    // id, warning in the messages (null: none), drawn points (null: no charts), events listed,
    // latest weight in the list
    const cases = [
      ['1', /2 z 2 řádků neobsahuje celá nezáporná čísla[\s\S]*události \(„c“\): 2 z 2/, null, 0, '–'],
      ['2', /zbývají 2 čísla, která netvoří celý řádek/, 2, 0, '41,19 kg'],
      ['3', /měření \(„d“\) nejsou pole čísel/, null, 1, '–'],
      ['4', /1 řádek nemá rostoucí čas a byl vynechán[\s\S]*události \(„c“\): 2 z 3/, 2, 0, '40,02 kg'],
      ['5', /1 z 4 řádků neobsahuje[\s\S]*události \(„c“\): 1 z 2/, 3, 0, '38,25 kg'],
      ['6', null, null, 0, '–'],
      ['7', null, null, 0, '–']
    ];
    for (const [id, text, points, events, latest] of cases) {
      const item = `.zv-hive[data-id="${id}"]`;
      assert.equal(await page.textContent(`${item} .zv-latest`), latest, `hive ${id}`);
      const note = await page.$eval(`${item} .zv-hive-note`, (n) => ({ warn: n.classList.contains('glyphicon-warning-sign'), title: n.title }));
      assert.equal(note.warn, text !== null, `hive ${id}: sign in the list`);
      if (text) assert.match(note.title, text, `hive ${id}: the sign says what could not be read`);
      await page.click(item);
      await waitDrawn(page, id);
      if (text) assert.match(await page.textContent('#messages .alert-warning'), text, `hive ${id}`);
      else assert.equal(await page.locator('#messages .alert-warning').count(), 0, `hive ${id}`);
      if (points !== null) assert.equal((await status(page)).points, points, `hive ${id}`);
      assert.equal(await page.isVisible('#no-data'), points === null, `hive ${id}: "no readings"`);
      assert.equal(await page.isVisible('#chart-area'), points !== null, `hive ${id}: charts`);
      assert.equal(await page.locator('#event-list tbody tr').count(), events, `hive ${id}: events listed`);
      if (events) assert.match(await page.textContent('#event-list'), /Prohlídka/);
      if (points === null) assert.equal(await page.textContent('#status-range'), '', `hive ${id}: no range of another hive`);
      assert.equal(await page.$eval('#spinner', (n) => getComputedStyle(n).visibility), 'hidden', `hive ${id}: spinner`);
    }
    assert.deepEqual(errors, []);
    await page.click('.zv-hive[data-id="5"]');
    await waitDrawn(page, '5');
    await page.screenshot({ path: H.screenshotPath('odd-record.png'), fullPage: true });
  });

  // Each test from here on starts a program and a browser of its own.
  async function restart(record, query) {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (!dir) dir = H.tempDir('zv-errors-');
    prog = await H.startProgram(typeof record === 'function' ? record() : record, dir);
    b = await H.launch();
    await openPage(b, prog.url + (query || ''));
  }

  it('shows a server error (555) as a readable message', async () => {
    await restart(() => H.generate(path.join(dir, 'two.korzuv'), ['--hives', '2', '--years', '0.5', '--seed', '9']), '?prefetch=0');
    await waitDrawn(b.page, '1');
    // The program's error answer for hive 2, as it gives one when a read of the record fails.
    await b.page.route('**/index.php?r=dbget/history&hiveid=2', (route) =>
      route.fulfill({
        status: 555,
        contentType: 'text/plain',
        body: 'Exception during processing the request: /x/two.korzuv: read error at byte 1234 (Input/output error)'
      })
    );
    await b.page.click('.zv-hive[data-id="2"]');
    const alert = b.page.locator('#messages .alert-danger');
    await alert.waitFor({ timeout: 10000 });
    assert.match(
      await alert.textContent(),
      /^\s*Měření úlu „Úl 2“ nelze načíst\. Program Zuvraview ohlásil chybu: \/x\/two.korzuv: read error at byte 1234 \(Input\/output error\)/
    );
    assert.doesNotMatch(await alert.textContent(), /Exception during processing the request/);
    assert.equal(await b.page.isVisible('#chart-area'), false);
    await b.page.screenshot({ path: H.screenshotPath('server-error.png'), fullPage: true });
  });

  it('says that a record rewritten on disk is being loaded again, then shows the new one by itself', async () => {
    let record;
    await restart(() => (record = H.generate(path.join(dir, 'live.korzuv'), ['--hives', '2', '--years', '0.3', '--seed', '9'])), '?prefetch=0');
    await waitDrawn(b.page, '1');
    assert.equal(await b.page.locator('.zv-hive').count(), 2);
    // The scale's software writes the file anew in place, with a third hive.
    const newer = H.generate(path.join(dir, 'newer.korzuv'), ['--hives', '3', '--years', '0.31', '--seed', '9']);
    fs.writeFileSync(record, fs.readFileSync(newer));
    await b.page.click('.zv-hive[data-id="2"]');
    const notice = b.page.locator('#messages .alert-info[data-id="reload"]');
    await notice.waitFor({ timeout: 10000 });
    assert.match(await notice.textContent(), /Záznam se na disku změnil\. Zuvraview ho načítá znovu/);
    await b.page.screenshot({ path: H.screenshotPath('record-reloading.png'), fullPage: true });
    // Loaded again within a few seconds; the page shows the new record, the chosen hive kept.
    await b.page.waitForFunction(() => document.querySelectorAll('.zv-hive').length === 3, null, { timeout: 20000 });
    await waitDrawn(b.page, '2');
    assert.equal(await b.page.locator('#messages .alert-danger').count(), 0);
  });
});

if (skip) {
  // Say why in the output, not only in the skip reason.
  console.log(`# browser tests skipped: ${skip}`);
}
