// What needs the beekeeper's attention in the last days of the record: probable swarms, losses
// that neither the hive's own recent days nor the other hives explain, winter stores below a
// limit before spring, and scales that went silent or read flat or jumping weights. Pure
// functions over what analysis.js and balance.js give; no drawing here.
//
// Two steps, because the page keeps the rows of a few hives only: hiveFacts() looks at one hive
// while its rows are in memory, and what it returns is kept with the hive's figures; find()
// puts the facts of every hive together (the record's end, the other hives' days).
(function (root, factory) {
  var api = factory((root.ZV && root.ZV.analysis) || (typeof require === 'function' ? require('./analysis.js') : null));
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).attention = api;
})(typeof self !== 'undefined' ? self : this, function (A) {
  'use strict';

  var DAY = 86400,
    HOUR = 3600;

  var DEFAULTS = {
    days: 14, // the last days of the record that are looked at
    silentHours: 12, // a scale without a weight for longer before the record's end is silent
    lossLimit: 1500, // grams a day's loss must exceed what the hive's days and the others explain
    storesLimit: 5000, // grams of winter stores below which a hive is named (or none left by spring)
    storesEmpty: 22000, // grams a hive weighs without its stores (boxes, frames, bees)
    flatHours: 12, // hours of weights that do not move at all: a stuck scale
    jumpLimit: 2000, // grams a reading jumps away from both its neighbours
    jumpCount: 3 // jumps in one day that make a jumping scale
  };
  // Days before a day whose gains tell what the hive does by itself.
  var RECENT_DAYS = 14;
  // A flat run: the weights differ by at most this many grams (a working load cell's noise is
  // larger), and at least this many readings.
  var FLAT_GRAMS = 2,
    FLAT_READINGS = 6;
  // Winter: stores are looked at when the record ends from October to March; spring begins on
  // 1 April. The consumption rate is that of the last STORES_RATE_DAYS days.
  var WINTER_FROM_MONTH = 9,
    SPRING_MONTH = 3,
    STORES_RATE_DAYS = 14;
  // The order of the kinds in a day.
  var KINDS = ['silent', 'flat', 'jumping', 'loss', 'swarm', 'stores'];

  function options(o) {
    var r = {};
    for (var k in DEFAULTS) r[k] = o && o[k] != null ? o[k] : DEFAULTS[k];
    return r;
  }

  function median(a) {
    if (!a.length) return NaN;
    var s = a.slice().sort(function (x, y) {
        return x - y;
      }),
      m = s.length >> 1;
    return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  }

  // Local dates.
  function local(year, month, day) {
    return new Date(year, month, day).getTime() / 1000;
  }

  // The flat runs and the days of jumping readings among the weights of [from, to]:
  // [{ kind: 'flat', from, to, weight, hours }, { kind: 'jumping', day, t, count, largest }].
  function sensorFaults(h, cal, from, to, o) {
    var t = h.t,
      w = h.w,
      out = [];
    var i0 = A.lowerBound(t, from),
      i1 = A.upperBound(t, to);
    // Flat: a run of valid weights within FLAT_GRAMS of each other; the longest of them kept.
    var runStart = -1,
      lo = 0,
      hi = 0,
      count = 0,
      best = null,
      last = -1;
    var close = function () {
      if (runStart >= 0 && count >= FLAT_READINGS && t[last] - t[runStart] >= o.flatHours * HOUR && (!best || t[last] - t[runStart] > best.to - best.from)) {
        best = { kind: 'flat', from: t[runStart], to: t[last], weight: w[last], hours: (t[last] - t[runStart]) / HOUR };
      }
    };
    for (var i = i0; i < i1; i++) {
      var v = w[i];
      if (v !== v) continue;
      if (runStart >= 0 && Math.max(hi, v) - Math.min(lo, v) <= FLAT_GRAMS) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
        count++;
        last = i;
        continue;
      }
      close();
      runStart = i;
      last = i;
      lo = hi = v;
      count = 1;
    }
    close();
    if (best) out.push(best);

    // Jumping: a reading away from both its neighbours by more than jumpLimit in the same
    // direction (a lid lifted for one reading does that once; a failing cell many times a day).
    var prev = -1,
      cur = -1,
      day = -Infinity,
      dayEnd = -Infinity,
      jumps = null,
      found = [];
    for (var j = i0; j < i1; j++) {
      if (w[j] !== w[j]) continue;
      if (prev >= 0) {
        var a = w[cur] - w[prev],
          b = w[cur] - w[j];
        if (Math.abs(a) > o.jumpLimit && Math.abs(b) > o.jumpLimit && a > 0 === b > 0) {
          if (t[cur] >= dayEnd) {
            day = cal.dayStart(t[cur]);
            dayEnd = cal.nextDay(day);
            jumps = { kind: 'jumping', day: day, t: t[cur], count: 0, largest: 0 };
            found.push(jumps);
          }
          jumps.count++;
          jumps.t = t[cur];
          jumps.largest = Math.max(jumps.largest, Math.abs(a), Math.abs(b));
        }
      }
      prev = cur;
      cur = j;
    }
    for (var f = 0; f < found.length; f++) if (found[f].count >= o.jumpCount) out.push(found[f]);
    return out;
  }

  // The winter stores at the hive's last day with a weight, when that lies from October to
  // March: the weight at the start of the winter (the balance's: the evening of the last
  // feeding from July on, or the highest level of September to November) less what the hive
  // weighs without stores, less the level lost since then (interventions never count). With
  // the consumption of the last days, the stores expected on 1 April.
  function winterStores(an, balances, o) {
    var d = an.daily,
      level = d.level,
      k = d.n - 1;
    while (k >= 0 && level[k] !== level[k]) k--;
    if (k < 0) return null;
    var end = new Date(d.start[k] * 1000),
      month = end.getMonth();
    if (month < WINTER_FROM_MONTH && month > SPRING_MONTH - 1) return null;
    var season = month >= WINTER_FROM_MONTH ? end.getFullYear() : end.getFullYear() - 1;
    var b = balances && balances[season];
    if (!b || !b.winter) return null;
    var ka = A.lowerBound(d.start, b.winter.from);
    if (ka >= k || d.start[ka] !== b.winter.from || level[ka] !== level[ka]) return null;
    var used = level[ka] - level[k];
    var stores = d.wLast[ka] - o.storesEmpty - used;
    var kr = A.lowerBound(d.start, d.start[k] - STORES_RATE_DAYS * DAY);
    if (kr < ka) kr = ka;
    var rate = kr < k && level[kr] === level[kr] ? (level[kr] - level[k]) / ((d.start[k] - d.start[kr]) / DAY) : NaN;
    var spring = local(season + 1, SPRING_MONTH, 1);
    var left = Math.max(0, (spring - d.end[k]) / DAY);
    return {
      day: d.start[k],
      autumn: { day: d.start[ka], weight: d.wLast[ka] },
      used: used,
      empty: o.storesEmpty,
      stores: stores,
      rate: rate,
      spring: spring,
      atSpring: rate === rate ? stores - Math.max(0, rate) * left : stores
    };
  }

  // What one hive says for the attention list, from its history h, its whole analysis and its
  // season balances (balance.js). Kept with the hive's figures when its rows leave memory.
  //   last        time of the last valid weight (NaN without one)
  //   swarms      the probable swarms [{ t, drop }]
  //   sensor      flat runs and days of jumping readings in the hive's last `days` days
  //   stores      the winter stores (winterStores), or null
  //   days        the daily natural level { n, start, end, natural }
  function hiveFacts(h, an, balances, opts) {
    var o = options(opts),
      cal = an.options.calendar || A.localCalendar;
    var last = h.n - 1;
    while (last >= 0 && h.w[last] !== h.w[last]) last--;
    var end = h.n ? h.t[h.n - 1] : NaN;
    var d = an.daily;
    return {
      last: last >= 0 ? h.t[last] : NaN,
      swarms: an.swarms.map(function (s) {
        return { t: s.t, drop: s.drop };
      }),
      sensor: h.n ? sensorFaults(h, cal, end - (o.days + 1) * DAY, end, o) : [],
      stores: winterStores(an, balances, o),
      days: { n: d.n, start: d.start, end: d.end, natural: d.natural }
    };
  }

  // A day's natural gain (swarms and interventions never count), NaN without a weight on it
  // and on the calendar day before.
  function gainAt(d, k) {
    return k > 0 && k < d.n && d.end[k - 1] === d.start[k] ? d.natural[k] - d.natural[k - 1] : NaN;
  }
  function gainOn(d, day) {
    var k = A.lowerBound(d.start, day);
    return k < d.n && d.start[k] === day ? gainAt(d, k) : NaN;
  }

  // Unusual losses of one hive in the days from `from` on: a day's loss beyond lossLimit more
  // than the median of its own RECENT_DAYS days before (and more than three of their robust
  // spreads), and lossLimit more than the median of the other hives that day.
  function losses(id, d, others, from, o) {
    var out = [];
    for (var k = A.lowerBound(d.start, from); k < d.n; k++) {
      var g = gainAt(d, k);
      if (!(g <= -o.lossLimit)) continue;
      var recent = [];
      for (var j = A.lowerBound(d.start, d.start[k] - RECENT_DAYS * DAY); j < k; j++) {
        var r = gainAt(d, j);
        if (r === r) recent.push(r);
      }
      var own = median(recent);
      if (own !== own) continue; // nothing to compare with
      var spread =
        1.4826 *
        median(
          recent.map(function (x) {
            return Math.abs(x - own);
          })
        );
      if (own - g < Math.max(o.lossLimit, 3 * spread)) continue;
      var theirs = [];
      for (var m = 0; m < others.length; m++) {
        var x = gainOn(others[m], d.start[k]);
        if (x === x) theirs.push(x);
      }
      var them = median(theirs);
      if (them === them && them - g < o.lossLimit) continue;
      out.push({
        kind: 'loss',
        hive: id,
        day: d.start[k],
        t: d.start[k],
        figures: { loss: -g, own: own, others: them === them ? them : null, hives: theirs.length }
      });
    }
    return out;
  }

  // Every finding of the last `days` days of the record, newest first. hives: [{ id, facts }].
  // Returns { end, from, findings: [{ kind, hive, day, t, figures }] } (end: the record's last
  // reading; NaN when no hive has one).
  function find(hives, opts) {
    var o = options(opts),
      end = -Infinity;
    hives.forEach(function (x) {
      if (x.facts && x.facts.last > end) end = x.facts.last;
    });
    if (end === -Infinity) return { end: NaN, from: NaN, findings: [] };
    // The last `days` calendar days, the end's day included.
    var last = new Date(end * 1000);
    var from = new Date(last.getFullYear(), last.getMonth(), last.getDate() - (o.days - 1)).getTime() / 1000,
      out = [];
    var dayOf = function (t) {
      return A.localCalendar.dayStart(t);
    };
    hives.forEach(function (x) {
      var f = x.facts;
      if (!f || f.last !== f.last) return;
      if (end - f.last > o.silentHours * HOUR) {
        out.push({ kind: 'silent', hive: x.id, day: dayOf(f.last), t: f.last, figures: { last: f.last, hours: (end - f.last) / HOUR } });
      }
      f.swarms.forEach(function (s) {
        if (s.t >= from) out.push({ kind: 'swarm', hive: x.id, day: dayOf(s.t), t: s.t, figures: { drop: s.drop } });
      });
      f.sensor.forEach(function (s) {
        if (s.kind === 'flat' && s.to >= from)
          out.push({ kind: 'flat', hive: x.id, day: dayOf(s.to), t: s.to, figures: { from: s.from, to: s.to, hours: s.hours, weight: s.weight } });
        if (s.kind === 'jumping' && s.t >= from) out.push({ kind: 'jumping', hive: x.id, day: s.day, t: s.t, figures: { count: s.count, largest: s.largest } });
      });
      var others = hives
        .filter(function (y) {
          return y !== x && y.facts && y.facts.days;
        })
        .map(function (y) {
          return y.facts.days;
        });
      Array.prototype.push.apply(out, losses(x.id, f.days, others, from, o));
      var s = f.stores;
      if (s && s.day >= from && (s.stores < o.storesLimit || s.atSpring < 0)) {
        out.push({
          kind: 'stores',
          hive: x.id,
          day: s.day,
          t: s.day,
          figures: {
            stores: s.stores,
            atSpring: s.atSpring,
            spring: s.spring,
            rate: s.rate,
            used: s.used,
            autumn: s.autumn,
            empty: s.empty,
            limit: o.storesLimit
          }
        });
      }
    });
    out.sort(function (a, b) {
      return b.day - a.day || KINDS.indexOf(a.kind) - KINDS.indexOf(b.kind) || String(a.hive).localeCompare(String(b.hive), undefined, { numeric: true });
    });
    return { end: end, from: from, findings: out };
  }

  return {
    DEFAULTS: DEFAULTS,
    KINDS: KINDS,
    RECENT_DAYS: RECENT_DAYS,
    options: options,
    sensorFaults: sensorFaults,
    winterStores: winterStores,
    hiveFacts: hiveFacts,
    find: find
  };
});
