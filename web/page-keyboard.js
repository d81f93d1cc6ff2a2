// The keyboard, the mouse and the sound's first gesture. While the picture
// (or nothing) has the focus every key but the browser's own shortcuts
// goes to the program, Tab too; Shift+Tab, which no screen of the program
// gives a meaning, takes the focus from the picture to the page's buttons,
// whose Tab order leads back to the picture.
function pageKeyboard(page) {
  const view = document.getElementById('view');
  const bar = document.getElementById('bar');
  const startPanel = document.getElementById('start');
  const modifierKeys = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta'];

  // Keys the browser would take for itself (help, focus, going back,
  // scrolling) stay with the program; the browser keeps its own shortcuts.
  function browserKeeps(event) {
    if (event.metaKey) return true;
    if (event.code === 'F5' || event.code === 'F11' || event.code === 'F12') return true;
    return event.ctrlKey && !event.altKey && ['KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyL', 'KeyQ'].includes(event.code);
  }
  // Tab by its place too: WebKitGTK names Shift+Tab's key "Unidentified".
  const isTab = (event) => event.key === 'Tab' || event.code === 'Tab';
  const wayOut = (event) => isTab(event) && event.shiftKey && !event.ctrlKey && !event.altKey;

  // The page's buttons and links as the keyboard goes through them.
  function controls() {
    return Array.from(bar.querySelectorAll('button, a[href]')).filter(function (element) {
      return !element.disabled && element.getClientRects().length > 0;
    });
  }
  // Set while the keyboard has taken the focus to the page's buttons: keys
  // are then the page's (Tab, Enter, Space), until the picture has the
  // focus again. A click on a button leaves the keys with the program.
  let onButtons = false;
  view.addEventListener('focus', function () {
    onButtons = false;
  });
  window.addEventListener(
    'pointerdown',
    function () {
      onButtons = false;
    },
    true,
  );
  function toButtons() {
    const first = controls()[0];
    if (!first) return;
    onButtons = true;
    first.focus();
  }
  // Tab past the last button (Shift+Tab before the first) goes back to the
  // picture, wherever the bar is laid out.
  function throughButtons(event) {
    if (!isTab(event) || event.ctrlKey || event.altKey) return false;
    const all = controls();
    const at = all.indexOf(document.activeElement);
    if (at < 0) return false;
    if ((!event.shiftKey && at === all.length - 1) || (event.shiftKey && at === 0)) {
      event.preventDefault();
      view.focus();
    }
    return true;
  }

  window.addEventListener('keydown', function (event) {
    if (browserKeeps(event) || page.loadFailed()) return;
    if (!startPanel.hidden) {
      if (isTab(event) || modifierKeys.includes(event.key)) return;
      event.preventDefault();
      page.start();
      return;
    }
    const close = page.panel();
    if (close) {
      if (event.key === 'Escape') {
        event.preventDefault();
        close();
      }
      return;
    }
    if (onButtons && bar.contains(document.activeElement)) {
      throughButtons(event);
      return;
    }
    event.preventDefault();
    if (wayOut(event)) {
      toButtons();
      return;
    }
    // After the end a key starts the program again; a modifier alone is not one.
    if (page.ended() && modifierKeys.includes(event.key)) return;
    page.startSound();
    // Alt+Enter is the page's, as it is the window's: full screen and back.
    if (event.altKey && !event.ctrlKey && event.code === 'Enter') {
      page.toggleFullScreen();
      return;
    }
    page.pushKey({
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
    if (page.loadFailed() || (event.target.closest && event.target.closest('button, a'))) return;
    if (startPanel.hidden && !page.panel()) {
      page.startSound();
      page.click();
    }
  });
  for (const gesture of ['touchend', 'click']) {
    window.addEventListener(gesture, function () {
      if (startPanel.hidden && !page.panel() && !page.loadFailed()) page.startSound();
    });
  }
}
