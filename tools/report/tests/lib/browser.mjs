// The page tests' browser: Debian's chromium or firefox-esr, as BRINDLOW_BROWSER says
// (chromium when it is not set), headless, driven by puppeteer-core (CDP for chromium,
// WebDriver BiDi for firefox; it never downloads a browser). Opens a built page from
// file:// and records everything the tests judge it by: every request (only the page
// itself, data: and blob: may be asked for; anything else is refused and recorded),
// console errors, page errors and CSP violations. Also builds pages into the artefacts
// folder and captures downloads.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { buildPage } from '../../page/build_page.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const REPORT_TESTS = resolve(here, '..');
export const FIXTURES = join(REPORT_TESTS, 'fixtures');
export const CHROMIUM = process.env.BRINDLOW_CHROMIUM || '/usr/bin/chromium';
export const FIREFOX = process.env.BRINDLOW_FIREFOX || '/usr/bin/firefox-esr';
export const BROWSER = process.env.BRINDLOW_BROWSER || 'chromium';
if (BROWSER !== 'chromium' && BROWSER !== 'firefox') {
  throw new Error('BRINDLOW_BROWSER is "' + BROWSER + '": it names chromium or firefox');
}
export const ARTIFACTS = process.env.BRINDLOW_REPORT_ARTIFACTS || join(tmpdir(), 'brindlow-report-artifacts');

// The build tree's node_modules (BRINDLOW_REPORT_NODE_MODULES, which the CTest fixture
// fills with npm ci), or the one an `npm ci` made in tools/report/tests.
function nodeModules() {
  return process.env.BRINDLOW_REPORT_NODE_MODULES || join(REPORT_TESTS, 'node_modules');
}

function resolveModule(name) {
  const dir = nodeModules();
  try {
    return createRequire(join(dir, 'anchor.js')).resolve(name);
  } catch (e) {
    throw new Error(name + ' is not installed in ' + dir + ': run `npm ci` in tools/report/tests ' +
      '(or set BRINDLOW_REPORT_NODE_MODULES to a node_modules folder that has it)');
  }
}

export async function loadPuppeteer() {
  const mod = await import(pathToFileURL(resolveModule('puppeteer-core')).href);
  return mod.default || mod;
}

// axe-core's script, to be evaluated in a page (see a11y.test.mjs).
export function axeSource() {
  return readFileSync(join(dirname(resolveModule('axe-core')), 'axe.min.js'), 'utf8');
}

// Firefox in a fresh profile that reaches nothing: each of these stops a connection it
// would make of its own (updates, telemetry, studies, remote settings, captive-portal and
// connectivity checks, DNS over HTTPS, push, prefetching, models for its AI features and
// translations), on top of what puppeteer-core's profile already turns off.
const FIREFOX_QUIET = {
  'app.normandy.enabled': false,
  'app.shield.optoutstudies.enabled': false,
  'app.update.auto': false,
  'browser.discovery.enabled': false,
  'browser.ml.enable': false,
  'browser.newtabpage.activity-stream.feeds.telemetry': false,
  'browser.newtabpage.activity-stream.telemetry': false,
  'browser.ping-centre.telemetry': false,
  'browser.places.speculativeConnect.enabled': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.safebrowsing.downloads.remote.enabled': false,
  'browser.search.geoip.url': '',
  'browser.topsites.contile.enabled': false,
  'browser.translations.enable': false,
  'browser.urlbar.speculativeConnect.enabled': false,
  'captivedetect.canonicalURL': '',
  'datareporting.usage.uploadEnabled': false,
  'dom.push.connection.enabled': false,
  'dom.push.serverURL': '',
  'extensions.blocklist.enabled': false,
  'extensions.getAddons.showPane': false,
  'extensions.pocket.enabled': false,
  'extensions.systemAddon.update.enabled': false,
  'geo.provider.network.url': '',
  'identity.fxaccounts.enabled': false,
  'media.gmp-gmpopenh264.enabled': false,
  'media.gmp-manager.url': '',
  'media.gmp-widevinecdm.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.predictor.enabled': false,
  'network.prefetch-next': false,
  'network.trr.mode': 5,
  'security.OCSP.enabled': 0,
  'security.remote_settings.crlite_filters.enabled': false,
  'security.remote_settings.intermediates.enabled': false,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.server': '',
  'toolkit.telemetry.unified': false,
};

// What a page's engine was started with: Firefox takes the colour scheme and scripting
// from its preferences, for every page, since WebDriver BiDi cannot set them per page.
const launched = new WeakMap();

