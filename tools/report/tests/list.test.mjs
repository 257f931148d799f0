// The message list: sorting by each column, the search box (words, "-word", phrases,
// dates as shown, mailboxes, the chips' words), the chips, the date range, the week
// groups, local time and UTC (one clock for the list, its groups and the chart), the
// keyboard, the "check these first" list and its way into the list, and a list of
// 20,000 messages that keeps only the rows in view in the page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  allRows, clickChip, fixture, launch, nextFrame, openPage, problemsOf, setDates, setSearch, sortBy, writePage,
} from './lib/browser.mjs';
import { compactData, message, reason, reportData } from './lib/data.mjs';
import { dateIn, expectedCells, expectedTime, weekOfDate } from './lib/expect.mjs';
import { bigData } from './gen_big.mjs';

const ZONE = 'America/St_Johns';
let browser, page, log, data;

before(async () => {
  browser = await launch();
  data = fixture('tree.json');
  ({ page, log } = await openPage(browser, writePage('list-tree', data), { timeZone: ZONE }));
});
after(async () => {
  assert.deepEqual(problemsOf(log), []);
  await browser?.close();
});

const shownIndices = async () => (await allRows(page)).filter((r) => r.i !== undefined).map((r) => r.i);
const sorted = (list) => list.slice().sort((a, b) => a - b);
const all = () => data.messages.map((m, i) => i);

// The texts a row shows, which the search looks through.
function rowTexts(i) {
  const m = data.messages[i];
  const c = expectedCells(m, ZONE);
  return [c.time, m.stamp, c.markers, c.reason, c.from, c.subject, c.to, c.mailbox].join('\n').toLowerCase();
}

describe('sorting', () => {
  const COPY_RANK = { no: 0, 'left out': 1, yes: 2 };
  const keyOf = (col, cells) => (col === 'copy' ? COPY_RANK[cells.copy] : col === 'markers' ? cells.markers : cells[col].toLowerCase());
  for (const col of ['markers', 'reason', 'from', 'subject', 'to', 'mailbox', 'copy']) {
    test('by ' + col + ', up then down, without week groups', async () => {
      for (const [dir, ok] of [['ascending', (a, b) => a <= b], ['descending', (a, b) => a >= b]]) {
        await sortBy(page, col);
        assert.equal(await page.$eval('#grid-head [aria-sort]:not([aria-sort="none"])', (e) => e.getAttribute('aria-sort') +
          ' ' + e.querySelector('button').dataset.col), dir + ' ' + col);
        const rows = await allRows(page);
        assert.ok(rows.every((r) => r.group === undefined), 'no week groups');
        assert.deepEqual(sorted(rows.map((r) => r.i)), all());
        const keys = rows.map((r) => keyOf(col, r.cells));
        for (let k = 1; k < keys.length; k++) assert.ok(ok(keys[k - 1], keys[k]), dir + ' at row ' + k + ': ' + keys[k - 1] + ', ' + keys[k]);
      }
    });
  }

  test('by time: newest first by default, grouped by week; then oldest first', async () => {
    await sortBy(page, 'time');  // back to time, newest first
    for (const dir of [-1, 1]) {
      const rows = await allRows(page);
      const times = rows.filter((r) => r.i !== undefined).map((r) => data.messages[r.i].time);
      for (let k = 1; k < times.length; k++) assert.ok(dir < 0 ? times[k - 1] >= times[k] : times[k - 1] <= times[k]);
      // Each group header names the local week of the messages under it (its dates in
      // the list's zone) and counts them.
      let group = null;
      const counts = new Map();
      for (const r of rows) {
        if (r.group !== undefined) {
          group = r.group.split(' \u00B7 ')[0];
          assert.ok(!counts.has(group), 'week ' + group + ' has one header');
          counts.set(group, { text: r.group, n: 0 });
        } else {
          const w = weekOfDate(dateIn(data.messages[r.i].time, ZONE));
          const first = new Date(w.first + 'T00:00:00Z');
          assert.ok(group.startsWith(first.getUTCDate() + ' ' + first.toLocaleString('en-US', { month: 'short', timeZone: 'UTC' })),
            group + ' holds message ' + r.i + ' of the week from ' + w.first);
          assert.ok(group.endsWith('(' + ZONE + ')'), group);
          counts.get(group).n++;
        }
      }
      for (const [, g] of counts) assert.match(g.text.split(' \u00B7 ')[1], new RegExp('^' + g.n + ' messages?$'));
      if (dir < 0) await sortBy(page, 'time');
    }
    await sortBy(page, 'time');  // newest first again for the tests below
  });
});

