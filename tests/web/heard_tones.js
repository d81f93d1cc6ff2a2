// The tones in a recording of a sound server's monitor (32-bit float mono
// samples at 48 kHz), through the page's sound test's analysis:
//   node heard_tones.js count RECORDING
//     prints how many tones it holds so far;
//   node heard_tones.js compare RECORDING TONE_LOG
//     compares them with the simulator's tone log of the same session, in
//     groups apart by half a second of silence or more (the title's rising
//     run, F1's falling one): every tone heard, at its pitch, its length
//     within 5 ms and its onset within 10 ms of its place after the first
//     of its group; prints each tone's errors, fails with the problems.
'use strict';
const fs = require('fs');
const {tonesIn, simulatedTones, compareTones} = require('./tone_analysis');

const rate = 48000;

function samplesOf(file) {
  const bytes = fs.readFileSync(file);
  const whole = bytes.length - (bytes.length % 4);
  return new Float32Array(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + whole));
}

function groups(tones) {
  const found = [];
  for (const tone of tones) {
    const group = found[found.length - 1];
    const last = group && group[group.length - 1];
    if (last && tone.start - (last.start + last.seconds) < 0.5) group.push(tone);
    else found.push([tone]);
  }
  return found;
}

const [mode, recording, log] = process.argv.slice(2);
if (mode === 'count' && recording) {
  console.log(fs.existsSync(recording) ? tonesIn(samplesOf(recording), rate).length : 0);
} else if (mode === 'compare' && recording && log) {
  const heard = groups(tonesIn(samplesOf(recording), rate));
  const wanted = groups(simulatedTones(fs.readFileSync(log, 'utf8')));
  const problems = [];
  if (heard.length !== wanted.length) {
    problems.push(`${heard.length} groups of tones heard, the simulator's log has ${wanted.length}`);
  }
  wanted.forEach((tones, i) => {
    const result = compareTones(heard[i] || [], tones);
    problems.push(...result.problems.map((problem) => `group ${i + 1}: ${problem}`));
    const shown = result.measures.map(([hz, length, onset]) => `${hz} Hz ${length}/${onset}`).join(', ');
    console.log(`group ${i + 1} (${tones.length} tones), length/onset off, ms: ${shown}`);
  });
  if (problems.length) {
    console.error(problems.join('\n'));
    process.exit(1);
  }
} else {
  console.error('usage: node heard_tones.js count RECORDING | compare RECORDING TONE_LOG');
  process.exit(2);
}
