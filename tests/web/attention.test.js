// What needs attention (web/js/attention.js): on rows built by hand where each rule's edge is
// known, and against what korzuv-gen simulated (its --truth file) on generated records.
'use strict';
// Days are the browser's local ones: the site's zone, as the browser tests use.
process.env.TZ = 'Europe/Prague';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const R = require('../../web/js/record.js');
const A = require('../../web/js/analysis.js');
const B = require('../../web/js/balance.js');
const T = require('../../web/js/attention.js');
const H = require('./helpers');

const DAY = 86400;
const local = (y, m, d, hour = 0) => new Date(y, m - 1, d, hour).getTime() / 1000;
const dayOf = (t) => new Date(t * 1000).toLocaleDateString('en-CA');

// A hive read every 10 minutes from `from` for `days` days: weight(t) in grams (null: not
// measured) and the rows' own breaks (stop: no rows from then on).
function hive({ from = local(2023, 8, 1), days = 30, weight, stop = Infinity, events = [] }) {
  const d = [];
  for (let t = from; t < from + days * DAY && t < stop; t += 600) {
    const w = weight(t);
    d.push(t, w == null ? 4294967295 : Math.round(w), 1150, 600);
  }
  return R.parseHistory({ hive: 1, d, c: events });
}
function facts(h, opts) {
  const an = A.analyse(h);
  return T.hiveFacts(h, an, B.balances(h, an), opts);
}
function findings(hives, opts) {
  return T.find(
    hives.map((h, i) => ({ id: String(i + 1), facts: facts(h, opts) })),
    opts
  ).findings;
}
const kinds = (list) => list.map((f) => `${f.kind} ${f.hive} ${dayOf(f.day)}`);

// Three hives in August, each losing 40 g a day with a little noise of its own.
const calm = (k) => (t) => 40000 + 1000 * k - (40 * (t - local(2023, 8, 1))) / DAY + 3 * Math.sin(t / 900 + k);
// `total` grams lost in equal steps over `readings` readings from `at` on (natural steps when
// each is below the intervention limit of 400 g a reading).
const ramp = (t, at, total, readings) => (-total * Math.max(0, Math.min(readings, Math.floor((t - at) / 600) + 1))) / readings;

