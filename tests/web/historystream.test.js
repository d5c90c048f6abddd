// The history answer read from its bytes as they arrive (historystream.js) against the answer
// read whole (JSON.parse of the body's text, then parseHistory): on a table of odd answers, on
// generated records and on mangled copies of them, cut into chunks at every byte boundary for
// the small ones, each must come out the same, or be refused by both.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const R = require('../../web/js/record.js');
const S = require('../../web/js/historystream.js');

const T0 = 1685577600;
const bytes = (s) => (typeof s === 'string' ? new TextEncoder().encode(s) : Uint8Array.from(s));

// The page's reading until now: the body as text (UTF-8, a leading byte-order mark dropped, as
// fetch's text() does), JSON.parse, parseHistory. null when JSON.parse refuses the answer.
function whole(b) {
  let value;
  try {
    value = JSON.parse(new TextDecoder().decode(b));
  } catch (e) {
    return null;
  }
  return R.parseHistory(value);
}
// The answer fed to the stream reader in the chunks given by the cut points.
function streamed(b, cuts) {
  const p = S.create(b.length);
  try {
    let from = 0;
    for (const to of [...cuts, b.length]) {
      p.push(b.subarray(from, to));
      from = to;
    }
    return R.parseHistory(p.end());
  } catch (e) {
    assert.equal(e.kind, 'json', String(e.stack));
    return null;
  }
}
function same(b, cuts, what) {
  const want = whole(b),
    got = streamed(b, cuts);
  if (want === null) assert.equal(got, null, `${what}: refused whole, accepted streamed`);
  else {
    assert.notEqual(got, null, `${what}: accepted whole, refused streamed`);
    // Strict: NaN for NaN, -0 for -0, the columns exactly as long as the rows kept.
    assert.deepStrictEqual(got, want, what);
  }
  return want;
}
// Every cut into two chunks, and one byte at a time.
function ground(b, what) {
  const want = same(b, [], what);
  for (let i = 0; i <= b.length; i++) same(b, [i], `${what}, cut at ${i}`);
  same(
    b,
    Array.from({ length: b.length }, (_, i) => i),
    `${what}, byte by byte`
  );
  return want;
}

// A small deterministic random source.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), 1 | s);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

