// Checks a report data value against DATA.md: the type of every field, and that the
// totals, the chart, the reason and domain counts, the two "check these first" lists, the
// copies and what was left out agree with the messages. The page tests run it on their
// fixtures; a generator's tests can run it on what the generator wrote.
//
//   node check_data.mjs DATA.json     (exit 0 when sound; 1 and one line per problem)
//
// deriveSummary() computes the fields that follow from the messages alone (DATA.md's
// rules), for fixture makers.
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

export const STAMP_FORM = /^[0-9]{6}-[0-9]{8,}$/;
// The program, bare or quoted for cmd, then the export command and the tree.
const EXPORT_BEFORE = /^(?:"[^"]+"|[^\s"]+) export (?:"[^"]+"|[^\s"]+)(?: |$)/;
const DATE_FORM = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;
const KINDS = ['spam', 'whitelisted', 'other'];
const LISTS = ['blist', 'wlist', 'a-wlist', 'named', 'words', 'time-out', 'none', 'unclear'];
const STATUSES = ['ok', 'uncertain', 'unreadable'];
const MAX_DOMAINS = 10;

// The fields that a message leaves out when they hold their usual value, and those of
// its reason (DATA.md). detailLeftOut follows from hasCopy and detail.
export const MESSAGE_DEFAULTS = { whitelisted: false, status: 'ok', hasCopy: false, copy: null, detail: null };
export const REASON_DEFAULTS = { by: '', name: '', address: '', body: false, match: null, text: '' };

// A message with the fields it left out put in (a new object; the value given is kept).
export function messageWithDefaults(m) {
  if (!m || typeof m !== 'object') return m;
  const full = { ...MESSAGE_DEFAULTS, ...m };
  if (m.reason && typeof m.reason === 'object') full.reason = { ...REASON_DEFAULTS, ...m.reason };
  if (full.detailLeftOut === undefined) full.detailLeftOut = full.hasCopy === true && full.detail === null;
  return full;
}

// The data with every message whole, as the page reads it.
export function withDefaults(data) {
  return Array.isArray(data?.messages) ? { ...data, messages: data.messages.map(messageWithDefaults) } : data;
}

export function kindOfMarkers(markers) {
  if (markers.charAt(0) === 'S') return 'spam';
  if (markers.charAt(1) === 'W') return 'whitelisted';
  return 'other';
}

// The (key, name) pairs a message's reason counts for.
export function reasonKeys(r) {
  const keys = [];
  if (r.list === 'blist' || r.list === 'wlist' || r.list === 'a-wlist') {
    if (r.by === 'from' || r.by === 'address') keys.push([r.list + '-' + r.by, '']);
  } else if (r.list === 'named' || r.list === 'words') {
    keys.push([r.list, r.name]);
  } else if (r.list === 'time-out' || r.list === 'unclear') {
    keys.push([r.list, '']);
  }
  if (r.body) keys.push(['body', '']);
  if (r.match !== null) keys.push(['match', '']);
  if (r.list === 'none' && !r.body && r.match === null) keys.push(['none', '']);
  return keys;
}

function utcDay(seconds) {
  return new Date(seconds * 1000).toISOString().slice(0, 10);
}

function daysOfWeek(week) {
  const days = [];
  for (let t = Date.parse(week.first + 'T00:00:00Z'); t <= Date.parse(week.last + 'T00:00:00Z'); t += 86400000) {
    days.push(new Date(t).toISOString().slice(0, 10));
  }
  return days;
}

function newestFirst(messages, indices) {
  return indices.slice().sort((a, b) => {
    const ta = messages[a].time === null ? -Infinity : messages[a].time;
    const tb = messages[b].time === null ? -Infinity : messages[b].time;
    return tb - ta || b - a;
  });
}

// Spam messages per sender's domain (after the last "@", lowercased).
export function spamDomainCounts(messages) {
  const domains = new Map();
  for (const m of messages) {
    if (m.kind !== 'spam') continue;
    const at = m.fromAddress.lastIndexOf('@');
    if (at < 0) continue;
    const domain = m.fromAddress.slice(at + 1).toLowerCase();
    domains.set(domain, (domains.get(domain) || 0) + 1);
  }
  return domains;
}

