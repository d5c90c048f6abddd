// Units shown on the page: kilograms or pounds, degrees Celsius or Fahrenheit.
(function (root, factory) {
  var api = factory();
  if (typeof module === 'object' && module.exports) module.exports = api;
  else (root.ZV = root.ZV || {}).units = api;
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  var GRAMS_PER_POUND = 453.59237;

  function weight(unit) {
    return unit === 'lb'
      ? {
          unit: 'lb',
          fromGrams: function (g) {
            return g / GRAMS_PER_POUND;
          },
          toGrams: function (v) {
            return v * GRAMS_PER_POUND;
          },
          digits: 2
        }
      : {
          unit: 'kg',
          fromGrams: function (g) {
            return g / 1000;
          },
          toGrams: function (v) {
            return v * 1000;
          },
          digits: 2
        };
  }

  function temperature(unit) {
    return unit === 'F'
      ? {
          unit: '°F',
          fromC: function (c) {
            return (c * 9) / 5 + 32;
          }
        }
      : {
          unit: '°C',
          fromC: function (c) {
            return c;
          }
        };
  }

  return { GRAMS_PER_POUND: GRAMS_PER_POUND, weight: weight, temperature: temperature };
});
