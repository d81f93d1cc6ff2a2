// The page's feature checks (web/features.js) against the environments the
// browsers it meets present: each row an environment as one such browser
// shows it, and the features the page must find in it.
//   node features_test.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const source = fs.readFileSync(path.join(__dirname, '..', '..', 'web', 'features.js'), 'utf8');
const {pageFeatures} = vm.runInNewContext(`${source}\n({pageFeatures});`, {});

const method = function () {};
class AudioContext {}

// A browser's window, made of what the page looks at.
function environment({element = {}, document = {}, audio = {}, maxTouchPoints}) {
  function Element() {}
  Object.assign(Element.prototype, element);
  return {Element, document, navigator: maxTouchPoints === undefined ? {} : {maxTouchPoints}, ...audio};
}
const standardFullscreen = {element: {requestFullscreen: method}, document: {fullscreenEnabled: true}};
const webAudio = {AudioContext, AudioWorkletNode: class {}};

const rows = [
  {
    name: 'a desktop browser',
    env: {...standardFullscreen, audio: webAudio, maxTouchPoints: 0},
    features: {fullscreen: true, sound: true, audioWorklet: true, touch: false},
  },
  {
    name: 'a laptop with a touch screen',
    env: {...standardFullscreen, audio: webAudio, maxTouchPoints: 10},
    features: {fullscreen: true, sound: true, audioWorklet: true, touch: true},
  },
  // An iPhone's WebKit shows only a video full screen, never an element.
  {
    name: 'an iPhone',
    env: {element: {}, document: {}, audio: webAudio, maxTouchPoints: 5},
    features: {fullscreen: false, sound: true, audioWorklet: true, touch: true},
  },
  {
    name: "an iPad (WebKit's prefixed names)",
    env: {
      element: {webkitRequestFullscreen: method},
      document: {webkitFullscreenEnabled: true},
      audio: webAudio,
      maxTouchPoints: 5,
    },
    features: {fullscreen: true, sound: true, audioWorklet: true, touch: true},
  },
  {
    name: 'a frame that may not go full screen',
    env: {
      element: {requestFullscreen: method, webkitRequestFullscreen: method},
      document: {fullscreenEnabled: false, webkitFullscreenEnabled: false},
      audio: webAudio,
      maxTouchPoints: 0,
    },
    features: {fullscreen: false, sound: true, audioWorklet: true, touch: false},
  },
  // Only a browser that says full screen is allowed is offered it: one
  // that has the call but does not say is not.
  {
    name: 'the call without the permission said',
    env: {element: {requestFullscreen: method}, document: {}, audio: webAudio, maxTouchPoints: 0},
    features: {fullscreen: false, sound: true, audioWorklet: true, touch: false},
  },
  {
    name: "WebKit's prefixed call without the permission said",
    env: {element: {webkitRequestFullscreen: method}, document: {}, audio: webAudio, maxTouchPoints: 5},
    features: {fullscreen: false, sound: true, audioWorklet: true, touch: true},
  },
  {
    name: 'Web Audio without AudioWorklet',
    env: {...standardFullscreen, audio: {AudioContext}, maxTouchPoints: 0},
    features: {fullscreen: true, sound: true, audioWorklet: false, touch: false},
  },
  {
    name: 'an old WebKit (prefixed Web Audio, no touch points reported)',
    env: {
      element: {webkitRequestFullscreen: method},
      document: {webkitFullscreenEnabled: true},
      audio: {webkitAudioContext: AudioContext},
    },
    features: {fullscreen: true, sound: true, audioWorklet: false, touch: false},
  },
  // A worklet node without a context to run it in is no sound.
  {
    name: 'no Web Audio',
    env: {...standardFullscreen, audio: {AudioWorkletNode: class {}}, maxTouchPoints: 0},
    features: {fullscreen: true, sound: false, audioWorklet: false, touch: false},
  },
];

for (const row of rows) {
  assert.deepStrictEqual({...pageFeatures(environment(row.env))}, row.features, row.name);
}
console.log(`features: ${rows.length} environments as expected`);
