// The report end to end, in the browser BRINDLOW_BROWSER names (run_e2e.sh runs it in
// Chromium and in Firefox): pages that brindlow-store report wrote under Wine
// over trees that the real plug-in wrote (run_e2e.sh makes them). On the hostile
// samples' page: no request, console error or CSP violation; every log line listed, each
// cell exactly what the .eml file says it must show (worked out in mail_expect.mjs, not
// by the tool's code); no element from the data, with the CSP and on a copy without it,
// where an injected handler would run; sorting, the search, the chips and a message's
// view; every Save as .eml byte for byte the quarantine copy. On the demo's page: every
// log line listed and a copy saved byte for byte. Screenshots at two widths go to the
// artefacts folder (e2e/chromium/, e2e/firefox/).
//
//   BRINDLOW_E2E_WORK=DIR BRINDLOW_E2E_SAMPLES=samples node --test report_e2e.mjs
// DIR holds hostile/ and demo/, each with config/ (the tree) and report.html.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  allRows, artifactsFolder, captureDownloads, clickChip, injectedElements, launch, openMessage, openPage, problemsOf,
  setSearch, sortBy, visitMessages,
} from '../../tools/report/tests/lib/browser.mjs';
import { expectedTime } from '../../tools/report/tests/lib/expect.mjs';
import { dataBlockOf, withDefaults } from '../../tools/report/page/check_data.mjs';
import { expectedFields, fromCell, headersWithin, manifestEntries, reasonCell, widthsOf } from './mail_expect.mjs';

const WORK = process.env.BRINDLOW_E2E_WORK;
const SAMPLES = process.env.BRINDLOW_E2E_SAMPLES;
if (!WORK || !SAMPLES) throw new Error('BRINDLOW_E2E_WORK and BRINDLOW_E2E_SAMPLES name the work folder and samples/');
const SHOTS = artifactsFolder('e2e');

// Every line of every log below config, as the plug-in (and the damage) left it:
// { where: "202651\\spamlog.log", line, bytes, copy: Buffer or null }.
function logLines(config) {
  const out = [];
  const walk = (dir, rel) => {
    for (const name of readdirSync(dir).sort()) {
      const path = join(dir, name);
      const r = rel ? rel + '\\' + name : name;
      if (statSync(path).isDirectory()) { walk(path, r); continue; }
      if (!/\.log$/i.test(name)) continue;
      const bytes = readFileSync(path);
      let at = 0, n = 0;
      while (at < bytes.length) {
        const lf = bytes.indexOf(0x0A, at);
        const end = lf < 0 ? bytes.length : lf;
        let line = bytes.subarray(at, end);
        if (lf >= 0 && line.length && line[line.length - 1] === 0x0D) line = line.subarray(0, line.length - 1);
        const stamp = line.subarray(0, line.indexOf(0x20)).toString('latin1');
        let copy = null;
        try { copy = readFileSync(join(dir, stamp + '.txt')); } catch { /* none */ }
        out.push({ where: r, line: ++n, bytes: line, stamp, copy });
        at = lf < 0 ? bytes.length : lf + 1;
      }
    }
  };
  walk(config, '');
  return out;
}

// "261224-04182701" as seconds (the plug-in's years are 20yy).
function stampSeconds(stamp) {
  const d = (k) => +stamp.slice(k, k + 2);
  return Date.UTC(2000 + d(0), d(2) - 1, d(4), d(7), d(9), d(11)) / 1000;
}
const bySequence = (a, b) => stampSeconds(a) - stampSeconds(b) || Number(a.slice(13)) - Number(b.slice(13));

// The page's data as the page reads it: the fields a message leaves out put in.
function pageData(file) {
  return withDefaults(JSON.parse(dataBlockOf(readFileSync(file, 'utf8'))));
}

// The page with its CSP element taken out, beside it.
function withoutCsp(file) {
  const text = readFileSync(file, 'utf8');
  const stripped = text.replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">\n?/, '');
  assert.notEqual(stripped, text, 'the page has a CSP element');
  const out = file.replace(/\.html$/, '-no-csp.html');
  writeFileSync(out, stripped);
  return out;
}

let browser, downloads;
before(async () => {
  browser = await launch();
  downloads = await captureDownloads(browser);
});
after(async () => {
  await downloads?.close();
  await browser?.close();
});

async function saveCopy(file, i) {
  const context = await downloads.context();
  const { page, log } = await openPage(browser, file, { context });
  const view = await openMessage(page, i);
  assert.ok(view.hasSave, 'message ' + i + ' offers Save as .eml');
  await page.click('#save-eml');
  const got = await downloads.next();
  assert.deepEqual(problemsOf(log), []);
  await context.close();
  return got;
}

