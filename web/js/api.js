// The two data requests of the page and what their failures mean. A failure is thrown as an
// object { kind: 'server' | 'http' | 'net' | 'json', message, status }. A history answer is read
// as it arrives (historystream.js, loaded before the first request).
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

  // Asks for a data answer. A 200 is read by read(response, started) -> Promise of { value,
  // fetchMs, parseMs, bytes }; any other status is read as text and said as a failure, or asked
  // again while the record is being loaded again. waitedMs: how long this request has waited for
  // a record being loaded again.
  function request(url, read, waitedMs) {
    var started = performance.now();
    return fetch(url, { cache: 'no-store' }).then(
      function (response) {
        if (response.status === 200) return read(response, started);
        return response.text().then(function (text) {
          if (response.status === 555 || text.indexOf(SERVER_ERROR_PREFIX) === 0) {
            var msg = text.indexOf(SERVER_ERROR_PREFIX) === 0 ? text.slice(SERVER_ERROR_PREFIX.length) : text;
            var retry = Number(response.headers.get('Retry-After'));
            var waited = (waitedMs || 0) + Math.max(retry, 1) * 1000;
            if (response.status === 555 && retry > 0 && waited <= RELOAD_WAIT_MS) {
              if (api.onReloading) api.onReloading(msg.trim());
              return later(waited - (waitedMs || 0))
                .then(function () {
                  return request(url, read, waited);
                })
                .then(function (r) {
                  if (!waitedMs && api.onReloaded) api.onReloaded();
                  return r;
                });
            }
            throw failure('server', msg.trim() || String(response.status), response.status);
          }
          throw failure('http', text, response.status);
        }, lost);
      },
      function (err) {
        throw failure('net', (err && err.message) || 'network');
      }
    );
  }
  // The connection lost while the body came.
  function lost(err) {
    throw failure('net', (err && err.message) || 'network');
  }

  // The body as text, then JSON.parse.
  function readJson(response, started) {
    return response.text().then(function (text) {
      var fetched = performance.now();
      var value;
      try {
        value = JSON.parse(text);
      } catch (err) {
        throw failure('json', err.message, response.status);
      }
      return { value: value, fetchMs: fetched - started, parseMs: performance.now() - fetched, bytes: text.length };
    }, lost);
  }

  // A history answer read from its bytes as they arrive (historystream.js): its value is what
  // parseHistory takes, "d" read into columns already. parseMs: the time spent reading, most of
  // it while the rest of the body was on its way; fetchMs ends with the last byte.
  // onChunk(reader): called after each chunk read (reader: historystream.js's), when given.
  // startedAt: when the request left, in milliseconds since the epoch (a time other threads can
  // compare with theirs).
  function readHistory(response, started, onChunk) {
    var reader = response.body.getReader(),
      stream = root.ZV.historyStream.create(Number(response.headers.get('Content-Length')) || 0),
      busy = 0,
      bytes = 0;
    function read(step) {
      try {
        return step();
      } catch (err) {
        reader.cancel();
        throw failure('json', err.message, response.status);
      }
    }
    function next() {
      return reader.read().then(function (r) {
        var t = performance.now();
        if (r.done) {
          var value = read(stream.end);
          return { value: value, fetchMs: t - started, parseMs: busy + performance.now() - t, bytes: bytes, startedAt: performance.timeOrigin + started };
        }
        bytes += r.value.length;
        read(function () {
          stream.push(r.value);
        });
        if (onChunk) onChunk(stream);
        busy += performance.now() - t;
        return next();
      }, lost);
    }
    return next();
  }

  function historyUrl(id) {
    return 'index.php?r=dbget/history&hiveid=' + encodeURIComponent(id);
  }

  var api = {
    SERVER_ERROR_PREFIX: SERVER_ERROR_PREFIX,
    // onChunk: see readHistory.
    getHistory: function (url, onChunk) {
      return request(url, function (response, started) {
        return readHistory(response, started, onChunk);
      });
    },
    hives: function () {
      return request('index.php?r=dbget/hives', readJson);
    },
    historyUrl: historyUrl,
    history: function (id) {
      return request(historyUrl(id), readHistory);
    },
    onReloading: null,
    onReloaded: null
  };
  root.ZV = root.ZV || {};
  root.ZV.api = api;
})(self);
