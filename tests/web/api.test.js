// History answers relayed by another thread (api.js's relayed, and relay in a worker of
// fetcher.js) against the same answers read on the asking thread (getHistory): the same columns,
// the same failures, the record's reloading said on the asking side, and a request made on the
// asking thread when the relaying worker cannot serve it. The two threads are two instances of
// api.js joined by a stand-in Worker that clones and hands over messages as a browser does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const R = require('../../web/js/record.js');
const S = require('../../web/js/historystream.js');

const API_SOURCE = fs.readFileSync(path.join(__dirname, '../../web/js/api.js'), 'utf8');
// A thread's own api.js: the page's scripts take their global object as `self`.
function apiOn(root) {
  root.ZV = root.ZV || { historyStream: S };
  new Function('self', API_SOURCE)(root);
  return root.ZV.api;
}

// The server: url -> a list of answers, one per request ({ status, headers, chunks, fail: what
// goes wrong after the chunks: 'lost', the connection; 'stall', nothing more comes). Each
// request takes the next (the last stays); the body's chunks come one per read, each its own
// bytes (a relayed chunk's buffer is handed over).
let answers = {};
let cancelled = [];
global.fetch = function (url) {
  const list = answers[url] || [];
  const a = list.length > 1 ? list.shift() : list[0];
  if (!a) return Promise.reject(new TypeError('Failed to fetch'));
  let i = 0;
  const chunks = a.chunks.map((c) => (typeof c === 'string' ? new TextEncoder().encode(c) : c.slice()));
  const body = new ReadableStream({
    pull(controller) {
      if (i < chunks.length) controller.enqueue(chunks[i++]);
      else if (a.fail === 'lost') controller.error(new TypeError('network error'));
      else if (a.fail === 'stall') return new Promise(() => {});
      else controller.close();
    },
    cancel() {
      cancelled.push(url);
    }
  });
  const size = chunks.reduce((s, c) => s + c.length, 0);
  return Promise.resolve(new Response(body, { status: a.status || 200, headers: { 'Content-Length': String(size), ...(a.headers || {}) } }));
};

// A stand-in for a worker of fetcher.js: its own api.js, messages cloned with their buffers
// handed over, each delivered in a task of its own. broken: 'start' (the constructor throws),
// or a function (m) -> true for a message on which the worker fails instead of answering.
let broken = null;
global.Worker = class {
  constructor(script) {
    assert.equal(script, 'fetcher.js');
    if (broken === 'start') throw new Error('no workers here');
    this.failOn = broken;
    this.inside = { ZV: { historyStream: S } };
    const api = apiOn(this.inside);
    const post = (m, transfer) => {
      const copy = structuredClone(m, { transfer: transfer || [] });
      setImmediate(() => {
        if (this.failOn && this.failOn(copy)) {
          this.failOn = null;
          this.dead = true;
          this.onerror(new Event('error'));
        }
        if (!this.dead) this.onmessage({ data: copy });
      });
    };
    api.noticesTo(post);
    this.post = post;
  }
  postMessage(m) {
    const copy = structuredClone(m);
    setImmediate(() => this.inside.ZV.api.relay(copy, this.post));
  }
};

const T0 = 1685577600;
function historyText(rows) {
  const d = [];
  for (let i = 0; i < rows; i++) d.push(T0 + i * 600, 40000 + (i % 89), i % 40 === 3 ? 99999 : 1150 + (i % 17), 600 + (i % 11));
  return JSON.stringify({ hive: 3, d: d, c: [T0 + '|inspection|spring'] }, null, 1);
}
// The text cut into chunks of `size` bytes.
function chunked(text, size) {
  const b = new TextEncoder().encode(text);
  const out = [];
  for (let i = 0; i < b.length; i += size) out.push(b.slice(i, i + size));
  return out;
}
// What a reading gave, as it can be compared: the columns read, or the failure.
function outcome(p) {
  return p.then(
    (r) => {
      const h = R.parseHistory(r.value);
      assert.equal(typeof r.fetchMs, 'number');
      assert.ok(r.startedAt > 1e12, 'startedAt: milliseconds since the epoch');
      return { hive: h.hive, c: h.c, n: h.n, t: Array.from(h.t), w: Array.from(h.w), temp: Array.from(h.temp), hum: Array.from(h.hum), bytes: r.bytes };
    },
    (err) => ({ kind: err.kind, message: err.message, status: err.status })
  );
}
function fresh() {
  answers = {};
  cancelled = [];
  broken = null;
}

