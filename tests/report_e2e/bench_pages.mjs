// The report page's bench on pages that brindlow-store report wrote (not a test; `make
// bench-report` runs it on the pages of trees that brindlow-replay wrote through the real
// DLL under Wine). For each page: its size and what tools/report/tests/lib/bench_measure.mjs
// measures (first paint, report shown, keystrokes, sorts, opening a view, the JS heap),
// the same way as tools/report/tests/bench.mjs on made-up data; then how each grows.
//
// --rescue LABEL=TREE: the rescue check on that page against the configuration folder it
// was written from: every "check these first" message and the newest 1,000 spam have
// their copy in the page, byte for byte the tree's; the first message of "check these
// first" and the newest spam saved with Save as .eml, each download byte for byte the
// tree's copy. Exit 1 when any of that fails.
//
//   node bench_pages.mjs [--runs N] [--tsv FILE] [--rescue LABEL=TREE] LABEL=PAGE.html ...
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { dataBlockOf, withDefaults } from '../../tools/report/page/check_data.mjs';
import { MEASURED_COLUMNS, TYPED, growthLine, measurePage, printTable, summarize } from '../../tools/report/tests/lib/bench_measure.mjs';
import { BROWSER, captureDownloads, launch, openMessage, openPage, problemsOf } from '../../tools/report/tests/lib/browser.mjs';

const USAGE = 'usage: node bench_pages.mjs [--runs N] [--tsv FILE] [--rescue LABEL=TREE] LABEL=PAGE.html ...';
const labelled = (arg) => {
  const eq = arg.indexOf('=');
  if (eq < 1) throw new Error(USAGE);
  return { label: arg.slice(0, eq), path: arg.slice(eq + 1) };
};
const args = process.argv.slice(2);
let runs = 3, tsv = null;
const pages = [], rescues = [];
for (let k = 0; k < args.length; k++) {
  if (args[k] === '--runs') runs = +args[++k];
  else if (args[k] === '--tsv') tsv = args[++k];
  else if (args[k] === '--rescue') rescues.push(labelled(args[++k]));
  else pages.push(labelled(args[k]));
}
for (const r of rescues) if (!pages.some((p) => p.label === r.label)) throw new Error('--rescue ' + r.label + ': no page of that label');

// The newest spam whose copies must all be in the page.
const NEWEST_SPAM = 1000;

// The quarantine copy of message m in the tree: the folder of its log (DATA.md, `where`:
// the folders below the tree joined by backslashes; the bench's folder names hold no
// backslash and nothing safeText changes) and the stamp.
function copyPath(tree, m) {
  return join(tree, ...m.where.split('\\').slice(0, -1), m.stamp + '.txt');
}

// Opens page in a fresh context whose downloads are captured, opens message i's view with
// open(page), presses its Save as .eml and returns what was downloaded.
async function save(browser, downloads, file, open) {
  const context = await downloads.context();
  const { page, log } = await openPage(browser, file, { context, waitReady: false });
  await page.waitForFunction(() => document.documentElement.dataset.ready === 'true', { timeout: 120000 });
  await open(page);
  await page.waitForSelector('#save-eml', { timeout: 10000 });
  await page.click('#save-eml');
  const got = await downloads.next(120000);
  const problems = problemsOf(log);
  await context.close();
  if (problems.length) throw new Error(problems.join('\n'));
  return got;
}