test('the rules on hives built by hand', async (t) => {
  await t.test('quiet hives raise nothing', () => {
    assert.deepEqual(findings([0, 1, 2].map((k) => hive({ weight: calm(k) }))), []);
  });

  await t.test('a silent scale, by the settable hours', () => {
    const hives = [hive({ weight: calm(0) }), hive({ weight: calm(1), stop: local(2023, 8, 30, 8) })];
    const end = local(2023, 8, 31) - 600;
    const f = findings(hives);
    assert.deepEqual(kinds(f), ['silent 2 2023-08-30']);
    assert.equal(f[0].figures.last, local(2023, 8, 30, 8) - 600);
    assert.equal(f[0].figures.hours, (end - f[0].figures.last) / 3600);
    assert.deepEqual(findings(hives, { silentHours: 17 }), []);
    // Readings without a weight are no readings of the scale.
    const blind = hive({ weight: (tt) => (tt >= local(2023, 8, 30, 8) ? null : calm(1)(tt)) });
    assert.deepEqual(kinds(findings([hives[0], blind])), ['silent 2 2023-08-30']);
  });

  await t.test("a loss beyond the hive's own days and the other hives", () => {
    // Robbers take 3 kg from hive 2 on 25 August (150 g a reading over 3 hours: natural steps).
    const robbed = (tt) => calm(1)(tt) + ramp(tt, local(2023, 8, 25, 10), 3000, 20);
    const hives = [hive({ weight: calm(0) }), hive({ weight: robbed }), hive({ weight: calm(2) })];
    const f = findings(hives);
    assert.deepEqual(kinds(f), ['loss 2 2023-08-25']);
    assert.ok(Math.abs(f[0].figures.loss - 3040) < 30, JSON.stringify(f[0].figures));
    assert.ok(Math.abs(f[0].figures.own + 40) < 10 && Math.abs(f[0].figures.others + 40) < 10, JSON.stringify(f[0].figures));
    assert.equal(f[0].figures.hives, 2);
    assert.deepEqual(findings(hives, { lossLimit: 3500 }), [], 'the limit is settable');
    assert.deepEqual(kinds(findings(hives, { days: 6 })), ['loss 2 2023-08-25'], 'the last 6 days: 25 to 30 August');
    assert.deepEqual(findings(hives, { days: 5 }), [], 'older than the days looked at');
    // Alone, the hive's own days decide.
    assert.deepEqual(kinds(findings([hives[1]])), ['loss 1 2023-08-25']);
  });

  await t.test("a loss that the other hives share, or the hive's own days explain, is none", () => {
    // Something taken off every roof on one day (soaked straw, snow): all hives lose 2 kg.
    const shared = (k) => (tt) => calm(k)(tt) + ramp(tt, local(2023, 8, 25, 12), 2000, 10);
    assert.deepEqual(findings([0, 1, 2].map((k) => hive({ weight: shared(k) }))), []);
    // A hive whose days gain and lose 2 kg by turns: a 2 kg loss is one of its days, even when
    // the other hives lose nothing.
    const swinging = (tt) => {
      const day = Math.floor((tt - local(2023, 8, 1)) / DAY),
        part = ((tt - local(2023, 8, 1)) % DAY) / DAY;
      return 40000 + 2000 * (day % 2 ? 1 - part : part);
    };
    assert.deepEqual(findings([hive({ weight: swinging }), hive({ weight: calm(1) }), hive({ weight: calm(2) })]), []);
  });

  await t.test('a swarm in the last days, with its drop', () => {
    const at = local(2023, 8, 27, 12);
    const swarm = (tt) => calm(0)(tt) - (tt >= at ? 1800 : 0) - (tt >= at + 600 ? 600 : 0);
    const f = findings([hive({ weight: swarm }), hive({ weight: calm(1) })]);
    assert.deepEqual(kinds(f), ['swarm 1 2023-08-27']);
    assert.ok(Math.abs(f[0].figures.drop - 2400) < 20, JSON.stringify(f[0].figures));
    assert.deepEqual(findings([hive({ weight: swarm }), hive({ weight: calm(1) })], { days: 3 }), []);
  });

  await t.test('a flat scale and a jumping one', () => {
    // Hive 1's load cell stuck at one value from 29 August 6:00; hive 2's jumping 3 kg up or
    // 8 kg down for single readings, four times on 28 August (a jump up and back is no swarm).
    const stuck = (tt) => (tt >= local(2023, 8, 29, 6) ? 39000 : calm(0)(tt));
    const jumps = [8, 11, 15, 20].map((hour) => local(2023, 8, 28, hour));
    const jumping = (tt) => calm(1)(tt) + (jumps.includes(tt) ? (jumps.indexOf(tt) % 2 ? 3000 : -8000) : 0);
    const f = findings([hive({ weight: stuck }), hive({ weight: jumping }), hive({ weight: calm(2) })]);
    assert.deepEqual(kinds(f), ['flat 1 2023-08-30', 'jumping 2 2023-08-28']);
    assert.equal(f[0].figures.from, local(2023, 8, 29, 6));
    assert.equal(f[0].figures.weight, 39000);
    assert.deepEqual([f[1].figures.count, f[1].figures.largest > 7900], [4, true]);
    // Settable: a longer flat time, a larger jump, more jumps a day.
    assert.deepEqual(kinds(findings([hive({ weight: stuck }), hive({ weight: jumping })], { flatHours: 48, jumpCount: 5 })), []);
    assert.deepEqual(kinds(findings([hive({ weight: stuck }), hive({ weight: jumping })], { flatHours: 48, jumpLimit: 3500 })), []);
    // One lid lifted for a reading is no fault.
    const lid = (tt) => calm(1)(tt) - (tt === local(2023, 8, 28, 11) ? 3000 : 0);
    assert.deepEqual(findings([hive({ weight: calm(0) }), hive({ weight: lid })]), []);
  });

  await t.test('winter stores from the autumn level and the consumption so far', () => {
    // Fed 10 kg on 20 August (60 kg after it), then losing 120 g a day to the evening of 10
    // February (174 days): 20.9 kg eaten; a hive of 30 kg without stores has 9.1 kg left, and
    // 6 kg are eaten in the 50 days to 1 April.
    const fed = local(2023, 8, 20, 18);
    const weight = (tt) => 50000 + (tt >= fed ? 10000 : 0) - (120 * Math.max(0, tt - local(2023, 8, 21))) / DAY;
    const h = hive({ from: local(2023, 7, 1), days: 225, weight, events: [`${fed - 60}|feeding|Krmení`] });
    const one = (opts) => T.find([{ id: '1', facts: facts(h, opts) }], opts).findings;
    assert.deepEqual(one({ storesEmpty: 30000 }), []);
    const f = one({ storesEmpty: 30000, storesLimit: 9500 });
    assert.deepEqual(kinds(f), ['stores 1 2024-02-10']);
    const s = f[0].figures;
    assert.equal(s.autumn.day, local(2023, 8, 20));
    assert.equal(s.autumn.weight, 60000);
    assert.ok(Math.abs(s.stores - 9120) < 100 && Math.abs(s.used - 20880) < 100, JSON.stringify(s));
    assert.ok(Math.abs(s.rate - 120) < 2, JSON.stringify(s));
    assert.ok(Math.abs(s.atSpring - (s.stores - 50 * s.rate)) < 10, JSON.stringify(s));
    assert.equal(s.spring, local(2024, 4, 1));
    // A heavier empty hive: 5.6 kg now, above the limit, but none left before spring.
    const empty = one({ storesEmpty: 33500 });
    assert.deepEqual(kinds(empty), ['stores 1 2024-02-10']);
    assert.ok(empty[0].figures.stores > 5000 && empty[0].figures.atSpring < 0, JSON.stringify(empty[0].figures));
    // In summer there is nothing to say about winter stores.
    const summer = hive({ from: local(2023, 7, 1), days: 60, weight, events: [`${fed - 60}|feeding|Krmení`] });
    assert.equal(facts(summer, {}).stores, null);
  });
});

