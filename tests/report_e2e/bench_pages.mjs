// The report page's bench on pages that brindlow-store report wrote (not a test; `make
// bench` runs it after writing the pages of the bench's 10,000- and 100,000-message trees
// under Wine). For each page: its size, first paint (first-contentful-paint), when the
// report was shown (the frame after the script marked the page ready), the search box's
// time per keystroke (its input handler, and until the next frame; "offer -urgent"
// typed and erased), and the JS heap; then how each grows from the first page to the last.
// tools/report/tests/bench.mjs measures the same on generated data alone.
//
//   node bench_pages.mjs [--runs N] [--tsv FILE] LABEL=PAGE.html ...
import { statSync, writeFileSync } from 'node:fs';
import { BROWSER, launch, openPage, problemsOf } from '../../tools/report/tests/lib/browser.mjs';

const args = process.argv.slice(2);
let runs = 3, tsv = null;
const pages = [];
for (let k = 0; k < args.length; k++) {
  if (args[k] === '--runs') runs = +args[++k];
  else if (args[k] === '--tsv') tsv = args[++k];
  else {
    const eq = args[k].indexOf('=');
    if (eq < 1) throw new Error('usage: node bench_pages.mjs [--runs N] [--tsv FILE] LABEL=PAGE.html ...');
    pages.push({ label: args[k].slice(0, eq), file: args[k].slice(eq + 1) });
  }
}
const TYPED = 'offer -urgent';
const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function measure(browser, file) {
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
  await page.waitForFunction(() => window.__bench.fcp !== undefined && window.__bench.shown !== undefined, { timeout: 120000 });
  const result = await page.evaluate(async (typed) => {
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const search = document.getElementById('search');
    const handler = [], toFrame = [];
    const key = async (value) => {
      const t0 = performance.now();
      search.value = value;
      search.dispatchEvent(new Event('input', { bubbles: true }));
      handler.push(performance.now() - t0);
      await frame();
      toFrame.push(performance.now() - t0);
    };
    await frame();
    for (let k = 1; k <= typed.length; k++) await key(typed.slice(0, k));
    for (let k = typed.length - 1; k >= 0; k--) await key(typed.slice(0, k));
    return {
      fcp: window.__bench.fcp, shown: window.__bench.shown, handler, toFrame,
      heap: performance.memory ? performance.memory.usedJSHeapSize : NaN,
      messages: document.getElementById('list-status').textContent,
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
  for (const p of pages) {
    const results = [];
    for (let r = 0; r < runs; r++) results.push(await measure(browser, p.file));
    table.push({
      label: p.label, mb: statSync(p.file).size / 1e6,
      fcp: median(results.map((x) => x.fcp)), shown: median(results.map((x) => x.shown)),
      key: median(results.flatMap((x) => x.handler)), frame: median(results.flatMap((x) => x.toFrame)),
      heap: median(results.map((x) => x.heap)) / 1e6,
    });
  }
} finally {
  await browser.close();
}
const COLUMNS = [
  ['page', (r) => r.label], ['page MB', (r) => r.mb.toFixed(1)], ['first paint ms', (r) => r.fcp.toFixed(0)],
  ['report shown ms', (r) => r.shown.toFixed(0)], ['key median ms', (r) => r.key.toFixed(1)],
  ['key to frame median ms', (r) => r.frame.toFixed(1)], ['JS heap MB', (r) => (Number.isNaN(r.heap) ? '-' : r.heap.toFixed(0))],
];
const lines = [COLUMNS.map((c) => c[0]), ...table.map((r) => COLUMNS.map((c) => c[1](r)))];
const widths = COLUMNS.map((c, k) => Math.max(...lines.map((l) => l[k].length)));
console.log('report pages written by brindlow-store, in ' + BROWSER + ', ' + runs + ' runs each, ' + TYPED.length * 2 + ' keystrokes a run; medians');
for (const l of lines) console.log(l.map((v, k) => v.padStart(widths[k])).join('  '));
if (table.length > 1) {
  const [a, b] = [table[0], table[table.length - 1]];
  const g = (f) => (f(b) / f(a)).toFixed(1) + 'x';
  console.log('growth ' + a.label + ' -> ' + b.label + ': page ' + g((r) => r.mb) + ', first paint ' + g((r) => r.fcp) +
    ', report shown ' + g((r) => r.shown) + ', key median ' + g((r) => r.key) +
    (Number.isNaN(a.heap) ? '' : ', heap ' + g((r) => r.heap)));
}
if (tsv) writeFileSync(tsv, lines.map((l) => l.join('\t')).join('\n') + '\n');
