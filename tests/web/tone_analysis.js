// Tones in a recording of the page's sound (32-bit float mono samples), and
// the check of them against the simulator's tone log.
// - tonesIn: the stretches of steady pitch, from the wave's rising zero
//   crossings; a change of pitch is placed within the period that spans it
//   (the speaker's phase runs on unbroken), a start and an end where the
//   level rises above or falls below a tenth of the loudest.
// - simulatedTones: the simulator's log (--tones) as such stretches: tones
//   of one pitch back to back are one stretch, as heard.
// - compareTones: each wanted tone heard in turn, at its pitch, its length
//   within lengthSeconds and its onset, counted from the first's, within
//   onsetSeconds of the log's (but those in `excused`, which need only be
//   heard).
'use strict';

// The PC's timer: 1193182 Hz; a tone unit is 1/32 of its 65536-count tick.
const timerHz = 1193182;
const unitSeconds = 65536 / timerHz / 32;

function tonesIn(samples, rate) {
  let loudest = 0;
  for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
  const level = loudest / 10;
  const tones = [];
  if (loudest === 0) return tones;
  // The sounding stretches: above the level, with breaks shorter than 3 ms
  // (a wave's own passes through zero) bridged.
  const bridge = Math.round(0.003 * rate);
  const spans = [];
  let from = -1;
  let last = -1;
  for (let i = 0; i < samples.length; i++) {
    if (Math.abs(samples[i]) < level) continue;
    if (from < 0 || i - last > bridge) {
      if (from >= 0) spans.push([from, last]);
      from = i;
    }
    last = i;
  }
  if (from >= 0) spans.push([from, last]);
  for (const [begin, end] of spans) {
    // Rising zero crossings, each after the wave was below -level.
    const crossings = [];
    let armed = false;
    for (let i = begin + 1; i <= end; i++) {
      if (samples[i - 1] < -level) armed = true;
      if (armed && samples[i - 1] < 0 && samples[i] >= 0) {
        crossings.push(i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]));
        armed = false;
      }
    }
    // Runs of periods within 0.6% of each other.
    const runs = [];
    for (let k = 0; k + 1 < crossings.length; k++) {
      const period = crossings[k + 1] - crossings[k];
      const run = runs[runs.length - 1];
      if (run && run.last === k - 1 && Math.abs(period - run.period) < run.period * 0.006) {
        run.last = k;
        run.period = (crossings[k + 1] - crossings[run.first]) / (k + 1 - run.first);
      } else {
        runs.push({first: k, last: k, period});
      }
    }
    const steady = runs.filter((run) => run.last - run.first >= 2);
    let start = begin;
    for (let r = 0; r < steady.length; r++) {
      const run = steady[r];
      const next = steady[r + 1];
      let stop = end;
      if (next) {
        // The change lies between this run's last crossing and the next
        // run's first; the period across it is part one pitch, part the other.
        const a = crossings[run.last + 1];
        const b = crossings[next.first];
        const across = b - a;
        const share =
          Math.abs(run.period - next.period) > 1e-9 ? (across - next.period) / (run.period - next.period) : 0.5;
        stop =
          across > 0 && across < Math.max(run.period, next.period) * 1.5
            ? a + Math.min(1, Math.max(0, share)) * run.period
            : (a + b) / 2;
      }
      tones.push({start: start / rate, seconds: (stop - start) / rate, hz: rate / run.period});
      start = stop;
    }
  }
  return tones;
}

// The log's lines: start and length in tone units, and the divisor.
function simulatedTones(text) {
  const tones = [];
  for (const line of text.trim().split('\n')) {
    if (!line) continue;
    const [start, divisor, units] = line.split('\t').map(Number);
    const previous = tones[tones.length - 1];
    if (previous && previous.divisor === divisor && previous.endUnit === start) {
      previous.endUnit = start + units;
      previous.seconds = (previous.endUnit - previous.startUnit) * unitSeconds;
      continue;
    }
    tones.push({
      startUnit: start,
      endUnit: start + units,
      divisor,
      hz: timerHz / divisor,
      start: start * unitSeconds,
      seconds: units * unitSeconds,
    });
  }
  return tones;
}

// The problems found, one line each (none when all is well), and the
// measures: [wanted Hz, heard length - wanted, onset - wanted onset], ms.
function compareTones(heard, wanted, {lengthSeconds = 0.005, onsetSeconds = 0.01, excused = new Set()} = {}) {
  const problems = [];
  const measures = [];
  let at = 0;
  let first = null;
  for (const tone of wanted) {
    const name = `${tone.hz.toFixed(1)} Hz at ${tone.start.toFixed(3)} s`;
    const found = heard.findIndex((candidate, i) => i >= at && Math.abs(candidate.hz - tone.hz) < tone.hz * 0.005);
    if (found < 0) {
      problems.push(`${name} (${(tone.seconds * 1000).toFixed(1)} ms) is not heard`);
      continue;
    }
    const skipped = heard.slice(at, found).filter((candidate) => candidate.seconds > 0.004);
    if (at > 0 && skipped.length > 0) {
      problems.push(`before ${name}: ${skipped.map((s) => `${s.hz.toFixed(1)} Hz`).join(', ')} heard instead`);
    }
    at = found + 1;
    const got = heard[found];
    if (excused.has(tone) && first === null) {
      measures.push([Math.round(tone.hz), +((got.seconds - tone.seconds) * 1000).toFixed(1), NaN]);
      continue;
    }
    // Onsets count from the first tone timed.
    if (first === null) first = {heard: got.start, wanted: tone.start};
    const lengthOff = got.seconds - tone.seconds;
    const onsetOff = got.start - first.heard - (tone.start - first.wanted);
    measures.push([Math.round(tone.hz), +(lengthOff * 1000).toFixed(1), +(onsetOff * 1000).toFixed(1)]);
    if (excused.has(tone)) continue;
    if (Math.abs(lengthOff) > lengthSeconds) {
      problems.push(`${name} lasts ${(got.seconds * 1000).toFixed(1)} ms, not ${(tone.seconds * 1000).toFixed(1)} ms`);
    }
    if (Math.abs(onsetOff) > onsetSeconds) {
      problems.push(`${name} starts ${(onsetOff * 1000).toFixed(1)} ms off its place after the first tone`);
    }
  }
  return {problems, measures};
}

module.exports = {tonesIn, simulatedTones, compareTones, unitSeconds};