// The page's rows matched to the tree's lines by (where, line): every line once.
function matchLines(data, lines) {
  const index = new Map(data.messages.map((m, i) => [m.where + '#' + m.line, i]));
  assert.equal(data.messages.length, lines.length, 'one message per log line');
  return lines.map((l) => {
    const i = index.get(l.where + '#' + l.line);
    assert.ok(i !== undefined, 'the page lists ' + l.where + ' line ' + l.line);
    return i;
  });
}

describe('the hostile samples, replayed through the real DLL', () => {
  const dir = WORK && join(WORK, 'hostile');
  const file = join(dir, 'report.html');
  const config = join(dir, 'config');
  const widths = widthsOf(readFileSync(join(config, 'config.dat'), 'utf8'));
  const entries = manifestEntries(join(SAMPLES, 'hostile', 'manifest.json'));
  const lines = logLines(config);
  const data = pageData(file);
  // The stamps in order are the manifest's entries in order (one message each).
  const stamps = [...new Set(lines.map((l) => l.stamp))].sort(bySequence);
  const entryOf = (stamp) => entries[stamps.indexOf(stamp)];
  const damaged = (l) => l.bytes.includes(0x00) || l.bytes.includes(0x0D);

  test('the tree is what the test expects: one line per message, the damage in place', () => {
    assert.equal(stamps.length, entries.length);
    assert.equal(lines.length, entries.length);
    assert.equal(lines.filter(damaged).length, 2, 'a NUL in one line and a stray CR in another');
    for (const l of lines) {
      const e = entryOf(l.stamp);
      if (e.spam) assert.ok(l.copy && l.copy.equals(readFileSync(join(SAMPLES, 'hostile', e.file))), 'the copy of ' + e.file);
    }
  });

  // What each line's row must show.
  const expected = lines.map((l) => {
    const e = entryOf(l.stamp);
    const f = expectedFields(join(SAMPLES, 'hostile', e.file), widths);
    const bad = damaged(l);
    return {
      line: l, entry: e, fields: f,
      cells: {
        time: expectedTime(stampSeconds(l.stamp), 'UTC'),
        markers: l.bytes.subarray(16, 19).toString('latin1'),
        reason: bad ? 'Not known' : reasonCell(e),
        from: bad ? '' : fromCell(f.fromName, f.fromAddress),
        subject: bad ? '' : f.subject,
        to: bad ? '' : f.to,
        copy: l.copy ? 'yes' : 'no',
      },
    };
  });

  test('every log line is listed, each cell exactly as the mail says', async () => {
    const { page, log } = await openPage(browser, file, { timeZone: 'UTC' });
    const rows = (await allRows(page)).filter((r) => r.i !== undefined);
    const at = matchLines(data, lines);
    assert.equal(rows.length, lines.length, 'a row per line');
    const byIndex = new Map(rows.map((r) => [r.i, r.cells]));
    expected.forEach((x, k) => {
      const cells = byIndex.get(at[k]);
      assert.ok(cells, 'a row for ' + x.line.where + ' line ' + x.line.line);
      for (const col of Object.keys(x.cells)) {
        assert.equal(cells[col], x.cells[col], col + ' of ' + x.entry.file + (damaged(x.line) ? ' (damaged)' : ''));
      }
    });
    // The hostile texts are there as text, and the long subject whole as logged.
    const subjects = rows.map((r) => r.cells.subject);
    assert.ok(subjects.includes('</script><script>window.__pwned=1</script>'));
    assert.ok(subjects.includes('Before\\u2028after\\u2029 invoice\\u202Egnp.exe'));
    assert.ok(subjects.some((s) => s.startsWith('Long xxxx') && s.length === 4094));
    assert.deepEqual(problemsOf(log), []);
    assert.deepEqual(await injectedElements(page), []);
    assert.equal(await page.evaluate(() => window.__pwned), undefined);
    await page.close();
  });

  test('every message\'s view: header lines as stored, nothing injected', async () => {
    for (const [name, target] of [['with the CSP', file], ['without the CSP', withoutCsp(file)]]) {
      const { page, log } = await openPage(browser, target, { timeZone: 'UTC' });
      const at = matchLines(data, lines);
      const views = new Map();
      await visitMessages(page, async (i, view) => {
        views.set(i, view);
        assert.deepEqual(await injectedElements(page), [], name + ': message ' + i + ' open');
      });
      assert.equal(views.size, lines.length, name + ': every message opened');
      expected.forEach((x, k) => {
        const view = views.get(at[k]);
        if (!x.line.copy) return;
        const want = headersWithin(x.fields.headers, data.budget.headers).join('\n');
        assert.ok(view.headers === want, name + ': the header lines of ' + x.entry.file + ': ' + view.headers.length +
          ' characters shown, ' + want.length + ' expected; first difference at ' +
          [...want].findIndex((c, n) => view.headers[n] !== c));
      });
      assert.equal(await page.evaluate(() => window.__pwned), undefined, name + ': no injected handler ran');
      assert.deepEqual(problemsOf(log), [], name);
      await page.close();
    }
  });

  test('sorts, searches, filters and opens a message', async () => {
    const { page, log } = await openPage(browser, file, { timeZone: 'UTC' });
    const shown = async () => (await allRows(page)).filter((r) => r.i !== undefined);
    await sortBy(page, 'subject');
    const subjects = (await shown()).map((r) => r.cells.subject.toLowerCase());
    assert.deepEqual(subjects, subjects.slice().sort((a, b) => (a < b ? -1 : a > b ? 1 : 0)));
    await sortBy(page, 'time');
    // The search box: a word of the From fields, then one of them excluded.
    const hostile = expected.filter((x) => x.cells.from.includes('hostile.example'));
    await setSearch(page, 'hostile.example');
    assert.equal((await shown()).length, hostile.length);
    await setSearch(page, 'hostile.example -bidi');
    assert.equal((await shown()).length, hostile.length - 1);
    await setSearch(page, '');
    await clickChip(page, 'notspam');
    const notSpam = await shown();
    assert.deepEqual(notSpam.map((r) => r.cells.subject), ['Lunch on Friday?']);
    await clickChip(page, 'notspam');
    // The message whose From is an img element: its view names it as text.
    const img = expected.find((x) => x.entry.file === '02-img-from.eml');
    const index = data.messages.findIndex((m) => m.where === img.line.where && m.line === img.line.line);
    const view = await openMessage(page, index);
    assert.ok(view.open);
    assert.equal(view.headers, headersWithin(img.fields.headers, data.budget.headers).join('\n'));
    assert.deepEqual(await injectedElements(page), []);
    assert.deepEqual(problemsOf(log), []);
    await page.close();
  });

  test('Save as .eml gives each quarantine copy byte for byte', async () => {
    const at = matchLines(data, lines);
    const withCopy = expected.map((x, k) => [x, at[k]]).filter(([x]) => x.line.copy);
    assert.ok(withCopy.length >= 8);
    for (const [x, i] of withCopy) {
      const got = await saveCopy(file, i);
      assert.equal(got.name, x.line.stamp + '.eml');
      assert.ok(got.bytes.equals(x.line.copy), 'the bytes of ' + x.line.stamp + ' (' + x.entry.file + ')');
    }
  });

  test('screenshots at two widths', async () => {
    for (const [width, height] of [[1280, 900], [420, 860]]) {
      const { page, log } = await openPage(browser, file, { width, height, timeZone: 'UTC' });
      assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= width, 'no sideways scrolling at ' + width);
      await page.screenshot({ path: join(SHOTS, 'hostile-' + width + '.png'), fullPage: true });
      assert.deepEqual(problemsOf(log), []);
      await page.close();
    }
  });
});