test('a relayed answer is read as the asking thread reads it itself, in chunks of every size', async () => {
  fresh();
  const here = apiOn({});
  const text = historyText(700);
  for (const size of [1, 7, 4096, text.length]) {
    answers['/h'] = [{ chunks: chunked(text, size) }];
    const got = await outcome(here.relayed('fetcher.js')('/h'));
    assert.deepEqual(got, await outcome(here.getHistory('/h')), `chunks of ${size} bytes`);
    assert.equal(got.n, 700);
  }
});

test('failures are the same relayed as read here, and a body that is no JSON is stopped at its source', async () => {
  const text = historyText(50);
  const cases = [
    { what: 'no JSON in the middle', answer: { chunks: [text.slice(0, 200), '}}'], fail: 'stall' }, kind: 'json', stops: true },
    { what: 'the answer ends early', answer: { chunks: [text.slice(0, 300)] }, kind: 'json' },
    { what: 'an HTTP error', answer: { status: 500, chunks: ['disk gone'] }, kind: 'http', message: 'disk gone', status: 500 },
    {
      what: "the program's error",
      answer: { status: 555, chunks: ['Exception during processing the request: read error at byte 12'] },
      kind: 'server',
      message: 'read error at byte 12',
      status: 555
    },
    { what: 'the connection lost while the body comes', answer: { chunks: [text.slice(0, 100)], fail: 'lost' }, kind: 'net' },
    { what: 'no connection', answer: null, kind: 'net' }
  ];
  for (const c of cases) {
    fresh();
    const here = apiOn({});
    answers['/h'] = c.answer ? [c.answer] : [];
    const direct = await outcome(here.getHistory('/h'));
    const relayed = await outcome(here.relayed('fetcher.js')('/h'));
    assert.deepEqual(relayed, direct, c.what);
    assert.equal(relayed.kind, c.kind, c.what);
    if (c.message) assert.equal(relayed.message, c.message, c.what);
    if (c.status) assert.equal(relayed.status, c.status, c.what);
    // The rest of a body that is no JSON is not waited for, here nor on the relaying side.
    await new Promise((r) => setTimeout(r, 20));
    assert.deepEqual(cancelled, c.stops ? ['/h', '/h'] : [], c.what + ': bodies cancelled');
  }
});

test('a record being loaded again is said on the asking thread, and its answer read once it is there', async () => {
  fresh();
  const here = apiOn({});
  const said = [];
  here.onReloading = (message) => said.push('reloading: ' + message);
  here.onReloaded = () => said.push('reloaded');
  const text = historyText(20);
  answers['/h'] = [{ status: 555, headers: { 'Retry-After': '1' }, chunks: ['The record is being loaded again'] }, { chunks: chunked(text, 64) }];
  const got = await outcome(here.relayed('fetcher.js')('/h'));
  assert.equal(got.n, 20);
  await new Promise((r) => setTimeout(r, 20)); // the last notice may follow the answer
  assert.deepEqual(said, ['reloading: The record is being loaded again', 'reloaded']);
});

test('where the relaying worker cannot serve, the asking thread asks itself', async () => {
  fresh();
  const text = historyText(30);
  const here = apiOn({});
  answers['/h'] = [{ chunks: chunked(text, 100) }];
  const expected = await outcome(here.getHistory('/h'));

  broken = 'start';
  assert.equal(here.relayed('fetcher.js'), null, 'no worker: the caller reads on its own');

  // Failing before the answer began: asked again here, and from then on here.
  broken = (m) => m.length !== undefined;
  const relayed = here.relayed('fetcher.js');
  assert.deepEqual(await outcome(relayed('/h')), expected);
  assert.deepEqual(await outcome(relayed('/h')), expected);

  // Failing with half of the answer read: a lost connection, not half of the rows.
  broken = (m) => m.chunk !== undefined && m.chunk.length > 0;
  const failing = here.relayed('fetcher.js');
  const lost = await outcome(failing('/h'));
  assert.equal(lost.kind, 'net');
});
