// The balance of a beekeeping season (1 March to the end of February, named by the year of its
// 1 March) for one hive: what the colony brought in and ate, what the beekeeper took and gave,
// and its swarms. Works on the daily aggregates and the intervention list of analysis.js, so a
// season costs a few binary searches and one pass over its days. Intervention steps never count
// as gain or loss: the curve behind the spring gain and the winter consumption is the daily
// `level` (natural and swarm steps only).
(function (root, factory) {
  var api = factory((root.ZV && root.ZV.analysis) || (typeof require === 'function' ? require('./analysis.js') : null));
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).balance = api;
})(typeof self !== 'undefined' ? self : this, function (A) {
  'use strict';

  var HOUR = 3600;
  // A marked harvest or feeding is the sum of the interventions from its mark until this long
  // after it (or the next mark, if that comes first): the supers taken off for extraction come
  // back within a few hours, and their return belongs to the harvest.
  var MARK_WINDOW = 12 * HOUR;
  // Marks that move no weight and so do not end another mark's window.
  var SILENT_KINDS = { battery: true };

  // Dates in the browser's time zone.
  function local(year, month, day) {
    return new Date(year, month, day).getTime() / 1000;
  }

  // The season holding time t.
  function seasonOf(t) {
    var d = new Date(t * 1000);
    return d.getMonth() >= 2 ? d.getFullYear() : d.getFullYear() - 1;
  }

  function seasonRange(year) {
    return { from: local(year, 2, 1), to: local(year + 1, 2, 1) };
  }

  // The seasons a history has readings in, oldest first.
  function seasonsOf(h) {
    if (!h.n) return [];
    var out = [];
    for (var y = seasonOf(h.t[0]), last = seasonOf(h.t[h.n - 1]); y <= last; y++) out.push(y);
    return out;
  }

  // The net weight the interventions moved at each mark of the given kind in [from, to):
  // [{ t, mass }] with mass in grams (negative when the weight fell).
  function markedChanges(events, interventions, kind, from, to) {
    var out = [];
    var ends = interventions.map(function (x) {
      return x.t1;
    });
    for (var i = 0; i < events.length; i++) {
      var e = events[i];
      if (e.kind !== kind || e.t < from || e.t >= to) continue;
      var until = e.t + MARK_WINDOW;
      for (var j = i + 1; j < events.length && events[j].t < until; j++) {
        if (!SILENT_KINDS[events[j].kind] && events[j].t > e.t) {
          until = events[j].t;
          break;
        }
      }
      var mass = 0;
      for (var k = A.lowerBound(ends, e.t); k < interventions.length && interventions[k].t0 < until; k++) mass += interventions[k].delta;
      out.push({ t: e.t, mass: mass });
    }
    return out;
  }

  function sum(list, f) {
    var s = 0;
    for (var i = 0; i < list.length; i++) s += f(list[i]);
    return s;
  }

  // Index of the lowest (sign 1) or highest (sign -1) valid value of a in [k0, k1), or -1.
  function extreme(a, k0, k1, sign) {
    var best = -1;
    for (var k = k0; k < k1; k++) {
      var v = a[k];
      if (v === v && (best < 0 || sign * (v - a[best]) < 0)) best = k;
    }
    return best;
  }

  // The balance of a season without a reading.
  function empty(year) {
    var r = seasonRange(year);
    return {
      season: year,
      from: r.from,
      to: r.to,
      days: 0,
      first: null,
      last: null,
      springGain: null,
      bestDay: null,
      harvests: null,
      feedings: null,
      winter: null,
      swarms: [],
      flows: null
    };
  }

  // The balance of one season. h: the history (its events); an: its whole analysis.
  //   springGain  { value, from, to }: from the lowest level before June to the highest after
  //               it, both on days before the first harvest's day (without a harvest, before
  //               1 August)
  //   bestDay     { value, day }: the largest daily change
  //   harvests    { total, items: [{ t, mass }] }: the drops at the marked harvests (grams > 0)
  //   feedings    { total, items }: the rises at the marked feedings
  //   winter      { value, from, to, partial }: the level lost from the day of the last feeding
  //               from 1 July on (without one, the highest level of September to November) to
  //               the season's last day with a weight; partial when that is before the end
  //   swarms      [{ t, drop }]: the probable swarms
  //   flows       { total, items: [{ from, to, gain, best }] }: the nectar flows that begin in
  //               the season (analysis.js: flows)
  // Figures that the season's readings cannot give are null.
  function seasonBalance(h, an, year) {
    var d = an.daily,
      r = seasonRange(year);
    var k0 = A.lowerBound(d.start, r.from),
      k1 = A.lowerBound(d.start, r.to);
    var level = d.level;
    var first = firstWith(level, k0, k1);
    var out = empty(year);
    if (first < 0) return out;
    var last = lastWith(level, k0, k1);
    out.first = d.start[first];
    out.last = d.end[last];
    for (var c = k0; c < k1; c++) if (level[c] === level[c]) out.days++;

    var harvests = markedChanges(h.events, an.interventions, 'harvest', r.from, r.to).map(function (x) {
      return { t: x.t, mass: -x.mass };
    });
    var feedings = markedChanges(h.events, an.interventions, 'feeding', r.from, r.to);
    out.harvests = {
      total: sum(harvests, function (x) {
        return x.mass;
      }),
      items: harvests
    };
    out.feedings = {
      total: sum(feedings, function (x) {
        return x.mass;
      }),
      items: feedings
    };

    // Days wholly before the first harvest (before 1 August without one); the lowest of them
    // before June, the highest after it.
    var springEnd = Math.min(A.upperBound(d.end, harvests.length ? harvests[0].t : local(year, 7, 1)), k1);
    var lo = extreme(level, k0, Math.min(A.lowerBound(d.start, local(year, 5, 1)), springEnd), 1);
    if (lo >= 0) {
      var hi = extreme(level, lo + 1, springEnd, -1);
      if (hi >= 0 && level[hi] > level[lo]) out.springGain = { value: level[hi] - level[lo], from: d.start[lo], to: d.start[hi] };
      else out.springGain = { value: 0, from: d.start[lo], to: d.start[lo] };
    }

    var best = extreme(d.change, k0, k1, -1);
    if (best >= 0) out.bestDay = { value: d.change[best], day: d.start[best] };

    var autumnFeeds = feedings.filter(function (x) {
      return x.t >= local(year, 6, 1);
    });
    var ws;
    if (autumnFeeds.length) ws = A.upperBound(d.start, autumnFeeds[autumnFeeds.length - 1].t) - 1;
    else ws = extreme(level, A.lowerBound(d.start, local(year, 8, 1)), Math.min(A.lowerBound(d.start, local(year, 11, 1)), k1), -1);
    if (ws >= k0 && ws < last && level[ws] === level[ws]) {
      out.winter = { value: level[ws] - level[last], from: d.start[ws], to: d.end[last], partial: d.end[last] < r.to };
    }

    var flows = an.flows.filter(function (x) {
      return x.from >= r.from && x.from < r.to;
    });
    out.flows = {
      total: sum(flows, function (x) {
        return x.gain;
      }),
      items: flows
    };

    for (var s = 0; s < an.swarms.length; s++) {
      var x = an.swarms[s];
      if (x.t >= r.from && x.t < r.to) out.swarms.push({ t: x.t, drop: x.drop });
    }
    return out;
  }

  function firstWith(a, k0, k1) {
    for (var k = k0; k < k1; k++) if (a[k] === a[k]) return k;
    return -1;
  }
  function lastWith(a, k0, k1) {
    for (var k = k1 - 1; k >= k0; k--) if (a[k] === a[k]) return k;
    return -1;
  }

  // The natural gain (interventions and swarms left out) from the evening before day `from` to the
  // evening of day `to` (day starts), from the daily `natural` level (d: the analysis' daily
  // aggregates): a hive's gain over another hive's flow. null without a weight on both days.
  function gainOver(d, from, to) {
    var k0 = A.lowerBound(d.start, from) - 1,
      k1 = A.lowerBound(d.start, to);
    if (k0 < 0 || k1 >= d.n || d.end[k0] !== from || d.start[k1] !== to) return null;
    var a = d.natural[k0],
      b = d.natural[k1];
    return a === a && b === b ? b - a : null;
  }

  // Every season of a history: { year -> balance }.
  function balances(h, an) {
    var out = {};
    seasonsOf(h).forEach(function (y) {
      out[y] = seasonBalance(h, an, y);
    });
    return out;
  }

  return {
    MARK_WINDOW: MARK_WINDOW,
    seasonOf: seasonOf,
    seasonRange: seasonRange,
    seasonsOf: seasonsOf,
    markedChanges: markedChanges,
    empty: empty,
    seasonBalance: seasonBalance,
    gainOver: gainOver,
    balances: balances
  };
});
