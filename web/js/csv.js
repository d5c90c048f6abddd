// CSV of what a chart shows: one line per drawn reading (raw ranges) or per day (long ranges),
// in the units and the language of the page. Czech uses ";" and a decimal comma (as spreadsheets
// set to Czech expect), English "," and a decimal point.
(function (root, factory) {
  var api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).csv = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  function quote(text, sep) {
    text = String(text);
    if (text.indexOf(sep) >= 0 || /["\r\n]/.test(text)) return '"' + text.replace(/"/g, '""') + '"';
    return text;
  }

  function number(v, digits, decimal) {
    if (v == null || v !== v) return '';
    var s = v.toFixed(digits);
    if (s === '-' + (0).toFixed(digits)) s = (0).toFixed(digits);
    return decimal === '.' ? s : s.replace('.', decimal);
  }

  // columns: [{ title, value(i) -> number|string|null, digits }]; count rows.
  function build(columns, count, opts) {
    var sep = opts.sep,
      decimal = opts.decimal;
    var lines = [
      columns
        .map(function (c) {
          return quote(c.title, sep);
        })
        .join(sep)
    ];
    for (var i = 0; i < count; i++) {
      var cells = [];
      for (var c = 0; c < columns.length; c++) {
        var v = columns[c].value(i);
        cells.push(typeof v === 'number' || v == null ? number(v, columns[c].digits || 0, decimal) : quote(v, sep));
      }
      lines.push(cells.join(sep));
    }
    return lines.join('\r\n') + '\r\n';
  }

  // The lines of a chart view (series.raw or series.daily, with the hive's columns and analysis):
  //   opts.texts   column titles (see i18n)
  //   opts.weight  grams -> shown unit, opts.weightDigits; opts.temp °C -> shown unit
  //   opts.time    (unix seconds, withClock) -> local date text
  //   opts.sep, opts.decimal
  function ofView(view, h, an, opts) {
    var T = opts.texts,
      W = opts.weight,
      C = opts.temp;
    var wd = opts.weightDigits == null ? 3 : opts.weightDigits;
    var idx = [];
    var src = view.mode === 'raw' ? view.rows : view.days;
    for (var i = 0; i < src.length; i++) if (src[i] >= 0) idx.push(src[i]);
    var columns;
    if (view.mode === 'raw') {
      var flags = an.steps.flags,
        off = an.rowOffset || 0;
      columns = [
        {
          title: T.time,
          value: function (i) {
            return opts.time(h.t[idx[i]], true);
          }
        },
        {
          title: T.unix,
          value: function (i) {
            return h.t[idx[i]];
          }
        },
        {
          title: T.weight,
          digits: wd,
          value: function (i) {
            var v = h.w[idx[i]];
            return v === v ? W(v) : null;
          }
        },
        {
          title: T.temp,
          digits: 1,
          value: function (i) {
            var v = h.temp[idx[i]];
            return v === v ? C(v) : null;
          }
        },
        {
          title: T.hum,
          digits: 1,
          value: function (i) {
            var v = h.hum[idx[i]];
            return v === v ? v : null;
          }
        },
        {
          title: T.mark,
          value: function (i) {
            var f = flags[idx[i] - off];
            return f === 1 ? T.intervention : f === 2 ? T.swarm : '';
          }
        }
      ];
    } else {
      var d = an.daily;
      var wv = function (a) {
        return function (i) {
          var v = a[idx[i]];
          return v === v ? W(v) : null;
        };
      };
      var tv = function (a) {
        return function (i) {
          var v = a[idx[i]];
          return v === v ? C(v) : null;
        };
      };
      columns = [
        {
          title: T.date,
          value: function (i) {
            return opts.time(d.start[idx[i]], false);
          }
        },
        { title: T.weightMin, digits: wd, value: wv(d.wMin) },
        { title: T.weightMean, digits: wd, value: wv(d.wMean) },
        { title: T.weightMax, digits: wd, value: wv(d.wMax) },
        {
          title: T.change,
          digits: wd,
          value: function (i) {
            var v = d.change[idx[i]];
            return v === v ? W(v) : null;
          }
        },
        { title: T.tempMin, digits: 1, value: tv(d.tMin) },
        { title: T.tempMean, digits: 1, value: tv(d.tMean) },
        { title: T.tempMax, digits: 1, value: tv(d.tMax) },
        {
          title: T.humMean,
          digits: 1,
          value: function (i) {
            var v = d.hMean[idx[i]];
            return v === v ? v : null;
          }
        }
      ];
    }
    return { text: build(columns, idx.length, opts), rows: idx.length };
  }

  // Splits CSV text into rows of cells (quotes honoured); used to read back an export.
  function parse(text, sep) {
    var rows = [],
      row = [],
      cell = '',
      q = false;
    if (text.charCodeAt(0) === 0xfeff) text = text.slice(1);
    for (var i = 0; i < text.length; i++) {
      var ch = text[i];
      if (q) {
        if (ch === '"') {
          if (text[i + 1] === '"') {
            cell += '"';
            i++;
          } else q = false;
        } else cell += ch;
      } else if (ch === '"') q = true;
      else if (ch === sep) {
        row.push(cell);
        cell = '';
      } else if (ch === '\r') continue;
      else if (ch === '\n') {
        row.push(cell);
        rows.push(row);
        row = [];
        cell = '';
      } else cell += ch;
    }
    if (cell !== '' || row.length) {
      row.push(cell);
      rows.push(row);
    }
    return rows;
  }

  return { build: build, ofView: ofView, parse: parse, number: number };
});
