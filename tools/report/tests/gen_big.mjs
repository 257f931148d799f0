// Makes a report data value of many messages, for the bench and the list's scale test:
// spread over weeks, every kind of reason, a pool of senders, copies for some of the
// newest. Deterministic for a given count.
//
//   node tools/report/tests/gen_big.mjs COUNT OUT.json
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { eml, message, reportData, weekOf } from './lib/data.mjs';
import { REASON_CASES } from './lib/expect.mjs';

const WORDS = ('account action alert amazing answer april bank bonus budget call card case cheap claim click code confirm ' +
  'contract coupon credit daily deal delivery demo discount document draft exclusive family final free friday gift ' +
  'holiday important invoice job last limited loan lunch meeting monday money new news notice offer order package ' +
  'password payment photos plan prize project quote receipt refund reminder report reply request review sale security ' +
  'shipping special statement subscription summer support team ticket today travel update urgent verify video week winner').split(' ');

function lcg(seed) {
  let s = seed >>> 0;
  return () => (s = (Math.imul(s, 1664525) + 1013904223) >>> 0) / 4294967296;
}

// count messages over `weeks` weeks ending at the week of `end`; copies for the newest
// `copies` spam messages (small .eml files).
export function bigData(count, { weeks = 26, copies = 200, end = Date.UTC(2026, 5, 30) / 1000 } = {}) {
  const rnd = lcg(count);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const span = weeks * 7 * 86400;
  const start = end - span;
  const senders = Math.max(50, Math.floor(count / 10));
  const readable = REASON_CASES.filter(([r]) => r.list !== 'unclear' || r.text !== '');
  const times = Array.from({ length: count }, () => start + Math.floor(rnd() * span)).sort((a, b) => a - b);
  const messages = [];
  let spamSeen = 0;
  const seq = new Map();
  for (let k = count - 1; k >= 0; k--) {
    const time = times[k];
    const n = seq.get(time) || 0;
    seq.set(time, n + 1);
    const [r] = pick(readable);
    const spam = rnd() < 0.7;
    const white = !spam && rnd() < 0.5;
    const s = Math.floor(rnd() * senders);
    const address = 'user' + s + '@domain' + (s % 97) + '.example';
    const name = s % 3 ? 'Sender ' + s : '';
    const subject = pick(WORDS) + ' ' + pick(WORDS) + ' ' + pick(WORDS) + ' ' + Math.floor(rnd() * 10000);
    const withCopy = spam && spamSeen++ < copies;
    messages.push(message({
      time, sequence: n, markers: (spam ? 'S' : '-') + (white ? 'W' : '-') + 'i', fromName: name, fromAddress: address,
      to: 'user' + (k % 5) + '@example.org', subject, reason: r, where: weekOf(time) + '\\spamlog.log', line: k + 1,
      copyBytes: withCopy ? eml(['From: ' + address, 'To: user@example.org', 'Subject: ' + subject], 'Body of message ' + k + '.\r\n') : null,
    }));
  }
  return reportData({ messages, generated: end });
}

if (import.meta.url === pathToFileURL(process.argv[1] || '').href) {
  const [count, out] = process.argv.slice(2);
  if (!count || !out || !(+count >= 0)) {
    console.error('usage: node gen_big.mjs COUNT OUT.json');
    process.exit(2);
  }
  writeFileSync(out, JSON.stringify(bigData(+count)));
}
