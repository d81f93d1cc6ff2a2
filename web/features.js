// What this browser offers the page, found from the APIs themselves in env
// (the window), never from the browser's name: an iPhone's browsers have
// no Fullscreen API for elements (an iPad's has it under WebKit's prefix),
// some browsers have no AudioWorklet or no Web Audio at all, and a phone or
// tablet may have no keyboard.
function pageFeatures(env) {
  const element = env.Element ? env.Element.prototype : {};
  const document = env.document || {};
  const navigator = env.navigator || {};
  // Allowed where fullscreenEnabled is true; an embedding frame may forbid it.
  const standard = typeof element.requestFullscreen === 'function' && document.fullscreenEnabled === true;
  const prefixed = typeof element.webkitRequestFullscreen === 'function' && document.webkitFullscreenEnabled === true;
  const sound = typeof env.AudioContext === 'function' || typeof env.webkitAudioContext === 'function';
  return {
    fullscreen: standard || prefixed,
    sound: sound,
    audioWorklet: sound && typeof env.AudioWorkletNode === 'function',
    touch: navigator.maxTouchPoints > 0,
  };
}

// Full screen and back, under WebKit's prefixed names where those are the
// only ones.
const pageFullscreen = {
  element: function () {
    return document.fullscreenElement || document.webkitFullscreenElement || null;
  },
  toggle: function (element) {
    if (pageFullscreen.element()) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (element.requestFullscreen) {
      element.requestFullscreen().catch(function () {});
    } else if (element.webkitRequestFullscreen) {
      element.webkitRequestFullscreen();
    }
  },
};
