// HTML tables of the page: the events of a hive (beside the charts when its readings cannot be
// drawn, and on the printed report). Texts go in as text, never as markup.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  function cell(tr, text, cls) {
    var td = document.createElement('td');
    td.textContent = text;
    if (cls) td.className = cls;
    tr.appendChild(td);
    return td;
  }

  // A table of events {t, kind, text}: date and time, kind with its icon, text.
  function events(list, i18n) {
    var T = i18n.texts,
      C = ZV.charts;
    var table = document.createElement('table');
    table.className = 'table table-condensed zv-events';
    var head = table.createTHead().insertRow();
    [T.time, T.eventKind, T.eventText].forEach(function (title) {
      var th = document.createElement('th');
      th.textContent = title;
      head.appendChild(th);
    });
    var body = table.createTBody();
    list.forEach(function (e) {
      var tr = body.insertRow();
      var k = C.kindOf(e.kind);
      cell(tr, i18n.date(e.t, true), 'zv-num');
      var kind = cell(tr, ' ' + T.eventKinds[k]);
      var icon = document.createElement('span');
      icon.className = 'glyphicon ' + C.KIND_ICON[k];
      icon.setAttribute('aria-hidden', 'true');
      icon.style.setProperty('color', C.KIND_COLOR[k], 'important'); // over Bootstrap's black print
      kind.insertBefore(icon, kind.firstChild);
      cell(tr, e.text);
    });
    return table;
  }

  ZV.tables = { cell: cell, events: events };
})(self);
