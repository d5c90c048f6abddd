#!/usr/bin/env node
// Speed of the page on a hive with 5 years of 10-minute readings, served by the real program:
//  1. choosing the hive until its charts are drawn, against the floor measured in the same page
//     and the same run: fetching the same history answer and JSON.parse of it (target <= 1.0x);
//     both sides to the end of the page's work (the canvases drawn; JSON.parse returned) and,
//     beside it, both to the next animation frame; with where the choice's time goes;
//     and, on a record of 10 such hives, the longest frame of the page from the first hive drawn
//     until the other nine are loaded in the background (target: none over 50 ms), with
//     Chromium's long animation frames of that time and the scripts that filled them;
//  2. redrawing on zoom and range switches on that data (target: median <= 16 ms, one frame);
//  3. the season balances of 10 hives x 10 years (every season of every hive, from their
//     analyses; target < 100 ms), and with them the nectar flows and each hive's gain over
//     them and the 10 hives compared over their 10 years, and what needs attention (each
//     hive's facts and the list of all ten), against fetch + JSON.parse of the same 10 answers.
// Usage: node bench/web/run.js [--trials N] [--build DIR] [--settle MS]
'use strict';
const fs = require('fs');
const path = require('path');
const H = require('../../tests/web/helpers');
const Bare = require('./bare.js');

const args = process.argv.slice(2);
const opt = (name, d) => {
  const i = args.indexOf(name);
  return i >= 0 ? args[i + 1] : d;
};
if (opt('--build')) process.env.ZUV_BUILD_DIR = opt('--build');
const TRIALS = +opt('--trials', 7);
// How long a fresh page is left alone before anything is measured in it: its start (the scripts,
// the hive list, the workers making their reading and analysis code ready) is over by then, so
// that neither side is measured while the page's own start shares the processor with it.
const SETTLE_MS = +opt('--settle', 500);

const median = (a) => {
  const s = [...a].sort((x, y) => x - y);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const p95 = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return s[Math.min(s.length - 1, Math.ceil(0.95 * s.length) - 1)];
};
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// A wait on the page given up after a minute, with what it waited for, rather than the
// benchmark hanging on a drawing that never comes (a failed request, a broken page).
const WAIT_MS = 60000;
function within(what, promise) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`bench/web: ${what} did not come within ${WAIT_MS / 1000} s`)), WAIT_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}
// A figure, or a dash where the page measured none (a build without that step).
const f1 = (x) => (typeof x === 'number' && x === x ? x.toFixed(1) : '–');