test('odd answers: read the same as JSON.parse and parseHistory read them, or refused by both', async (t) => {
  const row = (dt, w) => `${T0 + dt},${w},1187,642`;
  // [name, answer, accepted by both]
  const cases = [
    ['as the program writes it', `{\n  "hive": 3,\n  "d": [${row(0, 43512)},${row(600, 43500)}],\n  "c": ["${T0}|inspection|Prohlídka"]\n}`, true],
    ['strings where numbers belong', `{"hive":1,"d":["${T0}","43512","1187","642",${row(600, 1)}],"c":[]}`, true],
    ['fractions, exponents, signs', `{"hive":1,"d":[${T0},1.0,1e3,10E-1,${T0 + 1},1.5,-0,0.0,${T0 + 2},-1,2e0,1E+2],"c":[]}`, true],
    ['zero time, times not rising', `{"hive":1,"d":[0,1,1000,1,${row(600, 2)},${row(600, 3)},${row(0, 4)}]}`, true],
    [
      'beyond 32 bits and beyond 2^53',
      `{"hive":1,"d":[${T0},4294967296,1000,1,${T0 + 1},9007199254740993,1000,1,${T0 + 2},123456789012345678901234,1000,1]}`,
      true
    ],
    [
      'long digit runs and leading zeros in fractions',
      `{"hive":1,"d":[${T0},1234567890123456,0.000001,100000000000000000000,${T0 + 5},0e5,0.5e1,12345678901234567890e-10]}`,
      true
    ],
    ['not measured and out of range', `{"hive":1,"d":[${T0},4294967295,4294967295,4294967295,${T0 + 600},1000001,2001,1001]}`, true],
    ['length not a multiple of four', `{"hive":1,"d":[${row(0, 1)},${T0 + 600},2,3]}`, true],
    ['objects, arrays, words among the rows', `{"hive":1,"d":[[1,2],{"a":[3]},true,false,null,"x",${row(600, 7)},[],{},"",null]}`, true],
    ['no "d"', '{"hive":1,"c":[]}', true],
    ['no "c", no "hive"', `{"d":[${row(0, 1)}]}`, true],
    ['nothing', '{}', true],
    ['"d" no array', '{"hive":1,"d":"not rows","c":["1653991263|inspection|a"]}', true],
    ['"d" null, an object, a number, a word', '{"hive":1,"d":null}', true],
    ['"d" an object', '{"hive":1,"d":{"0":1685577600,"1":1,"2":1000,"3":1}}', true],
    ['"d" a number', '{"d":5}', true],
    ['"d" a word', '{"d":false}', true],
    ['"c" no array', '{"hive":1,"d":[],"c":"x"}', true],
    ['bad events', `{"hive":4,"c":["garbage","${T0}|feeding|Krmení",7,null,["${T0}|a|b"],"12x|note|t","300||empty kind","${T0}|Bad|kind"]}`, true],
    [
      'escaped strings in "c"',
      `{"c":["${T0}|note|a \\"q\\" \\\\ \\/ \\b\\f\\n\\r\\t \\u00e9\\u00C9 \\ud83d\\ude00 \\ud800 lone","${T0 + 1}|x|Včely žijí 🐝"]}`,
      true
    ],
    ['events out of order', `{"c":["${T0 + 9}|b|2","${T0}|a|1","${T0 + 9}|c|3"]}`, true],
    ['the hive as a string, an object', '{"hive":"3","d":[]}', true],
    ['the hive an object', '{"hive":{"id":[3,{"x":null}]},"d":[]}', true],
    ['members twice: the last one counts', `{"d":[${row(0, 1)}],"hive":1,"d":[${row(0, 2)},${row(600, 3)}],"c":["${T0}|a|x"],"hive":2,"c":[]}`, true],
    ['"d" an array, then none', `{"d":[${row(0, 1)}],"d":7}`, true],
    ['"d" none, then an array', `{"d":7,"d":[${row(0, 1)}]}`, true],
    ['keys escaped', `{"\\u0064":[${row(0, 1)}],"h\\u0069ve":9,"\\u0063":["${T0}|a|b"]}`, true],
    ['keys near the members', `{"d ":[${row(0, 1)}]," c":[1],"D":[1,2,3,4],"hive2":1,"":0,"__proto__":{"d":[1]}}`, true],
    ['other members of every kind', `{"x":[{"y":[1,-2.5e-3,"z",true,null]},{}],"y":"\\"d\\":[","d":[${row(0, 1)}],"z":-0.5}`, true],
    ['blanks everywhere', ` \r\n\t{ "hive" :\t1 ,\r\n "d" : [ ${T0} , 1 ,1000, 1\n ,${T0 + 600},2,1000,2 ] , "c" : [ ] } \n\t `, true],
    ['a byte-order mark', [0xef, 0xbb, 0xbf, ...bytes(`{"d":[${row(0, 1)}]}`)], true],
    [
      'raw UTF-8 and bytes that are no UTF-8 in strings',
      [...bytes('{"c":["1685577600|a|'), 0xff, 0xc3, 0x28, 0xe2, 0x82, ...bytes('x"],"y":"'), 0x80, ...bytes('"}')],
      true
    ],
    ['the root an array', `[{"hive":1,"d":[${row(0, 1)}]}]`, true],
    ['the root a number', '-12.5e3', true],
    ['the root a string', '"{}"', true],
    ['the root null', 'null', true],
    ['the root zero', '0', true],
    ['empty', '', false],
    ['blanks alone', ' \n', false],
    ['a byte-order mark alone', [0xef, 0xbb, 0xbf], false],
    ['two byte-order marks', [0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf, ...bytes('{}')], false],
    ['a broken byte-order mark', [0xef, 0xbb, ...bytes('{}')], false],
    ['bytes that are no UTF-8 outside strings', [...bytes('{"d":[1,'), 0xff, ...bytes(']}')], false],
    ['a line separator outside strings', [...bytes('{"d":[]'), 0xe2, 0x80, 0xa8, ...bytes('}')], false],
    ['text after the root', '{"d":[]} x', false],
    ['two roots', '{}{}', false],
    ['a number after the root', '{"d":[]}1', false],
    ['cut short in "d"', `{"hive":1,"d":[${row(0, 1)}`, false],
    ['cut short in a number', `{"hive":1,"d":[${T0}`, false],
    ['cut short in a string', '{"c":["abc', false],
    ['cut short after a key', '{"d"', false],
    ['a trailing comma in an array', `{"d":[${row(0, 1)},]}`, false],
    ['a trailing comma in an object', '{"d":[],}', false],
    ['an empty element', `{"d":[${T0},,1,1]}`, false],
    ['a leading comma', '{"d":[,1]}', false],
    ['a leading zero', `{"d":[${T0},01,1000,1]}`, false],
    ['a leading zero in a root member', '{"hive":007}', false],
    ['a plus sign', `{"d":[${T0},+1,1000,1]}`, false],
    ['a minus alone', '{"d":[-]}', false],
    ['a minus and a blank', '{"d":[- 1]}', false],
    ['a dot without digits after', '{"d":[1.]}', false],
    ['a dot without digits before', '{"d":[.5]}', false],
    ['an exponent without digits', '{"d":[1e]}', false],
    ['an exponent sign without digits', '{"d":[1e+]}', false],
    ['hexadecimal', '{"d":[0x10]}', false],
    ['NaN and Infinity', '{"d":[NaN,Infinity,1,1]}', false],
    ['a word cut short', '{"d":[tru]}', false],
    ['a word too long', '{"d":[nulll]}', false],
    ['a word in capitals', '{"d":[True]}', false],
    ['single quotes', "{'d':[]}", false],
    ['a key without quotes', '{d:[]}', false],
    ['a key that is a number', '{1:[]}', false],
    ['no colon', '{"d"[]}', false],
    ['two colons', '{"d"::[]}', false],
    ['no value', '{"d":}', false],
    ['a control character in a string', '{"c":["a\tb"]}', false],
    ['a line break in a string', '{"c":["a\nb"]}', false],
    ['a bad escape', '{"c":["\\x41"]}', false],
    ['a bad \\u', '{"c":["\\u12G4"]}', false],
    ['a short \\u', '{"c":["\\u12"]}', false],
    ['an escape outside strings', '{"d":\\u005b]}', false],
    ['brackets crossed', '{"d":[}]', false],
    ['a bracket too many', '{"d":[]]}', false],
    ['a brace too many', '{"d":[]}}', false],
    ['an array closed as an object', '[}', false],
    ['a zero byte', [...bytes('{"d":[]'), 0, ...bytes('}')], false],
    ['a zero byte at the end', [...bytes('{"d":[]}'), 0], false]
  ];
  for (const [name, answer, accepted] of cases) {
    await t.test(name, () => {
      const want = ground(bytes(answer), name);
      assert.equal(want !== null, accepted, `${name}: JSON.parse ${want ? 'accepts' : 'refuses'} it`);
    });
  }
});

