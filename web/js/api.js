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

  // The reading of a history answer's body into columns as its chunks come (historystream.js).
  // chunk(bytes) for each chunk; end(fetchMs, startedAt) once the last has come, which gives
  // { value (what parseHistory takes, "d" read into columns already), fetchMs, parseMs, bytes,
  // startedAt }: parseMs is the time spent reading, most of it while the rest of the body was on
  // its way; fetchMs ends with the last byte; startedAt is when the request left, in milliseconds
  // since the epoch (a time other threads can compare with theirs). stop(): the body is not wanted
  // any more, its bytes being no JSON.
  function historyReading(length, stop) {
    var stream = root.ZV.historyStream.create(length),
      busy = 0,
      bytes = 0;
    function read(step) {
      try {
        return step();
      } catch (err) {
        stop();
        throw failure('json', err.message, 200);
      }
    }
    return {
      chunk: function (b) {
        var t = performance.now();
        bytes += b.length;
        read(function () {
          stream.push(b);
        });
        busy += performance.now() - t;
      },
      end: function (fetchMs, startedAt) {
        var t = performance.now();
        var value = read(stream.end);
        return { value: value, fetchMs: fetchMs, parseMs: busy + performance.now() - t, bytes: bytes, startedAt: startedAt };
      }
    };
  }
  function contentLength(response) {
    return Number(response.headers.get('Content-Length')) || 0;
  }

  // The chunks of a body, each given to chunk(bytes) as it comes; resolves with the time of its
  // last byte once every chunk has been given.
  function eachChunk(response, chunk) {
    var reader = response.body.getReader();
    function next() {
      return reader.read().then(function (r) {
        if (r.done) return performance.now();
        chunk(r.value);
        return next();
      }, lost);
    }
    return { done: next(), cancel: reader.cancel.bind(reader) };
  }

  // A history answer read on this thread as it arrives.
  function readHistory(response, started) {
    var body = null,
      reading = historyReading(contentLength(response), function () {
        body.cancel();
      });
    body = eachChunk(response, reading.chunk);
    return body.done.then(function (last) {
      return reading.end(last - started, performance.timeOrigin + started);
    });
  }

  // A worker that runs jobs for this thread, started at once; null where none can be started.
  // ask(message, handler) posts the message with a new job number, which it returns; each message
  // of the worker with that number goes to handler(message) until end(job), a failure being
  // given in it as `failure` too (an Error as request throws). When the worker fails, every job
  // not ended is given { lost: true, failure } and the worker is used no more (alive() is false).
  // The worker's notices of a record loaded again ({ reloading: message }, { reloaded: true },
  // sent through noticesTo) go to notices.onReloading and notices.onReloaded where set.
  function jobWorker(script, notices) {
    var worker,
      jobs = {},
      last = 0;
    try {
      worker = new Worker(script);
    } catch (err) {
      return null;
    }
    worker.onmessage = function (ev) {
      var m = ev.data,
        job = jobs[m.job];
      if (m.reloading !== undefined && notices.onReloading) notices.onReloading(m.reloading);
      if (m.reloaded && notices.onReloaded) notices.onReloaded();
      if (!job) return;
      if (m.error) m.failure = failure(m.error.kind, m.error.message, m.error.status);
      job(m);
    };
    worker.onerror = function () {
      worker = null;
      Object.keys(jobs).forEach(function (k) {
        jobs[k]({ lost: true, failure: failure('net', script) });
      });
    };
    return {
      alive: function () {
        return !!worker;
      },
      ask: function (message, handler) {
        var job = ++last;
        jobs[job] = handler;
        worker.postMessage(Object.assign({ job: job }, message));
        return job;
      },
      post: function (message) {
        if (worker) worker.postMessage(message);
      },
      end: function (job) {
        delete jobs[job];
      }
    };
  }
  // The other side, in the worker: a job's failure as it is posted, and the notices of a record
  // loaded again passed on through post(message).
  function failed(job, err) {
    return { job: job, error: { kind: err.kind, message: String(err.message), status: err.status } };
  }
  function noticesTo(post) {
    api.onReloading = function (message) {
      post({ reloading: message });
    };
    api.onReloaded = function () {
      post({ reloaded: true });
    };
  }

  // History answers moved off the connection by another thread (a worker of fetcher.js, which
  // runs relay) and read here chunk by chunk as they come. A body comes through the network only
  // while the thread that takes it from the connection is free: read on the same thread, each
  // chunk's reading holds the rest of the transfer up (a 6.8 MB answer in Chromium: its last byte
  // 54-67 ms after the request, against 32-36 ms relayed).
  // Returns getHistory's like over that worker, or null where none can be started; a request
  // whose worker fails before its answer began is made on this thread instead.
  function relayed(script) {
    var worker = jobWorker(script, api);
    if (!worker) return null;
    return function (url) {
      if (!worker.alive()) return api.getHistory(url);
      return new Promise(function (resolve, reject) {
        var reading = null;
        function finish(settle, value) {
          worker.end(job);
          settle(value);
        }
        var job = worker.ask({ url: url }, function (m) {
          try {
            if (m.length !== undefined) {
              reading = historyReading(m.length, function () {
                worker.post({ cancel: job });
              });
            } else if (m.chunk) reading.chunk(m.chunk);
            else if (m.done) finish(resolve, reading.end(m.done.fetchMs, m.done.startedAt));
            else if (m.lost) finish(resolve, reading ? Promise.reject(m.failure) : api.getHistory(url));
            else if (m.failure) finish(reject, m.failure);
          } catch (err) {
            finish(reject, err);
          }
        });
      });
    };
  }

  // The other side of relayed, in its worker: answers each message of it, through
  // post(message, transfer) to the thread that asked.
  var relaying = {}; // job -> the cancel of its body
  function relay(q, post) {
    if (q.cancel) {
      if (relaying[q.cancel]) relaying[q.cancel]();
      delete relaying[q.cancel];
      return;
    }
    request(q.url, function (response, started) {
      post({ job: q.job, length: contentLength(response) });
      var body = eachChunk(response, function (b) {
        post({ job: q.job, chunk: b }, [b.buffer]);
      });
      relaying[q.job] = body.cancel;
      return body.done.then(function (last) {
        post({ job: q.job, done: { fetchMs: last - started, startedAt: performance.timeOrigin + started } });
      });
    })
      .catch(function (err) {
        post(failed(q.job, err));
      })
      .then(function () {
        delete relaying[q.job];
      });
  }

  function historyUrl(id) {
    return 'index.php?r=dbget/history&hiveid=' + encodeURIComponent(id);
  }

  var api = {
    SERVER_ERROR_PREFIX: SERVER_ERROR_PREFIX,
    getHistory: function (url) {
      return request(url, readHistory);
    },
    hives: function () {
      return request('index.php?r=dbget/hives', readJson);
    },
    historyUrl: historyUrl,
    history: function (id) {
      return request(historyUrl(id), readHistory);
    },
    jobWorker: jobWorker,
    failed: failed,
    noticesTo: noticesTo,
    relayed: relayed,
    relay: relay,
    onReloading: null,
    onReloaded: null
  };
  root.ZV = root.ZV || {};
  root.ZV.api = api;
})(self);
