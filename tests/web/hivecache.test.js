// Unit tests of the page's hive cache (no browser): one request per hive however many ask, a
// failure never kept as an answer, the hives last used kept whole and the others shrunk to their
// figures, and settings that change while a hive loads.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const A = require('../../web/js/analysis.js');
const R = require('../../web/js/record.js');
const C = require('../../web/js/hivecache.js');
const B = require('../../web/js/balance.js');
const T = require('../../web/js/attention.js');

const T0 = 1685577600; // 2023-06-01 00:00 UTC
// A history answer: 20 days of readings every 10 minutes, gaining 500 g a day; hive 9's scale
// jumps 3 kg up for one reading three times on its last day.
function answer(id) {
  const d = [],
    n = 20 * 144,
    jumps = id === '9' ? [n - 100, n - 60, n - 20] : [];
  for (let i = 0; i < n; i++) d.push(T0 + i * 600, 40000 + Math.round((i * 500) / 144) + (jumps.includes(i) ? 3000 : 0), 1200, 500);
  return { hive: Number(id), d, c: [] };
}

// A cache over requests the test answers itself: fetch(id) waits until answer(id) or fail(id).
function harness(extra = {}) {
  const pending = {},
    asked = [],
    changed = [],
    completed = [],
    later = [];
  const settings = { options: { ...A.DEFAULTS }, offsets: {}, pinned: new Set(), attention: {} };
  const cache = C.create({
    fetch: (id) => {
      asked.push(id);
      return new Promise((resolve, reject) => {
        pending[id] = { resolve, reject };
      });
    },
    background: null,
    options: () => ({ ...settings.options }),
    attention: () => ({ ...settings.attention }),
    offset: (id) => settings.offsets[id] || 0,
    pinned: (id) => settings.pinned.has(id),
    keep: 2,
    later: (f) => later.push(f),
    onChange: (id) => changed.push(id),
    onBalances: () => {},
    onComplete: (id) => completed.push(id),
    // The range shown first: the last `days` days of the history, or all of it.
    firstFrom: (choice, h) => (choice.days == null ? null : h.t[h.n - 1] - choice.days * 86400),
    ...extra
  });
  return {
    cache,
    asked,
    changed,
    completed,
    later,
    settings,
    answer: (id) => {
      pending[id].resolve({ value: answer(id), fetchMs: 1, parseMs: 1 });
      delete pending[id];
    },
    fail: (id) => {
      const e = new Error('down');
      e.kind = 'net';
      pending[id].reject(e);
      delete pending[id];
    },
    // Loads one hive to the end.
    loaded: async function (id) {
      const p = cache.load(id);
      if (pending[id]) this.answer(id);
      return p;
    }
  };
}

test('one request for a hive however many ask while it loads, none once it is kept', async () => {
  const t = harness();
  const a = t.cache.load('1'),
    b = t.cache.load('1');
  assert.equal(t.cache.loading('1'), true);
  t.answer('1');
  const [ea, eb] = await Promise.all([a, b]);
  assert.equal(ea, eb);
  assert.equal(ea.h.n, 20 * 144);
  assert.equal(await t.cache.load('1'), ea);
  assert.deepEqual(t.asked, ['1']);
  assert.equal(t.cache.loading('1'), false);
});

test('a failed request is remembered but not kept: the next load asks again', async () => {
  const t = harness();
  const first = t.cache.load('1');
  const again = t.cache.load('1');
  t.fail('1');
  await assert.rejects(first, { kind: 'net' });
  await assert.rejects(again, { kind: 'net' });
  assert.equal(t.cache.entry('1'), undefined);
  assert.equal(t.cache.failure('1').kind, 'net');
  assert.equal(t.cache.loading('1'), false);
  assert.ok(t.changed.includes('1'), 'the list is told of the failure');

  const retry = t.cache.load('1');
  t.answer('1');
  assert.equal((await retry).h.n, 20 * 144);
  assert.equal(t.cache.failure('1'), null);
  assert.deepEqual(t.asked, ['1', '1']);
});

