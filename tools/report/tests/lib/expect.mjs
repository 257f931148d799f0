// What the page must show for a message, written out from the page's rules as a person
// reads them: one row per kind of reason (the result texts of the plug-in's describeResult
// table), and the display rules of From, Copy and time.
import { reason } from './data.mjs';

// [reason, the list's Reason column, the first words of the message's own view]
export const REASON_CASES = [
  [reason({ list: 'blist', by: 'from' }), 'Blacklist: From', 'It was caught by the blacklist: its From address is on it.'],
  [reason({ list: 'blist', by: 'address', address: '192.0.2.10' }), 'Blacklist: address 192.0.2.10',
    'It was caught by the blacklist: the sending server\'s address 192.0.2.10 is on it.'],
  [reason({ list: 'wlist', by: 'from' }), 'Whitelist: From', 'It was let through by the whitelist: its From address is on it.'],
  [reason({ list: 'wlist', by: 'address', address: '10.0.0.5' }), 'Whitelist: address 10.0.0.5',
    'It was let through by the whitelist: the sending server\'s address 10.0.0.5 is on it.'],
  [reason({ list: 'a-wlist', by: 'address', address: '192.168.1.20', match: 'xyz' }), 'A-wlist: address 192.168.1.20 + text "xyz"',
    'It matched the a-wlist: the sending server\'s address 192.168.1.20 is on it. The text that matched: \u201Cxyz\u201D.'],
  [reason({ list: 'named', name: 'zoneA', address: '127.0.0.2' }), 'List zoneA (127.0.0.2)',
    'It matched the list \u201CzoneA\u201D by the sending server\'s address 127.0.0.2.'],
  [reason({ list: 'words', name: 'invoice' }), 'Matched "invoice"',
    'It matched \u201Cinvoice\u201D: a list text or a match text of Korvane\'s (the result\'s words do not say which).'],
  [reason({ list: 'words', name: 'rbl.example.org viagra' }), 'Matched "rbl.example.org viagra"',
    'It matched \u201Crbl.example.org viagra\u201D: a list text or a match text of Korvane\'s (the result\'s words do not say which).'],
  [reason({ list: 'blist', by: 'from', body: true }), 'Blacklist: From + body',
    'It was caught by the blacklist: its From address is on it. Something in its body matched.'],
  [reason({ list: 'none', body: true }), 'body', 'Something in its body matched.'],
  [reason({ list: 'time-out', name: 'zoneA' }), 'Time-out zoneA', 'Korvane\'s check timed out (zoneA).'],
  [reason({ list: 'none' }), 'none recorded', 'Its log line records no reason.'],
  [reason({ list: 'unclear', text: '' }), 'Not known', 'Its log line could not be read, so its reason is not known.'],
  [reason({ list: 'unclear', text: 'blist 1.2.3.4 <x@y>' }), 'Not known: blist 1.2.3.4 <x@y>',
    'Its result text is not in a form the plug-in writes, so its reason is not known.'],
  // Korvane's own texts (list names, list texts, match texts) are the sender's to choose
  // only in part, but they are shown as text all the same.
  [reason({ list: 'named', name: '<b>zone</b>', address: '127.0.0.3' }), 'List <b>zone</b> (127.0.0.3)',
    'It matched the list \u201C<b>zone</b>\u201D by the sending server\'s address 127.0.0.3.'],
  [reason({ list: 'words', name: 'listC <img src=x onerror=window.__pwned=1>' }),
    'Matched "listC <img src=x onerror=window.__pwned=1>"',
    'It matched \u201ClistC <img src=x onerror=window.__pwned=1>\u201D: a list text or a match text of Korvane\'s (the result\'s words do not say which).'],
];

export function expectedReason(r) {
  const row = REASON_CASES.find(([want]) => JSON.stringify(want) === JSON.stringify(r));
  if (!row) throw new Error('no expected text for the reason ' + JSON.stringify(r));
  return row;
}

export function expectedFrom(m) {
  if (m.fromName && m.fromAddress) return m.fromName + ' <' + m.fromAddress + '>';
  return m.fromName || m.fromAddress;
}

export function expectedCopy(m) {
  return m.copy !== null ? 'yes' : m.hasCopy ? 'left out' : 'no';
}

// "YYYY-MM-DD HH:MM:SS" of a second in a zone, through Intl (not the page's Date getters).
export function expectedTime(seconds, timeZone) {
  if (seconds === null) return '';
  const parts = {};
  for (const p of new Intl.DateTimeFormat('en-US', {
    timeZone, hourCycle: 'h23', year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', minute: '2-digit', second: '2-digit',
  }).formatToParts(new Date(seconds * 1000))) parts[p.type] = p.value;
  return parts.year + '-' + parts.month + '-' + parts.day + ' ' + parts.hour + ':' + parts.minute + ':' + parts.second;
}

