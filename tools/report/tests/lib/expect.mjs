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

// The cells of a message's row, by column.
export function expectedCells(m, timeZone) {
  return {
    time: expectedTime(m.time, timeZone),
    markers: m.markers,
    reason: expectedReason(m.reason)[1],
    from: expectedFrom(m),
    subject: m.subject,
    to: m.to,
    copy: expectedCopy(m),
  };
}
