// A worker that loads one hive's history off the page's thread, for the hives loaded in the
// background: the request, JSON.parse, the reading into columns and the analysis. The page gets
// the columns and the analysis (their arrays handed over, not copied) and only computes the
// season balances itself, which take a millisecond.
//   message in:  { job, url, offset (grams), opts (analysis options) }
//   message out: { job, raw, h, an, timing } or { job, error: { kind, message, status } }
'use strict';
importScripts('api.js', 'record.js', 'analysis.js');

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

self.onmessage = function (ev) {
  var q = ev.data,
    ZV = self.ZV;
  ZV.api
    .getJson(q.url)
    .then(function (r) {
      var t0 = performance.now();
      var raw = ZV.record.parseHistory(r.value);
      var h = ZV.analysis.withOffset(raw, q.offset);
      var t1 = performance.now();
      var an = ZV.analysis.analyse(h, q.opts);
      delete an.options.calendar; // functions do not cross to the page; it sets its own again
      var out = { job: q.job, raw: raw, h: h, an: an, timing: { fetchMs: r.fetchMs, parseMs: r.parseMs, readMs: t1 - t0, analyseMs: performance.now() - t1 } };
      self.postMessage(out, buffers(out, [], 0));
    })
    .catch(function (err) {
      self.postMessage({ job: q.job, error: { kind: err.kind, message: String(err.message), status: err.status } });
    });
};
