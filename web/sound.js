// The page's speaker: SpeakerSynth, built on its own as a small WebAssembly
// module (Module.attractorSynthWasm, its bytes in hex), renders the samples in an
// AudioWorklet, on the audio thread; where there is no AudioWorklet, in a
// ScriptProcessorNode on the page's thread. The program (WebSpeaker) posts
// the speaker's settings, each at the sample where it sounds, and reads
// where the device is; the device's reports also drive the tone timer, so
// the sound keeps going while a hidden page's timers sleep.
Module.attractorSound = (function () {
  // Renders the speaker in whichever thread it runs in: the synth's
  // settings in, blocks of samples out. Also keeps the loudest sample and
  // the pitch of each stretch of output for those who look from outside.
  // It reaches nothing outside itself: its source is the worklet's too.
  function SpeakerRenderer(module, rate, filter) {
    const imports = {};
    for (const wanted of WebAssembly.Module.imports(module)) {
      imports[wanted.module] = imports[wanted.module] || {};
      imports[wanted.module][wanted.name] = function () {
        throw new Error('the speaker synth stopped');
      };
    }
    const synth = new WebAssembly.Instance(module, imports).exports;
    if (synth._initialize) synth._initialize();
    synth.synth_start(rate, filter ? 1 : 0);
    // A stretch's pitch from the first and the last upward zero crossing in it.
    const stretch = Math.round(rate * 0.02);
    let counted = 0;
    let last = 0;
    let firstRise = -1;
    let lastRise = -1;
    let rises = 0;
    this.peak = 0;
    this.pitches = []; // [first sample of the stretch, Hz or 0], the latest ones
    this.take = function (changes) {
      for (let i = 0; i < changes.length; i += 2) synth.synth_change(changes[i], changes[i + 1]);
    };
    this.position = function () {
      return synth.synth_position();
    };
    // The synth's block, seen where it lies in its memory (a view made
    // afresh for each block would leave the audio thread garbage to collect).
    let block = new Float32Array(0);
    this.render = function (out) {
      const from = synth.synth_render(out.length);
      if (block.buffer !== synth.memory.buffer || block.byteOffset !== from || block.length !== out.length) {
        block = new Float32Array(synth.memory.buffer, from, out.length);
      }
      out.set(block);
      let peak = this.peak;
      for (let i = 0; i < out.length; i++) {
        const value = out[i];
        peak = Math.max(peak, Math.abs(value));
        if (last < 0 && value >= 0) {
          const at = counted + last / (last - value);
          if (firstRise < 0) firstRise = at;
          lastRise = at;
          rises++;
        }
        last = value;
        if (++counted % stretch === 0) {
          const hz = rises > 2 ? ((rises - 1) * rate) / (lastRise - firstRise) : 0;
          this.pitches.push([counted - stretch, hz]);
          if (this.pitches.length > 500) this.pitches.shift();
          firstRise = -1;
          rises = 0;
        }
      }
      this.peak = peak;
    };
  }

  function defineProcessor() {
    class SpeakerProcessor extends AudioWorkletProcessor {
      constructor(options) {
        super();
        const given = options.processorOptions;
        this.blocks = 0;
        this.reportBlocks = given.reportBlocks;
        try {
          this.renderer = new SpeakerRenderer(given.module, sampleRate, given.filter);
        } catch (error) {
          this.port.postMessage({failed: String(error)});
          throw error;
        }
        this.waking = false;
        this.port.onmessage = (event) => {
          if (event.data.reportBlocks) this.reportBlocks = event.data.reportBlocks;
          else if (event.data.wake) this.waking = true;
          else this.renderer.take(event.data);
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        if (this.blocks === 0) this.port.postMessage({start: currentFrame});
        if (this.waking) {
          this.waking = false;
          this.port.postMessage({awake: true});
        }
        this.renderer.render(out);
        for (let channel = 1; channel < outputs[0].length; channel++) outputs[0][channel].set(out);
        if (++this.blocks % this.reportBlocks === 0) {
          const pitches = this.renderer.pitches;
          this.renderer.pitches = [];
          this.port.postMessage({blocks: this.blocks, peak: this.renderer.peak, pitches: pitches});
        }
        return true;
      }
    }
    registerProcessor('attractor-speaker', SpeakerProcessor);
  }

  // The device reports every this many blocks of 128 samples: often (21 ms)
  // while the page is hidden, where its reports are all that run the tone
  // timer, seldom (171 ms) while the page's own turns do that.
  const reportBlocks = () => (document.hidden ? 8 : 64);
  let filter = true;
  let audio = null;
  let worklet = null; // the AudioWorkletNode
  let renderer = null; // the page thread's, without AudioWorklet
  let startFrame = -1; // the device's frame of the synth's first sample
  let changes = [];
  let problem = '';
  // A silent device still costs the audio thread its blocks: after this
  // long without a sound the page rests it, and wakes it with the next
  // setting (the timeline takes a fresh hold in the silence).
  const kRestAfterMs = 3000;
  let sounding = false;
  let lastChangeMs = 0;
  let resting = false;
  let waking = false; // resumed, until the device takes its first block
  // The browser holds the sound until a person's gesture (a context made
  // at load, with ?autostart or a session link): the program runs
  // silently meanwhile, and the first key, tap or click starts it.
  let held = false;
  let gestures = 0;
  // The program's clock starts once the device renders (its first block
  // taken), so that the first tones are neither cut nor late; a device
  // that does not start within this long holds the program no longer.
  const kStartMs = 2000;
  let rendered = null;
  const rendering = new Promise(function (resolve) {
    rendered = resolve;
  });
  // What the speaker has rendered, for those who look from outside.
  const heard = {blocks: 0, peak: 0, pitches: [], way: ''};

  function synthModule() {
    const hex = Module.attractorSynthWasm;
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
    return WebAssembly.compile(bytes);
  }

  function changed() {
    if (Module.attractorPage && Module.attractorPage.soundChanged) Module.attractorPage.soundChanged();
  }

  // The device took its first block; it rests only after a silence from here.
  function begun() {
    lastChangeMs = performance.now();
    rendered();
    if (held) {
      held = false;
      changed();
    }
  }

  function fail(reason) {
    rendered();
    held = false;
    problem = 'No sound (' + reason + '): the program runs silently at the same pace.';
    worklet = null;
    renderer = null;
    if (audio) audio.close().catch(function () {});
    changed();
  }

  // A device that has not started within kStartMs of being asked: held
  // for a gesture if none came yet, else not there. One still suspended
  // without a gesture after kHeldMs is taken as held at once, so that the
  // program does not wait the whole time for it.
  const kHeldMs = 1000;
  let checks = 0; // only the latest check counts (a gesture asks afresh)
  function checkStarted() {
    const check = ++checks;
    const heldByBrowser = () => gestures === 0 && audio.state === 'suspended';
    setTimeout(function () {
      if (check !== checks || problem || held || !heldByBrowser()) return;
      held = true;
      rendered();
      changed();
    }, kHeldMs);
    setTimeout(function () {
      rendered();
      if (check !== checks || problem || held || resting || (audio.state === 'running' && startFrame >= 0)) return;
      if (heldByBrowser()) {
        held = true;
        changed();
      } else {
        fail('no sound device answers');
      }
    }, kStartMs);
  }

  // The device may start (with ?autostart) before the program's
  // WebAssembly has arrived: its news waits for the program to run.
  function feedProgram() {
    if (Module.calledRun) Module._attractor_feed_sound();
  }

  function report(data) {
    if (data.awake) {
      waking = false;
      return;
    }
    if (data.failed) {
      fail('the sound renderer failed: ' + data.failed);
      return;
    }
    if (data.start !== undefined) {
      startFrame = data.start;
      begun();
      return;
    }
    heard.blocks = data.blocks;
    heard.peak = Math.max(heard.peak, data.peak);
    for (const pitch of data.pitches) heard.pitches.push(pitch);
    if (heard.pitches.length > 500) heard.pitches.splice(0, heard.pitches.length - 500);
    feedProgram();
  }

  async function startWorklet(module) {
    const source = SpeakerRenderer.toString() + '\n(' + defineProcessor.toString() + ')();\n';
    const url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
    try {
      await audio.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    worklet = new AudioWorkletNode(audio, 'attractor-speaker', {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [1],
      processorOptions: {module: module, filter: filter, reportBlocks: reportBlocks()},
    });
    worklet.port.onmessage = function (event) {
      report(event.data);
    };
    worklet.onprocessorerror = function (event) {
      fail('the sound renderer failed: ' + (event.message || 'an error'));
    };
    worklet.connect(audio.destination);
    document.addEventListener('visibilitychange', function () {
      if (worklet) worklet.port.postMessage({reportBlocks: reportBlocks()});
    });
    heard.way = 'AudioWorklet';
  }

  function startScriptProcessor(module) {
    const node = audio.createScriptProcessor(1024, 0, 1);
    renderer = new SpeakerRenderer(module, audio.sampleRate, filter);
    node.onaudioprocess = function (event) {
      // As with the worklet, the settings wait for the device's first
      // block: one that starts late would otherwise find them placed from
      // before it ran, and cut the first tones short.
      startFrame = 0;
      waking = false;
      begun();
      feedProgram();
      if (!renderer) return;
      renderer.render(event.outputBuffer.getChannelData(0));
      heard.blocks++;
      heard.peak = Math.max(heard.peak, renderer.peak);
      for (const pitch of renderer.pitches) heard.pitches.push(pitch);
      renderer.pitches = [];
      if (heard.pitches.length > 500) heard.pitches.splice(0, heard.pitches.length - 500);
    };
    node.connect(audio.destination);
    heard.way = 'ScriptProcessorNode';
  }

  // Browsers start sound only after the user has done something (or when
  // the browser's own settings allow it at once).
  function wake() {
    if (!resting || problem) return;
    resting = false;
    waking = true;
    if (worklet) worklet.port.postMessage({wake: true});
    audio.resume().catch(function () {});
  }

  // Called at load (?autostart) and in the handler of each key, tap or
  // click: the browser lets a context made or resumed in such a handler
  // sound.
  async function start() {
    const activation = navigator.userActivation;
    const gesture = activation ? activation.isActive : audio !== null;
    if (gesture) gestures++;
    wake(); // a key or a click wakes a resting device too
    if (problem) return;
    if (audio) {
      // A context made outside a handler the browser counts stays suspended.
      if (audio.state === 'suspended') audio.resume().catch(function () {});
      if (held && gesture) {
        // Asked in a gesture now: it starts, or there is no device.
        held = false;
        changed();
        checkStarted();
      }
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      fail('this browser has no Web Audio');
      return;
    }
    try {
      audio = new Context();
    } catch (error) {
      fail(error.message || String(error));
      return;
    }
    // Without a device the context stays suspended (its resume may never
    // settle), or never takes a block.
    checkStarted();
    setInterval(function () {
      if (problem || resting || sounding || performance.now() - lastChangeMs < kRestAfterMs) return;
      if (audio.state !== 'running' || startFrame < 0) return;
      resting = true;
      audio.suspend().catch(function () {});
    }, 1000);
    changed();
    try {
      const module = await synthModule();
      if (audio.audioWorklet && window.AudioWorkletNode) await startWorklet(module);
      else startScriptProcessor(module);
      await audio.resume();
    } catch (error) {
      if (!problem) fail(error.message || String(error));
    }
  }

  return {
    heard: heard,
    start: start,
    started: function () {
      return audio !== null && !problem && !held;
    },
    // Resolves once the device renders, or has not within a second or two
    // (the browser holds it for a gesture, or there is none), or there is
    // no sound at all.
    rendering: function () {
      return audio ? rendering : Promise.resolve();
    },
    resting: function () {
      return resting;
    },
    problem: function () {
      return problem;
    },
    setFilter: function (on) {
      filter = on;
    },
    // The device's rate: 0 without sound (or while the browser holds it,
    // so the settings are dropped), -1 while it starts, rests or wakes
    // (the settings wait).
    sampleRate: function () {
      if (!audio || problem || held) return 0;
      return startFrame < 0 || resting || waking ? -1 : audio.sampleRate;
    },
    // Samples the synth has rendered by now, as the device's clock says.
    position: function () {
      if (renderer) return renderer.position();
      return Math.max(0, Math.round(audio.currentTime * audio.sampleRate) - startFrame);
    },
    change: function (sample, divisor) {
      changes.push(sample, divisor);
      sounding = divisor !== 0;
      lastChangeMs = performance.now();
    },
    wake: wake,
    flush: function () {
      if (worklet) worklet.port.postMessage(changes);
      else if (renderer) renderer.take(changes);
      changes = [];
    },
  };
})();
