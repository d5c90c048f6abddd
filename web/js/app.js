// The page: loads the hive list, keeps the chosen hive, the range and the settings, and hands
// the charts what to draw. Data reading, analysis and drawing live in their own files.
(function (root) {
  'use strict';
  var ZV = root.ZV, A = ZV.analysis, S = ZV.series;
  var DAY = 86400;
  var CACHE_HIVES = 6;
  var FILTER_FROM = 8;   // hives in the list above which it gets a filter box

  var params = new URLSearchParams(location.search);
  var store = {
    get: function (k, d) { try { var v = localStorage.getItem('zv.' + k); return v == null ? d : JSON.parse(v); } catch (e) { return d; } },
    set: function (k, v) { try { localStorage.setItem('zv.' + k, JSON.stringify(v)); } catch (e) { /* private mode */ } }
  };

  var state = {
    lang: store.get('lang', null) || ZV.i18n.pickLanguage(navigator.languages || [navigator.language]),
    weightUnit: store.get('weightUnit', 'kg'),
    tempUnit: store.get('tempUnit', 'C'),
    interventionLimit: store.get('interventionLimit', A.DEFAULTS.interventionLimit),
    interventionPer: store.get('interventionPer', A.DEFAULTS.interventionPer),   // seconds
    swarmLimit: store.get('swarmLimit', A.DEFAULTS.swarmLimit),
    swarmWindow: store.get('swarmWindow', A.DEFAULTS.swarmWindow),               // seconds
    flowDay: store.get('flowDay', A.DEFAULTS.flowDay),                           // grams a day
    flowMin: store.get('flowMin', A.DEFAULTS.flowMin),                           // grams
    offsets: store.get('offsets', {}),                // hive id -> grams added to every weight
    barScale: store.get('barScale', 2000),           // grams
    show: Object.assign({ weight: true, change: true, temp: true, hum: true, events: true, interventions: true, swarms: true, flows: true, seasons: false, relative: false },
      store.get('show', {})),
    season: null,    // the season of the balance; null: that of the chosen hive's last reading
    rankBy: 'season', // the balance table's order: by the season's flows, or 'from-to' of one flow
    hives: [], selected: null, compare: {},
    preset: store.get('preset', 'p30'), base: null, range: null,
    data: {},        // id -> { raw, h, an, summary, balances } (raw, h and an dropped for hives out of the cache)
    order: [],       // recently used ids, most recent last
    loading: {},
    failed: {}       // id -> the failure of its last request
  };
  var i18n = ZV.i18n.create(state.lang);
  var $ = function (id) { return document.getElementById(id); };
  var charts = null;
  var lastRender = null;

  function weightUnit() { return ZV.units.weight(state.weightUnit); }
  function tempUnit() { return ZV.units.temperature(state.tempUnit); }
  function fmtWeight(g, signed) {
    var u = weightUnit(), v = u.fromGrams(g);
    return (signed && v > 0 ? '+' : '') + i18n.number(v, 2) + ' ' + u.unit;
  }

  // ---- texts ---------------------------------------------------------------------------------
  function applyTexts() {
    document.documentElement.lang = state.lang;
    Array.prototype.forEach.call(document.querySelectorAll('[data-t]'), function (n) { n.textContent = i18n.t(n.getAttribute('data-t')); });
    Array.prototype.forEach.call(document.querySelectorAll('[data-title]'), function (n) { n.title = i18n.t(n.getAttribute('data-title')); });
    Array.prototype.forEach.call(document.querySelectorAll('[data-aria]'), function (n) { n.setAttribute('aria-label', i18n.t(n.getAttribute('data-aria'))); });
    // Every mass of the settings is in the shown unit.
    Array.prototype.forEach.call(document.querySelectorAll('[data-unit]'), function (n) { n.textContent = '(' + weightUnit().unit + ')'; });
  }

  // ---- messages ------------------------------------------------------------------------------
  function message(kind, html, id) {
    var box = $('messages');
    if (id) { var old = box.querySelector('[data-id="' + id + '"]'); if (old) old.remove(); }
    var div = document.createElement('div');
    div.className = 'alert alert-' + kind + ' zv-alert';
    if (id) div.setAttribute('data-id', id);
    div.setAttribute('role', kind === 'danger' ? 'alert' : 'status');
    div.innerHTML = html;
    box.appendChild(div);
    return div;
  }
  function clearMessages(id) {
    Array.prototype.forEach.call($('messages').querySelectorAll(id ? '[data-id="' + id + '"]' : '.zv-alert'), function (n) { n.remove(); });
  }
  function esc(s) { return String(s).replace(/[&<>"]/g, function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]; }); }
  function failureText(err) {
    if (err.kind === 'server') return i18n.t('serverError', { msg: err.message });
    if (err.kind === 'http') return i18n.t('httpError', { status: err.status });
    if (err.kind === 'json') return i18n.t('jsonError', { what: err.message });
    if (err.kind === 'net') return i18n.t('netError');
    return i18n.t('drawError', { what: String(err && err.message || err) });
  }
  // A failure, after what it stopped (`what`, a sentence) when that is not plain from the failure.
  function showFailure(err, id, what) {
    message('danger', '<span class="glyphicon glyphicon-exclamation-sign" aria-hidden="true"></span> ' + esc((what ? what + ' ' : '') + failureText(err)), id);
    if (root.console) console.error(err);
  }
  function problemTexts(problems) { return problems.map(function (p) { return i18n.t(p.code, p); }); }
  // What could not be read, under its heading (`title`: a sentence).
  function showProblems(title, problems, id) {
    clearMessages(id);
    if (!problems.length) return;
    var items = problemTexts(problems).map(function (text) { return '<li>' + esc(text) + '</li>'; }).join('');
    message('warning', '<span class="glyphicon glyphicon-warning-sign" aria-hidden="true"></span> ' + esc(title) + '<ul>' + items + '</ul>', id);
  }

  // The spinner, and the same said to screen readers (a live region).
  function busy(on) {
    $('spinner').style.visibility = on ? 'visible' : 'hidden';
    $('busy-text').textContent = on ? i18n.t('loading') : '';
  }

  // ---- data ----------------------------------------------------------------------------------
  function hiveById(id) { for (var i = 0; i < state.hives.length; i++) if (state.hives[i].id === id) return state.hives[i]; return null; }
  function hiveName(h) { return h.name || (state.lang === 'cs' ? 'Úl ' : 'Hive ') + h.id; }

  function analyseOpts() {
    return { interventionLimit: state.interventionLimit, interventionPer: state.interventionPer,
      swarmLimit: state.swarmLimit, swarmWindow: state.swarmWindow, flowDay: state.flowDay, flowMin: state.flowMin };
  }
  // The analysis of an entry, and its season balances once the whole history is analysed.
  function setAnalysis(e, an) {
    e.an = an;
    e.summary = an.summary;
    if (an.covered === -Infinity) { e.balances = ZV.balance.balances(e.h, an); showBalancesSoon(); }
  }

  // Fetches, reads and analyses one hive's history (once; kept for the few hives last used).
  // With firstFrom(h) giving a time, the first analysis covers the rows from there on only, and
  // the whole history is analysed right after the first drawing.
  // background: the hive is loaded for its figures in the list, in the loader worker when there
  // is one (the page's thread does not stutter while 5-year histories are read and analysed).
  function load(id, firstFrom, background) {
    var entry = state.data[id];
    touch(id);
    if (entry && entry.h) return Promise.resolve(entry);
    if (state.loading[id]) return state.loading[id];
    var timing = {};
    var p = background && loader() ? loadInWorker(id) : ZV.api.history(id).then(function (r) {
      delete state.failed[id];
      timing.fetchMs = r.fetchMs; timing.parseMs = r.parseMs;
      var t0 = performance.now();
      var raw = ZV.record.parseHistory(r.value);
      var h = A.withOffset(raw, state.offsets[id] || 0);
      var t1 = performance.now();
      var from = firstFrom && h.n ? firstFrom(h) : null;
      var an = from != null ? A.analyseTail(h, analyseOpts(), from) : A.analyse(h, analyseOpts());
      timing.readMs = t1 - t0; timing.analyseMs = performance.now() - t1;
      var e = { raw: raw, h: h, problems: raw.problems, timing: timing };
      setAnalysis(e, an);
      // The rest of the history once the first drawing is on the screen (the frame after it).
      if (an.covered !== -Infinity) {
        requestAnimationFrame(function () {
          setTimeout(function () { if (state.data[id] === e) { completeAnalysis(e); updateHiveItem(id); if (state.selected === id) render(); } }, 0);
        });
      }
      state.data[id] = e;
      evict();
      updateHiveItem(id);
      return e;
    });
    state.loading[id] = p;
    p.then(function () { delete state.loading[id]; }, function (err) {
      delete state.loading[id];
      state.failed[id] = err;
      updateHiveItem(id);
    });
    return p;
  }
  // The loader worker, started on first use; null where workers cannot be had.
  var worker, workerJobs = {}, workerJob = 0;
  function loader() {
    if (worker !== undefined) return worker;
    try {
      worker = new Worker('js/loader.js');
      worker.onmessage = function (ev) { var job = workerJobs[ev.data.job]; delete workerJobs[ev.data.job]; if (job) job(ev.data); };
    } catch (err) { worker = null; }
    return worker;
  }
  function loadInWorker(id) {
    var opts = analyseOpts(), offset = state.offsets[id] || 0;
    return new Promise(function (resolve, reject) {
      var job = ++workerJob;
      workerJobs[job] = function (r) {
        if (r.error) {
          var err = new Error(r.error.message);
          err.kind = r.error.kind; err.status = r.error.status;
          reject(err);
          return;
        }
        delete state.failed[id];
        var e = { raw: r.raw, h: r.h, problems: r.raw.problems, timing: r.timing };
        // Settings changed while it loaded: analysed again here.
        var same = JSON.stringify(opts) === JSON.stringify(analyseOpts()) && offset === (state.offsets[id] || 0);
        if (same) { r.an.options = A.options(opts); setAnalysis(e, r.an); } else {
          e.h = A.withOffset(e.raw, state.offsets[id] || 0);
          setAnalysis(e, A.analyse(e.h, analyseOpts()));
        }
        state.data[id] = e;
        evict();
        updateHiveItem(id);
        resolve(e);
      };
      worker.postMessage({ job: job, url: new URL(ZV.api.historyUrl(id), location.href).href, offset: offset, opts: opts });
    });
  }
  function touch(id) {
    var i = state.order.indexOf(id);
    if (i >= 0) state.order.splice(i, 1);
    state.order.push(id);
  }
  function evict() {
    var keep = state.order.slice(-CACHE_HIVES);
    Object.keys(state.data).forEach(function (id) {
      if (keep.indexOf(id) < 0 && id !== state.selected && !state.compare[id] && state.data[id].h) {
        var old = state.data[id];
        // The natural level by day stays for the gain of every hive over a chosen flow.
        var d = old.an.daily;
        state.data[id] = { summary: old.summary, problems: old.problems, balances: old.balances,
          days: { n: d.n, start: d.start, end: d.end, natural: d.natural } };
      }
    });
  }
  function completeAnalysis(e) {
    if (e.an.covered === -Infinity) return;
    setAnalysis(e, A.analyse(e.h, analyseOpts()));
  }
  // New detection rules or offsets: the hives in memory are analysed again at once; the others
  // are loaded again in the background.
  function reanalyse(ids) {
    (ids || Object.keys(state.data)).forEach(function (id) {
      var e = state.data[id];
      if (!e) return;
      if (e.h) {
        e.h = A.withOffset(e.raw, state.offsets[id] || 0);
        setAnalysis(e, A.analyse(e.h, analyseOpts()));
      } else {
        delete state.data[id];
      }
      updateHiveItem(id);
    });
    showBalancesSoon();
    render();
    prefetch();
  }

  // ---- hive list -----------------------------------------------------------------------------
  function renderHiveList() {
    var list = $('hive-list');
    list.innerHTML = '';
    if (!state.hives.length) {
      list.innerHTML = '<div class="list-group-item zv-empty">' + esc(i18n.t('noHives')) + '</div>';
      return;
    }
    // A filter box once the list is long.
    var filter = $('hive-filter');
    filter.style.display = state.hives.length > FILTER_FROM ? '' : 'none';
    filter.placeholder = i18n.t('filterHives');
    list.classList.toggle('zv-long', state.hives.length > FILTER_FROM);
    // Each hive: a link that chooses it (its name and figures), and beside it the "compare"
    // box. Arrow keys, Home and End move between the links.
    state.hives.forEach(function (h) {
      var item = document.createElement('div');
      item.className = 'list-group-item zv-hive';
      item.setAttribute('data-id', h.id);
      item.innerHTML =
        '<a href="#" class="zv-hive-link"><span class="zv-swatch" aria-hidden="true" style="background:' + h.color + '"></span>' +
        '<span class="zv-hive-name"></span>' +
        '<span class="zv-hive-figures"><span class="zv-latest">–</span><span class="zv-latest-at"></span><span class="glyphicon zv-hive-note"></span>' +
        '<span class="zv-change7">–</span></span></a>' +
        '<label class="zv-compare" title="' + esc(i18n.t('compareHint')) + '"><input type="checkbox"> <span>' + esc(i18n.t('compare')) + '</span></label>';
      var name = item.querySelector('.zv-hive-name');
      name.textContent = hiveName(h);
      name.title = hiveName(h);
      var box = item.querySelector('input');
      box.checked = !!state.compare[h.id];
      box.setAttribute('aria-label', i18n.t('compareHive', { hive: hiveName(h) }));
      box.addEventListener('change', function () { toggleCompare(h.id, box.checked); });
      item.querySelector('.zv-compare').addEventListener('click', function (ev) { ev.stopPropagation(); });
      item.addEventListener('click', function (ev) { ev.preventDefault(); select(h.id, true); });
      list.appendChild(item);
      updateHiveItem(h.id);
    });
    filterHives();
  }
  // The hives whose name holds the filter's text (case and accents aside).
  function filterHives() {
    var plain = function (s) { return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase(); };
    var want = plain($('hive-filter').value.trim());
    state.hives.forEach(function (h) {
      var item = document.querySelector('.zv-hive[data-id="' + CSS.escape(h.id) + '"]');
      if (item) item.classList.toggle('zv-hidden', want !== '' && plain(hiveName(h)).indexOf(want) < 0);
    });
  }
  function hiveListKeys(ev) {
    var links = Array.prototype.slice.call(document.querySelectorAll('.zv-hive:not(.zv-hidden) .zv-hive-link'));
    var i = links.indexOf(document.activeElement);
    if (i < 0) return;
    var to = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: links.length - 1 }[ev.key];
    if (to == null) return;
    ev.preventDefault();
    links[Math.max(0, Math.min(links.length - 1, to))].focus();
  }
  // The chosen hive: highlighted, and announced as the current one.
  function markChosen(item, on) {
    item.classList.toggle('active', on);
    var link = item.querySelector('.zv-hive-link');
    if (on) link.setAttribute('aria-current', 'true'); else link.removeAttribute('aria-current');
  }
  function updateHiveItem(id) {
    var a = document.querySelector('.zv-hive[data-id="' + CSS.escape(id) + '"]');
    if (!a) return;
    markChosen(a, id === state.selected);
    var e = state.data[id];
    var latest = a.querySelector('.zv-latest'), at = a.querySelector('.zv-latest-at'), ch = a.querySelector('.zv-change7'), note = a.querySelector('.zv-hive-note');
    at.textContent = '';
    // What could not be read, or why nothing could, on hover of a sign beside the figures.
    var failed = !e && state.failed[id];
    var notes = failed ? [failureText(failed)] : e ? problemTexts(e.problems) : [];
    note.className = 'glyphicon zv-hive-note' + (failed ? ' glyphicon-exclamation-sign zv-red' : notes.length ? ' glyphicon-warning-sign zv-orange' : '');
    note.title = notes.join('\n');
    if (notes.length) { note.setAttribute('role', 'img'); note.setAttribute('aria-label', note.title); } else { note.removeAttribute('role'); note.removeAttribute('aria-label'); }
    if (failed) { latest.textContent = '–'; latest.title = ''; ch.textContent = ''; return; }
    if (!e) { latest.textContent = '…'; ch.textContent = ''; return; }
    var s = e.summary;
    latest.textContent = s.latest === s.latest ? fmtWeight(s.latest) : '–';
    latest.title = i18n.t('latest') + (s.latestTime === s.latestTime ? ' · ' + i18n.date(s.latestTime, true) : '');
    // The day of that weight (with its year unless it is this year's): an old record must not
    // look current.
    if (s.latestTime === s.latestTime) {
      var sameYear = new Date(s.latestTime * 1000).getFullYear() === new Date().getFullYear();
      at.textContent = i18n.t('latestAt', { date: sameYear ? i18n.dayMonth(s.latestTime) : i18n.date(s.latestTime, false) });
    }
    ch.className = 'zv-change7 ' + (s.change7 > 0 ? 'zv-up' : s.change7 < 0 ? 'zv-down' : '');
    ch.innerHTML = s.change7 === s.change7
      ? '<span class="glyphicon ' + (s.change7 >= 0 ? 'glyphicon-arrow-up' : 'glyphicon-arrow-down') + '" aria-hidden="true"></span> ' + esc(fmtWeight(s.change7, true)) +
        ' <span class="zv-change7-label">' + esc(i18n.t('in7days')) + '</span>'
      : '–';
    ch.title = i18n.t('change7') + ' (' + i18n.t('excluded') + ')';
  }

  // ---- ranges --------------------------------------------------------------------------------
  function presetRange(preset, h) {
    var first = h.t[0], last = h.t[h.n - 1];
    var from;
    if (preset === 'p7') from = last - 7 * DAY;
    else if (preset === 'p30') from = last - 30 * DAY;
    else if (preset === 'year') from = last - 365 * DAY;
    else if (preset === 'season') {
      var d = new Date(last * 1000), y = d.getFullYear();
      if (d < new Date(y, 2, 1)) y--;
      from = new Date(y, 2, 1).getTime() / 1000;
      return { from: from, to: Math.min(last, new Date(y, 10, 1).getTime() / 1000) };
    } else from = first;
    return { from: Math.max(from, first), to: last };
  }

  function setBase(range, preset) {
    state.preset = preset;
    if (preset !== 'custom') store.set('preset', preset);
    state.base = range;
    state.range = { from: range.from, to: range.to };
    markPreset();
  }
  function markPreset() {
    var zoomed = state.base && state.range && (state.range.from !== state.base.from || state.range.to !== state.base.to);
    // After a zoom or a pan no preset is shown any more.
    Array.prototype.forEach.call(document.querySelectorAll('[data-preset]'), function (b) {
      var on = !zoomed && b.getAttribute('data-preset') === state.preset;
      b.classList.toggle('active', on);
      if (b.type !== 'submit') b.setAttribute('aria-pressed', String(on));
    });
    $('reset-zoom').disabled = !zoomed;
    if (state.range) {
      $('range-from').value = i18n.isoDate(state.range.from, false);
      $('range-to').value = i18n.isoDate(state.range.to, false);
    }
  }

  // ---- drawing -------------------------------------------------------------------------------
  // No charts: for a hive without readable rows (with its events listed, if it has any) or one
  // whose history could not be had. Nothing of the hive shown before stays: its range, series
  // switches, counts and season balance go.
  function clearView(events) {
    if (charts) charts.destroy();
    lastRender = null;
    state.range = null;
    $('chart-area').classList.add('zv-hidden');
    $('toggles').classList.add('zv-hidden');
    $('status-range').textContent = ''; $('status-detail').textContent = '';
    ['count-events', 'count-interventions', 'count-swarms', 'count-flows'].forEach(function (k) { $(k).textContent = '0'; });
    $('no-data').style.display = events ? '' : 'none';
    $('no-data-range').style.display = 'none';
    $('range-from').value = ''; $('range-to').value = '';
    markPreset();
    var list = $('event-list');
    list.textContent = '';
    if (events && events.length) list.appendChild(ZV.tables.events(events, i18n));
    showComparisonSoon();
    showBalancesSoon();
  }

  function render() {
    var e = state.data[state.selected];
    if (!e || !e.h) return;
    var h = e.h;
    if (h.n === 0) { clearView(h.events); return; }
    if (state.range.from < e.an.covered) completeAnalysis(e);
    var r = state.range;
    var hive = hiveById(state.selected);
    var wu = weightUnit(), tu = tempUnit();
    $('chart-area').classList.remove('zv-hidden');
    $('no-data').style.display = 'none';
    $('no-data-range').style.display = 'none';
    $('event-list').textContent = '';

    var others = state.hives.filter(function (x) { return state.compare[x.id] && x.id !== state.selected && state.data[x.id] && state.data[x.id].h; });
    var built = ZV.model.build(e, r, {
      hive: hive, name: hiveName, i18n: i18n, weight: wu, temp: tu, barScale: state.barScale, show: state.show, fmtWeight: fmtWeight,
      compare: others.map(function (x) {
        var d = state.data[x.id];
        if (r.from < d.an.covered) completeAnalysis(d);
        return { hive: x, e: d };
      })
    });
    var view = built.view, model = built.model, mode = model.mode, has = h.has, climate = model.climate;
    $('toggles').classList.remove('zv-hidden');
    // The readings drawn: the weights, or for a hive that never weighed, its climate readings.
    var points = has.w ? S.countPoints(view.w) : Math.max(has.temp ? S.countPoints(view.temp) : 0, has.hum ? S.countPoints(view.hum) : 0);
    // Series without data are not offered.
    ['weight', 'change', 'interventions', 'swarms', 'flows', 'relative'].forEach(function (k) { toggleVisible(k, has.w); });
    toggleVisible('temp', has.temp); toggleVisible('hum', has.hum); toggleVisible('events', h.events.length > 0);
    $('chart-weight-box').style.display = model.show.weight ? '' : 'none';
    $('chart-change-box').style.display = model.show.change ? '' : 'none';
    $('chart-climate-box').style.display = climate && (model.show.temp || model.show.hum) ? '' : 'none';
    $('chart-seasons-box').style.display = state.show.seasons && has.w ? '' : 'none';
    $('seasons-note').style.display = state.show.seasons && has.w && !model.seasons ? '' : 'none';

    setStatus(r, mode, points);
    $('count-events').textContent = model.events.length;
    $('count-interventions').textContent = model.interventions.length;
    $('count-swarms').textContent = model.swarms.length;
    $('count-flows').textContent = model.flows.length;
    markPreset();
    if (panelSeason !== seasonOfRange()) showBalancesSoon();
    // A range without a reading: the sentence instead of empty axes.
    $('no-data-range').style.display = points ? 'none' : '';
    if (!points) { $('chart-area').classList.add('zv-hidden'); lastRender = null; showComparisonSoon(); return; }

    if (!charts) charts = new ZV.charts.Charts({ weight: $('chart-weight'), seasons: $('chart-seasons'), change: $('chart-change'), climate: $('chart-climate'), tip: $('tip') },
      { onZoom: zoom, onReset: resetZoom });
    charts.render(model);
    lastRender = { view: view, model: model, hive: hive, e: e };
    if ($('data-box').open) fillDataTable();
    showComparisonSoon();
  }

  // ---- comparison over the range ----------------------------------------------------------
  // The chosen hive and the compared ones over the range shown, ranked by their gain.
  function comparisonRows() {
    var r = state.range, ids = [state.selected].concat(state.hives.filter(function (x) {
      return state.compare[x.id] && x.id !== state.selected && state.data[x.id] && state.data[x.id].an;
    }).map(function (x) { return x.id; }));
    return ids.map(function (id) {
      var e = state.data[id], hive = hiveById(id);
      if (r.from < e.an.covered) completeAnalysis(e);
      var figures = e.h.has.w ? S.rangeFigures(e.an, r.from, r.to) : null;
      return { hive: hive, name: hiveName(hive), balance: figures, empty: !figures };
    });
  }
  var BY_GAIN = { title: null, value: function (r) { return r.balance.gain; } };
  // After the drawing, like the balances: the charts come first. The table says which range it
  // shows (data-range "from-to").
  var comparisonPending = false;
  function showComparisonSoon() {
    if (comparisonPending) return;
    comparisonPending = true;
    setTimeout(function () { comparisonPending = false; showComparison(); }, 0);
  }
  function showComparison() {
    var box = $('compare-table');
    box.textContent = '';
    $('compare-range').textContent = '';
    box.setAttribute('data-range', lastRender ? state.range.from + '-' + state.range.to : '');
    if (!lastRender) return;
    $('compare-range').textContent = $('status-range').textContent;
    box.appendChild(ZV.balanceView.table(comparisonRows(), balanceCtx(), function (id) { select(id, true); }, BY_GAIN,
      ZV.balanceView.compareColumns(balanceCtx())));
  }
  function exportComparison() {
    if (!lastRender) return;
    var text = ZV.balanceView.csv(comparisonRows(), balanceCtx(), BY_GAIN, ZV.balanceView.compareColumns(balanceCtx()));
    downloadCsv(text, 'zuvraview-' + i18n.t('compareFile') + '-' + i18n.isoDate(state.range.from, false) + '-' + i18n.isoDate(state.range.to, false) + '.csv');
  }
  function setStatus(r, mode, points) {
    var status = $('status');
    status.setAttribute('data-mode', mode);
    status.setAttribute('data-points', String(points));
    status.setAttribute('data-from', String(r.from));
    status.setAttribute('data-to', String(r.to));
    $('status-range').textContent = i18n.date(r.from, mode === 'raw') + ' – ' + i18n.date(r.to, mode === 'raw');
    $('status-detail').textContent = !points ? '' : mode === 'raw'
      ? i18n.t('rawN', { n: points.toLocaleString(state.lang) }) + ' (' + i18n.t('raw') + ')'
      : i18n.t('dailyN', { n: points.toLocaleString(state.lang) });
  }
  function toggleVisible(k, on) {
    var n = document.querySelector('[data-series="' + k + '"]');
    if (n) n.parentNode.style.display = on ? '' : 'none';
  }

  // Shows [from, to] (at least an hour), kept within the hive's readings: a pan stops at the
  // first and the last reading, a zoom out at all of them.
  function zoom(from, to) {
    var e = state.data[state.selected];
    if (!e || !e.h || !e.h.n) return;
    if (to - from < 3600) { var mid = (from + to) / 2; from = mid - 1800; to = mid + 1800; }
    var first = e.h.t[0], last = e.h.t[e.h.n - 1], span = to - from;
    if (span >= last - first) { from = first; to = last; } else if (from < first) { from = first; to = first + span; } else if (to > last) { to = last; from = last - span; }
    state.range = { from: from, to: to };
    render();
  }
  // The keyboard on the focused charts: the arrows pan by a tenth, + and − zoom around the
  // middle, Home and End go to the first and the last reading, Escape goes back to the preset.
  function chartKeys(ev) {
    var e = state.data[state.selected], r = state.range;
    if (!lastRender || !r || ev.target.closest('.zv-marks') || ev.ctrlKey || ev.altKey || ev.metaKey) return;
    var span = r.to - r.from, mid = (r.from + r.to) / 2, h = e.h;
    var to = {
      ArrowLeft: [r.from - span / 10, r.to - span / 10], ArrowRight: [r.from + span / 10, r.to + span / 10],
      '+': [mid - span / 4, mid + span / 4], '=': [mid - span / 4, mid + span / 4],
      '-': [mid - span, mid + span], '_': [mid - span, mid + span],
      Home: [h.t[0], h.t[0] + span], End: [h.t[h.n - 1] - span, h.t[h.n - 1]]
    }[ev.key];
    if (ev.key === 'Escape') resetZoom(); else if (to) zoom(to[0], to[1]); else return;
    ev.preventDefault();
  }
  function resetZoom() {
    if (!state.base) return;
    state.range = { from: state.base.from, to: state.base.to };
    render();
  }

  // ---- season balance ------------------------------------------------------------------------
  function balanceCtx() { var wu = weightUnit(); return { i18n: i18n, kg: wu.fromGrams, fmt: fmtWeight, unit: wu.unit }; }
  function seasonText(y) { return y + '/' + String(y + 1).slice(-2); }
  // The season beside the charts is that of the range shown (of its last day); none while no
  // range is shown. The table shows the season chosen in its list, else the same one.
  function seasonOfRange() { return state.range ? ZV.balance.seasonOf(state.range.to) : null; }
  function tableSeason() {
    if (state.season != null) return state.season;
    var r = seasonOfRange();
    return r != null ? r : ZV.balance.seasonOf(Date.now() / 1000);
  }
  var panelSeason = null;
  function balanceOf(id, year) {
    var e = state.data[id];
    if (e && e.balances) return e.balances[year] || ZV.balance.empty(year);
    return state.failed[id] || e && e.h && !e.h.n ? ZV.balance.empty(year) : null;
  }
  function balanceRows(year) {
    return state.hives.map(function (h) { return { hive: h, name: hiveName(h), balance: balanceOf(h.id, year) }; });
  }
  var balancesPending = false;
  function showBalancesSoon() {
    if (balancesPending) return;
    balancesPending = true;
    setTimeout(function () { balancesPending = false; showBalances(); }, 0);
  }
  // The table of all hives for the shown season, and the chosen hive's figures beside its charts.
  function showBalances() {
    var year = tableSeason(), ctx = balanceCtx();
    var years = {};
    years[year] = true;
    Object.keys(state.data).forEach(function (id) { var b = state.data[id].balances; if (b) Object.keys(b).forEach(function (y) { years[y] = true; }); });
    var sel = $('balance-season');
    sel.innerHTML = Object.keys(years).map(Number).sort(function (a, b) { return b - a; })
      .map(function (y) { return '<option value="' + y + '">' + esc(seasonText(y)) + '</option>'; }).join('');
    sel.value = String(year);
    var rows = balanceRows(year);
    var box = $('balance-table');
    box.textContent = '';
    box.appendChild(ZV.balanceView.table(rows, ctx, function (id) { select(id, true); }, ranking(year)));
    box.setAttribute('data-season', String(year));
    box.setAttribute('data-ready', rows.every(function (r) { return r.balance; }) ? '1' : '0');
    var aside = $('hive-balance');
    aside.textContent = '';
    panelSeason = seasonOfRange();
    if (!state.selected || !hiveById(state.selected) || panelSeason == null) return;
    var title = document.createElement('h3');
    title.className = 'zv-aside-title';
    title.textContent = i18n.t('balance') + ' ' + seasonText(panelSeason);
    aside.setAttribute('data-season', String(panelSeason));
    aside.appendChild(title);
    var b = balanceOf(state.selected, panelSeason);
    if (b) aside.appendChild(ZV.balanceView.figures(b, ctx));
    else { var wait = document.createElement('p'); wait.className = 'zv-hint'; wait.textContent = '…'; aside.appendChild(wait); }
  }
  // The order of the balance table: by the season's flows, or by each hive's gain over one flow
  // of the chosen hive (the list offers that hive's flows of the season). Fills the list.
  function ranking(year) {
    var b = state.selected && hiveById(state.selected) ? balanceOf(state.selected, year) : null;
    var choices = [{ value: 'season', text: i18n.t('rankSeason') }].concat((b && b.flows ? b.flows.items : []).map(function (f) {
      return { value: f.from + '-' + f.to, flow: f,
        text: i18n.t('rankFlow', { from: i18n.dayMonth(f.from), to: i18n.dayMonth(f.to), hive: hiveName(hiveById(state.selected)) }) };
    }));
    var chosen = choices.filter(function (c) { return c.value === state.rankBy; })[0] || choices[0];
    var sel = $('balance-rank');
    sel.innerHTML = choices.map(function (c) { return '<option value="' + c.value + '">' + esc(c.text) + '</option>'; }).join('');
    sel.value = chosen.value;
    var f = chosen.flow;
    if (!f) return { title: null, value: function (r) { return r.balance.flows ? r.balance.flows.total : null; } };
    return { title: i18n.t('flowGainCol'), value: function (r) {
      var e = state.data[r.hive.id], d = e && (e.an ? e.an.daily : e.days);
      return d && r.balance.flows ? ZV.balance.gainOver(d, f.from, f.to) : null;
    } };
  }
  function exportBalance() {
    var year = tableSeason();
    var text = ZV.balanceView.csv(balanceRows(year), balanceCtx(), ranking(year));
    downloadCsv(text, 'zuvraview-' + i18n.t('balanceFile') + '-' + seasonText(year).replace('/', '-') + '.csv');
  }

  // ---- report --------------------------------------------------------------------------------
  // One page per hive: the chosen range (the last 30 days of a hive when none was chosen yet),
  // the shown season's balance and the events in the range.
  var reportBuilt = false, reportCharts = [];
  function clearReport() {
    reportCharts.forEach(function (c) { c.destroy(); });
    reportCharts = [];
    $('report').textContent = '';
    $('report').removeAttribute('data-pages');
  }
  function reportPage(h, e, note) {
    var rows = e && e.h && e.h.n;
    var range = rows ? state.range || presetRange('p30', e.h) : state.range;
    var year = range ? ZV.balance.seasonOf(range.to) : tableSeason();
    var model = null;
    if (rows && e.h.has.w) {
      completeAnalysis(e);
      model = ZV.model.build(e, range, { hive: h, name: hiveName, i18n: i18n, weight: weightUnit(), temp: tempUnit(), barScale: state.barScale,
        show: { weight: true, change: true, temp: true, hum: true, events: true, interventions: true, swarms: true, flows: true }, compare: [], fmtWeight: fmtWeight }).model;
    }
    return ZV.report.page({ title: document.title, name: hiveName(h), color: h.color,
      rangeText: range ? i18n.date(range.from, false) + ' – ' + i18n.date(range.to, false) : '–',
      model: model, balance: balanceOf(h.id, year), seasonText: seasonText(year),
      events: rows ? e.h.events.filter(function (x) { return x.t >= range.from && x.t <= range.to; }) : e && e.h ? e.h.events : [],
      notLoaded: !e || !e.h, note: note || null }, balanceCtx(), reportCharts);
  }
  // The "Report" button: every hive's history is loaded (one at a time) for its page, then the
  // browser prints.
  function printReport() {
    var box = $('report');
    clearReport();
    reportBuilt = false;
    busy(true);
    var chain = Promise.resolve();
    state.hives.forEach(function (h) {
      chain = chain.then(function () {
        return load(h.id).then(function (e) { box.appendChild(reportPage(h, e)); }, function () { box.appendChild(reportPage(h, null)); });
      });
    });
    return chain.then(function () {
      busy(false);
      reportBuilt = true;
      box.setAttribute('data-pages', String(box.children.length));
      root.print();
    }).catch(function (err) { busy(false); showFailure(err, 'report'); });
  }
  // Printing with the browser's own command cannot wait for the other hives' histories: it
  // prints the chosen hive's page, with a note that the button prints them all.
  root.addEventListener('beforeprint', function () {
    if (reportBuilt) return;
    clearReport();
    var h = hiveById(state.selected);
    if (h) $('report').appendChild(reportPage(h, state.data[h.id], i18n.t('reportOnlyChosen')));
    $('report').setAttribute('data-pages', String($('report').children.length));
  });
  root.addEventListener('afterprint', function () { reportBuilt = false; clearReport(); });

  // ---- actions -------------------------------------------------------------------------------
  // fromList: chosen by the user. When the charts are not in the window (on a narrow one they
  // are below the list), they are brought into view so that the choice shows.
  function select(id, fromList) {
    var started = performance.now();
    state.selected = id;
    if (fromList) {
      var card = $('chart-card').getBoundingClientRect();
      if (card.top < 0 || card.top > root.innerHeight * 0.5) $('chart-card').scrollIntoView({ block: 'start' });
    }
    store.set('hive', id);
    Array.prototype.forEach.call(document.querySelectorAll('.zv-hive'), function (a) { markChosen(a, a.getAttribute('data-id') === id); });
    var hive = hiveById(id);
    $('hive-title').textContent = hiveName(hive);
    $('hive-title').title = hiveName(hive);
    $('hive-title-swatch').style.background = hive.color;
    $('choose-hint').style.display = 'none';
    busy(true);
    clearMessages('history');
    // The range to be shown first, so that the first analysis can cover just that much.
    var firstFrom = function (h) {
      if (state.preset === 'custom' && state.base) return state.base.from;
      return state.preset === 'all' ? null : presetRange(state.preset, h).from;
    };
    // Whatever the answer holds, the drawing ends with the spinner stopped and the other hives
    // still loaded: a failure of the request or of the drawing is said in the messages.
    return load(id, firstFrom).then(function (e) {
      if (state.selected !== id) return;
      showProblems(i18n.t('readProblems', { hive: hiveName(hive) }), e.h.problems, 'problems');
      if (e.h.n) {
        if (state.preset === 'custom' && state.base) setBase(state.base, 'custom');
        else setBase(presetRange(state.preset === 'custom' ? 'p30' : state.preset, e.h), state.preset === 'custom' ? 'p30' : state.preset);
      }
      var t0 = performance.now();
      render();
      var drawn = performance.now();
      showBalancesSoon();
      busy(false);
      document.dispatchEvent(new CustomEvent('zv-drawn', { detail: {
        hive: id, totalMs: drawn - started, drawMs: drawn - t0, fetchMs: e.timing.fetchMs, parseMs: e.timing.parseMs,
        readMs: e.timing.readMs, analyseMs: e.timing.analyseMs } }));
      prefetch();
    }).catch(function (err) {
      if (state.selected !== id) return;
      busy(false);
      showFailure(err, 'history', i18n.t('historyFailed', { hive: hiveName(hive) }));
      clearView(null);
      prefetch();
    });
  }
  function toggleCompare(id, on) {
    state.compare[id] = on;
    if (!on) { render(); return; }
    busy(true);
    load(id).then(function () { busy(false); render(); }).catch(function (err) { busy(false); showFailure(err, 'history'); });
  }

  // Fills in the latest weight and 7-day change of the other hives, one request at a time. A
  // hive whose history cannot be had says so in the list, and the next one is loaded.
  function prefetch() {
    if (params.get('prefetch') === '0' || state.prefetching) return;
    var next = state.hives.filter(function (h) { return !state.data[h.id] && !state.loading[h.id] && !state.failed[h.id]; })[0];
    if (!next) return;
    state.prefetching = true;
    var goOn = function () { state.prefetching = false; setTimeout(prefetch, 50); };
    load(next.id, null, true).then(goOn, goOn);
  }

  // The rows shown, as the CSV has them (in the shown units and the page's language).
  function csvOfView() {
    var wu = weightUnit(), tu = tempUnit();
    var T = {};
    var cols = i18n.texts.csvCols;
    for (var k in cols) T[k] = ZV.i18n.format(cols[k], { w: wu.unit, t: tu.unit });
    return ZV.csv.ofView(lastRender.view, lastRender.e.h, lastRender.e.an, {
      texts: T, weight: wu.fromGrams, temp: tu.fromC, weightDigits: 3,
      time: function (t, clock) { return i18n.isoDate(t, clock); }, sep: i18n.csvSep, decimal: i18n.decimal
    }).text;
  }
  function exportCsv() {
    if (!lastRender) return;
    downloadCsv(csvOfView(), fileBase() + '.csv');
  }
  // The charts' data as a table (their text alternative in full), filled only while it is open.
  function fillDataTable() {
    var box = $('data-table');
    box.textContent = '';
    if (!$('data-box').open || !lastRender) return;
    var rows = ZV.csv.parse(csvOfView(), i18n.csvSep);
    var table = document.createElement('table');
    table.className = 'table table-condensed';
    var head = table.createTHead().insertRow();
    rows[0].forEach(function (title) { var th = document.createElement('th'); th.textContent = title; head.appendChild(th); });
    var body = table.createTBody();
    for (var i = 1; i < rows.length; i++) {
      var tr = body.insertRow();
      rows[i].forEach(function (v) { ZV.tables.cell(tr, v); });
    }
    box.appendChild(table);
  }
  function exportPng() {
    if (!charts || !lastRender) return;
    var sub = $('status-range').textContent + ' · ' + $('status-detail').textContent;
    charts.toPng(document.title + ' – ' + hiveName(lastRender.hive), sub).then(function (blob) { download(blob, fileBase() + '.png'); });
  }
  function fileBase() {
    var r = state.range;
    var name = hiveName(lastRender.hive).normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/[^A-Za-z0-9]+/g, '-');
    return 'zuvraview-' + name + '-' + i18n.isoDate(r.from, false) + '-' + i18n.isoDate(r.to, false);
  }
  // A CSV with a byte-order mark, so that spreadsheets read the diacritics.
  function downloadCsv(text, name) { download(new Blob(['\ufeff' + text], { type: 'text/csv;charset=utf-8' }), name); }
  function download(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  }

  // ---- settings ------------------------------------------------------------------------------
  function bindControls() {
    Array.prototype.forEach.call(document.querySelectorAll('[data-preset]'), function (b) {
      if (b.getAttribute('data-preset') === 'custom') return;
      b.addEventListener('click', function () {
        var e = state.data[state.selected];
        if (!e || !e.h || !e.h.n) return;
        setBase(presetRange(b.getAttribute('data-preset'), e.h), b.getAttribute('data-preset'));
        render();
      });
    });
    $('range-form').addEventListener('submit', function (ev) {
      ev.preventDefault();
      var f = $('range-from').value, t = $('range-to').value;
      if (!f || !t) return;
      var p = function (s) { var a = s.split('-'); return new Date(+a[0], +a[1] - 1, +a[2]); };
      var from = p(f), to = p(t);
      if (to < from) { var x = from; from = to; to = x; }
      // The days entered, both included: to the last second before the next day's midnight, so
      // that the "To" field shows the same day again and a second press changes nothing.
      to = new Date(to.getFullYear(), to.getMonth(), to.getDate() + 1);
      setBase({ from: from.getTime() / 1000, to: to.getTime() / 1000 - 1 }, 'custom');
      render();
    });
    $('reset-zoom').addEventListener('click', resetZoom);
    $('export-csv').addEventListener('click', exportCsv);
    $('data-box').addEventListener('toggle', fillDataTable);
    $('export-balance').addEventListener('click', exportBalance);
    $('export-compare').addEventListener('click', exportComparison);
    $('print-report').addEventListener('click', printReport);
    $('balance-season').addEventListener('change', function () { state.season = +$('balance-season').value; showBalances(); });
    $('balance-rank').addEventListener('change', function () { state.rankBy = $('balance-rank').value; showBalances(); });
    $('export-png').addEventListener('click', exportPng);
    $('settings-toggle').addEventListener('click', function () { showSettings($('settings').style.display === 'none'); });
    // Escape closes the settings from anywhere in them, and gives the focus back to their button.
    $('settings').addEventListener('keydown', function (ev) {
      if (ev.key === 'Escape') { showSettings(false); $('settings-toggle').focus(); }
    });
    $('hive-list').addEventListener('keydown', hiveListKeys);
    $('hive-filter').addEventListener('input', filterHives);
    $('chart-area').addEventListener('keydown', chartKeys);
    Array.prototype.forEach.call(document.querySelectorAll('[data-series]'), function (box) {
      var k = box.getAttribute('data-series');
      box.checked = !!state.show[k];
      box.addEventListener('change', function () { state.show[k] = box.checked; store.set('show', state.show); render(); });
    });
    var radios = function (name, key, after) {
      Array.prototype.forEach.call(document.querySelectorAll('input[name="' + name + '"]'), function (r) {
        r.checked = r.value === state[key];
        r.addEventListener('change', function () { if (r.checked) { state[key] = r.value; store.set(key, r.value); after(); } });
      });
    };
    radios('weight-unit', 'weightUnit', function () { syncSettingInputs(); applyTexts(); renderOffsets(); refreshAll(); });
    radios('temp-unit', 'tempUnit', refreshAll);
    radios('lang', 'lang', function () { i18n = ZV.i18n.create(state.lang); applyTexts(); renderHiveList(); renderOffsets(); refreshAll(); });
    syncSettingInputs();
    var num = function (id, apply) {
      $(id).addEventListener('change', function () { var v = parseFloat(String($(id).value).replace(',', '.')); if (v > 0 && isFinite(v)) apply(v); syncSettingInputs(); });
    };
    num('set-intervention', function (v) { state.interventionLimit = Math.round(weightUnit().toGrams(v)); store.set('interventionLimit', state.interventionLimit); reanalyse(); });
    num('set-intervention-per', function (v) { state.interventionPer = v * 60; store.set('interventionPer', v * 60); reanalyse(); });
    num('set-swarm', function (v) { state.swarmLimit = Math.round(weightUnit().toGrams(v)); store.set('swarmLimit', state.swarmLimit); reanalyse(); });
    num('set-swarm-window', function (v) { state.swarmWindow = v * 60; store.set('swarmWindow', v * 60); reanalyse(); });
    num('set-flow-day', function (v) { state.flowDay = Math.round(weightUnit().toGrams(v)); store.set('flowDay', state.flowDay); reanalyse(); });
    num('set-flow-min', function (v) { state.flowMin = Math.round(weightUnit().toGrams(v)); store.set('flowMin', state.flowMin); reanalyse(); });
    num('set-bar-scale', function (v) { state.barScale = weightUnit().toGrams(v); store.set('barScale', state.barScale); render(); });
  }
  function showSettings(open) {
    $('settings').style.display = open ? '' : 'none';
    $('settings-toggle').classList.toggle('active', open);
    $('settings-toggle').setAttribute('aria-expanded', String(open));
  }
  function syncSettingInputs() {
    var u = weightUnit().fromGrams;
    $('set-intervention').value = +u(state.interventionLimit).toFixed(3);
    $('set-intervention-per').value = state.interventionPer / 60;
    $('set-swarm').value = +u(state.swarmLimit).toFixed(2);
    $('set-swarm-window').value = state.swarmWindow / 60;
    $('set-flow-day').value = +u(state.flowDay).toFixed(3);
    $('set-flow-min').value = +u(state.flowMin).toFixed(2);
    $('set-bar-scale').value = +weightUnit().fromGrams(state.barScale).toFixed(2);
  }
  function refreshAll() {
    state.hives.forEach(function (h) { updateHiveItem(h.id); });
    render();
    showBalances();
  }
  // A weight offset per hive (a scale's known tare error), in the shown unit.
  function renderOffsets() {
    var box = $('set-offsets'), wu = weightUnit();
    box.textContent = '';
    state.hives.forEach(function (h) {
      var row = document.createElement('label');
      row.className = 'zv-offset';
      var name = document.createElement('span');
      name.className = 'zv-offset-name';
      name.textContent = hiveName(h);
      name.title = hiveName(h);
      var input = document.createElement('input');
      input.type = 'number';
      input.step = '0.1';
      input.className = 'form-control input-sm';
      input.setAttribute('data-id', h.id);
      input.value = +wu.fromGrams(state.offsets[h.id] || 0).toFixed(3);
      input.addEventListener('change', function () {
        var v = parseFloat(String(input.value).replace(',', '.'));
        var g = isFinite(v) ? Math.round(weightUnit().toGrams(v)) : 0;
        if (g) state.offsets[h.id] = g; else delete state.offsets[h.id];
        store.set('offsets', state.offsets);
        reanalyse([h.id]);
      });
      row.appendChild(name);
      row.appendChild(input);
      box.appendChild(row);
    });
  }

  // ---- start ---------------------------------------------------------------------------------
  function start() {
    applyTexts();
    bindControls();
    // A record changed on disk is being loaded again: say so; once it is there, show it whole
    // (the hive, range and settings chosen are kept, they are stored).
    ZV.api.onReloading = function (detail) {
      message('info', '<span class="glyphicon glyphicon-refresh" aria-hidden="true"></span> ' +
        esc(i18n.t('recordReloading')) + ' <small>' + esc(detail) + '</small>', 'reload');
    };
    ZV.api.onReloaded = function () { location.reload(); };
    busy(true);
    ZV.api.hives().then(function (r) {
      var parsed = ZV.record.parseHives(r.value);
      state.hives = parsed.hives;
      if (parsed.problems.length) showProblems(i18n.t('hivesProblems'), parsed.problems, 'hives');
      renderHiveList();
      renderOffsets();
      showBalances();
      busy(false);
      if (!state.hives.length) return;
      var saved = store.get('hive', null);
      var first = params.get('hive') || (hiveById(saved) ? saved : null);
      if (params.get('select') === '0') { $('choose-hint').style.display = ''; prefetch(); return; }
      select(hiveById(first) ? first : state.hives[0].id);
    }, function (err) {
      busy(false);
      showFailure(err, 'hives');
      $('hive-list').innerHTML = '';
    });
  }

  ZV.app = { state: state, select: select, zoom: zoom, resetZoom: resetZoom, render: render,
    charts: function () { return charts; }, lastRender: function () { return lastRender; } };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start); else start();
})(self);