// Starts the browser BRINDLOW_BROWSER names (or engine), every page of which shows
// colorScheme ('light' or 'dark') and runs scripts when javaScript.
export async function launch({ engine = BROWSER, colorScheme = 'light', javaScript = true } = {}) {
  const puppeteer = await loadPuppeteer();
  const profile = mkdtempSync(join(tmpdir(), 'brindlow-' + engine + '-'));
  let browser;
  try {
    browser = engine === 'firefox'
      ? await launchFirefox(puppeteer, profile, colorScheme, javaScript)
      : await launchChromium(puppeteer, profile);
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw new Error(engine + ' (' + (engine === 'firefox' ? FIREFOX : CHROMIUM) + ') did not start: ' + e.message);
  }
  launched.set(browser, { engine, colorScheme, javaScript });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try { await close(); } finally { rmSync(profile, { recursive: true, force: true }); }
  };
  return browser;
}

async function launchChromium(puppeteer, profile) {
  const args = [
    '--disable-gpu', '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage', '--user-data-dir=' + profile,
  ];
  // Chromium's sandbox refuses to start as root; anyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, userDataDir: profile, timeout: 30000 });
}

async function launchFirefox(puppeteer, profile, colorScheme, javaScript) {
  const downloads = join(profile, 'downloads');
  mkdirSync(downloads);
  const prefs = {
    ...FIREFOX_QUIET,
    // puppeteer-core lets file: pages read each other; a person's Firefox does not.
    'security.fileuri.strict_origin_policy': true,
    'layout.css.prefers-color-scheme.content-override': colorScheme === 'dark' ? 0 : 1,
    'javascript.enabled': javaScript,
    // A download goes, without a question, into the profile's folder (captureDownloads
    // gives each of its browser contexts a folder of its own).
    'browser.download.dir': downloads,
    'browser.download.folderList': 2,
    'browser.download.useDownloadDir': true,
    'browser.download.always_ask_before_handling_new_types': false,
    'browser.download.start_downloads_in_tmp_dir': false,
    'browser.download.alwaysOpenPanel': false,
    'browser.download.manager.addToRecentDocs': false,
  };
  // Under load a fresh profile can take a while to start.
  return puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX, headless: true, userDataDir: profile,
    extraPrefsFirefox: prefs, timeout: 60000 });
}

export function fixture(name) {
  return JSON.parse(readFileSync(join(FIXTURES, name), 'utf8'));
}

// A folder of the artefacts for this browser's run alone: the same test file runs in
// both browsers at once, and one must not rewrite a page while the other reads it.
export function artifactsFolder(name) {
  const dir = join(ARTIFACTS, name, BROWSER);
  mkdirSync(dir, { recursive: true });
  return dir;
}

// Writes the page for data (a value or a JSON text) into the artefacts folder.
export function writePage(name, data, options = {}) {
  const file = join(artifactsFolder('pages'), name + '.html');
  writeFileSync(file, buildPage(data, options));
  return file;
}

const allowedUrl = (pageUrl, url) => url === pageUrl || url.startsWith('data:') || url.startsWith('blob:');

