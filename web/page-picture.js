// The picture: the frame at its own size, which the program keeps in its
// memory (put into a hidden canvas only when something reads it: the
// picture button, tests), and the shown canvas, the largest 4:3 box of the
// space left, whose backing store has the box's device pixels, so that the
// browser shows it as it is. Where the box has at least the frame's pixels
// across or down, the program scales the frame sharp into it, as the
// window does (WebPresenter, SharpScaler: each axis enlarged by the largest
// whole factor that fits, then filtered linearly to the box); where it has
// fewer both ways, each device pixel here is the average of what it covers,
// so that no one-pixel stroke is lost. The changed rectangles are drawn
// into the shown canvas at the browser's next frame, straight from the
// program's memory.
// The browser is not left to scale the canvas: it would redraw every
// changed area filtered each frame, which costs its compositor about twice
// an unscaled copy (the title's frame changes around most of the screen on
// every frame). And some engines show a scaled canvas with nearest pixels,
// however the page asks them to smooth it: WebKit on Linux without a
// graphics processor (WebKitGTK, WPE), whose strokes then come out 1 to 3
// pixels wide and whose glyph columns go missing. No script can see how
// the browser puts a canvas on the screen, so the page knows them by name;
// there the program scales the picture at every size.
function scalesWithNearestPixels(userAgent) {
  return (
    /AppleWebKit/.test(userAgent) && !/Chrome|Chromium|Edg|OPR|Android/.test(userAgent) && /Linux|X11/.test(userAgent)
  );
}