describe('search box', () => {
  const CASES = [
    ['one word', 'invoice', (t) => t.includes('invoice')],
    ['any case', 'INVOICE', (t) => t.includes('invoice')],
    ['leaving a word out', '-invoice', (t) => !t.includes('invoice')],
    ['two words, both needed, anywhere', 'prize alice', (t) => t.includes('prize') && t.includes('alice')],
    ['a phrase in quotes', '"prize desk"', (t) => t.includes('prize desk')],
    ['a word and one left out', 'example.org -lunch', (t) => t.includes('example.org') && !t.includes('lunch')],
    ['a phrase left out', '-"alice <"', (t) => !t.includes('alice <')],
    ['a lone dash while typing', '-', () => true],
    ['markup is a plain word', '<b>zone</b>', (t) => t.includes('<b>zone</b>')],
    ['no match', 'qqqnomatch', () => false],
    ['the same word twice', 'invoice invoice', (t) => t.includes('invoice')],
    ['a word of the time and one of the text', '12: alice', (t) => t.includes('12:') && t.includes('alice')],
    ['a time left out', 'alice -12:', (t) => t.includes('alice') && !t.includes('12:')],
    ['more words than a byte counts', Array(300).fill('invoice').join(' '), (t) => t.includes('invoice')],
  ];
  for (const [name, text, want] of CASES) {
    test(name + ': ' + text.slice(0, 40), async () => {
      await setSearch(page, text);
      const expected = all().filter((i) => want(rowTexts(i)));
      if (text !== 'qqqnomatch') assert.ok(expected.length > 0, 'the fixture has a message for ' + text);
      assert.deepEqual(sorted(await shownIndices()), expected);
      assert.equal(await page.$eval('#list-status', (e) => e.textContent.split(' of ')[0]), 'Showing ' + expected.length);
      if (!expected.length) assert.equal(await page.$eval('#rows', (e) => e.textContent), 'No message matches.');
    });
  }
  test('filters as one types, key by key', async () => {
    await setSearch(page, '');
    const counts = [];
    for (const ch of 'lunch') {
      await page.type('#search', ch);
      await nextFrame(page);
      counts.push((await shownIndices()).length);
    }
    const typed = 'lunch';
    assert.deepEqual(counts, [...typed].map((_, k) => all().filter((i) => rowTexts(i).includes(typed.slice(0, k + 1))).length));
    await setSearch(page, '');
  });
});

describe('chips', () => {
  const m = (i) => data.messages[i];
  const CASES = [
    [['spam'], (i) => m(i).kind === 'spam'],
    [['notspam'], (i) => m(i).kind !== 'spam'],
    [['white'], (i) => m(i).markers[1] === 'W'],
    [['copy'], (i) => m(i).hasCopy],
    [['spam', 'white'], (i) => m(i).kind === 'spam' || m(i).markers[1] === 'W'],  // kinds add up
    [['spam', 'copy'], (i) => m(i).kind === 'spam' && m(i).hasCopy],             // "with copy" narrows
    [['spam', 'notspam'], () => true],
  ];
  for (const [chips, want] of CASES) {
    test(chips.join(' + '), async () => {
      for (const c of chips) await clickChip(page, c);
      assert.deepEqual(await page.$$eval('#chips [aria-pressed="true"]', (bs) => bs.map((b) => b.dataset.chip)), chips.slice().sort(
        (a, b) => ['spam', 'notspam', 'white', 'copy'].indexOf(a) - ['spam', 'notspam', 'white', 'copy'].indexOf(b)));
      assert.deepEqual(sorted(await shownIndices()), all().filter(want));
      for (const c of chips) await clickChip(page, c);
      assert.equal((await shownIndices()).length, data.messages.length, 'all again with the chips off');
    });
  }
  test('with a search', async () => {
    await clickChip(page, 'spam');
    await setSearch(page, 'offer');
    assert.deepEqual(sorted(await shownIndices()), all().filter((i) => m(i).kind === 'spam' && rowTexts(i).includes('offer')));
    await setSearch(page, '');
    await clickChip(page, 'spam');
  });
});

