// When the page cannot show the report it says so in plain words, and shows nothing else:
// scripts off, a browser without what the page needs, data that is damaged or of another
// version.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { fixture, launch, openPage, problemsOf, writePage } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

// What a person sees: the visible notices' texts, and whether the report itself shows.
async function seen(page) {
  return page.evaluate(() => {
    const visible = (e) => e && getComputedStyle(e).display !== 'none' && !e.closest('[hidden]') && e.getClientRects().length > 0;
    return {
      notices: [...document.querySelectorAll('.notice')].filter(visible).map((e) => e.textContent.trim()),
      app: visible(document.getElementById('app')),
      ready: document.documentElement.dataset.ready === 'true',
    };
  });
}

describe('the plain notice', () => {
  test('with scripts off: the noscript notice alone', async () => {
    // A browser of its own: Firefox switches scripts off for all its pages or none.
    const noScript = await launch({ javaScript: false });
    try {
      const { page, log } = await openPage(noScript, writePage('fallback-noscript', fixture('tree.json')));
      const s = await seen(page);
      assert.deepEqual(s.notices, ['This report needs JavaScript to show its messages. Open it in a current Edge, Chrome or Firefox with ' +
        'scripts allowed for files opened from disk.']);
      assert.equal(s.app, false);
      assert.deepEqual(problemsOf(log), []);
    } finally {
      await noScript.close();
    }
  });

  const CASES = [
    ['a browser without <dialog>', fixture('tree.json'), () => { delete window.HTMLDialogElement; },
      /^This browser is too old to show this report \(it lacks dialog\)\. Open the file in a current Edge, Chrome or Firefox\.$/],
    ['a browser without Element.replaceChildren and Blob', fixture('tree.json'),
      () => { delete Element.prototype.replaceChildren; delete window.Blob; }, /too old .*\(it lacks Blob, replaceChildren\)/],
    ['damaged data', '{"format": "brindlow-report", "version": 1, "messages": [', null, /data is damaged/],
    ['data of another version', { ...fixture('tree.json'), version: 2 }, null, /in a form this page cannot read/],
    ['data that is not a report', '[1, 2, 3]', null, /in a form this page cannot read/],
  ];
  for (const [name, data, beforeLoad, want] of CASES) {
    test(name, async () => {
      const { page, log } = await openPage(browser, writePage('fallback-' + name.replace(/\W+/g, '-'), data), { beforeLoad });
      const s = await seen(page);
      assert.equal(s.notices.length, 1, s.notices.join(' | '));
      assert.match(s.notices[0], want);
      assert.equal(s.app, false);
      assert.equal(s.ready, false);
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    });
  }

  test('a script error while drawing shows the notice with its words, and is reported', async () => {
    // The data's types are what DATA.md says; a value of the wrong type must not leave a
    // half-drawn page behind.
    const bad = { ...fixture('tree.json'), filters: null };
    const { page, log } = await openPage(browser, writePage('fallback-throws', bad));
    const s = await seen(page);
    assert.equal(s.notices.length, 1);
    assert.match(s.notices[0], /^This report could not be shown: /);
    assert.equal(s.app, false);
    assert.equal(log.pageErrors.length, 1, 'the error reaches the console');
    await page.close();
  });
});
