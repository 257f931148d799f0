// The message list: sorting by each column, the search box (words, "-word", phrases),
// the chips, the week groups, local time and UTC, the keyboard, the "check these first"
// lists' way into the list, and a list of 20,000 messages that keeps only the rows in
// view in the page.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  allRows, clickChip, fixture, launch, nextFrame, openPage, problemsOf, setSearch, sortBy, writePage,
} from './lib/browser.mjs';
import { expectedCells, expectedTime } from './lib/expect.mjs';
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
  return [m.stamp, c.markers, c.reason, c.from, c.subject, c.to].join('\n').toLowerCase();
}

describe('sorting', () => {
  const COPY_RANK = { no: 0, 'left out': 1, yes: 2 };
  const keyOf = (col, cells) => (col === 'copy' ? COPY_RANK[cells.copy] : col === 'markers' ? cells.markers : cells[col].toLowerCase());
  for (const col of ['markers', 'reason', 'from', 'subject', 'to', 'copy']) {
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
      // Each group header names the week of the messages under it and counts them.
      let group = null;
      const counts = new Map();
      for (const r of rows) {
        if (r.group !== undefined) {
          group = r.group.split(' ')[1];
          assert.ok(!counts.has(group), 'week ' + group + ' has one header');
          counts.set(group, { text: r.group, n: 0 });
        } else {
          assert.equal(data.messages[r.i].week, group);
          counts.get(group).n++;
        }
      }
      for (const [, g] of counts) assert.match(g.text, new RegExp(' \u00B7 ' + g.n + ' messages?$'));
      const first = data.weeks.find((w) => w.name === rows[0].group.split(' ')[1]);
      assert.equal(rows[0].group.split(' \u00B7 ')[1], +first.first.slice(8) + ' ' +
        new Date(first.first + 'T00:00:00Z').toLocaleString('en-US', { month: 'short', timeZone: 'UTC' }) + ' to ' +
        +first.last.slice(8) + ' ' + new Date(first.last + 'T00:00:00Z').toLocaleString('en-US', { month: 'short', timeZone: 'UTC' }) +
        ' ' + first.last.slice(0, 4));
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
  ];
  for (const [name, text, want] of CASES) {
    test(name + ': ' + text, async () => {
      await setSearch(page, text);
      const expected = all().filter((i) => want(rowTexts(i)));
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
  for (const [list, indices] of [['#first-seen', () => data.checkFirst.seenInGood.map((e) => e.message)],
    ['#first-one', () => data.checkFirst.oneList]]) {
    test(list, async () => {
      await page.click(list + ' .more .link-button');
      await nextFrame(page);
      assert.deepEqual(sorted(await shownIndices()), sorted(indices()));
      await clickChip(page, 'only');
      assert.equal(await page.$('#chips [data-chip="only"]'), null);
      assert.equal((await shownIndices()).length, data.messages.length);
    });
  }
  test('an entry opens its message', async () => {
    const i = data.checkFirst.oneList[0];
    await page.click('#first-one .first-item[data-i="' + i + '"]');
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
