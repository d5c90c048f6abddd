// Unit tests of the page's reading and analysis code (no browser).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('../../web/js/record.js');
const A = require('../../web/js/analysis.js');
const S = require('../../web/js/series.js');
const CSV = require('../../web/js/csv.js');
const I18N = require('../../web/js/i18n.js');

const NM = 4294967295;
const T0 = 1653955200; // 2022-05-31 00:00 UTC
const UTC = A.fixedCalendar(0);

// A history entry from rows [t, grams, temp10+1000, rh10].
function history(rows, c = []) {
  return { hive: 1, d: rows.flat(), c };
}
// Rows every 10 minutes from start with the given weights (temperature 20 °C, humidity 50 %).
function series(start, weights) {
  return weights.map((w, i) => [start + i * 600, w, 1200, 500]);
}
function analyse(rows, opts = {}) {
  const h = R.parseHistory(history(rows));
  return { h, an: A.analyse(h, { calendar: UTC, ...opts }) };
}

test('reading rows: fields, missing values and malformed arrays', async (t) => {
  const cases = [
    {
      name: 'plain rows',
      d: [T0, 43512, 1187, 642, T0 + 600, 41187, 950, 1000],
      n: 2,
      problems: [],
      check: (h) => {
        assert.deepEqual(Array.from(h.w), [43512, 41187]);
        assert.deepEqual(Array.from(h.temp), [18.7, -5]);
        assert.deepEqual(Array.from(h.hum), [64.2, 100]);
      }
    },
    {
      name: 'not-measured and out-of-range fields are missing',
      d: [T0, NM, 2001, NM, T0 + 600, 1000001, NM, 1001, T0 + 1200, 0, 0, 0],
      n: 3,
      problems: [],
      check: (h) => {
        assert.ok(Number.isNaN(h.w[0]) && Number.isNaN(h.w[1]));
        assert.equal(h.w[2], 0);
        assert.ok(Number.isNaN(h.temp[0]));
        assert.equal(h.temp[2], -100);
        assert.ok(Number.isNaN(h.hum[1]));
        assert.deepEqual(h.has, { w: true, temp: true, hum: true });
      }
    },
    { name: 'length not a multiple of four', d: [T0, 1, 1000, 1, T0 + 600, 2], n: 1, problems: [{ code: 'dLength', count: 2, total: 6 }] },
    {
      name: 'rows with strings, fractions or zero time',
      d: ['x', 1, 1000, 1, T0, 1.5, 1000, 1, 0, 1, 1, 1, T0 + 600, 5, 1000, 5],
      n: 1,
      problems: [{ code: 'dBadRows', count: 3, total: 4 }]
    },
    {
      name: 'time not increasing',
      d: [T0, 1, 1000, 1, T0, 2, 1000, 2, T0 - 600, 3, 1000, 3, T0 + 600, 4, 1000, 4],
      n: 2,
      problems: [{ code: 'dOrder', count: 2, total: 4 }]
    },
    { name: '"d" not an array', d: 'nonsense', n: 0, problems: [{ code: 'dNotArray' }] },
    { name: 'no "d" member', d: undefined, n: 0, problems: [] }
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const h = R.parseHistory({ hive: 1, d: c.d, c: [] });
      assert.equal(h.n, c.n);
      assert.deepEqual(h.problems, c.problems);
      if (c.check) c.check(h);
    });
  }
  await t.test('answer that is no object', () => {
    assert.deepEqual(R.parseHistory([1, 2]).problems, [{ code: 'historyNotObject' }]);
  });
});

test('reading events: split at the first two bars, bad ones counted', () => {
  const h = R.parseHistory({ hive: 1, d: [], c: ['200|swarm|b', '100|inspection|Prohlídka: a|b "c"', 'garbage', '12x|note|t', 7, '300||empty kind'] });
  assert.deepEqual(h.events, [
    { t: 100, kind: 'inspection', text: 'Prohlídka: a|b "c"' },
    { t: 200, kind: 'swarm', text: 'b' },
    { t: 300, kind: '', text: 'empty kind' }
  ]);
  assert.deepEqual(h.problems, [{ code: 'cSkipped', count: 3, total: 6 }]);
  assert.deepEqual(R.parseHistory({ hive: 1, d: [], c: 'x' }).problems, [{ code: 'cNotArray' }]);
});

