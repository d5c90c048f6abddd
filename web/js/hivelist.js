// The hive list: each hive's name, latest weight with its day and 7-day change (or why they
// cannot be had), its "compare" box, the filter box of a long list and the arrow keys in it.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  var FILTER_FROM = 8; // hives in the list above which it gets a filter box

  // page: { $, i18n, state (hives, selected, compare), cache, messages, hiveName, fmtWeight,
  //   select(id, fromList), toggleCompare(id, on) }
  function create(page) {
    var $ = page.$,
      esc = ZV.messages.esc;
    function item(id) {
      return document.querySelector('.zv-hive[data-id="' + CSS.escape(id) + '"]');
    }

    function render() {
      var list = $('hive-list'),
        hives = page.state.hives,
        i18n = page.i18n;
      list.innerHTML = '';
      if (!hives.length) {
        list.innerHTML = '<div class="list-group-item zv-empty">' + esc(i18n.t('noHives')) + '</div>';
        return;
      }
      // A filter box once the list is long.
      var filterBox = $('hive-filter');
      filterBox.style.display = hives.length > FILTER_FROM ? '' : 'none';
      filterBox.placeholder = i18n.t('filterHives');
      list.classList.toggle('zv-long', hives.length > FILTER_FROM);
      // Each hive: a link that chooses it (its name and figures), and beside it the "compare"
      // box. Arrow keys, Home and End move between the links.
      hives.forEach(function (h) {
        var div = document.createElement('div');
        div.className = 'list-group-item zv-hive';
        div.setAttribute('data-id', h.id);
        div.innerHTML =
          '<a href="#" class="zv-hive-link"><span class="zv-swatch" aria-hidden="true" style="background:' +
          h.color +
          '"></span>' +
          '<span class="zv-hive-name"></span>' +
          '<span class="zv-hive-figures"><span class="zv-latest">–</span><span class="zv-latest-at"></span><span class="glyphicon zv-hive-note"></span>' +
          '<span class="zv-change7">–</span></span></a>' +
          '<label class="zv-compare" title="' +
          esc(i18n.t('compareHint')) +
          '"><input type="checkbox"> <span>' +
          esc(i18n.t('compare')) +
          '</span></label>';
        var name = div.querySelector('.zv-hive-name');
        name.textContent = page.hiveName(h);
        name.title = page.hiveName(h);
        var box = div.querySelector('input');
        box.checked = !!page.state.compare[h.id];
        box.setAttribute('aria-label', i18n.t('compareHive', { hive: page.hiveName(h) }));
        box.addEventListener('change', function () {
          page.toggleCompare(h.id, box.checked);
        });
        div.querySelector('.zv-compare').addEventListener('click', function (ev) {
          ev.stopPropagation();
        });
        div.addEventListener('click', function (ev) {
          ev.preventDefault();
          page.select(h.id, true);
        });
        list.appendChild(div);
        update(h.id);
      });
      filter();
    }
    // The hives whose name holds the filter's text (case and accents aside).
    function filter() {
      var plain = function (s) {
        return s
          .normalize('NFD')
          .replace(/[\u0300-\u036f]/g, '')
          .toLowerCase();
      };
      var want = plain($('hive-filter').value.trim());
      page.state.hives.forEach(function (h) {
        var div = item(h.id);
        if (div) div.classList.toggle('zv-hidden', want !== '' && plain(page.hiveName(h)).indexOf(want) < 0);
      });
    }
    function keys(ev) {
      var links = Array.prototype.slice.call(document.querySelectorAll('.zv-hive:not(.zv-hidden) .zv-hive-link'));
      var i = links.indexOf(document.activeElement);
      if (i < 0) return;
      var to = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: links.length - 1 }[ev.key];
      if (to == null) return;
      ev.preventDefault();
      links[Math.max(0, Math.min(links.length - 1, to))].focus();
    }
    // The chosen hive: highlighted, and announced as the current one.
    function markChosen(div, on) {
      div.classList.toggle('active', on);
      var link = div.querySelector('.zv-hive-link');
      if (on) link.setAttribute('aria-current', 'true');
      else link.removeAttribute('aria-current');
    }
    function markAll() {
      Array.prototype.forEach.call(document.querySelectorAll('.zv-hive'), function (a) {
        markChosen(a, a.getAttribute('data-id') === page.state.selected);
      });
    }
    // A hive's figures, or the sign of why it has none.
    function update(id) {
      var a = item(id);
      if (!a) return;
      var i18n = page.i18n,
        msgs = page.messages;
      markChosen(a, id === page.state.selected);
      var e = page.cache.entry(id);
      var latest = a.querySelector('.zv-latest'),
        at = a.querySelector('.zv-latest-at'),
        ch = a.querySelector('.zv-change7'),
        note = a.querySelector('.zv-hive-note');
      at.textContent = '';
      // What could not be read, or why nothing could, on hover of a sign beside the figures.
      var failed = !e && page.cache.failure(id);
      var notes = failed ? [msgs.failureText(failed)] : e ? msgs.problemTexts(e.problems) : [];
      note.className = 'glyphicon zv-hive-note' + (failed ? ' glyphicon-exclamation-sign zv-red' : notes.length ? ' glyphicon-warning-sign zv-orange' : '');
      note.title = notes.join('\n');
      if (notes.length) {
        note.setAttribute('role', 'img');
        note.setAttribute('aria-label', note.title);
      } else {
        note.removeAttribute('role');
        note.removeAttribute('aria-label');
      }
      if (failed) {
        latest.textContent = '–';
        latest.title = '';
        ch.textContent = '';
        return;
      }
      if (!e) {
        latest.textContent = '…';
        ch.textContent = '';
        return;
      }
      var s = e.summary;
      latest.textContent = s.latest === s.latest ? page.fmtWeight(s.latest) : '–';
      latest.title = i18n.t('latest') + (s.latestTime === s.latestTime ? ' · ' + i18n.date(s.latestTime, true) : '');
      // The day of that weight (with its year unless it is this year's): an old record must not
      // look current.
      if (s.latestTime === s.latestTime) {
        var sameYear = new Date(s.latestTime * 1000).getFullYear() === new Date().getFullYear();
        at.textContent = i18n.t('latestAt', { date: sameYear ? i18n.dayMonth(s.latestTime) : i18n.date(s.latestTime, false) });
      }
      ch.className = 'zv-change7 ' + (s.change7 > 0 ? 'zv-up' : s.change7 < 0 ? 'zv-down' : '');
      ch.innerHTML =
        s.change7 === s.change7
          ? '<span class="glyphicon ' +
            (s.change7 >= 0 ? 'glyphicon-arrow-up' : 'glyphicon-arrow-down') +
            '" aria-hidden="true"></span> ' +
            esc(page.fmtWeight(s.change7, true)) +
            ' <span class="zv-change7-label">' +
            esc(i18n.t('in7days')) +
            '</span>'
          : '–';
      ch.title = i18n.t('change7') + ' (' + i18n.t('excluded') + ')';
    }
    function updateAll() {
      page.state.hives.forEach(function (h) {
        update(h.id);
      });
    }

    return { render: render, filter: filter, keys: keys, markAll: markAll, update: update, updateAll: updateAll };
  }

  ZV.hiveList = { create: create };
})(self);