// The folders between the week folder and the log file: "pop\\alice".
export function expectedMailbox(m) {
  const parts = m.where.split('\\');
  return parts.slice(1, -1).join('\\');
}

// The cells of a message's row, by column.
export function expectedCells(m, timeZone) {
  return {
    time: expectedTime(m.time, timeZone),
    markers: m.markers,
    reason: expectedReason(m.reason)[1],
    from: expectedFrom(m),
    subject: m.subject,
    to: m.to,
    mailbox: expectedMailbox(m),
    copy: expectedCopy(m),
  };
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

// "2026-12-25" -> "25 Dec" or "25 Dec 2026".
export function shortDate(date, withYear) {
  return +date.slice(8) + ' ' + MONTHS[+date.slice(5, 7) - 1] + (withYear ? ' ' + date.slice(0, 4) : '');
}

export function spanText(first, last) {
  return first === last ? shortDate(first, true) : shortDate(first, false) + ' to ' + shortDate(last, true);
}

// The week of a calendar date as the plug-in cuts its week folders: { key, first, last }.
export function weekOfDate(date) {
  const y = +date.slice(0, 4);
  const yday = (Date.parse(date + 'T00:00:00Z') - Date.UTC(y, 0, 1)) / 86400000;
  const n = Math.floor((yday + 6) / 7);
  const yearDays = (Date.UTC(y + 1, 0, 1) - Date.UTC(y, 0, 1)) / 86400000;
  const day = (k) => new Date(Date.UTC(y, 0, 1 + k)).toISOString().slice(0, 10);
  return { key: date.slice(0, 4) + String(n).padStart(2, '0'), first: day(n === 0 ? 0 : 7 * n - 6), last: day(Math.min(7 * n, yearDays - 1)) };
}

// The date of a second in a zone.
export function dateIn(seconds, timeZone) {
  return expectedTime(seconds, timeZone).slice(0, 10);
}

// The header of a week group of the list: its dates in the zone (zoneName as the page
// names it), its count and the UTC week folders its messages come from.
export function expectedGroup(week, count, folders, zoneName) {
  const names = [...new Set(folders)].sort();
  return (week ? spanText(week.first, week.last) + ' (' + zoneName + ')' : 'No time') + ' \u00B7 ' + count +
    (count === 1 ? ' message' : ' messages') +
    (names.length ? ' \u00B7 week folder' + (names.length > 1 ? 's ' : ' ') + names.join(', ') + ' (UTC)' : '');
}

// The chart's bars in a zone, as titles: one per day (data of one week folder) or per
// week, from the first reached by the week folders (whose days are UTC days) to the last; the first and last are partial where the zone is not UTC, and so is a week
// of fewer than seven days.
export function expectedBars(data, timeZone) {
  const byDay = data.weeks.length === 1;
  const bucket = (date) => (byDay ? { key: date, first: date, last: date } : weekOfDate(date));
  const times = data.weeks.length
    ? [Date.parse(data.weeks[0].first + 'T00:00:00Z') / 1000, Date.parse(data.weeks[data.weeks.length - 1].last + 'T00:00:00Z') / 1000 + 86399]
    : data.messages.filter((m) => m.time !== null).map((m) => m.time);
  if (!times.length) return [];
  const from = bucket(dateIn(Math.min(...times), timeZone));
  const to = bucket(dateIn(Math.max(...times), timeZone));
  const bars = [];
  for (let b = from; ; b = bucket(new Date(Date.parse(b.last + 'T00:00:00Z') + 86400000).toISOString().slice(0, 10))) {
    bars.push({ ...b, spam: 0, whitelisted: 0, other: 0 });
    if (b.key === to.key) break;
  }
  for (const m of data.messages) {
    if (m.time === null) continue;
    const bar = bars.find((b) => b.key === bucket(dateIn(m.time, timeZone)).key);
    if (bar) bar[m.kind]++;  // a time outside the week folders is in no bar
  }
  const shifted = timeZone !== 'UTC';
  return bars.map((b, k) => {
    const days = (Date.parse(b.last) - Date.parse(b.first)) / 86400000 + 1;
    const partial = (shifted && (k === 0 || k === bars.length - 1)) || (!byDay && days < 7);
    return spanText(b.first, b.last) + (partial ? ' (partial ' + (byDay ? 'day' : 'week') + ')' : '') + ': ' +
      b.spam + ' spam, ' + b.whitelisted + ' whitelisted, ' + b.other + ' other';
  });
}

// The folder the page's export commands write into until the reader names another, and
// the command that exports one message there, as STAMP.eml.
export const DEFAULT_FOLDER = '%USERPROFILE%\\Downloads';
export function expectedCommand(data, stamp, folderArgument = '"%USERPROFILE%\\Downloads"') {
  return data.exportCommand.before + ' --stamp ' + stamp + ' --eml ' + folderArgument;
}
