// Draws the three synchronised charts (weight, daily change, temperature and humidity) with
// uPlot, the event, intervention and swarm marks over them, and the PNG of what is shown.
// Knows nothing of requests or the record's encoding: it draws what app.js hands it.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var SYNC_KEY = 'zv-x';

  var KIND_ICON = {
    inspection: 'glyphicon-eye-open',
    feeding: 'glyphicon-cutlery',
    harvest: 'glyphicon-tint',
    swarm: 'glyphicon-export',
    treatment: 'glyphicon-plus-sign',
    battery: 'glyphicon-flash',
    other: 'glyphicon-comment'
  };
  var KIND_COLOR = {
    inspection: '#2e86c1',
    feeding: '#8e44ad',
    harvest: '#9a7d0a',
    swarm: '#c0392b',
    treatment: '#16a085',
    battery: '#7f8c8d',
    other: '#555555'
  };
  var INTERVENTION_COLOR = '#b9570f';
  // The older years beside the window's own year (drawn in the hive's colour).
  // (each at least 3:1 against white, as the hive colours)
  var YEAR_COLORS = ['#2e86c1', '#1e8449', '#8e44ad', '#c0392b', '#16a085', '#687778', '#d35400', '#2c3e50', '#6e2c00'];
  var SWARM_COLOR = '#c0392b';
  var FLOW_COLOR = '#1e7b44';

  function kindOf(kind) {
    return KIND_ICON[kind] ? kind : 'other';
  }

  function alpha(hex, a) {
    var n = parseInt(hex.slice(1), 16);
    return 'rgba(' + ((n >> 16) & 255) + ',' + ((n >> 8) & 255) + ',' + (n & 255) + ',' + a + ')';
  }

  function pad(n) {
    return n < 10 ? '0' + n : '' + n;
  }

  // Tick labels of the time axis in the page's language.
  // Without the year (noYear) for the seasons side by side, whose axis stands for every year.
  function timeValues(i18n, noYear) {
    var ms = i18n.texts.monthsShort;
    return function (u, splits, axisIdx, space, incr) {
      return splits.map(function (v) {
        var d = new Date(v * 1000);
        if (incr >= 365 * 86400 - 1) return '' + d.getFullYear();
        if (incr >= 28 * 86400) return ms[d.getMonth()] + (d.getMonth() === 0 && !noYear ? ' ' + d.getFullYear() : '');
        var day = i18n.dayMonth(v);
        if (incr >= 86400) return day;
        if (d.getHours() === 0 && d.getMinutes() === 0) return day;
        return pad(d.getHours()) + ':' + pad(d.getMinutes());
      });
    };
  }

  function axisStyle(extra) {
    var a = {
      stroke: '#5b5347',
      grid: { stroke: 'rgba(90,70,40,0.09)', width: 1 },
      ticks: { stroke: 'rgba(90,70,40,0.2)', width: 1, size: 4 },
      font: '11px "Helvetica Neue", Arial, sans-serif'
    };
    for (var k in extra) a[k] = extra[k];
    return a;
  }

  // Every plot area spans the same pixels across: the left axis and the right one (humidity, or
  // an empty one of the same size on the other charts) take the same room on every chart, so
  // one x is one time in all of them.
  var LEFT_AXIS = 56,
    RIGHT_AXIS = 50,
    AXIS_LABEL = 18;
  var FALLBACK_WIDTH = 640;
  // The charts in the order they are made and shown.
  var NAMES = ['weight', 'seasons', 'change', 'climate'];

  // What the charts of a model are made of: they are made again only when it changes. Whose
  // lines they draw (a hive's name and colour) is not part of it: the charts follow another hive
  // (Charts.follow), and the drawing of a hive's data does not wait for charts to be made.
  function structure(m) {
    return JSON.stringify([
      m.mode,
      m.i18n.lang,
      m.weightUnit,
      m.tempUnit,
      m.barScale,
      m.show,
      m.weight &&
        m.weight.series.map(function (s) {
          return !!s.band;
        }),
      m.climate && [!!m.climate.temp, !!m.climate.hum, !!m.climate.tMin],
      m.seasons &&
        m.seasons.years.map(function (y) {
          return y.year;
        })
    ]);
  }

  // A value axis on the left with its label, or the right-hand one (side 1). With no label it is
  // an empty axis that only keeps the room, so that every plot area has the same edges.
  function valueAxis(scale, label, values, side) {
    var a = axisStyle({ scale: scale, size: side ? RIGHT_AXIS : LEFT_AXIS, labelSize: AXIS_LABEL, labelFont: 'bold 11px Arial' });
    if (side) a.side = 1;
    if (label) {
      a.label = label;
      if (values) a.values = values;
    } else {
      a.size += AXIS_LABEL; // uPlot leaves no room for the label of an axis that has none
      a.values = function () {
        return [];
      };
      a.grid = { show: false };
      a.ticks = { show: false };
    }
    return a;
  }

  // el: { weight, seasons, change, climate, tip }; every chart is as wide as the area that holds
  // them (the grandparent of el.weight: the page's chart area, or the report's box), and follows
  // it when the window is resized or the area is shown again after being hidden.
  function Charts(el, callbacks, heights) {
    this.el = el;
    this.cb = callbacks; // { onZoom(from, to), onReset() }
    this.heights = heights || {}; // chart name -> height in CSS pixels, where not the page's
    this.area = el.weight.parentNode.parentNode;
    this.plots = {};
    this.structure = null;
    this.model = null;
    this.width = FALLBACK_WIDTH;
    var self = this;
    // The text alternatives of the charts last drawn, made after the frame that shows them: a
    // drawing's canvases do not wait for its words.
    this.describeSoon = ZV.soon.soonly(function () {
      self.describe();
    });
    this.resizeObserver = new ResizeObserver(function () {
      self.resize();
    });
    this.resizeObserver.observe(this.area);
  }

  // The width the charts take: the area's, or the last one known while the area is hidden (it
  // is measured again as soon as it is shown).
  Charts.prototype.areaWidth = function () {
    var w = Math.floor(this.area.clientWidth);
    if (w > 0) this.width = w;
    return this.width;
  };

  Charts.prototype.resize = function () {
    if (!(this.area.clientWidth > 0)) return;
    var w = this.areaWidth();
    for (var k in this.plots) {
      var u = this.plots[k];
      if (u.width !== w) u.setSize({ width: w, height: u.height });
    }
  };

  Charts.prototype.destroy = function () {
    for (var k in this.plots) {
      this.plots[k].destroy();
      this.el[k].innerHTML = '';
    }
    this.plots = {};
    this.structure = null;
    this.drawn = null;
    this.markLayer = null;
    this.markGroups = null;
    this.placed = [];
  };

  // Common options: synchronised cursor, horizontal drag to zoom, double-click to reset; the
  // width last measured.
  Charts.prototype.baseOpts = function (name, height, m) {
    var self = this;
    return {
      width: this.width,
      height: this.heights[name] || height,
      pxAlign: 0,
      cursor: {
        sync: { key: SYNC_KEY, setSeries: false },
        drag: { x: true, y: false, setScale: false },
        // The left button alone selects a span to zoom to; with Shift, or the middle or right
        // button, dragging pans (see gestures).
        bind: {
          dblclick: function () {
            return null;
          },
          mousedown: function (u, targ, handler) {
            return function (e) {
              if (e.button === 0 && !e.shiftKey) handler(e);
            };
          }
        },
        points: { size: 6 }
      },
      select: { show: true },
      scales: {
        x: {
          time: true,
          range: function () {
            return [self.model.range.from, self.model.range.to];
          }
        }
      },
      legend: { show: true, live: true },
      hooks: {
        setSelect: [
          function (u) {
            if (u.select.width < 4) return;
            var from = u.posToVal(u.select.left, 'x'),
              to = u.posToVal(u.select.left + u.select.width, 'x');
            u.setSelect({ left: 0, top: 0, width: 0, height: 0 }, false);
            self.cb.onZoom(from, to);
          }
        ],
        ready: [
          function (u) {
            u.over.addEventListener('dblclick', function () {
              self.cb.onReset();
            });
            self.gestures(u);
          }
        ]
      }
    };
  };

  // Panning and zooming by hand over a chart: drag with Shift (or the middle or right button)
  // to pan, Ctrl+wheel to zoom around the pointer, and on a touch screen a swipe to pan and a
  // pinch to zoom around the fingers. Each asks for a new range through cb.onZoom, at most once
  // a frame.
  Charts.prototype.gestures = function (u) {
    var self = this,
      pending = null;
    var ask = function (from, to) {
      if (!pending)
        requestAnimationFrame(function () {
          var p = pending;
          pending = null;
          self.cb.onZoom(p[0], p[1]);
        });
      pending = [from, to];
    };
    var secondsPerPx = function (r) {
      return (r.to - r.from) / (u.bbox.width / uPlot.pxRatio);
    };
    var timeAt = function (clientX) {
      return u.posToVal(clientX - u.over.getBoundingClientRect().left, 'x');
    };
    var panned = false;
    u.over.addEventListener('mousedown', function (e) {
      if (e.button === 0 && !e.shiftKey) return;
      e.preventDefault();
      var r0 = self.model.range,
        x0 = e.clientX,
        per = secondsPerPx(r0);
      panned = false;
      var move = function (ev) {
        var dt = (ev.clientX - x0) * per;
        if (Math.abs(ev.clientX - x0) > 2) panned = true;
        ask(r0.from - dt, r0.to - dt);
      };
      var up = function () {
        document.removeEventListener('mousemove', move);
        document.removeEventListener('mouseup', up);
      };
      document.addEventListener('mousemove', move);
      document.addEventListener('mouseup', up);
    });
    u.over.addEventListener('contextmenu', function (e) {
      if (panned) {
        e.preventDefault();
        panned = false;
      }
    });
    u.over.addEventListener(
      'wheel',
      function (e) {
        if (!e.ctrlKey) return;
        e.preventDefault();
        var r = self.model.range,
          t = timeAt(e.clientX),
          f = e.deltaY > 0 ? 1.25 : 0.8;
        ask(t - (t - r.from) * f, t + (r.to - t) * f);
      },
      { passive: false }
    );
    // Touch: vertical swipes scroll the page (touch-action: pan-y), the rest is ours.
    var start = null;
    var touchState = function (ts) {
      var a = ts[0],
        b = ts[1] || ts[0];
      return { x: (a.clientX + b.clientX) / 2, d: Math.abs(a.clientX - b.clientX), n: ts.length, r: self.model.range };
    };
    u.over.addEventListener(
      'touchstart',
      function (e) {
        start = touchState(e.touches);
      },
      { passive: true }
    );
    u.over.addEventListener(
      'touchmove',
      function (e) {
        if (!start) return;
        var now = touchState(e.touches);
        if (now.n !== start.n) {
          start = now;
          return;
        }
        e.preventDefault();
        var r = start.r,
          per = secondsPerPx(r),
          t = timeAt(start.x);
        var f = now.n > 1 && now.d > 10 && start.d > 10 ? start.d / now.d : 1;
        var shift = (now.x - start.x) * per * f;
        ask(t - (t - r.from) * f - shift, t + (r.to - t) * f - shift);
      },
      { passive: false }
    );
    u.over.addEventListener('touchend', function (e) {
      start = e.touches.length ? touchState(e.touches) : null;
    });
  };

  // Draws a model (see app.js: render):
  //   range {from, to}, mode, i18n, weightUnit, tempUnit, barScale (shown unit), show {...},
  //   weight {x, series: [{label, color, values, band?: [lo, hi]}]}, bars {x, gain, loss},
  //   climate {x, temp?, tMin?, tMax?, hum?}, events [], interventions [], swarms [],
  //   seasons {x, color, years: [{year, values}]} (the window in every year; null: not drawn)
  Charts.prototype.render = function (m) {
    var key = structure(m),
      self = this;
    this.model = m;
    if (key !== this.structure) {
      this.destroy();
      this.structure = key;
      this.build(m);
      return;
    }
    var last = this.drawn,
      marks = markKey(m);
    this.drawn = { range: m.range, marks: marks };
    NAMES.forEach(function (k) {
      var u = self.plots[k];
      if (!u) return;
      var data = self.data(k, m),
        changed = self.follow(u, self.options(k, m));
      // The same lines over the same range (the whole history analysed after the first drawing
      // from its end, a panel that changed beside the charts): nothing to draw again.
      if (
        changed ||
        !last ||
        last.range.from !== m.range.from ||
        last.range.to !== m.range.to ||
        !sameData(u.data, data) ||
        (k === 'weight' && last.marks !== marks)
      )
        u.setData(data, true);
    });
    if (this.plots.weight) this.makeMarks(this.plots.weight);
    this.describeSoon();
  };

  // What the weight chart's marks are drawn from.
  function markKey(m) {
    return JSON.stringify([m.show, m.events, m.interventions, m.swarms, m.flows]);
  }

  // Two charts' data hold the same values (NaN as NaN).
  function sameData(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) {
      var x = a[i],
        y = b[i];
      if (x === y) continue;
      if (!x || !y || x.length !== y.length) return false;
      for (var j = 0; j < x.length; j++) if (x[j] !== y[j] && !(x[j] !== x[j] && y[j] !== y[j])) return false;
    }
    return true;
  }

  // Whether the charts there are those of the model's structure (its data drawn into them, they
  // are not made again).
  Charts.prototype.fits = function (m) {
    return structure(m) === this.structure;
  };

  // The charts of a model made before its data are here (its lines empty), so that drawing the
  // data costs only the drawing: the charts of the model's structure, unless they are there.
  Charts.prototype.prepare = function (m) {
    if (!this.fits(m)) this.render(m);
  };

  // The lines of a chart drawn for another hive (or hives compared): each whose label or colour
  // is not the model's is put in anew, and the bands take their new colours. The axes, scales
  // and the chart itself stay.
  // Returns whether a line was put in anew.
  Charts.prototype.follow = function (u, o) {
    var changed = false;
    for (var i = 1; i < o.series.length; i++) {
      var want = o.series[i];
      if (u.series[i].label === want.label && u.series[i].stroke(u, i) === want.stroke) continue;
      u.delSeries(i);
      u.addSeries(want, i);
      changed = true;
    }
    (o.bands || []).forEach(function (b, j) {
      u.setBand(j, {
        fill: function () {
          return b.fill;
        }
      });
    });
    return changed;
  };

  // Each chart's text alternative: what it shows, the range, and each line's lowest, highest
  // and last value in the range (the full data are in the table below the charts).
  Charts.prototype.describe = function () {
    var m = this.model,
      i18n = m.i18n,
      T = i18n.texts,
      self = this;
    var titles = {
      weight: m.weight && m.weight.relative ? T.gainSinceStart : T.weight,
      seasons: T.sideBySide,
      change: T.dailyChange + ' (' + T.excluded + ')',
      climate: T.temperature + ', ' + T.humidity
    };
    var range = i18n.date(m.range.from, m.mode === 'raw') + ' – ' + i18n.date(m.range.to, m.mode === 'raw');
    Object.keys(this.plots).forEach(function (k) {
      var u = self.plots[k],
        x = u.data[0],
        parts = [i18n.t('chartSummary', { chart: titles[k], range: range })];
      var from = k === 'seasons' ? -Infinity : m.range.from,
        to = k === 'seasons' ? Infinity : m.range.to;
      u.series.forEach(function (s, i) {
        if (i === 0 || !s.show || / (min|max)$/.test(s.label)) return;
        var v = u.data[i],
          lo = Infinity,
          hi = -Infinity,
          last = null;
        for (var j = 0; j < x.length; j++) {
          if (v[j] == null || x[j] < from || x[j] > to) continue;
          if (v[j] < lo) lo = v[j];
          if (v[j] > hi) hi = v[j];
          last = v[j];
        }
        var f = function (y) {
          return s.value(u, y, i, null);
        };
        parts.push(
          last == null ? i18n.t('seriesEmpty', { label: s.label }) : i18n.t('seriesSummary', { label: s.label, min: f(lo), max: f(hi), last: f(last) })
        );
      });
      var canvas = u.ctx.canvas;
      canvas.setAttribute('role', 'img');
      canvas.setAttribute('aria-label', parts.join(' '));
    });
  };

  Charts.prototype.seasonsData = function (m) {
    return [m.seasons.x].concat(
      m.seasons.years.map(function (y) {
        return y.values;
      })
    );
  };

  Charts.prototype.weightData = function (m) {
    var data = [m.weight.x];
    m.weight.series.forEach(function (s) {
      if (s.band) data.push(s.band[0], s.values, s.band[1]);
      else data.push(s.values);
    });
    return data;
  };

  Charts.prototype.climateData = function (m) {
    var c = m.climate,
      data = [c.x];
    if (c.temp) {
      if (c.tMin) data.push(c.tMin, c.temp, c.tMax);
      else data.push(c.temp);
    }
    if (c.hum) data.push(c.hum);
    return data;
  };

  // The data of a chart, as uPlot takes them.
  Charts.prototype.data = function (name, m) {
    if (name === 'weight') return this.weightData(m);
    if (name === 'seasons') return this.seasonsData(m);
    if (name === 'change') return [m.bars.x, m.bars.gain, m.bars.loss];
    return this.climateData(m);
  };

  Charts.prototype.build = function (m) {
    var self = this;
    this.drawn = { range: m.range, marks: markKey(m) };
    this.areaWidth();
    NAMES.forEach(function (k) {
      var o = self.options(k, m);
      if (o) self.plots[k] = new uPlot(o, self.data(k, m), self.el[k]);
    });
    if (this.plots.weight) this.makeMarks(this.plots.weight);
    var c = m.climate,
      T = m.i18n.texts;
    if (this.plots.climate) {
      if (c.temp && !m.show.temp) this.hideSeries(this.plots.climate, T.temperature);
      if (c.hum && !m.show.hum) this.hideSeries(this.plots.climate, T.humidity);
    }
    // The first charts were sized while the others were not there yet, which can take or give
    // the page's scroll bar; all of them take the area's final width.
    this.resize();
    this.describeSoon();
  };

  // The options of one chart for a model, or null when the model does not draw it.
  Charts.prototype.options = function (name, m) {
    var T = m.i18n.texts,
      self = this;
    var xSeries = {
      label: T.time,
      value: function (u, v) {
        return v == null ? '–' : m.mode === 'raw' ? self.model.i18n.date(v, true) : self.model.i18n.date(v, false);
      }
    };
    var numFmt = function (digits, unit) {
      return function (u, v) {
        return v == null ? '–' : self.model.i18n.number(v, digits) + ' ' + unit;
      };
    };

    var massAxis = function (title) {
      return valueAxis('y', title + ' [' + m.weightUnit + ']', function (u, v, ax, space, incr) {
        return v.map(function (x) {
          return self.model.i18n.number(x, incr < 0.1 ? 2 : incr < 1 || incr % 1 ? 1 : 0);
        });
      });
    };
    var weightRange = function (u, lo, hi) {
      var p = Math.max(0.5, (hi - lo) * 0.06);
      return [lo - p, hi + p];
    };

    if (name === 'weight') {
      if (!m.weight || !m.show.weight) return null;
      var o = this.baseOpts('weight', 300, m);
      o.series = [xSeries];
      o.bands = [];
      m.weight.series.forEach(function (s, i) {
        var width = i === 0 ? 2 : 1.5;
        if (s.band) {
          var base = o.series.length;
          o.series.push({
            label: s.label + ' min',
            stroke: alpha(s.color, 0.35),
            width: 1,
            value: numFmt(2, m.weightUnit),
            points: { show: false },
            show: true
          });
          o.series.push({ label: s.label, stroke: s.color, width: width, value: numFmt(2, m.weightUnit), points: { show: false } });
          o.series.push({ label: s.label + ' max', stroke: alpha(s.color, 0.35), width: 1, value: numFmt(2, m.weightUnit), points: { show: false } });
          o.bands.push({ series: [base + 2, base], fill: alpha(s.color, i === 0 ? 0.16 : 0.08) });
        } else {
          o.series.push({ label: s.label, stroke: s.color, width: width, value: numFmt(2, m.weightUnit), points: { show: false } });
        }
      });
      o.axes = [axisStyle({ values: timeValues(m.i18n), space: 60 }), massAxis(m.weight.relative ? T.gainSinceStart : T.weight), valueAxis('y', null, null, 1)];
      o.scales.y = { range: weightRange };
      o.hooks.drawClear = [
        function (u) {
          self.drawMarkBands(u);
        }
      ];
      o.hooks.draw = [
        function (u) {
          self.placeMarks(u);
        }
      ];
      return o;
    }

    if (name === 'seasons') {
      if (!m.seasons) return null;
      var os = this.baseOpts('seasons', 240, m);
      os.series = [
        {
          label: T.dayOfYear,
          value: function (u, v) {
            return v == null ? '–' : self.model.i18n.dayMonth(v);
          }
        }
      ];
      var others = YEAR_COLORS.filter(function (c) {
        return c !== m.seasons.color;
      });
      m.seasons.years.forEach(function (y, i) {
        os.series.push({
          label: String(y.year),
          stroke: i === 0 ? m.seasons.color : others[(i - 1) % others.length],
          width: i === 0 ? 2 : 1.5,
          value: numFmt(2, m.weightUnit),
          points: { show: false },
          spanGaps: false
        });
      });
      os.axes = [axisStyle({ values: timeValues(m.i18n, true), space: 60 }), massAxis(T.weight), valueAxis('y', null, null, 1)];
      os.scales.y = { range: weightRange };
      return os;
    }

    if (name === 'change') {
      if (!m.bars || !m.show.change) return null;
      var ob = this.baseOpts('change', 170, m);
      var S = m.barScale;
      var bars = uPlot.paths.bars({ size: [0.72, 40] });
      ob.series = [
        xSeries,
        { label: T.dailyChange + ' +', stroke: '#2f8f46', fill: 'rgba(47,143,70,0.75)', paths: bars, points: { show: false }, value: numFmt(2, m.weightUnit) },
        { label: T.dailyChange + ' −', stroke: '#c0392b', fill: 'rgba(192,57,43,0.75)', paths: bars, points: { show: false }, value: numFmt(2, m.weightUnit) }
      ];
      ob.scales.y = {
        range: function () {
          return [-S, S];
        }
      };
      // Five ticks across the fixed scale, whatever the unit: ±S, ±S/2 and 0.
      var half = S / 2,
        digits = half % 1 === 0 ? 0 : (half * 10) % 1 === 0 ? 1 : 2;
      var changeAxis = valueAxis('y', T.dailyChange + ' [' + m.weightUnit + ']', function (u, v) {
        return v.map(function (x) {
          return self.model.i18n.number(x, digits);
        });
      });
      changeAxis.splits = function () {
        return [-S, -half, 0, half, S];
      };
      ob.axes = [axisStyle({ values: timeValues(m.i18n), space: 60 }), changeAxis, valueAxis('y', null, null, 1)];
      ob.hooks.draw = [
        function (u) {
          self.drawClipped(u, S);
        }
      ];
      return ob;
    }

    var c = m.climate;
    if (!c || !((c.temp && m.show.temp) || (c.hum && m.show.hum))) return null;
    var oc = this.baseOpts('climate', 200, m);
    oc.series = [xSeries];
    oc.bands = [];
    if (c.temp) {
      if (c.tMin) {
        oc.series.push({
          label: T.temperature + ' min',
          scale: 'temp',
          stroke: 'rgba(214,69,65,0.35)',
          width: 1,
          value: numFmt(1, m.tempUnit),
          points: { show: false }
        });
        oc.series.push({ label: T.temperature, scale: 'temp', stroke: '#d64541', width: 1.5, value: numFmt(1, m.tempUnit), points: { show: false } });
        oc.series.push({
          label: T.temperature + ' max',
          scale: 'temp',
          stroke: 'rgba(214,69,65,0.35)',
          width: 1,
          value: numFmt(1, m.tempUnit),
          points: { show: false }
        });
        oc.bands.push({ series: [3, 1], fill: 'rgba(214,69,65,0.12)' });
      } else {
        oc.series.push({ label: T.temperature, scale: 'temp', stroke: '#d64541', width: 1.5, value: numFmt(1, m.tempUnit), points: { show: false } });
      }
    }
    if (c.hum) oc.series.push({ label: T.humidity, scale: '%', stroke: '#3a7bd5', width: 1.2, value: numFmt(0, '%'), points: { show: false } });
    oc.scales.temp = { auto: true };
    oc.scales['%'] = { range: [0, 100] };
    oc.axes = [axisStyle({ values: timeValues(m.i18n), space: 60 })];
    oc.axes.push(
      valueAxis(c.temp ? 'temp' : '%', c.temp ? T.temperature + ' [' + m.tempUnit + ']' : null, function (u, v, ax, space, incr) {
        return v.map(function (x) {
          return self.model.i18n.number(x, incr < 1 ? 1 : 0);
        });
      })
    );
    var humAxis = valueAxis('%', c.hum ? T.humidity + ' [%]' : null, null, 1);
    if (c.hum && c.temp) humAxis.grid = { show: false };
    oc.axes.push(humAxis);
    return oc;
  };

  Charts.prototype.hideSeries = function (u, prefix) {
    u.series.forEach(function (s, i) {
      if (i > 0 && s.label.indexOf(prefix) === 0) u.setSeries(i, { show: false });
    });
  };

  // Nectar flows, interventions and swarms as shaded spans under the weight curve; events as
  // thin lines.
  Charts.prototype.drawMarkBands = function (u) {
    var m = this.model,
      ctx = u.ctx,
      b = u.bbox;
    ctx.save();
    ctx.beginPath();
    ctx.rect(b.left, b.top, b.width, b.height);
    ctx.clip();
    var span = function (list, color) {
      ctx.fillStyle = color;
      for (var i = 0; i < list.length; i++) {
        var x0 = u.valToPos(list[i].t0, 'x', true),
          x1 = u.valToPos(list[i].t1, 'x', true);
        if (x1 < b.left || x0 > b.left + b.width) continue;
        var w = Math.max((m.mode === 'raw' ? 3 : 1) * uPlot.pxRatio, x1 - x0);
        ctx.fillRect(x0 - (w - (x1 - x0)) / 2, b.top, w, b.height);
      }
    };
    if (m.show.flows) span(m.flows, 'rgba(30,123,68,0.13)');
    if (m.show.interventions) span(m.interventions, m.mode === 'raw' ? 'rgba(230,126,34,0.22)' : 'rgba(230,126,34,0.12)');
    if (m.show.swarms) span(m.swarms, 'rgba(192,57,43,0.28)');
    if (m.show.events && m.events.length <= 40) {
      ctx.lineWidth = uPlot.pxRatio;
      ctx.setLineDash([3 * uPlot.pxRatio, 3 * uPlot.pxRatio]);
      for (var i = 0; i < m.events.length; i++) {
        var e = m.events[i];
        var x = Math.round(u.valToPos(e.t, 'x', true)) + 0.5;
        if (x < b.left || x > b.left + b.width) continue;
        ctx.strokeStyle = alpha(KIND_COLOR[kindOf(e.kind)], 0.45);
        ctx.beginPath();
        ctx.moveTo(x, b.top);
        ctx.lineTo(x, b.top + b.height);
        ctx.stroke();
      }
    }
    ctx.restore();
  };

  // Bars beyond the fixed scale: a cap at the edge with the real value.
  Charts.prototype.drawClipped = function (u, S) {
    var ctx = u.ctx,
      b = u.bbox,
      pr = uPlot.pxRatio,
      m = this.model;
    ctx.save();
    ctx.font = 10 * pr + 'px Arial';
    ctx.textAlign = 'center';
    var x = u.data[0];
    for (var s = 1; s <= 2; s++) {
      var vals = u.data[s];
      for (var i = 0; i < x.length; i++) {
        var v = vals[i];
        if (v == null || Math.abs(v) <= S) continue;
        var px = u.valToPos(x[i], 'x', true);
        if (px < b.left || px > b.left + b.width) continue;
        var top = v > 0;
        var y = top ? b.top : b.top + b.height;
        ctx.fillStyle = top ? '#1e6b31' : '#922b21';
        ctx.beginPath();
        ctx.moveTo(px - 5 * pr, y + (top ? 7 : -7) * pr);
        ctx.lineTo(px + 5 * pr, y + (top ? 7 : -7) * pr);
        ctx.lineTo(px, y);
        ctx.closePath();
        ctx.fill();
        ctx.fillText(m.i18n.number(v, 1), px, y + (top ? 18 : -10) * pr);
      }
    }
    ctx.restore();
  };

  // DOM marks over the weight chart: icons on the time axis strip for the events, and tags at
  // the top for interventions, swarms and nectar flows. Marks closer than a few pixels are drawn
  // as one, with a count; each shows its texts on hover.
  // Made again for every model drawn: the layer once, the marks' groups each time.
  Charts.prototype.makeMarks = function (u) {
    var m = this.model,
      T = m.i18n.texts;
    var layer = this.markLayer;
    if (!layer) {
      layer = document.createElement('div');
      layer.className = 'zv-marks';
      layer.setAttribute('role', 'group');
      u.over.appendChild(layer);
    }
    layer.setAttribute('aria-label', T.marks);
    var groups = { event: [], intervention: [], swarm: [], flow: [] };
    if (m.show.events)
      m.events.forEach(function (e) {
        var k = kindOf(e.kind);
        groups.event.push({
          t: e.t,
          t0: e.t,
          t1: e.t,
          kind: k,
          text: m.i18n.date(e.t, true) + ' · ' + (e.text.toLowerCase().indexOf(T.eventKinds[k].toLowerCase()) === 0 ? '' : T.eventKinds[k] + ': ') + e.text
        });
      });
    if (m.show.interventions)
      m.interventions.forEach(function (x) {
        groups.intervention.push({
          t: (x.t0 + x.t1) / 2,
          t0: x.t0,
          t1: x.t1,
          kind: 'intervention',
          text: m.i18n.date(x.t1, true) + ' · ' + m.i18n.t('interventionAt', { delta: m.fmtWeight(x.delta, true) })
        });
      });
    if (m.show.swarms)
      m.swarms.forEach(function (x) {
        groups.swarm.push({
          t: (x.t0 + x.t1) / 2,
          t0: x.t0,
          t1: x.t1,
          kind: 'swarm',
          text: m.i18n.date(x.t1, true) + ' · ' + m.i18n.t('swarmAt', { drop: m.fmtWeight(x.drop, false) })
        });
      });
    if (m.show.flows)
      m.flows.forEach(function (x) {
        groups.flow.push({
          t: (x.t0 + x.t1) / 2,
          t0: x.t0,
          t1: x.t1,
          kind: 'flow',
          text: m.i18n.t('flowAt', {
            from: m.i18n.dayMonth(x.t0),
            to: m.i18n.dayMonth(x.to),
            gain: m.fmtWeight(x.gain, true),
            best: m.fmtWeight(x.best.value, true),
            day: m.i18n.dayMonth(x.best.day)
          })
        });
      });
    this.markLayer = layer;
    this.markGroups = groups;
    this.placeMarks(u);
  };

  var MARK_STYLE = {
    event: function (kinds) {
      var k = kinds.length === 1 ? kinds[0] : null;
      return { icon: k ? KIND_ICON[k] : 'glyphicon-flag', color: k ? KIND_COLOR[k] : '#5b4d36' };
    },
    intervention: function () {
      return { icon: 'glyphicon-wrench', color: INTERVENTION_COLOR };
    },
    swarm: function () {
      return { icon: 'glyphicon-export', color: SWARM_COLOR };
    },
    flow: function () {
      return { icon: 'glyphicon-tint', color: FLOW_COLOR };
    }
  };

  Charts.prototype.placeMarks = function (u) {
    var layer = this.markLayer,
      groups = this.markGroups,
      self = this;
    if (!layer || !groups) return;
    var width = u.bbox.width / uPlot.pxRatio;
    var frag = document.createDocumentFragment();
    var placed = [];
    Object.keys(groups).forEach(function (cls) {
      var list = groups[cls],
        cluster = null;
      var flush = function () {
        if (!cluster) return;
        var kinds = [];
        cluster.items.forEach(function (it) {
          if (kinds.indexOf(it.kind) < 0) kinds.push(it.kind);
        });
        var st = MARK_STYLE[cls](kinds);
        var a = document.createElement('span');
        a.className = 'zv-mark zv-' + cls + (kinds.length === 1 ? ' zv-kind-' + kinds[0] : '');
        a.style.left = cluster.sum / cluster.items.length + 'px';
        a.style.setProperty('color', st.color, 'important'); // over Bootstrap's black print
        a.innerHTML =
          '<span class="glyphicon ' +
          st.icon +
          '" aria-hidden="true"></span>' +
          (cluster.items.length > 1 ? '<span class="zv-count">' + cluster.items.length + '</span>' : '');
        a.setAttribute(
          'data-t0',
          cluster.items
            .map(function (it) {
              return it.t0;
            })
            .join(',')
        );
        a.setAttribute(
          'data-t1',
          cluster.items
            .map(function (it) {
              return it.t1;
            })
            .join(',')
        );
        var lines = cluster.items.map(function (it) {
          return it.text;
        });
        if (lines.length > 8) lines = lines.slice(0, 7).concat(['… +' + (lines.length - 7)]);
        a.setAttribute('aria-label', lines.join('\n'));
        a.setAttribute('role', 'img');
        a.tabIndex = placed.length ? -1 : 0;
        frag.appendChild(a);
        placed.push({ el: a, x: cluster.sum / cluster.items.length, cls: cls, color: st.color, kinds: kinds, count: cluster.items.length });
        cluster = null;
      };
      for (var i = 0; i < list.length; i++) {
        var x = u.valToPos(list[i].t, 'x');
        if (x < -1 || x > width + 1) continue;
        if (cluster && x - cluster.x0 > 14) flush();
        if (!cluster) cluster = { x0: x, sum: 0, items: [] };
        cluster.sum += x;
        cluster.items.push(list[i]);
      }
      flush();
    });
    layer.textContent = '';
    layer.appendChild(frag);
    if (!layer.hasListeners) {
      layer.hasListeners = true;
      layer.addEventListener('mouseover', function (ev) {
        var mk = ev.target.closest('.zv-mark');
        if (mk) self.showTip(mk, mk.getAttribute('aria-label'));
      });
      layer.addEventListener('mouseout', function (ev) {
        var mk = ev.target.closest('.zv-mark');
        if (mk && !mk.contains(ev.relatedTarget)) self.hideTip();
      });
      // The keyboard: Tab reaches the first mark, the arrows, Home and End the others; the
      // focused mark shows its texts as on hover.
      layer.addEventListener('focusin', function (ev) {
        var mk = ev.target.closest('.zv-mark');
        if (mk) self.showTip(mk, mk.getAttribute('aria-label'));
      });
      layer.addEventListener('focusout', function () {
        self.hideTip();
      });
      layer.addEventListener('keydown', function (ev) {
        var marks = Array.prototype.slice.call(layer.querySelectorAll('.zv-mark'));
        var i = marks.indexOf(document.activeElement);
        var to = { ArrowRight: i + 1, ArrowDown: i + 1, ArrowLeft: i - 1, ArrowUp: i - 1, Home: 0, End: marks.length - 1 }[ev.key];
        if (i < 0 || to == null) return;
        ev.preventDefault();
        ev.stopPropagation();
        var next = marks[Math.max(0, Math.min(marks.length - 1, to))];
        marks.forEach(function (mk) {
          mk.tabIndex = mk === next ? 0 : -1;
        });
        next.focus();
      });
    }
    this.placed = placed;
  };

  Charts.prototype.showTip = function (anchor, text) {
    var tip = this.el.tip;
    tip.textContent = text;
    tip.style.display = 'block';
    var r = anchor.getBoundingClientRect(),
      host = tip.offsetParent.getBoundingClientRect();
    var left = r.left + r.width / 2 - host.left - tip.offsetWidth / 2;
    left = Math.max(4, Math.min(left, host.width - tip.offsetWidth - 4));
    tip.style.left = left + 'px';
    tip.style.top = r.top - host.top - tip.offsetHeight - 6 + 'px';
  };

  Charts.prototype.hideTip = function () {
    this.el.tip.style.display = 'none';
  };

  // The drawn points per chart: non-null values of the first series within the x range.
  Charts.prototype.drawnPoints = function (name) {
    var u = this.plots[name];
    if (!u) return 0;
    var x = u.data[0],
      min = this.model.range.from,
      max = this.model.range.to,
      n = 0;
    var col = name === 'weight' && this.model.weight.series[0].band ? 2 : 1;
    for (var i = 0; i < x.length; i++) if (x[i] >= min && x[i] <= max && u.data[col][i] != null) n++;
    return n;
  };

  // The legend of a chart in the PNG: its lines (not the band edges), and for the weight chart
  // the kinds of marks it shows. [{ color, label, mark }]
  Charts.prototype.legend = function (name) {
    var u = this.plots[name],
      T = this.model.i18n.texts,
      items = [],
      seen = {};
    u.series.forEach(function (s, i) {
      if (i === 0 || !s.show || / (min|max)$/.test(s.label)) return;
      items.push({ color: typeof s.stroke === 'function' ? s.stroke(u, i) : s.stroke, label: s.label, mark: false });
    });
    if (name === 'weight') {
      (this.placed || []).forEach(function (mk) {
        var label =
          mk.cls === 'intervention'
            ? T.interventions
            : mk.cls === 'swarm'
              ? T.swarms
              : mk.cls === 'flow'
                ? T.flows
                : mk.kinds.length === 1
                  ? T.eventKinds[mk.kinds[0]]
                  : T.events;
        if (!seen[label + mk.color]) {
          seen[label + mk.color] = true;
          items.push({ color: mk.color, label: label, mark: true });
        }
      });
    }
    return items;
  };

  // One PNG of the visible charts: a heading, each chart with its legend below it, and the
  // marks drawn in (a dot in the mark's colour, with the count of a group).
  Charts.prototype.toPng = function (heading, sub) {
    var pr = uPlot.pxRatio,
      names = ['weight', 'seasons', 'change', 'climate'],
      self = this;
    var shown = names.filter(function (n) {
      return self.plots[n];
    });
    var W = 0;
    shown.forEach(function (n) {
      W = Math.max(W, self.plots[n].ctx.canvas.width);
    });
    var cv = document.createElement('canvas'),
      ctx = cv.getContext('2d');
    var font = 12 * pr + 'px Arial',
      line = 18 * pr;
    // The legend's items in rows that fit the width.
    var rows = {};
    shown.forEach(function (n) {
      ctx.font = font;
      var x = 0,
        r = [[]];
      self.legend(n).forEach(function (it) {
        var w = 22 * pr + ctx.measureText(it.label).width + 14 * pr;
        if (x + w > W && x > 0) {
          r.push([]);
          x = 0;
        }
        r[r.length - 1].push({ item: it, x: x });
        x += w;
      });
      rows[n] = r;
    });
    var H = 70 * pr;
    shown.forEach(function (n) {
      H += self.plots[n].ctx.canvas.height + rows[n].length * line + 14 * pr;
    });
    cv.width = W + 20 * pr;
    cv.height = H;
    ctx.fillStyle = '#ffffff';
    ctx.fillRect(0, 0, cv.width, cv.height);
    ctx.fillStyle = '#3b2f1e';
    ctx.font = 'bold ' + 18 * pr + 'px Arial';
    ctx.fillText(heading, 10 * pr, 28 * pr);
    ctx.fillStyle = '#6b5d48';
    ctx.font = font;
    ctx.fillText(sub, 10 * pr, 50 * pr);
    var dot = function (x, y, color, count) {
      ctx.fillStyle = color;
      ctx.beginPath();
      ctx.arc(x, y, 4.5 * pr, 0, 2 * Math.PI);
      ctx.fill();
      if (count > 1) {
        ctx.fillStyle = '#3b2f1e';
        ctx.font = 'bold ' + 10 * pr + 'px Arial';
        ctx.fillText(String(count), x + 6 * pr, y - 4 * pr);
      }
    };
    var y = 64 * pr;
    shown.forEach(function (n) {
      var u = self.plots[n];
      ctx.drawImage(u.ctx.canvas, 10 * pr, y);
      if (n === 'weight') {
        (self.placed || []).forEach(function (mk) {
          var x = 10 * pr + u.bbox.left + mk.x * pr;
          dot(
            x,
            y + (mk.cls === 'event' ? u.bbox.top + u.bbox.height - 12 * pr : u.bbox.top + ({ swarm: 33, flow: 54 }[mk.cls] || 12) * pr),
            mk.color,
            mk.count
          );
        });
      }
      y += u.ctx.canvas.height + 4 * pr;
      rows[n].forEach(function (r) {
        r.forEach(function (c) {
          var x = 10 * pr + c.x,
            mid = y + line / 2;
          if (c.item.mark) dot(x + 8 * pr, mid, c.item.color, 1);
          else {
            ctx.fillStyle = c.item.color;
            ctx.fillRect(x, mid - 1.5 * pr, 16 * pr, 3 * pr);
          }
          ctx.fillStyle = '#3b2f1e';
          ctx.font = font;
          ctx.textBaseline = 'middle';
          ctx.fillText(c.item.label, x + 22 * pr, mid);
          ctx.textBaseline = 'alphabetic';
        });
        y += line;
      });
      y += 10 * pr;
    });
    return new Promise(function (resolve) {
      cv.toBlob(resolve, 'image/png');
    });
  };

  ZV.charts = { Charts: Charts, KIND_ICON: KIND_ICON, KIND_COLOR: KIND_COLOR, kindOf: kindOf };
})(self);