test('the hives last used are kept whole, the others keep their figures and are fetched again', async () => {
  const t = harness();
  t.settings.pinned.add('1'); // the chosen hive, used first
  for (const id of ['1', '2', '3', '4']) await t.loaded(id);
  const whole = (id) => !!t.cache.entry(id).h;
  assert.deepEqual(['1', '2', '3', '4'].map(whole), [true, false, true, true], 'keep 2, and the pinned one');
  const shrunk = t.cache.entry('2');
  assert.deepEqual(Object.keys(shrunk).sort(), ['attention', 'balances', 'days', 'id', 'problems', 'summary']);
  assert.equal(shrunk.attention.last, T0 + (20 * 144 - 1) * 600, 'the facts of what needs attention stay for the list');
  assert.ok(shrunk.summary.latest > 40000);
  assert.equal(shrunk.days.n, 20);
  assert.ok(shrunk.balances[2023], 'the season balances stay for the table');

  // Using a kept hive again makes it the most recent: the other one goes.
  await t.cache.load('3');
  await t.loaded('5');
  assert.deepEqual(['3', '4', '5'].map(whole), [true, false, true]);
  // A shrunk hive needed whole is fetched again.
  const asked = t.asked.length;
  await t.loaded('2');
  assert.equal(t.asked.length, asked + 1);
  assert.ok(whole('2'));
});

test('a first look at the end of a history is completed after the first drawing', async () => {
  const t = harness();
  const p = t.cache.load('1', () => ({ days: 3 }));
  t.answer('1');
  const e = await p;
  assert.ok(e.an.covered > T0, 'the first analysis covers the last days only');
  assert.equal(e.balances, undefined);
  assert.equal(t.later.length, 1);
  t.later[0]();
  assert.equal(e.an.covered, -Infinity);
  assert.ok(e.balances[2023]);
  assert.deepEqual(t.completed, ['1']);
});

test('a hive loaded on another thread with settings changed meanwhile is analysed with the new ones', async (t) => {
  const cases = [
    { name: 'same settings', change: () => {}, swarmLimit: A.DEFAULTS.swarmLimit, offset: 0 },
    {
      name: 'a detection limit changed',
      change: (s) => {
        s.options.swarmLimit = 2500;
      },
      swarmLimit: 2500,
      offset: 0
    },
    {
      name: "the hive's offset changed",
      change: (s) => {
        s.offsets['1'] = -1000;
      },
      swarmLimit: A.DEFAULTS.swarmLimit,
      offset: -1000
    }
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      let finish;
      const h = harness({
        // Like the worker: reads and analyses with the settings it was given.
        background: (id, offset, options) =>
          new Promise((resolve) => {
            finish = () => {
              const raw = R.parseHistory(answer(id));
              const hh = A.withOffset(raw, offset);
              resolve({ raw, h: hh, an: A.analyse(hh, options), timing: {} });
            };
          })
      });
      const p = h.cache.load('1', null, true);
      c.change(h.settings);
      finish();
      const e = await p;
      assert.deepEqual(h.asked, [], "not fetched on the page's thread");
      assert.equal(e.an.options.swarmLimit, c.swarmLimit);
      assert.equal(e.h.w[0], 40000 + c.offset);
      assert.equal(e.summary.latest, e.h.w[e.h.n - 1]);
    });
  }
  await t.test('no other thread to be had: loaded here', async () => {
    const h = harness({ background: () => null });
    const p = h.cache.load('1', null, true);
    h.answer('1');
    assert.equal((await p).h.n, 20 * 144);
    assert.deepEqual(h.asked, ['1']);
  });
});

test('new settings: the whole hives are analysed again, the shrunk ones dropped to be loaded again', async () => {
  const t = harness();
  for (const id of ['1', '2', '3']) await t.loaded(id);
  assert.equal(t.cache.entry('1').h, undefined);
  t.settings.offsets['3'] = 2000;
  t.changed.length = 0;
  t.cache.reanalyse();
  assert.equal(t.cache.entry('1'), undefined);
  assert.equal(t.cache.entry('3').h.w[0], 42000);
  assert.equal(t.cache.entry('3').summary.latest, t.cache.entry('3').h.w[t.cache.entry('3').h.n - 1]);
  assert.deepEqual(t.changed.sort(), ['1', '2', '3']);
});