(async () => {
  const why = H.missing();
  if (why) {
    console.error('bench/web: cannot run: ' + why);
    process.exit(2);
  }
  const dir = H.tempDir('zv-bench-');
  const record = H.generate(path.join(dir, 'five-years.korzuv'), ['--hives', '2', '--years', '5', '--seed', '11']);
  const prog = await H.startProgram(record, dir);
  const viewport = { width: 1400, height: 1000 };
  const b = await H.launch({ viewport });
  const page = b.page;
  // The choice and its floor are timed in a browser without DevTools' copy of every answer's
  // body (bare.js), as in a user's browser.
  const bare = await Bare.launch(viewport);
  try {
    const choose = [],
      floor = [],
      parts = [];
    let bytes = 0,
      rows = 0;
    for (let i = 0; i < TRIALS; i++) {
      // A fresh page each time: nothing cached, no hive chosen yet, no background loading.
      await bare.goto(prog.url + '?prefetch=0&select=0');
      await bare.until(() => location.search === '?prefetch=0&select=0' && !!document.querySelector('.zv-hive[data-id="1"]'));
      await sleep(SETTLE_MS);
      // Both sides are measured to the same two points: the page's work done (the floor's
      // JSON.parse returned; the charts drawn, their canvases included, which the charts paint in
      // microtasks after the drawing's event), and the next animation frame after it.
      const f = await bare.evaluate(async () => {
        const t0 = performance.now();
        const text = await (await fetch('index.php?r=dbget/history&hiveid=1', { cache: 'no-store' })).text();
        const fetched = performance.now();
        const value = JSON.parse(text);
        const parsed = performance.now();
        await new Promise((r) => requestAnimationFrame(r));
        return {
          ms: parsed - t0,
          fetchMs: fetched - t0,
          parseMs: parsed - fetched,
          frameMs: performance.now() - t0,
          bytes: text.length,
          rows: value.d.length / 4
        };
      });
      floor.push(f);
      bytes = f.bytes;
      rows = f.rows;
      // The floor's text and value left behind are the page's to collect while it waits, as
      // before the floor.
      await sleep(SETTLE_MS);
      const r = await within(
        'the drawing of the chosen hive',
        bare.evaluate(
          () =>
            new Promise((resolve) => {
              let t0 = 0;
              document.addEventListener(
                'zv-drawn',
                (e) => {
                  const event = performance.now();
                  queueMicrotask(() => {
                    const done = performance.now();
                    requestAnimationFrame(() => resolve({ t0, event, done, frame: performance.now(), origin: performance.timeOrigin, detail: e.detail }));
                  });
                },
                { once: true }
              );
              t0 = performance.now();
              document.querySelector('.zv-hive[data-id="1"]').click();
            })
        )
      );
      // Where the choice's time goes, from the click: the request leaving the worker, its last
      // byte, the columns sent to the page, the drawing's event, the canvases, the next frame.
      const d = r.detail,
        clicked = r.origin + r.t0;
      choose.push({
        ms: r.done - r.t0,
        frameMs: r.frame - r.t0,
        toRequest: d.startedAt - clicked,
        fetch: d.fetchMs,
        toColumns: d.sentAt - d.startedAt - d.fetchMs,
        toEvent: r.origin + r.event - d.sentAt,
        canvases: r.done - r.event,
        toFrame: r.frame - r.done
      });
      parts.push(d);
    }

    await bare.close();

    // Redraws on the hive loaded: zooms of several widths at several places, and the presets.
    await page.goto(prog.url + '?prefetch=0&select=0');
    await page.waitForSelector('.zv-hive[data-id="1"]');
    await within(
      'the drawing of hive 1',
      page.evaluate(
        () =>
          new Promise((resolve) => {
            document.addEventListener('zv-drawn', resolve, { once: true });
            document.querySelector('.zv-hive[data-id="1"]').click();
          })
      )
    );
    await page.click('button[data-preset="all"]');
    const redraw = await page.evaluate(async () => {
      const app = ZV.app,
        st = app.state,
        times = [];
      const base = { from: st.base.from, to: st.base.to },
        span = base.to - base.from;
      const tick = () => new Promise((r) => queueMicrotask(r));
      const widths = [3, 7, 20, 34, 60, 180, 400, 1000];
      for (let rep = 0; rep < 3; rep++) {
        for (let i = 0; i < widths.length; i++) {
          const w = widths[i] * 86400,
            at = base.from + (((i * 37 + rep * 11) % 97) / 97) * (span - w);
          const t0 = performance.now();
          app.zoom(at, at + w);
          await tick();
          times.push(performance.now() - t0);
        }
        for (const p of ['p7', 'p30', 'season', 'year', 'all']) {
          const t0 = performance.now();
          document.querySelector('button[data-preset="' + p + '"]').click();
          await tick();
          times.push(performance.now() - t0);
        }
      }
      return times;
    });

    const cm = median(choose.map((c) => c.ms)),
      fm = median(floor.map((f) => f.ms)),
      cf = median(choose.map((c) => c.frameMs)),
      ff = median(floor.map((f) => f.frameMs));
    const med = (k) => median(parts.map((p) => p[k]));
    const cmed = (k) => f1(median(choose.map((c) => c[k])));
    console.log(
      `load average ${require('os')
        .loadavg()
        .map((x) => x.toFixed(2))
        .join(' ')} (the machine's other work slows the page's too)`
    );
    console.log(`record: 5 years, ${rows} rows in the hive, history answer ${(bytes / 1e6).toFixed(1)} MB; ${TRIALS} trials`);
    console.log(
      `choose hive -> charts drawn: median ${f1(cm)} ms (fetch ${f1(med('fetchMs'))}, reading the body ${f1(med('parseMs'))} (in the worker, while it arrives), columns ${f1(med('readMs'))}, the range's first analysis in the worker ${f1(med('firstMs'))}, analyse on the page ${f1(med('analyseMs'))}, draw ${f1(med('drawMs'))})`
    );
    console.log(
      `  from the click (medians): request leaves the worker ${cmed('toRequest')}, its last byte ${cmed('fetch')} later, columns sent ${cmed('toColumns')}, ` +
        `the drawing's event ${cmed('toEvent')}, its canvases ${cmed('canvases')}; the next frame ${cmed('toFrame')} after`
    );
    console.log(
      `floor, fetch + JSON.parse of the same answer: median ${f1(fm)} ms (fetch ${f1(median(floor.map((f) => f.fetchMs)))}, JSON.parse ${f1(median(floor.map((f) => f.parseMs)))})`
    );
    console.log(`ratio choose/floor: ${(cm / fm).toFixed(2)}x (target <= 1.0x) ${cm / fm <= 1.0 ? 'OK' : 'OVER'}`);
    console.log(`to the next animation frame on both sides: ${f1(cf)} vs ${f1(ff)} ms, ratio ${(cf / ff).toFixed(2)}x`);
    console.log(
      `redraw on zoom/range switch: median ${f1(median(redraw))} ms, p95 ${f1(p95(redraw))} ms over ${redraw.length} switches; median / 16 ms frame = ${(median(redraw) / 16).toFixed(2)} ${median(redraw) <= 16 ? 'OK' : 'OVER'}`
    );
    const frames = await frameBench(dir, page);
    const balance = await balanceBench(dir, page);
    fs.mkdirSync(path.join(H.ROOT, 'bench', 'out'), { recursive: true });
    fs.writeFileSync(path.join(H.ROOT, 'bench', 'out', 'web.json'), JSON.stringify({ choose, floor, redraw, parts, frames, balance }, null, 1));
  } finally {
    await bare.close();
    await b.close();
    await prog.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

// The real program on a generated record of hives x years (seed 11), with settings of its own.
async function serveGenerated(dir, name, hives, years) {
  const record = H.generate(path.join(dir, name + '.korzuv'), ['--hives', String(hives), '--years', String(years), '--seed', '11']);
  const config = path.join(dir, name + '-config');
  fs.mkdirSync(config);
  return H.startProgram(record, config);
}

// The page's frames while the other hives load: a record of 10 hives x 5 years, the page opened
// as a user opens it (the first hive chosen and drawn, then the other nine loaded one after the
// other in the background). Every gap between two animation frames from the first drawing until
// the last hive is loaded is a frame the page could not draw; the longest is reported.
async function frameBench(dir, page) {
  const prog = await serveGenerated(dir, 'ten-by-five', 10, 5);
  try {
    // The first drawing may come before the measuring starts: the page notes it from its start,
    // and Chromium's long animation frames (over 50 ms) with the scripts that ran in them.
    await page.addInitScript(() => {
      document.addEventListener('zv-drawn', () => (window.__zvDrawn = true), { once: true });
      window.__zvLong = [];
      new PerformanceObserver((list) => window.__zvLong.push(...list.getEntries())).observe({ type: 'long-animation-frame' });
    });
    const runs = [];
    for (let i = 0; i < Math.max(3, TRIALS >> 1); i++) {
      await page.goto(prog.url + '?hive=1');
      runs.push(
        await within(
          'the drawing of hive 1 and the loading of the nine others',
          page.evaluate(
            () =>
              new Promise((resolve) => {
                const gaps = [];
                let last = 0,
                  t0 = 0;
                const loaded = () => ZV.app.state.hives.every((h) => ZV.app.cache.entry(h.id) || ZV.app.cache.failure(h.id));
                const frame = (now) => {
                  if (last) gaps.push(now - last);
                  last = now;
                  if (!loaded()) return requestAnimationFrame(frame);
                  // What filled each long frame: its scripts (the longest first) and its rendering.
                  const long = (window.__zvLong || [])
                    .filter((f) => f.startTime > t0)
                    .map((f) => ({
                      ms: Math.round(f.duration),
                      render: Math.round(f.startTime + f.duration - f.renderStart),
                      scripts: f.scripts
                        .map((x) => ({
                          ms: Math.round(x.duration),
                          what: `${x.invoker} ${x.sourceFunctionName || ''}@${(x.sourceURL || '').split('/').pop()}`
                        }))
                        .sort((a, b) => b.ms - a.ms)
                    }));
                  resolve({ longest: Math.max(0, ...gaps), frames: gaps.length, over50: gaps.filter((g) => g > 50).length, ms: now - t0, long });
                };
                const start = () => {
                  t0 = performance.now();
                  requestAnimationFrame(frame);
                };
                if (window.__zvDrawn) start();
                else document.addEventListener('zv-drawn', start, { once: true });
              })
          )
        )
      );
    }
    const longest = runs.map((r) => r.longest);
    // A gap over 50 ms without a long animation frame: the page's thread was free, the frame
    // waited for the machine (the other processes, the raster and the workers on 2 cores).
    runs.forEach((r, i) =>
      console.log(
        `  trial ${i + 1}: long animation frames of the page's thread: ${r.long.length}` +
          r.long.map((f) => `\n    ${f.ms} ms (rendering ${f.render} ms): ${f.scripts.map((x) => `${x.what} ${x.ms} ms`).join(', ') || 'no script'}`).join('')
      )
    );
    console.log(
      `frames while 9 hives of 5 years load in the background, ${runs.length} trials: longest ${longest.map(f1).join(', ')} ms; ` +
        `over 50 ms: ${runs.map((r) => r.over50).join(', ')} of ${runs.map((r) => r.frames).join(', ')} frames ` +
        `(target: none over 50 ms) ${Math.max(...longest) <= 50 ? 'OK' : 'OVER'}; loading took ${runs.map((r) => f1(r.ms)).join(', ')} ms`
    );
    return runs;
  } finally {
    await prog.stop();
  }
}

// The balances of 10 hives x 10 years in the page: each hive is fetched, parsed, read and
// analysed (as the page does when it loads a hive), then all its seasons' balances are computed
// (as the page does after each analysis). The balance times of the ten hives are added up.
async function balanceBench(dir, page) {
  const prog = await serveGenerated(dir, 'ten-by-ten', 10, 10);
  try {
    const runs = [];
    for (let i = 0; i < Math.max(3, TRIALS >> 1); i++) {
      await page.goto(prog.url + '?prefetch=0&select=0');
      await page.waitForSelector('.zv-hive[data-id="10"]');
      runs.push(
        await page.evaluate(async () => {
          const r = { fetchParse: 0, analyse: 0, balance: 0, flows: 0, flowCount: 0, compare: 0, attention: 0, findings: 0, seasons: 0, rows: 0 };
          const facts = [];
          for (let id = 1; id <= 10; id++) {
            let t = performance.now();
            const value = JSON.parse(await (await fetch('index.php?r=dbget/history&hiveid=' + id, { cache: 'no-store' })).text());
            r.fetchParse += performance.now() - t;
            t = performance.now();
            const h = ZV.record.parseHistory(value);
            const an = ZV.analysis.analyse(h);
            r.analyse += performance.now() - t;
            t = performance.now();
            const all = ZV.balance.balances(h, an);
            r.balance += performance.now() - t;
            // The nectar flows, which the analysis finds in its pass over the days, again alone;
            // and the gain of the hive over each of its flows, as the ranking by a flow asks.
            t = performance.now();
            const flows = ZV.analysis.flows(an.daily, an.options);
            flows.forEach((f) => ZV.balance.gainOver(an.daily, f.from, f.to));
            r.flows += performance.now() - t;
            r.flowCount += flows.length;
            // The hive in the comparison over its whole history: its figures and its gain line.
            t = performance.now();
            const all10 = ZV.series.daily(an.daily, h.t[0], h.t[h.n - 1]);
            ZV.series.rangeFigures(an, h.t[0], h.t[h.n - 1]);
            ZV.series.gainSince(all10, h, an);
            r.compare += performance.now() - t;
            // What needs attention: the hive's facts, kept with its figures as the page does.
            t = performance.now();
            facts.push({ id: String(id), facts: ZV.attention.hiveFacts(h, an, all, {}) });
            r.attention += performance.now() - t;
            r.seasons += Object.keys(all).length;
            r.rows += h.n;
          }
          // The list of all ten, from their facts.
          const t = performance.now();
          r.findings = ZV.attention.find(facts, {}).findings.length;
          r.attention += performance.now() - t;
          return r;
        })
      );
    }
    const m = (k) => median(runs.map((r) => r[k]));
    console.log(`balances of 10 hives x 10 years (${runs[0].rows} rows, ${runs[0].seasons} hive-seasons), ${runs.length} trials:`);
    console.log(
      `  balance ${f1(m('balance'))} ms (target < 100 ms) ${m('balance') < 100 ? 'OK' : 'OVER'}; ` +
        `fetch + JSON.parse of the 10 answers ${f1(m('fetchParse'))} ms, read + analysis ${f1(m('analyse'))} ms`
    );
    console.log(`  ratio balance / (fetch + JSON.parse): ${(m('balance') / m('fetchParse')).toFixed(4)}x`);
    const all = m('balance') + m('flows') + m('compare');
    console.log(
      `  nectar flows (${runs[0].flowCount}) with the gain over each ${f1(m('flows'))} ms; the 10 hives compared over ` +
        `their 10 years (figures and gain lines) ${f1(m('compare'))} ms; with the balances ${f1(all)} ms ` +
        `(target < 100 ms) ${all < 100 ? 'OK' : 'OVER'}; ratio to fetch + JSON.parse ${(all / m('fetchParse')).toFixed(4)}x`
    );
    console.log(
      `  what needs attention (${runs[0].findings} findings): the ten hives' facts and their list ${f1(m('attention'))} ms ` +
        `(target < 100 ms) ${m('attention') < 100 ? 'OK' : 'OVER'}; ratio to fetch + JSON.parse ${(m('attention') / m('fetchParse')).toFixed(4)}x; ` +
        `with the balances, flows and comparison ${f1(all + m('attention'))} ms`
    );
    return runs;
  } finally {
    await prog.stop();
  }
}