// Opens a page file. Returns { page, log } where log holds badRequests (seen by the
// driver), badLoads (seen from inside the page), consoleErrors, pageErrors and
// cspViolations. colorScheme and javaScript are the browser's own unless given; Firefox
// cannot change them for one page.
export async function openPage(browser, file, { width = 1280, height = 900, timeZone = 'UTC', javaScript, colorScheme,
  beforeLoad = null, waitReady = true, context = null } = {}) {
  const own = launched.get(browser);
  javaScript ??= own.javaScript;
  colorScheme ??= own.colorScheme;
  if (own.engine === 'firefox' && (javaScript !== own.javaScript || colorScheme !== own.colorScheme)) {
    throw new Error('firefox takes the colour scheme and scripting from its launch: launch({ colorScheme, javaScript }) a browser for this page');
  }
  const page = await (context || browser).newPage();
  const log = { badRequests: [], badLoads: [], consoleErrors: [], pageErrors: [], cspViolations: [] };
  const pageUrl = pathToFileURL(file).href;
  await page.setViewport({ width, height });
  await page.emulateTimezone(timeZone);
  if (own.engine === 'chromium') {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colorScheme }]);
    if (!javaScript) await page.setJavaScriptEnabled(false);
  }
  // Firefox's driver sees the requests of http(s) and data: URLs only, never those of
  // file: URLs, which a page opened from disk asks for first: badLoads below sees those.
  await page.setRequestInterception(true);
  page.on('request', (req) => {
    const url = req.url();
    if (allowedUrl(pageUrl, url)) {
      req.continue();
    } else {
      log.badRequests.push(url);
      req.abort('blockedbyclient');
    }
  });
  page.on('console', (msg) => {
    if (msg.type() === 'error') log.consoleErrors.push(msg.text());
  });
  page.on('pageerror', (err) => log.pageErrors.push(String(err && err.message ? err.message : err)));
  await page.exposeFunction('__brindlowCsp', (v) => log.cspViolations.push(v));
  await page.exposeFunction('__brindlowLoad', (url) => { if (!allowedUrl(pageUrl, url)) log.badLoads.push(url); });
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation', (e) => {
      window.__brindlowCsp(e.violatedDirective + ' ' + e.blockedURI + ' ' + (e.sample || ''));
    });
    // Every element that loaded, or failed to load, something by its URL.
    const loaded = (e) => {
      const t = e.target;
      if (!t || t === window || t === document) return;
      const url = t.currentSrc || t.src || (t.href && (t.href.baseVal || t.href)) || t.data;
      if (typeof url === 'string' && url) window.__brindlowLoad(url);
    };
    document.addEventListener('load', loaded, true);
    document.addEventListener('error', loaded, true);
  });
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(pageUrl, { waitUntil: 'load' });
  const dark = await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches);
  if (dark !== (colorScheme === 'dark')) throw new Error('the page does not show the ' + colorScheme + ' colour scheme');
  if (javaScript && waitReady) {
    await page.waitForFunction(() => document.documentElement.dataset.ready === 'true' ||
      !document.getElementById('notice-loading').hidden, { timeout: 10000 });
  }
  return { page, log };
}

// What a page must never do, whatever was done with it: fails with a list of findings.
export function problemsOf(log) {
  const problems = [];
  for (const u of log.badRequests) problems.push('request: ' + u);
  for (const u of log.badLoads) problems.push('load: ' + u);
  for (const t of log.consoleErrors) problems.push('console error: ' + t);
  for (const t of log.pageErrors) problems.push('page error: ' + t);
  for (const t of log.cspViolations) problems.push('CSP violation: ' + t);
  return problems;
}

// Waits until check() holds of what node has seen (a log, a list of downloads): a
// finding from the page comes back to node in a message of its own, after the step that
// caused it.
export async function until(check, what, timeout = 10000) {
  const end = Date.now() + timeout;
  while (!check()) {
    if (Date.now() > end) throw new Error('not within ' + timeout + ' ms: ' + what);
    await new Promise((r) => setTimeout(r, 10));
  }
}

// The containers that hold texts from the data.
export const DATA_CONTAINERS = ['#facts', '#tiles', '#chart', '#reasons', '#domains', '#chart-note', '#first-list', '#first-more', '#chips',
  '#list-status', '#grid-head', '#rows', '#detail-h', '#detail-body', '#budget-rule', '#leftout-list', '#picked', '#rows-left-out'];

// Elements that would load, run or style something, found inside the data containers, and
// any element anywhere with an event-handler attribute or a javascript: URL.
export async function injectedElements(page) {
  return page.evaluate((containers) => {
    const found = [];
    for (const sel of containers) {
      const root = document.querySelector(sel);
      if (!root) continue;
      for (const e of root.querySelectorAll('img, iframe, frame, script, style, link, meta, base, object, embed, form, video, audio, a[href], [src], [srcdoc], image, use, foreignObject')) {
        found.push(sel + ' > ' + e.tagName.toLowerCase());
      }
    }
    for (const e of document.querySelectorAll('*')) {
      for (const a of e.attributes) {
        if (/^on/i.test(a.name) || /^\s*javascript:/i.test(a.value)) found.push(e.tagName.toLowerCase() + '[' + a.name + ']');
      }
    }
    return found;
  }, DATA_CONTAINERS);
}

