// Where the page's parts go: the bar (the page's buttons and the notices'
// line) and, on a touch screen, the touch keys, around the picture, which
// takes the largest 4:3 box of what is left. Upright the keys go below the
// picture; sideways beside it, with the bar above the two or beside the
// picture with the keys; of those, the narrowest column that holds every
// key and button on the screen whole, and of those the one that leaves the
// largest picture.
function pageLayout(picture, touch) {
  const stage = document.getElementById('stage');
  const side = document.getElementById('side');
  const bar = document.getElementById('bar');
  const keysPanel = document.getElementById('keys');
  stage.classList.toggle('touch', touch);

  function apply(arrangement, width) {
    stage.dataset.arrangement = arrangement;
    if (arrangement === 'side') {
      if (bar.parentNode !== side) side.prepend(bar);
    } else if (bar.parentNode === side) {
      stage.before(bar);
    }
    side.style.width = width ? width + 'px' : '';
  }
  // The screen's width is the layout viewport's: on a phone the browser
  // widens the window's own to hold a page wider than the screen.
  const screenWidth = () => document.documentElement.clientWidth;
  const shown = (element) => element.getClientRects().length > 0 && !element.hidden;
  // Every key and button shown is whole on the screen, and every key
  // whole in the keys' panel (which would scroll otherwise).
  function fits() {
    const width = screenWidth();
    const height = window.innerHeight;
    if (document.scrollingElement.scrollWidth > width + 0.5) return false;
    const inside = (r, a) =>
      r.left >= a.left - 0.5 && r.top >= a.top - 0.5 && r.right <= a.right + 0.5 && r.bottom <= a.bottom + 0.5;
    const screen = {left: 0, top: 0, right: width, bottom: height};
    const panel = keysPanel.getBoundingClientRect();
    for (const element of bar.querySelectorAll('button, a')) {
      const r = element.getBoundingClientRect();
      if (shown(element) && r.width > 0 && !inside(r, screen)) return false;
    }
    for (const key of keysPanel.children) {
      const r = key.getBoundingClientRect();
      if (!inside(r, screen) || !inside(r, panel)) return false;
    }
    return keysPanel.scrollHeight <= keysPanel.clientHeight + 0.5;
  }
  // The picture's width, and the room beside it that it cannot use.
  function pictureWidth() {
    const room = document.getElementById('box').getBoundingClientRect();
    return {across: Math.max(0, Math.min(room.width, (room.height * 4) / 3)), spare: room.width};
  }
  // The narrowest side column, in whole pixels, that holds every key and
  // button (a wider one holds them too), or null where none does.
  function narrowest(arrangement) {
    let low = 44;
    let high = Math.floor(screenWidth() * 0.6);
    apply(arrangement, high);
    if (!fits()) return null;
    while (high - low > 1) {
      const middle = Math.floor((low + high) / 2);
      apply(arrangement, middle);
      if (fits()) high = middle;
      else low = middle;
    }
    return high;
  }

  // Upright the picture is as wide as the screen and the keys take the
  // height it leaves, so the row a kept session's link may add to the bar
  // is kept in advance (the picture does not jump down when it comes),
  // wherever that leaves the picture as large. The mark is on the root,
  // outside the bar watched below.
  function reserveLinkPlace() {
    const root = document.documentElement;
    delete root.dataset.linkPlace;
    const without = pictureWidth().across;
    root.dataset.linkPlace = '';
    if (pictureWidth().across < without - 0.5) delete root.dataset.linkPlace;
  }

  let arranging = false;
  function arrange() {
    if (arranging) return;
    arranging = true;
    try {
      if (!touch) {
        apply('top', 0);
      } else if (window.innerHeight >= screenWidth()) {
        apply('below', 0);
        reserveLinkPlace();
      } else {
        delete document.documentElement.dataset.linkPlace;
        let best = null;
        for (const arrangement of ['beside', 'side']) {
          const width = narrowest(arrangement);
          if (width === null) continue;
          apply(arrangement, width);
          const {across} = pictureWidth();
          if (!best || across > best.across + 1) best = {arrangement, width, across};
        }
        // Where nothing fits, the keys scroll in the widest column.
        const chosen = best || {arrangement: 'side', width: Math.floor(screenWidth() * 0.6)};
        apply(chosen.arrangement, chosen.width);
        // The room the picture leaves (its height bounds it) goes to the
        // column, where the bar's buttons and the notices' line are then
        // less crowded.
        const {across, spare} = pictureWidth();
        if (spare - across > 1) apply(chosen.arrangement, chosen.width + Math.floor(spare - across));
        if (best && !fits()) apply(chosen.arrangement, chosen.width);
      }
    } finally {
      arranging = false;
    }
    picture.fit();
  }
  // The bar's buttons come and go (a kept session's link, the notices).
  let pending = false;
  new MutationObserver(function () {
    if (pending) return;
    pending = true;
    requestAnimationFrame(function () {
      pending = false;
      arrange();
    });
  }).observe(bar, {childList: true, subtree: true, characterData: true, attributes: true});
  window.addEventListener('resize', arrange);
  new ResizeObserver(arrange).observe(document.body);
  return {arrange: arrange};
}
