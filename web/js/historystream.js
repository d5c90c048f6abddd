// Reads a history answer from its bytes as they arrive, chunk by chunk, to what JSON.parse of the
// whole text would give record.js's parseHistory: the numbers of "d" go straight from the bytes
// into the columns (record.js's Rows) without a text or an array of the whole answer, so the
// reading keeps pace with the transfer instead of following it. "hive" and "c" (small) are cut
// out as they are and given to JSON.parse; every other member is checked and passed over.
//
// The whole answer is checked against JSON's grammar as JSON.parse checks it, so that what it
// refuses is refused here too (an error with kind 'json'); the text is the bytes read as UTF-8
// the way the browser reads a body (a leading byte-order mark dropped, bytes that are no UTF-8
// standing for U+FFFD, which is no JSON outside a string).
//   var p = create(bytesExpected); p.push(chunk) ...; value = p.end(); R.parseHistory(value)
(function (root, factory) {
  var api = typeof module === 'object' && module.exports ? factory(require('./record.js')) : factory(root.ZV.record);
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).historyStream = api;
})(typeof self !== 'undefined' ? self : this, function (R) {
  'use strict';

  // What the reader expects next.
  var VALUE = 0, // a value: the root, after ':', after ',' in an array
    FIRST = 1, // a value or ']' (after '[')
    FIRST_KEY = 2, // a key or '}' (after '{')
    KEY = 3, // a key (after ',' in an object)
    COLON = 4,
    AFTER = 5, // after a value: ',' or the container's end; at the root, nothing but blanks
    STRING = 6, // inside a string
    ESCAPE = 7, // after a backslash in a string
    HEX = 8, // in the four digits of \u
    NUMBER = 9, // inside a number (its part in `part`)
    WORD = 10, // inside true, false or null
    BOM = 11; // at the start, inside a byte-order mark
  // The parts of a number: - 0 1 . 1 e + 1
  var N_MINUS = 0,
    N_ZERO = 1,
    N_INT = 2,
    N_DOT = 3,
    N_FRAC = 4,
    N_E = 5,
    N_ESIGN = 6,
    N_EXP = 7;
  // Root members read: the others are only checked.
  var OTHER = 0,
    HIVE = 1,
    D = 2,
    C = 3;
  var BYTES_PER_ROW = 24; // a little under a row of "d" as records write it, for the first guess
  var ROW_MAX = 64; // longer than a plain row of a record: four numbers of up to 15 digits and commas
  var WORDS = { 116: 'true', 102: 'false', 110: 'null' };

  function failure(message) {
    var e = new Error(message);
    e.kind = 'json';
    return e;
  }
  function ascii(b, from, to) {
    var s = '';
    for (var i = from; i < to; i++) s += String.fromCharCode(b[i]);
    return s;
  }
  function isDigit(c) {
    return c >= 48 && c <= 57;
  }
  function isBlank(c) {
    return c === 32 || c === 10 || c === 13 || c === 9;
  }
  function isHex(c) {
    return isDigit(c) || (c >= 97 && c <= 102) || (c >= 65 && c <= 70);
  }

  // Whole rows of "d" from b[i] into rows while a plain row of usual length fits before `safe`
  // (the chunk's length less ROW_MAX): returns where the first row not read starts. A row that is
  // not plain (a field starting with 0 or not followed by a comma), or that runs past the chunk's
  // end, is left to the reader. A byte ^ 48 (the code of '0') is the digit's value for '0'-'9',
  // above 9 for every other byte and for none past the chunk's end; a comma gives 28. Adding
  // digit by digit is exact below 2^53, and a field that reaches 2^53 stays there, which Rows
  // takes for no number of a row either way. The four fields are written out rather than looped
  // over, and these codes written as numbers rather than named: either was a fifth slower in V8.
  function plainRows(rows, b, i, safe) {
    while (i < safe) {
      var s = i,
        d = b[i] ^ 48,
        f0,
        f1,
        f2,
        f3;
      if ((d - 1) >>> 0 > 8) return s;
      for (f0 = d; (d = b[++i] ^ 48) <= 9;) f0 = f0 * 10 + d;
      if (d !== 28 || ((d = b[++i] ^ 48) - 1) >>> 0 > 8) return s;
      for (f1 = d; (d = b[++i] ^ 48) <= 9;) f1 = f1 * 10 + d;
      if (d !== 28 || ((d = b[++i] ^ 48) - 1) >>> 0 > 8) return s;
      for (f2 = d; (d = b[++i] ^ 48) <= 9;) f2 = f2 * 10 + d;
      if (d !== 28 || ((d = b[++i] ^ 48) - 1) >>> 0 > 8) return s;
      for (f3 = d; (d = b[++i] ^ 48) <= 9;) f3 = f3 * 10 + d;
      if (d !== 28) return s;
      rows.add(f0, f1, f2, f3);
      i++;
    }
    return i;
  }

  // bytesExpected: the answer's length when known (the first size of the columns), else 0.
  function create(bytesExpected) {
    var state = BOM,
      at = 0, // bytes read before the current chunk
      stack = [], // the open containers: true for an object
      depth = 0,
      bom = 0; // bytes of a byte-order mark matched
    // The token being read.
    var inKey = false, // the string is a key
      hexLeft = 0,
      word = '',
      wordAt = 0,
      part = 0,
      acc = 0, // the digits of a number read so far, while it has no other characters
      digits = 0,
      plain = true, // the number has digits only
      numStart = 0, // where the number starts in the chunk
      numText = ''; // its text in the chunks before
    // The root object's members.
    var rootObject = false,
      member = OTHER,
      out = {}, // { hive, d, c } as far as the answer has them
      rootValue; // the root when it is no object
    // The array of "d" being read: its rows, the fields of the row being read, the elements.
    var rows = null,
      inRows = false,
      q = [0, 0, 0, 0],
      k = 0,
      count = 0;
    // A value being cut out (a root member's key or value, or a root that is no object): its
    // parts from the chunks before, its start in this chunk, and the depth it ends at.
    var cutting = false,
      cutParts = [],
      cutStart = 0,
      cutDepth = 0,
      decoder = new TextDecoder();

    function fail(b, i, what) {
      throw failure(what + ' at byte ' + (at + i));
    }
    function unexpected(b, i) {
      var c = b[i];
      fail(b, i, 'Unexpected ' + (c >= 33 && c < 127 ? "token '" + String.fromCharCode(c) + "'" : 'byte ' + c));
    }

    function cut(b, i) {
      cutting = true;
      cutParts = [];
      cutStart = i;
      cutDepth = depth;
    }
    function cutEnd(b, i) {
      cutting = false;
      var part = b.subarray(cutStart, i),
        bytes = part;
      if (cutParts.length) {
        cutParts.push(part);
        var size = cutParts.reduce(function (s, p) {
          return s + p.length;
        }, 0);
        bytes = new Uint8Array(size);
        for (var j = 0, o = 0; j < cutParts.length; o += cutParts[j].length, j++) bytes.set(cutParts[j], o);
        cutParts = [];
      }
      return JSON.parse(decoder.decode(bytes));
    }

    // A value begins at b[i] (not a blank): the root members read are noted.
    function begin(b, i, c) {
      if (depth === 0) {
        if (c === 123) rootObject = true;
        else cut(b, i);
      } else if (depth === 1 && rootObject) {
        if (member === HIVE || member === C) cut(b, i);
        else if (member === D) {
          out.d = null; // no array: parseHistory says so
          if (c === 91) {
            rows = new R.Rows(Math.max(16, Math.floor(bytesExpected / BYTES_PER_ROW)));
            inRows = true;
            k = 0;
            count = 0;
          }
        }
      }
    }
    // A value ended just before b[i], leaving the reader at `depth`; v: the number's value, NaN
    // for every other value (only the elements of "d" need it).
    function ended(b, i, v) {
      state = AFTER;
      if (inRows && depth === 2) {
        q[k] = v;
        if (++k === 4) {
          rows.add(q[0], q[1], q[2], q[3]);
          k = 0;
        }
        count++;
        return;
      }
      if (cutting && depth === cutDepth) {
        var value = cutEnd(b, i);
        if (depth === 0) rootValue = value;
        else if (member === HIVE) out.hive = value;
        else out.c = value;
      } else if (depth === 1 && member === D && inRows) {
        inRows = false;
        rows.elements = count;
        out.d = rows;
      }
    }
    function numberValue(b, i) {
      if (plain && digits <= 15) return acc;
      return Number(numText + ascii(b, numStart, i));
    }

    // The plain run of "d": numbers of digits alone, each followed by a comma. Returns where
    // it stopped: at a value the general reader takes (a number it may not end here among them)
    // or after a number ended by something else than a comma. The reader's state lives in
    // locals while the run lasts (the loop that reads most of the answer's bytes).
    function rowRun(b, i, n) {
      var kk = k,
        cnt = count,
        r = rows,
        c = 0,
        safe = n - ROW_MAX;
      for (;;) {
        if (kk === 0 && i < safe) {
          var before = r.rows;
          i = plainRows(r, b, i, safe);
          if (r.rows !== before) {
            cnt += 4 * (r.rows - before);
            state = VALUE;
          }
        }
        // One number.
        if (i >= n) break;
        c = b[i];
        if (c < 49 || c > 57) break;
        var start = i,
          v = c - 48;
        while (++i < n && (c = b[i]) >= 48 && c <= 57) v = v * 10 + c - 48;
        if (i >= n || c === 46 || c === 101 || c === 69) {
          i = start;
          break;
        }
        q[kk] = i - start <= 15 ? v : Number(ascii(b, start, i));
        if (++kk === 4) {
          r.add(q[0], q[1], q[2], q[3]);
          kk = 0;
        }
        cnt++;
        state = c === 44 ? VALUE : AFTER;
        if (c !== 44) break;
        i++;
      }
      k = kk;
      count = cnt;
      return i;
    }

    function push(b) {
      var n = b.length,
        i = 0,
        c;
      numStart = 0;
      if (cutting) cutStart = 0;
      while (i < n) {
        switch (state) {
          case BOM:
            c = b[i];
            if (bom === 0 && c !== 0xef) {
              state = VALUE;
              break;
            }
            if (c !== [0xef, 0xbb, 0xbf][bom]) unexpected(b, i);
            i++;
            if (++bom === 3) state = VALUE;
            break;
          case VALUE:
          case FIRST:
            if (inRows && depth === 2) {
              i = rowRun(b, i, n);
              if (i >= n || state === AFTER) break;
            }
            c = b[i];
            if (isBlank(c)) {
              i++;
              break;
            }
            if (c === 93 && state === FIRST) {
              i = close(b, i);
              break;
            }
            begin(b, i, c);
            if (c === 123 || c === 91) {
              stack.push(c === 123);
              depth++;
              state = c === 123 ? FIRST_KEY : FIRST;
              i++;
            } else if (c === 34) {
              inKey = false;
              state = STRING;
              i++;
            } else if (c === 45 || isDigit(c)) {
              state = NUMBER;
              part = c === 45 ? N_MINUS : c === 48 ? N_ZERO : N_INT;
              acc = c === 45 ? 0 : c - 48;
              digits = c === 45 ? 0 : 1;
              plain = c !== 45;
              numStart = i;
              numText = '';
              i++;
            } else if (WORDS[c]) {
              state = WORD;
              word = WORDS[c];
              wordAt = 1;
              i++;
            } else unexpected(b, i);
            break;
          case FIRST_KEY:
          case KEY:
            c = b[i];
            if (isBlank(c)) i++;
            else if (c === 125 && state === FIRST_KEY) i = close(b, i);
            else if (c === 34) {
              if (depth === 1 && rootObject) cut(b, i);
              inKey = true;
              state = STRING;
              i++;
            } else unexpected(b, i);
            break;
          case COLON:
            c = b[i];
            if (isBlank(c)) i++;
            else if (c === 58) {
              state = VALUE;
              i++;
            } else unexpected(b, i);
            break;
          case AFTER:
            c = b[i];
            if (isBlank(c)) i++;
            else if (depth === 0) unexpected(b, i);
            else if (c === 44) {
              state = stack[depth - 1] ? KEY : VALUE;
              i++;
            } else if (c === 93 && !stack[depth - 1]) i = close(b, i);
            else if (c === 125 && stack[depth - 1]) i = close(b, i);
            else unexpected(b, i);
            break;
          case STRING:
            while (i < n) {
              c = b[i];
              if (c === 34 || c === 92 || c < 32) break;
              i++;
            }
            if (i >= n) break;
            if (c < 32) fail(b, i, 'Bad control character in string');
            i++;
            if (c === 92) {
              state = ESCAPE;
              break;
            }
            if (inKey) {
              if (depth === 1 && rootObject) {
                var key = cutEnd(b, i);
                member = key === 'hive' ? HIVE : key === 'd' ? D : key === 'c' ? C : OTHER;
              }
              state = COLON;
            } else ended(b, i, NaN);
            break;
          case ESCAPE:
            c = b[i];
            if (c === 117) {
              state = HEX;
              hexLeft = 4;
            } else if (c === 34 || c === 92 || c === 47 || c === 98 || c === 102 || c === 110 || c === 114 || c === 116) state = STRING;
            else fail(b, i, 'Bad escaped character');
            i++;
            break;
          case HEX:
            if (!isHex(b[i])) fail(b, i, 'Bad Unicode escape');
            i++;
            if (--hexLeft === 0) state = STRING;
            break;
          case NUMBER:
            i = number(b, i, n);
            break;
          case WORD:
            if (b[i] !== word.charCodeAt(wordAt)) unexpected(b, i);
            i++;
            if (++wordAt === word.length) ended(b, i, NaN);
            break;
        }
      }
      if (state === NUMBER) numText += ascii(b, numStart, n);
      if (cutting) cutParts.push(b.slice(cutStart, n));
      at += n;
    }

    // The rest of a number from b[i]; returns where it ended or the chunk's end.
    function number(b, i, n) {
      for (; i < n; i++) {
        var c = b[i];
        switch (part) {
          case N_MINUS:
            if (!isDigit(c)) fail(b, i, 'No number after minus sign');
            part = c === 48 ? N_ZERO : N_INT;
            digits = 1;
            continue;
          case N_ZERO:
          case N_INT:
            if (part === N_INT && isDigit(c)) {
              acc = acc * 10 + c - 48;
              digits++;
              continue;
            }
            if (c === 46) {
              part = N_DOT;
              plain = false;
              continue;
            }
            if (c === 101 || c === 69) {
              part = N_E;
              plain = false;
              continue;
            }
            break;
          case N_DOT:
            if (!isDigit(c)) fail(b, i, 'Unterminated fractional number');
            part = N_FRAC;
            continue;
          case N_FRAC:
            if (isDigit(c)) continue;
            if (c === 101 || c === 69) {
              part = N_E;
              continue;
            }
            break;
          case N_E:
            if (c === 43 || c === 45) {
              part = N_ESIGN;
              continue;
            }
          // falls through: a digit at once
          case N_ESIGN:
            if (!isDigit(c)) fail(b, i, 'Exponent part is missing a number');
            part = N_EXP;
            continue;
          case N_EXP:
            if (isDigit(c)) continue;
            break;
        }
        // The number ended before b[i].
        ended(b, i, inRows && depth === 2 ? numberValue(b, i) : NaN);
        return i;
      }
      return i;
    }

    // The container closed by b[i]; returns the index after it.
    function close(b, i) {
      stack.pop();
      depth--;
      ended(b, i + 1, NaN);
      return i + 1;
    }

    function end() {
      if (state === NUMBER && depth === 0 && (part === N_ZERO || part === N_INT || part === N_FRAC || part === N_EXP)) {
        var none = new Uint8Array(0);
        numStart = 0;
        ended(none, 0, NaN);
      }
      if (state !== AFTER || depth !== 0) throw failure('Unexpected end of JSON input at byte ' + at);
      return rootObject ? out : rootValue;
    }

    return { push: push, end: end };
  }

  return { create: create };
});