// Every row of the virtual list, scrolling through it: [{ i, cells }] for messages and
// { group } for week headers, in the order shown.
export async function allRows(page) {
  return page.evaluate(async () => {
    const vp = document.getElementById('viewport');
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const seen = new Map();
    vp.scrollTop = 0;
    await frame();
    for (;;) {
      for (const row of document.querySelectorAll('#rows > .row, #rows > .group')) {
        const top = row.getBoundingClientRect().top - vp.getBoundingClientRect().top + vp.scrollTop;
        const key = Math.round(top);
        if (seen.has(key)) continue;
        if (row.classList.contains('group')) {
          seen.set(key, { group: row.textContent });
        } else {
          const cells = {};
          for (const c of row.querySelectorAll('.cell')) cells[c.className.match(/c-(\w+)/)[1]] = c.textContent;
          seen.set(key, { i: +row.dataset.i, cells });
        }
      }
      if (vp.scrollTop + vp.clientHeight >= vp.scrollHeight - 1) break;
      vp.scrollTop += Math.max(1, vp.clientHeight - 40);
      await frame();
    }
    vp.scrollTop = 0;
    return [...seen.entries()].sort((a, b) => a[0] - b[0]).map((e) => e[1]);
  });
}

export async function nextFrame(page) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
}

export async function setSearch(page, text) {
  await page.$eval('#search', (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, text);
  await nextFrame(page);
}

// Sets the date range's inputs ("YYYY-MM-DD" or "" for none), as a date picker does.
export async function setDates(page, from, to) {
  await page.evaluate((from, to) => {
    for (const [id, v] of [['date-from', from], ['date-to', to]]) {
      const e = document.getElementById(id);
      if (e.value === v) continue;
      e.value = v;
      e.dispatchEvent(new Event('input', { bubbles: true }));
      e.dispatchEvent(new Event('change', { bubbles: true }));
    }
  }, from, to);
  await nextFrame(page);
}

export async function clickChip(page, id) {
  await page.click('#chips button[data-chip="' + id + '"]');
  await nextFrame(page);
}

export async function sortBy(page, col) {
  await page.click('#grid-head button[data-col="' + col + '"]');
  await nextFrame(page);
}

// What the open message view shows.
async function readView(page) {
  return page.evaluate(() => {
    const q = (s) => document.querySelector('#detail-body ' + s);
    const facts = {};
    for (const dt of document.querySelectorAll('#detail-body dl.d-facts dt')) facts[dt.textContent] = dt.nextElementSibling.textContent;
    return {
      open: document.getElementById('detail').open,
      title: document.getElementById('detail-h').textContent,
      why: q('.why') && q('.why').textContent,
      facts,
      headers: q('pre.headers') && q('pre.headers').textContent,
      preview: q('pre.preview') && q('pre.preview').textContent,
      hasSave: Boolean(q('#save-eml')),
      command: q('textarea.cmd-text') && q('textarea.cmd-text').value,
      text: document.getElementById('detail-body').textContent,
    };
  });
}

// The list is virtual: a scroll or a resize makes its rows anew, so an element handle
// taken before the list moves may be gone by the time it is clicked. A row is therefore
// clicked by place: scroll it to the middle of the list (and the list into the window),
// let the list draw, check that the row under that point is message i's, then press the
// mouse there. The rows drawn for a given scroll position always sit at the same places,
// so a redraw between the check and the press cannot move the target.
async function rowPoint(page, i, part = null) {
  return page.evaluate(async (i, part) => {
    const vp = document.getElementById('viewport');
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const sel = '#rows > .row[data-i="' + i + '"]';
    if (!document.querySelector(sel)) {
      vp.scrollTop = 0;
      await frame();
      while (!document.querySelector(sel)) {
        if (vp.scrollTop + vp.clientHeight >= vp.scrollHeight - 1) return { error: 'no row for message ' + i };
        vp.scrollTop += vp.clientHeight - 40;
        await frame();
      }
    }
    const middle = (b) => b.top + b.height / 2;
    vp.scrollTop += middle(document.querySelector(sel).getBoundingClientRect()) - middle(vp.getBoundingClientRect());
    await frame();
    const row = document.querySelector(sel);
    if (!row) return { error: 'message ' + i + ' left the list while it scrolled' };
    row.scrollIntoView({ block: 'nearest', inline: 'nearest' });  // the window only: the row is inside the list's view
    await frame();
    const b = document.querySelector(part ? sel + ' ' + part : sel).getBoundingClientRect();
    // A row is pressed left of its middle, clear of the box at its start; a part at its middle.
    const x = part ? (b.left + b.right) / 2 : Math.min(b.left + 60, (b.left + b.right) / 2);
    const y = middle(b);
    const hit = document.elementFromPoint(x, y);
    const under = hit && hit.closest('.row');
    if (!under || under.dataset.i !== String(i) || (part && !hit.closest(part))) {
      return { error: 'the row of message ' + i + ' is covered at (' + x + ', ' + y + ') by ' + (hit ? hit.tagName : 'nothing') };
    }
    return { x, y };
  }, i, part);
}

// Ticks (or unticks) message i's box with a click, as a person would (rowPoint).
export async function clickBox(page, i) {
  const at = await rowPoint(page, i, '.pick-box');
  if (at.error) throw new Error(at.error);
  await page.mouse.click(at.x, at.y);
  await nextFrame(page);
}

// Opens message i's view by clicking its row, waits until the view is open and returns
// what it shows.
export async function openMessage(page, i) {
  if (await page.$eval('#detail', (d) => d.open)) throw new Error('a message view is open already: close it first');
  const at = await rowPoint(page, i);
  if (at.error) throw new Error(at.error);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => document.getElementById('detail').open, { timeout: 10000 });
  return readView(page);
}

