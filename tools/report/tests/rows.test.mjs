// A page whose rows alone would pass its budget lists the newest messages only: it says
// so, how many older ones are left out and the --weeks that writes a page of them; a
// page with every row says nothing of the kind.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { fixture, launch, openPage, problemsOf, writePage } from './lib/browser.mjs';
import { message, reportData } from './lib/data.mjs';
import { checkData } from '../page/check_data.mjs';

let browser;
const logs = [];

before(async () => { browser = await launch(); });
after(async () => {
  for (const log of logs) assert.deepEqual(problemsOf(log), []);
  await browser?.close();
});

const notice = (page) => page.$eval('#rows-left-out', (e) => ({ hidden: e.hidden, text: e.textContent }));

test('a page that left older rows out says how many and which --weeks shows them', async () => {
  const t0 = Date.UTC(2026, 3, 13, 9, 0, 0) / 1000;
  const data = reportData({
    messages: [0, 1, 2].map((k) => message({ time: t0 + k * 60, subject: 'Offer ' + k })),
    budget: { page: 64 * 1024 * 1024, rowsLeftOut: 123456, rowsFilter: '--weeks 202601-202614' },
  });
  assert.deepEqual(checkData(data), []);
  const { page, log } = await openPage(browser, writePage('rows-left-out', data));
  logs.push(log);
  const n = await notice(page);
  assert.equal(n.hidden, false);
  assert.match(n.text, /^This page lists the newest 3 messages only: 123[,.\u00a0\u202f]?456 older messages were left out to keep it within 64 MB/);
  assert.match(n.text, /its counts, chart and check-first list cover the messages listed/);
  assert.match(n.text, /brindlow-store report --weeks 202601-202614 writes a page of the others\.$/);
  assert.ok(await page.$eval('#rows-left-out', (e) => e.getBoundingClientRect().height > 0), 'the notice is shown');
});

test('a page with every row has no such notice', async () => {
  const { page, log } = await openPage(browser, writePage('rows-all', fixture('tree.json')));
  logs.push(log);
  assert.deepEqual(await notice(page), { hidden: true, text: '' });
});
