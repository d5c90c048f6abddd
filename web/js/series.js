// Turns a hive's columns and daily aggregates into the arrays a chart draws for one time range:
// raw readings for short ranges, daily minimum/mean/maximum for long ones, with breaks where the
// scale was silent. Also joins several hives on one time axis for the comparison.
(function (root, factory) {
  var api = factory((root.ZV && root.ZV.analysis) || (typeof require === 'function' ? require('./analysis.js') : null));
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).series = api;
})(typeof self !== 'undefined' ? self : this, function (A) {
  'use strict';

  var DAY = 86400;
  // Ranges up to this many days draw every reading; longer ones draw one point per day.
  var RAW_MAX_DAYS = 35;

  function modeFor(from, to) {
    return to - from <= RAW_MAX_DAYS * DAY ? 'raw' : 'daily';
  }

  function val(v) {
    return v === v ? v : null;
  }

  // Raw readings in [from, to]. A break (a point of nulls between two readings) is put where two
  // readings are further apart than 1.5 intervals. Weights in grams, as read.
  function raw(h, from, to) {
    var i0 = A.lowerBound(h.t, from),
      i1 = A.upperBound(h.t, to);
    var gap = 1.5 * (h.interval || 600);
    var x = [],
      w = [],
      temp = [],
      hum = [],
      rows = [];
    for (var i = i0; i < i1; i++) {
      if (i > i0 && h.t[i] - h.t[i - 1] > gap) {
        x.push((h.t[i] + h.t[i - 1]) / 2);
        w.push(null);
        temp.push(null);
        hum.push(null);
        rows.push(-1);
      }
      x.push(h.t[i]);
      w.push(val(h.w[i]));
      temp.push(val(h.temp[i]));
      hum.push(val(h.hum[i]));
      rows.push(i);
    }
    return { mode: 'raw', x: x, w: w, temp: temp, hum: hum, rows: rows, from: from, to: to };
  }

  // The days whose middle lies in [from, to] (the days a chart of that range shows): [k0, k1).
  function dayRange(d, from, to) {
    var k0 = A.upperBound(d.end, from),
      k1 = A.upperBound(d.start, to);
    if (k0 < k1 && (d.start[k0] + d.end[k0]) / 2 < from) k0++;
    if (k0 < k1 && (d.start[k1 - 1] + d.end[k1 - 1]) / 2 > to) k1--;
    return { k0: k0, k1: k1 };
  }

  // Daily values of the days of [from, to] (dayRange); x is the middle of the day.
  function daily(d, from, to) {
    var x = [],
      wMin = [],
      wMean = [],
      wMax = [],
      tMin = [],
      tMean = [],
      tMax = [],
      hMean = [],
      change = [],
      days = [];
    var r = dayRange(d, from, to),
      k0 = r.k0,
      k1 = r.k1;
    for (var k = k0; k < k1; k++) {
      if (k > k0 && d.start[k] !== d.end[k - 1]) {
        x.push((d.start[k] + d.end[k - 1]) / 2);
        wMin.push(null);
        wMean.push(null);
        wMax.push(null);
        tMin.push(null);
        tMean.push(null);
        tMax.push(null);
        hMean.push(null);
        change.push(null);
        days.push(-1);
      }
      x.push((d.start[k] + d.end[k]) / 2);
      wMin.push(val(d.wMin[k]));
      wMean.push(val(d.wMean[k]));
      wMax.push(val(d.wMax[k]));
      tMin.push(val(d.tMin[k]));
      tMean.push(val(d.tMean[k]));
      tMax.push(val(d.tMax[k]));
      hMean.push(val(d.hMean[k]));
      change.push(val(d.change[k]));
      days.push(k);
    }
    return {
      mode: 'daily',
      x: x,
      wMin: wMin,
      w: wMean,
      wMax: wMax,
      tMin: tMin,
      temp: tMean,
      tMax: tMax,
      hum: hMean,
      change: change,
      days: days,
      from: from,
      to: to
    };
  }

  // Daily change bars of the days whose middle lies in [from, to] (one per day, whatever the mode).
  function changeBars(d, from, to) {
    var x = [],
      gain = [],
      loss = [],
      days = [];
    var r = dayRange(d, from, to);
    for (var k = r.k0; k < r.k1; k++) {
      var c = d.change[k];
      x.push((d.start[k] + d.end[k]) / 2);
      gain.push(c === c && c >= 0 ? c : null);
      loss.push(c === c && c < 0 ? c : null);
      days.push(k);
    }
    return { x: x, gain: gain, loss: loss, days: days };
  }

  // The last level before day k: that of the evening before it (0 at the record's first reading).
  function levelBefore(level, k) {
    for (k--; k >= 0; k--) if (level[k] === level[k]) return level[k];
    return 0;
  }

  // The figures of one hive over the days of [from, to] (dayRange), to compare hives by:
  //   gain     the level's rise from the evening before the first day to the last day with a
  //            weight (interventions never count; swarms do, the colony lost that weight)
  //   weight   the last weight of that day, and its day (weightDay)
  //   bestDay  { value, day }: the largest daily change, or null
  //   losses   the daily changes below zero added up (0 or less)
  //   swarms   [{ t, drop }]: the probable swarms of those days
  // null when no day of the range has a weight.
  function rangeFigures(an, from, to) {
    var d = an.daily,
      r = dayRange(d, from, to),
      level = d.level,
      k,
      last = -1,
      best = -1,
      losses = 0;
    for (k = r.k1 - 1; k >= r.k0 && last < 0; k--) if (level[k] === level[k]) last = k;
    if (last < 0) return null;
    for (k = r.k0; k < r.k1; k++) {
      var c = d.change[k];
      if (c !== c) continue;
      if (best < 0 || c > d.change[best]) best = k;
      if (c < 0) losses += c;
    }
    var t0 = d.start[r.k0],
      t1 = d.end[r.k1 - 1];
    return {
      gain: level[last] - levelBefore(level, r.k0),
      weight: d.wLast[last],
      weightDay: d.start[last],
      bestDay: best >= 0 ? { value: d.change[best], day: d.start[best] } : null,
      losses: losses,
      swarms: an.swarms.filter(function (x) {
        return x.t >= t0 && x.t < t1;
      })
    };
  }

  // The weight of a view (raw or daily, of the hive h whose analysis is `an`) as the gain since
  // the start of its range, in grams: the sum of the natural and swarm steps (interventions never
  // count) from the first reading shown, or in a daily view the level less that of the evening
  // before the first day. Breaks stay null.
  function gainSince(view, h, an) {
    var out = new Array(view.x.length),
      base = NaN,
      i;
    if (view.mode === 'daily') {
      var level = an.daily.level,
        days = view.days;
      for (i = 0; i < days.length && base !== base; i++) if (days[i] >= 0) base = levelBefore(level, days[i]);
      for (i = 0; i < days.length; i++) out[i] = days[i] < 0 || level[days[i]] !== level[days[i]] ? null : level[days[i]] - base;
      return out;
    }
    var st = an.steps,
      off = an.rowOffset || 0,
      rows = view.rows,
      acc = null;
    for (i = 0; i < rows.length; i++) {
      var row = rows[i];
      if (row < 0 || view.w[i] == null) {
        out[i] = null;
        continue;
      }
      var j = row - off;
      if (acc == null) acc = 0;
      else if (st.prev[j] >= 0 && st.flags[j] !== 1) acc += h.w[row] - h.w[st.prev[j] + off];
      out[i] = acc;
    }
    return out;
  }

  // Joins tables [x, y1, y2, ...] with ascending x into one table on the union of their x.
  // A value that a table has no row for is undefined (lines pass over it); nulls stay breaks.
  function join(tables) {
    var xs = [];
    var idx = tables.map(function () {
      return 0;
    });
    for (;;) {
      var next = Infinity;
      for (var a = 0; a < tables.length; a++) {
        var tx = tables[a][0];
        if (idx[a] < tx.length && tx[idx[a]] < next) next = tx[idx[a]];
      }
      if (next === Infinity) break;
      xs.push(next);
      for (var b = 0; b < tables.length; b++) {
        var bx = tables[b][0];
        if (idx[b] < bx.length && bx[idx[b]] === next) idx[b]++;
      }
    }
    var out = [xs];
    for (var c = 0; c < tables.length; c++) {
      var tb = tables[c],
        cx = tb[0];
      var cols = [];
      for (var s = 1; s < tb.length; s++) cols.push(new Array(xs.length).fill(undefined));
      for (var i = 0, j = 0; i < xs.length; i++) {
        if (j < cx.length && cx[j] === xs[i]) {
          for (var s2 = 1; s2 < tb.length; s2++) cols[s2 - 1][i] = tb[s2][j];
          j++;
        }
      }
      for (var s3 = 0; s3 < cols.length; s3++) out.push(cols[s3]);
    }
    return out;
  }

  // The same calendar window [from, to] in every year of the history, aligned by day of the
  // year: each year's weights (raw or daily, as the window's length asks) moved onto the
  // window's own dates, so that this April lies over last April. Years without a weight in the
  // window are left out. Returns { x, years: [{ year, values }] } on one joined time axis, the
  // window's own year first, then the others newest first.
  var SIDE_BY_SIDE_MAX_DAYS = 366;
  function sideBySide(h, days, from, to) {
    if (!h.n || to - from > SIDE_BY_SIDE_MAX_DAYS * DAY) return null;
    var mode = modeFor(from, to),
      start = new Date(from * 1000);
    var first = new Date(h.t[0] * 1000).getFullYear(),
      last = new Date(h.t[h.n - 1] * 1000).getFullYear();
    var tables = [],
      years = [];
    for (var y = start.getFullYear(); y >= first - 1; y--) {
      var back = start.getFullYear() - y;
      if (y > last) continue;
      // The window's start in year y at the same wall-clock time; its length stays the same.
      var s = new Date(start.getTime());
      s.setFullYear(start.getFullYear() - back);
      var shift = from - s.getTime() / 1000;
      var v = mode === 'raw' ? raw(h, from - shift, to - shift) : daily(days, from - shift, to - shift);
      if (!countPoints(v.w)) continue;
      tables.push([
        v.x.map(function (x) {
          return x + shift;
        }),
        v.w
      ]);
      years.push(y);
    }
    if (!tables.length) return null;
    var joined = join(tables);
    return {
      mode: mode,
      x: joined[0],
      years: years.map(function (y, i) {
        return { year: y, values: joined[i + 1] };
      })
    };
  }

  // Number of points actually drawn (non-null) of an array.
  function countPoints(a) {
    var c = 0;
    for (var i = 0; i < a.length; i++) if (a[i] != null) c++;
    return c;
  }

  return {
    RAW_MAX_DAYS: RAW_MAX_DAYS,
    SIDE_BY_SIDE_MAX_DAYS: SIDE_BY_SIDE_MAX_DAYS,
    modeFor: modeFor,
    raw: raw,
    dayRange: dayRange,
    daily: daily,
    changeBars: changeBars,
    gainSince: gainSince,
    rangeFigures: rangeFigures,
    join: join,
    sideBySide: sideBySide,
    countPoints: countPoints
  };
});
