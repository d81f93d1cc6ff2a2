// The screen reader's text: the text screen's lines, at most a few times a
// second, into a live region; in a run the run's label.
function pageReader() {
  const reader = document.getElementById('reader');
  let screenText = '';
  let runLabel = '';
  // Arrows, box drawing, blocks, shapes and the symbols (notes, suits, faces).
  const decoration = /[\u2190-\u21ff\u2022\u221f\u2500-\u26ff]/g;
  let timer = null;
  function update() {
    timer = null;
    const text = runLabel || screenText;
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
  function soon() {
    if (timer === null) timer = setTimeout(update, 400);
  }
  return {
    screen: function (text) {
      screenText = text;
      soon();
    },
    // The label of a run ('' elsewhere).
    label: function (text) {
      if (text === runLabel) return;
      runLabel = text;
      soon();
    },
  };
}