describe('check these first, into the list', () => {
  for (const [list, indices] of [['seen', () => data.checkFirst.seenInGood.map((e) => e.message)],
    ['one', () => data.checkFirst.oneList]]) {
    test(list, async () => {
      await page.click('#first-more button[data-only="' + list + '"]');
      await nextFrame(page);
      assert.deepEqual(sorted(await shownIndices()), sorted(indices()));
      await clickChip(page, 'only');
      assert.equal(await page.$('#chips [data-chip="only"]'), null);
      assert.equal((await shownIndices()).length, data.messages.length);
    });
  }
  test('an entry opens its message', async () => {
    const i = data.checkFirst.oneList[0];
    await page.click('#first-list .first-item[data-i="' + i + '"]');
    assert.equal(await page.$eval('#detail-h', (e) => e.textContent), data.messages[i].subject);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#detail', (d) => d.open), false);
  });
});

describe('times', () => {
  test('local time with its zone named, UTC on request', async () => {
    assert.equal(await page.$eval('#grid-head [data-col="time"]', (b) => b.firstChild.textContent), 'Time (' + ZONE + ')');
    const local = (await allRows(page)).filter((r) => r.i !== undefined);
    for (const r of local) assert.equal(r.cells.time, expectedTime(data.messages[r.i].time, ZONE));
    await page.click('#utc');
    assert.equal(await page.$eval('#grid-head [data-col="time"]', (b) => b.firstChild.textContent), 'Time (UTC)');
    const utc = (await allRows(page)).filter((r) => r.i !== undefined);
    for (const r of utc) assert.equal(r.cells.time, expectedTime(data.messages[r.i].time, 'UTC'));
    assert.notEqual(local[0].cells.time, utc[0].cells.time);
    await page.click('#utc');
  });
});

describe('keyboard', () => {
  test('Tab to a row, arrows between rows, Enter opens, Escape closes', async () => {
    await page.evaluate(() => { document.getElementById('viewport').scrollTop = 0; });
    await nextFrame(page);
    await page.focus('#rows > .row');
    await page.keyboard.press('ArrowDown');
    const i = await page.evaluate(() => +document.activeElement.dataset.i);
    const second = await page.$$eval('#rows > .row', (rs) => +rs[1].dataset.i);
    assert.equal(i, second);
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#detail', (d) => d.open), true);
    assert.equal(await page.$eval('#detail-h', (e) => e.textContent), data.messages[i].subject);
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#detail', (d) => d.open), false);
  });

  // The focused row's message, and whether its row lies whole inside the list's view.
  const focusedRow = () => page.evaluate(() => {
    const a = document.activeElement;
    if (!a.matches('#rows > .row')) return { i: null, what: a.tagName + '#' + a.id };
    const b = a.getBoundingClientRect();
    const vp = document.getElementById('viewport').getBoundingClientRect();
    return { i: +a.dataset.i, inView: b.top >= vp.top - 0.5 && b.bottom <= vp.bottom + 0.5, tabStop: a.tabIndex === 0 };
  });

  test('the arrows go through every message in order, past week headers and the rows drawn', async () => {
    const rows = await allRows(page);
    const order = rows.filter((r) => r.i !== undefined).map((r) => r.i);
    assert.ok(rows.filter((r) => r.group !== undefined).length > 1, 'the list has week headers to pass');
    assert.ok(await page.$$eval('#rows > .row', (rs) => rs.length) < order.length, 'more messages than rows drawn');
    await page.focus('#rows > .row');
    assert.equal((await focusedRow()).i, order[0]);
    for (let k = 1; k < order.length; k++) {
      await page.keyboard.press('ArrowDown');
      assert.deepEqual(await focusedRow(), { i: order[k], inView: true, tabStop: true }, 'ArrowDown ' + k);
    }
    await page.keyboard.press('ArrowDown');
    assert.equal((await focusedRow()).i, order[order.length - 1], 'ArrowDown stops at the last message');
    for (let k = order.length - 2; k >= order.length - 12; k--) {
      await page.keyboard.press('ArrowUp');
      assert.deepEqual(await focusedRow(), { i: order[k], inView: true, tabStop: true }, 'ArrowUp to ' + k);
    }
  });

  test('Home, End, Page Down and Page Up', async () => {
    const rows = await allRows(page);
    const order = rows.filter((r) => r.i !== undefined).map((r) => r.i);
    await page.focus('#rows > .row');
    await page.keyboard.press('End');
    assert.deepEqual(await focusedRow(), { i: order[order.length - 1], inView: true, tabStop: true }, 'End');
    await page.keyboard.press('Home');
    assert.deepEqual(await focusedRow(), { i: order[0], inView: true, tabStop: true }, 'Home');
    // A page is the rows the list shows, less one; a week header is no stop.
    const perPage = await page.$eval('#viewport', (vp) => Math.floor(vp.clientHeight / 30) - 1);
    let at = rows.findIndex((r) => r.i === order[0]);
    for (const [key, step] of [['PageDown', perPage], ['PageDown', perPage], ['PageUp', -perPage]]) {
      at = Math.max(0, Math.min(rows.length - 1, at + step));
      while (rows[at].group !== undefined) at += step > 0 ? 1 : -1;
      await page.keyboard.press(key);
      assert.deepEqual(await focusedRow(), { i: rows[at].i, inView: true, tabStop: true }, key);
    }
    await page.evaluate(() => { document.getElementById('viewport').scrollTop = 0; });
    await nextFrame(page);
  });
});

