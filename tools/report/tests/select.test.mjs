// The selection: a box on every row, ticked by a click or by Space on the row, and
// "select all shown" taking what the search, the chips and the dates leave; the selected
// copies saved as one mbox (captured as a download and compared byte for byte with the
// mboxrd that brindlow-store export writes, and read back to each copy); one export
// command for them all, with a file of stamps past cmd's 8,191 characters; the folder
// the commands write into.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  allRows, captureDownloads, clickBox, clickChip, closeMessage, fixture, injectedElements, launch, nextFrame, openMessage,
  openPage, problemsOf, setDates, setSearch, writePage,
} from './lib/browser.mjs';
import { message, reportData } from './lib/data.mjs';
import { DEFAULT_FOLDER, expectedCommand, expectedTime } from './lib/expect.mjs';

let browser, downloads;
before(async () => {
  browser = await launch();
  downloads = await captureDownloads(browser);
});
after(async () => {
  await downloads?.close();
  await browser?.close();
});

const CMD_LINE_MOST = 8191;
const DOWNLOADS = '"%USERPROFILE%\\Downloads\\';

const state = (page) => page.evaluate(() => ({
  count: document.getElementById('picked-count').textContent,
  command: document.getElementById('picked-command').hidden ? null : document.getElementById('picked-cmd').value,
  ticked: [...document.querySelectorAll('#rows > .row[data-i]')].filter((r) => r.querySelector('.pick-box').checked)
    .map((r) => +r.dataset.i).sort((a, b) => a - b),
  missing: [...document.querySelectorAll('#picked-missing li')].map((li) => li.textContent),
  stampsFile: !document.getElementById('save-stamps').hidden,
  status: document.getElementById('picked-status').textContent,
  folderInvalid: document.getElementById('export-folder').getAttribute('aria-invalid'),
}));

// The command for the messages of stamps (in the data's order), into one mbox.
function manyLine(data, stamps, folder = DOWNLOADS) {
  const base = 'brindlow-' + stamps[stamps.length - 1] + '-' + stamps.length;
  return data.exportCommand.before + stamps.map((s) => ' --stamp ' + s).join('') + ' --mbox ' + folder + base + '.mbox"';
}

// The mbox of copies as brindlow-store export writes it (store/mbox.cpp): a "From " line
// with the stamp's time in asctime's form (UTC, the century from the week folder), one
// more '>' before each line (ended by LF alone) that is '>'s and "From ", a line end after
// a last line without one, and a blank line after each.
function expectedMbox(entries) {
  let out = '';
  for (const { bytes, stamp, week } of entries) {
    const t = Date.UTC(+week.slice(0, 2) * 100 + +stamp.slice(0, 2), +stamp.slice(2, 4) - 1, +stamp.slice(4, 6),
      +stamp.slice(7, 9), +stamp.slice(9, 11), +stamp.slice(11, 13));
    const [day, date, month, year, time] = new Date(t).toUTCString().replace(',', '').split(' ');
    out += 'From MAILER-DAEMON ' + day + ' ' + month + ' ' + date.replace(/^0/, ' ') + ' ' + time + ' ' + year + '\n';
    const text = bytes.toString('latin1');
    out += text.split('\n').map((line) => (/^>*From /.test(line) ? '>' + line : line)).join('\n');
    if (text !== '' && !text.endsWith('\n')) out += '\n';
    out += '\n';
  }
  return Buffer.from(out, 'latin1');
}

// The messages of an mbox as an mboxrd reader gets them back.
function readMbox(bytes) {
  const lines = bytes.toString('latin1').split(/(?<=\n)/);
  const messages = [];
  for (const line of lines) {
    if (line.startsWith('From ')) { messages.push(''); continue; }
    messages[messages.length - 1] += /^>+From /.test(line) ? line.slice(1) : line;
  }
  return messages.map((m) => m.slice(0, -1));  // the blank line after each
}

// Saves the selection as an mbox in a browser context of its own; select runs on the page first.
async function saveMbox(data, name, select, options = {}) {
  const context = await downloads.context();
  const { page, log } = await openPage(browser, writePage(name, data, options), { context });
  await select(page);
  await page.click('#save-mbox');
  const got = await downloads.next();
  const shown = await state(page);
  const pwned = await page.evaluate(() => window.__pwned);
  const injected = await injectedElements(page);
  assert.deepEqual(problemsOf(log), []);
  await context.close();
  return { ...got, ...shown, pwned, injected };
}

const selectAll = (page) => page.click('#select-shown');

