// The touch keys: the keys the program answers at that moment, as it names
// them with each change of what it waits in (key values, "any" for any
// key), and F1, which ends it from anywhere. A touch key goes the way a
// keyboard's goes: push() takes what a US keyboard's key gives.
function pageTouchKeys(panel, push) {
  function key(label, code, keyValue, shift, name) {
    return {label: label, code: code, key: keyValue, shift: !!shift, name: name || label};
  }
  // A key value as a touch key, or null for one no key of the table types.
  const named = {
    any: key('Go on', 'Space', ' ', false, 'Any key'),
    '.': key('.', 'Period', '.'),
    '-': key('-', 'Minus', '-'),
    '+': key('+', 'Equal', '+', true),
    Backspace: key('⌫', 'Backspace', 'Backspace', false, 'Backspace'),
    Escape: key('Esc', 'Escape', 'Escape', false, 'Escape'),
    Enter: key('Enter', 'Enter', 'Enter'),
  };
  function touchKey(value) {
    if (Object.prototype.hasOwnProperty.call(named, value)) return named[value];
    if (/^[0-9]$/.test(value)) return key(value, 'Digit' + value, value);
    if (/^[a-zA-Z]$/.test(value)) return key(value, 'Key' + value.toUpperCase(), value, value !== value.toLowerCase());
    return null;
  }
  const exitKey = key('F1', 'F1', 'F1', false, 'F1, end');
  // After the end any key starts the program again (the page's, not the
  // program's).
  const restartKey = key('Start again', 'Space', ' ', false, 'Start again');

  // A held key repeats after half a second, some 30 times a second.
  const kRepeatDelayMs = 500;
  const kRepeatMs = 33;
  let repeat = null;
  function stopRepeat() {
    clearTimeout(repeat);
    clearInterval(repeat);
    repeat = null;
  }
  function button(k) {
    const element = document.createElement('button');
    element.type = 'button';
    element.textContent = k.label;
    element.setAttribute('aria-label', k.name);
    element.dataset.code = k.code;
    element.dataset.key = k.key;
    element.tabIndex = -1; // for touch: a keyboard has keys of its own
    // The key goes as the touch begins, as a key press would, and a key
    // held repeats as a keyboard's does (Escape held in a sound-on run,
    // "s" held for a slower drawing); F1 once is enough.
    const press = function () {
      push({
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
    element.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      stopRepeat();
      press();
      if (k.code === 'F1') return;
      repeat = setTimeout(function () {
        repeat = setInterval(press, kRepeatMs);
      }, kRepeatDelayMs);
    });
    for (const end of ['pointerup', 'pointercancel', 'pointerleave']) element.addEventListener(end, stopRepeat);
    return element;
  }

  // kind: what the program waits in (null until it says); accepted: the
  // keys it names for that.
  function show(kind, accepted) {
    stopRepeat();
    const offered = (accepted || '').split(' ').filter(Boolean).map(touchKey).filter(Boolean);
    if (kind === 'ended') offered.push(restartKey);
    offered.push(exitKey);
    panel.replaceChildren(...offered.map(button));
    panel.dataset.kind = kind === null ? 'loading' : kind;
  }
  show(null, '');
  return {show: show};
}
