// What the weight rows say: the beekeeper's interventions, probable swarms, daily aggregates
// (minimum, mean, maximum, last value) and the daily weight change without the interventions.
// Pure functions over the columns that record.js reads; no drawing here.
(function (root, factory) {
  var api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).analysis = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  var DAY = 86400;

  var DEFAULTS = {
    interventionLimit: 200, // grams per interventionPer
    interventionPer: 300, // seconds: the limit holds for steps up to this long, and scales above
    swarmLimit: 1000, // grams lost within the swarm window
    swarmMax: 5000, // a larger drop is the beekeeper's (supers taken off), not a swarm
    swarmWindow: 1200, // seconds: a swarm leaves within about 20 minutes
    swarmNoReturn: 3600, // seconds after the drop in which the weight must not come back
    flowDay: 300, // grams a day of a nectar flow gains at least
    flowMin: 2000 // grams a nectar flow gains at least in all
  };
  // Days below flowDay inside a flow that do not end it (a day or two of rain).
  var FLOW_GAP_DAYS = 2;

  // Calendar days in the browser's time zone: start of the day holding t, and the next day's start.
  var localCalendar = {
    dayStart: function (t) {
      var d = new Date(t * 1000);
      return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime() / 1000;
    },
    nextDay: function (start) {
      var d = new Date(start * 1000);
      return new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime() / 1000;
    }
  };

  // Days of a fixed offset from UTC (seconds east), for tests and for records read as UTC.
  function fixedCalendar(offset) {
    offset = offset || 0;
    return {
      dayStart: function (t) {
        return Math.floor((t + offset) / DAY) * DAY - offset;
      },
      nextDay: function (start) {
        return start + DAY;
      }
    };
  }

  // The fall of one step (grams per 5 minutes, scaled like the intervention limit) after which a
  // swarm is looked for.
  var SWARM_START = 200;

  function options(o) {
    var r = {};
    for (var k in DEFAULTS) r[k] = o && o[k] != null ? o[k] : DEFAULTS[k];
    r.calendar = o && o.calendar ? o.calendar : localCalendar;
    return r;
  }

  // The limit a weight step must exceed to count as an intervention, for a step of dt seconds:
  // `limit` grams per `per` seconds, never below the limit itself.
  function stepLimit(limit, dt, per) {
    return limit * Math.max(1, dt / (per || DEFAULTS.interventionPer));
  }

  // Marks every step between two consecutive valid weights (by the index of its end row):
  //   0 natural, 1 intervention, 2 part of a probable swarm.
  // Returns { flags, prev, interventions, swarms }.
  function classifySteps(h, o) {
    var n = h.n,
      t = h.t,
      w = h.w;
    var flags = new Uint8Array(n);
    var prev = new Int32Array(n);
    var last = -1;
    for (var i = 0; i < n; i++) {
      prev[i] = last;
      if (w[i] !== w[i]) continue; // NaN: not measured
      if (last >= 0 && Math.abs(w[i] - w[last]) > stepLimit(o.interventionLimit, t[i] - t[last], o.interventionPer)) flags[i] = 1;
      last = i;
    }

    // A swarm is looked for after every sudden fall (SWARM_START per 5 minutes), whatever the
    // intervention limit: raising that limit must not switch swarm detection off. A fall from a
    // reading that itself came with a sudden rise is that rise going back (a load cell's jump,
    // something laid on the roof for a reading), not a colony leaving.
    var swarms = [];
    var sudden = function (from, to) {
      return from >= 0 && Math.abs(w[to] - w[from]) > stepLimit(SWARM_START, t[to] - t[from], DEFAULTS.interventionPer);
    };
    for (var s = 0; s < n; s++) {
      var j = prev[s];
      if (w[s] !== w[s] || j < 0 || !(w[j] > w[s] && sudden(j, s)) || (w[j] > w[prev[j]] && sudden(prev[j], j))) continue;
      var found = swarmAt(h, prev, j, s, o);
      if (!found) continue;
      for (var m = s; m <= found.end; m++) if (w[m] === w[m]) flags[m] = 2;
      swarms.push({ t0: t[j], t1: t[found.end], t: t[found.end], drop: found.drop });
      s = found.end;
    }

    var interventions = [];
    var cur = null;
    for (var k = 0; k < n; k++) {
      if (flags[k] !== 1) continue;
      var from = prev[k];
      var dw = w[k] - w[from];
      if (cur && t[from] - cur.t1 <= 5400) {
        cur.t1 = t[k];
        cur.delta += dw;
        cur.steps++;
      } else {
        cur = { t0: t[from], t1: t[k], delta: dw, steps: 1 };
        interventions.push(cur);
      }
    }
    return { flags: flags, prev: prev, interventions: interventions, swarms: swarms };
  }

  // A probable swarm begins with the drop from row j to row s: the weight keeps falling within
  // the swarm window by at least swarmLimit (and not more than swarmMax), the two readings after
  // the lowest one confirm it, and it does not come back within swarmNoReturn.
  function swarmAt(h, prev, j, s, o) {
    var t = h.t,
      w = h.w,
      n = h.n;
    var base = w[j];
    var end = s;
    for (var k = s + 1; k < n && t[k] - t[j] <= o.swarmWindow; k++) {
      if (w[k] !== w[k]) continue;
      if (w[k] > w[end]) break;
      end = k;
    }
    var drop = base - w[end];
    if (drop < o.swarmLimit || drop > o.swarmMax) return null;
    var confirmed = 0;
    for (var c = end + 1; c < n && t[c] - t[end] <= o.swarmNoReturn; c++) {
      if (w[c] !== w[c]) continue;
      if (w[c] >= base - 0.5 * drop) return null; // came back: lid off and on again
      if (confirmed < 2) {
        if (w[c] > base - 0.75 * drop) return null; // not down enough to confirm
        confirmed++;
      }
    }
    if (confirmed < 2) return null;
    return { end: end, drop: drop };
  }

  // Daily aggregates in the calendar's days. Days without rows are left out; daily change is
  // the sum of the natural and swarm steps ending that day, defined only when the day and the
  // calendar day before it both have a valid weight (which makes it the last weight of the day
  // minus the last weight of the day before, less the interventions in between). `level` is the
  // sum of all natural and swarm steps from the first row to the day's last valid weight: the
  // weight the hive would have without the beekeeper's work, up to a constant (NaN on days
  // without a weight). `natural` is the same without the swarms: what the colony brought in
  // and ate.
  var DAILY_FIELDS = [
    'start',
    'end',
    'wMin',
    'wMean',
    'wMax',
    'wLast',
    'wCount',
    'tMin',
    'tMean',
    'tMax',
    'hMin',
    'hMean',
    'hMax',
    'change',
    'level',
    'natural'
  ];

  function dailyArrays(cap) {
    var out = { n: 0 };
    for (var f = 0; f < DAILY_FIELDS.length; f++) out[DAILY_FIELDS[f]] = new Float64Array(cap);
    return out;
  }

  function daily(h, steps, o) {
    var n = h.n,
      t = h.t,
      w = h.w,
      temp = h.temp,
      hum = h.hum,
      flags = steps.flags,
      prev = steps.prev;
    var cal = o.calendar;
    var cap = n ? Math.ceil((t[n - 1] - t[0]) / DAY) + 4 : 0;
    var out = dailyArrays(cap);
    if (!n) return out;
    var start = out.start,
      end = out.end,
      wMin = out.wMin,
      wMax = out.wMax,
      wLast = out.wLast;
    var tMin = out.tMin,
      tMax = out.tMax,
      hMin = out.hMin,
      hMax = out.hMax;
    var dayEnd = -Infinity,
      k = -1;
    var wSum = 0,
      wc = 0,
      tSum = 0,
      tc = 0,
      hSum = 0,
      hc = 0,
      ch = 0,
      lv = 0,
      sw = 0,
      nat = 0;
    var wlo = 0,
      whi = 0,
      tlo = 0,
      thi = 0,
      hlo = 0,
      hhi = 0,
      wl = NaN;
    for (var i = 0; i <= n; i++) {
      if (i === n || t[i] >= dayEnd) {
        if (k >= 0) {
          wMin[k] = wc ? wlo : NaN;
          wMax[k] = wc ? whi : NaN;
          wLast[k] = wl;
          out.wMean[k] = wc ? wSum / wc : NaN;
          out.wCount[k] = wc;
          tMin[k] = tc ? tlo : NaN;
          tMax[k] = tc ? thi : NaN;
          out.tMean[k] = tc ? tSum / tc : NaN;
          hMin[k] = hc ? hlo : NaN;
          hMax[k] = hc ? hhi : NaN;
          out.hMean[k] = hc ? hSum / hc : NaN;
          var ok = wc > 0 && k > 0 && out.wCount[k - 1] > 0 && end[k - 1] === start[k];
          out.change[k] = ok ? ch : NaN;
          lv += ch;
          nat += ch - sw;
          out.level[k] = wc ? lv : NaN;
          out.natural[k] = wc ? nat : NaN;
        }
        if (i === n) break;
        k++;
        if (k === start.length) {
          // more days than the span suggested (clock changes): grow
          var bigger = dailyArrays(start.length * 2 + 4);
          for (var f = 0; f < DAILY_FIELDS.length; f++) bigger[DAILY_FIELDS[f]].set(out[DAILY_FIELDS[f]]);
          out = bigger;
          start = out.start;
          end = out.end;
          wMin = out.wMin;
          wMax = out.wMax;
          wLast = out.wLast;
          tMin = out.tMin;
          tMax = out.tMax;
          hMin = out.hMin;
          hMax = out.hMax;
        }
        var st = cal.dayStart(t[i]);
        dayEnd = cal.nextDay(st);
        start[k] = st;
        end[k] = dayEnd;
        wSum = 0;
        wc = 0;
        tSum = 0;
        tc = 0;
        hSum = 0;
        hc = 0;
        ch = 0;
        sw = 0;
        wl = NaN;
      }
      var v = w[i];
      if (v === v) {
        if (wc === 0) {
          wlo = v;
          whi = v;
        } else {
          if (v < wlo) wlo = v;
          if (v > whi) whi = v;
        }
        wl = v;
        wSum += v;
        wc++;
        if (prev[i] >= 0 && flags[i] !== 1) {
          ch += v - w[prev[i]];
          if (flags[i] === 2) sw += v - w[prev[i]];
        }
      }
      v = temp[i];
      if (v === v) {
        if (tc === 0) {
          tlo = v;
          thi = v;
        } else {
          if (v < tlo) tlo = v;
          if (v > thi) thi = v;
        }
        tSum += v;
        tc++;
      }
      v = hum[i];
      if (v === v) {
        if (hc === 0) {
          hlo = v;
          hhi = v;
        } else {
          if (v < hlo) hlo = v;
          if (v > hhi) hhi = v;
        }
        hSum += v;
        hc++;
      }
    }
    out.n = k + 1;
    for (var g = 0; g < DAILY_FIELDS.length; g++) out[DAILY_FIELDS[g]] = out[DAILY_FIELDS[g]].subarray(0, out.n);
    return out;
  }

  // The nectar flows in the daily aggregates: runs of flow days (each gaining at least flowDay
  // on the natural level, interventions and swarms never counting, and not losing half of that
  // again the next day), where up to FLOW_GAP_DAYS days below
  // that inside a run do not end it, and whose gain from the evening before the first day to the
  // evening of the last is at least flowMin. A day's gain needs a weight on it and on the day
  // before. Returns [{ from, to (day starts of the first and the last day), end (the last day's
  // end), gain, best: { value, day } }], oldest first.
  function flows(d, o) {
    var nat = d.natural,
      n = d.n,
      out = [];
    var gain = function (k) {
      return k > 0 && k < n && d.end[k - 1] === d.start[k] ? nat[k] - nat[k - 1] : NaN;
    };
    // A flow day gains at least flowDay, and the day after does not take back half of it: rain on
    // the roof at midnight weighs for one evening only.
    var flowDay = function (k) {
      var g = gain(k);
      return g >= o.flowDay && !(gain(k + 1) < -g / 2);
    };
    for (var k = 0; k < n; k++) {
      if (!flowDay(k)) continue;
      var last = k,
        best = k;
      for (var j = k + 1; j < n && d.start[j] < d.end[last] + (FLOW_GAP_DAYS + 0.5) * DAY; j++) {
        if (flowDay(j)) {
          last = j;
          if (gain(j) > gain(best)) best = j;
        }
      }
      var total = nat[last] - nat[k - 1];
      if (total >= o.flowMin) out.push({ from: d.start[k], to: d.start[last], end: d.end[last], gain: total, best: { value: gain(best), day: d.start[best] } });
      k = last;
    }
    return out;
  }

  // Latest valid weight, and the natural change over the 7 days before it (interventions left
  // out, as in the daily change). NaN where the history is too short.
  function summary(h, steps) {
    var n = h.n,
      t = h.t,
      w = h.w,
      flags = steps.flags,
      prev = steps.prev;
    var last = n - 1;
    while (last >= 0 && w[last] !== w[last]) last--;
    if (last < 0) return { latest: NaN, latestTime: NaN, change7: NaN };
    var from = t[last] - 7 * DAY;
    var change = 0,
      reached = false;
    for (var i = last; i >= 0; i--) {
      if (w[i] !== w[i]) continue;
      if (t[i] <= from) {
        reached = true;
        break;
      }
      if (prev[i] >= 0 && flags[i] !== 1) change += w[i] - w[prev[i]];
    }
    return { latest: w[last], latestTime: t[last], change7: reached ? change : NaN };
  }

  // The history with every weight moved by `offset` grams (a scale's known tare error); the
  // history itself when there is nothing to move.
  function withOffset(h, offset) {
    if (!offset) return h;
    var w = new Float64Array(h.n);
    for (var i = 0; i < h.n; i++) w[i] = h.w[i] + offset;
    var out = {};
    for (var k in h) out[k] = h[k];
    out.w = w;
    return out;
  }

  // Everything at once, for one hive's parsed history.
  function analyse(h, opts) {
    var o = options(opts);
    var steps = classifySteps(h, o);
    var days = daily(h, steps, o);
    return {
      options: o,
      rowOffset: 0,
      covered: -Infinity,
      steps: steps,
      interventions: steps.interventions,
      swarms: steps.swarms,
      daily: days,
      flows: flows(days, o),
      summary: summary(h, steps)
    };
  }

  // The analysis of the rows from two days before `from` on only: what a first look at a recent
  // range needs, at a fraction of the cost. `covered` is the earliest time it is complete for;
  // `rowOffset` maps its step flags back to the history's rows.
  function analyseTail(h, opts, from) {
    var i0 = lowerBound(h.t, from - 2 * DAY);
    if (i0 === 0) {
      var all = analyse(h, opts);
      all.rowOffset = 0;
      all.covered = -Infinity;
      return all;
    }
    var tail = { n: h.n - i0, interval: h.interval, t: h.t.subarray(i0), w: h.w.subarray(i0), temp: h.temp.subarray(i0), hum: h.hum.subarray(i0) };
    var an = analyse(tail, opts);
    an.rowOffset = i0;
    an.covered = from - DAY;
    return an;
  }

  // First index whose value is >= x (a.length when none).
  function lowerBound(a, x) {
    var lo = 0,
      hi = a.length;
    while (lo < hi) {
      var mid = (lo + hi) >>> 1;
      if (a[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  // First index whose value is > x.
  function upperBound(a, x) {
    var lo = 0,
      hi = a.length;
    while (lo < hi) {
      var mid = (lo + hi) >>> 1;
      if (a[mid] <= x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  return {
    DAY: DAY,
    DEFAULTS: DEFAULTS,
    localCalendar: localCalendar,
    fixedCalendar: fixedCalendar,
    options: options,
    stepLimit: stepLimit,
    withOffset: withOffset,
    classifySteps: classifySteps,
    daily: daily,
    flows: flows,
    summary: summary,
    analyse: analyse,
    analyseTail: analyseTail,
    lowerBound: lowerBound,
    upperBound: upperBound
  };
});
