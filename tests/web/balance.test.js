// The season balance (web/js/balance.js): on a season built by hand whose figures are known, and
// against what korzuv-gen simulated (its --truth file) on several generated records.
'use strict';
// Seasons and days are the browser's local ones: the site's zone, as the browser tests use.
process.env.TZ = 'Europe/Prague';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const R = require('../../web/js/record.js');
const A = require('../../web/js/analysis.js');
const B = require('../../web/js/balance.js');
const H = require('./helpers');

const local = (y, m, d, hour = 0) => new Date(y, m - 1, d, hour).getTime() / 1000;

// A season 2023 read every 30 minutes: the colony loses 50 g a day until 14 April, gains 300 g a
// day to the end of May (2 kg on 20 May), holds its weight in summer and loses 40 g a day from
// September. The beekeeper takes 15 kg of supers off on 10 June and puts 4 kg back 3 hours
// later, takes 18 kg off for good on 25 July, and feeds 6 kg on 5 August and 5 kg on 15 August.
function handSeason({ until = local(2024, 3, 1), feed = true, firstHarvest = local(2023, 6, 10, 11) } = {}) {
  const rate = (t) =>
    t < local(2023, 4, 15) ? -50 : t < local(2023, 6, 1) ? (t >= local(2023, 5, 20) && t < local(2023, 5, 21) ? 2000 : 300) : t < local(2023, 9, 1) ? 0 : -40;
  const work = [
    [firstHarvest, -15000],
    [firstHarvest + 3 * 3600, 4000],
    [local(2023, 7, 25, 10), -18000]
  ];
  const events = [
    `${firstHarvest - 100}|harvest|Vytočeno`,
    `${firstHarvest + 3600}|battery|Slabá baterie`,
    `${local(2023, 6, 12, 10)}|inspection|Prohlídka`,
    `${local(2023, 7, 25, 10) - 100}|harvest|Vytočeno, medníky odebrány`
  ];
  if (feed) {
    work.push([local(2023, 8, 5, 18), 6000], [local(2023, 8, 15, 18), 5000]);
    events.push(`${local(2023, 8, 5, 18) - 100}|feeding|Krmení 6 kg`, `${local(2023, 8, 15, 18) - 100}|feeding|Krmení 5 kg`);
  }
  const d = [];
  let w = 40000;
  for (let t = local(2023, 3, 1); t < until; t += 1800) {
    const dayStart = new Date(t * 1000);
    dayStart.setHours(0, 0, 0, 0);
    const dayLength = (new Date(dayStart.getFullYear(), dayStart.getMonth(), dayStart.getDate() + 1) - dayStart) / 1000;
    w += (rate(t) * 1800) / dayLength;
    for (const [at, dw] of work) if (at > t - 1800 && at <= t) w += dw;
    d.push(t, Math.round(w), 1200, 500);
  }
  const h = R.parseHistory({ hive: 1, d, c: events });
  return { h, an: A.analyse(h) };
}

