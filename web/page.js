// The page around the program: the canvas, the keyboard, the sound, and
// what the page says. The program calls Module.attractorPage.
Module.attractorPage = (function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const notice = document.getElementById('notice');
  const features = pageFeatures(window);
  const fullButton = document.getElementById('full-button');
  const keys = [];
  let clicked = false;
  let ended = false;
  let picture = null;
  let settingNotice = '';

  function say() {
    const sound = Module.attractorSound;
    const firstHint = features.touch ? 'Sound starts with the first tap or key.' : 'Sound starts with the first key or click.';
    const soundHint = !features.sound ? 'This browser plays no sound.'
                                      : sound.problem() || (sound.started() ? '' : firstHint);
    notice.textContent = ended ? 'The program has ended. Press a key or click to start it again.'
                               : [settingNotice, soundHint].filter(Boolean).join(' ');
  }

  // Browsers start sound only in the handler of something the user did (in
  // WebKit a key, a click or a touch's end); a context made or resumed
  // elsewhere stays suspended, so each such event tries again.
  function startSound() {
    if (!features.sound) return;
    Module.attractorSound.start();
  }

  // Keys the browser would take for itself (help, focus, going back,
  // scrolling) stay with the program; the browser keeps its own shortcuts.
  function browserKeeps(event) {
    if (event.metaKey) return true;
    if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return true;
    return event.ctrlKey && !event.altKey && ['KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyL', 'KeyQ'].includes(event.code);
  }

  window.addEventListener('keydown', function (event) {
    if (browserKeeps(event)) return;
    event.preventDefault();
    startSound();
    // Alt+Enter is the page's, as it is the window's: full screen and back.
    if (event.altKey && !event.ctrlKey && event.code === 'Enter') {
      if (features.fullscreen) pageFullscreen.toggle(canvas);
      return;
    }
    keys.push({
      code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey,
      altGraph: event.getModifierState('AltGraph'), numLock: event.getModifierState('NumLock'),
      capsLock: event.getModifierState('CapsLock'),
    });
  });
  window.addEventListener('mousedown', function () {
    startSound();
    clicked = true;
    canvas.focus();
  });
  // On a phone WebKit unlocks sound in a touch's end, not in its start.
  window.addEventListener('touchend', startSound);
  window.addEventListener('click', startSound);

  // Where elements cannot be shown full screen (an iPhone), no button offers it.
  fullButton.hidden = !features.fullscreen;
  // A press on it is not the program's click.
  fullButton.addEventListener('mousedown', function (event) { event.stopPropagation(); });
  fullButton.addEventListener('click', function () { pageFullscreen.toggle(canvas); });

  // What changed since the last paint, as one box.
  let dirty = null;
  function paint() {
    if (!dirty) return;
    context.putImageData(picture, 0, 0, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top);
    dirty = null;
  }

  // Without the page's start, the sound starts at once where the browser allows it.
  if (new URLSearchParams(location.search).has('autostart')) startSound();
  say();
  return {
    sound: Module.attractorSound.heard,
    soundChanged: say,
    features: features,
    takeKey: function () { return keys.shift(); },
    takeClick: function () { const was = clicked; clicked = false; return was; },
    // A changed rectangle of the frame, from the program's memory: rgba is
    // where the whole frame starts there. The rectangles of a frame (the
    // title's notes make dozens) are painted together, once, at the
    // browser's next frame.
    showRect: function (heap, rgba, width, height, x, y, w, h) {
      if (canvas.width !== width || canvas.height !== height || !picture) {
        canvas.width = width;
        canvas.height = height;
        picture = context.createImageData(width, height);
        dirty = null;
      }
      for (let row = y; row < y + h; row++) {
        const from = rgba + (row * width + x) * 4;
        picture.data.set(heap.subarray(from, from + w * 4), (row * width + x) * 4);
      }
      if (!dirty) {
        dirty = {left: x, top: y, right: x + w, bottom: y + h};
        requestAnimationFrame(paint);
      } else {
        dirty.left = Math.min(dirty.left, x);
        dirty.top = Math.min(dirty.top, y);
        dirty.right = Math.max(dirty.right, x + w);
        dirty.bottom = Math.max(dirty.bottom, y + h);
      }
    },
    notice: function (text) { settingNotice = text; console.warn(text); say(); },
    ended: function (status) { ended = true; canvas.dataset.ended = String(status); say(); },
    running: function () { ended = false; delete canvas.dataset.ended; say(); },
  };
})();
