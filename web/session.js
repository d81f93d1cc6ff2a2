// Kept sessions in the page: "Keep this session" downloads the session so
// far as a file and gives a link that carries it in its fragment
// (#session=, deflated and in base64url); a page opened with such a link,
// or with a session file, plays it back. The program calls
// Module.attractorSession.toPlay() once at the start, and runEnded() at the
// end of each run. While a live run plays, its journal goes to the tab's
// own session storage at every key and twice a second; a reload (or a
// crashed tab the browser restores) finds it and offers it for keeping.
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
  // The link's session, inflated no further than `most` bytes: null past them.
  async function textOfLink(fragment, most) {
    const stream = new Blob([fromBase64Url(fragment)]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    const reader = stream.getReader();
    const chunks = [];
    let size = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      size += value.length;
      if (size > most) {
        await reader.cancel();
        return null;
      }
      chunks.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return new TextDecoder().decode(bytes);
  }
  // The cap the program reads sessions with, once it has said it.
  let mostBytes = null;
  const sizeText = (bytes) => bytes / (1 << 20) + ' MB';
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

  // The text downloaded as a session file, and its link beside the buttons.
  async function keepText(text) {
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
  }
  keep.addEventListener('click', function () {
    keep.blur(); // the keys are the program's
    const text = UTF8ToString(Module._attractor_kept_session());
    if (text) keepText(text);
  });
  // A file opened is played from its link, so the address bar holds it.
  file.addEventListener('change', async function () {
    file.blur();
    if (!file.files.length) return;
    if (mostBytes !== null && file.files[0].size > mostBytes) {
      say('The session file is refused: the session is larger than ' + sizeText(mostBytes) + '.');
      return;
    }
    try {
      location.href = await linkFor(await file.files[0].text());
      location.reload();
    } catch (error) {
      say('The session file cannot be opened: ' + error.message);
    }
  });
  // The journal: the live run's session as it goes, in this tab's storage
  // (none where the browser gives the page none).
  const journalKey = 'attractor.journal';
  const foundKey = 'attractor.found'; // journals found at a reload, not yet kept
  let storage = null;
  try {
    storage = window.sessionStorage;
  } catch {
    storage = null;
  }
  let journalRefused = false;
  function flushJournal() {
    if (!storage || !Module.calledRun) return;
    const part = UTF8ToString(Module._attractor_session_journal());
    if (!part) return;
    // A run's first part begins with the session's comment line.
    const before = part.startsWith('#') ? '' : storage.getItem(journalKey) || '';
    try {
      storage.setItem(journalKey, before + part);
    } catch (error) {
      if (!journalRefused)
        say('The tab keeps no more of the session (' + error.message + '): keep it with Keep this session.');
      journalRefused = true;
    }
  }
  setInterval(flushJournal, 500);
  window.addEventListener('keydown', function (event) {
    if (event.code === 'Pause' && !event.ctrlKey && Module.calledRun) Module._attractor_toggle_pause();
    setTimeout(flushJournal, 50); // once the program has been handed the key
  });

  // Journals found at the start, the newest last, offered one by one.
  function foundJournals() {
    try {
      return JSON.parse(storage.getItem(foundKey) || '[]');
    } catch {
      return [];
    }
  }
  const keepFound = document.createElement('button');
  keepFound.type = 'button';
  keepFound.id = 'keep-found-session';
  keepFound.textContent = 'Keep the session found';
  keepFound.hidden = true;
  bar.insertBefore(keepFound, link);
  function saveFound(found) {
    try {
      storage.setItem(foundKey, JSON.stringify(found));
    } catch {
      // What was found is still offered while the page is open.
    }
  }
  if (storage) {
    const found = foundJournals();
    const left = storage.getItem(journalKey);
    if (left) {
      found.push(left);
      storage.removeItem(journalKey);
      saveFound(found);
    }
    keepFound.hidden = found.length === 0;
    if (found.length) {
      say(
        'A session played in this tab before it was reloaded was found: Keep the session found saves it' +
          (found.length > 1 ? ' (' + found.length + ' were found).' : '.'),
      );
    }
    keepFound.addEventListener('click', function () {
      keepFound.blur();
      const text = found.pop();
      if (!text) return;
      saveFound(found);
      keepFound.hidden = found.length === 0;
      keepText(text);
    });
  }

  return {
    // The session to play, read no further than `most` bytes: {text},
    // {tooLarge}, or null for none.
    toPlay: async function (most) {
      mostBytes = most;
      if (!location.hash.startsWith(prefix)) return null;
      try {
        const text = await textOfLink(location.hash.slice(prefix.length), most);
        return text === null ? {tooLarge: true} : {text};
      } catch {
        say('The link\u2019s session cannot be read (it is cut short or changed); playing live.');
        return null;
      }
    },
    // The run has ended: the journal gets its last part (a live run's end line).
    runEnded: flushJournal,
  };
})();