test("new limits of what needs attention: the whole hives' facts found again, the shrunk ones dropped", async () => {
  const t = harness();
  for (const id of ['1', '2', '9']) await t.loaded(id);
  const jumps = () => t.cache.entry('9').attention.sensor.map((s) => `${s.kind} ${s.count}`);
  assert.deepEqual(jumps(), ['jumping 3'], 'three jumps a day by the defaults');
  assert.ok(t.cache.entry('1').attention && !t.cache.entry('1').h, 'a shrunk hive keeps its facts');
  t.settings.attention = { jumpCount: 4 };
  t.changed.length = 0;
  t.cache.recheck();
  assert.deepEqual(jumps(), []);
  assert.equal(t.cache.entry('1'), undefined, 'to be loaded again with the new limits');
  assert.deepEqual(t.changed.sort(), ['1', '2', '9']);
});

test('a hive to be shown, read on the other thread: drawn from its columns, completed by that thread', async (t) => {
  let shownFirst = { days: 3 };
  const lastDays = () => shownFirst;
  // A thread that answers the columns at once, with the analysis of the range shown first when
  // it makes one (ahead), and the analysis of the whole when told.
  function threaded(fail, ahead) {
    const jobs = [];
    const h = harness({
      chosen: (id, offset, options, first, attention, choice) => {
        assert.equal(first, true);
        const raw = R.parseHistory(answer(id));
        const job = { choice };
        if (ahead && choice) {
          const hh = A.withOffset(raw, offset);
          job.first = A.analyseTail(hh, options, hh.t[hh.n - 1] - choice.days * 86400);
          delete job.first.options.calendar;
        }
        const analysis = new Promise((resolve, reject) => {
          job.finish = () => {
            if (fail) return reject(new Error('worker'));
            const hh = A.withOffset(raw, offset);
            job.an = A.analyse(hh, options);
            const balances = B.balances(hh, job.an);
            job.figures = { balances, attention: T.hiveFacts(hh, job.an, balances, attention) };
            delete job.an.options.calendar; // as from a worker: functions do not cross
            resolve({ an: job.an, figures: job.figures, timing: {} });
          };
        });
        jobs.push(job);
        job.told = 0;
        return Promise.resolve({ raw, first: job.first, timing: { fetchMs: 1 }, analysis, go: () => job.told++ });
      }
    });
    return { h, jobs };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));
  await t.test('the range shown first, then the whole from the thread', async () => {
    const { h, jobs } = threaded(false);
    const e = await h.cache.load('1', lastDays);
    assert.notEqual(e.an.covered, -Infinity, 'the first analysis covers the end only');
    assert.deepEqual(h.asked, [], "not fetched on the page's thread");
    jobs[0].finish();
    await settle();
    assert.equal(e.an, jobs[0].an, "the thread's analysis");
    assert.ok(e.an.options.calendar, 'its calendar set again on the page');
    assert.deepEqual(h.completed, ['1']);
    assert.equal(e.balances, jobs[0].figures.balances, "the thread's balances of the whole history");
    assert.equal(e.attention, jobs[0].figures.attention, "the thread's facts of what needs attention");
    assert.equal(e.an.summary.latest, e.h.w[e.h.n - 1]);
  });
  await t.test('the whole analysed by the thread once the first drawing is on the screen, at once for a first look at the whole', async () => {
    const { h, jobs } = threaded(false);
    await h.cache.load('1', lastDays);
    assert.equal(jobs[0].told, 0, 'told before the first drawing');
    assert.equal(h.later.length, 1);
    h.later[0]();
    assert.equal(jobs[0].told, 1);
    const whole = h.cache.load('2');
    await settle();
    assert.equal(jobs[1].told, 1, 'a first look at the whole waits for it: told at once');
    jobs[1].finish();
    await whole;
  });
  await t.test('limits of what needs attention changed before the thread is done: its analysis kept, the facts found here', async () => {
    const { h, jobs } = threaded(false);
    const e = await h.cache.load('9', lastDays);
    h.settings.attention = { jumpCount: 4 };
    jobs[0].finish();
    await settle();
    assert.equal(e.an, jobs[0].an, "the thread's analysis");
    assert.deepEqual(e.balances, jobs[0].figures.balances);
    assert.notEqual(e.attention, jobs[0].figures.attention);
    assert.deepEqual(e.attention, T.hiveFacts(e.h, e.an, e.balances, { jumpCount: 4 }), 'the facts with the new limits');
  });
  await t.test('settings changed before the thread is done: the whole analysed here with the new ones', async () => {
    const { h, jobs } = threaded(false);
    const e = await h.cache.load('1', lastDays);
    h.settings.offsets['1'] = 500;
    h.settings.options.swarmLimit = 1234;
    h.cache.reanalyse(['1']);
    jobs[0].finish();
    await settle();
    assert.notEqual(e.an, jobs[0].an);
    assert.equal(e.an.options.swarmLimit, 1234);
    assert.equal(e.h.w[0], 40500);
  });
  await t.test('a first look at the whole waits for the thread', async () => {
    const { h, jobs } = threaded(false);
    const p = h.cache.load('1');
    await settle();
    assert.equal(h.cache.entry('1'), undefined, 'not there before its analysis');
    jobs[0].finish();
    const e = await p;
    assert.equal(e.an, jobs[0].an);
  });
  await t.test("the thread's analysis of the range shown first: drawn from it", async () => {
    const { h, jobs } = threaded(false, true);
    const e = await h.cache.load('1', lastDays);
    assert.deepEqual(jobs[0].choice, { days: 3 }, 'the choice of the range went to the thread');
    assert.equal(e.an, jobs[0].first, "the thread's first analysis");
    assert.ok(e.an.options.calendar, 'its calendar set again on the page');
    assert.ok(e.an.covered > T0 && e.an.covered <= e.h.t[e.h.n - 1] - 4 * 86400);
    jobs[0].finish();
    await settle();
    assert.equal(e.an, jobs[0].an, 'then the whole');
  });
  // What the thread made of the range shown first, when the page needs another analysis once
  // the columns are here: made on the page's thread as without it.
  const notAdopted = [
    {
      name: 'a longer range chosen meanwhile',
      change: () => {
        shownFirst = { days: 10 };
      },
      check: (e) => assert.ok(e.an.covered <= e.h.t[e.h.n - 1] - 11 * 86400, 'covers the longer range')
    },
    {
      name: "the hive's offset changed meanwhile",
      change: (s) => {
        s.offsets['1'] = 700;
      },
      check: (e) => assert.equal(e.an.daily.wLast[e.an.daily.n - 1], e.h.w[e.h.n - 1], 'with the new offset')
    },
    {
      name: 'a detection limit changed meanwhile',
      change: (s) => {
        s.options.swarmLimit = 2500;
      },
      check: (e) => assert.equal(e.an.options.swarmLimit, 2500)
    }
  ];
  for (const c of notAdopted) {
    await t.test(`the thread's first analysis left for one made here: ${c.name}`, async () => {
      shownFirst = { days: 3 };
      const { h, jobs } = threaded(false, true);
      const p = h.cache.load('1', lastDays);
      c.change(h.settings);
      const e = await p;
      shownFirst = { days: 3 };
      assert.ok(jobs[0].first, 'the thread made one');
      assert.notEqual(e.an, jobs[0].first);
      assert.notEqual(e.an.covered, -Infinity, 'still a first look at the end');
      c.check(e);
    });
  }
  await t.test('the thread fails after the columns: the whole analysed here', async () => {
    const { h, jobs } = threaded(true);
    const e = await h.cache.load('1', lastDays);
    jobs[0].finish();
    await settle();
    assert.equal(e.an.covered, -Infinity);
    assert.deepEqual(h.completed, ['1']);
  });
});
