// The lint of the page's JavaScript: the page's scripts run in the browser
// (each a plain script, joined into index.js at build time, so the names one
// defines at the top level are the others' globals), the sound's worklet in
// the audio thread, the offline cache in a service worker; the page's tests
// run on node and hand functions to the browser to run there.
'use strict';
const js = require('@eslint/js');
const globals = require('globals');

// What the build gives the page's scripts: emscripten's Module and its
// helpers, and the shell's own script (web/shell.html).
const pageGlobals = {
  Module: 'writable',
  UTF8ToString: 'readonly',
  pageLoadFailed: 'readonly',
};
// What web/features.js and the page's parts (web/page-*.js) define for
// the files joined after them.
const partGlobals = {
  pageFeatures: 'readonly',
  pageFullscreen: 'readonly',
  pagePicture: 'readonly',
  pageLayout: 'readonly',
  pageTouchKeys: 'readonly',
  pageNotices: 'readonly',
  pageReader: 'readonly',
  pageKeyboard: 'readonly',
  pageStart: 'readonly',
  pagePanels: 'readonly',
};

module.exports = [
  js.configs.recommended,
  {
    files: ['web/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {...globals.browser, ...pageGlobals},
    },
    // A top-level name is used by the files joined after it.
    rules: {'no-unused-vars': ['error', {vars: 'local'}]},
  },
  {
    files: ['web/page.js', 'web/session.js', 'web/sound.js', 'web/page-*.js'],
    languageOptions: {globals: partGlobals},
    // Each part defines its own name, which is the others' global.
    rules: {'no-redeclare': ['error', {builtinGlobals: false}]},
  },
  {
    files: ['web/sound.js'],
    languageOptions: {globals: globals.audioWorklet},
  },
  {
    files: ['web/service-worker.js'],
    languageOptions: {globals: globals.serviceworker},
  },
  {
    files: ['tests/web/**/*.js', 'eslint.config.js'],
    languageOptions: {
      sourceType: 'commonjs',
      // The functions handed to the page run where Module is.
      globals: {...globals.node, ...globals.browser, Module: 'readonly'},
    },
    // The page's own functions are handed to it as text only where they
    // must be (each such eval says so).
    rules: {'no-eval': 'error'},
  },
  {ignores: ['**/node_modules/', 'build/']},
];
