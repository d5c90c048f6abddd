// Unit tests of the page's settings (no browser): what is stored is read back, and a stored value
// that is not valid falls back to its default instead of reaching the analysis or the charts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const A = require('../../web/js/analysis.js');
const S = require('../../web/js/settings.js');
const T = require('../../web/js/attention.js');

// A storage like the browser's: texts under keys; `full` makes every write fail.
function storage(items = {}, full = false) {
  const m = new Map(Object.entries(items));
  return {
    m,
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => {
      if (full) throw new Error('QuotaExceededError');
      m.set(k, String(v));
    }
  };
}
const DEFAULT = S.open(null).values;

test('nothing stored, or no storage at all: the defaults', () => {
  for (const s of [
    null,
    storage(),
    {
      getItem: () => {
        throw new Error('SecurityError');
      }
    }
  ]) {
    const v = S.open(s).values;
    assert.equal(v.weightUnit, 'kg');
    assert.equal(v.swarmLimit, A.DEFAULTS.swarmLimit);
    assert.equal(v.preset, 'p30');
    assert.deepEqual(v.offsets, {});
    assert.equal(v.show.weight, true);
    assert.equal(v.show.seasons, false);
  }
  assert.equal(S.open(null, { lang: 'en' }).values.lang, 'en', "the page's default language");
});

test('stored values that are not valid fall back to their defaults', async (t) => {
  // key, stored text, value used
  const cases = [
    ['weightUnit', '"g"', 'kg'],
    ['tempUnit', '"K"', 'C'],
    ['lang', '"de"', 'cs'],
    ['interventionLimit', '-200', A.DEFAULTS.interventionLimit],
    ['swarmLimit', '0', A.DEFAULTS.swarmLimit],
    ['swarmWindow', '"1200"', A.DEFAULTS.swarmWindow],
    ['flowDay', '1e400', A.DEFAULTS.flowDay],
    ['flowMin', 'null', A.DEFAULTS.flowMin],
    ['interventionPer', 'not JSON', A.DEFAULTS.interventionPer],
    ['barScale', '[2000]', 2000],
    ['attentionDays', '2.5', T.DEFAULTS.days],
    ['jumpCount', '0', T.DEFAULTS.jumpCount],
    ['storesEmpty', '-22000', T.DEFAULTS.storesEmpty],
    ['silentHours', '"12"', T.DEFAULTS.silentHours],
    ['empties', '25000', {}],
    ['preset', '"custom"', 'p30'],
    ['hive', '""', null],
    ['offsets', '[1, 2]', {}],
    ['show', '"all"', DEFAULT.show]
  ];
  for (const [key, text, want] of cases) {
    await t.test(`${key} = ${text}`, () => {
      assert.deepEqual(S.open(storage({ ['zv.' + key]: text })).values[key], want);
    });
  }
  await t.test('valid parts of an object are kept', () => {
    const v = S.open(
      storage({
        'zv.offsets': JSON.stringify({ 1: 500.4, 2: 'x', 3: 0, 4: null, 5: -1200 }),
        'zv.show': JSON.stringify({ weight: false, seasons: 'yes', relative: true, unknown: true })
      })
    ).values;
    assert.deepEqual(v.offsets, { 1: 500, 5: -1200 });
    assert.deepEqual(v.show, { ...DEFAULT.show, weight: false, relative: true });
  });
  await t.test('every setting has a valid default', () => {
    for (const [key, f] of Object.entries(S.FIELDS)) if (f.def !== null) assert.ok(f.valid(f.def), key);
  });
});

test('a valid value is stored and read back; an invalid one changes nothing', () => {
  const s = storage();
  const a = S.open(s);
  assert.equal(a.set('swarmLimit', 1500), true);
  assert.equal(a.set('weightUnit', 'lb'), true);
  assert.equal(a.set('offsets', { 2: 300, 3: 0 }), true);
  for (const [key, bad] of [
    ['swarmLimit', -1],
    ['swarmLimit', NaN],
    ['swarmLimit', Infinity],
    ['weightUnit', 'stone'],
    ['offsets', 'x'],
    ['preset', 'custom']
  ]) {
    assert.equal(a.set(key, bad), false, `${key} ${bad}`);
  }
  assert.equal(a.values.swarmLimit, 1500);
  assert.equal(a.values.weightUnit, 'lb');
  assert.deepEqual(a.values.offsets, { 2: 300 });
  assert.equal(s.m.get('zv.swarmLimit'), '1500');
  const b = S.open(s).values;
  assert.equal(b.swarmLimit, 1500);
  assert.equal(b.weightUnit, 'lb');
  assert.deepEqual(b.offsets, { 2: 300 });
  assert.equal(b.preset, 'p30');
});

test('a storage that refuses to write: the value still holds for the page', () => {
  const a = S.open(storage({}, true));
  assert.equal(a.set('flowMin', 3000), true);
  assert.equal(a.values.flowMin, 3000);
  assert.deepEqual(S.analysisOptions(a.values), {
    interventionLimit: A.DEFAULTS.interventionLimit,
    interventionPer: A.DEFAULTS.interventionPer,
    swarmLimit: A.DEFAULTS.swarmLimit,
    swarmWindow: A.DEFAULTS.swarmWindow,
    flowDay: A.DEFAULTS.flowDay,
    flowMin: 3000
  });
  assert.equal(a.set('attentionDays', 7), true);
  assert.equal(a.set('jumpCount', 2.5), false, 'a count of jumps is whole');
  assert.deepEqual(S.attentionOptions(a.values), { ...T.DEFAULTS, days: 7 });
  // A hive's own weight without stores, where it has one.
  assert.equal(a.set('empties', { 2: 26500.4, 3: -1, 4: 'x' }), true);
  assert.deepEqual(a.values.empties, { 2: 26500 });
  assert.deepEqual([S.attentionOptions(a.values, '2').storesEmpty, S.attentionOptions(a.values, '1').storesEmpty], [26500, T.DEFAULTS.storesEmpty]);
});
