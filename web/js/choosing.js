// Choosing a hive: its charts drawn once its history is there (the first analysis covering the
// range to be shown), the compared hives loaded, and the other hives' figures loaded in the
// background one at a time.
(function (root) {
  'use strict';
  var ZV = (root.ZV = root.ZV || {});

  // page: { $, i18n, state (hives, selected, compare, preset, base), settings, cache, messages,
  //   list, ranges, view, balances, hiveById, hiveName, render() }; opts.prefetch: the other
  //   hives are loaded in the background
  function create(page, opts) {
    var $ = page.$,
      state = page.state,
      msgs = page.messages;
    var prefetching = false;

    // fromList: chosen by the user. When the charts are not in the window (on a narrow one they
    // are below the list), they are brought into view so that the choice shows.
    function select(id, fromList) {
      var started = performance.now();
      state.selected = id;
      // The range to be shown first, so that the first analysis can cover just that much.
      var first = function () {
        return { preset: state.preset, base: state.base };
      };
      // The request leaves first: the rest of the choice is done while the history is on its way.
      // Whatever the answer holds, the drawing ends with the spinner stopped and the other hives
      // still loaded: a failure of the request or of the drawing is said in the messages.
      var loaded = page.cache.load(id, first);
      if (fromList) {
        var card = $('chart-card').getBoundingClientRect();
        if (card.top < 0 || card.top > root.innerHeight * 0.5) $('chart-card').scrollIntoView({ block: 'start' });
      }
      page.settings.set('hive', id);
      page.list.markAll();
      var hive = page.hiveById(id);
      $('hive-title').textContent = page.hiveName(hive);
      $('hive-title').title = page.hiveName(hive);
      $('hive-title-swatch').style.background = hive.color;
      $('choose-hint').style.display = 'none';
      msgs.busy(true);
      msgs.clear('history');
      // The charts are made while the history is on its way, once the choice is on the screen.
      ZV.soon.afterFrame(page.view.prepare);
      return loaded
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
                analyseMs: e.timing.analyseMs,
                firstMs: e.timing.firstMs,
                startedAt: e.timing.startedAt,
                sentAt: e.timing.sentAt
              }
            })
          );
          // The other hives wait for this one's whole history to be analysed (the cache's
          // onBalances), so that their loading does not share the processor with that analysis
          // in the frames after the first drawing.
          if (e.an.covered === -Infinity) prefetch();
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
      if (!opts.prefetch || prefetching) return;
      var c = page.cache;
      var next = state.hives.filter(function (h) {
        return !c.entry(h.id) && !c.loading(h.id) && !c.failure(h.id);
      })[0];
      if (!next) return;
      prefetching = true;
      var goOn = function () {
        prefetching = false;
        setTimeout(prefetch, 50);
      };
      c.load(next.id, null, true).then(goOn, goOn);
    }

    return { select: select, toggleCompare: toggleCompare, prefetch: prefetch };
  }

  ZV.choosing = { create: create };
})(self);
