// A stretch of Chromium's own trace (every process of the browser), told as
// the time each thread spent and the events that took most of it, each
// event's own time without the events inside it, in milliseconds a second
// of the thread's processor time where the trace has it.
'use strict';

const categories = ['toplevel', 'viz', 'cc', 'gpu', 'blink', 'v8.execute', 'disabled-by-default-devtools.timeline'];

// The busiest `threads` threads of `seconds` of the trace, with their
// `events` longest events: lines of text.
async function traceSummary(tab, seconds, {threads = 6, events = 5} = {}) {
  await tab.tracing.start({categories});
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const trace = JSON.parse(Buffer.from(await tab.tracing.stop()).toString('utf8'));
  const all = trace.traceEvents || trace;
  const names = new Map();
  const byThread = new Map();
  for (const event of all) {
    const key = `${event.pid}:${event.tid}`;
    if (event.ph === 'M' && event.name === 'thread_name') names.set(key, event.args.name);
    if (event.ph !== 'X' || event.dur === undefined) continue;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(event);
  }
  const rows = [];
  for (const [key, list] of byThread) {
    // Nested events lie within their parent: each one's own time is its
    // time less its children's.
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const own = new Map();
    const open = [];
    let total = 0;
    for (const event of list) {
      while (open.length && open[open.length - 1].ts + open[open.length - 1].dur <= event.ts) open.pop();
      const time = event.tdur !== undefined ? event.tdur : event.dur;
      if (open.length) {
        const parent = open[open.length - 1].name;
        own.set(parent, (own.get(parent) || 0) - time);
      } else {
        total += time;
      }
      own.set(event.name, (own.get(event.name) || 0) + time);
      open.push(event);
    }
    rows.push({name: names.get(key) || key, total, own});
  }
  const perSecond = (microseconds) => (microseconds / 1000 / seconds).toFixed(1).padStart(6);
  return rows
    .sort((a, b) => b.total - a.total)
    .slice(0, threads)
    .map(({name, total, own}) => {
      const top = [...own].sort((a, b) => b[1] - a[1]).slice(0, events);
      return [`    ${perSecond(total)} ms/s  ${name}`]
        .concat(top.map(([event, time]) => `        ${perSecond(time)}  ${event}`))
        .join('\n');
    })
    .join('\n');
}

module.exports = {traceSummary};
