// The page shows what its data holds, exactly as text, and nothing in the data gets to
// load, run or style anything: on the fixtures (hostile texts, an ordinary tree, an
// empty week) with the CSP in place, and once more on a copy without the CSP, where an
// injected handler would run. Two controls show that the harness sees such a mistake.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  allRows, BROWSER, fixture, injectedElements, launch, openPage, problemsOf, until, visitMessages, writePage,
} from './lib/browser.mjs';
import {
  dateIn, expectedBars, expectedCells, expectedCommand, expectedFrom, expectedGroup, expectedReason, expectedTime, weekOfDate,
} from './lib/expect.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// UTC-02:30 in summer, -03:30 in winter: a local time that differs from UTC in hours and
// minutes, and whose offset changes with the date.
const ZONE = 'America/St_Johns';

function offsetOf(seconds) {
  const name = new Intl.DateTimeFormat('en-US', { timeZone: ZONE, timeZoneName: 'longOffset' }).formatToParts(new Date(seconds * 1000))
    .find((p) => p.type === 'timeZoneName').value;  // "GMT-02:30"
  return name.replace('GMT', 'UTC');
}

// Everything the page shows of data, checked against the data itself.
async function checkShown(page, data) {
  // The list: every message once, each cell exactly its text, grouped by week.
  const rows = await allRows(page);
  const shown = rows.filter((r) => r.i !== undefined);
  assert.deepEqual(shown.map((r) => r.i).sort((a, b) => a - b), data.messages.map((m, i) => i), 'every message is listed once');
  for (const r of shown) {
    assert.deepEqual(r.cells, expectedCells(data.messages[r.i], ZONE), 'the cells of message ' + r.i);
  }
  // Week groups of the list's clock: each header before its week's messages, naming the
  // week's dates in the zone and the UTC week folders they come from.
  const weekOfRow = (i) => (data.messages[i].time === null ? null : weekOfDate(dateIn(data.messages[i].time, ZONE)));
  const want = [];
  for (const r of shown) {
    const w = weekOfRow(r.i);
    const key = w ? w.key : '-' + data.messages[r.i].week;
    if (!want.length || want[want.length - 1].key !== key) want.push({ key, week: w, folders: [], count: 0 });
    want[want.length - 1].folders.push(data.messages[r.i].week);
    want[want.length - 1].count++;
  }
  assert.deepEqual(rows.filter((r) => r.group !== undefined).map((g) => g.group),
    want.map((g) => expectedGroup(g.week, g.count, g.folders, ZONE)), 'one header before each week\'s messages');

  const facts = await page.$$eval('#facts dd', (dd) => dd.map((d) => d.textContent));
  assert.equal(facts[1], data.tree);
  assert.equal(facts[2], data.filters.length ? data.filters.join(' ') : 'none: every message');
  assert.equal(facts[4], data.tool);
  assert.equal(facts[0], expectedTime(data.generated, ZONE) + ' (' + ZONE + ')');

  const domains = await page.$$eval('#domains tr', (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
  assert.deepEqual(domains, data.spamDomains.map((e) => [e.domain, String(e.count)]));
  const reasonRows = await page.$$eval('#reasons tr', (trs) => trs.map((tr) => tr.cells[1].textContent));
  assert.deepEqual(reasonRows, data.reasons.map((e) => String(e.count)));
  const named = await page.$$eval('#reasons tr td.count-label', (tds) => tds.map((t) => t.textContent));
  data.reasons.forEach((e, k) => {
    if (e.key === 'named') assert.equal(named[k], 'List: ' + e.name);
    if (e.key === 'words') assert.equal(named[k], 'Matched: ' + e.name);
  });

  const bars = await page.$$eval('#chart g.bar title', (ts) => ts.map((t) => t.textContent));
  assert.deepEqual(bars, expectedBars(data, ZONE));
  const untimed = data.messages.filter((m) => m.time === null).length;
  const chartNote = await page.$eval('#chart-note', (e) => e.textContent);
  assert.equal(chartNote.includes(untimed + (untimed === 1 ? ' message has no time' : ' messages have no time')), untimed > 0, chartNote);

  // "Check these first": sender seen in good mail first, then one list alone, each entry
  // with its reasons; the first 20.
  const seen = new Map(data.checkFirst.seenInGood.map((e) => [e.message, e.goodLines]));
  const ranked = [...seen.keys(), ...data.checkFirst.oneList.filter((i) => !seen.has(i))];
  const whyOf = (i) => [...(seen.has(i) ? ['sender seen in good mail (' + seen.get(i) + (seen.get(i) === 1 ? ' line)' : ' lines)')] : []),
    ...(data.checkFirst.oneList.includes(i) ? ['caught by one list alone: ' + data.messages[i].reason.name] : [])];
  const entries = await page.$$eval('#first-list .first-item', (bs) => bs.map((b) => [+b.dataset.i,
    [...b.querySelectorAll('.fi-tag')].map((t) => t.textContent), b.querySelector('.fi-subject').textContent,
    b.querySelector('.fi-from').textContent]));
  assert.deepEqual(entries, ranked.slice(0, 20).map((i) => [i, whyOf(i), data.messages[i].subject || '(no subject)',
    expectedFrom(data.messages[i]) || '(no sender)']));

  const leftOut = await page.$$eval('#leftout-list li:not(.more)', (lis) => lis.map((li) => [li.querySelector('.stamp').textContent,
    li.querySelector('.cmd').textContent]));
  assert.deepEqual(leftOut, data.leftOut.map((s) => [s, expectedCommand(data, s)]));

  // Each message's own view, opened from its row.
  let detailsLeftOut = 0;
  const visited = await visitMessages(page, (i, v) => {
    const m = data.messages[i];
    assert.ok(v.open, 'the view of message ' + i + ' opens');
    assert.equal(v.title, m.subject || '(no subject)');
    assert.equal(v.why, expectedReason(m.reason)[2]);
    assert.equal(v.facts['From'], expectedFrom(m) || '(none)');
    assert.equal(v.facts['Result as stored'], m.reason.text === '' ? '(empty)' : m.reason.text);
    if (m.time !== null) {
      assert.equal(v.facts['UTC'], expectedTime(m.time, 'UTC'));
      assert.equal(v.facts['Time'], expectedTime(m.time, ZONE) + ' ' + ZONE + ' (' + offsetOf(m.time) + ')');
    }
    assert.equal(v.headers, m.detail ? m.detail.headers.join('\n') : null, 'the header lines of message ' + i);
    assert.equal(v.preview, m.detail && m.detail.preview ? m.detail.preview : null);
    assert.equal(v.hasSave, m.copy !== null);
    assert.equal(v.command, m.hasCopy ? expectedCommand(data, m.stamp) : null);
    if (m.hasCopy && m.copy === null) assert.match(v.text, /not in this page/);
    // A detail left out for the page's size: the note says so, and the command is there.
    const noteLeftOut = 'Its header lines and text were left out to keep this page within its size; ' +
      'the command below exports the message.';
    assert.equal(v.text.includes(noteLeftOut), m.detailLeftOut, 'the left-out note of message ' + i);
    assert.equal(v.text.includes('Without a quarantine copy its header lines and text are not known.'), !m.hasCopy);
    if (m.detailLeftOut) detailsLeftOut++;
  });
  assert.equal(detailsLeftOut, data.messages.filter((m) => m.detailLeftOut).length);
  if (detailsLeftOut) assert.match(await page.$eval('#budget-rule', (e) => e.textContent),
    new RegExp('The header lines and text of ' + detailsLeftOut + ' messages? with a copy were left out'));
  assert.equal(visited.size, data.messages.length, 'every message\'s view was opened');
}

describe('each fixture, shown exactly and safely', () => {
  for (const name of ['hostile', 'tree', 'empty']) {
    test(name + '.json', async () => {
      const data = fixture(name + '.json');
      if (name !== 'empty') assert.ok(data.messages.some((m) => m.detailLeftOut), 'the fixture has a detail left out');
      const { page, log } = await openPage(browser, writePage(name, data), { timeZone: ZONE });
      await checkShown(page, data);
      await page.type('#search', '<img onerror script');
      assert.deepEqual(await injectedElements(page), []);
      assert.equal(await page.evaluate(() => window.__pwned), undefined);
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    });
  }

  test('hostile.json without its CSP: no handler runs', async () => {
    const data = fixture('hostile.json');
    const { page, log } = await openPage(browser, writePage('hostile-no-csp', data, { csp: false }), { timeZone: ZONE });
    assert.equal(await page.$('meta[http-equiv="Content-Security-Policy"]'), null, 'the copy has no CSP');
    await checkShown(page, data);
    // The selection's controls: every message picked (their subjects named where the mbox
    // leaves them out) and a folder name that is markup, in every command.
    await page.click('#select-shown');
    await page.$eval('#export-folder', (e) => { e.value = 'C:\\<img src=x onerror=window.__pwned=1>'; e.dispatchEvent(new Event('input')); });
    assert.ok((await page.$eval('#picked-missing', (e) => e.textContent)).includes('<b>x</b> &amp; &lt;b&gt;'));
    assert.ok((await page.$eval('#picked-cmd', (e) => e.value)).includes('--mbox "C:\\<img src=x onerror=window.__pwned=1>\\brindlow-'));
    assert.ok((await page.$eval('#leftout-list', (e) => e.textContent)).includes('--eml "C:\\<img src=x onerror=window.__pwned=1>"'));
    assert.deepEqual(await injectedElements(page), []);
    // A handler fires once its image has failed to load; give it the time to.
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });
});

describe('the harness sees the mistake it guards against', () => {
  const inject = (data) => {
    const m = JSON.parse(document.getElementById('brindlow-data').textContent).messages.find((x) => x.fromName.includes('onerror'));
    const d = document.createElement('div');
    d.innerHTML = m.fromName;  // the mistake: data parsed as HTML
    document.getElementById('facts').append(d);  // not #rows: the list may draw anew at any frame
    void data;
  };

  test('without a CSP, markup from the data runs its handler and asks for its image', async () => {
    const { page, log } = await openPage(browser, writePage('control-no-csp', fixture('hostile.json'), { csp: false }));
    await page.evaluate(inject);
    await page.waitForFunction(() => window.__pwned === 1, { timeout: 5000 });
    assert.ok((await injectedElements(page)).some((f) => f.startsWith('#facts > img')));
    await until(() => log.badLoads.some((u) => u.endsWith('/x')), 'the page reports the image it tried to load');
    if (BROWSER === 'chromium') {
      assert.ok(log.badRequests.some((u) => u.endsWith('/x')), 'the image\'s request is seen: ' + log.badRequests.join(', '));
    } else {
      // Firefox's driver reports no request for a file: URL, and the image's is one.
      assert.deepEqual(log.badRequests, []);
    }
    await page.close();
  });

  test('with the CSP, the same markup is blocked and reported as a violation', async () => {
    const { page, log } = await openPage(browser, writePage('control-csp', fixture('hostile.json')));
    await page.evaluate(inject);
    await until(() => log.cspViolations.length > 0, 'a CSP violation is reported');
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    assert.ok(problemsOf(log).length > 0);
    await page.close();
  });
});
