// The report printed from the page: one page per hive (report.js) over the chosen range (the
// last 30 days of a hive when none was chosen yet), with the shown season's balance and the
// events in the range. The "Report" button loads every hive's history first; the browser's own
// print command, which cannot wait, prints the chosen hive with a note that the button prints all.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var ALL_SERIES = { weight: true, change: true, temp: true, hum: true, events: true, interventions: true, swarms: true, flows: true };

  // page: { $, i18n, state (hives, selected, range), settings (barScale), cache, hiveById,
  //   hiveName, weightUnit(), tempUnit(), fmtWeight, balances, messages }
  function create(page) {
    var $ = page.$,
      state = page.state;
    var built = false,
      drawn = [];

    function clear() {
      drawn.forEach(function (c) {
        c.destroy();
      });
      drawn = [];
      $('report').textContent = '';
      $('report').removeAttribute('data-pages');
    }
    function reportPage(h, e, note) {
      var i18n = page.i18n,
        bal = page.balances;
      var rows = e && e.h && e.h.n;
      var range = rows ? state.range || ZV.ranges.preset('p30', e.h) : state.range;
      var year = range ? ZV.balance.seasonOf(range.to) : bal.tableSeason();
      var model = null;
      if (rows && e.h.has.w) {
        page.cache.complete(e);
        model = ZV.model.build(e, range, {
          hive: h,
          name: page.hiveName,
          i18n: i18n,
          weight: page.weightUnit(),
          temp: page.tempUnit(),
          barScale: page.settings.values.barScale,
          show: ALL_SERIES,
          compare: [],
          fmtWeight: page.fmtWeight
        }).model;
      }
      return ZV.report.page(
        {
          title: document.title,
          name: page.hiveName(h),
          color: h.color,
          rangeText: range ? i18n.date(range.from, false) + ' – ' + i18n.date(range.to, false) : '–',
          model: model,
          balance: bal.balanceOf(h.id, year),
          seasonText: bal.seasonText(year),
          events: rows
            ? e.h.events.filter(function (x) {
                return x.t >= range.from && x.t <= range.to;
              })
            : e && e.h
              ? e.h.events
              : [],
          notLoaded: !e || !e.h,
          note: note || null
        },
        bal.ctx(),
        drawn
      );
    }
    // Every hive's history loaded (one at a time) for its page, then the browser prints.
    function print() {
      var box = $('report');
      clear();
      built = false;
      page.messages.busy(true);
      var chain = Promise.resolve();
      state.hives.forEach(function (h) {
        chain = chain.then(function () {
          return page.cache.load(h.id).then(
            function (e) {
              box.appendChild(reportPage(h, e));
            },
            function () {
              box.appendChild(reportPage(h, null));
            }
          );
        });
      });
      return chain
        .then(function () {
          page.messages.busy(false);
          built = true;
          box.setAttribute('data-pages', String(box.children.length));
          root.print();
        })
        .catch(function (err) {
          page.messages.busy(false);
          page.messages.failure(err, 'report');
        });
    }
    function bind() {
      $('print-report').addEventListener('click', print);
      root.addEventListener('beforeprint', function () {
        if (built) return;
        clear();
        var h = page.hiveById(state.selected);
        if (h) $('report').appendChild(reportPage(h, page.cache.entry(h.id), page.i18n.t('reportOnlyChosen')));
        $('report').setAttribute('data-pages', String($('report').children.length));
      });
      root.addEventListener('afterprint', function () {
        built = false;
        clear();
      });
    }
    return { bind: bind };
  }

  ZV.printing = { create: create };
})(self);
