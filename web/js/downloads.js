// What the page saves: the shown rows as CSV, the charts as PNG, and the same rows as the table of
// "Data grafu v tabulce" (the charts' text alternative in full).
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  function download(blob, name) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(function () {
      URL.revokeObjectURL(a.href);
      a.remove();
    }, 1000);
  }
  // A CSV with a byte-order mark, so that spreadsheets read the diacritics.
  function csvFile(text, name) {
    download(new Blob(['\ufeff' + text], { type: 'text/csv;charset=utf-8' }), name);
  }

  // page: { $, i18n, state (range), hiveName, weightUnit(), tempUnit(), view }
  function create(page) {
    var $ = page.$;
    // The rows shown, as the CSV has them (in the shown units and the page's language).
    function csvOfView() {
      var wu = page.weightUnit(),
        tu = page.tempUnit(),
        i18n = page.i18n,
        drawn = page.view.lastRender();
      var T = {};
      var cols = i18n.texts.csvCols;
      for (var k in cols) T[k] = ZV.i18n.format(cols[k], { w: wu.unit, t: tu.unit });
      return ZV.csv.ofView(drawn.view, drawn.e.h, drawn.e.an, {
        texts: T,
        weight: wu.fromGrams,
        temp: tu.fromC,
        weightDigits: 3,
        time: function (t, clock) {
          return i18n.isoDate(t, clock);
        },
        sep: i18n.csvSep,
        decimal: i18n.decimal
      }).text;
    }
    function fileBase() {
      var r = page.state.range,
        i18n = page.i18n;
      var name = page
        .hiveName(page.view.lastRender().hive)
        .normalize('NFD')
        .replace(/[\u0300-\u036f]/g, '')
        .replace(/[^A-Za-z0-9]+/g, '-');
      return 'zuvraview-' + name + '-' + i18n.isoDate(r.from, false) + '-' + i18n.isoDate(r.to, false);
    }
    function exportCsv() {
      if (!page.view.lastRender()) return;
      csvFile(csvOfView(), fileBase() + '.csv');
    }
    function exportPng() {
      var charts = page.view.charts(),
        drawn = page.view.lastRender();
      if (!charts || !drawn) return;
      var sub = $('status-range').textContent + ' · ' + $('status-detail').textContent;
      charts.toPng(document.title + ' – ' + page.hiveName(drawn.hive), sub).then(function (blob) {
        download(blob, fileBase() + '.png');
      });
    }
    // The table, filled only while it is open.
    function fillTable() {
      var box = $('data-table');
      box.textContent = '';
      if (!$('data-box').open || !page.view.lastRender()) return;
      var rows = ZV.csv.parse(csvOfView(), page.i18n.csvSep);
      var table = document.createElement('table');
      table.className = 'table table-condensed';
      var head = table.createTHead().insertRow();
      rows[0].forEach(function (title) {
        var th = document.createElement('th');
        th.textContent = title;
        head.appendChild(th);
      });
      var body = table.createTBody();
      for (var i = 1; i < rows.length; i++) {
        var tr = body.insertRow();
        rows[i].forEach(function (v) {
          ZV.tables.cell(tr, v);
        });
      }
      box.appendChild(table);
    }
    function bind() {
      $('export-csv').addEventListener('click', exportCsv);
      $('export-png').addEventListener('click', exportPng);
      $('data-box').addEventListener('toggle', fillTable);
    }
    return { bind: bind, fillTable: fillTable, csvFile: csvFile };
  }

  ZV.downloads = { create: create };
})(self);