describe('the demo tree (make demo)', () => {
  const dir = WORK && join(WORK, 'demo');
  const file = join(dir, 'report.html');
  const lines = logLines(join(dir, 'config'));
  const data = pageData(file);

  test('every log line of the demo tree is listed', async () => {
    const { page, log } = await openPage(browser, file, { timeZone: 'UTC' });
    const rows = (await allRows(page)).filter((r) => r.i !== undefined);
    const at = matchLines(data, lines);
    assert.deepEqual(rows.map((r) => r.i).sort((a, b) => a - b), at.slice().sort((a, b) => a - b));
    lines.forEach((l, k) => assert.equal(data.messages[at[k]].stamp, l.stamp, l.where + ' line ' + l.line));
    assert.deepEqual(problemsOf(log), []);
    await page.screenshot({ path: join(SHOTS, 'demo-1280.png'), fullPage: true });
    await page.close();
  });

  test('a copy saved as .eml is byte for byte the quarantine copy', async () => {
    const at = matchLines(data, lines);
    // The largest copy the page holds.
    const k = lines.map((l, n) => n).filter((n) => lines[n].copy && data.messages[at[n]].copy !== null)
      .sort((a, b) => lines[b].copy.length - lines[a].copy.length)[0];
    assert.ok(k !== undefined, 'the demo page holds a copy');
    const got = await saveCopy(file, at[k]);
    assert.equal(got.name, lines[k].stamp + '.eml');
    assert.ok(got.bytes.equals(lines[k].copy));
  });
});
