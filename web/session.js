// Kept sessions in the page: "Keep this session" downloads the session so
// far as a file and gives a link that carries it in its fragment
// (#session=, deflated and in base64url); a page opened with such a link,
// or with a session file, plays it back. The program calls
// Module.attractorSession.toPlay() once at the start.
Module.attractorSession = (function () {
  const prefix = '#session=';

  function toBase64Url(bytes) {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }
  function fromBase64Url(text) {
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }
  async function through(bytes, stream) {
    return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer());
  }
  async function linkFor(text) {
    const packed = await through(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
    return location.origin + location.pathname + location.search + prefix + toBase64Url(packed);
  }
  async function textOfLink(fragment) {
    const bytes = await through(fromBase64Url(fragment), new DecompressionStream('deflate-raw'));
    return new TextDecoder().decode(bytes);
  }
  function say(text) {
    if (Module.attractorPage && Module.attractorPage.notice) Module.attractorPage.notice(text);
  }

  // In the page's bar, beside its other buttons: keep, open a file, and
  // the link of the last session kept.
  const bar = document.getElementById('bar');
  const keep = document.createElement('button');
  keep.type = 'button';
  keep.id = 'keep-session';
  keep.textContent = 'Keep this session';
  keep.dataset.needsProgram = ''; // enabled once the program runs (web/page.js)
  keep.disabled = true;
  const play = document.createElement('button');
  play.type = 'button';
  play.id = 'play-session';
  play.textContent = 'Play a session file';
  const file = document.createElement('input');
  file.type = 'file';
  file.id = 'open-session';
  file.accept = '.session,text/plain';
  file.hidden = true;
  play.addEventListener('click', function () {
    play.blur();
    file.click();
  });
  const link = document.createElement('a');
  link.id = 'session-link';
  link.textContent = '';
  bar.insertBefore(link, bar.querySelector('#help-button'));
  bar.insertBefore(keep, link);
  bar.insertBefore(play, link);
  bar.appendChild(file);

  keep.addEventListener('click', async function () {
    keep.blur(); // the keys are the program's
    const text = UTF8ToString(Module._attractor_kept_session());
    if (!text) return;
    const stamp = new Date().toISOString().replace(/[-:]/g, '').replace(/\..*/, '');
    const download = document.createElement('a');
    download.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    download.download = 'attractor-' + stamp + '.session';
    download.click();
    URL.revokeObjectURL(download.href);
    try {
      link.href = await linkFor(text);
      link.textContent = 'link to this session (' + link.href.length + ' characters)';
    } catch (error) {
      link.removeAttribute('href');
      link.textContent = 'no link: ' + error.message;
    }
  });
  // A file opened is played from its link, so the address bar holds it.
  file.addEventListener('change', async function () {
    file.blur();
    if (!file.files.length) return;
    try {
      location.href = await linkFor(await file.files[0].text());
      location.reload();
    } catch (error) {
      say('The session file cannot be opened: ' + error.message);
    }
  });
  window.addEventListener('keydown', function (event) {
    if (event.code === 'Pause' && !event.ctrlKey && Module.calledRun) Module._attractor_toggle_pause();
  });

  return {
    toPlay: async function () {
      if (!location.hash.startsWith(prefix)) return null;
      try {
        return await textOfLink(location.hash.slice(prefix.length));
      } catch {
        say('The link\u2019s session cannot be read (it is cut short or changed); playing live.');
        return null;
      }
    },
  };
})();