test('the balance of a season built by hand', async (t) => {
  const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) <= 60, `${what}: ${actual} vs ${expected}`);
  await t.test('all figures of a whole season', () => {
    const { h, an } = handSeason();
    assert.deepEqual(B.seasonsOf(h), [2023]);
    const b = B.seasonBalance(h, an, 2023);
    near(b.springGain.value, 47 * 300 + 1700, 'spring gain');
    assert.deepEqual([b.springGain.from, b.springGain.to], [local(2023, 4, 14), local(2023, 5, 31)]);
    near(b.bestDay.value, 2000, 'best day');
    assert.equal(b.bestDay.day, local(2023, 5, 20));
    // The supers that came back belong to the first harvest; the battery mark does not end it.
    assert.deepEqual(
      b.harvests.items.map((x) => x.t),
      [local(2023, 6, 10, 11) - 100, local(2023, 7, 25, 10) - 100]
    );
    b.harvests.items.forEach((x, i) => near(x.mass, [11000, 18000][i], 'harvest ' + i));
    near(b.feedings.total, 11000, 'feedings');
    // From the day of the last feeding to the end of February: September to February, 182 days.
    near(b.winter.value, 182 * 40, 'winter');
    assert.deepEqual([b.winter.from, b.winter.to, b.winter.partial], [local(2023, 8, 15), local(2024, 3, 1), false]);
    assert.deepEqual(b.swarms, []);
  });
  await t.test('a season cut short, and one without feedings', () => {
    let { h, an } = handSeason({ until: local(2024, 1, 1) });
    let b = B.seasonBalance(h, an, 2023);
    near(b.winter.value, 122 * 40, 'winter to the last reading');
    assert.deepEqual([b.winter.to, b.winter.partial], [local(2024, 1, 1), true]);
    ({ h, an } = handSeason({ feed: false }));
    b = B.seasonBalance(h, an, 2023);
    assert.deepEqual(b.feedings, { total: 0, items: [] });
    // Without a feeding, from the highest weight of the autumn (1 September, before the losses).
    assert.equal(b.winter.from, local(2023, 9, 1));
    near(b.winter.value, 181 * 40, 'winter from the autumn high');
  });
  await t.test('a harvest in May ends the spring', () => {
    const { h, an } = handSeason({ firstHarvest: local(2023, 5, 10, 11) });
    const b = B.seasonBalance(h, an, 2023);
    near(b.springGain.value, 25 * 300, 'spring gain up to the day before the harvest');
    assert.deepEqual([b.springGain.from, b.springGain.to], [local(2023, 4, 14), local(2023, 5, 9)]);
  });
  await t.test('a mark followed by another mark within the window ends there', () => {
    const { an } = handSeason();
    const moved = B.markedChanges(
      [
        { t: local(2023, 6, 10, 11) - 100, kind: 'harvest' },
        { t: local(2023, 6, 10, 13), kind: 'inspection' }
      ],
      an.interventions,
      'harvest',
      local(2023, 3, 1),
      local(2024, 3, 1)
    );
    near(moved[0].mass, -15000, 'supers off, the return left to the next mark');
  });
  await t.test('seasons run from 1 March to the end of February', () => {
    assert.equal(B.seasonOf(local(2024, 2, 29, 23)), 2023);
    assert.equal(B.seasonOf(local(2024, 3, 1)), 2024);
    assert.deepEqual(B.seasonRange(2023), { from: local(2023, 3, 1), to: local(2024, 3, 1) });
    const { h, an } = handSeason();
    const empty = B.seasonBalance(h, an, 2019);
    assert.deepEqual([empty.days, empty.springGain, empty.harvests, empty.winter], [0, null, null, null]);
  });
});

// The generator's truth against the page's balance. Each harvest or feeding figure is the sum of
// the few intervention steps around its mark (a harvest: supers off, extracted supers back; a
// feeding: one step, or a dip and a rise with the lid); each step also holds the natural change
// of its 10-minute interval, which in the generated records stays below 100 g (foragers leaving
// or coming back, nectar), and the scale's noise of 5 g. A swarm's drop spans at most three
// readings. So each figure may be off by at most about 0.25 kg, and its date is the mark's day.
const TOLERANCE = 250;
const skip = H.tool('korzuv-gen') && H.tool('korzuv') ? false : 'korzuv-gen and korzuv are not built';
const SEEDS = [3, 8, 21, 5];

// A generated record of 3 hives × 3 years and its truth, made once per seed for the tests below;
// each hive's history read and analysed.
const generated = (() => {
  const made = {};
  let dir = null;
  return (seed) => {
    if (made[seed]) return made[seed];
    if (!dir) {
      dir = H.tempDir('zv-truth-');
      process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
    }
    const record = path.join(dir, `s${seed}.korzuv`),
      truthFile = path.join(dir, `s${seed}.json`);
    execFileSync(H.tool('korzuv-gen'), ['--hives', '3', '--years', '3', '--seed', String(seed), '--swarm-rate', '0.7', '-o', record, '--truth', truthFile]);
    const truth = JSON.parse(fs.readFileSync(truthFile, 'utf8'));
    const hives = truth.hives.map((hive) => {
      const h = R.parseHistory(JSON.parse(H.korzuv('history', record, String(hive.id))));
      return { truth: hive, h, an: A.analyse(h) };
    });
    return (made[seed] = hives);
  };
})();

