// A worker that loads hives' histories off the page's thread: the request (made by a worker of
// its own, fetcher.js, which hands the body over as it arrives), the reading of the body into
// columns (historystream.js), the analysis, the season balances and the facts of what needs
// attention. The page gets them with their arrays handed over, not copied,
// and has nothing left to compute for the hive.
//   message in:  { job, url, offset (grams), opts (analysis options), attention (its options),
//                first, choice (of the range shown first: ranges.js firstFrom) };
//                { go: job, columns: { t, w, temp, hum } }: the whole history of a job with first
//                analysed now, from these columns (a copy of those the page was given)
//   message out: { job, raw, h, an, figures, timing }; with first, { job, raw, first, timing }
//                as soon as the columns are read (for the page to draw at once; first: the
//                analysis of the range of choice, when it is not the whole history), then,
//                once the page says go, { job, an, figures, timing }; figures: { balances, attention };
//                or { job, error: { kind, message, status } }.
//                { reloading: message } and { reloaded: true } while the record is loaded again
//                (api.js asks again meanwhile, the page says so)
'use strict';
importScripts('api.js', 'record.js', 'historystream.js', 'analysis.js', 'balance.js', 'attention.js', 'ranges.js');

// The buffers of the typed arrays in a result, to be handed over with it.
function buffers(value, found, depth) {
  if (!value || typeof value !== 'object' || depth > 3) return found;
  if (ArrayBuffer.isView(value)) {
    if (found.indexOf(value.buffer) < 0) found.push(value.buffer);
    return found;
  }
  for (var k in value) buffers(value[k], found, depth + 1);
  return found;
}
function send(message) {
  self.postMessage(message, buffers(message, [], 0));
}

// The reading's code made ready while the worker waits for its first answer: a small answer of
// the records' shape read, so that the first real one is read by compiled code from its first
// megabyte on (in a fresh worker that halves the reading of a 6.8 MB answer). Its rows have what
// real ones have: now and then a field not measured, and an event. Code compiled for rows
// without them is thrown away at the first real row that has them (in Node, the first 6.8 MB
// answer after the warm-up: 45 ms of processor time with every field measured, 30 ms with
// these). It is read four times in chunks of 2 KB, as a body comes in many chunks: the reading
// of whole rows is then compiled as a function called once a chunk, not only for the loop it
// was in (in Chromium, the first real answer read in 13-18 ms after it, 15-20 ms and now and
// then 50 ms after one reading in one chunk). The analysis of the last 30 days, which comes
// between the last byte and the drawing of a hive to be shown, is made ready the same way, four
// times over its 32 days of rows: after one, the first real one took about 5 ms in the page
// benchmark, after four 2-3 ms.
(function warmUp() {
  var d = [],
    none = self.ZV.record.NOT_MEASURED,
    CHUNK = 2048;
  for (var i = 0; i < 8000; i++) {
    var missing = i % 50; // 1, 2, 3: the weight, the temperature, the humidity not measured
    d.push(1600000000 + i * 600, missing === 1 ? none : 40000 + (i % 97), missing === 2 ? none : 1100 + (i % 13), missing === 3 ? none : 500 + (i % 7));
  }
  var bytes = new TextEncoder().encode(JSON.stringify({ hive: 0, d: d, c: ['1600000000|inspection|'] }));
  var h;
  for (var r = 0; r < 4; r++) {
    var reader = self.ZV.historyStream.create(bytes.length);
    for (var at = 0; at < bytes.length; at += CHUNK) reader.push(bytes.subarray(at, at + CHUNK));
    h = self.ZV.record.parseHistory(reader.end());
  }
  for (var k = 0; k < 4; k++) self.ZV.analysis.analyseTail(h, {}, h.t[h.n - 1] - 30 * 86400);
})();

self.ZV.api.noticesTo(function (message) {
  self.postMessage(message);
});
// The requests, through a worker that takes the answers off the connection; this one's where
// no worker can be started here.
var getHistory = self.ZV.api.relayed('fetcher.js') || self.ZV.api.getHistory;

// The analyses of the whole history of hives to be shown, each waiting for the page to say that
// it has drawn the hive's range shown first (job -> start): made meanwhile, they would share the
// processor with that first drawing's frame.
var waiting = {};

self.onmessage = function (ev) {
  var q = ev.data,
    ZV = self.ZV;
  if (q.go) {
    var start = waiting[q.go];
    delete waiting[q.go];
    if (start) start(q.columns);
    return;
  }
  var failed = function (err) {
    self.postMessage(ZV.api.failed(q.job, err));
  };
  getHistory(q.url)
    .then(function (r) {
      var t0 = performance.now();
      var raw = ZV.record.parseHistory(r.value);
      // startedAt, sentAt: when the request left and the columns went to the page (milliseconds
      // since the epoch), for the page's account of where a choice's time goes.
      var timing = { fetchMs: r.fetchMs, parseMs: r.parseMs, readMs: performance.now() - t0, startedAt: r.startedAt };
      // The whole history (own: its columns) analysed, with its season balances and facts of
      // what needs attention.
      var whole = function (own) {
        try {
          var t1 = performance.now();
          var h = ZV.analysis.withOffset(own, q.offset);
          var an = ZV.analysis.analyse(h, q.opts);
          var balances = ZV.balance.balances(h, an);
          var figures = { balances: balances, attention: ZV.attention.hiveFacts(h, an, balances, q.attention) };
          delete an.options.calendar; // functions do not cross to the page; it sets its own again
          timing.analyseMs = performance.now() - t1;
          send(q.first ? { job: q.job, an: an, figures: figures, timing: timing } : { job: q.job, raw: raw, h: h, an: an, figures: figures, timing: timing });
        } catch (err) {
          failed(err);
        }
      };
      if (!q.first) return whole(raw);
      // The page draws the range shown first as soon as it has the columns and its analysis.
      var h = ZV.analysis.withOffset(raw, q.offset);
      var from = q.choice && raw.n ? ZV.ranges.firstFrom(q.choice, h) : null;
      var first = from != null ? ZV.analysis.analyseTail(h, q.opts, from) : null;
      if (first && first.covered !== -Infinity) delete first.options.calendar;
      else first = null;
      timing.firstMs = performance.now() - t0 - timing.readMs;
      timing.sentAt = performance.timeOrigin + performance.now();
      // The columns go to the page without a copy; it hands a copy back with its go, once the
      // first drawing is on the screen, for the whole history's analysis here.
      waiting[q.job] = function (columns) {
        if (columns && columns.t && columns.t.length >= raw.n) whole(Object.assign({}, raw, columns));
        else failed(new Error('the columns did not come back')); // the page analyses the hive itself
      };
      send({ job: q.job, raw: raw, first: first, timing: timing });
    })
    .catch(failed);
};
