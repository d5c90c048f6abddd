// The page in windows of every width, its charts aligned in time, the custom range and the empty
// cases: the real program on generated records, in Debian's Chromium (playwright-core).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const H = require('./helpers');
const { status, waitDrawn, openPage } = H;

const skip = H.missing();

// The widths people use: a full HD screen, laptops, a browser snapped to half of a 1920 screen,
// a tablet upright, a phone.
const WIDTHS = [
  [1920, 1080],
  [1366, 768],
  [1024, 768],
  [960, 1000],
  [768, 1024],
  [412, 915]
];

// Everything that must hold in a window of any width, measured in the page.
function measure(page) {
  return page.evaluate(() => {
    const doc = document.documentElement,
      vw = doc.clientWidth;
    const area = document.getElementById('chart-area');
    const shown = (n) => n.getClientRects().length > 0 && getComputedStyle(n).visibility !== 'hidden';
    const plots = Array.from(area.querySelectorAll('.uplot')).filter(shown);
    const overs = plots.map((p) => p.querySelector('.u-over').getBoundingClientRect());
    // Controls cut off at the window's right edge (or beyond it).
    const clipped = Array.from(document.querySelectorAll('button, input, select, .uplot, .zv-hive, h2'))
      .filter(shown)
      .filter((n) => {
        const r = n.getBoundingClientRect();
        return r.width > 0 && (r.right > vw + 0.5 || r.left < -0.5);
      })
      .map((n) => n.id || n.textContent.trim().slice(0, 30) || n.className);
    return {
      scrolls: doc.scrollWidth > vw,
      clipped,
      area: area.clientWidth,
      widths: plots.map((p) => Math.round(p.getBoundingClientRect().width)),
      lefts: overs.map((r) => Math.round(r.left * 10) / 10),
      rights: overs.map((r) => Math.round(r.right * 10) / 10)
    };
  });
}

// Waits until the charts have followed the area's width (a resize is seen in the next frame).
async function settled(page) {
  await page
    .waitForFunction(
      () => {
        const area = document.getElementById('chart-area');
        const plots = Array.from(area.querySelectorAll('.uplot')).filter((p) => p.getClientRects().length);
        return plots.length > 0 && plots.every((p) => Math.abs(p.getBoundingClientRect().width - area.clientWidth) < 1);
      },
      null,
      { timeout: 5000 }
    )
    .catch(() => {});
}

function checkLayout(m, what) {
  assert.equal(m.scrolls, false, `${what}: the page scrolls sideways`);
  assert.deepEqual(m.clipped, [], `${what}: cut off at the window's edge`);
  assert.ok(m.widths.length >= 3, `${what}: three charts drawn`);
  for (const w of m.widths) assert.ok(Math.abs(w - m.area) <= 1, `${what}: a chart ${w} px wide in a card of ${m.area} px`);
  // One x is one time in every chart: the plot areas share both edges.
  assert.deepEqual(new Set(m.lefts).size, 1, `${what}: plot areas start at ${m.lefts}`);
  assert.deepEqual(new Set(m.rights).size, 1, `${what}: plot areas end at ${m.rights}`);
}