test('reading the hive list', () => {
  const r = R.parseHives([
    { id: 3, name: 'Úl 3', color: '#2C3E50' },
    { id: 4, name: '' },
    { name: 'no id' },
    { id: 3, name: 'again' },
    { id: '7', name: 'string id' }
  ]);
  assert.deepEqual(
    r.hives.map((h) => [h.id, h.name, h.color]),
    [
      ['3', 'Úl 3', '#2c3e50'],
      ['4', null, R.PALETTE[1]],
      ['7', 'string id', R.PALETTE[2]]
    ]
  );
  assert.deepEqual(r.problems, [
    { code: 'hivesSkipped', count: 1 },
    { code: 'hivesDuplicate', count: 1 }
  ]);
  assert.deepEqual(R.parseHives({ a: 1 }).problems, [{ code: 'hivesNotArray' }]);
});

test('texts in the right grammatical number', () => {
  const cs = I18N.create('cs'),
    en = I18N.create('en');
  // language, key, count, text
  const cases = [
    [cs, 'hivesSkipped', 1, '1 položka seznamu úlů nemá platné „id“ a byla vynechána'],
    [cs, 'hivesSkipped', 3, '3 položky seznamu úlů nemají platné „id“ a byly vynechány'],
    [cs, 'hivesSkipped', 5, '5 položek seznamu úlů nemá platné „id“ a bylo vynecháno'],
    [cs, 'hivesDuplicate', 1, '1 položka seznamu úlů opakuje „id“ úlu uvedeného dříve a byla vynechána'],
    [cs, 'dOrder', 2, 'měření („d“): 2 řádky nemají rostoucí čas a byly vynechány'],
    [cs, 'dOrder', 12, 'měření („d“): 12 řádků nemá rostoucí čas a bylo vynecháno'],
    [cs, 'dLength', 1, 'měření („d“): na konci zbývá 1 číslo, které netvoří celý řádek (4 čísla)'],
    [en, 'hivesSkipped', 1, '1 entry of the hive list has no valid "id" and was left out'],
    [en, 'hivesSkipped', 4, '4 entries of the hive list have no valid "id" and were left out'],
    [en, 'dLength', 3, 'readings ("d"): 3 numbers at the end do not make a whole row (4 numbers)']
  ];
  for (const [lang, key, count, text] of cases) assert.equal(lang.t(key, { count }), text, `${lang.lang} ${key} ${count}`);
});