describe('20,000 messages', () => {
  test('only the rows in view exist; the list scrolls to its end; search and sort work', async () => {
    const big = bigData(20000);
    const { page: p, log: l } = await openPage(browser, writePage('list-20000', big), { timeZone: 'UTC' });
    const count = () => p.$$eval('#rows > *', (rs) => rs.length);
    assert.ok(await count() < 80, 'rows in the page: ' + await count());
    await p.evaluate(() => { const vp = document.getElementById('viewport'); vp.scrollTop = vp.scrollHeight; });
    await nextFrame(p);
    const last = await p.$$eval('#rows > .row', (rs) => +rs[rs.length - 1].dataset.i);
    assert.equal(last, 0, 'newest first: the oldest message is last');
    assert.ok(await count() < 80);
    await p.type('#search', 'winner -urgent');
    await nextFrame(p);
    const want = big.messages.filter((m) => (m.subject + '\n' + m.fromName).toLowerCase().includes('winner') &&
      !m.subject.toLowerCase().includes('urgent')).length;
    assert.equal(await p.$eval('#list-status', (e) => e.textContent.split(' of ')[0]), 'Showing ' + want.toLocaleString('en-US'));
    await p.click('#grid-head [data-col="subject"]');
    await nextFrame(p);
    const subjects = await p.$$eval('#rows > .row .c-subject', (cs) => cs.map((c) => c.textContent.toLowerCase()));
    for (let k = 1; k < subjects.length; k++) assert.ok(subjects[k - 1] <= subjects[k]);
    assert.deepEqual(problemsOf(l), []);
    await p.close();
  });
});

