// How the report page's two benches measure a page, so that both measure it the same way:
// tools/report/tests/bench.mjs (made-up data) and tests/report_e2e/bench_pages.mjs (pages
// that brindlow-store report wrote) call measurePage for each run, summarize the runs and
// print the table with printTable.
import { writeFileSync } from 'node:fs';
import { openPage, problemsOf } from './browser.mjs';

// Typed one key at a time, then taken back with Backspace: words that narrow the list,
// one that leaves words out, and the way back to the whole list.
export const TYPED = 'offer -urgent';
export const FRAME_MS = 1000 / 60;
// A keystroke starts at a frame's start, so until the next frame is one frame at least;
// one that takes more than one and a half frames missed its frame.
export const MISSED_MS = 1.5 * FRAME_MS;

export const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
export const max = (xs) => Math.max(...xs);

// One run on a page file: first paint (first-contentful-paint), when the script marked
// the page ready and the frame after (report shown: interactive from then on), times from
// the start of the navigation; each keystroke of TYPED typed and erased (its input
// handler, and until the next frame); the first sort by Subject (it makes that column's
// order) and the same again (the other direction); opening the first row's view, from the
// click to the frame that shows it; the JS heap (Chromium only, else NaN). Fails with what
// the page must never do (browser.mjs, problemsOf).
export async function measurePage(browser, file, { timeout = 120000 } = {}) {
  const { page, log } = await openPage(browser, file, {
    height: 900,
    waitReady: false,
    beforeLoad: () => {
      window.__bench = {};
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') window.__bench.fcp = e.startTime;
      }).observe({ type: 'paint', buffered: true });
      new MutationObserver(() => {
        if (document.documentElement.dataset.ready === 'true' && window.__bench.ready === undefined) {
          window.__bench.ready = performance.now();
          requestAnimationFrame(() => { window.__bench.shown = performance.now(); });
        }
      }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
    },
  });
  await page.waitForFunction(() => window.__bench.fcp !== undefined && window.__bench.shown !== undefined, { timeout });
  const result = await page.evaluate(async (typed) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const search = document.getElementById('search');
    const handler = [], toFrame = [];
    const key = async (value) => {
      const t0 = performance.now();
      search.value = value;
      search.dispatchEvent(new Event('input', { bubbles: true }));
      const t1 = performance.now();
      await frame();
      handler.push(t1 - t0);
      toFrame.push(performance.now() - t0);
    };
    await frame();
    for (let k = 1; k <= typed.length; k++) await key(typed.slice(0, k));
    for (let k = typed.length - 1; k >= 0; k--) await key(typed.slice(0, k));
    const sortOnce = async () => {
      const t0 = performance.now();
      document.querySelector('#grid-head [data-col="subject"]').click();
      return performance.now() - t0;
    };
    const sortFirst = await sortOnce();
    const sortAgain = await sortOnce();
    await frame();
    const t0 = performance.now();
    document.querySelector('#rows > .row').click();
    if (!document.getElementById('detail').open) throw new Error('the view did not open');
    await frame();
    const open = performance.now() - t0;
    document.getElementById('detail-close').click();
    return {
      fcp: window.__bench.fcp, ready: window.__bench.ready, shown: window.__bench.shown, handler, toFrame, sortFirst, sortAgain, open,
      heap: performance.memory ? performance.memory.usedJSHeapSize : NaN,
      rows: document.querySelectorAll('#rows > *').length,
    };
  }, TYPED);
  const problems = problemsOf(log);
  await page.close();
  if (problems.length) throw new Error(problems.join('\n'));
  return result;
}

// The medians of a page's runs (every keystroke of every run counted once), and the share
// of keystrokes that missed their frame.
export function summarize(runs) {
  const keys = runs.flatMap((x) => x.handler);
  const frames = runs.flatMap((x) => x.toFrame);
  return {
    fcp: median(runs.map((x) => x.fcp)), ready: median(runs.map((x) => x.ready)), shown: median(runs.map((x) => x.shown)),
    keyMedian: median(keys), keyMax: max(keys), frameMedian: median(frames), frameMax: max(frames),
    missed: frames.filter((t) => t > MISSED_MS).length / frames.length,
    sortFirst: median(runs.map((x) => x.sortFirst)), sortAgain: median(runs.map((x) => x.sortAgain)),
    open: median(runs.map((x) => x.open)),
    heapMb: median(runs.map((x) => x.heap)) / 1e6, rows: max(runs.map((x) => x.rows)),
  };
}

// The columns both benches print after their own first ones.
export const MEASURED_COLUMNS = [
  ['first paint ms', (r) => r.fcp.toFixed(0)],
  ['script done ms', (r) => r.ready.toFixed(0)],
  ['report shown ms', (r) => r.shown.toFixed(0)],
  ['key median ms', (r) => r.keyMedian.toFixed(1)],
  ['key max ms', (r) => r.keyMax.toFixed(1)],
  ['key to frame median ms', (r) => r.frameMedian.toFixed(1)],
  ['key to frame max ms', (r) => r.frameMax.toFixed(1)],
  ['keys missing their frame %', (r) => (100 * r.missed).toFixed(0)],
  ['sort first ms', (r) => r.sortFirst.toFixed(0)],
  ['sort again ms', (r) => r.sortAgain.toFixed(0)],
  ['open message ms', (r) => r.open.toFixed(1)],
  // Firefox has no performance.memory: "-".
  ['JS heap MB', (r) => (Number.isNaN(r.heapMb) ? '-' : r.heapMb.toFixed(0))],
];

// Prints the title and the table, columns right-aligned, and writes it to tsv when given.
export function printTable(title, columns, table, tsv) {
  const lines = [columns.map((c) => c[0]), ...table.map((r) => columns.map((c) => c[1](r)))];
  const widths = columns.map((c, k) => Math.max(...lines.map((l) => l[k].length)));
  console.log(title);
  for (const l of lines) console.log(l.map((v, k) => v.padStart(widths[k])).join('  '));
  if (tsv) writeFileSync(tsv, lines.map((l) => l.join('\t')).join('\n') + '\n');
}

// "growth FIRST -> LAST...: name 2.6x, ..." for the first and last row of table, each
// named measure as a ratio (one that is NaN, as Firefox's heap, left out); null for one row.
export function growthLine(table, name, measures) {
  if (table.length < 2) return null;
  const [a, b] = [table[0], table[table.length - 1]];
  const parts = measures.filter(([, f]) => !Number.isNaN(f(a))).map(([what, f]) => what + ' ' + (f(b) / f(a)).toFixed(1) + 'x');
  return 'growth ' + name(a, b) + ': ' + parts.join(', ');
}
