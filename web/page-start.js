// The start screen: what the demonstration is, its keys and the flashing
// warning. The first key, click or tap leaves it and starts the program
// with its sound; a swipe scrolls it (on a phone it is longer than the
// screen). ?autostart goes without it.
function pageStart(autostart, onStart) {
  const startPanel = document.getElementById('start');
  let startRequested = null;
  const started = new Promise(function (resolve) {
    startRequested = resolve;
  });
  for (const place of document.querySelectorAll('.keys-help')) {
    place.appendChild(document.getElementById('keys-text').content.cloneNode(true));
  }
  function start() {
    if (startPanel.hidden || pageLoadFailed.file) return;
    startPanel.hidden = true;
    onStart();
    startRequested();
  }
  startPanel.addEventListener('click', start);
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
  if (autostart) {
    startPanel.hidden = true;
    startRequested();
  }
  return {
    start: start,
    // Resolved once the program may start.
    started: started,
  };
}