describe('the search finds what the list shows', () => {
  const m = (i) => data.messages[i];
  test('a date as the list shows it, in its zone', async () => {
    // A message whose local date is not its UTC date: its stamp does not hold the date.
    const i = all().find((k) => m(k).time !== null && dateIn(m(k).time, ZONE) !== dateIn(m(k).time, 'UTC'));
    assert.ok(i !== undefined, 'the fixture has a message whose local date differs from its UTC date');
    const date = dateIn(m(i).time, ZONE);
    await setSearch(page, date);
    const expected = all().filter((k) => m(k).time !== null && dateIn(m(k).time, ZONE) === date);
    assert.ok(expected.includes(i));
    assert.deepEqual(sorted(await shownIndices()), expected);
    await setSearch(page, '');
  });

  const KIND_CASES = [
    ['spam', (i) => m(i).kind === 'spam'],
    ['SPAM', (i) => m(i).kind === 'spam'],
    ['"not spam"', (i) => m(i).kind !== 'spam'],
    ['-spam', (i) => m(i).kind !== 'spam'],
    ['whitelisted', (i) => m(i).whitelisted],
  ];
  for (const [text, want] of KIND_CASES) {
    test('a chip\'s word finds that kind alone: ' + text, async () => {
      await setSearch(page, text);
      const expected = all().filter(want);
      assert.ok(expected.length > 0 && expected.length < data.messages.length);
      assert.deepEqual(sorted(await shownIndices()), expected);
      await setSearch(page, '');
    });
  }

  test('the mailbox: a column of its own, and searched', async () => {
    const t0 = Date.UTC(2026, 3, 14, 12) / 1000;
    const box = (k, folder) => message({ time: t0 + k * 600, subject: 'note ' + k, fromAddress: 'a' + k + '@example.org',
      where: '202615\\' + folder + '\\spamlog.log' });
    const own = reportData({ messages: [box(0, 'pop\\alice'), box(1, 'pop\\bob'), box(2, 'imap\\alice'), box(3, 'pop\\alice'),
      message({ time: t0 + 5000, subject: 'no mailbox', where: '202615\\spamlog.log' })] });
    const { page: p, log: l } = await openPage(browser, writePage('list-mailbox', own), { timeZone: ZONE });
    assert.deepEqual(await p.$$eval('#grid-head .cell button', (bs) => bs.map((b) => b.dataset.col)),
      ['time', 'markers', 'reason', 'from', 'subject', 'to', 'mailbox', 'copy']);
    const cells = async () => (await allRows(p)).filter((r) => r.i !== undefined).map((r) => [own.messages[r.i].subject, r.cells.mailbox]);
    assert.deepEqual(await cells(), [['no mailbox', ''], ['note 3', 'pop\\alice'], ['note 2', 'imap\\alice'], ['note 1', 'pop\\bob'],
      ['note 0', 'pop\\alice']]);
    for (const [text, want] of [['bob', ['note 1']], ['pop\\alice', ['note 3', 'note 0']], ['alice -imap', ['note 3', 'note 0']],
      ['IMAP', ['note 2']]]) {
      await setSearch(p, text);
      assert.deepEqual((await cells()).map((c) => c[0]), want, text);
    }
    assert.deepEqual(problemsOf(l), []);
    await p.close();
  });
});

describe('the date range', () => {
  const m = (i) => data.messages[i];
  const timed = () => all().filter((i) => m(i).time !== null);
  const dates = (zone) => [...new Set(timed().map((i) => dateIn(m(i).time, zone)))].sort();
  for (const zone of [ZONE, 'UTC']) {
    test('from and to, both days whole, in the list\'s clock (' + zone + '), with the search and the chips', async () => {
      if (zone === 'UTC') await page.click('#utc');
      const days = dates(zone);
      const from = days[Math.floor(days.length / 4)], to = days[Math.floor(days.length / 2)];
      const inRange = (i) => m(i).time !== null && dateIn(m(i).time, zone) >= from && dateIn(m(i).time, zone) <= to;
      await setDates(page, from, to);
      const expected = all().filter(inRange);
      assert.ok(expected.length > 1 && expected.length < timed().length, from + ' to ' + to + ': ' + expected.length);
      assert.deepEqual(sorted(await shownIndices()), expected);
      await setDates(page, from, '');
      assert.deepEqual(sorted(await shownIndices()), all().filter((i) => m(i).time !== null && dateIn(m(i).time, zone) >= from));
      await setDates(page, '', from);
      assert.deepEqual(sorted(await shownIndices()), all().filter((i) => m(i).time !== null && dateIn(m(i).time, zone) <= from));
      await setDates(page, from, to);
      await clickChip(page, 'spam');
      await setSearch(page, '-offer');
      assert.deepEqual(sorted(await shownIndices()), all().filter((i) => inRange(i) && m(i).kind === 'spam' && !rowTexts(i).includes('offer')));
      await setSearch(page, '');
      await clickChip(page, 'spam');
      await setDates(page, '', '');
      assert.equal((await shownIndices()).length, data.messages.length);
      if (zone === 'UTC') await page.click('#utc');
    });
  }
});

