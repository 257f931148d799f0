// Screenshots of the page for a person to look at (written to the artefacts folder's
// shots/), with the layout checks that can be made without one: nothing wider than a
// narrow window, the rows laid out on three lines there, dark colours in dark mode,
// the controls gone when printed, and on A4 every column of the list within the paper
// and "check these first" one line an entry. Each browser writes its own (shots/chromium/,
// shots/firefox/).
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { artifactsFolder, BROWSER, fixture, launch, openMessage, openPage, problemsOf, writePage } from './lib/browser.mjs';
import { bigData } from './gen_big.mjs';

const SHOTS = artifactsFolder('shots');
let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

const fill = (page, sel) => page.$eval(sel, (e) => getComputedStyle(e).fill);
const background = (page) => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);

describe('screenshots', () => {
  test('1280 wide, light', async () => {
    const { page, log } = await openPage(browser, writePage('shots-tree', fixture('tree.json')), { width: 1280, height: 900 });
    // The window's width less its scroll bar (Firefox's takes room, headless Chromium's none).
    const width = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.equal(width[0], width[1], 'no sideways scrolling');
    assert.ok(width[1] > 1280 - 20, 'the page fills the window: ' + width[1]);
    // Found and measured in one call: the list may draw its rows anew in between, and a
    // row taken out of the page measures nothing.
    assert.equal(await page.evaluate(() => document.querySelector('#rows > .row').offsetHeight), 30);
    await page.screenshot({ path: join(SHOTS, 'report-1280.png'), fullPage: true });
    await (await page.$('#messages')).screenshot({ path: join(SHOTS, 'list-1280.png') });
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('420 wide: nothing wider than the window, each message on three lines', async () => {
    const { page, log } = await openPage(browser, writePage('shots-tree', fixture('tree.json')), { width: 420, height: 860 });
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 420, 'no sideways scrolling');
    const row = await page.evaluate(() => {
      const r = document.querySelector('#rows > .row');
      const top = (sel) => Math.round(r.querySelector(sel).getBoundingClientRect().top - r.getBoundingClientRect().top);
      return { height: r.offsetHeight, time: top('.c-time'), from: top('.c-from'), subject: top('.c-subject'),
        reason: getComputedStyle(r.querySelector('.c-reason')).display };
    });
    assert.equal(row.height, 68);
    assert.ok(row.time < row.from && row.from < row.subject, JSON.stringify(row));
    assert.equal(row.reason, 'none');
    await page.screenshot({ path: join(SHOTS, 'report-420.png'), fullPage: true });
    await (await page.$('#messages')).screenshot({ path: join(SHOTS, 'list-420.png') });
    await openMessage(page, fixture('tree.json').messages.findIndex((m) => m.copy !== null));
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 420);
    await page.screenshot({ path: join(SHOTS, 'message-420.png') });
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('dark mode', async () => {
    // In a browser of its own: Firefox takes the colour scheme from its launch.
    const darkBrowser = await launch({ colorScheme: 'dark' });
    try {
      const file = writePage('shots-tree', fixture('tree.json'));
      const { page: light } = await openPage(browser, file);
      const { page: dark, log } = await openPage(darkBrowser, file);
      assert.notEqual(await background(dark), await background(light));
      assert.equal(await background(light), 'rgb(255, 255, 255)');
      assert.notEqual(await fill(dark, '#chart rect.k-spam'), await fill(light, '#chart rect.k-spam'));
      await dark.screenshot({ path: join(SHOTS, 'report-1280-dark.png'), fullPage: true });
      assert.deepEqual(problemsOf(log), []);
      await light.close();
    } finally {
      await darkBrowser.close();
    }
  });

  const noPrint = BROWSER === 'firefox' &&
    'Firefox cannot be shown print media from the driver (WebDriver BiDi has no media emulation, and no preference does it): the print rules are checked in Chromium';
  test('printed: light colours, no controls, the rows in view', { skip: noPrint }, async () => {
    const { page, log } = await openPage(browser, writePage('shots-tree', fixture('tree.json')), { colorScheme: 'dark' });
    await page.emulateMediaType('print');
    assert.equal(await background(page), 'rgb(255, 255, 255)', 'white paper even in dark mode');
    assert.equal(await page.$eval('.controls', (e) => getComputedStyle(e).display), 'none');
    assert.ok(await page.$$eval('#rows > .row', (rs) => rs.length) > 0);
    await page.screenshot({ path: join(SHOTS, 'report-print.png'), fullPage: true });
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  // A4 less Chromium's default margins of 0.4 in, in CSS pixels: 190 x 277 mm.
  const A4 = [['portrait', 718, 1047], ['landscape', 1047, 718]];
  for (const name of ['tree', 'hostile']) {
    test('printed on A4, ' + name + '.json: every column of the list within the paper, Copy and Time uncut', { skip: noPrint }, async () => {
      const { page, log } = await openPage(browser, writePage('shots-' + name, fixture(name + '.json')));
      await page.emulateMediaType('print');
      for (const [paper, width, height] of A4) {
        await page.setViewport({ width, height });
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const found = await page.evaluate(() => {
          const bad = [];
          const grid = document.getElementById('grid').getBoundingClientRect();
          if (grid.right > document.documentElement.clientWidth + 0.5) bad.push('the list is ' + grid.right + ' px wide');
          if (document.documentElement.scrollWidth > document.documentElement.clientWidth) bad.push('the page is wider than the paper');
          const lines = [document.getElementById('grid-head'), ...document.querySelectorAll('#rows > .row')];
          for (const line of lines) {
            const cells = [...line.querySelectorAll('.cell')];
            const cols = cells.map((c) => c.className.match(/c-(\w+)/)[1]);
            if (cols.join() !== 'time,markers,reason,from,subject,to,mailbox,copy') bad.push('columns: ' + cols.join());
            for (const c of cells) {
              const b = c.getBoundingClientRect();
              const col = c.className.match(/c-(\w+)/)[1];
              if (getComputedStyle(c).display === 'none' || b.width < 1) bad.push(col + ' not shown');
              if (b.right > grid.right + 0.5) bad.push(col + ' cut at the right: ' + b.right + ' > ' + grid.right);
              if (['time', 'markers', 'copy'].includes(col) && c.scrollWidth > c.clientWidth + 1) bad.push(col + ' text cut: ' + c.textContent);
            }
          }
          return [lines.length - 1, [...new Set(bad)]];
        });
        assert.ok(found[0] > 0, 'rows are printed');
        assert.deepEqual(found[1], [], paper);
      }
      await page.screenshot({ path: join(SHOTS, 'report-print-a4-' + name + '.png'), fullPage: true });
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    });
  }

  test('printed on A4: "check these first" one line an entry, the first 20 alone', { skip: noPrint }, async () => {
    const data = bigData(1000);
    const { page, log } = await openPage(browser, writePage('shots-print-1000', data), { width: 718, height: 1047 });
    await page.emulateMediaType('print');
    const entries = await page.$$eval('#first-list .first-item', (bs) => bs.map((b) => {
      const style = getComputedStyle(b);
      const line = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.45;
      return { height: b.getBoundingClientRect().height, line, i: b.dataset.i };
    }));
    assert.equal(entries.length, 20);
    for (const e of entries) assert.ok(e.height <= e.line * 1.5, 'entry ' + e.i + ' is one line: ' + e.height + ' px, lines of ' + e.line);
    await page.screenshot({ path: join(SHOTS, 'report-print-1000.png'), fullPage: true });
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('the hostile fixture, and one of its messages', async () => {
    const data = fixture('hostile.json');
    const { page, log } = await openPage(browser, writePage('shots-hostile', data), { width: 1280, height: 900 });
    await page.screenshot({ path: join(SHOTS, 'hostile-1280.png'), fullPage: true });
    await openMessage(page, data.messages.findIndex((m) => m.subject === 'HTML mail'));
    await page.screenshot({ path: join(SHOTS, 'hostile-message-1280.png') });
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });
});
