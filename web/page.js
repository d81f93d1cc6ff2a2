// The page around the program, put together from its parts (web/page-*.js:
// the picture, the layout, the touch keys, the notices, the keyboard, the
// start screen, the bar's panels and buttons, the screen reader's text) and
// the offline cache. The program calls Module.attractorPage.
Module.attractorPage = (function () {
  const params = new URLSearchParams(location.search);
  const view = document.getElementById('view');
  const startPanel = document.getElementById('start');
  // What this browser offers (web/features.js).
  const features = pageFeatures(window);
  const keys = [];
  let clicked = false;
  let ended = false;
  let endedBy = ''; // what ended the program, when more than its own end
  let arrived = false; // the program's WebAssembly runs
  // A program that did not load is the only thing said (see shell.html).
  const loadFailed = () => !!pageLoadFailed.file;

  const picture = pagePicture(view, document.getElementById('box'));
  const layout = pageLayout(picture, features.touch);
  const touchKeys = pageTouchKeys(document.getElementById('keys'), function (key) {
    keys.push(key);
  });
  const reader = pageReader();
  const notices = pageNotices(
    startPanel,
    function () {
      view.focus();
    },
    function () {
      layout.arrange();
    },
  );

  // The speaker is web/sound.js's (loaded before this file). Browsers start
  // sound only in the handler of something the user did (in WebKit a key, a
  // click or a touch's end); a context made or resumed elsewhere stays
  // suspended, so each such event tries again.
  const speaker = Module.attractorSound;
  const soundNotice = features.touch
    ? 'Sound starts with the first tap or key.'
    : 'Sound starts with the first key or click.';
  function startSound() {
    if (!features.sound) return;
    speaker.start();
    say();
  }

  function say() {
    if (loadFailed()) return;
    const speakerProblem = !features.sound
      ? ['This browser plays no sound.']
      : speaker.problem()
        ? [notices.sentence(speaker.problem())]
        : [];
    // Past the start screen before the program is there (a slow network).
    const loading =
      !arrived && startPanel.hidden ? ['The program is still loading; keys pressed now count once it runs.'] : [];
    const lines = ended
      ? (endedBy ? [notices.sentence(endedBy)] : []).concat([
          'The program has ended. Press a key or ' + (features.touch ? 'tap' : 'click') + ' to start it again.',
        ])
      : loading.concat(
          notices.added(),
          speakerProblem,
          features.sound && !speaker.started() && !speaker.problem() ? [soundNotice] : [],
        );
    notices.show(lines);
    layout.arrange();
  }

  const start = pageStart(params.has('autostart'), function () {
    say();
    startSound();
    view.focus();
  });
  const panels = pagePanels(params, features, picture.frameCanvas, function () {
    view.focus();
  });
  pageKeyboard({
    loadFailed: loadFailed,
    start: start.start,
    // The panel open over the page (the Keys, the notices), and its close.
    panel: function () {
      if (!panels.help.hidden) return panels.closeHelp;
      if (!notices.panel.hidden) return notices.close;
      return null;
    },
    toggleFullScreen: panels.toggleFullScreen,
    startSound: startSound,
    ended: () => ended,
    pushKey: function (key) {
      keys.push(key);
    },
    click: function () {
      clicked = true;
    },
  });
  // Without the start screen, the sound starts at once where the browser
  // allows it (kiosks, tests), else with the first key, tap or click.
  if (params.has('autostart')) startSound();

  // A load that fails says why, instead of a black picture.
  // Before the program runs, that is its file not loading (or not a
  // program); later, the program stopping.
  Module.onAbort = function (what) {
    if (!Module.calledRun) pageLoadFailed('index.wasm');
    else {
      notices.add('The program stopped: ' + String(what || 'unknown reason').replace(/\.$/, ''));
      say();
    }
  };
  // A fetch of the WebAssembly that fails in the network is not always
  // taken to the abort handler.
  window.addEventListener('unhandledrejection', function () {
    if (!Module.calledRun) pageLoadFailed('index.wasm');
  });
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(function () {});
  }

  say();
  if (loadFailed()) startPanel.hidden = true;
  let inputKind = null;
  return {
    sound: speaker.heard,
    soundChanged: say,
    features: features,
    // The frame at its own size, as the program last presented it.
    frameCanvas: picture.frameCanvas,
    // The program asks for the start as soon as it runs.
    started: function () {
      arrived = true;
      for (const button of document.querySelectorAll('[data-needs-program]')) button.disabled = false;
      say();
      return start.started;
    },
    takeKey: function () {
      return keys.shift();
    },
    takeClick: function () {
      const was = clicked;
      clicked = false;
      return was;
    },
    useMemory: picture.useMemory,
    showRects: picture.showRects,
    scaledSize: picture.scaledSize,
    showScaled: picture.showScaled,
    // What the program waits in and the keys it answers there: the touch
    // keys follow it.
    inputState: function (kind, label, accepted) {
      if (kind !== inputKind) {
        inputKind = kind;
        touchKeys.show(kind, accepted);
        layout.arrange();
      }
      reader.label(kind === 'run' ? label : '');
    },
    screenText: reader.screen,
    notice: function (text) {
      notices.add(text);
      say();
    },
    ended: function (status, why) {
      ended = true;
      endedBy = why || '';
      document.getElementById('screen').dataset.ended = String(status);
      say();
    },
    running: function () {
      ended = false;
      delete document.getElementById('screen').dataset.ended;
      say();
    },
  };
})();
