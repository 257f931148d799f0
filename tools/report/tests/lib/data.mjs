// Makes report data values (tools/report/page/DATA.md) for the page tests, the fixture
// maker and the bench: stamps and weeks as the plug-in names them, messages, copies, and
// the summary fields through check_data.mjs's deriveSummary.
import { deriveSummary, kindOfMarkers, MESSAGE_DEFAULTS, REASON_DEFAULTS, STAMP_FORM } from '../../page/check_data.mjs';

const DAY = 86400;

// The plug-in's week of a UTC second: the four-digit year and (day of year + 6) / 7.
export function weekOf(seconds) {
  const d = new Date(seconds * 1000);
  const yearStart = Date.UTC(d.getUTCFullYear(), 0, 1) / 1000;
  const yday = Math.floor((seconds - yearStart) / DAY);
  return String(d.getUTCFullYear()).padStart(4, '0') + String(Math.floor((yday + 6) / 7)).padStart(2, '0');
}

// The first and last day of a week folder: week 0 is 1 January, week n the days of the
// year (from 0) 7n - 6 to 7n, cut at 31 December.
export function weekSpan(name) {
  const year = +name.slice(0, 4), week = +name.slice(4);
  const start = Date.UTC(year, 0, 1) / 1000;
  const yearDays = (Date.UTC(year + 1, 0, 1) / 1000 - start) / DAY;
  const firstDay = week === 0 ? 0 : 7 * week - 6;
  const lastDay = Math.min(7 * week, yearDays - 1);
  const date = (day) => new Date((start + day * DAY) * 1000).toISOString().slice(0, 10);
  return { name, first: date(firstDay), last: date(lastDay) };
}

export function stampOf(seconds, sequence = 0) {
  const iso = new Date(seconds * 1000).toISOString();  // 2026-04-15T14:25:01.000Z
  return iso.slice(2, 4) + iso.slice(5, 7) + iso.slice(8, 10) + '-' + iso.slice(11, 13) + iso.slice(14, 16) +
    iso.slice(17, 19) + String(sequence).padStart(2, '0');
}

export const REASON_NONE = { list: 'none', by: '', name: '', address: '', body: false, match: null, text: '' };
// An unreadable line's: nothing could be told.
export const REASON_UNREADABLE = { ...REASON_NONE, list: 'unclear' };

// A reason from its pieces; text is made the way the plug-in writes the result.
export function reason(pieces) {
  const r = { ...REASON_NONE, ...pieces };
  if (pieces.text === undefined) {
    let t = '';
    if (r.list === 'time-out') t = ' time-out ' + r.name;
    else {
      if (['blist', 'wlist', 'a-wlist'].includes(r.list)) t += ' ' + r.list + (r.by === 'from' ? ' from' : ' ' + r.address);
      if (r.list === 'named') t += ' ' + r.name + ' ' + r.address;
      if (r.list === 'words') t += ' ' + r.name;
      if (r.body) t += ' body';
      if (r.match !== null) t += ' ' + r.match;
    }
    r.text = t;
  }
  return r;
}

// One message. copyBytes (a Buffer) makes it one with a copy in the tree; embed: false
// leaves that copy out of the page, detailLeftOut: true its detail.
export function message(o) {
  const time = o.time === undefined ? null : o.time;
  const stamp = o.stamp !== undefined ? o.stamp : time === null ? '' : stampOf(time, o.sequence || 0);
  const markers = o.markers !== undefined ? o.markers : 'S-i';
  return {
    stamp,
    time,
    week: o.week || (time === null ? '' : weekOf(time)),
    kind: kindOfMarkers(markers),
    whitelisted: markers.charAt(1) === 'W',
    markers,
    status: o.status || 'ok',
    reason: o.reason || (o.status === 'unreadable' ? REASON_UNREADABLE : REASON_NONE),
    fromName: o.fromName !== undefined ? o.fromName : '',
    fromAddress: o.fromAddress !== undefined ? o.fromAddress : '',
    subject: o.subject !== undefined ? o.subject : '',
    to: o.to !== undefined ? o.to : '',
    hasCopy: Boolean(o.copyBytes),
    copy: null,
    where: o.where || (time === null ? '' : weekOf(time)) + '\\spamlog.log',
    line: o.line || 1,
    detail: o.copyBytes && !o.detailLeftOut ? (o.detail || detailOf(o.copyBytes)) : null,
    detailLeftOut: Boolean(o.copyBytes && o.detailLeftOut),
    _copyBytes: o.copyBytes || null,
    _embed: o.embed !== false,
  };
}

