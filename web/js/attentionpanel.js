// The card "Co vyžaduje pozornost" at the top of the page: one line per finding of attention.js
// over the hives whose facts are known (each hive's facts come with its analysis, so the list
// grows as the hives load in the background), each line a button that chooses its hive and shows
// the days around the finding.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});
  // The range shown for a finding: from this many days before its day to this many after it.
  var BEFORE = 3,
    AFTER = 3;

  // page: { $, i18n, state (hives, preset, base), settings, cache, hiveById, hiveName,
  //   fmtWeight, weightUnit(), select(id, fromList) }
  function create(page) {
    var $ = page.$,
      state = page.state,
      set = page.settings.values;

    // The days around a finding: whole local days, the last one to its last second.
    function around(day) {
      var d = new Date(day * 1000);
      return {
        from: new Date(d.getFullYear(), d.getMonth(), d.getDate() - BEFORE).getTime() / 1000,
        to: new Date(d.getFullYear(), d.getMonth(), d.getDate() + AFTER + 1).getTime() / 1000 - 1
      };
    }
    function jump(f) {
      state.preset = 'custom';
      state.base = around(f.day);
      page.select(f.hive, true);
    }

    // What the line says after its kind.
    function detail(f) {
      var i18n = page.i18n,
        x = f.figures,
        w = function (g) {
          return page.fmtWeight(g);
        };
      var hours = function (h) {
        return i18n.number(h, h < 10 ? 1 : 0);
      };
      switch (f.kind) {
        case 'swarm':
          return i18n.t('attentionSwarm', { drop: w(x.drop) });
        case 'loss':
          return x.others == null
            ? i18n.t('attentionLossAlone', { loss: w(x.loss), own: page.fmtWeight(x.own, true) })
            : i18n.t('attentionLoss', { loss: w(x.loss), own: page.fmtWeight(x.own, true), others: page.fmtWeight(x.others, true) });
        case 'stores':
          return i18n.t('attentionStores', {
            stores: w(x.stores),
            atSpring: w(Math.max(0, x.atSpring)),
            spring: i18n.dayMonth(x.spring),
            rate: x.rate === x.rate ? w(Math.max(0, x.rate)) : '–'
          });
        case 'silent':
          return i18n.t('attentionSilent', { hours: hours(x.hours), date: i18n.date(x.last, true) });
        case 'flat':
          return i18n.t('attentionFlat', { weight: w(x.weight), hours: hours(x.hours) });
        default:
          return i18n.t('attentionJumping', { count: x.count, largest: w(x.largest) });
      }
    }

    function line(f) {
      var i18n = page.i18n,
        hive = page.hiveById(f.hive);
      var li = document.createElement('li');
      li.className = 'zv-attention-item zv-attention-' + f.kind;
      li.setAttribute('data-kind', f.kind);
      li.setAttribute('data-hive', f.hive);
      li.setAttribute('data-day', String(f.day));
      var b = document.createElement('button');
      b.type = 'button';
      b.className = 'btn btn-link zv-attention-jump';
      b.title = i18n.t('attentionJump', { hive: page.hiveName(hive), date: i18n.date(f.day, false) });
      var swatch = document.createElement('span');
      swatch.className = 'zv-swatch';
      swatch.setAttribute('aria-hidden', 'true');
      swatch.style.background = hive.color;
      var name = document.createElement('strong');
      name.className = 'zv-attention-hive';
      name.textContent = page.hiveName(hive);
      var day = document.createElement('span');
      day.className = 'zv-attention-day';
      day.textContent = i18n.dayMonth(f.day);
      var what = document.createElement('span');
      what.className = 'zv-attention-what';
      what.textContent = i18n.texts.attentionKinds[f.kind] + ': ' + detail(f);
      b.appendChild(swatch);
      b.appendChild(name);
      b.appendChild(day);
      b.appendChild(what);
      b.addEventListener('click', function () {
        jump(f);
      });
      li.appendChild(b);
      return li;
    }

    // The list of the hives whose facts are known; it says how many of all are checked so far.
    function show() {
      var i18n = page.i18n,
        total = state.hives.length,
        checked = 0;
      var hives = state.hives.map(function (h) {
        var e = page.cache.entry(h.id);
        if ((e && e.attention) || page.cache.failure(h.id) || (e && e.h && !e.h.n)) checked++;
        return { id: h.id, facts: e && e.attention };
      });
      var r = ZV.attention.find(hives, ZV.settings.attentionOptions(set));
      var list = $('attention-list'),
        card = $('attention-card');
      list.textContent = '';
      r.findings.forEach(function (f) {
        list.appendChild(line(f));
      });
      $('attention-none').style.display = r.findings.length || checked < total ? 'none' : '';
      var scope = r.end === r.end ? i18n.t('attentionScope', { days: set.attentionDays, date: i18n.date(r.end, false) }) : '';
      var progress = checked < total ? i18n.t('attentionChecked', { count: checked, total: total }) : '';
      $('attention-scope').textContent = [scope, progress].filter(Boolean).join(' · ');
      card.setAttribute('data-ready', checked === total ? '1' : '0');
      card.setAttribute('data-count', String(r.findings.length));
      card.style.display = total ? '' : 'none';
    }
    return { show: show, soon: ZV.soon.soonly(show), around: around };
  }

  ZV.attentionPanel = { create: create };
})(self);