describe('picking messages', () => {
  test('a click on a box ticks it and opens nothing; Space on a row ticks its box, Enter opens it', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('select-mouse', data));
    assert.match((await state(page)).count, /^No message selected/);
    const rows = (await allRows(page)).filter((r) => r.i !== undefined).map((r) => r.i);
    const [a, b, c] = rows;
    await clickBox(page, a);
    await clickBox(page, c);
    assert.equal(await page.$eval('#detail', (d) => d.open), false, 'the box opens no view');
    let s = await state(page);
    assert.deepEqual(s.ticked, [a, c].sort((x, y) => x - y));
    assert.match(s.count, /^2 messages selected, /);
    await clickBox(page, a);
    assert.deepEqual((await state(page)).ticked, [c]);

    await page.focus('#rows > .row[data-i="' + b + '"]');
    await page.keyboard.press(' ');
    await nextFrame(page);
    assert.deepEqual((await state(page)).ticked, [b, c].sort((x, y) => x - y));
    assert.equal(await page.$eval('#detail', (d) => d.open), false, 'Space opens no view');
    await page.keyboard.press(' ');
    await nextFrame(page);
    assert.deepEqual((await state(page)).ticked, [c]);
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press(' ');
    await nextFrame(page);
    assert.deepEqual((await state(page)).ticked, [a, c].sort((x, y) => x - y));
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('detail').open, { timeout: 10000 });
    await closeMessage(page);
    // The selection outlives a redraw of the rows (a sort), and the focus is back on its row.
    await page.click('#grid-head button[data-col="subject"]');
    await nextFrame(page);
    const drawn = await page.$$eval('#rows > .row[data-i]', (rs) => rs.map((r) => [+r.dataset.i, r.querySelector('.pick-box').checked]));
    for (const [i, ticked] of drawn) assert.equal(ticked, i === a || i === c, 'the box of message ' + i);
    await page.click('#select-none');
    assert.deepEqual((await state(page)).ticked, []);
    assert.equal((await state(page)).command, null);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('select all shown takes the messages the search, the chips and the dates leave, and adds to what is picked', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('select-shown', data), { timeZone: 'UTC' });
    const shownNow = async () => (await allRows(page)).filter((r) => r.i !== undefined).map((r) => r.i).sort((x, y) => x - y);
    const all = await shownNow();
    const stampsOf = (list) => [...new Set(list.filter((i) => data.messages[i].hasCopy).map((i) => data.messages[i].stamp))];
    const dates = data.messages.filter((m) => m.time !== null).map((m) => new Date(m.time * 1000).toISOString().slice(0, 10)).sort();
    const from = dates[Math.floor(dates.length / 3)], to = dates[Math.floor((2 * dates.length) / 3)];
    await setDates(page, from, to);
    await clickChip(page, 'spam');
    const domain = data.spamDomains[0].domain;
    await setSearch(page, '-' + domain);
    const shown = await shownNow();
    assert.ok(shown.length > 0 && shown.length < all.length / 2, 'the filters leave a few: ' + shown.length + ' of ' + all.length);
    for (const i of shown) {
      const m = data.messages[i];
      const date = new Date(m.time * 1000).toISOString().slice(0, 10);
      assert.ok(m.kind === 'spam' && date >= from && date <= to && !m.fromAddress.includes(domain), 'message ' + i + ' passes the filters');
    }
    await selectAll(page);
    let s = await state(page);
    assert.match(s.count, new RegExp('^' + shown.length + ' messages? selected, ' +
      shown.filter((i) => data.messages[i].copy !== null).length + ' with the copy in this page'));
    assert.equal(s.command, manyLine(data, stampsOf(shown)));
    // Filters changed: what was picked stays picked, select all shown adds the new rows.
    await setSearch(page, '');
    await clickChip(page, 'spam');
    await setDates(page, '', '');
    assert.deepEqual((await state(page)).ticked, (await page.$$eval('#rows > .row[data-i]', (rs) => rs.map((r) => +r.dataset.i)))
      .filter((i) => shown.includes(i)).sort((x, y) => x - y));
    await clickChip(page, 'notspam');
    const notSpam = await shownNow();
    await selectAll(page);
    s = await state(page);
    const both = [...new Set([...shown, ...notSpam])].sort((x, y) => x - y);
    assert.match(s.count, new RegExp('^' + both.length + ' messages selected'));
    assert.equal(s.command, manyLine(data, stampsOf(both)));
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });
});

