// The range of the charts: the presets, a range typed in, and zoom and pan (by the charts'
// gestures or the keyboard), always within the hive's readings.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var DAY = 86400;

  // The range of a preset over a hive's readings h (columns of record.js).
  function preset(name, h) {
    var first = h.t[0],
      last = h.t[h.n - 1];
    var from;
    if (name === 'p7') from = last - 7 * DAY;
    else if (name === 'p30') from = last - 30 * DAY;
    else if (name === 'year') from = last - 365 * DAY;
    else if (name === 'season') {
      var d = new Date(last * 1000),
        y = d.getFullYear();
      if (d < new Date(y, 2, 1)) y--;
      from = new Date(y, 2, 1).getTime() / 1000;
      return { from: from, to: Math.min(last, new Date(y, 10, 1).getTime() / 1000) };
    } else from = first;
    return { from: Math.max(from, first), to: last };
  }

  // Where the range a hive is shown over first starts, for a first analysis of that much: the
  // range typed in, or the preset's over the hive's readings h; null for all of them.
  // choice: { preset, base (the range typed in, for 'custom') }. Plain data, so that the worker
  // that reads the hive's history can analyse the same range before it hands the columns on.
  function firstFrom(choice, h) {
    if (choice.preset === 'custom' && choice.base) return choice.base.from;
    return choice.preset === 'all' ? null : preset(choice.preset, h).from;
  }

  // page: { $, i18n, state (preset, base, range, selected), cache, settings, render(), view }
  function create(page) {
    var $ = page.$,
      state = page.state;
    // The range the date fields were last set to: a redraw of the same range (the whole history
    // arrived, settings changed, a compared hive loaded) leaves what is being typed there alone.
    var written = null;
    function chosen() {
      var e = page.cache.entry(state.selected);
      return e && e.h && e.h.n ? e : null;
    }

    // The range of a preset, or one typed in ('custom'); a preset is remembered.
    function setBase(range, name) {
      state.preset = name;
      if (name !== 'custom') page.settings.set('preset', name);
      state.base = range;
      state.range = { from: range.from, to: range.to };
      written = null;
      mark();
    }
    function mark() {
      var zoomed = state.base && state.range && (state.range.from !== state.base.from || state.range.to !== state.base.to);
      // After a zoom or a pan no preset is shown any more.
      Array.prototype.forEach.call(document.querySelectorAll('[data-preset]'), function (b) {
        var on = !zoomed && b.getAttribute('data-preset') === state.preset;
        b.classList.toggle('active', on);
        if (b.type !== 'submit') b.setAttribute('aria-pressed', String(on));
      });
      $('reset-zoom').disabled = !zoomed;
      var r = state.range;
      if (written && r && written.from === r.from && written.to === r.to) return;
      written = r && { from: r.from, to: r.to };
      $('range-from').value = r ? page.i18n.isoDate(r.from, false) : '';
      $('range-to').value = r ? page.i18n.isoDate(r.to, false) : '';
    }
    // Shows [from, to] (at least an hour), kept within the hive's readings: a pan stops at the
    // first and the last reading, a zoom out at all of them.
    function zoom(from, to) {
      var e = chosen();
      if (!e) return;
      if (to - from < 3600) {
        var mid = (from + to) / 2;
        from = mid - 1800;
        to = mid + 1800;
      }
      var first = e.h.t[0],
        last = e.h.t[e.h.n - 1],
        span = to - from;
      if (span >= last - first) {
        from = first;
        to = last;
      } else if (from < first) {
        from = first;
        to = first + span;
      } else if (to > last) {
        to = last;
        from = last - span;
      }
      state.range = { from: from, to: to };
      page.render();
    }
    function reset() {
      if (!state.base) return;
      state.range = { from: state.base.from, to: state.base.to };
      page.render();
    }
    // The keyboard on the focused charts: the arrows pan by a tenth, + and − zoom around the
    // middle, Home and End go to the first and the last reading, Escape goes back to the preset.
    function keys(ev) {
      var e = page.cache.entry(state.selected),
        r = state.range;
      if (!page.view.lastRender() || !r || ev.target.closest('.zv-marks') || ev.ctrlKey || ev.altKey || ev.metaKey) return;
      var span = r.to - r.from,
        mid = (r.from + r.to) / 2,
        h = e.h;
      var to = {
        ArrowLeft: [r.from - span / 10, r.to - span / 10],
        ArrowRight: [r.from + span / 10, r.to + span / 10],
        '+': [mid - span / 4, mid + span / 4],
        '=': [mid - span / 4, mid + span / 4],
        '-': [mid - span, mid + span],
        _: [mid - span, mid + span],
        Home: [h.t[0], h.t[0] + span],
        End: [h.t[h.n - 1] - span, h.t[h.n - 1]]
      }[ev.key];
      if (ev.key === 'Escape') reset();
      else if (to) zoom(to[0], to[1]);
      else return;
      ev.preventDefault();
    }
    // The preset buttons, the form of a range typed in, the reset button and the charts' keys.
    function bind() {
      Array.prototype.forEach.call(document.querySelectorAll('[data-preset]'), function (b) {
        var name = b.getAttribute('data-preset');
        if (name === 'custom') return;
        b.addEventListener('click', function () {
          var e = chosen();
          if (!e) return;
          setBase(preset(name, e.h), name);
          page.render();
        });
      });
      $('range-form').addEventListener('submit', function (ev) {
        ev.preventDefault();
        var f = $('range-from').value,
          t = $('range-to').value;
        if (!f || !t) return;
        var p = function (s) {
          var a = s.split('-');
          return new Date(+a[0], +a[1] - 1, +a[2]);
        };
        var from = p(f),
          to = p(t);
        if (to < from) {
          var x = from;
          from = to;
          to = x;
        }
        // The days entered, both included: to the last second before the next day's midnight, so
        // that the "To" field shows the same day again and a second press changes nothing.
        to = new Date(to.getFullYear(), to.getMonth(), to.getDate() + 1);
        setBase({ from: from.getTime() / 1000, to: to.getTime() / 1000 - 1 }, 'custom');
        page.render();
      });
      $('reset-zoom').addEventListener('click', reset);
      $('chart-area').addEventListener('keydown', keys);
    }
    return { setBase: setBase, mark: mark, zoom: zoom, reset: reset, bind: bind };
  }

  ZV.ranges = { preset: preset, firstFrom: firstFrom, create: create };
})(self);
