// The page around the program: the start screen, the picture, the keyboard
// and the touch keys, the notices, the help panel, the screen reader's text
// and the offline cache. The program calls Module.attractorPage.
Module.attractorPage = (function () {
  const params = new URLSearchParams(location.search);
  // The frame at its own size, brought up to date only when it is read
  // (the picture button, tests): nothing shows it.
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  let screenStale = false;
  function frameCanvas() {
    if (screenStale && picture) screenContext.putImageData(picture, 0, 0);
    screenStale = false;
    return screen;
  }
  const view = document.getElementById('view'); // what is shown
  const viewContext = view.getContext('2d');
  const stage = document.getElementById('stage');
  const box = document.getElementById('box');
  const keysPanel = document.getElementById('keys');
  const noticeStrip = document.getElementById('notice');
  const reader = document.getElementById('reader');
  const startPanel = document.getElementById('start');
  const helpPanel = document.getElementById('help');
  // What this browser offers (web/features.js).
  const features = pageFeatures(window);
  const keys = [];
  let clicked = false;
  let ended = false;
  let arrived = false; // the program's WebAssembly runs
  let picture = null;
  const notices = []; // one sentence each, in the strip below the picture
  let soundNotice = '';
  let scale = {x: null, y: null};

  // --- Notices ---------------------------------------------------------
  function sentence(text) {
    const trimmed = text.trim();
    const first = trimmed.charAt(0).toUpperCase() + trimmed.slice(1);
    return /[.!?]$/.test(first) ? first : first + '.';
  }
  // A program that did not load is the only thing said (see shell.html).
  const loadFailed = () => !!pageLoadFailed.file;
  function say() {
    if (loadFailed()) return;
    const speakerProblem = !features.sound
      ? ['This browser plays no sound.']
      : speaker.problem()
        ? [sentence(speaker.problem())]
        : [];
    // Past the start screen before the program is there (a slow network).
    const loading =
      !arrived && startPanel.hidden ? ['The program is still loading; keys pressed now count once it runs.'] : [];
    const lines = ended
      ? ['The program has ended. Press a key or ' + (features.touch ? 'tap' : 'click') + ' to start it again.']
      : loading.concat(
          notices,
          speakerProblem,
          soundNotice && features.sound && !speaker.started() && !speaker.problem() ? [soundNotice] : [],
        );
    noticeStrip.replaceChildren(
      ...lines.map(function (line) {
        const p = document.createElement('p');
        p.textContent = line;
        return p;
      }),
    );
    placeNotices();
    layout();
  }
  // While the start screen is up the notices are on it, above its text.
  const startNotices = document.getElementById('start-notices');
  function placeNotices() {
    if (!startPanel.hidden) {
      if (noticeStrip.parentNode !== startNotices) startNotices.append(noticeStrip);
    } else if (noticeStrip.parentNode === startNotices) {
      if (stage.classList.contains('beside')) side.append(noticeStrip);
      else stage.after(noticeStrip);
    }
  }
  function addNotice(text) {
    const line = sentence(text);
    if (!notices.includes(line)) notices.push(line);
    say();
  }

  // --- Sound -----------------------------------------------------------
  // The speaker is web/sound.js's (loaded before this file). Browsers start
  // sound only in the handler of something the user did (in WebKit a key, a
  // click or a touch's end); a context made or resumed elsewhere stays
  // suspended, so each such event tries again.
  const speaker = Module.attractorSound;
  function startSound() {
    if (!features.sound) return;
    speaker.start();
    say();
  }

  // --- The picture -------------------------------------------------------
  // The largest 4:3 box of the space left; the backing canvas is the frame
  // enlarged by the largest whole factor that fits the box's device pixels,
  // drawn with nearest pixels, and the browser smooths it to the box (see
  // axis() for a box smaller than the frame).
  const bar = document.getElementById('bar');
  const side = document.getElementById('side');
  function layout() {
    const touch = stage.classList.contains('touch');
    const beside = touch && innerWidth > innerHeight;
    if (beside !== stage.classList.contains('beside')) {
      stage.classList.toggle('beside', beside);
      if (beside) {
        side.prepend(bar);
        side.append(noticeStrip);
      } else {
        stage.before(bar);
        stage.after(noticeStrip);
      }
      placeNotices();
    }
    const room = box.getBoundingClientRect();
    if (room.width <= 0 || room.height <= 0) return;
    const width = Math.min(room.width, (room.height * 4) / 3);
    const height = (width * 3) / 4;
    const ratio = window.devicePixelRatio || 1;
    const across = axis(screen.width, width * ratio);
    const down = axis(screen.height, height * ratio);
    // A picture shrunk is shown at the device's own pixels.
    view.style.width = (across.taps ? across.size / ratio : width) + 'px';
    view.style.height = (down.taps ? down.size / ratio : height) + 'px';
    if (
      across.size !== view.width ||
      down.size !== view.height ||
      !scale.x ||
      across.key !== scale.x.key ||
      down.key !== scale.y.key
    ) {
      scale = {x: across, y: down};
      view.width = across.size;
      view.height = down.size;
      drawView(0, 0, screen.width, screen.height);
    }
  }
  // How one axis of the frame goes into the backing canvas: enlarged by the
  // largest whole factor that fits the device pixels, or, where it must
  // shrink, to those pixels with each one the average of what it covers,
  // so that no one-pixel stroke is lost.
  function axis(source, device) {
    const room = Math.max(1, Math.round(device));
    if (room >= source) {
      const factor = Math.floor(room / source);
      return {key: 'x' + factor, size: source * factor, factor: factor, taps: null};
    }
    const step = source / room;
    const taps = [];
    for (let i = 0; i < room; i++) {
      const from = i * step;
      const to = from + step;
      const tap = [];
      for (let at = Math.floor(from); at < Math.min(source, Math.ceil(to)); at++) {
        const part = Math.min(to, at + 1) - Math.max(from, at);
        if (part > 1e-9) tap.push(at, part / step);
      }
      taps.push(tap);
    }
    return {key: 'to' + room, size: room, factor: room / source, taps: taps};
  }
  // The frame's rectangle into the backing canvas, in JavaScript: a canvas
  // drawn into another costs the browser far more for the many small
  // rectangles of a text screen.
  let enlarged = null;
  function drawView(x, y, w, h) {
    if (!picture || !scale.x) return;
    // At one pixel for one the frame goes in as it is.
    if (!scale.x.taps && !scale.y.taps && scale.x.factor === 1 && scale.y.factor === 1) {
      viewContext.putImageData(picture, 0, 0, x, y, w, h);
      return;
    }
    if (!enlarged || enlarged.width !== view.width || enlarged.height !== view.height) {
      enlarged = viewContext.createImageData(view.width, view.height);
    }
    if (scale.x.taps || scale.y.taps) {
      drawAveraged(x, y, w, h);
      return;
    }
    const from = new Uint32Array(picture.data.buffer);
    const to = new Uint32Array(enlarged.data.buffer);
    const sx = scale.x.factor;
    const sy = scale.y.factor;
    const stride = view.width;
    for (let row = y; row < y + h; row++) {
      const line = row * sy * stride;
      for (let column = x; column < x + w; column++) {
        const pixel = from[row * screen.width + column];
        for (let i = 0, at = line + column * sx; i < sx; i++) to[at + i] = pixel;
      }
      for (let i = 1; i < sy; i++) to.copyWithin(line + i * stride + x * sx, line + x * sx, line + (x + w) * sx);
    }
    viewContext.putImageData(enlarged, 0, 0, x * sx, y * sy, w * sx, h * sy);
  }
  // An axis's taps for the target pixels first to last: [source, weight, ...].
  function tapsOf(a, first, last) {
    const taps = [];
    for (let i = first; i < last; i++) taps.push(a.taps ? a.taps[i] : [Math.floor(i / a.factor), 1]);
    return taps;
  }
  function drawAveraged(x, y, w, h) {
    const left = Math.floor(x * scale.x.factor);
    const right = Math.min(view.width, Math.ceil((x + w) * scale.x.factor) + 1);
    const top = Math.floor(y * scale.y.factor);
    const bottom = Math.min(view.height, Math.ceil((y + h) * scale.y.factor) + 1);
    const across = tapsOf(scale.x, left, right);
    const down = tapsOf(scale.y, top, bottom);
    const from = picture.data;
    const to = enlarged.data;
    for (let j = 0; j < down.length; j++) {
      const rows = down[j];
      for (let i = 0; i < across.length; i++) {
        const columns = across[i];
        let r = 0;
        let g = 0;
        let b = 0;
        for (let v = 0; v < rows.length; v += 2) {
          const line = rows[v] * screen.width;
          for (let u = 0; u < columns.length; u += 2) {
            const weight = rows[v + 1] * columns[u + 1];
            const at = (line + columns[u]) * 4;
            r += from[at] * weight;
            g += from[at + 1] * weight;
            b += from[at + 2] * weight;
          }
        }
        const out = ((top + j) * view.width + left + i) * 4;
        to[out] = r;
        to[out + 1] = g;
        to[out + 2] = b;
        to[out + 3] = 255;
      }
    }
    viewContext.putImageData(enlarged, 0, 0, left, top, right - left, bottom - top);
  }
  new ResizeObserver(layout).observe(box);
  window.addEventListener('resize', layout);

  // --- Keys --------------------------------------------------------------
  // Keys the browser would take for itself (help, focus, going back,
  // scrolling) stay with the program; the browser keeps its own shortcuts.
  function browserKeeps(event) {
    if (event.metaKey) return true;
    if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return true;
    return event.ctrlKey && !event.altKey && ['KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyL', 'KeyQ'].includes(event.code);
  }
  // The whole page goes full screen, so that its buttons (this one among
  // them) and the touch keys stay with the picture. Where nothing can be
  // shown full screen (an iPhone), no button offers it.
  const fullButton = document.getElementById('full-button');
  fullButton.hidden = !features.fullscreen;
  function toggleFullScreen() {
    if (features.fullscreen) pageFullscreen.toggle(document.documentElement);
  }
  for (const change of ['fullscreenchange', 'webkitfullscreenchange']) {
    document.addEventListener(change, function () {
      fullButton.textContent = pageFullscreen.element() ? 'Leave full screen' : 'Full screen';
    });
  }

  const modifierKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta'];
  window.addEventListener('keydown', function (event) {
    if (browserKeeps(event) || loadFailed()) return;
    if (!startPanel.hidden) {
      if (event.key === 'Tab' || modifierKeys.includes(event.key)) return;
      event.preventDefault();
      start();
      return;
    }
    if (!helpPanel.hidden) {
      if (event.key === 'Escape') {
        event.preventDefault();
        closeHelp();
      }
      return;
    }
    event.preventDefault();
    // After the end a key starts the program again; a modifier alone is not one.
    if (ended && modifierKeys.includes(event.key)) return;
    startSound();
    // Alt+Enter is the page's, as it is the window's: full screen and back.
    if (event.altKey && !event.ctrlKey && event.code === 'Enter') {
      toggleFullScreen();
      return;
    }
    keys.push({
      code: event.code,
      key: event.key,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'),
      numLock: event.getModifierState('NumLock'),
      capsLock: event.getModifierState('CapsLock'),
    });
  });
  // A click on the page's own buttons and links is not one for the program.
  window.addEventListener('mousedown', function (event) {
    if (loadFailed() || (event.target.closest && event.target.closest('button, a'))) return;
    if (startPanel.hidden && helpPanel.hidden) {
      startSound();
      clicked = true;
    }
  });
  for (const gesture of ['touchend', 'click']) {
    window.addEventListener(gesture, function () {
      if (startPanel.hidden && helpPanel.hidden && !loadFailed()) startSound();
    });
  }

  // The touch keys: what a US keyboard's key gives, for the same path as
  // the keyboard's.
  function key(label, code, keyValue, shift, name) {
    return {label: label, code: code, key: keyValue, shift: !!shift, name: name || label};
  }
  const letter = (c) => key(c, 'Key' + c.toUpperCase(), c, c !== c.toLowerCase());
  const digit = (d) => key(d, 'Digit' + d, d);
  const escape = key('Esc', 'Escape', 'Escape', false, 'Escape');
  const keySets = {
    title: [key('Go on', 'Space', ' ', false, 'Any key')],
    'view-menu': [digit('1'), digit('2'), digit('3'), letter('x')],
    'sound-menu': [digit('0'), digit('1'), letter('x')],
    number: [...'1234567890']
      .map(digit)
      .concat([
        key('.', 'Period', '.'),
        key('-', 'Minus', '-'),
        key('+', 'Equal', '+', true),
        letter('E'),
        letter('D'),
        key('⌫', 'Backspace', 'Backspace', false, 'Backspace'),
        escape,
        key('Enter', 'Enter', 'Enter'),
      ]),
    run: [letter('s'), letter('f'), escape],
    busy: [],
    ended: [key('Start again', 'Space', ' ', false, 'Start again')],
  };
  const exitKey = key('F1', 'F1', 'F1', false, 'F1, end');
  // Until the program says what it waits in, every key it reads.
  const everyKey = [...'1234567890']
    .map(digit)
    .concat([letter('s'), letter('f'), letter('x')], keySets.number.slice(10), [keySets.title[0]]);
  let inputKind = null;
  let inputLabel = '';

  // A held key repeats after half a second, some 30 times a second.
  const kRepeatDelayMs = 500;
  const kRepeatMs = 33;
  let repeat = null;
  function stopRepeat() {
    clearTimeout(repeat);
    clearInterval(repeat);
    repeat = null;
  }
  function showTouchKeys() {
    stopRepeat();
    const offered = (inputKind === null ? everyKey : keySets[inputKind] || []).concat([exitKey]);
    keysPanel.replaceChildren(
      ...offered.map(function (k) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = k.label;
        button.setAttribute('aria-label', k.name);
        button.dataset.code = k.code;
        button.dataset.key = k.key;
        // The key goes as the touch begins, as a key press would, and a key
        // held repeats as a keyboard's does (Escape held in a sound-on run,
        // "s" held for a slower drawing); F1 once is enough.
        const press = function () {
          keys.push({
            code: k.code,
            key: k.key,
            shift: k.shift,
            ctrl: false,
            alt: false,
            altGraph: false,
            numLock: true,
            capsLock: false,
          });
        };
        button.addEventListener('pointerdown', function (event) {
          event.preventDefault();
          stopRepeat();
          press();
          if (k.code === 'F1') return;
          repeat = setTimeout(function () {
            repeat = setInterval(press, kRepeatMs);
          }, kRepeatDelayMs);
        });
        for (const end of ['pointerup', 'pointercancel', 'pointerleave']) button.addEventListener(end, stopRepeat);
        return button;
      }),
    );
    keysPanel.dataset.kind = inputKind === null ? 'all' : inputKind;
  }
  stage.classList.toggle('touch', features.touch);
  showTouchKeys();

  // --- The screen reader's text -------------------------------------------
  // The text screen's lines, at most a few times a second; in a run the
  // run's label.
  let readerText = '';
  // Arrows, box drawing, blocks, shapes and the symbols (notes, suits, faces).
  const decoration = /[\u2190-\u21ff\u2022\u221f\u2500-\u26ff]/g;
  let readerTimer = null;
  function updateReader() {
    readerTimer = null;
    const text = inputKind === 'run' && inputLabel ? inputLabel : readerText;
    // Borders, notes and other drawing are left out, so that the title
    // reads as its words; a line of drawing alone goes.
    const lines = text
      .split('\n')
      .map(function (line) {
        return line.replace(decoration, ' ');
      })
      .filter(function (line) {
        return /[\p{L}\p{N}]/u.test(line);
      });
    const shown = Array.from(reader.children);
    lines.forEach(function (line, i) {
      if (shown[i]) {
        if (shown[i].textContent !== line) shown[i].textContent = line;
      } else {
        const div = document.createElement('div');
        div.textContent = line;
        reader.appendChild(div);
      }
    });
    for (let i = lines.length; i < shown.length; i++) shown[i].remove();
  }
  function readSoon() {
    if (readerTimer === null) readerTimer = setTimeout(updateReader, 400);
  }

  // --- Start screen, help, full screen, picture, the other program --------
  let startRequested = null;
  const started = new Promise(function (resolve) {
    startRequested = resolve;
  });
  function start() {
    if (startPanel.hidden || loadFailed()) return;
    startPanel.hidden = true;
    say();
    startSound();
    view.focus();
    startRequested();
  }
  startPanel.addEventListener('click', start);
  // A tap starts; a swipe scrolls the start screen (on a phone it is longer
  // than the screen) and does not.
  let touchFrom = null;
  startPanel.addEventListener(
    'touchstart',
    function (event) {
      const touch = event.changedTouches[0];
      touchFrom = {x: touch.clientX, y: touch.clientY, top: startPanel.scrollTop};
    },
    {passive: true},
  );
  startPanel.addEventListener('touchend', function (event) {
    const touch = event.changedTouches[0];
    const from = touchFrom;
    touchFrom = null;
    if (!from || Math.hypot(touch.clientX - from.x, touch.clientY - from.y) > 10 || startPanel.scrollTop !== from.top)
      return;
    if (event.cancelable) event.preventDefault();
    start();
  });
  for (const place of document.querySelectorAll('.keys-help')) {
    place.appendChild(document.getElementById('keys-text').content.cloneNode(true));
  }
  function closeHelp() {
    helpPanel.hidden = true;
    view.focus();
  }
  document.getElementById('help-button').addEventListener('click', function () {
    helpPanel.hidden = false;
    document.getElementById('help-close').focus();
  });
  document.getElementById('help-close').addEventListener('click', closeHelp);
  fullButton.addEventListener('click', toggleFullScreen);
  document.getElementById('shot-button').addEventListener('click', function () {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const name =
      'attractor-' +
      now.getFullYear() +
      two(now.getMonth() + 1) +
      two(now.getDate()) +
      '-' +
      two(now.getHours()) +
      two(now.getMinutes()) +
      two(now.getSeconds()) +
      '.png';
    frameCanvas().toBlob(function (blob) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(function () {
        URL.revokeObjectURL(link.href);
      }, 10000);
    }, 'image/png');
  });
  // The link to the other program keeps the other settings.
  const layers = params.has('layers');
  const other = new URLSearchParams(params);
  if (layers) other.delete('layers');
  else other.set('layers', '');
  const otherLink = document.getElementById('other');
  // A setting without a value is written bare, as in ?layers&autostart.
  otherLink.href =
    '?' +
    Array.from(other, function (pair) {
      return pair[1] === ''
        ? encodeURIComponent(pair[0])
        : encodeURIComponent(pair[0]) + '=' + encodeURIComponent(pair[1]);
    }).join('&');
  otherLink.textContent = layers ? 'One pass at a time' : 'Passes in layers';
  document.getElementById('name').textContent = layers ? 'Chaos Pairs (layers)' : 'Chaos Pairs';

  soundNotice = features.touch
    ? 'Sound starts with the first tap or key.'
    : 'Sound starts with the first key or click.';
  if (params.has('autostart')) {
    startPanel.hidden = true;
    startRequested();
    // Without the start screen, the sound starts at once where the browser
    // allows it (kiosks, tests), else with the first key, tap or click.
    startSound();
  }

  // A load that fails says why, instead of a black picture.
  // Before the program runs, that is its file not loading (or not a
  // program); later, the program stopping.
  Module.onAbort = function (what) {
    if (!Module.calledRun) pageLoadFailed('index.wasm');
    else addNotice('The program stopped: ' + String(what || 'unknown reason').replace(/\.$/, ''));
  };
  // A fetch of the WebAssembly that fails in the network is not always
  // taken to the abort handler.
  window.addEventListener('unhandledrejection', function () {
    if (!Module.calledRun) pageLoadFailed('index.wasm');
  });
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('service-worker.js').catch(function () {});
  }

  // The rectangles of a frame (the title's notes make dozens) are painted
  // together at the browser's next frame, each on its own: their union is
  // often most of the screen.
  let dirty = []; // x, y, w, h, ...
  function paint() {
    const changed = dirty;
    dirty = [];
    for (let i = 0; i < changed.length; i += 4) {
      drawView(changed[i], changed[i + 1], changed[i + 2], changed[i + 3]);
    }
  }

  say();
  if (loadFailed()) startPanel.hidden = true;
  return {
    sound: speaker.heard,
    soundChanged: say,
    features: features,
    // The frame at its own size, as the program last presented it.
    frameCanvas: frameCanvas,
    // The program asks for the start as soon as it runs.
    started: function () {
      arrived = true;
      for (const button of document.querySelectorAll('[data-needs-program]')) button.disabled = false;
      say();
      return started;
    },
    takeKey: function () {
      return keys.shift();
    },
    takeClick: function () {
      const was = clicked;
      clicked = false;
      return was;
    },
    // A changed rectangle of the frame, from the program's memory: rgba is
    // where the whole frame starts there.
    showRect: function (heap, rgba, width, height, x, y, w, h) {
      if (screen.width !== width || screen.height !== height || !picture) {
        screen.width = width;
        screen.height = height;
        picture = screenContext.createImageData(width, height);
        dirty = [];
        scale = {x: null, y: null};
        layout();
      }
      for (let row = y; row < y + h; row++) {
        const from = rgba + (row * width + x) * 4;
        picture.data.set(heap.subarray(from, from + w * 4), (row * width + x) * 4);
      }
      screenStale = true;
      if (dirty.length === 0) requestAnimationFrame(paint);
      dirty.push(x, y, w, h);
    },
    // What the program waits in: the touch keys follow it.
    inputState: function (kind, label) {
      if (kind !== inputKind) {
        inputKind = kind;
        showTouchKeys();
      }
      if (label !== inputLabel) {
        inputLabel = label;
        readSoon();
      }
    },
    screenText: function (text) {
      readerText = text;
      readSoon();
    },
    notice: function (text) {
      addNotice(text);
    },
    ended: function (status) {
      ended = true;
      screen.dataset.ended = String(status);
      say();
    },
    running: function () {
      ended = false;
      delete screen.dataset.ended;
      say();
    },
  };
})();
