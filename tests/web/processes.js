// A process tree's time on the processors, from /proc, for the scripts that
// measure what the browser's processes cost.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');

// The kernel's clock ticks a second, the unit of ticks().
const clockTicksPerSecond = Number(childProcess.execSync('getconf CLK_TCK'));

// The fields of /proc/PID/stat after the command's name.
function statFields(pid) {
  return fs
    .readFileSync(`/proc/${pid}/stat`, 'utf8')
    .replace(/^.*\) /, '')
    .split(' ');
}

// utime + stime of a process, in clock ticks; 0 once it has gone.
function ticks(pid) {
  try {
    const fields = statFields(pid);
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

// Every process below `root`, itself included.
function tree(root) {
  const children = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(statFields(name)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone
    }
  }
  const all = [];
  const todo = [root];
  while (todo.length > 0) {
    const pid = todo.pop();
    all.push(pid);
    todo.push(...(children.get(pid) || []));
  }
  return all;
}

module.exports = {clockTicksPerSecond, ticks, tree};