// counts, chart, reasons, spamDomains, checkFirst.oneList and leftOut from messages,
// weeks and copies. seenInGood needs the whole tree and is not derived here.
export function deriveSummary({ messages, weeks }) {
  const counts = { messages: messages.length, spam: 0, whitelisted: 0, other: 0, copies: 0, embedded: 0, leftOut: 0, unreadable: 0 };
  const reasonCounts = new Map();
  for (const m of messages) {
    counts[m.kind]++;
    if (m.hasCopy) counts.copies++;
    if (m.copy !== null) counts.embedded++;
    if (m.status === 'unreadable') counts.unreadable++;
    for (const [key, name] of m.kind === 'spam' ? reasonKeys(m.reason) : []) {
      const id = key + '\u0000' + name;
      const e = reasonCounts.get(id) || { key, name, count: 0 };
      e.count++;
      reasonCounts.set(id, e);
    }
  }
  counts.leftOut = counts.copies - counts.embedded;
  const byCount = (a, b) => b.count - a.count || (a.key || a.domain).localeCompare(b.key || b.domain) ||
    (a.name || '').localeCompare(b.name || '');
  const reasons = [...reasonCounts.values()].sort(byCount);
  const spamDomains = [...spamDomainCounts(messages)].map(([domain, count]) => ({ domain, count })).sort(byCount).slice(0, MAX_DOMAINS);

  let chart;
  if (weeks.length === 1) {
    const bars = daysOfWeek(weeks[0]).map((label) => ({ label, spam: 0, whitelisted: 0, other: 0 }));
    const at = new Map(bars.map((b, k) => [b.label, k]));
    for (const m of messages) {
      if (m.time === null) continue;
      const k = at.get(utcDay(m.time));
      if (k !== undefined) bars[k][m.kind]++;
    }
    chart = { unit: 'day', bars };
  } else {
    const bars = weeks.map((w) => ({ label: w.name, spam: 0, whitelisted: 0, other: 0 }));
    const at = new Map(bars.map((b, k) => [b.label, k]));
    for (const m of messages) {
      const k = at.get(m.week);
      if (k !== undefined) bars[k][m.kind]++;
    }
    chart = { unit: 'week', bars };
  }

  const oneList = newestFirst(messages, messages.map((m, i) => i).filter((i) => {
    const r = messages[i].reason;
    return messages[i].kind === 'spam' && r.list === 'named' && !r.body && r.match === null;
  }));
  const leftOut = newestFirst(messages, messages.map((m, i) => i).filter((i) => messages[i].hasCopy && messages[i].copy === null))
    .map((i) => messages[i].stamp);
  return { counts, chart, reasons, spamDomains, oneList, leftOut };
}

