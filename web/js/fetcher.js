// A worker that only takes history answers off the connection for a worker of loader.js and
// hands their chunks over as they come (api.js's relay and relayed): being free for the network
// the whole time, it lets the transfer run at its own pace while the loader reads the chunks.
//   message in:  { job, url } or { cancel: job }
//   message out: { job, length } (the answer began), { job, chunk } (its buffer handed over),
//                { job, done: { fetchMs, startedAt } } or { job, error: { kind, message, status } };
//                { reloading: message } and { reloaded: true } while the record is loaded again
'use strict';
importScripts('api.js');

self.ZV.api.noticesTo(function (message) {
  self.postMessage(message);
});
self.onmessage = function (ev) {
  self.ZV.api.relay(ev.data, function (message, transfer) {
    self.postMessage(message, transfer || []);
  });
};
