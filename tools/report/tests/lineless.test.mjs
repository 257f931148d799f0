// Messages that are not one log line and one copy: a quarantine copy that no log line
// names, listed with what its own header lines tell, and two lines that share a stamp,
// whose one copy holds both messages. The fixture is a page's data that brindlow-store
// wrote for such a tree (its log line taken out, a line's stamp given again).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { allRows, closeMessage, fixture, launch, openMessage, openPage, problemsOf, writePage } from './lib/browser.mjs';

let browser, page, log, data;

before(async () => {
  browser = await launch();
  data = fixture('lineless.json');
  ({ page, log } = await openPage(browser, writePage('lineless', data)));
});
after(async () => {
  assert.deepEqual(problemsOf(log), []);
  await browser?.close();
});

const lone = () => data.messages.findIndex((m) => m.noLogLine);
const shared = () => data.messages.map((m, i) => (m.sharedStamp ? i : -1)).filter((i) => i >= 0);

test('the fixture holds what the test is about', () => {
  assert.ok(lone() >= 0);
  assert.equal(shared().length, 2);
  assert.equal(data.messages[shared()[0]].stamp, data.messages[shared()[1]].stamp);
});

test('a copy without a log line is a message of its own, told as such', async () => {
  const i = lone();
  const m = data.messages[i];
  const row = (await allRows(page)).find((r) => r.i === i);
  assert.equal(row.cells.markers, '?');
  assert.equal(row.cells.reason, 'copy without a log line');
  assert.equal(row.cells.subject, m.subject);
  assert.equal(row.cells.copy, 'yes');
  assert.equal(row.cells.mailbox, '', 'its folder is the week folder itself');
  const v = await openMessage(page, i);
  assert.match(v.why, /^A quarantine copy without a log line/);
  assert.equal(v.facts['Kind'], 'not known (no log line)');
  assert.equal(v.facts['Folder'], m.where + ' (no log line names this copy)');
  assert.equal(v.facts['Log line'], undefined);
  assert.ok(v.hasSave);
  await closeMessage(page);
});

test('messages that share a stamp are marked on their rows and in their views', async () => {
  const rows = await allRows(page);
  for (const i of shared()) {
    const m = data.messages[i];
    assert.equal(rows.find((r) => r.i === i).cells.copy, 'yes (shared)');
    const v = await openMessage(page, i);
    assert.ok(v.text.includes('2 messages of this folder share the stamp ' + m.stamp +
      ': their one quarantine copy holds them one after another'), v.text);
    assert.ok(v.text.includes('it holds the 2 messages of stamp ' + m.stamp + ' one after another'), v.text);
    await closeMessage(page);
  }
  for (const [i, m] of data.messages.entries()) {
    if (m.sharedStamp || m.copy === null) continue;
    assert.equal(rows.find((r) => r.i === i).cells.copy, 'yes');
  }
});
