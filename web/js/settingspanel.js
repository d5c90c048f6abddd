// The "Nastavení" panel: units, language, the detection limits, the limits of what needs attention
// and the change chart's scale in the shown unit, a weight offset per hive, and the series
// switches beside the charts. Values go
// through settings.js, which keeps only valid ones; the panel shows what was kept.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  // page: { $, i18n, state (hives), settings, weightUnit(), hiveName, applyTexts(), setLanguage(lang),
  //   refreshAll(), reanalyse(ids), recheck(), render() }
  function create(page) {
    var $ = page.$,
      settings = page.settings,
      set = settings.values;
    // The inputs of a mass (in the shown unit, with their digits), of a time (in minutes) and of
    // a plain number (days, hours, a count), and what a new value asks for: the analysis again
    // (rules) or the facts of what needs attention again (attention).
    var MASS = {
      'set-intervention': ['interventionLimit', 3, 'rules'],
      'set-swarm': ['swarmLimit', 2, 'rules'],
      'set-flow-day': ['flowDay', 3, 'rules'],
      'set-flow-min': ['flowMin', 2, 'rules'],
      'set-att-loss': ['lossLimit', 2, 'attention'],
      'set-att-stores': ['storesLimit', 1, 'attention'],
      'set-att-empty': ['storesEmpty', 1, 'attention'],
      'set-att-jump': ['jumpLimit', 2, 'attention']
    };
    var MINUTES = { 'set-intervention-per': 'interventionPer', 'set-swarm-window': 'swarmWindow' };
    var PLAIN = { 'set-att-days': 'attentionDays', 'set-att-silent': 'silentHours', 'set-att-flat': 'flatHours', 'set-att-jumps': 'jumpCount' };
    function changed(what) {
      if (what === 'attention') page.recheck();
      else page.reanalyse();
    }

    function sync() {
      var u = page.weightUnit().fromGrams;
      Object.keys(MASS).forEach(function (id) {
        $(id).value = +u(set[MASS[id][0]]).toFixed(MASS[id][1]);
      });
      Object.keys(MINUTES).forEach(function (id) {
        $(id).value = set[MINUTES[id]] / 60;
      });
      Object.keys(PLAIN).forEach(function (id) {
        $(id).value = set[PLAIN[id]];
      });
      $('set-bar-scale').value = +u(set.barScale).toFixed(2);
      // Each hive's weight without stores shows the common one where it has none of its own.
      Array.prototype.forEach.call($('set-empties').querySelectorAll('input'), function (input) {
        input.placeholder = String(+u(set.storesEmpty).toFixed(1));
      });
    }
    function number(input) {
      var v = parseFloat(String(input.value).replace(',', '.'));
      return v > 0 && isFinite(v) ? v : null;
    }
    function show(open) {
      $('settings').style.display = open ? '' : 'none';
      $('settings-toggle').classList.toggle('active', open);
      $('settings-toggle').setAttribute('aria-expanded', String(open));
    }
    // The masses per hive, in the shown unit: the weight offset (a scale's known tare error; empty
    // is 0) and the weight without stores (empty: the common one, shown as the placeholder).
    function renderPerHive() {
      var wu = page.weightUnit();
      // blank: what an empty input stands for ('zero', or 'common': the common value)
      var inputs = function (boxId, key, blank, changed) {
        var box = $(boxId);
        box.textContent = '';
        page.state.hives.forEach(function (h) {
          var row = document.createElement('label');
          row.className = 'zv-offset';
          var name = document.createElement('span');
          name.className = 'zv-offset-name';
          name.textContent = page.hiveName(h);
          name.title = page.hiveName(h);
          var input = document.createElement('input');
          input.type = 'number';
          input.step = '0.1';
          input.className = 'form-control input-sm';
          input.setAttribute('data-id', h.id);
          var own = set[key][h.id];
          input.value = own != null ? +wu.fromGrams(own).toFixed(3) : blank === 'zero' ? 0 : '';
          input.addEventListener('change', function () {
            var v = parseFloat(String(input.value).replace(',', '.'));
            var all = Object.assign({}, set[key]);
            if (isFinite(v)) all[h.id] = Math.round(page.weightUnit().toGrams(v));
            else delete all[h.id];
            settings.set(key, all);
            changed(h.id);
          });
          row.appendChild(name);
          row.appendChild(input);
          box.appendChild(row);
        });
      };
      inputs('set-offsets', 'offsets', 'zero', function (id) {
        page.reanalyse([id]);
      });
      inputs('set-empties', 'empties', 'common', function () {
        page.recheck();
      });
      sync();
    }

    function bind() {
      $('settings-toggle').addEventListener('click', function () {
        show($('settings').style.display === 'none');
      });
      // Escape closes the settings from anywhere in them, and gives the focus back to their button.
      $('settings').addEventListener('keydown', function (ev) {
        if (ev.key === 'Escape') {
          show(false);
          $('settings-toggle').focus();
        }
      });
      Array.prototype.forEach.call(document.querySelectorAll('[data-series]'), function (box) {
        var k = box.getAttribute('data-series');
        box.checked = !!set.show[k];
        box.addEventListener('change', function () {
          var shown = Object.assign({}, set.show);
          shown[k] = box.checked;
          settings.set('show', shown);
          page.render();
        });
      });
      var radios = function (name, key, after) {
        Array.prototype.forEach.call(document.querySelectorAll('input[name="' + name + '"]'), function (r) {
          r.checked = r.value === set[key];
          r.addEventListener('change', function () {
            if (r.checked && settings.set(key, r.value)) after();
          });
        });
      };
      radios('weight-unit', 'weightUnit', function () {
        sync();
        page.applyTexts();
        renderPerHive();
        page.refreshAll();
      });
      radios('temp-unit', 'tempUnit', page.refreshAll);
      radios('lang', 'lang', function () {
        page.setLanguage(set.lang);
        renderPerHive();
      });
      sync();
      // A number that is not a valid setting leaves the setting as it was, and the input shows it.
      Object.keys(MASS).forEach(function (id) {
        $(id).addEventListener('change', function () {
          var v = number($(id));
          if (v != null && settings.set(MASS[id][0], Math.round(page.weightUnit().toGrams(v)))) changed(MASS[id][2]);
          sync();
        });
      });
      Object.keys(MINUTES).forEach(function (id) {
        $(id).addEventListener('change', function () {
          var v = number($(id));
          if (v != null && settings.set(MINUTES[id], v * 60)) page.reanalyse();
          sync();
        });
      });
      Object.keys(PLAIN).forEach(function (id) {
        $(id).addEventListener('change', function () {
          var v = number($(id));
          if (v != null && settings.set(PLAIN[id], v)) changed('attention');
          sync();
        });
      });
      $('set-bar-scale').addEventListener('change', function () {
        var v = number($('set-bar-scale'));
        if (v != null && settings.set('barScale', page.weightUnit().toGrams(v))) page.render();
        sync();
      });
    }
    return { bind: bind, renderPerHive: renderPerHive };
  }

  ZV.settingsPanel = { create: create };
})(self);
