// The printed report: one A4 page per hive with its name, the chosen range's weight, daily
// change, temperature and humidity charts (drawn at the paper's width), the season's balance and
// the events in the range. The page's own controls are not printed (see the print styles).
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  var WIDTH = 700; // CSS pixels across the printable width of A4 with 12 mm margins
  var MAX_EVENTS = 10; // event rows that fit below the charts and the balance
  var HEIGHTS = { weight: 220, change: 150, climate: 150 }; // the charts, to fit one page
  var CHARTS = ['weight', 'change', 'climate'];

  function el(tag, cls, text) {
    var n = document.createElement(tag);
    if (cls) n.className = cls;
    if (text != null) n.textContent = text;
    return n;
  }

  // The weight and daily change charts of a model, drawn at the printable width: their nodes go
  // onto the page, the charts themselves into `drawn` (to be destroyed with the report).
  function drawCharts(model, drawn) {
    var box = el('div', 'zv-report-draw');
    box.style.width = WIDTH + 'px';
    var parts = { weight: el('div'), change: el('div'), climate: el('div'), seasons: el('div'), tip: el('div') };
    CHARTS.forEach(function (k) {
      var wrap = el('div');
      wrap.appendChild(parts[k]);
      box.appendChild(wrap);
    });
    document.body.appendChild(box);
    var charts = new ZV.charts.Charts(parts, { onZoom: function () {}, onReset: function () {} }, HEIGHTS);
    charts.resizeObserver.disconnect(); // the size is the paper's
    drawn.push(charts);
    charts.render(model);
    var out = [];
    CHARTS.forEach(function (k) {
      if (charts.plots[k]) out.push({ name: k, node: parts[k] });
    });
    box.remove();
    return out;
  }

  // One page. p: { title, name, color, rangeText, model | null, balance | null, seasonText,
  //   events: [] (in the range), notLoaded, note (a sentence above it, or null) }; ctx as for
  //   balanceView; the charts drawn go into `drawn`.
  function page(p, ctx, drawn) {
    var T = ctx.i18n.texts;
    var sec = el('section', 'zv-report-page');
    if (p.note) sec.appendChild(el('p', 'zv-report-note', p.note));
    var head = el('header', 'zv-report-head');
    var h = el('h1', null, ' ' + p.name);
    // The hive's colour as a coloured character: text colour prints even where the browser
    // leaves backgrounds out, and `important` keeps it over Bootstrap's print style (all black).
    var dot = el('span', 'zv-dot', '●');
    dot.setAttribute('aria-hidden', 'true');
    dot.style.setProperty('color', p.color, 'important');
    h.insertBefore(dot, h.firstChild);
    head.appendChild(h);
    head.appendChild(el('div', 'zv-report-sub', p.title + ' · ' + T.range + ': ' + p.rangeText));
    sec.appendChild(head);

    if (p.model) {
      drawCharts(p.model, drawn).forEach(function (c) {
        var fig = el('figure', 'zv-report-chart');
        var caption = {
          weight: T.weight + ' [' + p.model.weightUnit + ']',
          change: T.dailyChange + ' [' + p.model.weightUnit + '] (' + T.excluded + ')',
          climate: T.temperature + ' [' + p.model.tempUnit + '], ' + T.humidity + ' [%]'
        }[c.name];
        fig.appendChild(el('figcaption', null, caption));
        fig.appendChild(c.node);
        sec.appendChild(fig);
      });
    } else {
      sec.appendChild(el('p', 'zv-hint', p.notLoaded ? T.reportNotLoaded : T.noData));
    }

    sec.appendChild(el('h2', null, T.balance + ' ' + p.seasonText));
    if (p.balance && p.balance.days) sec.appendChild(ZV.balanceView.figures(p.balance, ctx));
    else sec.appendChild(el('p', 'zv-hint', p.balance ? T.noSeasonData : T.reportNotLoaded));

    sec.appendChild(el('h2', null, T.reportEvents));
    if (p.events.length) {
      var shown = p.events.slice(-MAX_EVENTS);
      sec.appendChild(ZV.tables.events(shown, ctx.i18n));
      if (p.events.length > shown.length) sec.appendChild(el('p', 'zv-hint', ctx.i18n.t('reportMoreEvents', { n: p.events.length - shown.length })));
    } else {
      sec.appendChild(el('p', 'zv-hint', T.reportNoEvents));
    }
    return sec;
  }

  ZV.report = { WIDTH: WIDTH, MAX_EVENTS: MAX_EVENTS, page: page };
})(self);