describe('one clock: Asia/Tokyo at the turn of the year', () => {
  const at = (iso) => Date.parse(iso) / 1000;
  const year = reportData({ messages: [
    message({ time: at('2026-12-24T10:00:00Z'), subject: 'a', markers: 'S-i' }),
    message({ time: at('2026-12-25T03:00:00Z'), subject: 'b', markers: '-Wi' }),
    message({ time: at('2026-12-31T10:00:00Z'), subject: 'c', markers: 'S-i' }),
    message({ time: at('2026-12-31T15:30:00Z'), subject: 'd', markers: '--i' }),  // 1 January 00:30 in Tokyo
    message({ time: at('2027-01-01T16:00:00Z'), subject: 'e', markers: 'S-i', reason: reason({ list: 'named', name: 'zoneA' }) }),
  ] });
  let p, l;
  before(async () => {
    ({ page: p, log: l } = await openPage(browser, writePage('list-tokyo', year), { timeZone: 'Asia/Tokyo' }));
  });
  after(async () => {
    assert.deepEqual(problemsOf(l), []);
    await p.close();
  });
  const groups = async () => (await allRows(p)).map((r) => (r.group !== undefined ? r.group : year.messages[r.i].subject));
  const bars = () => p.$$eval('#chart g.bar title', (ts) => ts.map((t) => t.textContent));
  const axis = () => p.$$eval('#chart text.axis-label', (ts) => ts.map((t) => t.textContent).filter((t) => !/^[0-9,]+$/.test(t)));

  test('local time: the weeks, the chart and the search follow the list, the week folders are named UTC', async () => {
    assert.deepEqual(year.weeks.map((w) => w.name), ['202651', '202652', '202700']);
    assert.deepEqual(await groups(), [
      '2 Jan to 8 Jan 2027 (Asia/Tokyo) \u00B7 1 message \u00B7 week folder 202700 (UTC)', 'e',
      '1 Jan 2027 (Asia/Tokyo) \u00B7 1 message \u00B7 week folder 202652 (UTC)', 'd',
      '25 Dec to 31 Dec 2026 (Asia/Tokyo) \u00B7 2 messages \u00B7 week folder 202652 (UTC)', 'c', 'b',
      '18 Dec to 24 Dec 2026 (Asia/Tokyo) \u00B7 1 message \u00B7 week folder 202651 (UTC)', 'a',
    ]);
    assert.equal(await p.$eval('#chart-caption', (e) => e.textContent), 'Messages per week (Asia/Tokyo)');
    // The week folders cover 18 December 09:00 to 2 January 09:00 in Tokyo; 1 January is
    // a week of one day.
    assert.deepEqual(await bars(), [
      '18 Dec to 24 Dec 2026 (partial week): 1 spam, 0 whitelisted, 0 other',
      '25 Dec to 31 Dec 2026: 1 spam, 1 whitelisted, 0 other',
      '1 Jan 2027 (partial week): 0 spam, 0 whitelisted, 1 other',
      '2 Jan to 8 Jan 2027 (partial week): 1 spam, 0 whitelisted, 0 other',
    ]);
    assert.deepEqual(await axis(), ['18 Dec', 'partial', '25 Dec', '1 Jan', 'partial', '2 Jan', 'partial']);
    assert.equal(await p.$eval('#facts dd:nth-of-type(4)', (e) => e.textContent),
      'week folders 202651 to 202700 (UTC: 3 weeks, 18 Dec 2026 to 1 Jan 2027)');
    await setSearch(p, '2027-01-01');
    assert.deepEqual(await groups(), ['1 Jan 2027 (Asia/Tokyo) \u00B7 1 message \u00B7 week folder 202652 (UTC)', 'd']);
    await setSearch(p, '');
    await setDates(p, '2026-12-31', '2027-01-01');
    assert.deepEqual((await groups()).filter((g) => g.length === 1), ['d', 'c']);
    await setDates(p, '', '');
  });

  test('UTC on request: the same', async () => {
    await p.click('#utc');
    await nextFrame(p);
    assert.deepEqual(await groups(), [
      '1 Jan 2027 (UTC) \u00B7 1 message \u00B7 week folder 202700 (UTC)', 'e',
      '25 Dec to 31 Dec 2026 (UTC) \u00B7 3 messages \u00B7 week folder 202652 (UTC)', 'd', 'c', 'b',
      '18 Dec to 24 Dec 2026 (UTC) \u00B7 1 message \u00B7 week folder 202651 (UTC)', 'a',
    ]);
    assert.equal(await p.$eval('#chart-caption', (e) => e.textContent), 'Messages per week (UTC)');
    assert.deepEqual(await bars(), [
      '18 Dec to 24 Dec 2026: 1 spam, 0 whitelisted, 0 other',
      '25 Dec to 31 Dec 2026: 1 spam, 1 whitelisted, 1 other',
      '1 Jan 2027 (partial week): 1 spam, 0 whitelisted, 0 other',
    ]);
    // In UTC the bars are the week folders: they count what the data's own series counts.
    assert.deepEqual((await bars()).map((t) => t.split(': ')[1]),
      year.chart.bars.map((b) => b.spam + ' spam, ' + b.whitelisted + ' whitelisted, ' + b.other + ' other'));
    await setSearch(p, '2027-01-01');
    assert.deepEqual((await groups()).filter((g) => g.length === 1), ['e']);
    await setSearch(p, '');
    await setDates(p, '2026-12-31', '2027-01-01');
    assert.deepEqual((await groups()).filter((g) => g.length === 1), ['e', 'd', 'c']);
    await setDates(p, '', '');
    await p.click('#utc');
  });
});

