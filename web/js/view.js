// The chosen hive's charts over the range: what is drawn, the switches of the series it has, the
// counts of its marks and the status line; or the sentence of why nothing is drawn.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var S = ZV.series;
  var DAY = 86400;

  // page: { $, i18n, state (hives, selected, compare, range), settings (show, barScale), cache,
  //   hiveById, hiveName, weightUnit(), tempUnit(), fmtWeight, ranges, balances, downloads }
  function create(page) {
    var $ = page.$,
      state = page.state;
    var charts = null,
      lastRender = null,
      standbyHive = null; // the hive the charts waiting unseen were made for

    function toggleVisible(k, on) {
      var n = document.querySelector('[data-series="' + k + '"]');
      if (n) n.parentNode.style.display = on ? '' : 'none';
    }
    function setStatus(r, mode, points) {
      var status = $('status'),
        i18n = page.i18n;
      status.setAttribute('data-mode', mode);
      status.setAttribute('data-points', String(points));
      status.setAttribute('data-from', String(r.from));
      status.setAttribute('data-to', String(r.to));
      $('status-range').textContent = i18n.date(r.from, mode === 'raw') + ' – ' + i18n.date(r.to, mode === 'raw');
      $('status-detail').textContent = !points
        ? ''
        : mode === 'raw'
          ? i18n.t('rawN', { n: i18n.count(points) }) + ' (' + i18n.t('raw') + ')'
          : i18n.t('dailyN', { n: i18n.count(points) });
    }
    // No charts: for a hive without readable rows (with its events listed, if it has any) or one
    // whose history could not be had. Nothing of the hive shown before stays: its range, series
    // switches, counts and season balance go.
    function clear(events) {
      if (charts) charts.destroy();
      lastRender = null;
      state.range = null;
      $('chart-area').classList.add('zv-hidden');
      $('chart-area').classList.remove('zv-pending', 'zv-standby');
      $('chart-area').style.width = '';
      $('toggles').classList.add('zv-hidden');
      $('status-range').textContent = '';
      $('status-detail').textContent = '';
      ['count-events', 'count-interventions', 'count-swarms', 'count-flows'].forEach(function (k) {
        $(k).textContent = '0';
      });
      $('no-data').style.display = events ? '' : 'none';
      $('no-data-range').style.display = 'none';
      page.ranges.mark();
      var list = $('event-list');
      list.textContent = '';
      if (events && events.length) list.appendChild(ZV.tables.events(events, page.i18n));
      page.balances.comparisonSoon();
      // At once, not after the next frame: the figures beside the charts are the hive's shown
      // before, and they must not stay beside a failure or an empty hive for a moment.
      page.balances.show();
    }
    // What the charts draw of a hive's entry over a range, beside the hives compared.
    function modelOf(e, range, hive, compare) {
      var set = page.settings.values;
      return ZV.model.build(e, range, {
        hive: hive,
        name: page.hiveName,
        i18n: page.i18n,
        weight: page.weightUnit(),
        temp: page.tempUnit(),
        barScale: set.barScale,
        show: set.show,
        fmtWeight: page.fmtWeight,
        compare: compare
      });
    }
    // The hives compared with hive id whose rows are here.
    function compared(id) {
      return state.hives.filter(function (x) {
        var d = page.cache.entry(x.id);
        return state.compare[x.id] && x.id !== id && d && d.h;
      });
    }
    function theCharts() {
      if (!charts) {
        charts = new ZV.charts.Charts(
          { weight: $('chart-weight'), seasons: $('chart-seasons'), change: $('chart-change'), climate: $('chart-climate'), tip: $('tip') },
          { onZoom: page.ranges.zoom, onReset: page.ranges.reset }
        );
      }
      return charts;
    }
    // The chart area shown for the chosen hive's charts: pending (unseen, keeping its room) until
    // they have their data.
    function showArea(pending) {
      var area = $('chart-area');
      area.classList.remove('zv-hidden', 'zv-standby');
      area.classList.toggle('zv-pending', pending);
      area.style.width = '';
    }
    // The range the charts of a hive about to be drawn are expected to show: the range typed in,
    // or the preset's length (a year for the longer ones).
    function expectedRange() {
      return state.preset === 'custom' && state.base ? state.base : { from: 0, to: ({ p7: 7, p30: 30 }[state.preset] || 365) * DAY };
    }
    // The model of a hive's entry e over the expected range, beside the compared hives (with the
    // same entry).
    function expectedModel(e, hive) {
      return modelOf(
        e,
        expectedRange(),
        hive,
        compared(hive.id).map(function (x) {
          return { hive: x, e: e };
        })
      ).model;
    }
    // An entry with weight, temperature and humidity and no readings: what a hive is expected to
    // have before its data are here (the charts are made again when it has not).
    function noReadings() {
      var h = ZV.record.parseHistory({ d: [] });
      h.has = { w: true, temp: true, hum: true };
      return { h: h, an: ZV.analysis.analyse(h) };
    }
    // The charts of a hive made before its data are here, over the range expected, with empty
    // lines.
    function prepareFor(hive) {
      theCharts().prepare(expectedModel(noReadings(), hive));
    }
    // The charts of the chosen hive made while its history is on its way, so that its arrival
    // costs only the drawing. Where charts are shown, they stay until the new data replace them
    // (they follow the new hive then); where none are, the new ones keep their room, unseen until
    // they have their data. Charts waiting unseen (standby) that fit the hive stay as they are
    // until its data come: given their room now, they would only lay the page out and paint it
    // again while the history is on its way, on the processor that reads it (a 6.8 MB answer's
    // last byte 26 ms after the request instead of 33, in the page benchmark).
    function prepare() {
      var hive = page.hiveById(state.selected);
      if (lastRender || !hive || !page.cache.loading(hive.id)) return;
      var model = expectedModel(noReadings(), hive);
      if (charts && $('chart-area').classList.contains('zv-standby') && charts.fits(model)) return;
      showArea(true);
      theCharts().prepare(model);
    }
    // Before any hive is chosen (the list shown, the page idle): the charts made for the hive
    // most likely to be chosen (hive), unseen and taking no room, so that a choice does not
    // make them while its history is on its way; they follow the hive chosen, or are made
    // again when its charts differ. They are made in the room they will have (where they make
    // the page scroll, the page's scroll bar narrows them), and keep that width while they take
    // none, so that the choice does not make them again at another width.
    // Returns whether the charts wait unseen (for rehearse).
    function standby(hive) {
      if (state.selected || charts || !hive) return false;
      var area = $('chart-area');
      showArea(true);
      prepareFor(hive);
      area.style.width = area.clientWidth + 'px';
      area.classList.add('zv-standby');
      standbyHive = hive;
      return true;
    }
    // The charts waiting unseen draw once readings of the expected shape (every 10 minutes over
    // the expected range) and are emptied again, so that the first real drawing runs code the
    // browser has compiled: uPlot's, the marks', the model's.
    function rehearse() {
      if (state.selected || !charts || !$('chart-area').classList.contains('zv-standby')) return;
      var r = expectedRange(),
        d = [];
      for (var t = r.to - Math.min(r.to - r.from, 365 * DAY), i = 0; t <= r.to; t += 600, i++) d.push(t, 40000 + (i % 97) * 10, 1100 + (i % 13), 500 + (i % 7));
      var h = ZV.record.parseHistory({ d: d });
      var sample = expectedModel({ h: h, an: ZV.analysis.analyse(h) }, standbyHive);
      charts.render(sample);
      // After uPlot's drawing, which comes in a microtask after the data are set.
      queueMicrotask(function () {
        charts.render(expectedModel(noReadings(), standbyHive));
      });
    }
    function render() {
      var e = page.cache.entry(state.selected);
      if (!e || !e.h) return;
      var h = e.h;
      if (h.n === 0) {
        clear(h.events);
        return;
      }
      if (state.range.from < e.an.covered) page.cache.complete(e);
      var r = state.range,
        set = page.settings.values;
      var hive = page.hiveById(state.selected);
      showArea($('chart-area').classList.contains('zv-pending'));
      $('no-data').style.display = 'none';
      $('no-data-range').style.display = 'none';
      $('event-list').textContent = '';

      var built = modelOf(
        e,
        r,
        hive,
        compared(hive.id).map(function (x) {
          var d = page.cache.entry(x.id);
          if (r.from < d.an.covered) page.cache.complete(d);
          return { hive: x, e: d };
        })
      );
      var view = built.view,
        model = built.model,
        mode = model.mode,
        has = h.has,
        climate = model.climate;
      $('toggles').classList.remove('zv-hidden');
      // The readings drawn: the weights, or for a hive that never weighed, its climate readings.
      var points = has.w ? S.countPoints(view.w) : Math.max(has.temp ? S.countPoints(view.temp) : 0, has.hum ? S.countPoints(view.hum) : 0);
      // Series without data are not offered.
      ['weight', 'change', 'interventions', 'swarms', 'flows', 'relative'].forEach(function (k) {
        toggleVisible(k, has.w);
      });
      toggleVisible('temp', has.temp);
      toggleVisible('hum', has.hum);
      toggleVisible('events', h.events.length > 0);
      $('chart-weight-box').style.display = model.show.weight ? '' : 'none';
      $('chart-change-box').style.display = model.show.change ? '' : 'none';
      $('chart-climate-box').style.display = climate && (model.show.temp || model.show.hum) ? '' : 'none';
      $('chart-seasons-box').style.display = set.show.seasons && has.w ? '' : 'none';
      $('seasons-note').style.display = set.show.seasons && has.w && !model.seasons ? '' : 'none';

      setStatus(r, mode, points);
      $('count-events').textContent = model.events.length;
      $('count-interventions').textContent = model.interventions.length;
      $('count-swarms').textContent = model.swarms.length;
      $('count-flows').textContent = model.flows.length;
      page.ranges.mark();
      if (page.balances.stale()) page.balances.soon();
      // A range without a reading: the sentence instead of empty axes.
      $('no-data-range').style.display = points ? 'none' : '';
      if (!points) {
        $('chart-area').classList.add('zv-hidden');
        lastRender = null;
        page.balances.comparisonSoon();
        return;
      }

      theCharts().render(model);
      showArea(false);
      lastRender = { view: view, model: model, hive: hive, e: e };
      if ($('data-box').open) page.downloads.fillTable();
      page.balances.comparisonSoon();
    }
    return {
      render: render,
      prepare: prepare,
      standby: standby,
      rehearse: rehearse,
      clear: clear,
      charts: function () {
        return charts;
      },
      lastRender: function () {
        return lastRender;
      }
    };
  }

  ZV.view = { create: create };
})(self);
