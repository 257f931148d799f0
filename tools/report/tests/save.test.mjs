// Save as .eml gives the quarantine copy's exact bytes under STAMP.eml (captured through
// the browser's download events); a message whose copy was left out says so and gives
// the export command; the Copy button copies it where the browser lets it, and selects it
// where it does not.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { captureDownloads, closeMessage, fixture, launch, openMessage, openPage, problemsOf, writePage } from './lib/browser.mjs';
import { expectedCommand } from './lib/expect.mjs';

let browser, downloads;
before(async () => {
  browser = await launch();
  downloads = await captureDownloads(browser);
});
after(async () => {
  await downloads?.close();
  await browser?.close();
});

// Each save in a browser context of its own (see captureDownloads).
async function save(data, file, i) {
  const context = await downloads.context();
  const { page, log } = await openPage(browser, file, { context });
  const view = await openMessage(page, i);
  assert.ok(view.hasSave, 'message ' + i + ' offers Save as .eml');
  await page.click('#save-eml');
  const got = await downloads.next();
  const status = await page.$eval('#detail-body .save-status', (e) => e.textContent);
  assert.deepEqual(problemsOf(log), []);
  await context.close();
  return { ...got, status };
}

describe('Save as .eml', () => {
  const CASES = [
    // every copy of the hostile fixture, and the newest, the oldest and one between of the tree's
    ['hostile', (copies) => copies],
    ['tree', (copies) => [copies[copies.length - 1], copies[0], copies[Math.floor(copies.length / 2)]]],
  ];
  for (const [name, pick] of CASES) {
    test('copies of ' + name + '.json, byte for byte, as STAMP.eml', async () => {
      const data = fixture(name + '.json');
      const file = writePage('save-' + name, data);
      const withCopy = data.messages.map((m, i) => i).filter((i) => data.messages[i].copy !== null);
      for (const i of pick(withCopy)) {
        const m = data.messages[i];
        const got = await save(data, file, i);
        assert.equal(got.name, m.stamp + '.eml');
        assert.ok(got.bytes.equals(Buffer.from(data.copies[m.copy].base64, 'base64')), 'the bytes of ' + m.stamp);
        assert.ok(got.status.startsWith('Saved as ' + m.stamp + '.eml ('), got.status);
      }
    });
  }

  test('a copy with every byte value, CR alone, NUL and an mbox-like "From " line survives', async () => {
    const data = fixture('hostile.json');
    const i = data.messages.findIndex((m) => m.subject.startsWith('</script>'));
    const bytes = Buffer.from(data.copies[data.messages[i].copy].base64, 'base64');
    for (let b = 0; b < 256; b++) assert.ok(bytes.includes(b), 'the fixture holds byte ' + b);
    assert.ok(bytes.includes('\r\nFrom someone\r\n') && bytes.includes('\x00\r\r\n'));
    const got = await save(data, writePage('save-bytes', data), i);
    assert.ok(got.bytes.equals(bytes));
  });
});

describe('a copy left out of the page', () => {
  test('says so, offers no save, and gives the export command', async () => {
    const data = fixture('tree.json');
    const { page, log } = await openPage(browser, writePage('save-leftout', data));
    const left = data.messages.map((m, i) => i).filter((i) => data.messages[i].hasCopy && data.messages[i].copy === null);
    assert.ok(left.length > 0);
    for (const i of left) {
      const v = await openMessage(page, i);
      assert.equal(v.hasSave, false);
      assert.match(v.text, /quarantine copy is not in this page/);
      assert.equal(v.command, expectedCommand(data, data.messages[i].stamp));
      await closeMessage(page);
    }
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('a message without any copy offers neither', async () => {
    const data = fixture('hostile.json');
    const i = data.messages.findIndex((m) => m.subject === 'No copy kept');
    const { page } = await openPage(browser, writePage('save-nocopy', data));
    const v = await openMessage(page, i);
    assert.equal(v.hasSave, false);
    assert.equal(v.command, null);
    assert.match(v.text, /No quarantine copy of this message was kept/);
    await page.close();
  });
});

describe('the Copy button', () => {
  const data = fixture('tree.json');
  const i = data.messages.findIndex((m) => m.hasCopy);
  const command = () => expectedCommand(data, data.messages[i].stamp);

  test('copies the command where the clipboard is allowed', async () => {
    const { page } = await openPage(browser, writePage('copy-allowed', data), {
      beforeLoad: () => {
        window.__copied = [];
        Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t) => { window.__copied.push(t); } } });
      },
    });
    await openMessage(page, i);
    await page.click('#copy-command');
    assert.deepEqual(await page.evaluate(() => window.__copied), [command()]);
    assert.equal(await page.$eval('#detail-body .copy-status', (e) => e.textContent), 'Copied.');
    await page.close();
  });

  for (const [why, beforeLoad] of [
    ['refused', () => Object.defineProperty(navigator, 'clipboard', {
      value: { writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) } })],
    ['missing', () => Object.defineProperty(navigator, 'clipboard', { value: undefined })],
  ]) {
    test('selects the command where the clipboard is ' + why, async () => {
      const { page, log } = await openPage(browser, writePage('copy-' + why, data), { beforeLoad });
      await openMessage(page, i);
      await page.click('#copy-command');
      const sel = await page.evaluate(() => {
        const a = document.activeElement;
        return { cls: a.className, selected: a.value.slice(a.selectionStart, a.selectionEnd) };
      });
      assert.deepEqual(sel, { cls: 'cmd-text', selected: command() });
      assert.match(await page.$eval('#detail-body .copy-status', (e) => e.textContent), /press Ctrl\+C/);
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    });
  }
});
