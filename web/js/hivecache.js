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

  // opts: {
  //   fetch(id) -> Promise of { value (the history answer), fetchMs, parseMs }
  //   background(id, offset, options) -> Promise of { raw, h, an, timing } from another thread,
  //     or null where there is none (then the page's thread does the work)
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
    // the whole history is analysed.
    function setAnalysis(e, an) {
      e.an = an;
      e.summary = an.summary;
      if (an.covered !== -Infinity) return;
      e.balances = B.balances(e.h, an);
      e.attention = T.hiveFacts(e.h, an, e.balances, opts.attention && opts.attention(e.id));
      opts.onBalances();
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

    // On the page's thread. With firstFrom(h) giving a time, the first analysis covers the rows
    // from there on only, and the whole history is analysed right after the first drawing.
    function loadHere(id, firstFrom) {
      return opts.fetch(id).then(function (r) {
        var t0 = performance.now();
        var raw = R.parseHistory(r.value);
        var h = A.withOffset(raw, opts.offset(id));
        var t1 = performance.now();
        var from = firstFrom && h.n ? firstFrom(h) : null;
        var an = from != null ? A.analyseTail(h, opts.options(), from) : A.analyse(h, opts.options());
        var e = {
          id: id,
          raw: raw,
          h: h,
          problems: raw.problems,
          timing: { fetchMs: r.fetchMs, parseMs: r.parseMs, readMs: t1 - t0, analyseMs: performance.now() - t1 }
        };
        setAnalysis(e, an);
        if (an.covered !== -Infinity) {
          opts.later(function () {
            if (data[id] !== e) return;
            complete(e);
            opts.onComplete(id);
          });
        }
        return keepEntry(id, e);
      });
    }
    // On the other thread, with the settings of the moment; changed while it loaded, the hive is
    // analysed again here with the new ones.
    function loadAway(id, job) {
      var options = opts.options(),
        offset = opts.offset(id);
      var p = job(id, offset, options);
      return (
        p &&
        p.then(function (r) {
          var e = { id: id, raw: r.raw, h: r.h, problems: r.raw.problems, timing: r.timing };
          if (JSON.stringify(options) === JSON.stringify(opts.options()) && offset === opts.offset(id)) {
            r.an.options = A.options(options); // with its calendar, which does not cross threads
            setAnalysis(e, r.an);
          } else {
            e.h = A.withOffset(e.raw, opts.offset(id));
            setAnalysis(e, A.analyse(e.h, opts.options()));
          }
          return keepEntry(id, e);
        })
      );
    }

    // One hive's entry with its rows: kept, being loaded (the same promise for every caller) or
    // loaded now. background: for the figures in the list, on the other thread when there is one.
    // A failure is remembered (failure(id)) but not kept as an answer: the next load asks again.
    function load(id, firstFrom, background) {
      var entry = data[id];
      touch(id);
      if (entry && entry.h) return Promise.resolve(entry);
      if (loading[id]) return loading[id];
      var p = (background && opts.background && loadAway(id, opts.background)) || loadHere(id, firstFrom);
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

  // The `background` of create over the worker of loader.js, started on first use: null from
  // then on where workers cannot be had. url(id): the history's address.
  function workerLoader(script, url) {
    var worker,
      jobs = {},
      last = 0;
    return function (id, offset, options) {
      if (worker === undefined) {
        try {
          worker = new Worker(script);
          worker.onmessage = function (ev) {
            var job = jobs[ev.data.job];
            delete jobs[ev.data.job];
            if (job) job(ev.data);
          };
        } catch (err) {
          worker = null;
        }
      }
      if (!worker) return null;
      return new Promise(function (resolve, reject) {
        var job = ++last;
        jobs[job] = function (r) {
          if (!r.error) return resolve(r);
          var err = new Error(r.error.message);
          err.kind = r.error.kind;
          err.status = r.error.status;
          reject(err);
        };
        worker.postMessage({ job: job, url: url(id), offset: offset, opts: options });
      });
    };
  }

  return { create: create, workerLoader: workerLoader };
});
