// The two data requests of the page and what their failures mean. A failure is thrown as an
// object { kind: 'server' | 'http' | 'net' | 'json', message, status }.
(function (root) {
  'use strict';

  var SERVER_ERROR_PREFIX = 'Exception during processing the request: ';

  function failure(kind, message, status) {
    var e = new Error(message);
    e.kind = kind;
    e.status = status;
    return e;
  }

  // Fetches a data answer and parses its JSON. Returns { value, fetchMs, parseMs, bytes }.
  function getJson(url) {
    var started = performance.now();
    return fetch(url, { cache: 'no-store' }).then(function (response) {
      return response.text().then(function (text) {
        if (response.status === 555 || text.indexOf(SERVER_ERROR_PREFIX) === 0 && response.status !== 200) {
          var msg = text.indexOf(SERVER_ERROR_PREFIX) === 0 ? text.slice(SERVER_ERROR_PREFIX.length) : text;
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
    }, function (err) {
      throw failure('net', err && err.message || 'network');
    });
  }

  root.ZV = root.ZV || {};
  root.ZV.api = {
    SERVER_ERROR_PREFIX: SERVER_ERROR_PREFIX,
    getJson: getJson,
    hives: function () { return getJson('index.php?r=dbget/hives'); },
    history: function (id) { return getJson('index.php?r=dbget/history&hiveid=' + encodeURIComponent(id)); }
  };
})(self);