describe('check these first, short and ranked', () => {
  test('the first 20, "show all N", sender seen in good mail ranked first, each saying why', async () => {
    const big = bigData(1000);
    const cf = big.checkFirst;
    const seen = cf.seenInGood.map((e) => e.message);
    const ranked = [...seen, ...cf.oneList.filter((i) => !seen.includes(i))];
    assert.ok(seen.length > 20 && cf.oneList.some((i) => !seen.includes(i)), 'the data has both signals, and more than 20 entries');
    const { page: p, log: l } = await openPage(browser, writePage('list-first-1000', big), { timeZone: 'UTC' });
    const entries = () => p.$$eval('#first-list .first-item', (bs) => bs.map((b) => [+b.dataset.i,
      [...b.querySelectorAll('.fi-tag')].map((t) => t.textContent.split(' (')[0].split(':')[0])]));
    const why = (i) => [...(seen.includes(i) ? ['sender seen in good mail'] : []), ...(cf.oneList.includes(i) ? ['caught by one list alone'] : [])];
    assert.deepEqual(await entries(), ranked.slice(0, 20).map((i) => [i, why(i)]));
    assert.equal(await p.$eval('#first-all', (b) => b.textContent), 'Show all ' + ranked.length.toLocaleString('en-US'));
    await p.click('#first-all');
    assert.deepEqual(await entries(), ranked.map((i) => [i, why(i)]));
    assert.equal(await p.evaluate(() => document.activeElement.id), 'first-all', 'the focus stays on the button');
    await p.click('#first-all');
    assert.equal((await entries()).length, 20);
    // Each signal's whole membership, into the list.
    for (const [key, want] of [['seen', seen], ['one', cf.oneList]]) {
      await p.click('#first-more button[data-only="' + key + '"]');
      await nextFrame(p);
      assert.deepEqual(sorted((await allRows(p)).filter((r) => r.i !== undefined).map((r) => r.i)), sorted(want));
      await clickChip(p, 'only');
    }
    assert.deepEqual(problemsOf(l), []);
    await p.close();
  });
});

// brindlow-store leaves out each field at its usual value: the page puts it back, and
// shows the same list as from the data written whole.
test('rows that leave out the usual values show the same list', async () => {
  const rowsOf = async (d, name) => {
    const opened = await openPage(browser, writePage(name, d), { timeZone: ZONE });
    const rows = await allRows(opened.page);
    assert.deepEqual(problemsOf(opened.log), []);
    await opened.page.close();
    return rows;
  };
  const whole = await rowsOf(data, 'list-whole');
  assert.ok(whole.some((r) => r.cells && r.cells.copy === 'left out') && whole.some((r) => r.cells && r.cells.copy === 'no'));
  assert.deepEqual(await rowsOf(compactData(data), 'list-compact'), whole);
});
