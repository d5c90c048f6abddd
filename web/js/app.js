// The page: makes its parts (each in its own file), holds what is chosen (the hives, the chosen
// and compared ones, the range), chooses a hive, loads the other hives' figures in the background
// and starts with the hive list. The remembered choices live in settings.js, the histories in
// hivecache.js.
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
    rankBy: 'season', // the balance table's order: by the season's flows, or 'from-to' of one flow
    prefetching: false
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
    select: select,
    toggleCompare: toggleCompare,
    applyTexts: applyTexts,
    setLanguage: setLanguage,
    refreshAll: refreshAll,
    reanalyse: reanalyse,
    render: function () {
      page.view.render();
    }
  };
  var $ = page.$;
  page.cache = ZV.hiveCache.create({
    fetch: ZV.api.history,
    background: ZV.hiveCache.workerLoader('js/loader.js', function (id) {
      return new URL(ZV.api.historyUrl(id), location.href).href;
    }),
    options: function () {
      return ZV.settings.analysisOptions(set);
    },
    offset: function (id) {
      return set.offsets[id] || 0;
    },
    pinned: function (id) {
      return id === state.selected || !!state.compare[id];
    },
    keep: CACHE_HIVES,
    // The rest of a history once the first drawing is on the screen (the frame after it).
    later: function (f) {
      requestAnimationFrame(function () {
        setTimeout(f, 0);
      });
    },
    onChange: function (id) {
      page.list.update(id);
    },
    onBalances: function () {
      page.balances.soon();
    },
    onComplete: function (id) {
      page.list.update(id);
      if (state.selected === id) page.render();
    }
  });
  page.messages = ZV.messages.create(page);
  page.list = ZV.hiveList.create(page);
  page.ranges = ZV.ranges.create(page);
  page.view = ZV.view.create(page);
  page.balances = ZV.balancePanel.create(page);
  page.downloads = ZV.downloads.create(page);
  page.panel = ZV.settingsPanel.create(page);
  var printing = ZV.printing.create(page);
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
  }
  // New detection rules or offsets: the hives in memory are analysed again at once; the others
  // are loaded again in the background.
  function reanalyse(ids) {
    page.cache.reanalyse(ids);
    page.balances.soon();
    page.render();
    prefetch();
  }

  // fromList: chosen by the user. When the charts are not in the window (on a narrow one they
  // are below the list), they are brought into view so that the choice shows.
  function select(id, fromList) {
    var started = performance.now();
    state.selected = id;
    if (fromList) {
      var card = $('chart-card').getBoundingClientRect();
      if (card.top < 0 || card.top > root.innerHeight * 0.5) $('chart-card').scrollIntoView({ block: 'start' });
    }
    settings.set('hive', id);
    page.list.markAll();
    var hive = hiveById(id);
    $('hive-title').textContent = page.hiveName(hive);
    $('hive-title').title = page.hiveName(hive);
    $('hive-title-swatch').style.background = hive.color;
    $('choose-hint').style.display = 'none';
    msgs.busy(true);
    msgs.clear('history');
    // The range to be shown first, so that the first analysis can cover just that much.
    var firstFrom = function (h) {
      if (state.preset === 'custom' && state.base) return state.base.from;
      return state.preset === 'all' ? null : ZV.ranges.preset(state.preset, h).from;
    };
    // Whatever the answer holds, the drawing ends with the spinner stopped and the other hives
    // still loaded: a failure of the request or of the drawing is said in the messages.
    return page.cache
      .load(id, firstFrom)
      .then(function (e) {
        if (state.selected !== id) return;
        msgs.problems(page.i18n.t('readProblems', { hive: page.hiveName(hive) }), e.h.problems, 'problems');
        if (e.h.n) {
          if (state.preset === 'custom' && state.base) page.ranges.setBase(state.base, 'custom');
          else {
            var preset = state.preset === 'custom' ? 'p30' : state.preset;
            page.ranges.setBase(ZV.ranges.preset(preset, e.h), preset);
          }
        }
        var t0 = performance.now();
        page.render();
        var drawn = performance.now();
        page.balances.soon();
        msgs.busy(false);
        document.dispatchEvent(
          new CustomEvent('zv-drawn', {
            detail: {
              hive: id,
              totalMs: drawn - started,
              drawMs: drawn - t0,
              fetchMs: e.timing.fetchMs,
              parseMs: e.timing.parseMs,
              readMs: e.timing.readMs,
              analyseMs: e.timing.analyseMs
            }
          })
        );
        prefetch();
      })
      .catch(function (err) {
        if (state.selected !== id) return;
        msgs.busy(false);
        msgs.failure(err, 'history', page.i18n.t('historyFailed', { hive: page.hiveName(hive) }));
        page.view.clear(null);
        prefetch();
      });
  }
  function toggleCompare(id, on) {
    state.compare[id] = on;
    if (!on) {
      page.render();
      return;
    }
    msgs.busy(true);
    page.cache
      .load(id)
      .then(function () {
        msgs.busy(false);
        page.render();
      })
      .catch(function (err) {
        msgs.busy(false);
        msgs.failure(err, 'history');
      });
  }

  // Fills in the latest weight and 7-day change of the other hives, one request at a time. A
  // hive whose history cannot be had says so in the list, and the next one is loaded.
  function prefetch() {
    if (params.get('prefetch') === '0' || state.prefetching) return;
    var c = page.cache;
    var next = state.hives.filter(function (h) {
      return !c.entry(h.id) && !c.loading(h.id) && !c.failure(h.id);
    })[0];
    if (!next) return;
    state.prefetching = true;
    var goOn = function () {
      state.prefetching = false;
      setTimeout(prefetch, 50);
    };
    c.load(next.id, null, true).then(goOn, goOn);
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
        page.panel.renderOffsets();
        page.balances.show();
        msgs.busy(false);
        if (!state.hives.length) return;
        var first = params.get('hive') || (hiveById(set.hive) ? set.hive : null);
        if (params.get('select') === '0') {
          $('choose-hint').style.display = '';
          prefetch();
          return;
        }
        select(hiveById(first) ? first : state.hives[0].id);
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
    select: select,
    zoom: page.ranges.zoom,
    resetZoom: page.ranges.reset,
    render: page.render,
    charts: page.view.charts,
    lastRender: page.view.lastRender
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(self);