describe('the selection saved as one mbox', () => {
  test('every copy of hostile.json, without its CSP: the mbox export writes, byte for byte, and no markup', async () => {
    const data = fixture('hostile.json');
    const got = await saveMbox(data, 'select-mbox-hostile', selectAll, { csp: false });
    const inPage = data.messages.filter((m) => m.copy !== null);
    const copies = inPage.map((m) => ({ bytes: Buffer.from(data.copies[m.copy].base64, 'base64'), stamp: m.stamp, week: m.week }));
    assert.equal(got.name, 'brindlow-' + inPage[inPage.length - 1].stamp + '-' + inPage.length + '.mbox');
    assert.ok(got.bytes.equals(expectedMbox(copies)), 'the bytes of the mbox');
    assert.deepEqual(readMbox(got.bytes), copies.map((c) => c.bytes.toString('latin1')), 'each copy read back whole');
    // The messages it leaves out are named, their subjects shown as text.
    const left = data.messages.filter((m) => m.copy === null);
    assert.ok(left.some((m) => m.hasCopy) && left.some((m) => !m.hasCopy), 'the fixture has both kinds left out');
    assert.deepEqual(got.missing, left.map((m) => (m.stamp || '(unreadable stamp)') + ' ' + (m.time === null ? '' : expectedTime(m.time, 'UTC')) + ' ' +
      (m.subject || '(no subject)') + ': ' + (m.hasCopy ? 'its copy is not in this page; the command below exports it'
        : 'no quarantine copy was kept')));
    assert.match(got.status, new RegExp('Left out: ' + left.length + ' selected messages'));
    assert.deepEqual(got.injected, []);
    assert.equal(got.pwned, undefined);
  });

  test('quoted From lines, a copy without a last line end, an empty copy; left-out copies named', async () => {
    const t0 = Date.UTC(2026, 0, 1, 0, 0, 5) / 1000;  // Thursday 1 January 2026: week 202600
    const copy = (text) => Buffer.from(text, 'latin1');
    const messages = [
      message({ time: t0, subject: 'quoted', copyBytes: copy('From: a@example.com\r\n\r\nFrom here\r\n>From there\r\n' +
        '>>From everywhere\r\nFrom\r\n From not\r\n\rFrom after a CR\n>From \n') }),
      message({ time: t0 + 86400 * 9 + 3661, subject: 'no line end', copyBytes: copy('From the very start, and no line end') }),
      message({ time: t0 + 86400 * 20, subject: 'ends in quotes', copyBytes: copy('Subject: x\n\n>>Fro') }),
      message({ time: t0 + 86400 * 21, subject: 'empty', copyBytes: Buffer.alloc(0) }),
      message({ time: t0 + 86400 * 22, subject: 'left out', copyBytes: copy('x\r\n'), embed: false }),
      message({ time: t0 + 86400 * 23, subject: 'never kept' }),
    ];
    const data = reportData({ messages });
    const got = await saveMbox(data, 'select-mbox-edges', selectAll);
    const inPage = data.messages.filter((m) => m.copy !== null);
    const copies = inPage.map((m) => ({ bytes: Buffer.from(data.copies[m.copy].base64, 'base64'), stamp: m.stamp, week: m.week }));
    const want = expectedMbox(copies);
    assert.ok(got.bytes.equals(want), 'got:\n' + got.bytes.toString('latin1') + '\nwant:\n' + want.toString('latin1'));
    assert.match(want.toString('latin1'), /^From MAILER-DAEMON Thu Jan  1 00:00:05 2026\n/, 'the expectation itself');
    assert.ok(want.toString('latin1').includes('\n>From here\r\n>>From there\r\n>>>From everywhere\r\nFrom\r\n From not\r\n' +
      '\rFrom after a CR\n>>From \n\n'), 'the expectation itself');
    assert.ok(want.toString('latin1').includes('From MAILER-DAEMON Sat Jan 10 01:01:06 2026\n>From the very start, and no line end\n\n'));
    // Read back, each copy is whole; one without a last line end has one, as the tool's mbox has.
    assert.deepEqual(readMbox(got.bytes), copies.map((c) => c.bytes.toString('latin1')).map((t) => (t && !t.endsWith('\n') ? t + '\n' : t)));
    assert.deepEqual(got.missing.map((t) => t.split(': ')[1]), ['its copy is not in this page; the command below exports it',
      'no quarantine copy was kept']);
    // The command takes every message with a copy in the tree, the one left out of the page too.
    assert.equal(got.command, manyLine(data, data.messages.filter((m) => m.hasCopy).map((m) => m.stamp)));
  });
});