test("hive colours: distinct for long lists, each at least 3:1 against the charts' white", () => {
  const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const lum = (hex) =>
    rgb(hex)
      .map((c) => {
        c /= 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      })
      .reduce((a, c, i) => a + c * [0.2126, 0.7152, 0.0722][i], 0);
  const hives = R.parseHives(Array.from({ length: 40 }, (_, i) => ({ id: i + 1, name: 'Úl ' + (i + 1) }))).hives;
  for (const h of hives) {
    assert.match(h.color, /^#[0-9a-f]{6}$/);
    assert.ok(1.05 / (lum(h.color) + 0.05) >= 3, `${h.name}: ${h.color} against white`);
  }
  // Any two of the first twenty are apart (the sum of the channels' differences); no colour
  // repeats among forty.
  const far = (a, b) => rgb(a).reduce((s, c, i) => s + Math.abs(c - rgb(b)[i]), 0) >= R.SAME_COLOR;
  for (let i = 0; i < 20; i++) for (let j = i + 1; j < 20; j++) assert.ok(far(hives[i].color, hives[j].color), `${hives[i].color} ${hives[j].color}`);
  assert.equal(new Set(hives.map((h) => h.color)).size, 40);

  // The record's own colours: kept when readable, darkened in the same hue when too light,
  // replaced when an earlier hive has (nearly) the same one.
  const own = R.parseHives(['#c0392b', '#E8A317', '#f1c40f', '#c0392b', '#c2392c', '#16a085'].map((color, i) => ({ id: i + 1, color }))).hives;
  assert.equal(own[0].color, '#c0392b');
  const [r0, g0, b0] = rgb('#e8a317'),
    [r1, g1, b1] = rgb(own[1].color);
  assert.ok(1.05 / (lum(own[1].color) + 0.05) >= 3 && Math.abs(r1 / r0 - g1 / g0) < 0.05 && Math.abs(r1 / r0 - b1 / b0) < 0.2, own[1].color);
  for (const i of [2, 3, 4])
    assert.ok(
      own.slice(0, i).every((h) => far(h.color, own[i].color)),
      `hive ${i + 1}: ${own[i].color}`
    );
  assert.equal(own[5].color, '#16a085');
});

test('interventions: steps above the limit per 5 minutes, grouped, left out of the daily change', async (t) => {
  // Day 1: flat 40 kg. Day 2: slow gain of 10 g per reading, a lid-off dip of 1.5 kg for two
  // readings in the morning, syrup fed (+6 kg) in the evening.
  const day1 = series(T0, Array(144).fill(40000));
  const w2 = [];
  for (let i = 0; i < 144; i++) {
    let w = 40000 + 10 * (i + 1);
    if (i === 60 || i === 61) w -= 1500;
    if (i >= 110) w += 6000;
    w2.push(w);
  }
  const { h, an } = analyse([...day1, ...series(T0 + 86400, w2)]);
  await t.test('grouped where they happened', () => {
    assert.equal(an.interventions.length, 2);
    const [dip, feed] = an.interventions;
    assert.equal(dip.t0, h.t[144 + 59]);
    assert.equal(dip.t1, h.t[144 + 62]);
    assert.equal(dip.steps, 2);
    assert.equal(dip.delta, -1490 + 1510); // down and back up, each with its 10 g gain
    assert.equal(feed.t0, h.t[144 + 109]);
    assert.equal(feed.t1, h.t[144 + 110]);
    assert.equal(feed.delta, 6010);
  });
  await t.test('daily change is the natural gain only', () => {
    assert.equal(an.daily.n, 2);
    assert.ok(Number.isNaN(an.daily.change[0]), 'no day before the first');
    // 144 steps of 10 g, less the three flagged ones (whose 10 g gains go with them).
    const flagged = Array.from(an.steps.flags).filter((f) => f === 1).length;
    assert.equal(flagged, 3);
    assert.equal(an.daily.change[1], 10 * 144 - 10 * 3);
    assert.equal(an.daily.wLast[1], w2[143]);
  });
  await t.test('a higher limit takes the dip for natural', () => {
    const r = analyse([...day1, ...series(T0 + 86400, w2)], { interventionLimit: 1000 });
    assert.equal(r.an.interventions.length, 1);
  });
  await t.test('the limit scales with the time between readings', () => {
    assert.equal(A.stepLimit(200, 600), 400);
    assert.equal(A.stepLimit(200, 60), 200);
    assert.equal(A.stepLimit(300, 600, 600), 300);
    assert.equal(A.stepLimit(300, 1800, 600), 900);
    const r = analyse([
      [T0, 40000, 1200, 500],
      [T0 + 3600, 41000, 1200, 500],
      [T0 + 3900, 40700, 1200, 500]
    ]);
    assert.deepEqual(Array.from(r.an.steps.flags), [0, 0, 1]); // 1 kg in an hour is natural, 300 g in 5 min is not
  });
});

test('probable swarms: drop within 20 minutes, confirmed by two readings, not coming back', async (t) => {
  const base = Array(30).fill(42000);
  const after = (w, n) => Array(n).fill(w);
  const cases = [
    { name: 'one-reading swarm of 2.3 kg', w: [...base, ...after(39700, 20)], swarms: 1, drop: 2300 },
    { name: 'swarm leaving over two readings', w: [...base, 40600, ...after(39600, 20)], swarms: 1, drop: 2400 },
    { name: 'lid off for 40 minutes and back (inspection)', w: [...base, ...after(39500, 4), ...after(42000, 20)], swarms: 0 },
    { name: 'supers taken off (harvest)', w: [...base, ...after(27000, 20)], swarms: 0 },
    { name: 'drop below the limit', w: [...base, ...after(41300, 20)], swarms: 0 },
    { name: 'not confirmed: only one reading after the drop', w: [...base, 39700, 39700], swarms: 0 },
    { name: 'one reading 3 kg up and back (a load cell jumping)', w: [...base, 45000, ...after(42000, 20)], swarms: 0 }
  ];
  // The same swarms whatever the intervention limit: a low one, the default, one far above
  // every step (which makes every step natural).
  for (const c of cases) {
    for (const interventionLimit of [100, 200, 6000]) {
      await t.test(`${c.name}, intervention limit ${interventionLimit} g`, () => {
        const { h, an } = analyse(series(T0, c.w), { interventionLimit });
        assert.equal(an.swarms.length, c.swarms);
        if (c.swarms) {
          assert.equal(an.swarms[0].drop, c.drop);
          assert.equal(an.swarms[0].t0, h.t[29]);
          assert.equal(an.interventions.length, 0, 'a swarm is no intervention');
          assert.equal(an.daily.change.length, 1);
        } else if (c.w[30] < 41000 && interventionLimit < 6000) {
          assert.ok(an.interventions.length >= 1, 'the step is an intervention');
        }
      });
    }
  }
  await t.test('a swarm counts in the daily change', () => {
    const rows = [...series(T0, Array(144).fill(42000)), ...series(T0 + 86400, [...Array(70).fill(42000), ...Array(74).fill(39700)])];
    const { an } = analyse(rows);
    assert.equal(an.daily.change[1], -2300);
  });
  await t.test('settable limit', () => {
    const { an } = analyse(series(T0, [...base, ...after(39700, 20)]), { swarmLimit: 2500 });
    assert.equal(an.swarms.length, 0);
  });
});

test('daily aggregation: local days, gaps, missing values', async (t) => {
  await t.test('min, mean, max and last per day; no change across a missing day', () => {
    const rows = [
      [T0 + 100, 1000, 1100, 400],
      [T0 + 700, 3000, NM, NM],
      [T0 + 1300, NM, 1300, 600],
      [T0 + 86400 + 100, 2000, 1000, 500],
      [T0 + 3 * 86400, 2500, 1000, 500]
    ];
    const { an } = analyse(rows);
    const d = an.daily;
    assert.equal(d.n, 3);
    assert.deepEqual(Array.from(d.start), [T0, T0 + 86400, T0 + 3 * 86400]);
    assert.deepEqual([d.wMin[0], d.wMean[0], d.wMax[0], d.wLast[0], d.wCount[0]], [1000, 2000, 3000, 3000, 2]);
    assert.deepEqual([d.tMin[0], d.tMean[0], d.tMax[0], d.hMean[0]], [10, 20, 30, 50]);
    assert.ok(Number.isNaN(d.change[0]));
    assert.equal(d.change[1], -1000);
    assert.ok(Number.isNaN(d.change[2]), 'the day before has no rows');
  });
  await t.test('days in the browser time zone across a clock change', () => {
    const saved = process.env.TZ;
    process.env.TZ = 'Europe/Prague';
    try {
      // 2022-03-27: clocks go forward, the local day has 23 hours.
      const start = Date.UTC(2022, 2, 25, 23, 0) / 1000; // 26 March 00:00 local
      const rows = [];
      for (let t = start; t < start + 3 * 86400; t += 3600) rows.push([t, 40000, 1100, 500]);
      const h = R.parseHistory(history(rows));
      const an = A.analyse(h, { calendar: A.localCalendar });
      assert.equal(an.daily.n, 4);
      assert.deepEqual(Array.from(an.daily.wCount), [24, 23, 24, 1]);
      assert.equal(an.daily.end[1] - an.daily.start[1], 23 * 3600);
    } finally {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    }
  });
});

test('hive summary: latest weight and natural change over 7 days', () => {
  const rows = [];
  for (let i = 0; i <= 10 * 24; i++) rows.push([T0 + i * 3600, 30000 + 100 * i + (i >= 200 ? 5000 : 0), 1100, 500]);
  rows.push([T0 + 241 * 3600, NM, 1100, 500]);
  const { an } = analyse(rows);
  assert.equal(an.summary.latest, 30000 + 24000 + 5000);
  assert.equal(an.summary.latestTime, T0 + 240 * 3600);
  assert.equal(an.summary.change7, 7 * 24 * 100 - 100, 'the feeding step is left out');
  assert.ok(Number.isNaN(analyse(rows.slice(0, 50)).an.summary.change7), 'shorter than 7 days');
});

test('chart series for a range', async (t) => {
  const rows = [...series(T0, [1, 2, 3]), ...series(T0 + 7200, [4, 5])];
  const h = R.parseHistory(history(rows));
  await t.test('raw: readings in the range, a break at a gap', () => {
    const v = S.raw(h, T0 + 600, T0 + 7800);
    assert.deepEqual(v.w, [2, 3, null, 4, 5]);
    assert.deepEqual(v.rows, [1, 2, -1, 3, 4]);
    assert.equal(S.countPoints(v.w), 4);
  });
  await t.test('mode by the length of the range', () => {
    assert.equal(S.modeFor(0, S.RAW_MAX_DAYS * 86400), 'raw');
    assert.equal(S.modeFor(0, S.RAW_MAX_DAYS * 86400 + 1), 'daily');
  });
  await t.test('daily: the days whose middle is in the range, a break at a missing day', () => {
    const r = [...series(T0, [1000]), ...series(T0 + 86400, [2000]), ...series(T0 + 3 * 86400, [4000])];
    const an = A.analyse(R.parseHistory(history(r)), { calendar: UTC });
    const v = S.daily(an.daily, T0 + 86400 + 10, T0 + 3 * 86400 + 43200);
    assert.deepEqual(v.w, [2000, null, 4000]);
    assert.deepEqual(v.days, [1, -1, 2]);
    assert.deepEqual(S.daily(an.daily, T0 + 43201, T0 + 3 * 86400 + 43199).days, [1], 'days whose middle is outside are left out');
    const b = S.changeBars(an.daily, T0, T0 + 3 * 86400 + 43200);
    assert.deepEqual(
      [b.gain, b.loss],
      [
        [null, 1000, null],
        [null, null, null]
      ]
    );
  });
  await t.test('join of hives on one time axis', () => {
    const j = S.join([
      [
        [1, 2, 4],
        [10, 20, 40],
        [0, 0, 0]
      ],
      [
        [2, 3],
        [200, null]
      ]
    ]);
    assert.deepEqual(j[0], [1, 2, 3, 4]);
    assert.deepEqual(j[1], [10, 20, undefined, 40]);
    assert.deepEqual(j[3], [undefined, 200, null, undefined]);
  });
});

test('CSV of a view holds exactly its rows, in the page language', async (t) => {
  const rows = [...series(T0, [40000, 40020, NM]), ...series(T0 + 7200, [39000, 40500])];
  const h = R.parseHistory(history(rows));
  const an = A.analyse(h, { calendar: UTC });
  const texts = I18N.create('cs').texts.csvCols;
  const opts = (lang) => ({
    texts,
    weight: (g) => g / 1000,
    temp: (c) => c,
    weightDigits: 3,
    time: (t, clock) => new Date(t * 1000).toISOString().slice(0, clock ? 16 : 10),
    sep: lang === 'cs' ? ';' : ',',
    decimal: lang === 'cs' ? ',' : '.'
  });
  await t.test('raw rows with marks', () => {
    const out = CSV.ofView(S.raw(h, T0, T0 + 86400), h, an, opts('cs'));
    const parsed = CSV.parse(out.text, ';');
    assert.equal(out.rows, 5);
    assert.equal(parsed.length, 6);
    assert.deepEqual(parsed[0], [texts.time, texts.unix, texts.weight, texts.temp, texts.hum, texts.mark]);
    assert.deepEqual(
      parsed.slice(1).map((r) => r[1]),
      rows.map((r) => String(r[0]))
    );
    assert.deepEqual(
      parsed.slice(1).map((r) => r[2]),
      ['40,000', '40,020', '', '39,000', '40,500']
    );
    assert.deepEqual(
      parsed.slice(1).map((r) => r[5]),
      ['', '', '', '', texts.intervention]
    );
    assert.equal(parsed[1][3], '20,0');
  });
  await t.test('daily rows, English separators', () => {
    const out = CSV.ofView(S.daily(an.daily, T0, T0 + 86399), h, an, opts('en'));
    const parsed = CSV.parse(out.text, ',');
    assert.equal(parsed.length, 2);
    assert.deepEqual(parsed[1].slice(0, 4), ['2022-05-31', '39.000', '39.880', '40.500']);
  });
  await t.test('quoting', () => {
    const text = CSV.build(
      [
        { title: 'a;b', value: () => 'say "hi"' },
        { title: 'n', digits: 1, value: () => -0.01 }
      ],
      1,
      { sep: ';', decimal: ',' }
    );
    assert.equal(text, '"a;b";n\r\n"say ""hi""";0,0\r\n');
  });
});

test('language: Czech unless the browser prefers English', () => {
  const cases = [
    [['cs-CZ', 'en'], 'cs'],
    [['en-US', 'cs'], 'en'],
    [['de', 'en-GB'], 'en'],
    [['de'], 'cs'],
    [[], 'cs'],
    [['sk'], 'cs']
  ];
  for (const [langs, want] of cases) assert.equal(I18N.pickLanguage(langs), want, langs.join(','));
  for (const k of Object.keys(I18N.TEXTS.cs)) assert.ok(k in I18N.TEXTS.en, 'English text for ' + k);
});

test('the analysis of a recent range alone agrees with the whole one there', () => {
  const rows = [];
  for (let i = 0; i < 20 * 144; i++) {
    let w = 40000 + (i % 144) * 5 - Math.floor(i / 144) * 300;
    if (i % 500 > 495) w -= 2000; // lid off now and then
    rows.push([T0 + i * 600, w, 1100 + (i % 50), 500]);
  }
  const h = R.parseHistory(history(rows));
  const whole = A.analyse(h, { calendar: UTC });
  const from = T0 + 12 * 86400 + 3600;
  const tail = A.analyseTail(h, { calendar: UTC }, from);
  assert.equal(tail.covered, from - 86400);
  const days = (an) => {
    const out = [];
    for (let k = 0; k < an.daily.n; k++) if (an.daily.start[k] >= tail.covered) out.push([an.daily.start[k], an.daily.wMean[k], an.daily.change[k]]);
    return out;
  };
  assert.deepEqual(days(tail), days(whole));
  const after = (list) => list.filter((x) => x.t0 >= tail.covered);
  assert.deepEqual(after(tail.interventions), after(whole.interventions));
  assert.deepEqual(tail.summary, whole.summary);
  const i = h.n - 10;
  assert.equal(tail.steps.flags[i - tail.rowOffset], whole.steps.flags[i]);
  assert.equal(A.analyseTail(h, { calendar: UTC }, T0).covered, -Infinity, 'from the start: the whole analysis');
});

test('the same window in every year, aligned by day of the year', () => {
  const saved = process.env.TZ;
  process.env.TZ = 'UTC';
  // Daily weights from 2021-01-01 to 2022-12-31 (UTC days): 2021 at 30 kg, 2022 at 40 kg, with
  // no readings in April 2021.
  const rows = [];
  for (let t = Date.UTC(2021, 0, 1) / 1000; t < Date.UTC(2023, 0, 1) / 1000; t += 6 * 3600) {
    const d = new Date(t * 1000);
    if (d.getUTCFullYear() === 2021 && d.getUTCMonth() === 3) continue;
    rows.push([t, d.getUTCFullYear() === 2021 ? 30000 : 40000, 1200, 500]);
  }
  const h = R.parseHistory(history(rows));
  const an = A.analyse(h, { calendar: UTC });
  const at = (y, m, d) => Date.UTC(y, m - 1, d) / 1000;
  // May: both years, on the same days; 2022 first.
  let s = S.sideBySide(h, an.daily, at(2022, 5, 1), at(2022, 6, 1));
  assert.equal(s.mode, 'raw');
  assert.deepEqual(
    s.years.map((y) => y.year),
    [2022, 2021]
  );
  assert.ok(s.x.every((x) => x >= at(2022, 5, 1) && x <= at(2022, 6, 1)));
  const drawn = (values) => [...new Set(values.filter((v) => v != null))];
  assert.deepEqual(drawn(s.years[0].values), [40000]);
  assert.deepEqual(drawn(s.years[1].values), [30000]);
  // April: 2021 has no readings and is left out.
  s = S.sideBySide(h, an.daily, at(2022, 4, 2), at(2022, 4, 29));
  assert.deepEqual(
    s.years.map((y) => y.year),
    [2022]
  );
  // A long window draws daily means, one point per day and year on the same x.
  s = S.sideBySide(h, an.daily, at(2022, 6, 1), at(2022, 9, 1));
  assert.equal(s.mode, 'daily');
  assert.equal(s.x.length, 92);
  assert.ok(s.years.every((y) => y.values.every((v) => v !== undefined && v !== null)));
  assert.equal(S.sideBySide(h, an.daily, at(2021, 1, 1), at(2022, 12, 31)), null, 'longer than a year');
  if (saved === undefined) delete process.env.TZ;
  else process.env.TZ = saved;
});

// Hives compared over a range: 10 days every 10 minutes (UTC days); the colony gains 144 g a
// day (1 g a reading) but loses 400 g on day 4; the beekeeper adds 5 kg on day 2 at noon, and a
// 2 kg swarm leaves on day 6 at noon.
test('the gain since the start of a range and the figures of a hive over it', async (t) => {
  const w = [];
  let g = 30000;
  for (let i = 0; i < 1440; i++) {
    g += Math.floor(i / 144) === 4 ? -400 / 144 : 1;
    if (i === 2 * 144 + 72) g += 5000;
    if (i >= 6 * 144 + 72 && i < 6 * 144 + 74) g -= 1000;
    w.push(Math.round(g));
  }
  const { h, an } = analyse(series(T0, w));
  assert.equal(an.interventions.length, 1);
  assert.equal(an.swarms.length, 1);
  const near = (a, b, what) => assert.ok(Math.abs(a - b) <= 8, `${what}: ${a} vs ${b}`);
  await t.test('range figures of days 1 to 8', () => {
    const f = S.rangeFigures(an, T0 + 86400, T0 + 9 * 86400 - 1);
    // 7 days of 144 g and one of -400 g, less the swarm's 2 kg; the 5 kg never counts.
    near(f.gain, 7 * 144 - 400 - 2000, 'gain');
    near(f.losses, -400 - (2000 - 144), "losses: day 4 and the swarm's day");
    near(f.bestDay.value, 144, 'best day');
    assert.equal(f.weight, w[9 * 144 - 1], 'the last weight of the last day');
    assert.equal(f.weightDay, T0 + 8 * 86400);
    assert.deepEqual(
      f.swarms.map((x) => x.t),
      an.swarms.map((x) => x.t)
    );
    assert.equal(S.rangeFigures(an, T0 + 20 * 86400, T0 + 30 * 86400), null, 'no day with a weight');
  });
  await t.test('the gain line of a daily view ends at the range gain; a raw view starts at 0', () => {
    const from = T0 + 86400,
      to = T0 + 9 * 86400 - 1;
    const daily = S.gainSince(S.daily(an.daily, from, to), h, an);
    near(daily[0], 144, "the first day's own gain");
    near(daily[daily.length - 1], S.rangeFigures(an, from, to).gain, 'the last day');
    const view = S.raw(h, T0 + 2 * 86400, T0 + 3 * 86400 - 1);
    const raw = S.gainSince(view, h, an);
    assert.equal(raw[0], 0);
    near(raw[raw.length - 1], 143, 'a day of readings after the first, the intervention left out');
    assert.ok(Math.abs(raw[80] - raw[70]) < 20, 'no jump at the intervention');
  });
});
