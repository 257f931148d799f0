// The page for a person on the keyboard or with a screen reader: axe-core finds no
// violation of impact serious or critical, in light and in dark colours, wide and narrow,
// with a message's view closed and open; Tab meets the skip link first, the list is one
// stop, and every action is reached and done from the keyboard. axe-core's script is
// evaluated by the driver, which neither engine holds to the page's CSP.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  axeSource, closeMessage, fixture, launch, nextFrame, openMessage, openPage, problemsOf, setSearch, writePage,
} from './lib/browser.mjs';

const AXE = axeSource();
const SERIOUS = ['serious', 'critical'];

// axe-core's serious and critical findings, one line each: "rule (impact): targets".
async function axeFindings(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE);
  const found = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .map((v) => ({ id: v.id, impact: v.impact, targets: v.nodes.map((n) => n.target.join(' ')) })));
  return found.filter((v) => SERIOUS.includes(v.impact)).map((v) => v.id + ' (' + v.impact + '): ' + v.targets.join(', '));
}

// Where the focus is, in words the tests compare.
async function focused(page) {
  return page.evaluate(() => {
    const a = document.activeElement;
    if (!a || a === document.body) return 'body';
    if (a.matches('#rows > .row')) return 'row ' + a.dataset.i;
    if (a.matches('#chips button')) return 'chip ' + a.dataset.chip;
    if (a.matches('#grid-head button')) return 'sort ' + a.dataset.col;
    if (a.matches('.first-item')) return 'first ' + a.dataset.i;
    if (a.id) return '#' + a.id;
    return a.tagName.toLowerCase() + (a.className ? '.' + a.className.split(' ')[0] : '');
  });
}

// The messages whose views differ in what they hold: a copy with its text, a copy left
// out, no copy at all, a subject too long for the view's head.
function viewsOf(data) {
  const picks = [
    data.messages.findIndex((m) => m.copy !== null && m.detail && m.detail.preview),
    data.messages.findIndex((m) => m.hasCopy && m.copy === null),
    data.messages.findIndex((m) => !m.hasCopy),
    data.messages.findIndex((m) => m.subject.length > 1000),
  ];
  return [...new Set(picks.filter((i) => i >= 0))];
}

for (const scheme of ['light', 'dark']) {
  describe('axe-core, ' + scheme + ' colours: nothing serious or critical', () => {
    let browser;
    // A browser for each scheme: Firefox takes it from its launch.
    before(async () => { browser = await launch({ colorScheme: scheme }); });
    after(async () => { await browser?.close(); });

    for (const name of ['hostile', 'tree', 'empty']) {
      test(name + '.json: the page, then each kind of message view', async () => {
        const data = fixture(name + '.json');
        const { page, log } = await openPage(browser, writePage('a11y-' + name, data));
        assert.deepEqual(await axeFindings(page), [], 'the page');
        for (const i of viewsOf(data)) {
          await openMessage(page, i);
          assert.deepEqual(await axeFindings(page), [], 'the view of message ' + i);
          await closeMessage(page);
        }
        assert.deepEqual(problemsOf(log), []);
        await page.close();
      });
    }

    test('tree.json 420 wide, and a search that matches nothing', async () => {
      const data = fixture('tree.json');
      const { page, log } = await openPage(browser, writePage('a11y-narrow', data), { width: 420, height: 860 });
      assert.deepEqual(await axeFindings(page), [], 'the narrow page');
      await openMessage(page, viewsOf(data)[0]);
      assert.deepEqual(await axeFindings(page), [], 'a view on the narrow page');
      await closeMessage(page);
      await setSearch(page, 'qqqnomatch');
      assert.equal(await page.$eval('#rows', (e) => e.textContent), 'No message matches.');
      assert.deepEqual(await axeFindings(page), [], 'the list with no row');
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    });
  });
}