test('a field that is not a plain number, at each place of a row, amid rows read whole', async (t) => {
  const plain = (i) => [T0 + i * 600, 40000 + i, 1100 + i, 500 + i];
  // Long enough for rows to be read whole before and after the odd one; a digit run longer than
  // the rest of a chunk must end at the chunk's end.
  const odd = ['0', '01', '-5', '1.5', '2e3', '1234567890123456', '9'.repeat(100), '"7"', 'null', '[]', ' 12', '12 '];
  for (const field of odd) {
    await t.test(field.length > 20 ? 'a run of 100 digits' : field, () => {
      for (let at = 0; at < 4; at++) {
        for (const last of [false, true]) {
          const rows = Array.from({ length: 12 }, (_, i) => plain(i));
          const row = last ? rows.length - 1 : 6;
          rows[row][at] = field;
          ground(bytes(`{"hive":1,"d":[${rows.join(',')}]}`), `${field} as field ${at} of row ${row}`);
        }
      }
    });
  }
});

// A record of `rows` readings every 10 minutes as the program answers it, an event a day, with
// odd fields mixed in at `odd` (0..1) of the places and the blanks and layout varied.
function generated(rnd, rows, odd) {
  const oddField = () => {
    const f = [
      () => `"${Math.floor(rnd() * 1e6)}"`,
      () => (rnd() * 1000).toFixed(2),
      () => '-' + Math.floor(rnd() * 10),
      () => '4294967295',
      () => String(Math.floor(rnd() * 1e17)),
      () => 'null',
      () => '[1,{"a":"]"}]',
      () => '1e3',
      () => '0'
    ];
    return f[Math.floor(rnd() * f.length)]();
  };
  const fields = [];
  let t = T0 - Math.floor(rnd() * 1e6);
  for (let i = 0; i < rows; i++) {
    t += rnd() < odd ? -600 : 600;
    const row = [t, 40000 + Math.floor(rnd() * 2000), 900 + Math.floor(rnd() * 400), Math.floor(rnd() * 1001)];
    for (let f = 0; f < 4; f++) fields.push(rnd() < odd / 4 ? oddField() : String(row[f]));
  }
  if (rnd() < odd) fields.length -= 1 + Math.floor(rnd() * 3);
  const events = [];
  for (let i = 0; i < Math.ceil(rows / 144); i++)
    events.push(JSON.stringify(`${T0 + i * 86400}|${rnd() < odd ? 'Bad kind' : 'inspection'}|Prohlídka č. ${i} "q" \\ / \t`));
  const sp = () => (rnd() < odd ? ' \n'.slice(0, 1 + Math.floor(rnd() * 2)) : '');
  return bytes(`{\n  "hive": ${Math.floor(rnd() * 20)},${sp()}\n  "d": [${fields.join(',')}],\n  "c": [${events.join(',' + sp())}]${sp()}\n}${sp()}`);
}

