// The two data requests of the page and what their failures mean. A failure is thrown as an
// object { kind: 'server' | 'http' | 'net' | 'json', message, status }.
//
// While the program loads a record that changed on disk it answers 555 with Retry-After: such a
// request is asked again after that many seconds, for up to RELOAD_WAIT_MS, and the page is told
// through onReloading(message) and, once an answer came after waiting, onReloaded().
(function (root) {
  'use strict';

  var SERVER_ERROR_PREFIX = 'Exception during processing the request: ';
  var RELOAD_WAIT_MS = 120000;

  function failure(kind, message, status) {
    var e = new Error(message);
    e.kind = kind;
    e.status = status;
    return e;
  }

  function later(ms) {
    return new Promise(function (resolve) {
      setTimeout(resolve, ms);
    });
  }

  // Fetches a data answer and parses its JSON. Returns { value, fetchMs, parseMs, bytes }.
  // waitedMs: how long this request has waited for a record being loaded again.
  function getJson(url, waitedMs) {
    var started = performance.now();
    return fetch(url, { cache: 'no-store' }).then(
      function (response) {
        return response.text().then(function (text) {
          if (response.status === 555 || (text.indexOf(SERVER_ERROR_PREFIX) === 0 && response.status !== 200)) {
            var msg = text.indexOf(SERVER_ERROR_PREFIX) === 0 ? text.slice(SERVER_ERROR_PREFIX.length) : text;
            var retry = Number(response.headers.get('Retry-After'));
            var waited = (waitedMs || 0) + Math.max(retry, 1) * 1000;
            if (response.status === 555 && retry > 0 && waited <= RELOAD_WAIT_MS) {
              if (api.onReloading) api.onReloading(msg.trim());
              return later(waited - (waitedMs || 0))
                .then(function () {
                  return getJson(url, waited);
                })
                .then(function (r) {
                  if (!waitedMs && api.onReloaded) api.onReloaded();
                  return r;
                });
            }
            throw failure('server', msg.trim() || String(response.status), response.status);
          }
          if (response.status !== 200) throw failure('http', text, response.status);
          var fetched = performance.now();
          var value;
          try {
            value = JSON.parse(text);
          } catch (err) {
            throw failure('json', err.message, response.status);
          }
          return { value: value, fetchMs: fetched - started, parseMs: performance.now() - fetched, bytes: text.length };
        });
      },
      function (err) {
        throw failure('net', (err && err.message) || 'network');
      }
    );
  }

  function historyUrl(id) {
    return 'index.php?r=dbget/history&hiveid=' + encodeURIComponent(id);
  }

  var api = {
    SERVER_ERROR_PREFIX: SERVER_ERROR_PREFIX,
    getJson: function (url) {
      return getJson(url);
    },
    hives: function () {
      return getJson('index.php?r=dbget/hives');
    },
    historyUrl: historyUrl,
    history: function (id) {
      return getJson(historyUrl(id));
    },
    onReloading: null,
    onReloaded: null
  };
  root.ZV = root.ZV || {};
  root.ZV.api = api;
})(self);