// The header lines of an .eml as the detail shows them, and no preview.
export function detailOf(bytes, { headerCap = 16384 } = {}) {
  const text = bytes.toString('latin1');
  const end = text.search(/\r?\n\r?\n/);
  const lines = (end < 0 ? text : text.slice(0, end)).split(/\r?\n/);
  let used = 0;
  const headers = [];
  let cut = false;
  for (const line of lines) {
    if (used + line.length > headerCap) { cut = true; break; }
    headers.push(line);
    used += line.length;
  }
  return { headers, headersCut: cut, preview: '', previewNote: 'no text part' };
}

export const DEFAULT_BUDGET = { page: 32 * 1024 * 1024, headers: 16384, preview: 4096, copy: 4 * 1024 * 1024, rowsLeftOut: 0, rowsFilter: '' };

// The whole value. messages need not be in order; they are put oldest first.
// goodElsewhere: { address: lines } of non-spam lines in the tree outside the report's
// filters, which the messages cannot tell.
export function reportData({ messages, weeks, goodElsewhere = {}, generated = 1776300000, tool = 'brindlow-store 1.4.0 (build test)',
  tree = 'C:\\Mail\\config', filters = [], exportCommand = { before: '"C:\\Program Files\\Brindlow\\brindlow-store.exe" export "C:\\Mail\\config"' },
  budget = {} }) {
  const msgs = messages.slice().sort((a, b) => (a.time === null ? -Infinity : a.time) - (b.time === null ? -Infinity : b.time) ||
    (a.stamp < b.stamp ? -1 : a.stamp > b.stamp ? 1 : 0));
  const copies = [];
  for (const m of msgs) {
    if (m._copyBytes && m._embed) {
      m.copy = copies.length;
      copies.push({ stamp: m.stamp, size: m._copyBytes.length, base64: m._copyBytes.toString('base64') });
    }
  }
  for (const m of msgs) { delete m._copyBytes; delete m._embed; }
  const weekNames = weeks || [...new Set(msgs.map((m) => m.week).filter((w) => w))].sort();
  const weekList = weekNames.map((w) => weekSpan(w));
  const b = { ...DEFAULT_BUDGET, ...budget };
  b.used = copies.reduce((s, c) => s + c.size, 0);
  const summary = deriveSummary({ messages: msgs, weeks: weekList });
  const good = new Map();
  for (const [address, lines] of Object.entries(goodElsewhere)) good.set(address.toLowerCase(), lines);
  for (const m of msgs) {
    if (m.kind !== 'spam' && m.fromAddress) good.set(m.fromAddress.toLowerCase(), (good.get(m.fromAddress.toLowerCase()) || 0) + 1);
  }
  const seen = [];
  msgs.forEach((m, i) => {
    const lines = m.kind === 'spam' && m.fromAddress ? good.get(m.fromAddress.toLowerCase()) : undefined;
    if (lines) seen.push({ message: i, goodLines: lines });
  });
  seen.reverse();
  return {
    format: 'brindlow-report',
    version: 1,
    generated,
    tool,
    tree,
    filters,
    weeks: weekList,
    counts: summary.counts,
    chart: summary.chart,
    reasons: summary.reasons,
    spamDomains: summary.spamDomains,
    checkFirst: { seenInGood: seen, oneList: summary.oneList },
    messages: msgs,
    copies,
    leftOut: summary.leftOut,
    exportCommand,
    budget: b,
  };
}

// A small .eml: CR LF lines, the given header lines, and a body.
export function eml(headers, body) {
  return Buffer.concat([Buffer.from(headers.join('\r\n') + '\r\n\r\n', 'latin1'), Buffer.isBuffer(body) ? body : Buffer.from(body, 'latin1')]);
}

export { STAMP_FORM };

// The data as brindlow-store writes it: each field of a message and of its reason that
// holds its usual value left out, and detailLeftOut, which the page works out.
export function compactData(data) {
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  const messages = data.messages.map((m) => {
    const c = { ...m, reason: { ...m.reason } };
    for (const [k, v] of Object.entries(MESSAGE_DEFAULTS)) if (same(c[k], v)) delete c[k];
    for (const [k, v] of Object.entries(REASON_DEFAULTS)) if (same(c.reason[k], v)) delete c.reason[k];
    delete c.detailLeftOut;
    return c;
  });
  return { ...data, messages };
}