describe('one export command for the selection', () => {
  // Messages whose copies are all left out of the page, so that only the command exports them.
  const many = (n) => reportData({
    messages: Array.from({ length: n }, (_, k) => message({ time: 1776300000 - 86400 * 6 + k * 61, copyBytes: Buffer.from('x'), embed: false })),
  });
  // The most stamps whose line cmd still takes.
  let most = 0;
  for (let n = 1; ; n++) {
    const d = many(n);
    if (manyLine(d, d.messages.map((m) => m.stamp)).length > CMD_LINE_MOST) break;
    most = n;
  }

  test('stamps on the line up to ' + CMD_LINE_MOST + ' characters', async () => {
    const data = many(most);
    const { page, log } = await openPage(browser, writePage('select-line', data));
    await selectAll(page);
    const s = await state(page);
    assert.equal(s.command, manyLine(data, data.messages.map((m) => m.stamp)));
    assert.ok(s.command.length <= CMD_LINE_MOST && s.command.length > CMD_LINE_MOST - 30, 'at the limit: ' + s.command.length);
    assert.equal(s.stampsFile, false);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('one stamp more: a file of stamps, saved from the page, and the command names it', async () => {
    const data = many(most + 1);
    const stamps = data.messages.map((m) => m.stamp);
    const context = await downloads.context();
    const { page, log } = await openPage(browser, writePage('select-file', data), { context });
    await selectAll(page);
    const s = await state(page);
    const base = 'brindlow-' + stamps[stamps.length - 1] + '-' + stamps.length;
    assert.equal(s.command, data.exportCommand.before + ' --stamps-from ' + DOWNLOADS + base + '-stamps.txt" --mbox ' +
      DOWNLOADS + base + '.mbox"');
    assert.equal(s.stampsFile, true);
    assert.equal(s.status, '');
    assert.equal(await page.$eval('#save-mbox', (b) => b.disabled), true, 'no copy in the page: no mbox to save');
    await page.click('#save-stamps');
    const got = await downloads.next();
    assert.equal(got.name, base + '-stamps.txt');
    assert.equal(got.bytes.toString('latin1'), stamps.join('\r\n') + '\r\n');
    assert.match(await page.$eval('#picked-cmd-status', (e) => e.textContent), /^Saved brindlow-.*-stamps\.txt: keep it in %USERPROFILE%\\Downloads/);
    assert.deepEqual(problemsOf(log), []);
    await context.close();
  });
});

describe('the export folder', () => {
  // [typed, the folder as --eml takes it, the folder before an mbox's name, invalid]
  const CASES = [
    ['D:\\Mail out\\', '"D:\\Mail out\\\\"', '"D:\\Mail out\\', false],
    ['E:\\x', 'E:\\x', 'E:\\x\\', false],
    ['%USERPROFILE%\\My Mail', '"%USERPROFILE%\\My Mail"', '"%USERPROFILE%\\My Mail\\', false],
    ['  C:\\out  ', 'C:\\out', 'C:\\out\\', false],
    ['', null, null, true],
    ['C:\\a"b', null, null, true],
    ['C:\\a\tb', null, null, true],  // (a line feed cannot be typed: the field drops it)
  ];
  const mboxArg = (prefix, name) => (prefix.startsWith('"') ? prefix + name + '"' : prefix + name);

  test('the commands of the views, the left-out list and the selection write into the folder typed', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('select-folder', data));
    assert.equal(await page.$eval('#export-folder', (e) => e.value), DEFAULT_FOLDER);
    const i = data.messages.findIndex((m) => m.hasCopy && m.copy === null);
    const leftOut = data.leftOut[0];
    await page.click('#select-shown');
    const stamps = [...new Set(data.messages.filter((m) => m.hasCopy).map((m) => m.stamp))];
    const base = 'brindlow-' + stamps[stamps.length - 1] + '-' + stamps.length;
    let folder = '"%USERPROFILE%\\Downloads"', prefix = DOWNLOADS;
    for (const [typed, eml, mbox, invalid] of CASES) {
      await page.$eval('#export-folder', (e, v) => { e.value = v; e.dispatchEvent(new Event('input', { bubbles: true })); }, typed);
      await nextFrame(page);
      if (!invalid) { folder = eml; prefix = mbox; }
      const s = await state(page);
      assert.equal(s.folderInvalid, invalid ? 'true' : 'false', JSON.stringify(typed));
      assert.equal(await page.$eval('#leftout-list li .cmd', (e) => e.textContent), expectedCommand(data, leftOut, folder), typed);
      const line = s.command;
      assert.ok(line.endsWith(' --mbox ' + mboxArg(prefix, base + '.mbox')) || line.endsWith(' --mbox ' + mboxArg(prefix, base + '-stamps.txt')),
        typed + ': ' + line.slice(-80));
      const v = await openMessage(page, i);
      assert.equal(v.command, expectedCommand(data, data.messages[i].stamp, folder), typed);
      await closeMessage(page);
    }
    // Typed as a person types: the folder is kept while the page is open.
    await page.$eval('#export-folder', (e) => { e.value = ''; });
    await page.type('#export-folder', 'F:\\kept');
    await setSearch(page, 'x');
    await setSearch(page, '');
    const v = await openMessage(page, i);
    assert.equal(v.command, expectedCommand(data, data.messages[i].stamp, 'F:\\kept'));
    await closeMessage(page);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });
});
