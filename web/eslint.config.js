// The linter of the page's JavaScript, its tests, its benchmark and its image tool: ESLint's
// recommended rules and a few more that find faults (not style: prettier keeps the layout).
// Run from the project's root, as `make format-check` does: eslint --config web/eslint.config.js.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  js.configs.recommended,
  {
    languageOptions: { ecmaVersion: 2022, sourceType: 'script' },
    rules: {
      // An unused argument names what a callback is given; unused variables are faults.
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      eqeqeq: ['error', 'smart'],
      'array-callback-return': 'error',
      'no-use-before-define': ['error', { functions: false, classes: false, variables: false }],
      'no-template-curly-in-string': 'error'
    }
  },
  // The page's scripts: classic scripts in the browser (a name at their top level would be a
  // global of the page), each also loadable by node's tests (module.exports, require).
  {
    files: ['web/js/**/*.js'],
    languageOptions: { globals: { ...globals.browser, ...globals.commonjs, uPlot: 'readonly' } },
    rules: { 'no-implicit-globals': 'error' }
  },
  { files: ['web/js/loader.js', 'web/js/fetcher.js'], languageOptions: { globals: globals.worker }, rules: { 'no-implicit-globals': 'off' } },
  // The image tool and this file run in node.
  { files: ['web/tools/**/*.js', 'web/eslint.config.js'], languageOptions: { sourceType: 'commonjs', globals: globals.node } },
  // Tests and the benchmark run in node; the functions they hand to the page (page.evaluate) run
  // there, beside the page's ZV. Their own names may be those of the page's globals (status).
  {
    files: ['tests/web/**/*.js', 'bench/web/**/*.js'],
    languageOptions: { sourceType: 'commonjs', globals: { ...globals.node, ...globals.browser, ZV: 'readonly' } },
    rules: { 'no-redeclare': ['error', { builtinGlobals: false }] }
  }
];