// Opens every listed message's view in turn, in the list's order, calling check(i, view)
// with the view open; closes it after. Each is opened as a person would (openMessage:
// the row brought to the middle of the list and pressed where it is seen) and waited
// for, so no row is passed over however the list draws while it scrolls.
export async function visitMessages(page, check) {
  const done = new Set();
  for (const r of await allRows(page)) {
    if (r.i === undefined || done.has(r.i)) continue;
    done.add(r.i);
    await check(r.i, await openMessage(page, r.i));
    await closeMessage(page);
  }
  return done;
}

export async function closeMessage(page) {
  await page.click('#detail-close');
  await page.waitForFunction(() => !document.getElementById('detail').open, { timeout: 10000 });
}

// Downloads go to a fresh folder. Chromium lets a page download one file and then asks
// the person before it lets the same site download more (and, headless, nobody answers),
// so each download is made in a browser context of its own: context() gives a fresh one
// whose downloads are captured; next() waits for the next completed download and gives
// { name, bytes } (or { name, canceled }).
export async function captureDownloads(browser) {
  const dir = mkdtempSync(join(tmpdir(), 'brindlow-download-'));
  const waiting = [];
  const done = [];
  const contexts = [];
  const settle = (result) => { if (waiting.length) waiting.shift()(result); else done.push(result); };
  const engine = launched.get(browser).engine === 'firefox' ? firefoxDownloads(browser, dir, settle)
    : await chromiumDownloads(browser, dir, settle);
  return {
    dir,
    async context() {
      const context = await engine.context();
      contexts.push(context);
      return context;
    },
    next(timeout = 10000) {
      if (done.length) return Promise.resolve(done.shift());
      return new Promise((res, rej) => {
        const t = setTimeout(() => rej(new Error('no download within ' + timeout + ' ms')), timeout);
        waiting.push((r) => { clearTimeout(t); res(r); });
      });
    },
    async close() {
      for (const c of contexts) await c.close().catch(() => {});
      await engine.close();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Chromium: each context's downloads saved under their GUIDs, named and finished as the
// CDP events say.
async function chromiumDownloads(browser, dir, settle) {
  const session = await browser.target().createCDPSession();
  const names = new Map();
  session.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  session.on('Browser.downloadProgress', (e) => {
    if (e.state !== 'completed' && e.state !== 'canceled') return;
    settle(e.state === 'completed'
      ? { name: names.get(e.guid), bytes: readFileSync(join(dir, e.guid)) }
      : { name: names.get(e.guid), canceled: true });
  });
  return {
    async context() {
      const context = await browser.createBrowserContext();
      await session.send('Browser.setDownloadBehavior', {
        behavior: 'allowAndName', browserContextId: context.id, downloadPath: dir, eventsEnabled: true,
      });
      return context;
    },
    close: () => session.detach().catch(() => {}),
  };
}

// Firefox: each context saves into a folder of its own (WebDriver BiDi's download
// behaviour), so that a file keeps the very name the page gave it (in a folder that
// already holds that name Firefox adds "(1)"); a download is finished when BiDi's
// downloadEnd says so, and its file is the one that event names. puppeteer-core
// subscribes to every browsingContext event, these included.
function firefoxDownloads(browser, dir, settle) {
  const connection = browser.connection;
  const onEnd = (e) => {
    settle(e.status === 'complete'
      ? { name: basename(e.filepath), bytes: readFileSync(e.filepath) }
      : { name: null, canceled: true });
  };
  connection.on('browsingContext.downloadEnd', onEnd);
  return {
    context: () => browser.createBrowserContext({
      downloadBehavior: { policy: 'allow', downloadPath: mkdtempSync(join(dir, 'context-')) },
    }),
    close: async () => { connection.off('browsingContext.downloadEnd', onEnd); },
  };
}
