// The report page's behaviour: reads the one JSON block (DATA.md), draws the summary,
// the ranked "check these first" list, the message list (a virtual list: only the rows in
// view exist) with its selection (saved as one mbox, or one export command), and one
// message's view with Save as .eml, every date in one clock (local or UTC). Inlined into
// the page by the generator and pinned by its hash in the page's CSP.
//
// Every text in the data came from mail that a stranger wrote. It is put into the page
// with textContent, value and setAttribute on fixed attribute names only: nothing from
// the data is ever parsed as HTML, markup or script, and no URL is ever made from it.
(function () {
  'use strict';

  const doc = document;
  const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];
  const SVG_NS = 'http://www.w3.org/2000/svg';
  const FIRST_LIST_SHOWN = 20;
  const LEFT_OUT_SHOWN = 200;
  const OVERSCAN = 8;
  const STAMP_FORM = /^[0-9]{6}-[0-9]{8,}$/;
  const DEFAULT_FOLDER = '%USERPROFILE%\\Downloads';
  const CMD_LINE_MOST = 8191;  // the longest line the Windows command prompt takes
  const MISSING_SHOWN = 200;

  function byId(id) { return doc.getElementById(id); }

  function el(tag, className, text) {
    const node = doc.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = String(text);
    return node;
  }

  // attrs: fixed SVG attribute names, numeric or fixed values.
  function svgEl(tag, attrs, text) {
    const node = doc.createElementNS(SVG_NS, tag);
    if (attrs) for (const name of Object.keys(attrs)) node.setAttribute(name, String(attrs[name]));
    if (text !== undefined) node.textContent = String(text);
    return node;
  }

  function showNotice(text) {
    const notice = byId('notice-loading');
    notice.textContent = text;
    notice.hidden = false;
    const app = byId('app');
    if (app) app.hidden = true;
  }

  function featuresMissing() {
    const missing = [];
    const need = {
      'JSON': typeof JSON === 'object' && typeof JSON.parse === 'function',
      'Intl': typeof Intl === 'object' && typeof Intl.DateTimeFormat === 'function',
      'Blob': typeof Blob === 'function',
      'object URLs': typeof URL === 'function' && typeof URL.createObjectURL === 'function',
      'base64': typeof atob === 'function',
      'typed arrays': typeof Int32Array === 'function' && typeof Int32Array.prototype.sort === 'function',
      'Map and Set': typeof Map === 'function' && typeof Set === 'function',
      'replaceChildren': typeof Element === 'function' && typeof Element.prototype.replaceChildren === 'function',
      'dialog': typeof HTMLDialogElement === 'function' && typeof HTMLDialogElement.prototype.showModal === 'function',
      'String.includes': typeof String.prototype.includes === 'function',
      'animation frames': typeof requestAnimationFrame === 'function',
      'CSS variables': typeof CSS === 'object' && typeof CSS.supports === 'function' && CSS.supports('--a', '0'),
    };
    for (const name of Object.keys(need)) if (!need[name]) missing.push(name);
    return missing;
  }

  // ---- words and numbers -------------------------------------------------------------

  const numberFormat = new Intl.NumberFormat();
  function num(n) { return numberFormat.format(n); }
  function plural(n, one, many) { return num(n) + ' ' + (n === 1 ? one : many); }

  function bytesText(n) {
    if (n < 1024) return plural(n, 'byte', 'bytes');
    if (n < 1024 * 1024) return (n / 1024).toFixed(n < 10 * 1024 ? 1 : 0) + ' KB';
    return (n / (1024 * 1024)).toFixed(n < 10 * 1024 * 1024 ? 1 : 0) + ' MB';
  }

  function pad2(n) { return (n < 10 ? '0' : '') + n; }

  // "YYYY-MM-DD HH:MM:SS" in local time or UTC.
  function timeText(seconds, utc) {
    if (seconds === null || seconds === undefined) return '';
    const d = new Date(seconds * 1000);
    if (utc) {
      return d.getUTCFullYear() + '-' + pad2(d.getUTCMonth() + 1) + '-' + pad2(d.getUTCDate()) + ' ' +
        pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes()) + ':' + pad2(d.getUTCSeconds());
    }
    return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate()) + ' ' +
      pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
  }

  function offsetText(seconds) {
    const minutes = -new Date(seconds * 1000).getTimezoneOffset();
    const sign = minutes < 0 ? '-' : '+';
    const abs = Math.abs(minutes);
    return 'UTC' + sign + pad2(Math.floor(abs / 60)) + ':' + pad2(abs % 60);
  }

  const localZone = (function () {
    try {
      const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
      if (typeof zone === 'string' && zone) return zone;
    } catch (e) { /* an engine without zone names: say "local time" */ }
    return 'local time';
  })();

  // ---- the list's clock ----------------------------------------------------------------
  // Every date the page shows (rows, week groups, the chart's bars, the date range) is in
  // one clock: local time, or UTC when the reader asks (S.utc). The week folders' own
  // weeks are UTC weeks, and are called so wherever they are named.

  const DAY = 86400;

  function isoDate(y, mo, d) {
    return String(y).padStart(4, '0') + '-' + pad2(mo) + '-' + pad2(d);
  }

  // The calendar date of a second in the list's clock: [year, month, day].
  function clockDate(seconds) {
    const d = new Date(seconds * 1000);
    return S.utc ? [d.getUTCFullYear(), d.getUTCMonth() + 1, d.getUTCDate()] : [d.getFullYear(), d.getMonth() + 1, d.getDate()];
  }

  // The second at which a calendar date begins in the list's clock (local midnight moves
  // with summer time, so a local day need not last 86,400 seconds).
  function dateStart(y, mo, d) {
    return (S.utc ? Date.UTC(y, mo - 1, d) : new Date(y, mo - 1, d).getTime()) / 1000;
  }

  // "YYYY-MM-DD" plus n calendar days, whatever the clock.
  function addDays(date, n) {
    const [y, mo, d] = date.split('-').map(Number);
    const t = new Date(Date.UTC(y, mo - 1, d + n));
    return isoDate(t.getUTCFullYear(), t.getUTCMonth() + 1, t.getUTCDate());
  }

  function startOfDate(date) {
    const [y, mo, d] = date.split('-').map(Number);
    return dateStart(y, mo, d);
  }

  function dayOf(seconds) {
    const [y, mo, d] = clockDate(seconds);
    return isoDate(y, mo, d);
  }

  // The week of a second in the list's clock, cut the way the plug-in cuts its week
  // folders (from 1 January: day 0 alone, then days 7n - 6 to 7n, the last cut at
  // 31 December), so that in UTC a week is exactly a week folder.
  function weekOf(seconds) {
    const [y, mo, d] = clockDate(seconds);
    const yday = Math.round((Date.UTC(y, mo - 1, d) - Date.UTC(y, 0, 1)) / 86400000);
    const n = Math.floor((yday + 6) / 7);
    const yearDays = Math.round((Date.UTC(y + 1, 0, 1) - Date.UTC(y, 0, 1)) / 86400000);
    const jan1 = isoDate(y, 1, 1);
    return {
      key: String(y).padStart(4, '0') + pad2(n),
      first: addDays(jan1, n === 0 ? 0 : 7 * n - 6),
      last: addDays(jan1, Math.min(7 * n, yearDays - 1)),
    };
  }

  function clockName() { return S.utc ? 'UTC' : localZone; }

  // "2026-04-09" -> "9 Apr 2026"; anything else is shown as it is.
  function dateText(date, withYear) {
    const m = /^([0-9]{4})-([0-9]{2})-([0-9]{2})$/.exec(date);
    if (!m || +m[2] < 1 || +m[2] > 12) return String(date);
    return (+m[3]) + ' ' + MONTHS[+m[2] - 1] + (withYear ? ' ' + m[1] : '');
  }

  const LIST_WORDS = { 'blist': 'Blacklist', 'wlist': 'Whitelist', 'a-wlist': 'A-wlist' };

  // The reason in a few words, for the list's column.
  function reasonShort(r) {
    const parts = [];
    switch (r.list) {
      case 'blist': case 'wlist': case 'a-wlist':
        parts.push(LIST_WORDS[r.list] + (r.by === 'from' ? ': From' : r.by === 'address' ? ': address ' + r.address : ''));
        break;
      case 'named': parts.push('List ' + r.name + (r.address ? ' (' + r.address + ')' : '')); break;
      case 'words': parts.push('Matched "' + r.name + '"'); break;
      case 'time-out': parts.push('Time-out ' + r.name); break;
      case 'unclear': parts.push('Not known' + (r.text.trim() ? ': ' + r.text.trim() : '')); break;
      default: break;
    }
    if (r.body) parts.push('body');
    if (r.match !== null && r.match !== undefined) parts.push('text "' + r.match + '"');
    if (parts.length === 0) parts.push('none recorded');
    return parts.join(' + ');
  }

  // The reason in sentences, for a message's own view.
  function reasonWords(r) {
    const s = [];
    const on = r.by === 'from' ? 'its From address is on it' :
      r.by === 'address' ? 'the sending server\'s address ' + r.address + ' is on it' : 'it matched';
    switch (r.list) {
      case 'blist': s.push('It was caught by the blacklist: ' + on + '.'); break;
      case 'wlist': s.push('It was let through by the whitelist: ' + on + '.'); break;
      case 'a-wlist': s.push('It matched the a-wlist: ' + on + '.'); break;
      case 'named':
        s.push('It matched the list \u201C' + r.name + '\u201D' + (r.address ? ' by the sending server\'s address ' + r.address : '') + '.');
        break;
      case 'words': s.push('It matched \u201C' + r.name + '\u201D: a list text or a match text of Korvane\'s (the result\'s words do not say which).'); break;
      case 'time-out': s.push('Korvane\'s check timed out (' + r.name + ').'); break;
      case 'unclear': s.push(r.text.trim() ? 'Its result text is not in a form the plug-in writes, so its reason is not known.' : 'Its log line could not be read, so its reason is not known.'); break;
      default: break;
    }
    if (r.body) s.push('Something in its body matched.');
    if (r.match !== null && r.match !== undefined) s.push('The text that matched: \u201C' + r.match + '\u201D.');
    if (s.length === 0) s.push('Its log line records no reason.');
    return s.join(' ');
  }

  const KEY_WORDS = {
    'blist-from': 'Blacklist, by From', 'blist-address': 'Blacklist, by address',
    'wlist-from': 'Whitelist, by From', 'wlist-address': 'Whitelist, by address',
    'a-wlist-from': 'A-wlist, by From', 'a-wlist-address': 'A-wlist, by address',
    'time-out': 'Time-out', 'body': 'Body match', 'match': 'Match text',
    'none': 'No reason recorded', 'unclear': 'Reason not known',
  };

  function reasonKeyText(entry) {
    if (entry.key === 'named') return 'List: ' + entry.name;
    if (entry.key === 'words') return 'Matched: ' + entry.name;
    return KEY_WORDS[entry.key] || String(entry.key);
  }

  function fromText(m) {
    if (m.fromName && m.fromAddress) return m.fromName + ' <' + m.fromAddress + '>';
    return m.fromName || m.fromAddress;
  }

  function copyText(m) {
    const shared = m.sharedStamp ? ' (shared)' : '';
    if (m.copy !== null) return 'yes' + shared;
    return m.hasCopy ? 'left out' + shared : 'no';
  }

  const KIND_WORDS = { spam: 'spam', whitelisted: 'whitelisted', other: 'not spam' };

  // ---- the page's state --------------------------------------------------------------

  const S = {
    data: null,
    msgs: [],
    wordText: null,    // what the search looks through (searchText), lowercased once
    timeText: null,    // the same of the times as shown, made anew with the clock
    textMatch: null,   // per message 1 when it passes the search box's words (null: no words)
    orders: new Map(), // column -> Int32Array of message indices, ascending
    sortCol: 'time',
    sortDir: -1,       // newest first
    include: [],
    exclude: [],
    chips: { spam: false, notspam: false, white: false, copy: false },
    only: null,        // { label, set } from a "check these first" list
    firstAll: false,   // "check these first" shows every entry, not the first few
    utc: false,
    range: { from: null, to: null },  // the date range, seconds in the list's clock
    times: [],         // per message: its time text in the current zone
    dates: [],         // per message: its date "YYYY-MM-DD" in the current zone, null without a time
    weeks: [],         // per message: its week in the current zone (weekOf), null without a time
    groupOf: null,     // per message (Int32Array): its week group of the list, an index in groupWeeks
    groupWeeks: [],    // per week group: its week (weekOf), null for a week folder's messages without a time
    folders: [],       // the week folders' names, each once
    folderOf: null,    // per message (Int32Array): its week folder, an index in folders
    items: [],         // the list's rows (Int32Array): a message index, or -(group number + 1)
    groups: [],
    cursor: -1,        // the message whose row is the list's one Tab stop (-1: the first row in view)
    backTo: -1,        // the message whose row opened the view: closed, the view gives it the focus
    rowHeight: 30,
    renderQueued: false,
    selected: new Set(), // message indices picked by their rows' boxes
    folder: DEFAULT_FOLDER, // where the export commands write, as typed (checked: folderProblem)
    viewCommand: null,   // { box, stamp } of the open view's export command
    many: null,          // the selection's command: { line, file } (manyCommand)
  };

  // ---- at a glance ---------------------------------------------------------------------

  function renderFacts() {
    const d = S.data;
    const facts = byId('facts');
    facts.replaceChildren();
    const add = (term, text) => {
      facts.append(el('dt', null, term), el('dd', null, text));
    };
    add('Written', timeText(d.generated, S.utc) + ' (' + clockName() + ')');
    add('Folder', d.tree);
    add('Filters', d.filters.length ? d.filters.join(' ') : 'none: every message');
    if (d.weeks.length) {
      const first = d.weeks[0];
      const last = d.weeks[d.weeks.length - 1];
      add('Weeks', d.weeks.length === 1
        ? 'week folder ' + first.name + ' (UTC: ' + dateText(first.first, false) + ' to ' + dateText(first.last, true) + ')'
        : 'week folders ' + first.name + ' to ' + last.name + ' (UTC: ' + plural(d.weeks.length, 'week', 'weeks') + ', ' +
          dateText(first.first, true) + ' to ' + dateText(last.last, true) + ')');
    } else {
      add('Weeks', 'none');
    }
    add('Made by', d.tool);
  }

  function renderTiles() {
    const c = S.data.counts;
    const tiles = byId('tiles');
    const tile = (cls, label, value, note) => {
      const t = el('div', 'tile ' + cls);
      t.append(el('span', 'tile-num', num(value)), el('span', 'tile-label', label));
      if (note) t.append(el('span', 'tile-note', note));
      tiles.append(t);
    };
    tile('t-all', 'messages', c.messages);
    tile('t-spam', 'spam', c.spam);
    tile('t-white', 'whitelisted', c.whitelisted);
    tile('t-other', 'other', c.other);
    tile('t-copies', 'copies kept', c.copies, c.copies === 0 ? '' : c.embedded === c.copies ? 'all in this page' : num(c.embedded) + ' in this page');
    if (c.unreadable) tile('t-bad', 'unreadable lines', c.unreadable);
  }

  // A round upper end for the chart's axis: 1, 2 or 5 times a power of ten.
  function axisTop(max) {
    if (max <= 0) return 1;
    const p = Math.pow(10, Math.floor(Math.log10(max)));
    for (const f of [1, 2, 5, 10]) if (f * p >= max) return f * p;
    return 10 * p;
  }

  const KINDS = [['spam', 'Spam'], ['whitelisted', 'Whitelisted'], ['other', 'Other']];

  // The seconds the week folders cover: from the first day of the first to the end of
  // the last (UTC days); null without a week.
  function coveredSpan() {
    const w = S.data.weeks;
    if (!w.length) return null;
    const from = Date.parse(w[0].first + 'T00:00:00Z') / 1000, to = Date.parse(w[w.length - 1].last + 'T00:00:00Z') / 1000 + DAY;
    return Number.isFinite(from) && Number.isFinite(to) ? { from, to } : null;
  }

  // The chart's bars in the list's clock, made from each message's time: one per day when
  // the report covers one week folder, else one per week (weeks cut as the plug-in cuts
  // them), from the first the week folders reach to the last (without a week folder,
  // the messages' times), empty ones included. A bar the report covers only in part, or
  // a week shorter than seven days, is partial: a small count there is no drop. A message
  // without a time, or (in a damaged tree) with one outside its week folders, is in no bar.
  function chartBars() {
    const byDay = S.data.weeks.length === 1;
    const span = coveredSpan();
    let from = span ? span.from : Infinity, to = span ? span.to : -Infinity;
    for (const m of span ? [] : S.msgs) {
      if (m.time === null) continue;
      from = Math.min(from, m.time);
      to = Math.max(to, m.time + 1);
    }
    const bars = [];
    const at = new Map();
    if (from >= to) return { byDay, bars, untimed: S.msgs.length };
    // Bars from the one that holds `from`, each starting where the one before ended.
    let first = byDay ? dayOf(from) : weekOf(from).first;
    for (let guard = 0; guard < 5000; guard++) {
      const last = byDay ? first : weekOf(startOfDate(first) + 3600).last;
      const start = startOfDate(first), end = startOfDate(addDays(last, 1));
      if (start >= to) break;
      const days = Math.round((Date.parse(last + 'T00:00:00Z') - Date.parse(first + 'T00:00:00Z')) / 86400000) + 1;
      const covered = span ? Math.max(0, Math.min(end, span.to) - Math.max(start, span.from)) : 0;
      bars.push({ first, last, spam: 0, whitelisted: 0, other: 0, partial: covered < end - start || (!byDay && days < 7) });
      at.set(byDay ? first : weekOf(start + 3600).key, bars.length - 1);
      first = addDays(last, 1);
    }
    let untimed = 0;
    for (let i = 0; i < S.msgs.length; i++) {
      const m = S.msgs[i];
      if (m.time === null) { untimed++; continue; }
      const k = at.get(byDay ? S.dates[i] : S.weeks[i].key);
      if (k === undefined) untimed++;  // outside the week folders, or past the guard
      else bars[k][m.kind]++;
    }
    return { byDay, bars, untimed };
  }

  // "25 Dec to 31 Dec 2026", or "1 Jan 2027" for a span of one day.
  function spanText(first, last) {
    return first === last ? dateText(first, true) : dateText(first, false) + ' to ' + dateText(last, true);
  }

  function barName(b) { return spanText(b.first, b.last); }

  function renderChart() {
    const { byDay, bars, untimed } = chartBars();
    byId('chart-caption').textContent = (byDay ? 'Messages per day' : 'Messages per week') + ' (' + clockName() + ')';
    const W = 640, H = 240, left = 44, right = 8, top = 14, bottom = 40;
    const plotW = W - left - right, plotH = H - top - bottom;
    let max = 0;
    for (const b of bars) max = Math.max(max, b.spam + b.whitelisted + b.other);
    const yTop = axisTop(max);
    const svg = svgEl('svg', { viewBox: '0 0 ' + W + ' ' + H, 'class': 'bar-chart', role: 'img' });
    svg.append(svgEl('title', null, byId('chart-caption').textContent));
    for (const f of (yTop % 2 === 0 ? [0, 0.5, 1] : [0, 1])) {
      const y = top + plotH - f * plotH;
      svg.append(svgEl('line', { x1: left, x2: W - right, y1: y, y2: y, 'class': 'grid-line' }));
      svg.append(svgEl('text', { x: left - 6, y: y + 4, 'class': 'axis-label', 'text-anchor': 'end' }, num(f * yTop)));
    }
    const slot = bars.length ? plotW / bars.length : plotW;
    const barW = Math.max(1, Math.min(48, slot * 0.7));
    const labelEvery = Math.max(1, Math.ceil(bars.length / 10));
    bars.forEach((b, k) => {
      const x = left + k * slot + (slot - barW) / 2;
      let y = top + plotH;
      const g = svgEl('g', { 'class': 'bar' + (b.partial ? ' partial' : '') });
      g.append(svgEl('title', null, barName(b) + (b.partial ? ' (partial ' + (byDay ? 'day' : 'week') + ')' : '') + ': ' +
        num(b.spam) + ' spam, ' + num(b.whitelisted) + ' whitelisted, ' + num(b.other) + ' other'));
      for (const [kind] of KINDS) {
        const h = plotH * b[kind] / yTop;
        if (h <= 0) continue;
        y -= h;
        g.append(svgEl('rect', { x: x, y: y, width: barW, height: h, 'class': 'k-' + kind }));
      }
      const total = b.spam + b.whitelisted + b.other;
      if (bars.length <= 16 && total > 0) {
        g.append(svgEl('text', { x: x + barW / 2, y: y - 3, 'class': 'bar-label', 'text-anchor': 'middle' }, num(total)));
      }
      svg.append(g);
      const cx = left + k * slot + slot / 2;
      if (k % labelEvery === 0 || (b.partial && bars.length <= 16)) {
        svg.append(svgEl('text', { x: cx, y: H - bottom + 16, 'class': 'axis-label', 'text-anchor': 'middle' }, dateText(b.first, false)));
      }
      if (b.partial && (k % labelEvery === 0 || bars.length <= 16)) {
        svg.append(svgEl('text', { x: cx, y: H - bottom + 30, 'class': 'axis-label partial-label', 'text-anchor': 'middle' }, 'partial'));
      }
    });
    byId('chart').replaceChildren(svg);
    const notes = [];
    if (bars.some((b) => b.partial)) {
      notes.push('Paler bars are partial: the report covers only part of that ' + (byDay ? 'day' : 'week') +
        (byDay ? '' : ', or the week is cut at the end of the year') + '. ' +
        (byDay ? 'Days' : 'Weeks') + ' are named by their first date, in ' + clockName() + '.');
    }
    if (untimed) {
      notes.push(plural(untimed, 'message has', 'messages have') + ' no time, or one outside the week folders, and ' +
        (untimed === 1 ? 'is' : 'are') + ' in no bar.');
    }
    byId('chart-note').textContent = notes.join(' ');
    const legend = byId('legend');
    if (legend.childNodes.length) return;
    for (const [kind, label] of KINDS) {
      const li = el('li');
      const sw = svgEl('svg', { viewBox: '0 0 10 10', 'class': 'swatch', 'aria-hidden': 'true' });
      sw.append(svgEl('rect', { x: 0, y: 0, width: 10, height: 10, 'class': 'k-' + kind }));
      li.append(sw, doc.createTextNode(' ' + label));
      legend.append(li);
    }
  }

  // A table of label, count and a bar for each entry.
  function countTable(container, entries, labelOf, emptyText) {
    if (!entries.length) {
      container.append(el('p', 'hint', emptyText));
      return;
    }
    const max = entries.reduce((a, e) => Math.max(a, e.count), 1);
    const table = el('table', 'counts');
    const body = el('tbody');
    for (const e of entries) {
      const tr = el('tr');
      const bar = el('td', 'count-bar');
      const svg = svgEl('svg', { viewBox: '0 0 100 10', preserveAspectRatio: 'none', 'aria-hidden': 'true' });
      svg.append(svgEl('rect', { x: 0, y: 1, height: 8, width: Math.max(1, 100 * e.count / max), 'class': 'count-rect' }));
      bar.append(svg);
      tr.append(el('td', 'count-label', labelOf(e)), el('td', 'num', num(e.count)), bar);
      body.append(tr);
    }
    table.append(body);
    container.append(table);
  }

  function renderGlance() {
    renderTiles();
    renderChart();
    countTable(byId('reasons'), S.data.reasons, reasonKeyText, 'No messages.');
    countTable(byId('domains'), S.data.spamDomains, (e) => e.domain, 'No spam with a sender\'s address.');
  }

  // ---- check these first ---------------------------------------------------------------

  // One ranked list: spam whose sender is also seen in good mail first (the stronger
  // sign), then spam caught by one list alone; newest first within each (the data's
  // order). A message on both lists is ranked with the first and gives both reasons.
  function firstRanking() {
    const cf = S.data.checkFirst;
    const why = new Map();
    const order = [];
    const add = (i, text) => {
      if (!why.has(i)) { why.set(i, []); order.push(i); }
      why.get(i).push(text);
    };
    for (const e of cf.seenInGood) add(e.message, 'sender seen in good mail (' + plural(e.goodLines, 'line', 'lines') + ')');
    for (const i of cf.oneList) add(i, 'caught by one list alone' + (S.msgs[i] ? ': ' + S.msgs[i].reason.name : ''));
    return order.map((i) => ({ i, why: why.get(i) }));
  }

  function firstItem(entry) {
    const m = S.msgs[entry.i];
    const li = el('li');
    const b = el('button', 'first-item');
    b.type = 'button';
    b.dataset.i = String(entry.i);
    const why = el('span', 'fi-why');
    for (const w of entry.why) why.append(el('span', 'fi-tag', w));
    b.append(why,
      el('span', 'fi-subject', m.subject || '(no subject)'),
      el('span', 'fi-from', fromText(m) || '(no sender)'),
      el('span', 'fi-meta', timeText(m.time, S.utc) + ' \u00B7 ' + reasonShort(m.reason)));
    li.append(b);
    return li;
  }

  function showOnly(label, indices) {
    S.only = { label: label, set: new Set(indices) };
    renderChips();
    rebuild(true);
    byId('messages').scrollIntoView();
    focusMessage(S.items.find((item) => item >= 0));
  }

  function renderFirst() {
    const list = byId('first-list');
    const focused = focusedIn(list, 'i');
    const ranked = firstRanking();
    const shown = S.firstAll ? ranked : ranked.slice(0, FIRST_LIST_SHOWN);
    const frag = doc.createDocumentFragment();
    if (!ranked.length) frag.append(el('li', 'empty', 'None.'));
    for (const entry of shown) frag.append(firstItem(entry));
    list.replaceChildren(frag);
    if (focused !== null) {
      const again = list.querySelector('.first-item[data-i="' + focused + '"]');
      if (again) again.focus();
    }
    const more = byId('first-more');
    const nodes = [];
    if (ranked.length > FIRST_LIST_SHOWN) {
      const all = el('button', 'link-button', S.firstAll ? 'Show the first ' + num(FIRST_LIST_SHOWN) + ' only' : 'Show all ' + num(ranked.length));
      all.type = 'button';
      all.id = 'first-all';
      all.addEventListener('click', () => {
        S.firstAll = !S.firstAll;
        renderFirst();
        byId('first-all').focus();
      });
      nodes.push(el('span', null, (S.firstAll ? 'All ' + num(ranked.length) + '. ' : 'The first ' + num(FIRST_LIST_SHOWN) + ' of ' + num(ranked.length) + '. ')), all);
    }
    const cf = S.data.checkFirst;
    for (const [key, label, indices] of [
      ['seen', 'sender also seen in good mail', cf.seenInGood.map((e) => e.message)],
      ['one', 'caught by one list alone', cf.oneList]]) {
      if (!indices.length) continue;
      const b = el('button', 'link-button', 'Show the ' + (indices.length > 1 ? num(indices.length) + ' messages' : 'message') +
        ' with "' + label + '" in the list');
      b.type = 'button';
      b.dataset.only = key;
      b.addEventListener('click', () => showOnly(label, indices));
      nodes.push(b);
    }
    more.replaceChildren(...nodes);
  }

  function initFirst() {
    renderFirst();
    byId('first-list').addEventListener('click', (ev) => {
      const b = ev.target.closest('.first-item');
      if (b) openDetail(+b.dataset.i);
    });
  }

  // ---- the list ------------------------------------------------------------------------

  const COLUMNS = [
    { id: 'time', title: 'Time' },
    { id: 'markers', title: 'Markers' },
    { id: 'reason', title: 'Reason' },
    { id: 'from', title: 'From' },
    { id: 'subject', title: 'Subject' },
    { id: 'to', title: 'To' },
    { id: 'mailbox', title: 'Mailbox' },
    { id: 'copy', title: 'Copy' },
  ];

  // The mailbox of a message: the folders between its week folder and its log file
  // ("pop\alice" of "202615\pop\alice\spamlog.log"), as the data holds them (each
  // already safe text); "" for a log file in the week folder itself. A copy without a
  // line names its folder alone.
  function mailboxOf(m) {
    const where = m.noLogLine ? m.where + '\\' : m.where;
    const end = where.lastIndexOf('\\');
    const start = m.week && where.startsWith(m.week + '\\') ? m.week.length + 1 : 0;
    return end > start ? where.slice(start, end) : '';
  }

  // A search word that is one of the chips' words finds the messages of that kind, and
  // only those: "spam" is not found inside "not spam".
  const KIND_SEARCH = {
    'spam': (m) => m.kind === 'spam',
    'not spam': (m) => m.kind !== 'spam' && !m.noLogLine,
    'whitelisted': (m) => m.whitelisted,
  };

  // What the search box looks through, as two texts of all the messages, one message's
  // words after another's with a line feed after each: the words that do not change with
  // the clock (stamp, week folder, markers, reason, from, subject, to, mailbox), made
  // once, and the times as the list shows them, made anew with the clock. A word is
  // looked for once in each text (the engine's own search over one string), never once a
  // message; starts[i] is where message i's words begin.
  function searchText(parts) {
    const starts = new Int32Array(parts.length + 1);
    let at = 0;
    for (let i = 0; i < parts.length; i++) {
      starts[i] = at;
      at += parts[i].length + 1;
    }
    starts[parts.length] = at;
    return { text: parts.join('\n') + '\n', starts: starts };
  }

  // The fields that a row leaves out when they hold their usual value (DATA.md), put in.
  const MESSAGE_DEFAULTS = { whitelisted: false, status: 'ok', hasCopy: false, copy: null, detail: null };
  const REASON_DEFAULTS = { by: '', name: '', address: '', body: false, match: null, text: '' };

  function withDefaults(m) {
    for (const k in MESSAGE_DEFAULTS) if (m[k] === undefined) m[k] = MESSAGE_DEFAULTS[k];
    for (const k in REASON_DEFAULTS) if (m.reason[k] === undefined) m.reason[k] = REASON_DEFAULTS[k];
    m.detailLeftOut = m.hasCopy && m.detail === null;
  }

  function prepareMessages() {
    const msgs = S.msgs;
    for (const m of msgs) withDefaults(m);
    const parts = new Array(msgs.length);
    // Each message's week folder by number, for the list's week groups.
    const folderNo = new Map();
    S.folders = [];
    S.folderOf = new Int32Array(msgs.length);
    for (let i = 0; i < msgs.length; i++) {
      const m = msgs[i];
      let f = folderNo.get(m.week);
      if (f === undefined) { f = S.folders.length; folderNo.set(m.week, f); S.folders.push(m.week); }
      S.folderOf[i] = f;
      m._reason = m.noLogLine ? 'copy without a log line' : reasonShort(m.reason);
      m._from = fromText(m);
      m._mailbox = mailboxOf(m);
      parts[i] = (m.stamp + '\n' + m.week + '\n' + m.markers + '\n' + m._reason + '\n' + m._from + '\n' +
        m.subject + '\n' + m.to + '\n' + m._mailbox).toLowerCase();
    }
    S.wordText = searchText(parts);
  }

  // What follows from the clock: the time texts, which the search looks through (the
  // dates as the list shows them), each message's date and week (one week value for all
  // the messages of a date) and the date range's seconds.
  function clockChanged() {
    const n = S.msgs.length;
    const weekOfDate = new Map();
    S.times = new Array(n);
    S.dates = new Array(n);
    S.weeks = new Array(n);
    // The list's week groups by number: one for each week of the clock, and one for each
    // week folder of the messages without a time.
    const groupOfKey = new Map();
    S.groupOf = new Int32Array(n);
    S.groupWeeks = [];
    const groupOf = (key, week) => {
      let g = groupOfKey.get(key);
      if (g === undefined) { g = S.groupWeeks.length; groupOfKey.set(key, g); S.groupWeeks.push(week); }
      return g;
    };
    for (let i = 0; i < n; i++) {
      const t = S.msgs[i].time;
      const text = t === null ? '' : timeText(t, S.utc);
      S.times[i] = text;
      if (t === null) {
        S.dates[i] = null;
        S.weeks[i] = null;
        S.groupOf[i] = groupOf('-' + S.msgs[i].week, null);
        continue;
      }
      const date = text.slice(0, 10);
      let week = weekOfDate.get(date);
      if (!week) { week = weekOf(t); weekOfDate.set(date, week); }
      S.dates[i] = date;
      S.weeks[i] = week;
      S.groupOf[i] = groupOf(week.key, week);
    }
    S.timeText = searchText(S.times);  // digits and signs alone: nothing to lowercase
    S.textMatch = null;  // the times changed: the search is looked up again
    readRange();
  }

  // The date range's inputs as seconds in the list's clock: from the start of the first
  // day to the end of the last; null where an input is empty.
  function readRange() {
    const date = (id) => {
      const v = byId(id).value;
      return /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(v) ? v : null;
    };
    const from = date('date-from'), to = date('date-to');
    S.range = { from: from ? startOfDate(from) : null, to: to ? startOfDate(addDays(to, 1)) : null };
  }

  function sortKey(col, m) {
    switch (col) {
      case 'markers': return m.markers;
      case 'reason': return m._reason.toLowerCase();
      case 'from': return m._from.toLowerCase();
      case 'subject': return m.subject.toLowerCase();
      case 'to': return m.to.toLowerCase();
      case 'mailbox': return m._mailbox.toLowerCase();
      case 'copy': return m.copy !== null ? 2 : m.hasCopy ? 1 : 0;
      default: return m.time === null ? -Infinity : m.time;
    }
  }

  // The messages in ascending order of a column, ties in the data's order; made once.
  function orderOf(col) {
    let order = S.orders.get(col);
    if (order) return order;
    const n = S.msgs.length;
    const keys = new Array(n);
    for (let i = 0; i < n; i++) keys[i] = sortKey(col, S.msgs[i]);
    order = new Int32Array(n);
    for (let i = 0; i < n; i++) order[i] = i;
    order.sort((a, b) => (keys[a] < keys[b] ? -1 : keys[a] > keys[b] ? 1 : a - b));
    S.orders.set(col, order);
    return order;
  }

  // Words of the search box: word, -word (leaves out), "two words", -"two words".
  function parseSearch(text) {
    const include = [], exclude = [];
    for (const token of text.match(/-?"[^"]*"?|\S+/g) || []) {
      const leaveOut = token.length > 1 && token.charAt(0) === '-';
      let word = leaveOut ? token.slice(1) : token;
      if (word.charAt(0) === '"') word = word.slice(1, word.length > 1 && word.endsWith('"') ? -1 : undefined);
      word = word.toLowerCase();
      if (!word || token === '-') continue;  // a lone "-" while typing is no word yet
      (leaveOut ? exclude : include).push(word);
    }
    return { include: include, exclude: exclude };
  }

  // Calls found(i) for each message i whose words in t hold word, in ascending order,
  // once each. A hit that runs over the end of a message's words is none.
  function eachHolding(t, word, found) {
    const text = t.text, starts = t.starts;
    let i = 0;  // the message whose words hold place p: the hits come in ascending order
    let p = text.indexOf(word);
    while (p >= 0) {
      while (starts[i + 1] <= p) i++;
      if (p + word.length < starts[i + 1]) {
        found(i);
        p = text.indexOf(word, starts[i + 1]);
      } else {
        p = text.indexOf(word, p + 1);
      }
    }
  }

  // The messages whose words hold every word to look for and none of the words to leave
  // out (the chips' words, KIND_SEARCH, are kinds and not looked for in the text): 1 in
  // the array for each; null when there is no such word.
  function textMatches() {
    const include = S.include.filter((w) => !KIND_SEARCH[w]);
    const exclude = S.exclude.filter((w) => !KIND_SEARCH[w]);
    if (!include.length && !exclude.length) return null;
    const n = S.msgs.length;
    // held[i]: how many of the words to look for message i was found to hold so far.
    const held = new Uint32Array(n);
    include.forEach((w, j) => {
      const found = (i) => { if (held[i] === j) held[i] = j + 1; };
      eachHolding(S.wordText, w, found);
      eachHolding(S.timeText, w, found);
    });
    const want = include.length;
    const match = new Uint8Array(n);
    for (let i = 0; i < n; i++) match[i] = held[i] === want ? 1 : 0;
    for (const w of exclude) {
      const leaveOut = (i) => { match[i] = 0; };
      eachHolding(S.wordText, w, leaveOut);
      eachHolding(S.timeText, w, leaveOut);
    }
    return match;
  }

  // Whether message i passes what the search's words do not decide: "only" a list, the
  // chips, the date range, and the chips' words typed as words.
  function passesOther(i) {
    const m = S.msgs[i];
    if (S.only && !S.only.set.has(i)) return false;
    const c = S.chips;
    if (c.spam || c.notspam || c.white) {
      const spam = m.kind === 'spam';
      // A copy without a line is neither: its markers are not known.
      if (!((c.spam && spam) || (c.notspam && !spam && !m.noLogLine) || (c.white && m.whitelisted))) return false;
    }
    if (c.copy && !m.hasCopy) return false;
    const r = S.range;
    if (r.from !== null || r.to !== null) {
      if (m.time === null || (r.from !== null && m.time < r.from) || (r.to !== null && m.time >= r.to)) return false;
    }
    for (const w of S.include) {
      const kind = KIND_SEARCH[w];
      if (kind && !kind(m)) return false;
    }
    for (const w of S.exclude) {
      const kind = KIND_SEARCH[w];
      if (kind && kind(m)) return false;
    }
    return true;
  }

  // Which messages the list shows: 1 for each in an array in the data's order.
  function shownMessages() {
    const n = S.msgs.length;
    const shown = S.textMatch ? S.textMatch.slice() : new Uint8Array(n).fill(1);
    const c = S.chips, r = S.range;
    const other = S.only || c.spam || c.notspam || c.white || c.copy || r.from !== null || r.to !== null ||
      S.include.some((w) => KIND_SEARCH[w]) || S.exclude.some((w) => KIND_SEARCH[w]);
    if (other) for (let i = 0; i < n; i++) if (shown[i] && !passesOther(i)) shown[i] = 0;
    return shown;
  }

  // Makes the list's rows anew from the sort, the search and the chips.
  function rebuild(toTop) {
    // The view's place and height are read before anything changes, so that reading them
    // makes the browser lay out nothing; a list that moves to its top is scrolled there now.
    const vp = byId('viewport');
    if (toTop) vp.scrollTop = 0;
    const view = { top: toTop ? 0 : vp.scrollTop, height: vp.clientHeight };
    const order = orderOf(S.sortCol);
    const n = order.length;
    const grouped = S.sortCol === 'time';
    const pass = shownMessages();
    // A week header before each message at most: room for both.
    const items = new Int32Array(grouped ? 2 * n : n);
    let count = 0;
    const groups = [];
    const groupOf = S.groupOf, folderOf = S.folderOf;
    let group = -1;
    let shown = 0;
    for (let k = 0; k < n; k++) {
      const i = S.sortDir > 0 ? order[k] : order[n - 1 - k];
      if (!pass[i]) continue;
      shown++;
      if (grouped) {
        // Weeks of the list's clock; messages without a time by their week folder.
        if (groupOf[i] !== group) {
          group = groupOf[i];
          groups.push({ week: S.groupWeeks[group], folders: [], count: 0 });
          items[count++] = -groups.length;
        }
        const g = groups[groups.length - 1];
        g.count++;
        const f = folderOf[i];
        if (g.folders[g.folders.length - 1] !== f && !g.folders.includes(f)) g.folders.push(f);
      }
      items[count++] = i;
    }
    for (const g of groups) g.folders = g.folders.map((f) => S.folders[f]);
    S.items = items.subarray(0, count);
    S.groups = groups;
    const col = COLUMNS.find((c) => c.id === S.sortCol).title;
    const dir = S.sortCol === 'time' ? (S.sortDir > 0 ? 'oldest first' : 'newest first') : (S.sortDir > 0 ? 'A to Z' : 'Z to A');
    byId('list-status').textContent = 'Showing ' + num(shown) + ' of ' + plural(S.msgs.length, 'message', 'messages') +
      ', sorted by ' + col.toLowerCase() + ', ' + dir + (grouped ? ', by week' : '') + '.';
    byId('spacer').style.height = (count * S.rowHeight) + 'px';
    // Only the rows in view exist: the grid says how many there are (its header row and
    // the "no message" row count).
    byId('grid').setAttribute('aria-rowcount', String(Math.max(count, 1) + 1));
    renderRows(view);
  }

  function timeOf(i) { return S.times[i]; }

  function cell(col, text) {
    const c = el('div', 'cell c-' + col, text);
    c.setAttribute('role', 'gridcell');
    return c;
  }

  // A row of the grid at place k of the list (its header row is the first).
  function gridRow(className, k) {
    const row = el('div', className);
    row.setAttribute('role', 'row');
    row.setAttribute('aria-rowindex', String(k + 2));
    return row;
  }

  // A cell across the whole row.
  function wideCell(className, text) {
    const c = el('div', className, text);
    c.setAttribute('role', 'gridcell');
    c.setAttribute('aria-colspan', String(COLUMNS.length + 1));
    return c;
  }

  function messageRow(i, k) {
    const m = S.msgs[i];
    const row = gridRow('row k-' + m.kind + (m.status !== 'ok' ? ' s-' + m.status : ''), k);
    row.tabIndex = -1;
    row.dataset.i = String(i);
    const from = cell('from');
    if (m.fromName && m.fromAddress) {
      from.append(el('span', 'name', m.fromName), doc.createTextNode(' '), el('span', 'addr', '<' + m.fromAddress + '>'));
    } else if (m.fromName) {
      from.append(el('span', 'name', m.fromName));
    } else {
      from.append(el('span', 'addr', m.fromAddress));
    }
    from.title = m._from;
    const subject = cell('subject', m.subject);
    subject.title = m.subject;
    const to = cell('to', m.to);
    to.title = m.to;
    const reason = cell('reason', m._reason);
    reason.title = m._reason;
    const mailbox = cell('mailbox', m._mailbox);
    mailbox.title = m._mailbox;
    // The list stays one Tab stop: the box is ticked by a click, or by Space on its row.
    const pick = el('label', 'pick');
    pick.setAttribute('role', 'gridcell');
    const box = el('input', 'pick-box');
    box.type = 'checkbox';
    box.tabIndex = -1;
    box.checked = S.selected.has(i);
    box.setAttribute('aria-label', 'Select ' + (timeOf(i) || 'the message') + ', ' + (m.subject || '(no subject)'));
    pick.append(box);
    row.append(pick, cell('time', timeOf(i)), cell('markers', m.noLogLine ? '?' : m.markers), reason, from, subject, to,
      mailbox, cell('copy', copyText(m)));
    return row;
  }

  function groupRow(g, k) {
    const group = S.groups[g];
    const row = gridRow('group', k);
    const w = group.week;
    const folders = group.folders.filter((f) => f).sort();
    const text = (w ? spanText(w.first, w.last) + ' (' + clockName() + ')' : 'No time') +
      ' \u00B7 ' + plural(group.count, 'message', 'messages') +
      (folders.length ? ' \u00B7 week folder' + (folders.length > 1 ? 's ' : ' ') + folders.join(', ') + ' (UTC)' : '');
    row.append(wideCell('cell c-group', text));
    return row;
  }

  // The list's one Tab stop among the rows drawn: S.cursor's row, else the first message
  // row in view (the view's top at top), else the first drawn.
  function tabStop(rows, top) {
    const drawn = rows.querySelectorAll('.row[data-i]');
    for (const r of drawn) if (+r.dataset.i === S.cursor) return r;
    for (const r of drawn) if ((+r.getAttribute('aria-rowindex') - 2) * S.rowHeight >= top - 1) return r;
    return drawn[0] || null;
  }

  // Draws the rows in view and a few beyond. view: the viewport's scroll place and
  // height when the caller has read them (rebuild); else they are read here first.
  function renderRows(view) {
    S.renderQueued = false;
    const vp = byId('viewport');
    const top = view ? view.top : vp.scrollTop;
    const height = view ? view.height : vp.clientHeight;
    const h = S.rowHeight;
    const total = S.items.length;
    const first = Math.max(0, Math.floor(top / h) - OVERSCAN);
    const last = Math.min(total, Math.ceil((top + height) / h) + OVERSCAN);
    const rows = byId('rows');
    // The rows are made anew: a focused one hands the focus to its successor.
    const hadFocus = rows.contains(doc.activeElement);
    rows.style.transform = 'translateY(' + (first * h) + 'px)';
    const frag = doc.createDocumentFragment();
    for (let k = first; k < last; k++) {
      const item = S.items[k];
      frag.append(item >= 0 ? messageRow(item, k) : groupRow(-item - 1, k));
    }
    if (total === 0) {
      const row = gridRow('empty-list', 0);
      row.append(wideCell(null, S.msgs.length ? 'No message matches.' : 'No messages.'));
      frag.append(row);
    }
    rows.replaceChildren(frag);
    const stop = tabStop(rows, top);
    if (stop) {
      stop.tabIndex = 0;
      if (hadFocus) stop.focus({ preventScroll: true });
    }
  }

  // Scrolls the list just enough to show place k whole.
  function revealItem(k) {
    const vp = byId('viewport');
    const top = k * S.rowHeight;
    if (top < vp.scrollTop) vp.scrollTop = top;
    else if (top + S.rowHeight > vp.scrollTop + vp.clientHeight) vp.scrollTop = top + S.rowHeight - vp.clientHeight;
  }

  // Puts the focus on message i's row, scrolled into view (drawn first if need be: a row
  // already drawn in view is kept).
  function focusMessage(i) {
    if (i < 0) return;  // no message (negative items are week headers)
    const k = S.items.indexOf(i);
    if (k < 0) return;
    S.cursor = i;
    const vp = byId('viewport');
    const top = vp.scrollTop;
    revealItem(k);
    let row = byId('rows').querySelector('.row[data-i="' + i + '"]');
    if (!row || vp.scrollTop !== top) {
      renderRows();
      row = byId('rows').querySelector('.row[data-i="' + i + '"]');
    }
    if (!row) return;
    for (const other of byId('rows').querySelectorAll('.row[tabindex="0"]')) other.tabIndex = -1;
    row.tabIndex = 0;
    row.focus({ preventScroll: true });
    row.scrollIntoView({ block: 'nearest' });  // the window: the row is in the list's view already
  }

  // The message a key moves to from place k: a row, a page of rows, or to either end;
  // week headers are passed over.
  function placeAfterKey(k, key) {
    const items = S.items;
    const page = Math.max(1, Math.floor(byId('viewport').clientHeight / S.rowHeight) - 1);
    const steps = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page, End: items.length, Home: -items.length };
    const step = steps[key];
    let to = Math.max(0, Math.min(items.length - 1, k + step));
    for (const dir of step > 0 ? [1, -1] : [-1, 1]) {
      let t = to;
      while (t >= 0 && t < items.length && items[t] < 0) t += dir;
      if (t >= 0 && t < items.length) return t;
    }
    return k;
  }

  function queueRender() {
    if (S.renderQueued) return;
    S.renderQueued = true;
    requestAnimationFrame(() => renderRows());
  }

  function readRowHeight() {
    const v = parseFloat(getComputedStyle(byId('grid')).getPropertyValue('--row-h'));
    return v > 0 ? v : 30;
  }

  // The data-KEY of the button in container that has the focus (null: none), so that the
  // focus can be given back to its successor when the buttons are made anew.
  function focusedIn(container, key) {
    const a = doc.activeElement;
    return a && container.contains(a) ? a.dataset[key] : null;
  }

  function renderHead() {
    const head = byId('grid-head');
    const focused = focusedIn(head, 'col');
    const pick = el('div', 'c-pick');
    pick.setAttribute('role', 'columnheader');
    pick.append(el('span', 'unseen', 'Selected'));
    const cells = [pick];
    for (const c of COLUMNS) {
      const hc = el('div', 'cell c-' + c.id);
      hc.setAttribute('role', 'columnheader');
      const sorted = c.id === S.sortCol;
      hc.setAttribute('aria-sort', sorted ? (S.sortDir > 0 ? 'ascending' : 'descending') : 'none');
      const b = el('button', 'sort', c.id === 'time' ? 'Time (' + (S.utc ? 'UTC' : localZone) + ')' : c.title);
      b.type = 'button';
      b.dataset.col = c.id;
      if (sorted) b.append(el('span', 'arrow', S.sortDir > 0 ? ' \u25B2' : ' \u25BC'));
      hc.append(b);
      cells.push(hc);
    }
    head.replaceChildren(...cells);
    if (focused) head.querySelector('button[data-col="' + focused + '"]').focus();
  }

  const CHIPS = [['spam', 'Spam'], ['notspam', 'Not spam'], ['white', 'Whitelisted'], ['copy', 'With copy']];

  function renderChips() {
    const chips = byId('chips');
    const focused = focusedIn(chips, 'chip');
    const nodes = [];
    for (const [id, label] of CHIPS) {
      const b = el('button', 'chip', label);
      b.type = 'button';
      b.dataset.chip = id;
      b.setAttribute('aria-pressed', S.chips[id] ? 'true' : 'false');
      nodes.push(b);
    }
    if (S.only) {
      const b = el('button', 'chip only', 'Only: ' + S.only.label + ' \u2715');
      b.type = 'button';
      b.dataset.chip = 'only';
      b.setAttribute('aria-pressed', 'true');
      b.title = 'Show every message again';
      nodes.push(b);
    }
    chips.replaceChildren(...nodes);
    if (focused) (chips.querySelector('button[data-chip="' + focused + '"]') || nodes[0]).focus();
  }

  function initList() {
    renderHead();
    renderChips();
    S.rowHeight = readRowHeight();
    byId('grid-head').addEventListener('click', (ev) => {
      const b = ev.target.closest('button.sort');
      if (!b) return;
      const col = b.dataset.col;
      if (col === S.sortCol) S.sortDir = -S.sortDir;
      else { S.sortCol = col; S.sortDir = col === 'time' ? -1 : 1; }
      renderHead();
      rebuild(true);
    });
    byId('chips').addEventListener('click', (ev) => {
      const b = ev.target.closest('button.chip');
      if (!b) return;
      const id = b.dataset.chip;
      if (id === 'only') S.only = null; else S.chips[id] = !S.chips[id];
      renderChips();
      rebuild(true);
    });
    const search = byId('search');
    search.addEventListener('input', () => {
      const words = parseSearch(search.value);
      S.include = words.include;
      S.exclude = words.exclude;
      S.textMatch = textMatches();
      rebuild(true);
    });
    for (const id of ['date-from', 'date-to']) {
      byId(id).addEventListener('change', () => {
        readRange();
        rebuild(true);
      });
    }
    byId('utc').addEventListener('change', (ev) => {
      S.utc = ev.target.checked;
      clockChanged();
      S.textMatch = textMatches();
      renderHead();
      renderFacts();
      renderChart();
      renderFirst();
      rebuild(false);
    });
    const vp = byId('viewport');
    // Scroll events come once a frame, before it is drawn: render in the handler itself.
    vp.addEventListener('scroll', () => renderRows(), { passive: true });
    const rows = byId('rows');
    rows.addEventListener('click', (ev) => {
      const r = ev.target.closest('.row');
      if (!r || ev.target.closest('.pick')) return;  // the box, not the message
      S.cursor = +r.dataset.i;
      openDetail(S.cursor, true);
    });
    rows.addEventListener('focusin', (ev) => {
      const r = ev.target.closest('.row');
      if (!r || +r.dataset.i === S.cursor) return;
      S.cursor = +r.dataset.i;
      for (const other of rows.querySelectorAll('.row[tabindex="0"]')) other.tabIndex = -1;
      r.tabIndex = 0;
    });
    rows.addEventListener('change', (ev) => {
      if (!ev.target.classList.contains('pick-box')) return;
      const i = +ev.target.closest('.row').dataset.i;
      if (ev.target.checked) S.selected.add(i); else S.selected.delete(i);
      selectionChanged();
    });
    const MOVES = ['ArrowDown', 'ArrowUp', 'PageDown', 'PageUp', 'Home', 'End'];
    rows.addEventListener('keydown', (ev) => {
      const r = ev.target.closest('.row');
      if (!r) return;
      if (ev.key === ' ') {
        // Space ticks the row's box, as it would the box itself; Enter opens the message.
        ev.preventDefault();
        const i = +r.dataset.i;
        if (S.selected.has(i)) S.selected.delete(i); else S.selected.add(i);
        selectionChanged();
      } else if (ev.key === 'Enter') {
        ev.preventDefault();
        openDetail(+r.dataset.i, true);
      } else if (MOVES.includes(ev.key)) {
        ev.preventDefault();
        const k = S.items.indexOf(+r.dataset.i);
        if (k >= 0) focusMessage(S.items[placeAfterKey(k, ev.key)]);
      }
    });
    const onResize = () => {
      const h = readRowHeight();
      if (h !== S.rowHeight) {
        const firstItem = Math.floor(vp.scrollTop / S.rowHeight);
        S.rowHeight = h;
        byId('spacer').style.height = (S.items.length * h) + 'px';
        vp.scrollTop = firstItem * h;
      }
      queueRender();
    };
    if (typeof ResizeObserver === 'function') new ResizeObserver(onResize).observe(vp);
    else window.addEventListener('resize', onResize);
    rebuild(true);
  }

  // ---- one message ---------------------------------------------------------------------

  // ---- export commands and the selection -------------------------------------------

  // An argument for the Windows command prompt, quoted as the tool quotes the data's (a
  // blank or any of cmd's special characters), so that %USERPROFILE% stays expandable
  // inside the quotes. A closing run of backslashes is doubled inside them: the program
  // would read \" as a quote.
  function cmdArgument(text) {
    if (text !== '' && !/[ \t&|<>^()%!,;=]/.test(text)) return text;
    return '"' + text.replace(/\\+$/, (run) => run + run) + '"';
  }

  // Why a folder name cannot go into a command, or null.
  function folderProblem(text) {
    if (text.trim() === '') return 'Name the folder the commands write into.';
    if (/["\u0000-\u001F\u007F]/.test(text)) return 'A folder name cannot hold a double quote or a control character.';
    return null;
  }

  function inFolder(name) {
    return S.folder.endsWith('\\') ? S.folder + name : S.folder + '\\' + name;
  }

  // The command that exports the message of stamp into the folder, as STAMP.eml.
  function exportCommand(stamp) {
    return S.data.exportCommand.before + ' --stamp ' + stamp + ' --eml ' + cmdArgument(S.folder);
  }

  // The command that exports the messages of stamps (newest last) into one new mbox in
  // the folder: their stamps on the line, or, when that line would be longer than cmd
  // takes, in a file of stamps (file: { name, text }) that the command names in the folder.
  function manyCommand(stamps) {
    const last = stamps[stamps.length - 1];
    const base = 'brindlow-' + last + '-' + stamps.length;
    const target = ' --mbox ' + cmdArgument(inFolder(base + '.mbox'));
    const line = S.data.exportCommand.before + stamps.map((st) => ' --stamp ' + st).join('') + target;
    if (line.length <= CMD_LINE_MOST) return { line: line, file: null };
    const file = { name: base + '-stamps.txt', text: stamps.join('\r\n') + '\r\n' };
    return { line: S.data.exportCommand.before + ' --stamps-from ' + cmdArgument(inFolder(file.name)) + target, file: file };
  }

  // The "From " line's date as the tool writes it (asctime's form, UTC): the stamp's
  // fields, the century from the week folder's year.
  function mboxDate(stamp, week) {
    const two = (at) => +stamp.slice(at, at + 2);
    const year = Math.floor(+week.slice(0, 4) / 100) * 100 + two(0);
    const d = new Date(0);
    d.setUTCFullYear(year, two(2) - 1, two(4));  // Date.UTC would read years below 100 as 19xx
    const day = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'][d.getUTCDay()];
    const dd = two(4) < 10 ? ' ' + two(4) : String(two(4));
    return day + ' ' + MONTHS[two(2) - 1] + ' ' + dd + ' ' + stamp.slice(7, 9) + ':' + stamp.slice(9, 11) + ':' +
      stamp.slice(11, 13) + ' ' + String(year).padStart(4, '0');
  }

  const FROM_BYTES = [70, 114, 111, 109, 32];  // "From "

  // One copy as the mbox holds it (mboxrd, as brindlow-store export writes it): one more
  // '>' before every line that is '>'s and then "From ", a line end after a last line
  // without one, and the blank line. parts gets strings and views of bytes.
  function mboxParts(bytes, stamp, week, parts) {
    parts.push('From MAILER-DAEMON ' + mboxDate(stamp, week) + '\n');
    let from = 0;
    for (let at = 0; at < bytes.length;) {
      let k = at;
      while (k < bytes.length && bytes[k] === 62) k++;
      let f = 0;
      while (f < 5 && k + f < bytes.length && bytes[k + f] === FROM_BYTES[f]) f++;
      if (f === 5) {
        parts.push(bytes.subarray(from, at), '>');
        from = at;
      }
      const lf = bytes.indexOf(10, at);
      at = lf < 0 ? bytes.length : lf + 1;
    }
    parts.push(bytes.subarray(from));
    if (bytes.length && bytes[bytes.length - 1] !== 10) parts.push('\n');
    parts.push('\n');
  }

  // The selected messages, in the data's order (oldest first).
  function selectedMessages() {
    return [...S.selected].sort((a, b) => a - b);
  }

  // Selected messages that an export by stamp reaches: with a copy in the tree and a
  // stamp of the plug-in's form; each stamp once (messages that share a stamp share it).
  function selectedStamps() {
    const stamps = new Set();  // in the order of the messages, each once
    for (const i of selectedMessages()) {
      const m = S.msgs[i];
      if (m.hasCopy && STAMP_FORM.test(m.stamp)) stamps.add(m.stamp);
    }
    return [...stamps];
  }

  function missingItem(i, why) {
    const m = S.msgs[i];
    const li = el('li');
    li.append(el('code', 'stamp', m.stamp || '(unreadable stamp)'), doc.createTextNode(' ' + (S.times[i] || '') + ' '),
      el('span', 'subject', m.subject || '(no subject)'), doc.createTextNode(': ' + why));
    return li;
  }

  // Names, below the selection, the selected messages the mbox of this page leaves out.
  function renderMissing(list) {
    const items = [];
    for (const i of list) {
      const m = S.msgs[i];
      if (m.copy !== null) continue;
      items.push(missingItem(i, m.hasCopy ? (STAMP_FORM.test(m.stamp) ? 'its copy is not in this page; the command below exports it'
        : 'its copy is not in this page, and without a stamp no command names it') : 'no quarantine copy was kept'));
    }
    const shown = items.slice(0, MISSING_SHOWN);
    if (items.length > MISSING_SHOWN) shown.push(el('li', 'more', 'and ' + num(items.length - MISSING_SHOWN) + ' more'));
    byId('picked-missing').replaceChildren(...shown);
  }

  function saveStamps() {
    const many = S.many;
    if (!many || !many.file) return;
    download(new Blob([many.file.text], { type: 'text/plain' }), many.file.name);
    byId('picked-cmd-status').textContent = 'Saved ' + many.file.name + ': keep it in ' + S.folder + ', where the command reads it.';
  }

  // Saves a Blob that this page made (never a URL from the data) under name; gives its size.
  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = doc.createElement('a');
    a.href = url;
    a.download = name;
    a.hidden = true;
    doc.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    return blob.size;
  }

  function saveMbox() {
    const list = selectedMessages();
    const parts = [];
    let inPage = 0;
    let last = '';
    try {
      for (const i of list) {
        const m = S.msgs[i];
        if (m.copy === null) continue;
        const copy = S.data.copies[m.copy];
        mboxParts(base64Bytes(copy.base64), copy.stamp, m.week, parts);
        inPage++;
        last = copy.stamp;
      }
    } catch (e) {
      byId('picked-status').textContent = 'A copy in this page is damaged: export the messages with the command below.';
      return;
    }
    renderMissing(list);
    const left = list.length - inPage;
    if (!inPage) {
      byId('picked-status').textContent = 'None of the selected messages has its copy in this page' +
        (left ? ': they are named below.' : '.');
      return;
    }
    const name = 'brindlow-' + last + '-' + inPage + '.mbox';
    const size = download(new Blob(parts, { type: 'application/mbox' }), name);
    byId('picked-status').textContent = 'Saved ' + plural(inPage, 'message', 'messages') + ' as ' + name + ' (' +
      bytesText(size) + ').' + (left ? ' Left out: ' + plural(left, 'selected message', 'selected messages') +
      ' without a copy in this page, named below.' : '');
  }

  // What follows from the selection or the folder: the count, the boxes drawn, the
  // command for all of them, and what the mbox would leave out.
  function selectionChanged() {
    const list = selectedMessages();
    const n = list.length;
    const inPage = list.filter((i) => S.msgs[i].copy !== null).length;
    byId('picked-count').textContent = n ? plural(n, 'message', 'messages') + ' selected, ' + num(inPage) +
      ' with the copy in this page.' : 'No message selected: tick the box of a row, or select all shown.';
    byId('save-mbox').disabled = inPage === 0;
    for (const box of byId('rows').querySelectorAll('.row[data-i] .pick-box')) {
      box.checked = S.selected.has(+box.closest('.row').dataset.i);
    }
    const stamps = selectedStamps();
    const cmd = byId('picked-command');
    cmd.hidden = stamps.length === 0;
    S.many = stamps.length ? manyCommand(stamps) : null;
    if (S.many) {
      byId('picked-cmd').value = S.many.line;
      byId('save-stamps').hidden = !S.many.file;
      byId('picked-cmd-status').textContent = S.many.file ? 'The stamps of ' + plural(stamps.length, 'message', 'messages') +
        ' make a line longer than the command prompt takes: save the stamps file into ' + S.folder +
        ', then run the command, which reads it.' : '';
    }
    byId('picked-status').textContent = '';
    renderMissing(list);
  }

  function folderChanged() {
    const input = byId('export-folder');
    const problem = folderProblem(input.value);
    input.setAttribute('aria-invalid', problem ? 'true' : 'false');
    if (!problem) S.folder = input.value.trim();
    byId('folder-note').textContent = problem ? problem + ' The commands keep writing into ' + S.folder + '.'
      : 'The export commands write into ' + S.folder + ' (a message\'s command makes it when it does not exist; ' +
        'the command for the selected messages writes an mbox there and needs it to exist).';
    if (S.viewCommand) S.viewCommand.box.value = exportCommand(S.viewCommand.stamp);
    renderLeftOut();
    selectionChanged();
  }

  function initSelection() {
    byId('select-shown').addEventListener('click', () => {
      for (const i of S.items) if (i >= 0) S.selected.add(i);
      selectionChanged();
    });
    byId('select-none').addEventListener('click', () => {
      S.selected.clear();
      selectionChanged();
    });
    byId('save-mbox').addEventListener('click', saveMbox);
    byId('save-stamps').addEventListener('click', saveStamps);
    byId('copy-picked').addEventListener('click', () => copyCommand(byId('picked-cmd'), byId('picked-cmd-status')));
    const input = byId('export-folder');
    input.value = S.folder;
    input.addEventListener('input', folderChanged);
    folderChanged();
  }

  function base64Bytes(text) {
    const bin = atob(text);
    const bytes = new Uint8Array(bin.length);
    for (let k = 0; k < bin.length; k++) bytes[k] = bin.charCodeAt(k);
    return bytes;
  }

  function saveCopy(m, status) {
    const copy = S.data.copies[m.copy];
    let bytes;
    try {
      bytes = base64Bytes(copy.base64);
    } catch (e) {
      status.textContent = 'The copy in this page is damaged: export it with the command below.';
      return;
    }
    const name = copy.stamp + '.eml';
    download(new Blob([bytes], { type: 'message/rfc822' }), name);
    status.textContent = 'Saved as ' + name + ' (' + bytesText(bytes.length) + '). Open it with your mail program to move it into the inbox.';
  }

  async function copyCommand(box, status) {
    try {
      if (navigator.clipboard && typeof navigator.clipboard.writeText === 'function') {
        await navigator.clipboard.writeText(box.value);
        status.textContent = 'Copied.';
        return;
      }
    } catch (e) { /* not allowed here: fall through to the selected text */ }
    box.focus();
    box.select();
    status.textContent = 'Copying is not allowed here: the command is selected, press Ctrl+C to copy it.';
  }

  // A box that scrolls when its text is long: Tab reaches it, so that the keys scroll it.
  function scrollBox(tag, className, text) {
    const box = el(tag, className, text);
    box.tabIndex = 0;
    return box;
  }

  function fact(dl, term, text) {
    dl.append(el('dt', null, term), el('dd', null, text));
  }

  function openDetail(i, fromList) {
    const m = S.msgs[i];
    if (!m) return;
    S.backTo = fromList ? i : -1;
    const dialog = byId('detail');
    byId('detail-h').textContent = m.subject || '(no subject)';
    const body = byId('detail-body');
    S.viewCommand = null;
    const parts = [];
    parts.push(el('p', 'why', m.noLogLine ?
      'A quarantine copy without a log line (its log could not be written when the copy was kept, or the settings ' +
      'quarantine what they do not log): whether it is spam and what caught it are not known; From, To and Subject ' +
      'are what its own header lines tell.' : reasonWords(m.reason)));
    if (m.sharedStamp) {
      parts.push(el('p', 'warn', num(m.sharedStamp) + ' messages of this folder share the stamp ' + m.stamp +
        ': their one quarantine copy holds them one after another, so it is more than this message alone.'));
    }

    const dl = el('dl', 'facts d-facts');
    if (m.time !== null) {
      fact(dl, 'Time', timeText(m.time, false) + ' ' + localZone + ' (' + offsetText(m.time) + ')');
      fact(dl, 'UTC', timeText(m.time, true));
    }
    fact(dl, 'From', m._from || '(none)');
    fact(dl, 'To', m.to || '(none)');
    if (m.noLogLine) {
      fact(dl, 'Kind', 'not known (no log line)');
      fact(dl, 'Stamp', m.stamp);
      fact(dl, 'Folder', m.where + ' (no log line names this copy)');
    } else {
      fact(dl, 'Kind', KIND_WORDS[m.kind] + ' (markers ' + m.markers + ')');
      fact(dl, 'Result as stored', m.reason.text === '' ? '(empty)' : m.reason.text);
      fact(dl, 'Stamp', m.stamp || '(unreadable)');
      fact(dl, 'Log line', m.where + ', line ' + num(m.line));
    }
    parts.push(dl);
    if (m.status === 'uncertain') {
      parts.push(el('p', 'warn', 'Its log line could be cut into columns in more than one way: the texts above are the likeliest reading.'));
    } else if (m.status === 'unreadable') {
      parts.push(el('p', 'warn', 'Its log line could not be read into columns: only its stamp and markers are known.'));
    }

    const save = el('div', 'save');
    const saveStatus = el('p', 'save-status');
    saveStatus.setAttribute('aria-live', 'polite');
    if (m.copy !== null) {
      const b = el('button', 'primary', 'Save as .eml');
      b.type = 'button';
      b.id = 'save-eml';
      b.addEventListener('click', () => saveCopy(m, saveStatus));
      save.append(b, el('span', 'hint', ' the quarantine copy, byte for byte (' + bytesText(S.data.copies[m.copy].size) + ')' +
        (m.sharedStamp ? ': it holds the ' + num(m.sharedStamp) + ' messages of stamp ' + m.stamp + ' one after another' : '')));
    } else if (m.hasCopy) {
      save.append(el('p', 'warn', 'Its quarantine copy is not in this page (the page keeps to its size rule, below the list). Export it with this command:'));
    } else {
      save.append(el('p', 'hint', 'No quarantine copy of this message was kept.'));
    }
    save.append(saveStatus);
    parts.push(save);

    if (m.hasCopy && m.stamp !== '') {
      const cmd = el('div', 'command');
      cmd.append(el('h3', null, 'Export it with brindlow-store'));
      const box = el('textarea', 'cmd-text');
      box.readOnly = true;
      box.rows = 3;
      box.spellcheck = false;
      box.value = exportCommand(m.stamp);
      S.viewCommand = { box: box, stamp: m.stamp };
      box.setAttribute('aria-label', 'export command');
      const status = el('span', 'copy-status');
      status.setAttribute('aria-live', 'polite');
      const b = el('button', null, 'Copy');
      b.type = 'button';
      b.id = 'copy-command';
      b.addEventListener('click', () => copyCommand(box, status));
      cmd.append(box, b, status);
      parts.push(cmd);
    }

    if (m.detail) {
      const d = m.detail;
      parts.push(el('h3', null, 'Header lines, as stored' + (d.headersCut ? ' (cut to ' + bytesText(S.data.budget.headers) + ')' : '')));
      parts.push(scrollBox('pre', 'headers', d.headers.join('\n')));
      parts.push(el('h3', null, 'The start of its text'));
      parts.push(el('p', 'hint', d.previewNote));
      if (d.preview) parts.push(scrollBox('pre', 'preview', d.preview));
    } else if (m.detailLeftOut) {
      parts.push(el('p', 'hint', 'Its header lines and text were left out to keep this page within its size; ' +
        'the command below exports the message.'));
    } else {
      parts.push(el('p', 'hint', 'Without a quarantine copy its header lines and text are not known.'));
    }
    body.replaceChildren(...parts);
    if (!dialog.open) dialog.showModal();
    dialog.scrollTop = 0;
    // A subject too long for the view's head scrolls there, and Tab must reach it.
    const title = byId('detail-h');
    if (title.scrollHeight > title.clientHeight) title.tabIndex = 0;
    else title.removeAttribute('tabindex');
  }

  function initDetail() {
    const dialog = byId('detail');
    byId('detail-close').addEventListener('click', () => dialog.close());
    dialog.addEventListener('click', (ev) => {
      if (ev.target === dialog) dialog.close();  // a click on the backdrop
    });
    // The browser gives the focus back to what had it before, which for a row clicked
    // (or drawn anew while the view was open) is not that row.
    dialog.addEventListener('close', () => {
      if (dialog.open) return;  // opened again before this event came: that view has its own way back
      const i = S.backTo;
      S.backTo = -1;
      focusMessage(i);
    });
  }

  // The skip link, the page's first stop for Tab: past the summary and the "check these
  // first" list (20 entries, or all of them when asked) to the list's Tab stop, or to the
  // search box when the list is empty.
  function initSkip() {
    const skip = byId('skip-to-list');
    skip.hidden = false;
    skip.addEventListener('click', () => {
      byId('messages').scrollIntoView();
      const stop = byId('rows').querySelector('.row[tabindex="0"]');
      if (stop) focusMessage(+stop.dataset.i);
      else byId('search').focus();
    });
  }

  // ---- what was left out ---------------------------------------------------------------

  function renderLeftOut() {
    const d = S.data;
    const b = d.budget;
    if (b.rowsLeftOut > 0) {
      const rows = byId('rows-left-out');
      rows.textContent = 'This page lists the newest ' + plural(d.messages.length, 'message', 'messages') + ' only: ' +
        num(b.rowsLeftOut) + ' older ' + (b.rowsLeftOut === 1 ? 'message was' : 'messages were') +
        ' left out to keep it within ' + bytesText(b.page) + ', and its counts, chart and check-first list cover the ' +
        'messages listed. brindlow-store report ' + b.rowsFilter + ' writes a page of the others.';
      rows.hidden = false;
    }
    const detailsOut = d.messages.filter((m) => m.detailLeftOut).length;
    byId('budget-rule').textContent =
      'Every message is in the list. While the page stays within ' + bytesText(b.page) + ', each message\'s view gets its ' +
      'header lines (at most ' + bytesText(b.headers) + ') and the start of its text (at most ' + bytesText(b.preview) +
      '), newest first; then whole copies for Save as .eml are put in, newest first; a copy larger than ' +
      bytesText(b.copy) + ' is never put in. ' +
      (detailsOut ? 'The header lines and text of ' + plural(detailsOut, 'message', 'messages') +
        ' with a copy were left out; the view of each gives the command that exports it. ' : '') +
      'This page holds ' +
      num(d.counts.embedded) + ' of ' + plural(d.counts.copies, 'copy', 'copies') + ' (' + bytesText(b.used) + ').' +
      (d.leftOut.length ? ' Export the others with brindlow-store:' : ' Nothing was left out.');
    const list = byId('leftout-list');
    list.replaceChildren();
    for (const stamp of d.leftOut.slice(0, LEFT_OUT_SHOWN)) {
      const li = el('li');
      li.append(el('code', 'stamp', stamp), doc.createTextNode(' '), el('code', 'cmd', exportCommand(stamp)));
      list.append(li);
    }
    if (d.leftOut.length > LEFT_OUT_SHOWN) {
      const li = el('li', 'more');
      li.append(doc.createTextNode('and ' + num(d.leftOut.length - LEFT_OUT_SHOWN) + ' more; for any message the command is '),
        el('code', 'cmd', exportCommand('STAMP')),
        doc.createTextNode(' with its stamp (shown in its view) for STAMP.'));
      list.append(li);
    }
  }

  // ---- start ---------------------------------------------------------------------------

  function start() {
    const missing = featuresMissing();
    if (missing.length) {
      showNotice('This browser is too old to show this report (it lacks ' + missing.join(', ') +
        '). Open the file in a current Edge, Chrome or Firefox.');
      return;
    }
    let data;
    try {
      data = JSON.parse(byId('brindlow-data').textContent);
    } catch (e) {
      showNotice('This report\'s data is damaged: write the report again with brindlow-store report.');
      return;
    }
    if (!data || data.format !== 'brindlow-report' || data.version !== 1) {
      showNotice('This report was written in a form this page cannot read: write it again with brindlow-store report.');
      return;
    }
    S.data = data;
    S.msgs = data.messages;
    byId('notice-loading').hidden = true;
    byId('app').hidden = false;
    prepareMessages();
    clockChanged();
    renderFacts();
    renderGlance();
    initList();
    initFirst();
    initSelection();
    initDetail();
    initSkip();
    doc.documentElement.dataset.ready = 'true';
  }

  try {
    start();
  } catch (e) {
    showNotice('This report could not be shown: ' + (e && e.message ? e.message : String(e)));
    throw e;
  }
})();