test('generated records: the same read whole and streamed in chunks of every size', () => {
  const rnd = random(7);
  for (let k = 0; k < 12; k++) {
    const odd = [0, 0.001, 0.05, 0.3][k % 4];
    const b = generated(rnd, k < 4 ? 30 * 144 : 12, odd);
    const want = same(b, [], `record ${k}`);
    assert.notEqual(want, null, `record ${k} is JSON`);
    if (b.length < 4000) ground(b, `record ${k}`);
    // Random chunks, of one byte up to far more than a row.
    for (let r = 0; r < 6; r++) {
      const cuts = [];
      for (let at = 0; ;) {
        at += 1 + Math.floor(rnd() * [3, 40, 700, 70000][r % 4]);
        if (at >= b.length) break;
        cuts.push(at);
      }
      same(b, cuts, `record ${k}, random chunks ${r}`);
    }
  }
});

test('mangled records: every byte changed, taken out or doubled is read or refused alike', () => {
  const rnd = random(11);
  const alphabet = [...bytes('"\\,:[]{}-+.eE01 9tfnu\n'), 0xff, 0xc3, 0x00, 0x1f];
  const base = generated(rnd, 40, 0.3);
  for (let i = 0; i < base.length; i++) {
    const changed = Uint8Array.from(base);
    changed[i] = alphabet[Math.floor(rnd() * alphabet.length)];
    same(changed, [Math.floor(rnd() * base.length)], `byte ${i} changed to ${changed[i]}`);
    const without = Uint8Array.from([...base.subarray(0, i), ...base.subarray(i + 1)]);
    same(without, [i], `byte ${i} taken out`);
    const doubled = Uint8Array.from([...base.subarray(0, i + 1), ...base.subarray(i)]);
    same(doubled, [i + 1], `byte ${i} doubled`);
  }
});

test('every byte at every place of a small answer is read or refused alike', () => {
  const base = bytes(`{"hive":1,"d":[${T0},-1.5e+3,"a\\u00e9\\n",tru\u0065,${T0 + 1},0,7,[]],"c":["${T0}|a|b"]} `);
  for (let i = 0; i < base.length; i++) {
    for (let c = 0; c < 256; c++) {
      const changed = Uint8Array.from(base);
      changed[i] = c;
      same(changed, [i], `byte ${i} made ${c}`);
    }
  }
});