describe('the page in windows of every width', { skip: skip || false }, () => {
  let dir, record, prog;
  before(async () => {
    dir = H.tempDir('zv-layout-');
    record = H.generate(path.join(dir, 'three.korzuv'), ['--hives', '3', '--years', '2', '--seed', '4']);
    prog = await H.startProgram(record, dir);
  });
  after(async () => {
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  for (const [width, height] of WIDTHS) {
    it(`fits ${width} px: charts as wide as their card and aligned in time, before and after choosing another hive`, async () => {
      const b = await H.launch({ viewport: { width, height } });
      try {
        await openPage(b, prog.url + '?prefetch=0');
        await waitDrawn(b.page, '1');
        await settled(b.page);
        checkLayout(await measure(b.page), `${width} px, first hive`);
        await b.page.screenshot({ path: H.screenshotPath(`width-${width}.png`), fullPage: true });
        await b.page.click('.zv-hive[data-id="2"]');
        await waitDrawn(b.page, '2');
        await settled(b.page);
        checkLayout(await measure(b.page), `${width} px, another hive`);
        // Long ranges draw daily bands and the years side by side: a fourth chart, same edges.
        await b.page.click('button[data-preset="season"]');
        await b.page.check('input[data-series="seasons"]');
        await settled(b.page);
        checkLayout(await measure(b.page), `${width} px, season with the years side by side`);
      } finally {
        await b.close();
      }
    });
  }

  it('follows the window when it is resized, through every width', async () => {
    const b = await H.launch({ viewport: { width: 1366, height: 900 } });
    try {
      await openPage(b, prog.url + '?prefetch=0');
      await waitDrawn(b.page, '1');
      for (const [width, height] of [...WIDTHS, [1366, 900]]) {
        await b.page.setViewportSize({ width, height });
        await settled(b.page);
        checkLayout(await measure(b.page), `resized to ${width} px`);
      }
    } finally {
      await b.close();
    }
  });

  // With no hive chosen, the page makes the charts while the list is looked at: nothing of them
  // shows or takes room, and the hive then chosen (the one they were made for, or another) is
  // drawn in them as in charts made for it.
  for (const [width, height, hive] of [
    [1366, 768, '1'],
    [1366, 768, '3'],
    [412, 915, '2']
  ]) {
    it(`${width} px: charts made before a choice stay unseen and serve hive ${hive} when it is chosen`, async () => {
      const b = await H.launch({ viewport: { width, height } });
      try {
        const page = b.page;
        await openPage(b, prog.url + '?prefetch=0&select=0');
        await page.waitForSelector('.zv-hive[data-id="3"]');
        const geometry = () =>
          page.evaluate(() =>
            ['chart-card', 'data-box', 'hive-balance', 'compare-card'].map((id) => {
              const r = document.getElementById(id).getBoundingClientRect();
              return [id, r.left, r.top, r.width, r.height].join(' ');
            })
          );
        const before = await geometry();
        // Made when the page is idle, then drawn once and emptied, in a later idle time (asked
        // for at once after they were made: an idle callback asked for now comes after it).
        await page.waitForFunction(() => ZV.app.charts() && ZV.app.charts().plots.weight);
        await page.evaluate(() => new Promise((done) => requestIdleCallback(done, { timeout: 3000 })));
        assert.deepEqual(await geometry(), before, 'the page moved');
        const waiting = await page.evaluate(() => {
          const area = document.getElementById('chart-area'),
            plots = ZV.app.charts().plots;
          return {
            seen: getComputedStyle(area).visibility !== 'hidden' || area.getBoundingClientRect().height > 0,
            readings: Object.keys(plots).map((k) => plots[k].data[0].length),
            hint: getComputedStyle(document.getElementById('choose-hint')).display
          };
        });
        assert.deepEqual(waiting, { seen: false, readings: [0, 0, 0], hint: 'block' });
        await page.evaluate(() => (window.__weight = ZV.app.charts().plots.weight));
        await page.click(`.zv-hive[data-id="${hive}"]`);
        await waitDrawn(page, hive);
        await settled(page);
        checkLayout(await measure(page), `${width} px, hive ${hive} chosen`);
        const drawn = await page.evaluate(() => {
          const u = ZV.app.charts().plots.weight,
            h = ZV.app.state.hives.find((x) => x.id === ZV.app.state.selected);
          return {
            same: u === window.__weight,
            line: [u.series[1].label, u.series[1].stroke(u, 1)],
            hive: [h.name, h.color],
            readings: u.data[0].length === ZV.app.lastRender().model.weight.x.length,
            described: u.ctx.canvas.getAttribute('aria-label') || ''
          };
        });
        assert.equal(drawn.same, true, 'the charts made before the choice were made again');
        assert.deepEqual(drawn.line, drawn.hive, "the weight line is the chosen hive's");
        assert.equal(drawn.readings, true);
        await page.waitForFunction((name) => (ZV.app.charts().plots.weight.ctx.canvas.getAttribute('aria-label') || '').includes(name), drawn.hive[0]);
      } finally {
        await b.close();
      }
    });
  }

  it('shows exactly the days entered, and pressing "Zobrazit" again changes nothing', async () => {
    const b = await H.launch();
    try {
      await openPage(b, prog.url + '?prefetch=0');
      await waitDrawn(b.page, '1');
      const page = b.page;
      // from, to as entered; the days shown (the end given first is swapped)
      const cases = [
        ['2023-05-01', '2023-05-31', '2023-05-01', '2023-05-31', 'raw'],
        ['2023-03-10', '2023-03-10', '2023-03-10', '2023-03-10', 'raw'],
        ['2023-09-30', '2023-01-01', '2023-01-01', '2023-09-30', 'daily']
      ];
      const local = (t) => new Intl.DateTimeFormat('en-CA', { timeZone: 'Europe/Prague' }).format(new Date(t * 1000));
      for (const [from, to, first, last, mode] of cases) {
        await page.fill('#range-from', from);
        await page.fill('#range-to', to);
        // A redraw of the range shown (the whole history arriving, a setting changed) leaves the
        // days being typed alone.
        await page.evaluate(() => ZV.app.render());
        assert.deepEqual([await page.inputValue('#range-from'), await page.inputValue('#range-to')], [from, to], `${from}…${to}, typed`);
        for (let press = 1; press <= 3; press++) {
          await page.click('#range-form button[type=submit]');
          const s = await status(page);
          const what = `${from}…${to}, press ${press}`;
          assert.deepEqual([await page.inputValue('#range-from'), await page.inputValue('#range-to')], [first, last], what);
          assert.deepEqual([local(s.from), local(s.to), s.mode], [first, last, mode], what);
          // Whole days: from the first day's midnight to the last second of the last day.
          assert.notEqual(local(s.from - 1), first, `${what}: the first day is shown from its start`);
          assert.notEqual(local(s.to + 1), last, `${what}: the last day is shown to its end`);
        }
      }
    } finally {
      await b.close();
    }
  });
});

describe('a long list of hives with long names', { skip: skip || false }, () => {
  let dir, prog;
  const LONG = ['Úl u staré hrušky za stodolou, druhá řada od cesty', 'Oddělek z roje z roku 2023 (matka bez značky, klidná)'];
  before(async () => {
    dir = H.tempDir('zv-long-');
    const record = H.generate(path.join(dir, 'thirty.korzuv'), ['--hives', '30', '--years', '0.05', '--seed', '2']);
    let text = fs.readFileSync(record, 'utf8');
    LONG.forEach((name, i) => {
      text = text.replace(`{"id":${i + 1},"name":"Úl ${i + 1}"`, `{"id":${i + 1},"name":"${name}"`);
    });
    fs.writeFileSync(record, text);
    prog = await H.startProgram(record, dir);
  });
  after(async () => {
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  for (const [width, height] of [
    [1366, 768],
    [412, 915]
  ]) {
    it(`${width} px: names stay clear of "Porovnat" and the figures, the chosen hive's charts come into view, a filter finds hives`, async () => {
      const b = await H.launch({ viewport: { width, height } });
      try {
        const page = b.page;
        await openPage(b, prog.url + '?prefetch=0');
        await waitDrawn(page, '1');
        // Long names: cut before "Porovnat" with the whole name on hover, whole in the title.
        const items = await page.$$eval('.zv-hive', (hs) =>
          hs.slice(0, 3).map((h) => {
            const n = h.querySelector('.zv-hive-name'),
              c = h.querySelector('.zv-compare');
            return { name: n.title, clear: n.getBoundingClientRect().right <= c.getBoundingClientRect().left };
          })
        );
        assert.deepEqual(items, [
          { name: LONG[0], clear: true },
          { name: LONG[1], clear: true },
          { name: 'Úl 3', clear: true }
        ]);
        assert.equal(await page.textContent('#hive-title'), LONG[0]);
        const title = await page.$eval('#hive-title', (n) => n.getBoundingClientRect().right <= document.documentElement.clientWidth);
        assert.equal(title, true, 'the chart title wraps within the window');
        if (width >= 1024) {
          assert.equal(await page.$eval('#balance-table', (n) => n.scrollWidth <= n.clientWidth), true, 'the balance figures in view');
        }
        const names = await page.$$eval('#balance-table .zv-choose', (bs) => bs.slice(0, 2).map((x) => x.title));
        assert.deepEqual(names, LONG);

        // Beside the list, with the charts in the window, choosing a hive scrolls nothing;
        // choosing one far down the list brings its charts into view.
        if (width >= 1024) {
          await page.click('.zv-hive[data-id="3"] .zv-hive-name');
          await waitDrawn(page, '3');
          assert.equal(await page.evaluate(() => scrollY), 0, 'no scrolling when the charts are in view');
        }
        await page.click('.zv-hive[data-id="20"] .zv-hive-name');
        await waitDrawn(page, '20');
        const top = await page.$eval('#chart-card', (n) => n.getBoundingClientRect().top);
        assert.ok(top >= -1 && top < height / 2, `the chart card at ${top} px`);

        // The filter box: case and accents aside; the arrows skip what it hides.
        const shown = () => page.$$eval('.zv-hive', (hs) => hs.filter((h) => h.getClientRects().length).map((h) => h.dataset.id));
        for (const [text, ids] of [
          ['17', ['17']],
          ['ul 2', ['20', '21', '22', '23', '24', '25', '26', '27', '28', '29']],
          ['HRUŠKY', ['1']],
          ['', null]
        ]) {
          await page.fill('#hive-filter', text);
          assert.deepEqual(await shown(), ids || Array.from({ length: 30 }, (_, i) => String(i + 1)), `filter "${text}"`);
        }
        await page.fill('#hive-filter', '7');
        await page.focus('.zv-hive[data-id="7"] .zv-hive-link');
        await page.keyboard.press('ArrowDown');
        assert.equal(await page.evaluate(() => document.activeElement.closest('.zv-hive').dataset.id), '17');
        await page.screenshot({ path: H.screenshotPath(`long-names-${width}.png`), fullPage: width > 1000 });
      } finally {
        await b.close();
      }
    });
  }
});

describe("the hive list's figures, grouped marks, the PNG and the settings", { skip: skip || false }, () => {
  let dir, record, prog, b;
  before(async () => {
    dir = H.tempDir('zv-small-');
    record = H.generate(path.join(dir, 'three.korzuv'), ['--hives', '3', '--years', '2', '--seed', '3', '--swarm-rate', '1']);
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    await openPage(b, prog.url);
    await waitDrawn(b.page, '1');
    await b.page.waitForFunction(() => Array.from(document.querySelectorAll('.zv-latest')).every((n) => n.textContent !== '…'), null, { timeout: 60000 });
  });
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it("says the day of the latest weight (with its year when not this one's) and what the second figure is", async () => {
    const page = b.page;
    for (const id of ['1', '2', '3']) {
      const d = JSON.parse(H.korzuv('history', record, id)).d;
      const day = new Date(d[d.length - 4] * 1000);
      const parts = new Intl.DateTimeFormat('en-GB', { timeZone: 'Europe/Prague', day: 'numeric', month: 'numeric', year: 'numeric' }).formatToParts(day);
      const p = Object.fromEntries(parts.map((x) => [x.type, x.value]));
      const want = 'k ' + +p.day + '. ' + +p.month + '.' + (+p.year === new Date().getFullYear() ? '' : ' ' + p.year);
      assert.equal(await page.textContent(`.zv-hive[data-id="${id}"] .zv-latest-at`), want, `hive ${id}`);
      assert.equal(await page.textContent(`.zv-hive[data-id="${id}"] .zv-change7-label`), 'za 7 dní', `hive ${id}`);
    }
  });

  it('lists a group of marks one event a line on hover', async () => {
    const page = b.page;
    await page.click('button[data-preset="all"]');
    const group = page.locator('#chart-weight .zv-mark:has(.zv-count)').first();
    await group.hover();
    await page.waitForSelector('#tip', { state: 'visible' });
    const tip = await page.$eval('#tip', (n) => ({
      lines: n.textContent.split('\n').length,
      height: n.clientHeight,
      line: parseFloat(getComputedStyle(n).lineHeight)
    }));
    const count = +(await group.locator('.zv-count').textContent());
    assert.equal(tip.lines, Math.min(count, 8));
    assert.ok(tip.height >= tip.lines * tip.line, `${tip.lines} lines drawn in ${tip.height} px`);
  });

  it('puts a legend of the lines and the marks under each chart of the PNG', async () => {
    const page = b.page;
    await page.click('button[data-preset="year"]');
    const png = await H.download(page, '#export-png');
    const want = await page.evaluate(() => {
      const c = ZV.app.charts();
      return {
        top: 64 + c.plots.weight.ctx.canvas.height,
        hive: ZV.app.state.hives[0].color,
        intervention: '#b9570f',
        minHeight: 70 + ['weight', 'change', 'climate'].reduce((a, n) => a + c.plots[n].ctx.canvas.height + 32, 0)
      };
    });
    const found = await page.evaluate(
      async ({ b64, top, colors }) => {
        const bmp = await createImageBitmap(await (await fetch('data:image/png;base64,' + b64)).blob());
        const c = new OffscreenCanvas(bmp.width, bmp.height),
          x = c.getContext('2d');
        x.drawImage(bmp, 0, 0);
        const d = x.getImageData(0, top, bmp.width, 40).data;
        const rgb = (h) => [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16));
        return {
          height: bmp.height,
          counts: colors.map((col) => {
            const [r, g, bl] = rgb(col);
            let n = 0;
            for (let i = 0; i < d.length; i += 4) if (Math.abs(d[i] - r) + Math.abs(d[i + 1] - g) + Math.abs(d[i + 2] - bl) < 30) n++;
            return n;
          })
        };
      },
      { b64: png.bytes.toString('base64'), top: want.top, colors: [want.hive, want.intervention] }
    );
    assert.ok(found.height >= want.minHeight, `a legend under each chart: ${found.height} px high`);
    assert.ok(found.counts[0] > 20, `the hive's line in the weight legend (${found.counts[0]} px)`);
    assert.ok(found.counts[1] > 20, `the interventions' mark in the weight legend (${found.counts[1]} px)`);
    fs.writeFileSync(H.screenshotPath('export.png'), png.bytes);
  });

  it("lines up the settings from the panel's left edge", async () => {
    const page = b.page;
    await page.click('#settings-toggle');
    const lefts = await page.$$eval('#settings .zv-setting', (ns) => ns.map((n) => Math.round(n.getBoundingClientRect().left)));
    const edge = await page.$eval('#settings .panel-body', (n) => Math.round(n.getBoundingClientRect().left + parseFloat(getComputedStyle(n).paddingLeft)));
    assert.equal(lefts[0], edge, 'the first setting starts at the edge');
    assert.ok(lefts.includes(edge) && lefts.every((l) => l >= edge));
    await page.click('#settings-toggle');
  });
});

describe('the other hives loaded in the background', { skip: skip || false }, () => {
  it("keep the page's thread free: the other hives are read and analysed on the other thread", async () => {
    const dir = H.tempDir('zv-background-');
    const record = H.generate(path.join(dir, 'four.korzuv'), ['--hives', '4', '--years', '5', '--seed', '7']);
    const prog = await H.startProgram(record, dir);
    const b = await H.launch();
    try {
      const page = b.page;
      await openPage(b, prog.url);
      await waitDrawn(page, '1');
      // The chosen hive's whole history is analysed, then drawn again from it in a task after the
      // frame of the first drawing; the background loading is what follows.
      await page.waitForFunction(() => ZV.app.cache.entry('1').an.covered === -Infinity);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(() => setTimeout(done, 0), 0))));
      // Every step that costs as much as a history's reading, counted where the page's thread
      // would call it. How long the page's frames are meanwhile is the page benchmark's to
      // measure (bench/web/run.js), against its peer in the same run.
      await page.evaluate(() => {
        window.__calls = [];
        const watch = (ns, name, fns) =>
          fns.forEach((f) => {
            const real = ns[f];
            ns[f] = function () {
              window.__calls.push(`${name}.${f}`);
              return real.apply(this, arguments);
            };
          });
        watch(ZV.record, 'record', ['parseHistory']);
        watch(ZV.analysis, 'analysis', ['analyse', 'analyseTail', 'withOffset']);
        watch(ZV.balance, 'balance', ['balances']);
        watch(ZV.attention, 'attention', ['hiveFacts']);
        window.__tasks = [];
        new PerformanceObserver((l) => l.getEntries().forEach((e) => window.__tasks.push(e.duration))).observe({ type: 'longtask' });
      });
      await page.waitForFunction(() => ['2', '3', '4'].every((id) => ZV.app.cache.entry(id)), null, { timeout: 120000 });
      await page.waitForTimeout(200);
      const { calls, tasks } = await page.evaluate(() => ({ calls: window.__calls, tasks: window.__tasks }));
      console.log(`# background loading: longest task ${Math.max(0, ...tasks).toFixed(0)} ms (${tasks.length} over 50 ms)`);
      assert.deepEqual(calls, [], "the page's thread read or analysed a history loaded in the background");
      assert.equal(
        await page.textContent('.zv-hive[data-id="4"] .zv-latest'),
        JSON.parse(H.korzuv('history', record, '4'))
          .d.slice(-3, -2)
          .map((g) => (g / 1000).toFixed(2).replace('.', ',') + ' kg')[0]
      );
    } finally {
      await b.close();
      await prog.stop();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('pan and zoom by mouse, wheel, touch and keyboard', { skip: skip || false }, () => {
  let dir, prog, b;
  before(async () => {
    dir = H.tempDir('zv-pan-');
    const record = H.generate(path.join(dir, 'two.korzuv'), ['--hives', '1', '--years', '2', '--seed', '4']);
    prog = await H.startProgram(record, dir);
    b = await H.launch({ hasTouch: true });
    await openPage(b, prog.url + '?prefetch=0');
    await waitDrawn(b.page, '1');
  });
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  // A gesture over the weight chart's plot area (x given as fractions of its width).
  const mouseDrag = (button, modifier) => async (page, box) => {
    if (modifier) await page.keyboard.down(modifier);
    await page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2);
    await page.mouse.down({ button });
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up({ button });
    if (modifier) await page.keyboard.up(modifier);
  };
  // Touches through the browser's input layer, as a touch screen sends them: a finger (or two)
  // down at `start`, moved through `moves`, lifted.
  async function touches(page, start, moves) {
    const cdp = await page.context().newCDPSession(page);
    const send = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    await send('touchStart', start);
    for (const m of moves) {
      await send('touchMove', m);
      await page.waitForTimeout(20);
    }
    await send('touchEnd', []);
    await cdp.detach();
  }
  const swipe = (page, box) => {
    const y = box.y + box.height / 2;
    return touches(
      page,
      [[box.x + box.width * 0.6, y]],
      [0.58, 0.55, 0.52, 0.5].map((f) => [[box.x + box.width * f, y]])
    );
  };
  const pinch = (page, box) => {
    const y = box.y + box.height / 2,
      c = box.x + box.width * 0.25;
    return touches(
      page,
      [
        [c - 40, y],
        [c + 40, y]
      ],
      [50, 60, 70, 80].map((d) => [
        [c - d, y],
        [c + d, y]
      ])
    );
  };
  const wheel = async (page, box) => {
    await page.mouse.move(box.x + box.width * 0.25, box.y + box.height / 2);
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, 100);
    await page.keyboard.up('Control');
  };
  const key = (k) => async (page) => {
    await page.focus('#chart-area');
    await page.keyboard.press(k);
  };

  // gesture, the range expected from the range [0, 1] before it (as fractions of its span;
  // 'first'/'last': at the hive's first or last reading, keeping the span)
  const GESTURES = [
    ['Shift+drag to the left by a tenth', mouseDrag('left', 'Shift'), [0.1, 1.1]],
    ['right-button drag', mouseDrag('right'), [0.1, 1.1]],
    ['middle-button drag', mouseDrag('middle'), [0.1, 1.1]],
    ['Ctrl+wheel down at a quarter', wheel, [0.25 - 0.25 * 1.25, 0.25 + 0.75 * 1.25]],
    ['swipe to the left by a tenth', swipe, [0.1, 1.1]],
    ['pinch apart at a quarter', pinch, [0.25 - 0.25 / 2, 0.25 + 0.75 / 2]],
    ['ArrowLeft', key('ArrowLeft'), [-0.1, 0.9]],
    ['ArrowRight', key('ArrowRight'), [0.1, 1.1]],
    ['+', key('+'), [0.25, 0.75]],
    ['−', key('-'), [-0.5, 1.5]],
    ['Home', key('Home'), ['first', 1]],
    ['End', key('End'), [0, 'last']]
  ];
  for (const [name, gesture, [a, z]] of GESTURES) {
    it(`${name}: moves the range, no preset shown, Escape goes back`, async () => {
      const page = b.page;
      await page.fill('#range-from', '2023-03-01');
      await page.fill('#range-to', '2023-05-31');
      await page.click('#range-form button[type=submit]');
      const before = await status(page);
      const box = await page.locator('#chart-weight .u-over').boundingBox();
      await gesture(page, box);
      await page.waitForFunction(
        (s) => +document.getElementById('status').dataset.from !== s.from || +document.getElementById('status').dataset.to !== s.to,
        before,
        { timeout: 5000 }
      );
      const after = await status(page);
      const span = before.to - before.from;
      const bounds = await page.evaluate(() => {
        const h = ZV.app.cache.entry(ZV.app.state.selected).h;
        return [h.t[0], h.t[h.n - 1]];
      });
      const want =
        a === 'first' ? [bounds[0], bounds[0] + span] : z === 'last' ? [bounds[1] - span, bounds[1]] : [before.from + a * span, before.from + z * span];
      // A pixel of the drag is ~1/600 of the span; the wheel and the keys are exact.
      assert.ok(
        Math.abs(after.from - want[0]) < 0.02 * span && Math.abs(after.to - want[1]) < 0.02 * span,
        `${name}: ${after.from - before.from}…${after.to - before.from} of ${span}, want ${want[0] - before.from}…${want[1] - before.from}`
      );
      assert.deepEqual(await page.$$eval('.zv-toolbar .btn.active', (bs) => bs.map((x) => x.textContent)), [], 'no preset shown as active');
      assert.equal(await page.isEnabled('#reset-zoom'), true);
      await page.focus('#chart-area');
      await page.keyboard.press('Escape');
      assert.deepEqual(await status(page), before);
    });
  }
});

describe('empty cases: a range without readings, a hive without weights, a failed request', { skip: skip || false }, () => {
  let dir, prog, b;
  after(async () => {
    if (b) await b.close();
    if (prog) await prog.stop();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  it("says what is missing instead of drawing empty axes or keeping another hive's figures", async () => {
    dir = H.tempDir('zv-empty-');
    // Hive 1 weighs for 3 days of 2023; hive 2 never weighs (the weight is "not measured") but
    // has 300 climate readings; hive 3's history request fails.
    const t0 = 1686000000 - (1686000000 % 600),
      NA = 4294967295;
    const rows = (n, w) => Array.from({ length: n }, (_, i) => `${t0 + i * 600},${w(i)},${1150 + (i % 50)},${600 + (i % 100)}`).join(',');
    const rec =
      '{"format":1,\n"device":{"name":"Empty cases","sn":"E-1"},\n"hives":[\n' +
      '{"id":1,"name":"Weighs"},\n{"id":2,"name":"Climate only"},\n{"id":3,"name":"Fails"},\n{"name":"No id"},\n{"id":1,"name":"Again"}\n],\n"history":[\n' +
      `{"hive":1,"d":[${rows(432, (i) => 40000 + i)}],"c":[]},\n` +
      `{"hive":2,"d":[${rows(300, () => NA)}],"c":[]},\n` +
      `{"hive":3,"d":[${rows(10, () => 30000)}],"c":[]}\n]}\n`;
    const record = path.join(dir, 'empty.korzuv');
    fs.writeFileSync(record, rec);
    prog = await H.startProgram(record, dir);
    b = await H.launch();
    const page = b.page;
    await page.route(/dbget\/history&hiveid=3$/, (route) => route.fulfill({ status: 500, body: 'disk gone' }));
    await openPage(b, prog.url + '?prefetch=0');
    await waitDrawn(page, '1');
    // The hive list's own warning: about the list, not a hive, each problem counted right.
    assert.match(
      await page.textContent('#messages .alert-warning'),
      /^\s*Seznam úlů nelze celý přečíst:\s*1 položka seznamu úlů nemá platné „id“ a byla vynechána\s*1 položka seznamu úlů opakuje „id“ úlu uvedeného dříve a byla vynechána\s*$/
    );
    const view = () =>
      page.evaluate(() => ({
        charts: !document.getElementById('chart-area').classList.contains('zv-hidden'),
        noRange: getComputedStyle(document.getElementById('no-data-range')).display !== 'none' ? document.getElementById('no-data-range').textContent : null,
        detail: document.getElementById('status-detail').textContent,
        balance: document.getElementById('hive-balance').textContent,
        rangeBoxes: [document.getElementById('range-from').value, document.getElementById('range-to').value],
        toggles: getComputedStyle(document.getElementById('toggles')).display !== 'none'
      }));

    // A range outside the data: the sentence, no empty axes.
    await page.fill('#range-from', '2021-01-01');
    await page.fill('#range-to', '2021-01-31');
    await page.click('#range-form button[type=submit]');
    let v = await view();
    assert.equal(v.charts, false, 'no empty axes');
    assert.equal(v.noRange, 'V tomto rozsahu nejsou žádná měření.');
    assert.doesNotMatch(v.detail, /\b0 měření/);
    await page.screenshot({ path: H.screenshotPath('empty-range.png'), fullPage: true });
    await page.click('button[data-preset="all"]');
    v = await view();
    assert.deepEqual([v.charts, v.noRange], [true, null], 'back to the readings');

    // Climate without weight: the readings drawn are counted, and the balance is the range's season.
    await page.click('.zv-hive[data-id="2"]');
    await waitDrawn(page, '2');
    v = await view();
    assert.equal(v.charts, true);
    assert.equal((await status(page)).points, 300);
    assert.match(v.detail, /^300 měření/);
    assert.match(v.balance, /Bilance sezóny 2023\/24/);

    // A failed request: nothing of the hive before stays, and the page says what failed.
    await page.click('.zv-hive[data-id="3"]');
    await page.locator('#messages .alert-danger').waitFor({ timeout: 10000 });
    assert.match(await page.textContent('#messages .alert-danger'), /Měření úlu „Fails“ nelze načíst\. Server odpověděl stavem 500\./);
    v = await view();
    assert.deepEqual(v, { charts: false, noRange: null, detail: '', balance: '', rangeBoxes: ['', ''], toggles: false });
    assert.equal(await page.textContent('#status-range'), '');
    await page.screenshot({ path: H.screenshotPath('failed-hive.png'), fullPage: true });
  });
});

if (skip) console.log(`# browser tests skipped: ${skip}`);
