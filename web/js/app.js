// The page: makes its parts (each in its own file), holds what is chosen (the hives, the chosen
// and compared ones, the range) and starts with the hive list. The remembered choices live in
// settings.js, the histories in hivecache.js, choosing a hive in choosing.js.
(function (root) {
  'use strict';
  var ZV = root.ZV;
  var CACHE_HIVES = 6; // hives whose rows stay in memory, besides the chosen and compared ones

  var params = new URLSearchParams(location.search);
  var storage = null;
  try {
    storage = root.localStorage;
  } catch (e) {
    /* storage blocked: the defaults, not remembered */
  }
  var settings = ZV.settings.open(storage, { lang: ZV.i18n.pickLanguage(navigator.languages || [navigator.language]) });
  var set = settings.values;

  var state = {
    hives: [],
    selected: null,
    compare: {},
    preset: set.preset,
    base: null,
    range: null,
    season: null, // the season of the balance; null: that of the range shown
    rankBy: 'season' // the balance table's order: by the season's flows, or 'from-to' of one flow
  };
  var page = {
    $: function (id) {
      return document.getElementById(id);
    },
    state: state,
    settings: settings,
    i18n: ZV.i18n.create(set.lang),
    hiveById: hiveById,
    hiveName: function (h) {
      return h.name || page.i18n.t('hiveNamed', { id: h.id });
    },
    weightUnit: function () {
      return ZV.units.weight(set.weightUnit);
    },
    tempUnit: function () {
      return ZV.units.temperature(set.tempUnit);
    },
    fmtWeight: function (g, signed) {
      var u = page.weightUnit(),
        v = u.fromGrams(g);
      return (signed && v > 0 ? '+' : '') + page.i18n.number(v, 2) + ' ' + u.unit;
    },
    applyTexts: applyTexts,
    setLanguage: setLanguage,
    refreshAll: refreshAll,
    reanalyse: reanalyse,
    recheck: recheck,
    render: function () {
      page.view.render();
    }
  };
  var $ = page.$;
  var historyUrl = function (id) {
    return new URL(ZV.api.historyUrl(id), location.href).href;
  };
  page.cache = ZV.hiveCache.create({
    fetch: ZV.api.history,
    // Two workers: the hive to be shown never waits behind one loaded in the background.
    chosen: ZV.hiveCache.workerLoader(ZV.api.jobWorker('js/loader.js', ZV.api), historyUrl),
    background: ZV.hiveCache.workerLoader(ZV.api.jobWorker('js/loader.js', ZV.api), historyUrl),
    firstFrom: ZV.ranges.firstFrom,
    options: function () {
      return ZV.settings.analysisOptions(set);
    },
    attention: function (id) {
      return ZV.settings.attentionOptions(set, id);
    },
    offset: function (id) {
      return set.offsets[id] || 0;
    },
    pinned: function (id) {
      return id === state.selected || !!state.compare[id];
    },
    keep: CACHE_HIVES,
    // The rest of a history once the first drawing is on the screen (the frame after it).
    later: ZV.soon.afterFrame,
    onChange: function (id) {
      listSoon(id);
      page.attention.soon();
    },
    // A hive's whole history analysed: its figures are new, and the other hives' loading in
    // the background, which waits for the chosen hive's, goes on.
    onBalances: function () {
      page.balances.soon();
      page.attention.soon();
      choosing.prefetch();
    },
    // The whole history analysed: drawn again from it, in a task of its own after the frame of
    // the first drawing.
    onComplete: function (id) {
      page.list.update(id);
      ZV.soon.afterFrame(function () {
        if (state.selected === id) page.render();
      });
    }
  });
  // f when the page has nothing else to do (or, in a browser that cannot say, after the frame).
  function whenIdle(f) {
    if (root.requestIdleCallback) root.requestIdleCallback(f, { timeout: 1000 });
    else ZV.soon.afterFrame(f);
  }
  // The hives whose figures in the list are new, shown after the frame: a hive that arrives to
  // be drawn is drawn first.
  var listed = [];
  var listAll = ZV.soon.soonly(function () {
    var ids = listed;
    listed = [];
    ids.forEach(page.list.update);
  });
  function listSoon(id) {
    if (listed.indexOf(id) < 0) listed.push(id);
    listAll();
  }
  page.messages = ZV.messages.create(page);
  page.list = ZV.hiveList.create(page);
  page.ranges = ZV.ranges.create(page);
  page.view = ZV.view.create(page);
  page.balances = ZV.balancePanel.create(page);
  page.attention = ZV.attentionPanel.create(page);
  page.downloads = ZV.downloads.create(page);
  page.panel = ZV.settingsPanel.create(page);
  var printing = ZV.printing.create(page);
  var choosing = ZV.choosing.create(page, { prefetch: params.get('prefetch') !== '0' });
  page.select = choosing.select;
  page.toggleCompare = choosing.toggleCompare;
  var msgs = page.messages;

  function hiveById(id) {
    for (var i = 0; i < state.hives.length; i++) if (state.hives[i].id === id) return state.hives[i];
    return null;
  }

  function applyTexts() {
    var i18n = page.i18n;
    document.documentElement.lang = i18n.lang;
    var each = function (sel, f) {
      Array.prototype.forEach.call(document.querySelectorAll(sel), f);
    };
    each('[data-t]', function (n) {
      n.textContent = i18n.t(n.getAttribute('data-t'));
    });
    each('[data-title]', function (n) {
      n.title = i18n.t(n.getAttribute('data-title'));
    });
    each('[data-aria]', function (n) {
      n.setAttribute('aria-label', i18n.t(n.getAttribute('data-aria')));
    });
    // Every mass of the settings is in the shown unit.
    each('[data-unit]', function (n) {
      n.textContent = '(' + page.weightUnit().unit + ')';
    });
  }
  function setLanguage(lang) {
    page.i18n = ZV.i18n.create(lang);
    applyTexts();
    page.list.render();
    refreshAll();
  }
  function refreshAll() {
    page.list.updateAll();
    page.render();
    page.balances.show();
    page.attention.show();
  }
  // New detection rules or offsets: the hives in memory are analysed again at once; the others
  // are loaded again in the background.
  function reanalyse(ids) {
    page.cache.reanalyse(ids);
    page.balances.soon();
    page.render();
    choosing.prefetch();
  }
  // New limits of what needs attention: found again for the hives in memory; the others are
  // loaded again in the background.
  function recheck() {
    page.cache.recheck();
    choosing.prefetch();
  }

  function start() {
    applyTexts();
    page.ranges.bind();
    page.downloads.bind();
    page.balances.bind();
    page.panel.bind();
    printing.bind();
    $('hive-list').addEventListener('keydown', page.list.keys);
    $('hive-filter').addEventListener('input', page.list.filter);
    // A record changed on disk is being loaded again: say so; once it is there, show it whole
    // (the hive, range and settings chosen are kept, they are stored).
    ZV.api.onReloading = function (detail) {
      msgs.show(
        'info',
        '<span class="glyphicon glyphicon-refresh" aria-hidden="true"></span> ' +
          ZV.messages.esc(page.i18n.t('recordReloading')) +
          ' <small>' +
          ZV.messages.esc(detail) +
          '</small>',
        'reload'
      );
    };
    ZV.api.onReloaded = function () {
      location.reload();
    };
    msgs.busy(true);
    ZV.api.hives().then(
      function (r) {
        var parsed = ZV.record.parseHives(r.value);
        state.hives = parsed.hives;
        if (parsed.problems.length) msgs.problems(page.i18n.t('hivesProblems'), parsed.problems, 'hives');
        page.list.render();
        page.panel.renderPerHive();
        page.balances.show();
        page.attention.show();
        msgs.busy(false);
        if (!state.hives.length) return;
        var first = params.get('hive') || (hiveById(set.hive) ? set.hive : null);
        if (params.get('select') === '0') {
          $('choose-hint').style.display = '';
          choosing.prefetch();
          // While the list is looked at, the charts are made for the hive most likely chosen.
          whenIdle(function () {
            if (page.view.standby(hiveById(first) || state.hives[0])) whenIdle(page.view.rehearse);
          });
          return;
        }
        choosing.select(hiveById(first) ? first : state.hives[0].id);
      },
      function (err) {
        msgs.busy(false);
        msgs.failure(err, 'hives');
        $('hive-list').innerHTML = '';
      }
    );
  }

  ZV.app = {
    state: state,
    settings: set,
    cache: page.cache,
    select: choosing.select,
    zoom: page.ranges.zoom,
    resetZoom: page.ranges.reset,
    render: page.render,
    charts: page.view.charts,
    lastRender: page.view.lastRender
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(self);