// Returns a list of problems, empty when the data is sound.
export function checkData(data) {
  const problems = [];
  const bad = (where, what) => problems.push(where + ': ' + what);
  const isText = (v) => typeof v === 'string';
  const isCount = (v) => Number.isInteger(v) && v >= 0;
  const need = (where, ok, what) => { if (!ok) bad(where, what); return ok; };
  const texts = (where, obj, names) => { for (const n of names) need(where + '.' + n, isText(obj[n]), 'not a text'); };

  if (!need('data', data && typeof data === 'object' && !Array.isArray(data), 'not an object')) return problems;
  need('format', data.format === 'brindlow-report', 'not "brindlow-report"');
  need('version', data.version === 1, 'not 1');
  need('generated', isCount(data.generated), 'not a time');
  texts('data', data, ['tool', 'tree']);
  need('filters', Array.isArray(data.filters) && data.filters.every(isText), 'not an array of texts');
  const arrays = ['weeks', 'reasons', 'spamDomains', 'messages', 'copies', 'leftOut'];
  for (const n of arrays) if (!need(n, Array.isArray(data[n]), 'not an array')) return problems;
  for (const n of ['counts', 'chart', 'checkFirst', 'exportCommand', 'budget']) {
    if (!need(n, data[n] && typeof data[n] === 'object', 'not an object')) return problems;
  }

  data.weeks.forEach((w, k) => {
    need('weeks[' + k + '].name', isText(w.name) && /^[0-9]{6}$/.test(w.name), 'not a week name');
    need('weeks[' + k + '].first', DATE_FORM.test(w.first), 'not a date');
    need('weeks[' + k + '].last', DATE_FORM.test(w.last) && w.last >= w.first, 'not a date on or after first');
    if (k > 0) need('weeks[' + k + ']', w.name > data.weeks[k - 1].name, 'not after the week before it');
  });

  const msgs = data.messages.map(messageWithDefaults);
  const copyUsers = new Map();
  msgs.forEach((m, i) => {
    const at = 'messages[' + i + ']';
    if (!need(at, m && typeof m === 'object', 'not an object')) return;
    texts(at, m, ['stamp', 'week', 'markers', 'fromName', 'fromAddress', 'subject', 'to', 'where']);
    need(at + '.stamp', m.stamp === '' ? m.status === 'unreadable' : STAMP_FORM.test(m.stamp), 'not a stamp');
    need(at + '.time', m.time === null ? m.stamp === '' : isCount(m.time), 'not a time (null only with an empty stamp)');
    need(at + '.whitelisted', m.whitelisted === (isText(m.markers) && m.markers.charAt(1) === 'W'),
      'does not follow from the markers');
    need(at + '.kind', KINDS.includes(m.kind) && isText(m.markers) && m.kind === kindOfMarkers(m.markers),
      'does not follow from the markers');
    need(at + '.status', STATUSES.includes(m.status), 'not a status');
    need(at + '.hasCopy', typeof m.hasCopy === 'boolean', 'not a boolean');
    need(at + '.noLogLine', m.noLogLine === undefined || (m.noLogLine === true && m.markers === '' && m.hasCopy),
      'not absent or true for a copy with no markers');
    need(at + '.line', isCount(m.line) && (m.noLogLine ? m.line === 0 : m.line >= 1), 'not a line number (0 without a line)');
    need(at + '.sharedStamp', m.sharedStamp === undefined || (Number.isInteger(m.sharedStamp) && m.sharedStamp >= 2),
      'not absent or a count of 2 or more');
    const r = m.reason;
    if (need(at + '.reason', r && typeof r === 'object', 'not an object')) {
      need(at + '.reason.list', LISTS.includes(r.list), 'not a list piece');
      need(at + '.reason.by', ['blist', 'wlist', 'a-wlist'].includes(r.list) ? ['from', 'address'].includes(r.by) : r.by === '',
        'not from/address for a list, "" otherwise');
      texts(at + '.reason', r, ['name', 'address', 'text']);
      need(at + '.reason.body', typeof r.body === 'boolean', 'not a boolean');
      need(at + '.reason.match', r.match === null || isText(r.match), 'not a text or null');
    }
    if (m.copy !== null) {
      if (need(at + '.copy', Number.isInteger(m.copy) && m.copy >= 0 && m.copy < data.copies.length && m.hasCopy,
        'not an index in copies of a message with a copy')) {
        if (copyUsers.has(m.copy)) bad(at + '.copy', 'also used by messages[' + copyUsers.get(m.copy) + ']');
        copyUsers.set(m.copy, i);
        need(at + '.copy', data.copies[m.copy].stamp === m.stamp, 'a copy of another stamp');
      }
    }
    const d = m.detail;
    need(at + '.detailLeftOut', typeof m.detailLeftOut === 'boolean' && m.detailLeftOut === (m.hasCopy && d === null),
      'not a boolean that is true exactly when a message with a copy has no detail');
    if (d !== null) {
      if (need(at + '.detail', d && typeof d === 'object' && m.hasCopy, 'not an object, or a detail without a copy')) {
        need(at + '.detail.headers', Array.isArray(d.headers) && d.headers.every(isText), 'not an array of texts');
        need(at + '.detail.headersCut', typeof d.headersCut === 'boolean', 'not a boolean');
        texts(at + '.detail', d, ['preview', 'previewNote']);
      }
    }
    if (i > 0 && m.time !== null && msgs[i - 1].time !== null) {
      need(at + '.time', m.time >= msgs[i - 1].time, 'before the message above it (messages are oldest first)');
    }
  });
  if (problems.length) return problems;

  data.copies.forEach((c, k) => {
    const at = 'copies[' + k + ']';
    need(at + '.stamp', STAMP_FORM.test(c.stamp), 'not a stamp');
    if (need(at + '.base64', isText(c.base64) && /^[A-Za-z0-9+/]*={0,2}$/.test(c.base64) && c.base64.length % 4 === 0, 'not base64')) {
      need(at + '.size', Buffer.from(c.base64, 'base64').length === c.size, 'not the number of its bytes');
    }
    need(at, copyUsers.has(k), 'no message refers to it');
  });

  const derived = deriveSummary({ messages: msgs, weeks: data.weeks });
  const same = (where, got, want) => {
    const g = JSON.stringify(got), w = JSON.stringify(want);
    if (g !== w) bad(where, 'is ' + g + ', the messages give ' + w);
  };
  same('counts', data.counts, derived.counts);
  same('chart', data.chart, derived.chart);
  same('leftOut', data.leftOut, derived.leftOut);
  same('checkFirst.oneList', data.checkFirst.oneList, derived.oneList);
  const sortedReasons = (list) => list.map((e) => e.key + '\u0000' + e.name + '\u0000' + e.count).sort();
  same('reasons (as a set)', sortedReasons(data.reasons), sortedReasons(derived.reasons));
  for (let k = 1; k < data.reasons.length; k++) {
    need('reasons[' + k + ']', data.reasons[k].count <= data.reasons[k - 1].count, 'a larger count than the one before it');
  }
  const domainCounts = spamDomainCounts(msgs);
  need('spamDomains', data.spamDomains.length === Math.min(MAX_DOMAINS, domainCounts.size),
    'not the ' + Math.min(MAX_DOMAINS, domainCounts.size) + ' largest of the spam senders\' domains');
  data.spamDomains.forEach((e, k) => {
    need('spamDomains[' + k + ']', domainCounts.get(e.domain) === e.count, 'not the spam count of its domain (' +
      (domainCounts.get(e.domain) || 0) + ')');
    if (k > 0) need('spamDomains[' + k + ']', e.count <= data.spamDomains[k - 1].count, 'a larger count than the one before it');
  });
  const smallest = data.spamDomains.length ? data.spamDomains[data.spamDomains.length - 1].count : 0;
  const listedDomains = new Set(data.spamDomains.map((e) => e.domain));
  for (const [domain, count] of domainCounts) {
    if (!listedDomains.has(domain) && count > smallest) bad('spamDomains', 'lacks ' + domain + ' (' + count + ')');
  }

  const seen = data.checkFirst.seenInGood;
  if (need('checkFirst.seenInGood', Array.isArray(seen), 'not an array')) {
    const listed = new Set();
    seen.forEach((e, k) => {
      const at = 'checkFirst.seenInGood[' + k + ']';
      if (!need(at, Number.isInteger(e.message) && e.message >= 0 && e.message < msgs.length, 'not a message index')) return;
      need(at, msgs[e.message].kind === 'spam' && msgs[e.message].fromAddress !== '', 'not spam with a sender\'s address');
      need(at + '.goodLines', isCount(e.goodLines) && e.goodLines > 0, 'not a count above 0');
      listed.add(e.message);
    });
    same('checkFirst.seenInGood (order)', seen.map((e) => e.message), newestFirst(msgs, seen.map((e) => e.message)));
    const good = new Set(msgs.filter((m) => m.kind !== 'spam' && m.fromAddress).map((m) => m.fromAddress.toLowerCase()));
    msgs.forEach((m, i) => {
      if (m.kind === 'spam' && m.fromAddress && good.has(m.fromAddress.toLowerCase()) && !listed.has(i)) {
        bad('checkFirst.seenInGood', 'lacks messages[' + i + '], whose sender is in a non-spam line of this page');
      }
    });
  }

  if (need('exportCommand', data.exportCommand && typeof data.exportCommand === 'object' &&
    Object.keys(data.exportCommand).join() === 'before', 'not an object of "before" alone')) {
    texts('exportCommand', data.exportCommand, ['before']);
    need('exportCommand.before', isText(data.exportCommand.before) && EXPORT_BEFORE.test(data.exportCommand.before),
      'not the program (a word, or a quoted path) and " export " and the tree');
  }
  for (const n of ['page', 'headers', 'preview', 'copy', 'used', 'rowsLeftOut']) need('budget.' + n, isCount(data.budget[n]), 'not a count');
  need('budget.rowsFilter', isText(data.budget.rowsFilter) &&
    (data.budget.rowsLeftOut > 0 ? /^--weeks [0-9]{6}(-[0-9]{6})?$/.test(data.budget.rowsFilter) : data.budget.rowsFilter === ''),
    'not the --weeks of the rows left out ("" when none)');
  const embedded = data.copies.reduce((sum, c) => sum + c.size, 0);
  need('budget.used', data.budget.used === embedded, 'not the bytes of the copies (' + embedded + ')');
  data.copies.forEach((c, k) => need('copies[' + k + '].size', c.size <= data.budget.copy, 'larger than budget.copy'));
  return problems;
}

