// Reads the two data answers into plain structures: the hive list and one hive's history
// (measurement rows as columns of numbers, events as objects). Says what it could not read
// instead of failing, so that an odd record still shows what it can.
(function (root, factory) {
  var api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).record = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  var NOT_MEASURED = 4294967295;
  var DEFAULT_INTERVAL = 600;
  // Hive colours: twelve distinct ones, each at least 3:1 against the white of the charts (lines
  // must stand out as graphics), then further hues a golden angle apart in two shades, made as
  // dark as that needs.
  var PALETTE = ['#b7791f', '#c0392b', '#2e86c1', '#1e8449', '#8e44ad', '#d35400', '#16a085', '#687778', '#2c3e50', '#6e2c00', '#6b8e23', '#c2185b'];
  function hiveColor(index) {
    if (index < PALETTE.length) return PALETTE[index];
    var i = index - PALETTE.length,
      h = (i * 137.508) % 360,
      s = 0.7,
      l = i % 2 ? 0.26 : 0.38;
    var f = function (n) {
      var k = (n + h / 30) % 12,
        a = s * Math.min(l, 1 - l);
      return Math.round(255 * (l - a * Math.max(-1, Math.min(k - 3, 9 - k, 1))));
    };
    return readable(hex([f(0), f(8), f(4)]));
  }
  function rgb(hex) {
    var n = parseInt(hex.slice(1), 16);
    return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
  }
  function hex(c) {
    return (
      '#' +
      c
        .map(function (v) {
          return (v < 16 ? '0' : '') + v.toString(16);
        })
        .join('')
    );
  }
  function luminance(c) {
    var k = [0.2126, 0.7152, 0.0722],
      l = 0;
    for (var i = 0; i < 3; i++) {
      var v = c[i] / 255;
      l += k[i] * (v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  }
  // A record's own colour, darkened (same hue) until it stands 3:1 against white.
  function readable(color) {
    var c = rgb(color);
    while (1.05 / (luminance(c) + 0.05) < 3)
      c = c.map(function (v) {
        return Math.floor(v * 0.95);
      });
    return hex(c);
  }
  // Colours closer than SAME_COLOR (the sum of the channels' differences) are taken for the same.
  var SAME_COLOR = 60;
  function distance(a, b) {
    var x = rgb(a),
      y = rgb(b);
    return Math.abs(x[0] - y[0]) + Math.abs(x[1] - y[1]) + Math.abs(x[2] - y[2]);
  }
  // The colour of the next hive: the record's own (made readable) unless an earlier hive has
  // that colour already; else the page's colour for this place in the list, or the next one
  // that differs from all the others (in a very long list, the one that differs most).
  function pickColor(own, used, index) {
    var gap = function (c) {
      return used.reduce(function (m, u) {
        return Math.min(m, distance(u, c));
      }, Infinity);
    };
    if (own && gap(own) >= SAME_COLOR) return own;
    var best = null,
      bestGap = -1;
    for (var k = index; k < index + 48 && bestGap < SAME_COLOR; k++) {
      var c = hiveColor(k),
        g = gap(c);
      if (g > bestGap) {
        best = c;
        bestGap = g;
      }
    }
    return best;
  }

  function isUnsignedInteger(v) {
    return typeof v === 'number' && v >= 0 && v <= 9007199254740991 && Math.floor(v) === v;
  }

  // The hive list answer: an array of {"id", "name", optional "color"}.
  function parseHives(value) {
    var problems = [];
    var hives = [];
    if (!Array.isArray(value)) {
      problems.push({ code: 'hivesNotArray' });
      return { hives: hives, problems: problems };
    }
    var skipped = 0,
      duplicates = 0;
    var seen = Object.create(null);
    for (var i = 0; i < value.length; i++) {
      var h = value[i];
      var id = h && typeof h === 'object' ? h.id : undefined;
      if ((typeof id !== 'number' || !isUnsignedInteger(id)) && (typeof id !== 'string' || id === '')) {
        skipped++;
        continue;
      }
      var key = String(id);
      if (seen[key]) {
        duplicates++;
        continue;
      }
      seen[key] = true;
      var name = typeof h.name === 'string' && h.name !== '' ? h.name : null;
      var own = typeof h.color === 'string' && /^#[0-9a-fA-F]{6}$/.test(h.color) ? readable(h.color.toLowerCase()) : null;
      var color = pickColor(
        own,
        hives.map(function (x) {
          return x.color;
        }),
        hives.length
      );
      hives.push({ id: key, name: name, color: color, index: hives.length });
    }
    if (skipped) problems.push({ code: 'hivesSkipped', count: skipped });
    if (duplicates) problems.push({ code: 'hivesDuplicate', count: duplicates });
    return { hives: hives, problems: problems };
  }

  // One "c" string: "time|kind|text", split at the first two bars only.
  function parseEvent(s) {
    if (typeof s !== 'string') return null;
    var a = s.indexOf('|');
    if (a <= 0) return null;
    var b = s.indexOf('|', a + 1);
    if (b < 0) return null;
    var timeText = s.slice(0, a);
    if (!/^[0-9]{1,15}$/.test(timeText)) return null;
    var t = Number(timeText);
    if (t <= 0) return null;
    var kind = s.slice(a + 1, b);
    if (!/^[a-z]*$/.test(kind)) return null;
    return { t: t, kind: kind, text: s.slice(b + 1) };
  }

  // The history answer {"hive", "d", "c"} (its "d" may be Rows read already). The rows come out
  // as columns:
  //   t    Unix seconds
  //   w    weight in grams, NaN when not measured
  //   temp temperature in °C, NaN when not measured
  //   hum  relative humidity in %, NaN when not measured
  function parseHistory(value, interval) {
    var problems = [];
    var result = {
      hive: null,
      n: 0,
      interval: interval || DEFAULT_INTERVAL,
      t: new Float64Array(0),
      w: new Float64Array(0),
      temp: new Float64Array(0),
      hum: new Float64Array(0),
      events: [],
      problems: problems,
      has: { w: false, temp: false, hum: false }
    };
    if (!value || typeof value !== 'object' || Array.isArray(value)) {
      problems.push({ code: 'historyNotObject' });
      return result;
    }
    result.hive = value.hive;
    var d = value.d;
    if (d === undefined) d = [];
    if (d instanceof Rows) {
      d.read(result, problems);
    } else if (!Array.isArray(d)) {
      problems.push({ code: 'dNotArray' });
    } else {
      readRows(d, result, problems);
    }
    var c = value.c;
    if (c === undefined) c = [];
    if (!Array.isArray(c)) {
      problems.push({ code: 'cNotArray' });
    } else {
      var bad = 0;
      var events = [];
      for (var i = 0; i < c.length; i++) {
        var e = parseEvent(c[i]);
        if (e) events.push(e);
        else bad++;
      }
      // Equal times may come in any order; keep the record's order otherwise.
      var sorted = true;
      for (var k = 1; k < events.length; k++)
        if (events[k].t < events[k - 1].t) {
          sorted = false;
          break;
        }
      if (!sorted)
        events.sort(function (x, y) {
          return x.t - y.t;
        });
      result.events = events;
      if (bad) problems.push({ code: 'cSkipped', count: bad, total: c.length });
    }
    return result;
  }

  // The measurement rows of "d" read into columns, one row of four fields at a time: the rows of
  // an array parsed whole (readRows), or of an answer read from its bytes as they arrive
  // (historystream.js), which hands its Rows to parseHistory in the place of the array. A field
  // that is not a number is given as NaN. capacity: the rows expected (the columns grow beyond).
  function Rows(capacity) {
    this.t = new Float64Array(capacity);
    this.w = new Float64Array(capacity);
    this.temp = new Float64Array(capacity);
    this.hum = new Float64Array(capacity);
    this.n = 0; // rows kept
    this.rows = 0; // rows given
    this.elements = 0; // the length of "d", set by whoever reads it when it ends
    this.bad = 0;
    this.order = 0;
    this.prevT = 0;
    this.has = { w: false, temp: false, hum: false };
  }
  Rows.prototype.add = function (a, b, c, e) {
    this.rows++;
    // Every field of a well-formed row fits 32 bits: one cheap test for the common case.
    var plain = a >>> 0 === a && b >>> 0 === b && c >>> 0 === c && e >>> 0 === e;
    if ((!plain && (!isUnsignedInteger(a) || !isUnsignedInteger(b) || !isUnsignedInteger(c) || !isUnsignedInteger(e))) || a === 0) {
      this.bad++;
      return;
    }
    if (a <= this.prevT) {
      this.order++;
      return;
    }
    this.prevT = a;
    var n = this.n;
    if (n === this.t.length) this.grow();
    this.t[n] = a;
    // Values outside their field's range (the "not measured" mark among them) are missing.
    if (b <= 1000000) {
      this.w[n] = b;
      this.has.w = true;
    } else this.w[n] = NaN;
    if (c <= 2000) {
      this.temp[n] = (c - 1000) / 10;
      this.has.temp = true;
    } else this.temp[n] = NaN;
    if (e <= 1000) {
      this.hum[n] = e / 10;
      this.has.hum = true;
    } else this.hum[n] = NaN;
    this.n = n + 1;
  };
  Rows.prototype.grow = function () {
    var size = Math.max(1024, this.t.length * 2);
    ['t', 'w', 'temp', 'hum'].forEach(function (k) {
      var a = new Float64Array(size);
      a.set(this[k]);
      this[k] = a;
    }, this);
  };
  // The columns into the result, exactly as long as the rows kept, and what could not be read.
  Rows.prototype.read = function (result, problems) {
    var n = this.n,
      rest = this.elements - this.rows * 4;
    if (rest) problems.push({ code: 'dLength', count: rest, total: this.elements });
    if (this.bad) problems.push({ code: 'dBadRows', count: this.bad, total: this.rows });
    if (this.order) problems.push({ code: 'dOrder', count: this.order, total: this.rows });
    result.n = n;
    // Views of the columns where they are nearly full (no copy after the last row has come);
    // copies where much of them is unused, so that memory holds only the rows.
    var cut = n >= this.t.length * 0.875 ? 'subarray' : 'slice';
    result.t = this.t[cut](0, n);
    result.w = this.w[cut](0, n);
    result.temp = this.temp[cut](0, n);
    result.hum = this.hum[cut](0, n);
    result.has = this.has;
  };

  function readRows(d, result, problems) {
    var rows = Math.floor(d.length / 4),
      r = new Rows(rows);
    for (var i = 0; i < rows * 4; i += 4) r.add(d[i], d[i + 1], d[i + 2], d[i + 3]);
    r.elements = d.length;
    r.read(result, problems);
  }

  return {
    NOT_MEASURED: NOT_MEASURED,
    DEFAULT_INTERVAL: DEFAULT_INTERVAL,
    PALETTE: PALETTE,
    hiveColor: hiveColor,
    SAME_COLOR: SAME_COLOR,
    parseHives: parseHives,
    parseHistory: parseHistory,
    Rows: Rows,
    parseEvent: parseEvent
  };
});