function pagePicture(view, box) {
  const nearestEngine = scalesWithNearestPixels(navigator.userAgent);
  const screen = document.getElementById('screen');
  const screenContext = screen.getContext('2d');
  // Opaque, as the picture is: the browser copies it to the screen rather
  // than blending it over the page.
  const viewContext = view.getContext('2d', {alpha: false});
  // The program's memory as bytes, as it stands now (it may grow).
  let memory = () => new Uint8Array(0);
  // Where the program keeps the frame and the picture scaled to the box:
  // {at, width, height}, and the ImageData over it.
  let frame = null;
  let scaled = null;
  let ownScaling = false; // the program scales the picture (showScaled)
  let shrink = null; // the taps of both axes, where the frame is averaged here
  let averaged = null; // the shown canvas's pixels for that
  let screenStale = false;
  let dirty = []; // x, y, w, h, ... of the frame (averaged) or the box (scaled)
  let painting = false;

  function imageOf(place) {
    const bytes = memory();
    if (!place.image || place.image.data.buffer !== bytes.buffer) {
      const data = new Uint8ClampedArray(bytes.buffer, place.at, place.width * place.height * 4);
      place.image = new ImageData(data, place.width, place.height);
    }
    return place.image;
  }

  function frameCanvas() {
    if (screenStale && frame) {
      if (screen.width !== frame.width || screen.height !== frame.height) {
        screen.width = frame.width;
        screen.height = frame.height;
      }
      screenContext.putImageData(imageOf(frame), 0, 0);
    }
    screenStale = false;
    return screen;
  }

  // The largest 4:3 box of the room left for the picture, at the device's
  // own pixels.
  function fit() {
    const room = box.getBoundingClientRect();
    if (room.width <= 0 || room.height <= 0) return;
    const width = Math.min(room.width, (room.height * 4) / 3);
    const height = (width * 3) / 4;
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(width * ratio));
    const h = Math.max(1, Math.round(height * ratio));
    view.style.width = w / ratio + 'px';
    view.style.height = h / ratio + 'px';
    const resized = view.width !== w || view.height !== h;
    if (resized) {
      view.width = w;
      view.height = h;
    }
    if (!frame) return;
    if (nearestEngine || w >= frame.width || h >= frame.height) {
      // The program's next picture fills the box.
      if (!ownScaling || resized) {
        ownScaling = true;
        scaled = null;
        shrink = null;
        dirty = [];
      }
      return;
    }
    const key = `${frame.width}x${frame.height} in ${w}x${h}`;
    if (ownScaling || !shrink || shrink.key !== key) {
      ownScaling = false;
      scaled = null;
      shrink = {key: key, across: taps(frame.width, w), down: taps(frame.height, h)};
      averaged = viewContext.createImageData(w, h);
      dirty = [0, 0, frame.width, frame.height];
      paintSoon();
    }
  }
  // How one axis of the frame shrinks into `room` device pixels: for each,
  // the source pixels it covers and their shares, [source, weight, ...].
  function taps(source, room) {
    const step = source / room;
    const all = [];
    for (let i = 0; i < room; i++) {
      const from = i * step;
      const to = from + step;
      const tap = [];
      for (let at = Math.floor(from); at < Math.min(source, Math.ceil(to)); at++) {
        const part = Math.min(to, at + 1) - Math.max(from, at);
        if (part > 1e-9) tap.push(at, part / step);
      }
      all.push(tap);
    }
    return all;
  }
  // The frame's rectangle, averaged into the shown canvas.
  function drawAveraged(x, y, w, h) {
    const sx = view.width / frame.width;
    const sy = view.height / frame.height;
    const left = Math.floor(x * sx);
    const right = Math.min(view.width, Math.ceil((x + w) * sx) + 1);
    const top = Math.floor(y * sy);
    const bottom = Math.min(view.height, Math.ceil((y + h) * sy) + 1);
    const from = imageOf(frame).data;
    const to = averaged.data;
    for (let j = top; j < bottom; j++) {
      const rows = shrink.down[j];
      for (let i = left; i < right; i++) {
        const columns = shrink.across[i];
        let r = 0;
        let g = 0;
        let b = 0;
        for (let v = 0; v < rows.length; v += 2) {
          const line = rows[v] * frame.width;
          for (let u = 0; u < columns.length; u += 2) {
            const weight = rows[v + 1] * columns[u + 1];
            const at = (line + columns[u]) * 4;
            r += from[at] * weight;
            g += from[at + 1] * weight;
            b += from[at + 2] * weight;
          }
        }
        const out = (j * view.width + i) * 4;
        to[out] = r;
        to[out + 1] = g;
        to[out + 2] = b;
        to[out + 3] = 255;
      }
    }
    viewContext.putImageData(averaged, 0, 0, left, top, right - left, bottom - top);
  }

  // What changed since the browser's last frame, drawn at its next: the
  // program's pictures come at most one a display frame, but not in step
  // with the display.
  function paint() {
    painting = false;
    const changed = dirty;
    dirty = [];
    if (ownScaling && scaled) {
      const image = imageOf(scaled);
      for (let i = 0; i < changed.length; i += 4) {
        viewContext.putImageData(image, 0, 0, changed[i], changed[i + 1], changed[i + 2], changed[i + 3]);
      }
    } else if (shrink && frame) {
      for (let i = 0; i < changed.length; i += 4)
        drawAveraged(changed[i], changed[i + 1], changed[i + 2], changed[i + 3]);
    }
  }
  function paintSoon() {
    if (painting) return;
    painting = true;
    requestAnimationFrame(paint);
  }
  // `count` rectangles {x, y, w, h} (32-bit) at `rects` in the program's memory.
  // Where the browser draws no frames (a hidden page), they would pile up:
  // past a few thousand, the whole picture stands for them.
  let words = new Int32Array(0); // the program's memory as 32-bit numbers
  function addRects(rects, count, width, height) {
    if (dirty.length > 4096) {
      dirty = [0, 0, width, height];
    } else {
      const buffer = memory().buffer;
      if (words.buffer !== buffer) words = new Int32Array(buffer);
      for (let i = rects >> 2, end = i + count * 4; i < end; i++) dirty.push(words[i]);
    }
    paintSoon();
  }

  return {
    fit: fit,
    // The frame at its own size, as the program last presented it.
    frameCanvas: frameCanvas,
    // How the page reads the program's memory: `bytes()` gives it as it
    // stands at that moment.
    useMemory: function (bytes) {
      memory = bytes;
    },
    // The frame's changed rectangles (see addRects): the whole frame, RGBA,
    // is at `rgba` in the program's memory.
    showRects: function (rgba, width, height, rects, count) {
      if (!frame || frame.at !== rgba || frame.width !== width || frame.height !== height) {
        const sized = !frame || frame.width !== width || frame.height !== height;
        frame = {at: rgba, width: width, height: height, image: null};
        if (sized) fit();
      }
      screenStale = true;
      if (!ownScaling) addRects(rects, count, width, height);
    },
    // Where the program scales the picture: the box's device pixels as
    // width * 65536 + height, else 0.
    scaledSize: function () {
      return ownScaling ? view.width * 65536 + view.height : 0;
    },
    // The changed rectangles of the picture scaled to the box (see
    // scaledSize): the whole of it, RGBA, is at `rgba`.
    showScaled: function (rgba, width, height, rects, count) {
      if (!ownScaling || width !== view.width || height !== view.height) return; // for a box of before
      if (!scaled || scaled.at !== rgba) scaled = {at: rgba, width: width, height: height, image: null};
      addRects(rects, count, width, height);
    },
  };
}
