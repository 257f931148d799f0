// The report page's bench (not a test): pages of 10,000 and 100,000 messages made by
// gen_big.mjs, opened from file:// in headless chromium. Prints, for each size, the
// page's size; its first paint (first-contentful-paint: the heading and the loading
// notice, painted while the data is still being read), when its script had drawn
// everything, and the frame that showed the report (times from the start of the
// navigation); the search box's time per keystroke (the input handler: filtering every message
// and drawing the rows in view; and until the next frame), the first and a repeated
// sort by Subject, the opening of a message's view (from the click to the frame that shows
// it), and the JS heap; then how each grows from the smaller size. In the browser that
// BRINDLOW_BROWSER names (chromium or firefox; `make bench-report` runs both).
//
//   node tools/report/tests/bench.mjs [--runs N] [--sizes 10000,100000] [--tsv FILE]
import { writeFileSync } from 'node:fs';
import { bigData } from './gen_big.mjs';
import { BROWSER, launch, openPage, problemsOf, writePage } from './lib/browser.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const k = args.indexOf(name);
  return k >= 0 ? args[k + 1] : fallback;
};
const RUNS = +opt('--runs', 3);
const SIZES = opt('--sizes', '10000,100000').split(',').map(Number);
const TSV = opt('--tsv', null);
// Typed one key at a time, then taken back with Backspace: words that narrow the list,
// one that leaves words out, and the way back to the whole list.
const TYPED = 'offer -urgent';

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const max = (xs) => Math.max(...xs);

async function measure(browser, file) {
  const { page, log } = await openPage(browser, file, {
    height: 900,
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
  await page.waitForFunction(() => window.__bench.fcp !== undefined && window.__bench.shown !== undefined, { timeout: 60000 });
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
    const sortFirst = await sortOnce();  // makes the order of that column
    const sortAgain = await sortOnce();  // the other direction of the same order
    // The first row's view, opened by a click, until the frame that shows it.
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

const browser = await launch();
const table = [];
try {
  for (const n of SIZES) {
    const data = bigData(n);
    const file = writePage('bench-' + n, data);
    const bytes = Buffer.byteLength(JSON.stringify(data));
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measure(browser, file));
    const keys = runs.flatMap((x) => x.handler);
    const frames = runs.flatMap((x) => x.toFrame);
    table.push({
      n, mb: bytes / 1e6,
      fcp: median(runs.map((x) => x.fcp)), ready: median(runs.map((x) => x.ready)), shown: median(runs.map((x) => x.shown)),
      keyMedian: median(keys), keyMax: max(keys), frameMedian: median(frames), frameMax: max(frames),
      sortFirst: median(runs.map((x) => x.sortFirst)), sortAgain: median(runs.map((x) => x.sortAgain)),
      open: median(runs.map((x) => x.open)),
      heapMb: median(runs.map((x) => x.heap)) / 1e6, rows: max(runs.map((x) => x.rows)),
    });
  }
} finally {
  await browser.close();
}

const COLUMNS = [
  ['messages', (r) => r.n.toLocaleString('en-US')],
  ['data MB', (r) => r.mb.toFixed(1)],
  ['first paint ms', (r) => r.fcp.toFixed(0)],
  ['script done ms', (r) => r.ready.toFixed(0)],
  ['report shown ms', (r) => r.shown.toFixed(0)],
  ['key median ms', (r) => r.keyMedian.toFixed(1)],
  ['key max ms', (r) => r.keyMax.toFixed(1)],
  ['key to frame median ms', (r) => r.frameMedian.toFixed(1)],
  ['key to frame max ms', (r) => r.frameMax.toFixed(1)],
  ['sort first ms', (r) => r.sortFirst.toFixed(0)],
  ['sort again ms', (r) => r.sortAgain.toFixed(0)],
  ['open message ms', (r) => r.open.toFixed(1)],
  // Firefox has no performance.memory: "-".
  ['JS heap MB', (r) => (Number.isNaN(r.heapMb) ? '-' : r.heapMb.toFixed(0))],
  ['rows in page', (r) => String(r.rows)],
];
const lines = [COLUMNS.map((c) => c[0]), ...table.map((r) => COLUMNS.map((c) => c[1](r)))];
const widths = COLUMNS.map((c, k) => Math.max(...lines.map((l) => l[k].length)));
console.log('report page in ' + BROWSER + ', ' + RUNS + ' runs each, ' + (TYPED.length * 2) + ' keystrokes a run ("' + TYPED + '" typed, then erased); medians');
for (const l of lines) console.log(l.map((v, k) => v.padStart(widths[k])).join('  '));
if (table.length > 1) {
  const [a, b] = [table[0], table[table.length - 1]];
  const g = (f) => (f(b) / f(a)).toFixed(1) + 'x';
  console.log('growth ' + a.n.toLocaleString('en-US') + ' -> ' + b.n.toLocaleString('en-US') + ' messages (' + (b.n / a.n) + 'x): data ' +
    g((r) => r.mb) + ', report shown ' + g((r) => r.shown) + ', key median ' + g((r) => r.keyMedian) +
    ', sort first ' + g((r) => r.sortFirst) + ', open message ' + g((r) => r.open) +
    (Number.isNaN(a.heapMb) ? '' : ', heap ' + g((r) => r.heapMb)));
}
if (TSV) writeFileSync(TSV, lines.map((l) => l.join('\t')).join('\n') + '\n');