// Returns the lines to print and the failures.
async function rescue(browser, file, tree) {
  const written = JSON.parse(dataBlockOf(readFileSync(file, 'utf8')));
  const data = withDefaults(written);  // as the page reads it
  const ms = data.messages;
  const out = [], failures = [];
  const fact = (ok, line) => { out.push(line); if (!ok) failures.push(line); };
  const copyBytes = (i) => Buffer.from(data.copies[ms[i].copy].base64, 'base64');
  const sameAsTree = (i) => copyBytes(i).equals(readFileSync(copyPath(tree, ms[i])));

  const cf = data.checkFirst;
  const first = [...new Set([...cf.seenInGood.map((e) => e.message), ...cf.oneList])];
  const firstIn = first.filter((i) => ms[i].copy !== null);
  fact(first.length > 0 && firstIn.length === first.length, 'check these first: ' + first.length + ' messages (' +
    cf.seenInGood.length + ' from a sender also seen in good mail, ' + cf.oneList.length + ' caught by one list alone), ' +
    firstIn.length + ' with their copy in the page');
  // messages is oldest first.
  const spam = ms.map((m, i) => i).filter((i) => ms[i].kind === 'spam').reverse();
  const newest = spam.slice(0, NEWEST_SPAM);
  const newestIn = newest.filter((i) => ms[i].copy !== null);
  fact(newest.length === NEWEST_SPAM && newestIn.length === newest.length, 'the newest ' + newest.length + ' of ' + spam.length +
    ' spam: ' + newestIn.length + ' with their copy in the page');
  const both = [...new Set([...firstIn, ...newestIn])];
  const same = both.filter(sameAsTree);
  fact(same.length === both.length, 'their copies in the page byte for byte the tree\'s: ' + same.length + ' of ' + both.length);
  // Where the page's bytes went, for a page that could not hold them all.
  const mb = (n) => (n / 1e6).toFixed(1) + ' MB';
  // The rows as written: without their details, and without the fields left at their usual value.
  const rowBytes = written.messages.reduce((sum, m) => sum + JSON.stringify({ ...m, detail: undefined }).length, 0);
  const viewBytes = ms.reduce((sum, m) => sum + (m.detail ? JSON.stringify(m.detail).length : 0), 0);
  const copyBytes64 = data.copies.reduce((sum, c) => sum + c.base64.length, 0);
  out.push('the page: ' + statSync(file).size + ' bytes of at most ' + data.budget.page + '; ' + ms.length + ' rows (' +
    mb(rowBytes) + '), ' + ms.filter((m) => m.detail !== null).length + ' views (' + mb(viewBytes) + '), ' + data.counts.embedded +
    ' of ' + data.counts.copies + ' copies (' + mb(copyBytes64) + ' in base64), the list of ' + data.leftOut.length +
    ' copies left out (' + mb(JSON.stringify(data.leftOut).length) + ')');
  if (newestIn.length < newest.length) {
    const firstMissing = newest.findIndex((i) => ms[i].copy === null);
    out.push('the newest spam without its copy in the page: number ' + (firstMissing + 1) + ' from the newest on, ' +
      ms[newest[firstMissing]].stamp);
  }

  const downloads = await captureDownloads(browser);
  try {
    const saves = [
      ['the first message of "check these first"', first[0], async (page) => {
        const shown = await page.$eval('#first-list .first-item', (b) => +b.dataset.i);
        if (shown !== first[0]) throw new Error('"check these first" shows message ' + shown + ' first, the data ' + first[0]);
        await page.click('#first-list .first-item');
      }],
      ['the newest spam', spam[0], (page) => openMessage(page, spam[0])],
    ];
    for (const [what, i, open] of saves) {
      if (i === undefined || ms[i].copy === null) {
        fact(false, 'saved ' + what + ': it has no copy in the page');
        continue;
      }
      const got = await save(browser, downloads, file, open);
      const path = copyPath(tree, ms[i]);
      const want = readFileSync(path);
      fact(!got.canceled && got.name === ms[i].stamp + '.eml' && got.bytes.equals(want), 'saved ' + what + ' as ' +
        (got.canceled ? '(canceled)' : got.name + ', ' + got.bytes.length + ' bytes: ' +
        (got.bytes.equals(want) ? 'byte for byte' : 'NOT the bytes of') + ' ' + path.slice(tree.length + 1)));
    }
  } finally {
    await downloads.close();
  }
  return { out, failures };
}

const browser = await launch();
const table = [];
const checks = [];
try {
  for (const p of pages) {
    const results = [];
    for (let r = 0; r < runs; r++) results.push(await measurePage(browser, p.path));
    table.push({ label: p.label, mb: statSync(p.path).size / 1e6, ...summarize(results) });
  }
  for (const r of rescues) checks.push({ label: r.label, ...(await rescue(browser, pages.find((p) => p.label === r.label).path, r.path)) });
} finally {
  await browser.close();
}
printTable('report pages written by brindlow-store, in ' + BROWSER + ', ' + runs + ' runs each, ' + TYPED.length * 2 +
  ' keystrokes a run; medians', [['page', (r) => r.label], ['page MB', (r) => r.mb.toFixed(1)], ...MEASURED_COLUMNS], table, tsv);
const growth = growthLine(table, (a, b) => a.label + ' -> ' + b.label, [
  ['page', (r) => r.mb], ['first paint', (r) => r.fcp], ['report shown', (r) => r.shown], ['key median', (r) => r.keyMedian],
  ['sort first', (r) => r.sortFirst], ['open message', (r) => r.open], ['heap', (r) => r.heapMb]]);
if (growth) console.log(growth);
for (const c of checks) {
  console.log('rescue check on the ' + c.label + ' page in ' + BROWSER + ':');
  for (const line of c.out) console.log('  ' + line);
  console.log(c.failures.length ? 'rescue check FAILED: ' + c.failures.length + ' of the lines above' : 'rescue check passed');
  if (c.failures.length) process.exitCode = 1;
}
