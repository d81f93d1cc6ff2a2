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
  let audio = null;
  let ended = false;
  let picture = null;
  // What the speaker has rendered, for those who look from outside.
  const sound = {blocks: 0, peak: 0, way: ''};
  let soundHint = !features.sound ? 'This browser plays no sound.'
                  : features.touch ? 'Sound starts with the first tap or key.' : 'Sound starts with the first key or click.';
  let settingNotice = '';

  function say() {
    notice.textContent = ended ? 'The program has ended. Press a key or click to start it again.'
                               : [settingNotice, audio ? '' : soundHint].filter(Boolean).join(' ');
  }

  // Browsers start sound only in the handler of something the user did (in
  // WebKit a key, a click or a touch's end); a context made or resumed
  // elsewhere stays suspended, so each such event tries again.
  function startSound() {
    if (audio) {
      if (audio.state === 'suspended') audio.resume();
      return;
    }
    if (!features.sound) return;
    try {
      audio = new (window.AudioContext || window.webkitAudioContext)();
      const frames = 2048;
      const node = audio.createScriptProcessor(frames, 0, 1);
      const buffer = Module._malloc(frames * 4);
      node.onaudioprocess = function (event) {
        const out = event.outputBuffer.getChannelData(0);
        Module._attractor_render_sound(buffer, out.length, audio.sampleRate);
        out.set(HEAPF32.subarray(buffer >> 2, (buffer >> 2) + out.length));
        for (let i = 0; i < out.length; i++) sound.peak = Math.max(sound.peak, Math.abs(out[i]));
        sound.blocks++;
      };
      node.connect(audio.destination);
      sound.way = 'ScriptProcessorNode';
      audio.resume();
    } catch (error) {
      soundHint = 'No sound: ' + error.message;
    }
    say();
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

  say();
  return {
    sound: sound,
    features: features,
    takeKey: function () { return keys.shift(); },
    takeClick: function () { const was = clicked; clicked = false; return was; },
    // A changed rectangle of the frame, from the program's memory: rgba is
    // where the whole frame starts there.
    showRect: function (heap, rgba, width, height, x, y, w, h) {
      if (canvas.width !== width || canvas.height !== height || !picture) {
        canvas.width = width;
        canvas.height = height;
        picture = context.createImageData(width, height);
      }
      for (let row = y; row < y + h; row++) {
        const from = rgba + (row * width + x) * 4;
        picture.data.set(heap.subarray(from, from + w * 4), (row * width + x) * 4);
      }
      context.putImageData(picture, 0, 0, x, y, w, h);
    },
    notice: function (text) { settingNotice = text; console.warn(text); say(); },
    ended: function (status) { ended = true; canvas.dataset.ended = String(status); say(); },
    running: function () { ended = false; delete canvas.dataset.ended; say(); },
  };
})();