test('the balances agree with what the generator simulated', { skip }, async (t) => {
  const day = (time) => new Date(time * 1000).toLocaleDateString('en-CA');
  {
    for (const seed of SEEDS.slice(0, 3)) {
      await t.test(`seed ${seed}`, () => {
        let checked = 0;
        for (const { truth: hive, h, an } of generated(seed)) {
          const all = B.balances(h, an);
          for (const s of hive.seasons) {
            const b = all[s.season],
              where = `seed ${seed}, hive ${hive.id}, season ${s.season}`;
            const same = (got, want, what) => {
              assert.deepEqual(
                got.map((x) => day(x.t)),
                want.map((x) => x.date),
                `${where}: ${what} dates`
              );
              got.forEach((x, i) =>
                assert.ok(
                  Math.abs(x.mass - want[i].mass * 1000) <= TOLERANCE,
                  `${where}: ${what} of ${want[i].date}: ${x.mass} g, simulated ${want[i].mass} kg`
                )
              );
              checked += want.length;
            };
            same(b.harvests.items, s.harvests, 'harvest');
            same(b.feedings.items, s.feedings, 'feeding');
            same(
              b.swarms.map((x) => ({ t: x.t, mass: x.drop })),
              s.swarms,
              'swarm'
            );
            const total = s.harvests.reduce((a, x) => a + x.mass, 0) * 1000;
            assert.ok(Math.abs(b.harvests.total - total) <= TOLERANCE * s.harvests.length, `${where}: harvest total`);
          }
        }
        assert.ok(checked > 30, 'the records hold harvests, feedings and swarms to check');
      });
    }
  }
});

// The flows found against the flows simulated (the truth's `flows`: the days on which the
// colony, its stores and the water of its nectar gained at least 0.3 kg, the page's default day
// limit). The scale sees more than that: foragers out by day, rain on the roof, the natural
// change hidden inside the beekeeper's steps, the temperature's pull on the load cell. So a day
// near the limit can fall on either side of it: a flow may be found split in two, or two flows at
// most a week apart as one. Every simulated flow of at least 6 kg is found: the flows found on its
// days begin within 3 days of the first simulated flow they cover and end within 3 days of the
// last, and gain within 25 % of what those simulated flows gained. Every flow found lies on a
// simulated one (of 1 kg or more, the truth's smallest).
const FLOW_SIZE = 6000,
  FLOW_DAYS = 3,
  FLOW_JOIN = 7;
test('the nectar flows agree with what the generator simulated', { skip }, async (t) => {
  const dayNo = (date) => Date.parse(date) / 864e5;
  const localDay = (time) => dayNo(new Date(time * 1000).toLocaleDateString('en-CA'));
  const text = (f) =>
    `${new Date(f.a * 864e5).toISOString().slice(0, 10)}…${new Date(f.b * 864e5).toISOString().slice(0, 10)} ${(f.mass / 1000).toFixed(2)} kg`;
  const total = (list) => list.reduce((sum, f) => sum + f.mass, 0);
  let compared = 0;
  for (const seed of SEEDS) {
    await t.test(`seed ${seed}`, () => {
      for (const { truth, an } of generated(seed)) {
        const simulated = truth.seasons.flatMap((s) => s.flows).map((f) => ({ a: dayNo(f.date), b: dayNo(f.end), mass: f.mass * 1000 }));
        const found = an.flows.map((f) => ({ a: localDay(f.from), b: localDay(f.to), mass: f.gain }));
        const where = `seed ${seed}, hive ${truth.id}`;
        for (const s of simulated.filter((f) => f.mass >= FLOW_SIZE)) {
          const on = found.filter((f) => f.b >= s.a && f.a <= s.b);
          assert.ok(on.length, `${where}: the flow ${text(s)} is found`);
          const a = Math.min(...on.map((f) => f.a)),
            b = Math.max(...on.map((f) => f.b));
          const covered = simulated.filter((f) => f.b >= a && f.a <= b);
          const why = `${where}: ${on.map(text).join(', ')} found for ${covered.map(text).join(', ')}`;
          covered.slice(1).forEach((f, i) => assert.ok(f.a - covered[i].b <= FLOW_JOIN + 1, why));
          assert.ok(Math.abs(a - covered[0].a) <= FLOW_DAYS && Math.abs(b - covered[covered.length - 1].b) <= FLOW_DAYS, why);
          assert.ok(Math.abs(total(on) - total(covered)) <= 0.25 * total(covered), why);
          compared++;
        }
        for (const f of found) {
          assert.ok(
            simulated.some((s) => f.b >= s.a - FLOW_DAYS && f.a <= s.b + FLOW_DAYS),
            `${where}: ${text(f)} was not simulated`
          );
        }
      }
    });
  }
  assert.ok(compared >= 30, `${compared} flows compared`);
});