describe('axe-core sees the faults it guards against', () => {
  let browser;
  before(async () => { browser = await launch(); });
  after(async () => { await browser?.close(); });

  const data = fixture('hostile.json');
  const long = data.messages.findIndex((m) => m.subject.length > 1000);
  const CASES = [
    ['a focusable child of the grid that is not a row', null, () => {
      const d = document.createElement('div');
      d.tabIndex = 0;
      document.getElementById('grid').append(d);
    }, /^aria-required-children \(critical\): #grid$/],
    ['a scrolling box that Tab cannot reach', long, () => { document.querySelector('#detail-body pre.headers').removeAttribute('tabindex'); },
      /^scrollable-region-focusable \(serious\): .*pre/],
    ['grey text on the page\'s background', null, () => { document.documentElement.style.setProperty('--muted', '#f0f0f0'); },
      /^color-contrast \(serious\): /],
  ];
  for (const [name, view, breakIt, want] of CASES) {
    test(name, async () => {
      const { page } = await openPage(browser, writePage('a11y-control', data));
      if (view !== null) await openMessage(page, view);
      assert.deepEqual(await axeFindings(page), [], 'none before');
      await page.evaluate(breakIt);
      const found = await axeFindings(page);
      assert.ok(found.some((f) => want.test(f)), found.join('\n') || 'nothing found');
      await page.close();
    });
  }
});

describe('the keyboard', () => {
  let browser;
  before(async () => { browser = await launch(); });
  after(async () => { await browser?.close(); });

  const tab = async (page, shift = false) => {
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    if (shift) await page.keyboard.up('Shift');
    return focused(page);
  };
  // Tab from the skip link until the focus leaves the list: every stop on the way.
  const stopsToList = async (page) => {
    const stops = [await tab(page)];
    while (!stops[stops.length - 1].startsWith('row ')) {
      assert.ok(stops.length < 400, 'Tab reaches the list: ' + stops.slice(-5).join(', '));
      stops.push(await tab(page));
    }
    stops.push(await tab(page));
    return stops;
  };

  test('the skip link is the first stop, shows itself, and takes the focus to the list', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('a11y-skip', data));
    assert.equal(await tab(page), '#skip-to-list');
    const box = await page.$eval('#skip-to-list', (b) => { const r = b.getBoundingClientRect(); return [r.top, r.bottom]; });
    assert.ok(box[0] >= 0 && box[1] <= 900, 'the skip link is in the window when it has the focus: ' + box);
    await page.keyboard.press('Enter');
    const at = await focused(page);
    assert.match(at, /^row \d+$/);
    assert.equal(at, 'row ' + (await page.$$eval('#rows > .row', (rs) => rs[0].dataset.i)), 'the first message row in view');
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('with no message the skip link goes to the search box', async () => {
    const { page } = await openPage(browser, writePage('a11y-skip-empty', fixture('empty.json')));
    assert.equal(await tab(page), '#skip-to-list');
    await page.keyboard.press('Enter');
    assert.equal(await focused(page), '#search');
    await page.close();
  });

  test('every control of the list is a stop for Tab, and the list itself one stop', async () => {
    const data = fixture('tree.json');
    const { page } = await openPage(browser, writePage('a11y-stops', data));
    await page.focus('#skip-to-list');
    const stops = await stopsToList(page);
    // A date box may take Tab once for each of its day, month and year.
    const controls = stops.filter((s, k) => /^(#search|chip |#date-|#utc|sort )/.test(s) && s !== stops[k - 1]);
    assert.deepEqual(controls, ['#search', 'chip spam', 'chip notspam', 'chip white', 'chip copy', '#date-from', '#date-to', '#utc',
      'sort time', 'sort markers', 'sort reason', 'sort from', 'sort subject', 'sort to', 'sort mailbox', 'sort copy']);
    assert.equal(stops.filter((s) => s.startsWith('row ')).length, 1, 'one stop in the list: ' + stops.slice(-3).join(', '));
    assert.ok(!(await page.evaluate(() => document.getElementById('grid').contains(document.activeElement))),
      'the Tab after the list leaves it: ' + stops[stops.length - 1]);
    // The list's stop is the row last moved to: out of the list and back, the focus is there.
    await page.focus('#rows > .row');
    for (let k = 0; k < 3; k++) await page.keyboard.press('ArrowDown');
    const row = await focused(page);
    assert.equal(await tab(page, true), 'sort copy');
    assert.equal(await tab(page), row);
    await page.close();
  });

  test('the sort buttons, the chips and the UTC box work from the keyboard and keep the focus', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('a11y-controls', data));
    await page.focus('#grid-head button[data-col="subject"]');
    await page.keyboard.press('Enter');
    await nextFrame(page);
    assert.equal(await page.$eval('#grid-head [aria-sort="ascending"] button', (b) => b.dataset.col), 'subject');
    assert.equal(await focused(page), 'sort subject', 'the focus stays on the button');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#grid-head [aria-sort="descending"] button', (b) => b.dataset.col), 'subject');
    await page.focus('#chips button[data-chip="spam"]');
    await page.keyboard.press(' ');
    await nextFrame(page);
    assert.equal(await page.$eval('#chips [data-chip="spam"]', (b) => b.getAttribute('aria-pressed')), 'true');
    assert.equal(await focused(page), 'chip spam');
    assert.match(await page.$eval('#list-status', (e) => e.textContent), new RegExp('^Showing ' +
      data.messages.filter((m) => m.kind === 'spam').length + ' of '));
    await page.keyboard.press(' ');
    await page.focus('#utc');
    await page.keyboard.press(' ');
    assert.equal(await page.$eval('#grid-head [data-col="time"]', (b) => b.firstChild.textContent), 'Time (UTC)');
    assert.equal(await focused(page), '#utc');
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('"check these first": an entry opens its view, "Show in the list" takes the focus to the list', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('a11y-first', data));
    const i = data.checkFirst.oneList[0];
    await page.focus('#first-list .first-item[data-i="' + i + '"]');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#detail', (d) => d.open), true);
    assert.equal(await page.$eval('#detail-h', (e) => e.textContent), data.messages[i].subject);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('detail').open);
    assert.equal(await focused(page), 'first ' + i, 'the focus is back on the entry');
    await page.focus('#first-more button[data-only="one"]');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('#chips [data-chip="only"]'));
    const at = await focused(page);
    assert.match(at, /^row \d+$/);
    assert.ok(data.checkFirst.oneList.includes(+at.split(' ')[1]), at + ' is one of the list\'s messages');
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('a message\'s view: Enter opens it, Tab goes round its controls, Escape closes it onto its row', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('a11y-view', data));
    // To the first row in view whose message has a copy and its header lines, with the arrows.
    const order = await page.evaluate(() => [...document.querySelectorAll('#rows > .row')].map((r) => +r.dataset.i));
    const i = order.find((k) => data.messages[k].copy !== null && data.messages[k].detail);
    assert.ok(i !== undefined && order.indexOf(i) < 10, 'such a message is among the first rows');
    await page.focus('#rows > .row');
    for (let k = 0; k < order.indexOf(i); k++) await page.keyboard.press('ArrowDown');
    assert.equal(await focused(page), 'row ' + i);
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#detail', (d) => d.open), true);
    // Tab twice round: the view's controls in order, and nothing behind the view.
    const stops = [];
    for (let k = 0; k < 16; k++) {
      stops.push(await tab(page));
      const inside = await page.evaluate(() => document.activeElement === document.body ||
        document.getElementById('detail').contains(document.activeElement));
      assert.ok(inside, 'Tab stays in the view: ' + stops.join(', '));
    }
    const CONTROLS = ['#detail-close', '#save-eml', 'textarea.cmd-text', '#copy-command', 'pre.headers']
      .concat(data.messages[i].detail.preview ? ['pre.preview'] : []);
    const seen = stops.filter((s) => CONTROLS.includes(s));
    const start = seen.indexOf('#detail-close');
    assert.deepEqual(seen.slice(start, start + CONTROLS.length), CONTROLS, 'the stops of the view: ' + stops.join(', '));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('detail').open);
    await page.waitForFunction((i) => document.activeElement.dataset.i === String(i), { timeout: 5000 }, i);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('a row clicked, drawn anew while its view is open, gets the focus back when the view closes', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('a11y-back', data));
    const i = viewsOf(data)[0];
    await openMessage(page, i);
    // The list draws its rows anew behind the view.
    const drawnAnew = await page.evaluate((i) => {
      const old = document.querySelector('#rows > .row[data-i="' + i + '"]');
      document.getElementById('viewport').dispatchEvent(new Event('scroll'));
      return !old.isConnected;
    }, i);
    assert.ok(drawnAnew, 'the row that was clicked is gone');
    await closeMessage(page);
    await page.waitForFunction((i) => document.activeElement.dataset.i === String(i), { timeout: 5000 }, i);
    assert.deepEqual(await page.$$eval('#rows > .row[tabindex="0"]', (rs) => rs.map((r) => +r.dataset.i)), [i],
      'that row is the list\'s one Tab stop');
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });
});
