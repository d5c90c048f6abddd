// The hives' histories in the page's memory: fetched, read and analysed once, kept for the few
// hives last used, and shrunk to their figures for the others. No DOM: what the page shows of a
// change it learns through the callbacks.
//
// An entry: { id, raw, h, an, summary, problems, balances, attention, timing }; an evicted one
// keeps only { id, summary, problems, balances, attention, days } (days: the natural level by day, for the
// gain of every hive over a chosen flow; attention: the hive's facts for the list of what needs
// attention, attention.js) and is fetched again when it is needed whole.
(function (root, factory) {
  var ZV = root.ZV || {};
  var api =
    typeof module === 'object' && module.exports
      ? factory(require('./analysis.js'), require('./record.js'), require('./balance.js'), require('./attention.js'))
      : factory(ZV.analysis, ZV.record, ZV.balance, ZV.attention);
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).hiveCache = api;
})(typeof self !== 'undefined' ? self : this, function (A, R, B, T) {
  'use strict';
  var DAY = 86400;

  // opts: {
  //   fetch(id) -> Promise of { value (the history answer, for parseHistory), fetchMs, parseMs }
  //   background(id, offset, options, false, attention) -> Promise of { raw, h, an, figures,
  //     timing } from another thread (figures: { balances, attention }, the hive's season
  //     balances and facts of what needs attention, made there with these attention options), or
  //     null where there is none (then the page's thread does the work)
  //   chosen(id, offset, options, true, attention, choice) -> the same for the hives to be
  //     shown, from a thread of their own: Promise of { raw, first, timing, analysis, go } as
  //     soon as the columns are read, first being the analysis of the rows from two days before
  //     firstFrom(choice, h) on (choice: of the range to be shown first; null: none made),
  //     analysis a Promise of { an, figures, timing } of the whole history, which that thread
  //     makes once go() is called (where there is no go, at once); or null where there is none
  //   firstFrom(choice, h) -> the time the range chosen to be shown first starts at, or null for
  //     all of the history (the same rule as the other thread's)
  //   options() -> the analysis options now; offset(id) -> grams added to the hive's weights now
  //   attention(id) -> the options of what needs attention for the hive now (none: the defaults)
  //   pinned(id) -> true for hives kept whole whatever their use (the chosen and compared ones)
  //   keep: how many hives last used keep their rows
  //   later(fn): runs fn once the first drawing is on the screen
  //   onChange(id): the hive's entry or failure is new; onBalances(): a hive's balances (and its
  //     facts of what needs attention) are new
  //   onComplete(id): the hive's whole history is analysed after a first analysis of its end
  // }
  function create(opts) {
    var data = {}; // id -> entry
    var order = []; // ids used, the most recent last
    var loading = {}; // id -> the promise of its request
    var failed = {}; // id -> the failure of its last request

    function touch(id) {
      var i = order.indexOf(id);
      if (i >= 0) order.splice(i, 1);
      order.push(id);
    }
    function evict() {
      var keep = order.slice(-opts.keep);
      Object.keys(data).forEach(function (id) {
        var old = data[id];
        if (keep.indexOf(id) >= 0 || opts.pinned(id) || !old.h) return;
        var d = old.an.daily;
        data[id] = {
          id: id,
          summary: old.summary,
          problems: old.problems,
          balances: old.balances,
          attention: old.attention,
          days: { n: d.n, start: d.start, end: d.end, natural: d.natural }
        };
      });
    }
    // The analysis of an entry, and its season balances and facts of what needs attention once
    // the whole history is analysed: those made with it on the other thread (figures), or made
    // here.
    function setAnalysis(e, an, figures) {
      e.an = an;
      e.summary = an.summary;
      if (an.covered !== -Infinity) return;
      e.balances = figures ? figures.balances : B.balances(e.h, an);
      e.attention = figures ? figures.attention : T.hiveFacts(e.h, an, e.balances, attentionOptions(e.id));
      opts.onBalances();
    }
    function attentionOptions(id) {
      return opts.attention && opts.attention(id);
    }
    function complete(e) {
      if (e.an.covered !== -Infinity) setAnalysis(e, A.analyse(e.h, opts.options()));
    }
    function keepEntry(id, e) {
      delete failed[id];
      data[id] = e;
      evict();
      opts.onChange(id);
      return e;
    }

    // What the other thread made with the settings of the moment it was asked (asked: { options,
    // offset, attention }) for a hive: its analysis made ready for the page, or null when the
    // settings have changed since; its figures, or null when the limits of what needs attention
    // have.
    function settingsNow(id) {
      return { options: opts.options(), offset: opts.offset(id), attention: attentionOptions(id) };
    }
    function adopt(id, made, asked) {
      var now = settingsNow(id);
      if (JSON.stringify(asked.options) !== JSON.stringify(now.options) || asked.offset !== now.offset) return null;
      made.an.options = A.options(asked.options); // with its calendar, which does not cross threads
      return { an: made.an, figures: made.figures && JSON.stringify(asked.attention) === JSON.stringify(now.attention) ? made.figures : null };
    }
    // A hive's entry for its columns, with the hive's offset of now.
    function newEntry(id, raw, timing) {
      return { id: id, raw: raw, h: A.withOffset(raw, opts.offset(id)), problems: raw.problems, timing: timing };
    }
    // The time the first analysis of an entry starts at: that of the range to be shown first
    // (first(): the choice of it now), or null for the whole.
    function startOf(e, first) {
      return first && e.h.n ? opts.firstFrom(first(), e.h) : null;
    }
    // The first analysis: `made` when given (the other thread's, of the whole or of the range
    // shown first), else made on the page's thread of the rows from `from` on only (the whole
    // history is analysed after the first drawing), or (null) of the whole.
    function firstAnalysis(e, from, made) {
      var t0 = performance.now();
      if (made) setAnalysis(e, made.an, made.figures);
      else setAnalysis(e, from != null ? A.analyseTail(e.h, opts.options(), from) : A.analyse(e.h, opts.options()));
      e.timing.analyseMs = performance.now() - t0;
    }

    // On the page's thread.
    function loadHere(id, first) {
      return opts.fetch(id).then(function (r) {
        var t0 = performance.now();
        var e = newEntry(id, R.parseHistory(r.value), { fetchMs: r.fetchMs, parseMs: r.parseMs });
        e.timing.readMs = performance.now() - t0;
        firstAnalysis(e, startOf(e, first));
        if (e.an.covered !== -Infinity) {
          opts.later(function () {
            if (data[id] !== e) return;
            complete(e);
            opts.onComplete(id);
          });
        }
        return keepEntry(id, e);
      });
    }
    // A hive to be shown, read on the other thread: drawn from its columns as soon as they are
    // here, from the analysis of the range shown first when first is given (the other thread's,
    // made with its columns, unless the settings or the range changed meanwhile); the analysis
    // of the whole history comes from the other thread (made here instead if the settings
    // changed meanwhile, or if it failed there).
    function loadChosen(id, first, job) {
      var asked = settingsNow(id);
      var p = job(id, asked.offset, asked.options, true, asked.attention, first ? first() : null);
      return (
        p &&
        p.then(function (r) {
          var e = newEntry(id, r.raw, r.timing);
          // The other thread's analysis, or null where it cannot serve.
          var whole = r.analysis.then(
            function (w) {
              return adopt(id, w, asked);
            },
            function () {
              return null;
            }
          );
          var from = startOf(e, first);
          // The other thread analyses the whole once told: at once when the hive is drawn from
          // that analysis, else once the first drawing (from the range's) is on the screen.
          if (from == null) {
            if (r.go) r.go();
            return whole.then(function (made) {
              firstAnalysis(e, null, made);
              return keepEntry(id, e);
            });
          }
          var tail = r.first && r.first.covered <= from - DAY && adopt(id, { an: r.first }, asked);
          firstAnalysis(e, from, tail);
          if (r.go) opts.later(r.go);
          whole.then(function (made) {
            if (data[id] !== e || e.an.covered === -Infinity) return;
            if (made) setAnalysis(e, made.an, made.figures);
            else complete(e);
            opts.onComplete(id);
          });
          return keepEntry(id, e);
        })
      );
    }
    // In the background on the other thread, with the settings of the moment; changed while it
    // loaded, the hive is analysed again here with the new ones.
    function loadAway(id, job) {
      var asked = settingsNow(id);
      var p = job(id, asked.offset, asked.options, false, asked.attention);
      return (
        p &&
        p.then(function (r) {
          var e = { id: id, raw: r.raw, h: r.h, problems: r.raw.problems, timing: r.timing };
          var made = adopt(id, r, asked);
          if (made) setAnalysis(e, made.an, made.figures);
          else {
            e.h = A.withOffset(e.raw, opts.offset(id));
            setAnalysis(e, A.analyse(e.h, opts.options()));
          }
          return keepEntry(id, e);
        })
      );
    }

    // One hive's entry with its rows: kept, being loaded (the same promise for every caller) or
    // loaded now. first() -> the choice of the range to be shown first (see firstFrom), for a
    // first analysis of that much; none: the whole is analysed before the entry is given.
    // background: for the figures in the list, on the other thread when there is one.
    // A failure is remembered (failure(id)) but not kept as an answer: the next load asks again.
    function load(id, first, background) {
      var entry = data[id];
      touch(id);
      if (entry && entry.h) return Promise.resolve(entry);
      if (loading[id]) return loading[id];
      var p = (background ? opts.background && loadAway(id, opts.background) : opts.chosen && loadChosen(id, first, opts.chosen)) || loadHere(id, first);
      loading[id] = p;
      p.then(
        function () {
          delete loading[id];
        },
        function (err) {
          delete loading[id];
          failed[id] = err;
          opts.onChange(id);
        }
      );
      return p;
    }

    // New analysis options or offsets: the hives kept whole are analysed again at once; the others
    // are dropped, to be loaded again.
    function reanalyse(ids) {
      (ids || Object.keys(data)).forEach(function (id) {
        var e = data[id];
        if (!e) return;
        if (e.h) {
          e.h = A.withOffset(e.raw, opts.offset(id));
          setAnalysis(e, A.analyse(e.h, opts.options()));
        } else {
          delete data[id];
        }
        opts.onChange(id);
      });
    }

    // New options of what needs attention: the facts of the hives kept whole are found again at
    // once; the others are dropped, to be loaded again.
    function recheck() {
      Object.keys(data).forEach(function (id) {
        var e = data[id];
        if (!e.h) delete data[id];
        else if (e.balances) e.attention = T.hiveFacts(e.h, e.an, e.balances, opts.attention && opts.attention(id));
        opts.onChange(id);
      });
      opts.onBalances();
    }

    return {
      load: load,
      reanalyse: reanalyse,
      recheck: recheck,
      complete: complete,
      entry: function (id) {
        return data[id];
      },
      ids: function () {
        return Object.keys(data);
      },
      loading: function (id) {
        return !!loading[id];
      },
      failure: function (id) {
        return failed[id] || null;
      }
    };
  }

  // The `background` or `chosen` of create over a worker of loader.js (worker: api.js's
  // jobWorker of it, started at once so that the first hive does not wait for it, or null where
  // none can be had): null from then on where there is none or it failed. url(id): the
  // history's address.
  function workerLoader(worker, url) {
    // first: the columns as soon as they are read, { raw, first, timing, analysis: Promise of
    // { an, figures, timing }, go() } (first: the analysis of the range of choice made with them,
    // when one is given; the whole history is analysed once go() is called); else { raw, h, an,
    // figures, timing } at once.
    return function (id, offset, options, first, attention, choice) {
      if (!worker || !worker.alive()) return null;
      return new Promise(function (resolve, reject) {
        var analysed = null;
        var job = worker.ask({ url: url(id), offset: offset, opts: options, attention: attention, first: !!first, choice: choice || null }, function (m) {
          if (m.failure || m.an) worker.end(job);
          if (m.failure) (analysed ? analysed.reject : reject)(m.failure);
          else if (m.an) (analysed ? analysed.resolve : resolve)(m);
          else {
            resolve({
              raw: m.raw,
              first: m.first,
              timing: m.timing,
              analysis: new Promise(function (res, rej) {
                analysed = { resolve: res, reject: rej };
              }),
              // The columns go back as a copy: the page keeps drawing from its own.
              go: function () {
                worker.post({ go: job, columns: { t: m.raw.t, w: m.raw.w, temp: m.raw.temp, hum: m.raw.hum } });
              }
            });
          }
        });
      });
    };
  }

  return { create: create, workerLoader: workerLoader };
});