// The data block of a finished page: its text, or null when the page has none.
export function dataBlockOf(pageText) {
  const open = '<script type="application/json" id="brindlow-data">';
  const start = pageText.indexOf(open);
  if (start < 0) return null;
  const end = pageText.indexOf('</script>', start + open.length);
  return end < 0 ? null : pageText.slice(start + open.length, end);
}

// Problems of a page's data block as DATA.md's escaping leaves it.
export function checkEscaped(blockText) {
  const problems = [];
  if (blockText.includes('<')) problems.push('the data block holds a "<"');
  if (/[\u2028\u2029]/.test(blockText)) problems.push('the data block holds U+2028 or U+2029');
  return problems;
}

// FILE is a data value (.json) or a finished page, whose block is checked as well.
if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  if (process.argv.length !== 3) {
    console.error('usage: node check_data.mjs DATA.json|PAGE.html');
    process.exit(2);
  }
  let text = readFileSync(process.argv[2], 'utf8');
  const problems = [];
  const block = dataBlockOf(text);
  if (block !== null) {
    problems.push(...checkEscaped(block));
    text = block;
  }
  let data;
  try {
    data = JSON.parse(text);
  } catch (e) {
    problems.push('not JSON: ' + e.message);
  }
  if (data !== undefined) problems.push(...checkData(data));
  for (const p of problems) console.log(p);
  process.exit(problems.length ? 1 : 0);
}