// The generator's truth. A robbing is found as a loss whose excess over the other hives' day is
// the honey taken (within 0.5 kg: the robbed hive's own natural change that day). Two kinds of records of 4 hives from 1 March 2022: to 17 September
// (hive 1's scale silent for the last 30 hours, robbers taking 4 kg from hive 3 on 8 September)
// and to 10 February 2023 (hive 3 silent for 20 hours, hive 2 on low stores); and each without
// those options. Each simulated case is found with its hive and day, and nothing else is. The
// stores are judged with each hive's weight without stores from the truth (what a beekeeper
// who weighed the empty hive sets); a hive whose stores the truth puts within 0.5 kg of the
// limit may fall either way.
const skip = H.tool('korzuv-gen') && H.tool('korzuv') ? false : 'korzuv-gen and korzuv are not built';
const SEEDS = [3, 8, 21, 5];
const RECORDS = {
  autumn: ['--years', '0.55', '--silent', '1:30', '--robbing', '3:2022-09-08:4'],
  winter: ['--years', '0.95', '--silent', '3:20', '--low-stores', '2']
};
const STORES_BAND = 500;

function generated(dir, name, seed, extra) {
  const record = path.join(dir, `${name}.korzuv`),
    truthFile = path.join(dir, `${name}.json`);
  execFileSync(H.tool('korzuv-gen'), ['--hives', '4', '--start', '2022-03-01', '--seed', String(seed), ...extra, '-o', record, '--truth', truthFile]);
  const truth = JSON.parse(fs.readFileSync(truthFile, 'utf8'));
  const hives = truth.hives.map((t) => {
    const h = R.parseHistory(JSON.parse(H.korzuv('history', record, String(t.id))));
    return { id: String(t.id), truth: t, facts: facts(h, { storesEmpty: t.end.base * 1000 }) };
  });
  const r = T.find(hives, {});
  return { truth, hives, end: r.end, found: r.findings };
}

test('what the generator simulated is found, and nothing on quiet records', { skip }, async (t) => {
  const dir = H.tempDir('zv-attention-');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  let cases = 0;
  for (const seed of SEEDS) {
    for (const [kind, extra] of Object.entries(RECORDS)) {
      await t.test(`seed ${seed}, ${kind}`, () => {
        const expected = [];
        const check = (r, where) => {
          const limit = T.DEFAULTS.storesLimit;
          const unsure = new Set(r.hives.filter((x) => Math.abs(x.truth.end.stores * 1000 - limit) < STORES_BAND).map((x) => x.id));
          const found = r.found.filter((f) => !(f.kind === 'stores' && unsure.has(f.hive)));
          const want = [];
          for (const x of r.hives) {
            for (const a of x.truth.attention) {
              if (a.kind === 'silent')
                want.push({ kind: 'silent', hive: x.id, day: dayOf(a.time - 600), ok: (f) => Math.abs(f.figures.hours - a.hours) < 0.01 });
              if (a.kind === 'robbing')
                want.push({ kind: 'loss', hive: x.id, day: dayOf(a.time), ok: (f) => Math.abs(f.figures.loss + f.figures.others - a.mass * 1000) < 500 });
            }
            if (x.truth.end.stores * 1000 < limit - STORES_BAND) {
              want.push({ kind: 'stores', hive: x.id, day: dayOf(r.end), ok: (f) => Math.abs(f.figures.stores - x.truth.end.stores * 1000) < 1000 });
            }
            for (const s of x.truth.seasons.flatMap((season) => season.swarms)) {
              if (s.time > r.end - T.DEFAULTS.days * DAY) want.push({ kind: 'swarm', hive: x.id, day: s.date, ok: () => true });
            }
          }
          const text = (list) => list.map((f) => `${f.kind} ${f.hive} ${typeof f.day === 'number' ? dayOf(f.day) : f.day}`).sort();
          assert.deepEqual(text(found), text(want), `${where}: ${JSON.stringify(r.found.map((f) => [f.kind, f.hive, f.figures]))}`);
          for (const w of want) {
            const f = found.find((x) => x.kind === w.kind && x.hive === w.hive);
            assert.ok(w.ok(f), `${where}: ${w.kind} of hive ${w.hive}: ${JSON.stringify(f.figures)}`);
          }
          return want.length;
        };
        const simulated = generated(dir, `${kind}-${seed}`, seed, extra);
        expected.push(check(simulated, 'simulated'));
        assert.ok(
          simulated.truth.hives.some((x) => x.attention.length),
          'the options simulated something'
        );
        const quiet = generated(dir, `${kind}-quiet-${seed}`, seed, extra.slice(0, 2));
        assert.ok(quiet.truth.hives.every((x) => !x.attention.length));
        check(quiet, 'quiet');
        cases += expected[0];
      });
    }
  }
  assert.ok(cases >= SEEDS.length * 4, `${cases} simulated cases found`);
});
