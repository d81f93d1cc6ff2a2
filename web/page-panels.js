// The page's bar: the Keys panel, Save picture, Full screen and the link to
// the other program.
function pagePanels(params, features, frameCanvas, closed) {
  const helpPanel = document.getElementById('help');
  function closeHelp() {
    helpPanel.hidden = true;
    closed();
  }
  document.getElementById('help-button').addEventListener('click', function () {
    helpPanel.hidden = false;
    document.getElementById('help-close').focus();
  });
  document.getElementById('help-close').addEventListener('click', closeHelp);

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

  return {help: helpPanel, closeHelp: closeHelp, toggleFullScreen: toggleFullScreen};
}
