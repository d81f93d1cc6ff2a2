// The picture: the frame at its own size, kept as pixels of the page's own
// (put into a hidden canvas only when something reads it: the picture
// button, tests) and, at the browser's next frame, each changed rectangle
// drawn into the shown canvas. The shown canvas is the largest 4:3 box of
// the space left; its backing store is the frame enlarged by the largest
// whole factor that fits the box's device pixels, drawn with nearest
// pixels, and the browser smooths it to the box (see axis() for a box
// smaller than the frame).
// Some engines show a scaled canvas with nearest pixels, however the page
// asks them to smooth it: WebKit on Linux without a graphics processor
// (WebKitGTK, WPE), whose strokes then come out 1 to 3 pixels wide and
// whose glyph columns go missing. No script can see how the browser puts a
// canvas on the screen, so the page knows them by name; there the program
// scales the picture sharp itself, as the window does (WebPresenter), into
// a canvas of the box's device pixels, which the browser shows as it is.
function scalesWithNearestPixels(userAgent) {
  return (
    /AppleWebKit/.test(userAgent) && !/Chrome|Chromium|Edg|OPR|Android/.test(userAgent) && /Linux|X11/.test(userAgent)
  );
}

function pagePicture(view, box) {
  const ownScaling = scalesWithNearestPixels(navigator.userAgent);
  let scaledImage = null;
  let scaledDirty = []; // x, y, w, h, ...
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  const viewContext = view.getContext('2d');
  let screenStale = false;
  let picture = null;
  let scale = {x: null, y: null};

  function frameCanvas() {
    if (screenStale && picture) screenContext.putImageData(picture, 0, 0);
    screenStale = false;
    return screen;
  }

  // The largest 4:3 box of the room left for the picture.
  function fit() {
    const room = box.getBoundingClientRect();
    if (room.width <= 0 || room.height <= 0) return;
    const width = Math.min(room.width, (room.height * 4) / 3);
    const height = (width * 3) / 4;
    const ratio = window.devicePixelRatio || 1;
    if (ownScaling) {
      // The box's device pixels; the program's next picture fills them.
      const w = Math.max(1, Math.round(width * ratio));
      const h = Math.max(1, Math.round(height * ratio));
      view.style.width = w / ratio + 'px';
      view.style.height = h / ratio + 'px';
      if (view.width !== w || view.height !== h) {
        view.width = w;
        view.height = h;
        scaledImage = null;
        scaledDirty = [];
      }
      return;
    }
    const across = axis(screen.width, width * ratio);
    const down = axis(screen.height, height * ratio);
    // A picture shrunk is shown at the device's own pixels.
    view.style.width = (across.taps ? across.size / ratio : width) + 'px';
    view.style.height = (down.taps ? down.size / ratio : height) + 'px';
    if (
      across.size !== view.width ||
      down.size !== view.height ||
      !scale.x ||
      across.key !== scale.x.key ||
      down.key !== scale.y.key
    ) {
      scale = {x: across, y: down};
      view.width = across.size;
      view.height = down.size;
      drawView(0, 0, screen.width, screen.height);
    }
  }
  // How one axis of the frame goes into the backing canvas: enlarged by the
  // largest whole factor that fits the device pixels, or, where it must
  // shrink, to those pixels with each one the average of what it covers,
  // so that no one-pixel stroke is lost.
  function axis(source, device) {
    const room = Math.max(1, Math.round(device));
    if (room >= source) {
      const factor = Math.floor(room / source);
      return {key: 'x' + factor, size: source * factor, factor: factor, taps: null};
    }
    const step = source / room;
    const taps = [];
    for (let i = 0; i < room; i++) {
      const from = i * step;
      const to = from + step;
      const tap = [];
      for (let at = Math.floor(from); at < Math.min(source, Math.ceil(to)); at++) {
        const part = Math.min(to, at + 1) - Math.max(from, at);
        if (part > 1e-9) tap.push(at, part / step);
      }
      taps.push(tap);
    }
    return {key: 'to' + room, size: room, factor: room / source, taps: taps};
  }
  // The frame's rectangle into the backing canvas, in JavaScript: a canvas
  // drawn into another costs the browser far more for the many small
  // rectangles of a text screen.
  let enlarged = null;
  function drawView(x, y, w, h) {
    if (!picture || !scale.x) return;
    // At one pixel for one the frame goes in as it is.
    if (!scale.x.taps && !scale.y.taps && scale.x.factor === 1 && scale.y.factor === 1) {
      viewContext.putImageData(picture, 0, 0, x, y, w, h);
      return;
    }
    if (!enlarged || enlarged.width !== view.width || enlarged.height !== view.height) {
      enlarged = viewContext.createImageData(view.width, view.height);
    }
    if (scale.x.taps || scale.y.taps) {
      drawAveraged(x, y, w, h);
      return;
    }
    const from = new Uint32Array(picture.data.buffer);
    const to = new Uint32Array(enlarged.data.buffer);
    const sx = scale.x.factor;
    const sy = scale.y.factor;
    const stride = view.width;
    for (let row = y; row < y + h; row++) {
      const line = row * sy * stride;
      for (let column = x; column < x + w; column++) {
        const pixel = from[row * screen.width + column];
        for (let i = 0, at = line + column * sx; i < sx; i++) to[at + i] = pixel;
      }
      for (let i = 1; i < sy; i++) to.copyWithin(line + i * stride + x * sx, line + x * sx, line + (x + w) * sx);
    }
    viewContext.putImageData(enlarged, 0, 0, x * sx, y * sy, w * sx, h * sy);
  }
  // An axis's taps for the target pixels first to last: [source, weight, ...].
  function tapsOf(a, first, last) {
    const taps = [];
    for (let i = first; i < last; i++) taps.push(a.taps ? a.taps[i] : [Math.floor(i / a.factor), 1]);
    return taps;
  }
  function drawAveraged(x, y, w, h) {
    const left = Math.floor(x * scale.x.factor);
    const right = Math.min(view.width, Math.ceil((x + w) * scale.x.factor) + 1);
    const top = Math.floor(y * scale.y.factor);
    const bottom = Math.min(view.height, Math.ceil((y + h) * scale.y.factor) + 1);
    const across = tapsOf(scale.x, left, right);
    const down = tapsOf(scale.y, top, bottom);
    const from = picture.data;
    const to = enlarged.data;
    for (let j = 0; j < down.length; j++) {
      const rows = down[j];
      for (let i = 0; i < across.length; i++) {
        const columns = across[i];
        let r = 0;
        let g = 0;
        let b = 0;
        for (let v = 0; v < rows.length; v += 2) {
          const line = rows[v] * screen.width;
          for (let u = 0; u < columns.length; u += 2) {
            const weight = rows[v + 1] * columns[u + 1];
            const at = (line + columns[u]) * 4;
            r += from[at] * weight;
            g += from[at + 1] * weight;
            b += from[at + 2] * weight;
          }
        }
        const out = ((top + j) * view.width + left + i) * 4;
        to[out] = r;
        to[out + 1] = g;
        to[out + 2] = b;
        to[out + 3] = 255;
      }
    }
    viewContext.putImageData(enlarged, 0, 0, left, top, right - left, bottom - top);
  }

  // The rectangles of a frame (the title's notes make dozens) are painted
  // together at the browser's next frame, each on its own: their union is
  // often most of the screen.
  let dirty = []; // x, y, w, h, ...
  function paint() {
    const changed = dirty;
    dirty = [];
    for (let i = 0; i < changed.length; i += 4) {
      drawView(changed[i], changed[i + 1], changed[i + 2], changed[i + 3]);
    }
    const scaled = scaledDirty;
    scaledDirty = [];
    for (let i = 0; scaledImage && i < scaled.length; i += 4) {
      viewContext.putImageData(scaledImage, 0, 0, scaled[i], scaled[i + 1], scaled[i + 2], scaled[i + 3]);
    }
  }
  const paintSoon = () => {
    if (dirty.length === 0 && scaledDirty.length === 0) requestAnimationFrame(paint);
  };

  return {
    fit: fit,
    // The frame at its own size, as the program last presented it.
    frameCanvas: frameCanvas,
    // A changed rectangle of the frame, from the program's memory: rgba is
    // where the whole frame starts there.
    showRect: function (heap, rgba, width, height, x, y, w, h) {
      if (screen.width !== width || screen.height !== height || !picture) {
        screen.width = width;
        screen.height = height;
        picture = screenContext.createImageData(width, height);
        dirty = [];
        scale = {x: null, y: null};
        fit();
      }
      for (let row = y; row < y + h; row++) {
        const from = rgba + (row * width + x) * 4;
        picture.data.set(heap.subarray(from, from + w * 4), (row * width + x) * 4);
      }
      screenStale = true;
      if (ownScaling) return; // the program scales it (showScaled)
      paintSoon();
      dirty.push(x, y, w, h);
    },
    // Where the page shows the picture scaled by the program: the box's
    // device pixels as width * 65536 + height, else 0.
    scaledSize: function () {
      return ownScaling ? view.width * 65536 + view.height : 0;
    },
    // A changed rectangle of the picture scaled to the box (see scaledSize):
    // rgba is where the whole of it starts in the program's memory.
    showScaled: function (heap, rgba, width, height, x, y, w, h) {
      if (width !== view.width || height !== view.height) return; // for a box of before
      if (!scaledImage) scaledImage = viewContext.createImageData(width, height);
      for (let row = y; row < y + h; row++) {
        const from = rgba + (row * width + x) * 4;
        scaledImage.data.set(heap.subarray(from, from + w * 4), (row * width + x) * 4);
      }
      paintSoon();
      scaledDirty.push(x, y, w, h);
    },
  };
}
