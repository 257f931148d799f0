// Without a browser: the page's sources use no API that parses text as HTML or code and
// name nothing outside the page; the page builder escapes the data block, pins the style
// and script by their hashes and never substitutes into the data; check_data.mjs finds
// data that disagrees with itself.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { buildPage, escapeJsonForScript, readSources, templatePieces, PAGE_DIR } from '../page/build_page.mjs';
import { checkData, dataBlockOf, withDefaults } from '../page/check_data.mjs';
import { compactData } from './lib/data.mjs';
import { artifactsFolder, fixture, writePage } from './lib/browser.mjs';

const sources = readSources();
const withoutComments = (js) => js.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:\\])\/\/.*$/gm, '$1');

describe('the page\'s sources', () => {
  const FORBIDDEN_JS = [
    [/\.innerHTML\b/, 'innerHTML'], [/\.outerHTML\b/, 'outerHTML'], [/insertAdjacentHTML/, 'insertAdjacentHTML'],
    [/document\.write/, 'document.write'], [/\beval\s*\(/, 'eval'], [/\bFunction\s*\(/, 'Function()'],
    [/set(Timeout|Interval)\s*\(\s*['"`]/, 'a timer given a string'], [/srcdoc/, 'srcdoc'],
    [/createContextualFragment/, 'createContextualFragment'], [/DOMParser/, 'DOMParser'], [/\.cssText\b/, 'cssText'],
    [/\bimport\s*\(/, 'dynamic import'], [/\bfetch\s*\(|XMLHttpRequest|WebSocket|EventSource|sendBeacon/, 'a network API'],
    [/setAttribute\(\s*['"](on|style|href|src)/i, 'setAttribute of a handler, style or URL'],
    [/\.(src|action|formAction)\s*=/, 'a URL property'],
  ];
  const js = withoutComments(sources.js);
  for (const [re, what] of FORBIDDEN_JS) {
    test('report.js uses no ' + what, () => assert.doesNotMatch(js, re));
  }
  test('report.js sets attributes only by fixed names', () => {
    const calls = js.match(/setAttribute\([^,]*,/g);
    const dynamic = calls.filter((c) => !/^setAttribute\(\s*'[a-z-]+',$/.test(c));
    // svgEl's loop: its callers pass object literals of fixed SVG attribute names.
    assert.deepEqual(dynamic, ['setAttribute(name,']);
    assert.match(sources.js, /for \(const name of Object\.keys\(attrs\)\) node\.setAttribute\(name, String\(attrs\[name\]\)\)/);
    for (const call of js.matchAll(/svgEl\('\w+', (\{[^}]*\}|null)/g)) {
      assert.doesNotMatch(call[1], /['"]?(on\w+|href|xlink:href|style|src)['"]?\s*:/, call[0]);
    }
  });
  test('the only href a script sets is its own blob: URL, of a Blob it made', () => {
    assert.deepEqual(js.match(/\.href\s*=[^;]*/g), ['.href = url']);
    // One way to a blob: URL, and every file it saves is a Blob the page made there and then.
    assert.deepEqual(js.match(/createObjectURL\([^)]*\)/g), ['createObjectURL(blob)']);
    assert.match(js, /function download\(blob, name\) \{\s*const url = URL\.createObjectURL\(blob\);/);
    const calls = js.match(/\bdownload\([^)]*/g).filter((c) => c !== 'download(blob, name');
    assert.ok(calls.length > 0);
    for (const c of calls) assert.match(c, /^download\(new Blob\(/);
  });
  test('nothing names a place outside the page', () => {
    for (const [name, text] of Object.entries(sources)) {
      const urls = (text.match(/\b(https?|ftp|wss?):\/\/[^\s'")]*/g) || []).filter((u) => u !== 'http://www.w3.org/2000/svg');
      assert.deepEqual(urls, [], name);
    }
    assert.doesNotMatch(withoutComments(sources.css), /url\(|@import|@font-face|expression\(|behavior\s*:/i);
  });
  test('the template has no inline style, handler, source or link of its own', () => {
    const page = templatePieces(sources.template).join('');
    assert.doesNotMatch(page, /\sstyle\s*=/i);
    assert.doesNotMatch(page, /\son[a-z]+\s*=/i);
    assert.doesNotMatch(page, /\s(src|href|action|srcset|poster|data)\s*=/i);
    assert.doesNotMatch(page, /<(img|iframe|link|object|embed|base|form)\b/i);
  });
});

describe('building a page', () => {
  const block = (page) => dataBlockOf(page);
  const TEXTS = ['</script>', '</SCRIPT >', '<!--', '-->', '<script>', '\u2028', '\u2029', 'a\\<b', '\\u003c', '"}]', '@DATA@ @SCRIPT@ @STYLE@ @CSP@'];

  test('the data block holds no "<" and no U+2028/U+2029, and reads back exactly', () => {
    const data = { ...fixture('empty.json'), tool: TEXTS.join(' '), filters: TEXTS };
    const page = buildPage(data);
    const text = block(page);
    assert.doesNotMatch(text, /[<\u2028\u2029]/);
    assert.deepEqual(JSON.parse(text), data);
    assert.equal(page.split('</script>').length, 3, 'the page holds its two script elements\' ends and no other');
  });

  test('marker-like texts in the data stay as they are', () => {
    const data = { ...fixture('empty.json'), tree: '@STYLE@', tool: '@SCRIPT@ @CSP@ @DATA@' };
    const page = buildPage(data);
    assert.equal(JSON.parse(block(page)).tool, '@SCRIPT@ @CSP@ @DATA@');
    assert.equal(page.split(sources.js).length, 2, 'the script once');
    assert.equal(page.split(sources.css).length, 2, 'the style once');
  });

  test('the CSP pins exactly the inline style and script, and allows nothing else', () => {
    const page = buildPage(fixture('tree.json'));
    const csp = page.match(/<meta http-equiv="Content-Security-Policy" content="([^"]*)">/)[1];
    const style = page.match(/<style>([\s\S]*?)<\/style>/)[1];
    const scripts = [...page.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
    assert.equal(scripts.length, 1, 'one script to run (the data block is not one)');
    const hash = (t) => "'sha256-" + createHash('sha256').update(t, 'utf8').digest('base64') + "'";
    assert.equal(csp, "default-src 'none'; script-src " + hash(scripts[0]) + '; style-src ' + hash(style) +
      "; img-src data: blob:; base-uri 'none'; form-action 'none'");
    assert.equal(style, sources.css);
    assert.equal(scripts[0], sources.js);
  });

  test('the copy without its CSP differs by the CSP element alone', () => {
    const data = fixture('hostile.json');
    const withCsp = buildPage(data);
    const without = buildPage(data, { csp: false });
    assert.equal(withCsp.replace(/<meta http-equiv="Content-Security-Policy" content="[^"]*">\n/, ''), without);
    assert.ok(without.length < withCsp.length);
  });

  test('the template\'s note is not copied; the page starts at its doctype', () => {
    assert.ok(sources.template.startsWith('<!--'));
    assert.ok(buildPage(fixture('empty.json')).startsWith('<!DOCTYPE html>\n<html lang="en">'));
  });

  // The build's C++ header (embed_page.cmake) makes the same page: CTest passes the
  // program that writes one from it.
  const embedCheck = process.env.BRINDLOW_REPORT_EMBED_CHECK;
  test('report_page.h gives the same page, byte for byte', { skip: embedCheck ? false : 'BRINDLOW_REPORT_EMBED_CHECK is not set' }, () => {
    for (const name of ['hostile.json', 'tree.json', 'empty.json']) {
      const data = fixture(name);
      const r = spawnSync(embedCheck, [], { input: escapeJsonForScript(JSON.stringify(data)), maxBuffer: 1 << 28 });
      assert.equal(r.status, 0, String(r.stderr));
      assert.ok(r.stdout.equals(Buffer.from(buildPage(data), 'utf8')), name);
    }
  });

  const BAD_TEMPLATES = [
    ['no doctype line', (t) => t.replace('\n<!DOCTYPE html>\n', '\n'), /no line <!DOCTYPE html>/],
    ['a marker missing', (t) => t.replace('@DATA@', ''), /lacks @DATA@/],
    ['a marker twice', (t) => t.replace('@STYLE@', '@STYLE@@STYLE@'), /holds @STYLE@ more than once/],
    ['markers out of order', (t) => t.replace('@STYLE@', '@TMP@').replace('@DATA@', '@STYLE@').replace('@TMP@', '@DATA@'), /lacks|more than once/],
  ];
  for (const [name, change, want] of BAD_TEMPLATES) {
    test('a template with ' + name + ' is refused', () => {
      assert.throws(() => buildPage({}, { sources: { ...sources, template: change(sources.template) } }), want);
    });
  }
  for (const [name, change] of [['css holding </style', { css: 'a{}</style>' }], ['js holding </script', { js: 'x</SCRIPT>' }],
    ['js holding <!--', { js: 'a <!-- b' }]]) {
    test('a ' + name + ' is refused', () => {
      assert.throws(() => buildPage({}, { sources: { ...sources, ...change } }), /holds/);
    });
  }
});

describe('check_data.mjs', () => {
  for (const name of ['hostile.json', 'tree.json', 'empty.json']) {
    test('finds the fixture ' + name + ' sound', () => assert.deepEqual(checkData(fixture(name)), []));
  }

  test('takes rows that leave out the usual values, and puts them back', () => {
    for (const name of ['hostile.json', 'tree.json']) {
      const full = fixture(name);
      const compact = compactData(full);
      assert.ok(JSON.stringify(compact).length < JSON.stringify(full).length, name);
      assert.deepEqual(checkData(compact), [], name);
      assert.deepEqual(withDefaults(compact), full, name);
    }
  });

  // Each row breaks one rule of DATA.md in the tree fixture; the check must name the field.
  const first = (d, pred) => d.messages.findIndex(pred);
  const BROKEN = [
    ['counts off by one', (d) => { d.counts.spam++; }, /^counts/],
    ['a kind the markers do not give', (d) => { d.messages[0].kind = d.messages[0].kind === 'spam' ? 'other' : 'spam'; }, /messages\[0\]\.kind/],
    ['a stamp of the wrong form', (d) => { d.messages[3].stamp = '2603-1'; }, /messages\[3\]\.stamp/],
    ['messages out of order', (d) => { [d.messages[1], d.messages[2]] = [d.messages[2], d.messages[1]]; d.messages[1].time += 86400 * 30; }, /\.time/],
    ['a copy index past the copies', (d) => { d.messages[first(d, (m) => m.copy !== null)].copy = d.copies.length; }, /\.copy/],
    ['a copy of another stamp', (d) => { d.copies[0].stamp = '990101-00000000'; }, /a copy of another stamp/],
    ['a copy whose size is wrong', (d) => { d.copies[1].size++; }, /copies\[1\]\.size/],
    ['a copy that is not base64', (d) => { d.copies[2].base64 = 'a<b>'; }, /copies\[2\]\.base64/],
    ['a left-out copy not listed', (d) => { d.leftOut.pop(); }, /^leftOut/],
    ['a chart bar off', (d) => { d.chart.bars[0].other++; }, /^chart/],
    ['a day chart for many weeks', (d) => { d.chart.unit = 'day'; }, /^chart/],
    ['a reason count off', (d) => { d.reasons[0].count--; }, /^reasons/],
    ['a domain count off', (d) => { d.spamDomains[0].count++; }, /^spamDomains/],
    ['an eleventh domain', (d) => { d.spamDomains.push({ domain: 'x.example', count: 1 }); }, /^spamDomains/],
    ['a one-list message left out', (d) => { d.checkFirst.oneList.shift(); }, /checkFirst\.oneList/],
    ['seen-in-good naming a non-spam message', (d) => { d.checkFirst.seenInGood[0].message = first(d, (m) => m.kind !== 'spam'); },
      /checkFirst\.seenInGood/],
    ['a spam whose sender is in a good line, not listed', (d) => {
      const good = new Set(d.messages.filter((m) => m.kind !== 'spam').map((m) => m.fromAddress.toLowerCase()));
      const k = d.checkFirst.seenInGood.findIndex((e) => good.has(d.messages[e.message].fromAddress.toLowerCase()));
      assert.ok(k >= 0, 'the fixture has such a message');
      d.checkFirst.seenInGood.splice(k, 1);
    }, /checkFirst\.seenInGood/],
    ['a reason list piece that does not exist', (d) => { d.messages[0].reason.list = 'grey'; }, /reason\.list/],
    ['a detail without a copy', (d) => { d.messages[first(d, (m) => !m.hasCopy)].detail = { headers: [], headersCut: false, preview: '', previewNote: '' }; },
      /\.detail/],
    ['budget.used not the copies\' bytes', (d) => { d.budget.used++; }, /budget\.used/],
    ['another version', (d) => { d.version = 2; }, /^version/],
  ];
  for (const [name, breakIt, want] of BROKEN) {
    test('refuses ' + name, () => {
      const d = fixture('tree.json');
      breakIt(d);
      const problems = checkData(d);
      assert.ok(problems.some((p) => want.test(p)), problems.join('\n') || 'no problem found');
    });
  }

  test('the command checks a finished page\'s block, escaping included', () => {
    const run = (file) => spawnSync(process.execPath, [join(PAGE_DIR, 'check_data.mjs'), file], { encoding: 'utf8' });
    const good = writePage('check-good', fixture('hostile.json'));
    assert.equal(run(good).status, 0, run(good).stdout);
    const raw = join(artifactsFolder('pages'), 'check-raw.html');
    const page = readFileSync(good, 'utf8');
    // The block as a careless writer would leave it: "<" unescaped (here only where the
    // text cannot end the element, so the page still parses).
    writeFileSync(raw, page.replace(dataBlockOf(page), dataBlockOf(page).replace(/\\u003cb>/g, '<b>')));
    const r = run(raw);
    assert.equal(r.status, 1);
    assert.match(r.stdout, /the data block holds a "<"/);
  });
});
