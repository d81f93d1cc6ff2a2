// The notices: one sentence each. While the start screen is up they are on
// it, above its text, whole. Past it they fold into one line in the page's
// bar, so that they never take room from the picture or the keys: the
// first sentence (cut short where it is long), All, which shows them whole
// in a panel of their own, and a button that dismisses them until a new
// one comes.
function pageNotices(startPanel, closed, changed) {
  const line = document.getElementById('notices');
  const strip = document.getElementById('notice'); // every sentence, for screen readers too
  const openButton = document.getElementById('notices-open');
  const panel = document.getElementById('notices-panel');
  const list = document.getElementById('notices-list');
  const startNotices = document.getElementById('start-notices');
  const added = [];
  let dismissed = new Set();
  let shown = [];

  function sentence(text) {
    const trimmed = text.trim();
    const first = trimmed.charAt(0).toUpperCase() + trimmed.slice(1);
    return /[.!?]$/.test(first) ? first : first + '.';
  }
  const paragraphs = (lines) =>
    lines.map(function (text) {
      const p = document.createElement('p');
      p.textContent = text;
      return p;
    });

  function close() {
    if (panel.hidden) return;
    panel.hidden = true;
    closed();
  }
  function dismiss() {
    dismissed = new Set(shown);
    close();
    show(shown);
    changed();
  }
  openButton.addEventListener('click', function () {
    list.replaceChildren(...paragraphs(shown));
    panel.hidden = false;
    document.getElementById('notices-close').focus();
  });
  document.getElementById('notices-close').addEventListener('click', close);
  document.getElementById('notices-dismiss').addEventListener('click', dismiss);
  document.getElementById('notices-dismiss-all').addEventListener('click', dismiss);

  // The sentences to show now, in order (the caller lays the page out again).
  function show(lines) {
    shown = lines;
    strip.replaceChildren(...paragraphs(lines));
    if (!panel.hidden) list.replaceChildren(...paragraphs(lines));
    if (!startPanel.hidden) {
      if (strip.parentNode !== startNotices) startNotices.append(strip);
    } else if (strip.parentNode !== line) {
      line.prepend(strip);
    }
    const unseen = lines.some(function (text) {
      return !dismissed.has(text);
    });
    line.hidden = !startPanel.hidden || !unseen;
    openButton.textContent = 'All (' + lines.length + ')';
  }
  return {
    sentence: sentence,
    // A sentence of the page's or the program's, said once.
    add: function (text) {
      const said = sentence(text);
      if (!added.includes(said)) added.push(said);
    },
    added: function () {
      return added;
    },
    show: show,
    panel: panel,
    close: close,
  };
}
