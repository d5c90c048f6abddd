// The page's settings ("Nastavení") and the choices it remembers: their defaults, what makes a
// value valid, and their reading and writing in the browser's storage (keys "zv.NAME", JSON). A
// stored value that is not valid (an old format, a hand edit, a unit the page does not know) is
// not used: the default stands in for it, so that no odd value reaches the analysis or the charts.
// No DOM here.
(function (root, factory) {
  var ZV = root.ZV || {};
  var api = typeof module === 'object' && module.exports ? factory(require('./analysis.js'), require('./attention.js')) : factory(ZV.analysis, ZV.attention);
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).settings = api;
})(typeof self !== 'undefined' ? self : this, function (A, T) {
  'use strict';

  var PREFIX = 'zv.';
  var SERIES = {
    weight: true,
    change: true,
    temp: true,
    hum: true,
    events: true,
    interventions: true,
    swarms: true,
    flows: true,
    seasons: false,
    relative: false
  };

  function oneOf(values) {
    return function (v) {
      return values.indexOf(v) >= 0;
    };
  }
  function positive(v) {
    return typeof v === 'number' && v > 0 && isFinite(v);
  }
  function whole(v) {
    return positive(v) && Math.floor(v) === v;
  }
  function plainObject(v) {
    return v != null && typeof v === 'object' && !Array.isArray(v);
  }
  function copy(o) {
    var r = {};
    for (var k in o) r[k] = o[k];
    return r;
  }

  // Each setting: its default and its test. `fix` makes a usable value of a stored one where parts
  // of it can be kept (the offsets of the other hives, the other series switches).
  var FIELDS = {
    lang: { def: 'cs', valid: oneOf(['cs', 'en']) },
    weightUnit: { def: 'kg', valid: oneOf(['kg', 'lb']) },
    tempUnit: { def: 'C', valid: oneOf(['C', 'F']) },
    interventionLimit: { def: A.DEFAULTS.interventionLimit, valid: positive }, // grams
    interventionPer: { def: A.DEFAULTS.interventionPer, valid: positive }, // seconds
    swarmLimit: { def: A.DEFAULTS.swarmLimit, valid: positive }, // grams
    swarmWindow: { def: A.DEFAULTS.swarmWindow, valid: positive }, // seconds
    flowDay: { def: A.DEFAULTS.flowDay, valid: positive }, // grams a day
    flowMin: { def: A.DEFAULTS.flowMin, valid: positive }, // grams
    barScale: { def: 2000, valid: positive }, // grams either side of the change chart
    // What needs attention (attention.js): the days looked at, the limits of each kind.
    attentionDays: { def: T.DEFAULTS.days, valid: whole }, // days
    silentHours: { def: T.DEFAULTS.silentHours, valid: positive }, // hours
    lossLimit: { def: T.DEFAULTS.lossLimit, valid: positive }, // grams
    storesLimit: { def: T.DEFAULTS.storesLimit, valid: positive }, // grams
    storesEmpty: { def: T.DEFAULTS.storesEmpty, valid: positive }, // grams
    flatHours: { def: T.DEFAULTS.flatHours, valid: positive }, // hours
    jumpLimit: { def: T.DEFAULTS.jumpLimit, valid: positive }, // grams
    jumpCount: { def: T.DEFAULTS.jumpCount, valid: whole }, // jumps a day
    // hive id -> grams added to every weight of the hive (a scale's known tare error)
    offsets: {
      def: {},
      valid: plainObject,
      fix: function (o) {
        var r = {};
        for (var id in o) if (typeof o[id] === 'number' && o[id] !== 0 && isFinite(o[id])) r[id] = Math.round(o[id]);
        return r;
      }
    },
    // hive id -> grams the hive weighs without its stores, where it differs from storesEmpty
    empties: {
      def: {},
      valid: plainObject,
      fix: function (o) {
        var r = {};
        for (var id in o) if (positive(o[id])) r[id] = Math.round(o[id]);
        return r;
      }
    },
    // the series shown: every switch of SERIES, each on or off
    show: {
      def: SERIES,
      valid: plainObject,
      fix: function (o) {
        var r = copy(SERIES);
        for (var k in SERIES) if (typeof o[k] === 'boolean') r[k] = o[k];
        return r;
      }
    },
    preset: { def: 'p30', valid: oneOf(['p7', 'p30', 'season', 'year', 'all']) }, // the chart's range
    hive: {
      def: null,
      valid: function (v) {
        return typeof v === 'string' && v !== '';
      }
    } // the hive last chosen
  };

  // The value to use for a stored one (undefined: nothing stored).
  function usable(key, v, def) {
    var f = FIELDS[key];
    if (v === undefined || !f.valid(v)) return plainObject(def) ? copy(def) : def;
    return f.fix ? f.fix(v) : v;
  }

  // The settings kept in `storage` (localStorage, or null where the browser gives none: private
  // modes, a blocked storage). defaults: the page's own defaults where they differ from FIELDS'
  // (the language the browser prefers). Returns { values, set(key, value) }: `values` holds every
  // setting, `set` takes a new value when it is valid (true) and stores it, and keeps the old one
  // otherwise (false).
  function open(storage, defaults) {
    function read(key) {
      try {
        var text = storage && storage.getItem(PREFIX + key);
        return text == null ? undefined : JSON.parse(text);
      } catch (e) {
        return undefined;
      } // no storage, or not JSON
    }
    var values = {};
    for (var key in FIELDS) values[key] = usable(key, read(key), defaults && key in defaults ? defaults[key] : FIELDS[key].def);
    return {
      values: values,
      set: function (key, v) {
        if (!FIELDS[key].valid(v)) return false;
        values[key] = FIELDS[key].fix ? FIELDS[key].fix(v) : v;
        try {
          if (storage) storage.setItem(PREFIX + key, JSON.stringify(values[key]));
        } catch (e) {
          /* full, or a private mode */
        }
        return true;
      }
    };
  }

  // The options of the analysis from the settings.
  function analysisOptions(values) {
    return {
      interventionLimit: values.interventionLimit,
      interventionPer: values.interventionPer,
      swarmLimit: values.swarmLimit,
      swarmWindow: values.swarmWindow,
      flowDay: values.flowDay,
      flowMin: values.flowMin
    };
  }

  // The options of what needs attention from the settings, for the hive id (its own weight without
  // stores, if it has one) or for all hives.
  function attentionOptions(values, id) {
    return {
      days: values.attentionDays,
      silentHours: values.silentHours,
      lossLimit: values.lossLimit,
      storesLimit: values.storesLimit,
      storesEmpty: (id != null && values.empties[id]) || values.storesEmpty,
      flatHours: values.flatHours,
      jumpLimit: values.jumpLimit,
      jumpCount: values.jumpCount
    };
  }

  return { FIELDS: FIELDS, SERIES: SERIES, open: open, analysisOptions: analysisOptions, attentionOptions: attentionOptions };
});
