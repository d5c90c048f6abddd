// What the charts draw for one hive and one range (see charts.js: render): the weight with its
// band and the compared hives, the daily change bars, temperature and humidity, the marks in the
// range, and the same window in the other years. Shared by the page and the printed report.
(function (root) {
  'use strict';
  var ZV = root.ZV,
    S = ZV.series;

  function conv(a, f) {
    var out = new Array(a.length);
    for (var i = 0; i < a.length; i++) out[i] = a[i] == null ? a[i] : f(a[i]);
    return out;
  }

  // e: the hive's entry { h, an } (an analysed at least from two days before range.from on).
  // o: { hive, name(hive), i18n, weight (units.weight), temp (units.temperature), barScale (g),
  //      show {weight, change, temp, hum, events, interventions, swarms, flows, seasons, relative
  //      (the weights as the gain since the range's start)},
  //      compare [{ hive, e }], fmtWeight }
  // Returns { view, model }: view is the series.raw / series.daily of the hive (for the CSV).
  function build(e, range, o) {
    var h = e.h,
      an = e.an,
      r = range,
      has = h.has;
    var g2u = o.weight.fromGrams,
      c2u = o.temp.fromC;
    var mode = S.modeFor(r.from, r.to);
    var view = mode === 'raw' ? S.raw(h, r.from, r.to) : S.daily(an.daily, r.from, r.to);

    var weight = null;
    // The weights themselves, or (relative) each hive's gain since the start of the range.
    var relative = !!o.show.relative;
    var band = mode === 'daily' && !relative;
    var weights = function (v, e) {
      return conv(relative ? S.gainSince(v, e.h, e.an) : v.w, g2u);
    };
    if (has.w) {
      var tables = [[view.x, weights(view, e)].concat(band ? [conv(view.wMin, g2u), conv(view.wMax, g2u)] : [])];
      o.compare.forEach(function (c) {
        var v = mode === 'raw' ? S.raw(c.e.h, r.from, r.to) : S.daily(c.e.an.daily, r.from, r.to);
        tables.push([v.x, weights(v, c.e)]);
      });
      var joined = tables.length > 1 ? S.join(tables) : tables[0];
      var series = [{ label: o.name(o.hive), color: o.hive.color, values: joined[1], band: band ? [joined[2], joined[3]] : null }];
      var col = band ? 4 : 2;
      o.compare.forEach(function (c) {
        series.push({ label: o.name(c.hive), color: c.hive.color, values: joined[col++] });
      });
      weight = { x: joined[0], series: series, relative: relative };
    }
    var seasons = null;
    if (has.w && o.show.seasons) {
      var side = S.sideBySide(h, an.daily, r.from, r.to);
      if (side) {
        seasons = {
          x: side.x,
          color: o.hive.color,
          years: side.years.map(function (y) {
            return { year: y.year, values: conv(y.values, g2u) };
          })
        };
      }
    }
    var bars = S.changeBars(an.daily, r.from, r.to);
    var climate = null;
    if (has.temp || has.hum) {
      climate = { x: view.x };
      if (has.temp) {
        climate.temp = conv(view.temp, c2u);
        if (mode === 'daily') {
          climate.tMin = conv(view.tMin, c2u);
          climate.tMax = conv(view.tMax, c2u);
        }
      }
      if (has.hum) climate.hum = view.hum;
    }
    var inRange = function (list) {
      return list.filter(function (x) {
        return (x.t1 != null ? x.t1 : x.t) >= r.from && (x.t0 != null ? x.t0 : x.t) <= r.to;
      });
    };
    var show = o.show;
    var model = {
      range: r,
      mode: mode,
      i18n: o.i18n,
      weightUnit: o.weight.unit,
      tempUnit: o.temp.unit,
      barScale: g2u(o.barScale),
      show: {
        weight: show.weight && has.w,
        change: show.change && has.w,
        temp: show.temp && has.temp,
        hum: show.hum && has.hum,
        events: show.events,
        interventions: show.interventions && has.w,
        swarms: show.swarms && has.w,
        flows: show.flows && has.w,
        relative: relative && has.w
      },
      weight: weight,
      bars: has.w ? { x: bars.x, gain: conv(bars.gain, g2u), loss: conv(bars.loss, g2u) } : null,
      climate: climate,
      seasons: seasons,
      events: inRange(h.events),
      interventions: inRange(an.interventions),
      swarms: inRange(an.swarms),
      flows: inRange(
        an.flows.map(function (f) {
          return { t0: f.from, t1: f.end, to: f.to, gain: f.gain, best: f.best };
        })
      ),
      fmtWeight: o.fmtWeight
    };
    return { view: view, model: model };
  }

  ZV.model = { build: build };
})(self);
