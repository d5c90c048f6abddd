// The season balance on the page (the table of all hives with its season and its order, the
// chosen hive's figures beside its charts) and the comparison of hives over the range shown, with
// their CSV files. Both are drawn after the charts: the charts come first.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var BY_GAIN = {
    title: null,
    value: function (r) {
      return r.balance.gain;
    }
  };

  function seasonText(y) {
    return y + '/' + String(y + 1).slice(-2);
  }

  // page: { $, i18n, state (hives, selected, compare, range, season, rankBy), cache, hiveById,
  //   hiveName, weightUnit(), fmtWeight, select(id, fromList), downloads, view }
  function create(page) {
    var $ = page.$,
      state = page.state,
      esc = ZV.messages.esc;
    var panelSeason = null;

    function ctx() {
      var wu = page.weightUnit();
      return { i18n: page.i18n, kg: wu.fromGrams, fmt: page.fmtWeight, unit: wu.unit };
    }
    function choose(id) {
      page.select(id, true);
    }

    // The season beside the charts is that of the range shown (of its last day); none while no
    // range is shown. The table shows the season chosen in its list, else the same one.
    function seasonOfRange() {
      return state.range ? ZV.balance.seasonOf(state.range.to) : null;
    }
    function tableSeason() {
      if (state.season != null) return state.season;
      var r = seasonOfRange();
      return r != null ? r : ZV.balance.seasonOf(Date.now() / 1000);
    }
    function balanceOf(id, year) {
      var e = page.cache.entry(id);
      if (e && e.balances) return e.balances[year] || ZV.balance.empty(year);
      return page.cache.failure(id) || (e && e.h && !e.h.n) ? ZV.balance.empty(year) : null;
    }
    function balanceRows(year) {
      return state.hives.map(function (h) {
        return { hive: h, name: page.hiveName(h), balance: balanceOf(h.id, year) };
      });
    }
    // The table of all hives for the shown season, and the chosen hive's figures beside its charts.
    function show() {
      var year = tableSeason(),
        c = ctx(),
        i18n = page.i18n;
      var years = {};
      years[year] = true;
      page.cache.ids().forEach(function (id) {
        var b = page.cache.entry(id).balances;
        if (b)
          Object.keys(b).forEach(function (y) {
            years[y] = true;
          });
      });
      var sel = $('balance-season');
      sel.innerHTML = Object.keys(years)
        .map(Number)
        .sort(function (a, b) {
          return b - a;
        })
        .map(function (y) {
          return '<option value="' + y + '">' + esc(seasonText(y)) + '</option>';
        })
        .join('');
      sel.value = String(year);
      var rows = balanceRows(year);
      var box = $('balance-table');
      box.textContent = '';
      box.appendChild(ZV.balanceView.table(rows, c, choose, ranking(year)));
      box.setAttribute('data-season', String(year));
      box.setAttribute(
        'data-ready',
        rows.every(function (r) {
          return r.balance;
        })
          ? '1'
          : '0'
      );
      var aside = $('hive-balance');
      aside.textContent = '';
      panelSeason = seasonOfRange();
      if (!state.selected || !page.hiveById(state.selected) || panelSeason == null) return;
      var title = document.createElement('h3');
      title.className = 'zv-aside-title';
      title.textContent = i18n.t('balance') + ' ' + seasonText(panelSeason);
      aside.setAttribute('data-season', String(panelSeason));
      aside.appendChild(title);
      var b = balanceOf(state.selected, panelSeason);
      if (b) aside.appendChild(ZV.balanceView.figures(b, c));
      else {
        var wait = document.createElement('p');
        wait.className = 'zv-hint';
        wait.textContent = '…';
        aside.appendChild(wait);
      }
    }
    // The order of the balance table: by the season's flows, or by each hive's gain over one flow
    // of the chosen hive (the list offers that hive's flows of the season). Fills the list.
    function ranking(year) {
      var i18n = page.i18n,
        hive = state.selected && page.hiveById(state.selected);
      var b = hive ? balanceOf(state.selected, year) : null;
      var choices = [{ value: 'season', text: i18n.t('rankSeason') }].concat(
        (b && b.flows ? b.flows.items : []).map(function (f) {
          return {
            value: f.from + '-' + f.to,
            flow: f,
            text: i18n.t('rankFlow', { from: i18n.dayMonth(f.from), to: i18n.dayMonth(f.to), hive: page.hiveName(hive) })
          };
        })
      );
      var chosen =
        choices.filter(function (c) {
          return c.value === state.rankBy;
        })[0] || choices[0];
      var sel = $('balance-rank');
      sel.innerHTML = choices
        .map(function (c) {
          return '<option value="' + c.value + '">' + esc(c.text) + '</option>';
        })
        .join('');
      sel.value = chosen.value;
      var f = chosen.flow;
      if (!f)
        return {
          title: null,
          value: function (r) {
            return r.balance.flows ? r.balance.flows.total : null;
          }
        };
      return {
        title: i18n.t('flowGainCol'),
        value: function (r) {
          var e = page.cache.entry(r.hive.id),
            d = e && (e.an ? e.an.daily : e.days);
          return d && r.balance.flows ? ZV.balance.gainOver(d, f.from, f.to) : null;
        }
      };
    }
    function exportBalance() {
      var year = tableSeason();
      var text = ZV.balanceView.csv(balanceRows(year), ctx(), ranking(year));
      page.downloads.csvFile(text, 'zuvraview-' + page.i18n.t('balanceFile') + '-' + seasonText(year).replace('/', '-') + '.csv');
    }

    // The chosen hive and the compared ones over the range shown, ranked by their gain.
    function comparisonRows() {
      var r = state.range,
        ids = [state.selected].concat(
          state.hives
            .filter(function (x) {
              var e = page.cache.entry(x.id);
              return state.compare[x.id] && x.id !== state.selected && e && e.an;
            })
            .map(function (x) {
              return x.id;
            })
        );
      return ids.map(function (id) {
        var e = page.cache.entry(id),
          hive = page.hiveById(id);
        if (r.from < e.an.covered) page.cache.complete(e);
        var figures = e.h.has.w ? ZV.series.rangeFigures(e.an, r.from, r.to) : null;
        return { hive: hive, name: page.hiveName(hive), balance: figures, empty: !figures };
      });
    }
    // The table says which range it shows (data-range "from-to").
    function showComparison() {
      var box = $('compare-table'),
        drawn = page.view.lastRender();
      box.textContent = '';
      $('compare-range').textContent = '';
      box.setAttribute('data-range', drawn ? state.range.from + '-' + state.range.to : '');
      if (!drawn) return;
      $('compare-range').textContent = $('status-range').textContent;
      box.appendChild(ZV.balanceView.table(comparisonRows(), ctx(), choose, BY_GAIN, ZV.balanceView.compareColumns(ctx())));
    }
    function exportComparison() {
      if (!page.view.lastRender()) return;
      var i18n = page.i18n;
      var text = ZV.balanceView.csv(comparisonRows(), ctx(), BY_GAIN, ZV.balanceView.compareColumns(ctx()));
      page.downloads.csvFile(
        text,
        'zuvraview-' + i18n.t('compareFile') + '-' + i18n.isoDate(state.range.from, false) + '-' + i18n.isoDate(state.range.to, false) + '.csv'
      );
    }

    function bind() {
      $('export-balance').addEventListener('click', exportBalance);
      $('export-compare').addEventListener('click', exportComparison);
      $('balance-season').addEventListener('change', function () {
        state.season = +$('balance-season').value;
        show();
      });
      $('balance-rank').addEventListener('change', function () {
        state.rankBy = $('balance-rank').value;
        show();
      });
    }

    return {
      bind: bind,
      show: show,
      soon: ZV.soon.soonly(show),
      comparisonSoon: ZV.soon.soonly(showComparison),
      ctx: ctx,
      // The figures beside the charts are of another season than the range's.
      stale: function () {
        return panelSeason !== seasonOfRange();
      },
      balanceOf: balanceOf,
      tableSeason: tableSeason,
      seasonText: seasonText
    };
  }

  ZV.balancePanel = { create: create };
})(self);
