// The report page's bench (not a test): pages of 10,000 and 100,000 messages made by
// gen_big.mjs, opened from file:// in headless chromium. Prints, for each size, the
// page's size; its first paint (first-contentful-paint: the heading and the loading
// notice, painted while the data is still being read), when its script had drawn
// everything, and the frame that showed the report (times from the start of the
// navigation); the search box's time per keystroke (the input handler: filtering every message
// and drawing the rows in view; and until the next frame), the first and a repeated
// sort by Subject, the opening of a message's view (from the click to the frame that shows
// it), the JS heap, and the share of keystrokes that missed their frame; then how each
// grows from the smaller size. In the browser that BRINDLOW_BROWSER names (chromium or
// firefox; `make bench-report` runs both). lib/bench_measure.mjs measures, as it does for
// tests/report_e2e/bench_pages.mjs.
//
//   node tools/report/tests/bench.mjs [--runs N] [--sizes 10000,100000] [--tsv FILE]
import { bigData } from './gen_big.mjs';
import { MEASURED_COLUMNS, TYPED, growthLine, measurePage, printTable, summarize } from './lib/bench_measure.mjs';
import { BROWSER, launch, writePage } from './lib/browser.mjs';

const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const k = args.indexOf(name);
  return k >= 0 ? args[k + 1] : fallback;
};
const RUNS = +opt('--runs', 3);
const SIZES = opt('--sizes', '10000,100000').split(',').map(Number);
const TSV = opt('--tsv', null);

const browser = await launch();
const table = [];
try {
  for (const n of SIZES) {
    const data = bigData(n);
    const file = writePage('bench-' + n, data);
    const bytes = Buffer.byteLength(JSON.stringify(data));
    const runs = [];
    for (let r = 0; r < RUNS; r++) runs.push(await measurePage(browser, file, { timeout: 60000 }));
    table.push({ n, mb: bytes / 1e6, ...summarize(runs) });
  }
} finally {
  await browser.close();
}

const COLUMNS = [
  ['messages', (r) => r.n.toLocaleString('en-US')],
  ['data MB', (r) => r.mb.toFixed(1)],
  ...MEASURED_COLUMNS,
  ['rows in page', (r) => String(r.rows)],
];
printTable('report page in ' + BROWSER + ', ' + RUNS + ' runs each, ' + (TYPED.length * 2) + ' keystrokes a run ("' + TYPED +
  '" typed, then erased); medians', COLUMNS, table, TSV);
const growth = growthLine(table, (a, b) => a.n.toLocaleString('en-US') + ' -> ' + b.n.toLocaleString('en-US') +
  ' messages (' + (b.n / a.n) + 'x)', [
  ['data', (r) => r.mb], ['report shown', (r) => r.shown], ['key median', (r) => r.keyMedian],
  ['sort first', (r) => r.sortFirst], ['open message', (r) => r.open], ['heap', (r) => r.heapMb]]);
if (growth) console.log(growth);
