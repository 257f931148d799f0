// What a report page must show for a message, worked out here from the .eml file the
// plug-in was handed, without the tool's code: the header values the plug-in captures
// (the last Subject, From and To line, at most 4,095 bytes, CR and LF dropped), the
// columns it logs them in (cut to their widths), the reading back (encoded words
// decoded, 8-bit text taken in Windows-1252, blanks trimmed, From split into name and
// address) and the tools' safe-text rule, all on bytes as the tools see them.
import { readFileSync } from 'node:fs';

export const CAPTURE_LIMIT = 4095;

// ---- bytes and UTF-8 -------------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at buf[i], and its code point; [0, 0]
// when none begins there.
function sequenceAt(buf, i) {
  const b0 = buf[i];
  if (b0 < 0x80) return [1, b0];
  let length, cp, low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; cp = b0 & 0x0F; if (b0 === 0xE0) low = 0xA0; if (b0 === 0xED) high = 0x9F; }
  else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; cp = b0 & 0x07; if (b0 === 0xF0) low = 0x90; if (b0 === 0xF4) high = 0x8F; }
  else return [0, 0];
  if (buf.length - i < length) return [0, 0];
  for (let k = 1; k < length; k++) {
    const b = buf[i + k];
    if (b < (k === 1 ? low : 0x80) || b > (k === 1 ? high : 0xBF)) return [0, 0];
    cp = (cp << 6) | (b & 0x3F);
  }
  return [length, cp];
}

export function isUtf8(buf) {
  for (let i = 0; i < buf.length;) {
    const [n] = sequenceAt(buf, i);
    if (n === 0) return false;
    i += n;
  }
  return true;
}

const hex = (v, digits) => v.toString(16).toUpperCase().padStart(digits, '0');
const hidden = (cp) => (cp >= 0x80 && cp <= 0x9F) || cp === 0x061C || cp === 0x200E || cp === 0x200F ||
  cp === 0x2028 || cp === 0x2029 || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);

// The tools' rule for text a person reads: a backslash doubled; C0 controls but tab,
// and DEL, as \xHH; a byte that is not UTF-8 as \xHH; hidden controls as \uHHHH.
export function safeText(buf) {
  if (typeof buf === 'string') buf = Buffer.from(buf, 'utf8');
  let out = '';
  for (let i = 0; i < buf.length;) {
    const b = buf[i];
    if (b === 0x5C) { out += '\\\\'; i++; continue; }
    if (b < 0x80) {
      out += (b < 0x20 && b !== 0x09) || b === 0x7F ? '\\x' + hex(b, 2) : String.fromCharCode(b);
      i++;
      continue;
    }
    const [n, cp] = sequenceAt(buf, i);
    if (n === 0) { out += '\\x' + hex(b, 2); i++; continue; }
    out += hidden(cp) ? '\\u' + hex(cp, 4) : String.fromCodePoint(cp);
    i += n;
  }
  return out;
}

const cp1252 = new TextDecoder('windows-1252');
// Bytes as UTF-8: unchanged when they are, else taken in the ANSI code page (1252 here).
export function readable(buf) {
  return isUtf8(buf) ? buf : Buffer.from(cp1252.decode(buf), 'utf8');
}

const isBlank = (b) => b === 0x20 || (b >= 9 && b <= 13);
export function trim(buf) {
  let s = 0, e = buf.length;
  while (s < e && isBlank(buf[s])) s++;
  while (e > s && isBlank(buf[e - 1])) e--;
  return buf.subarray(s, e);
}
const skipBlanks = (buf) => { let s = 0; while (s < buf.length && isBlank(buf[s])) s++; return buf.subarray(s); };
const cut = (buf, width) => (buf.length > width ? buf.subarray(0, width) : buf);

// ---- the message file and the plug-in's capture ----------------------------------------

// The header lines up to the blank line, each without its line end.
export function headerLines(eml) {
  const lines = [];
  let at = 0;
  for (;;) {
    const lf = eml.indexOf(0x0A, at);
    const end = lf < 0 ? eml.length : lf;
    let line = eml.subarray(at, end);
    if (line.length && line[line.length - 1] === 0x0D) line = line.subarray(0, line.length - 1);
    if (line.length === 0) break;
    lines.push(line);
    if (lf < 0) break;
    at = lf + 1;
  }
  return lines;
}

// The remainder after "name:" of the last line that begins with it (any case), cut at
// the capture limit, CR and LF dropped; an empty buffer when none does.
export function captured(lines, name) {
  let value = Buffer.alloc(0);
  const prefix = name.toLowerCase() + ':';
  for (const line of lines) {
    if (line.subarray(0, prefix.length).toString('latin1').toLowerCase() === prefix) {
      value = Buffer.from(line.subarray(prefix.length, prefix.length + CAPTURE_LIMIT).filter((b) => b !== 0x0D && b !== 0x0A));
    }
  }
  return value;
}

// ---- encoded words -----------------------------------------------------------------------

function wordBytes(encoding, text) {
  if (encoding === 'B') {
    if (!/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
    return Buffer.from(text, 'base64');
  }
  const out = [];
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '_') out.push(0x20);
    else if (c === '=') {
      if (!/^[0-9A-Fa-f]{2}$/.test(text.slice(i + 1, i + 3))) return null;
      out.push(parseInt(text.slice(i + 1, i + 3), 16));
      i += 2;
    } else out.push(c.charCodeAt(0));
  }
  return Buffer.from(out);
}

// The bytes of a charset as UTF-8, or null when the charset is unknown or refuses them:
// as the preview reads them, US-ASCII as UTF-8 and ISO-8859-1 as windows-1252.
function charsetToUtf8(charset, bytes) {
  const name = charset.toLowerCase().replace(/\*.*$/, '');
  if (name === 'utf-8' || name === 'us-ascii') return isUtf8(bytes) ? bytes : null;
  if (name === 'iso-8859-1' || name === 'windows-1252') return Buffer.from(cp1252.decode(bytes), 'utf8');
  return null;
}

// RFC 2047: words decoded, the blanks between two words dropped, neighbouring words of
// one charset joined before they are converted; a word that does not decode stays as it
// is written; the text between words made readable.
export function decodeHeader(buf) {
  const text = buf.toString('latin1');
  const word = /=\?([^?\s]+)\?([BbQq])\?([^?\s]*)\?=/g;
  const pieces = [];  // { word: {charset, bytes, raw} } or { text: Buffer }
  let at = 0, m;
  while ((m = word.exec(text)) !== null) {
    if (m.index > at) pieces.push({ text: Buffer.from(text.slice(at, m.index), 'latin1') });
    const bytes = wordBytes(m[2].toUpperCase(), m[3]);
    pieces.push(bytes === null ? { text: Buffer.from(m[0], 'latin1') } : { word: { charset: m[1], bytes, raw: m[0] } });
    at = m.index + m[0].length;
  }
  if (at < text.length) pieces.push({ text: Buffer.from(text.slice(at), 'latin1') });
  // Blanks between two words go.
  const kept = pieces.filter((p, k) => !(p.text && k > 0 && k < pieces.length - 1 && pieces[k - 1].word &&
    pieces[k + 1].word && p.text.every(isBlank)));
  const out = [];
  for (let k = 0; k < kept.length;) {
    if (kept[k].text) { out.push(readable(kept[k].text)); k++; continue; }
    const run = [kept[k]];
    while (k + run.length < kept.length && kept[k + run.length].word &&
      kept[k + run.length].word.charset.toLowerCase() === kept[k].word.charset.toLowerCase()) run.push(kept[k + run.length]);
    const joined = charsetToUtf8(kept[k].word.charset, Buffer.concat(run.map((p) => p.word.bytes)));
    out.push(joined !== null ? joined : readable(Buffer.from(run.map((p) => p.word.raw).join(''), 'latin1')));
    k += run.length;
  }
  return Buffer.concat(out);
}

// ---- the fields a page shows -----------------------------------------------------------

// A From value into name and address: the first '<' outside quotes opens the address;
// without one, a value with an '@' is an address, any other a name. The name loses one
// pair of surrounding quotes (and their backslash escapes), then its encoded words.
export function splitFrom(buf) {
  let angle = -1, quoted = false;
  for (let i = 0; i < buf.length; i++) {
    const c = buf[i];
    if (quoted && c === 0x5C) i++;
    else if (c === 0x22) quoted = !quoted;
    else if (!quoted && c === 0x3C) { angle = i; break; }
  }
  let name;
  let address = Buffer.alloc(0);
  if (angle >= 0) {
    name = buf.subarray(0, angle);
    let addr = buf.subarray(angle + 1);
    const close = addr.indexOf(0x3E);
    if (close >= 0) addr = addr.subarray(0, close);
    address = trim(addr);
  } else if (buf.includes(0x40)) {
    return { name: '', address: safeText(trim(buf)) };
  } else {
    name = buf;
  }
  name = trim(name);
  if (name.length >= 2 && name[0] === 0x22 && name[name.length - 1] === 0x22) {
    const inner = name.subarray(1, name.length - 1), out = [];
    for (let i = 0; i < inner.length; i++) {
      if (inner[i] === 0x5C && i + 1 < inner.length) i++;
      out.push(inner[i]);
    }
    name = Buffer.from(out);
  }
  return { name: safeText(trim(decodeHeader(name))), address: safeText(address) };
}

export const DEFAULT_WIDTHS = { from: 35, subject: 50, to: 50, fullFrom: 256, fullSubject: 256 };

// The widths a settings file sets (the default for any it leaves alone).
export function widthsOf(configText) {
  const w = { ...DEFAULT_WIDTHS };
  const keys = { WIDTH_FROM: 'from', WIDTH_SUBJECT: 'subject', WIDTH_TO: 'to', WIDTH_FULL_FROM: 'fullFrom', WIDTH_FULL_SUBJECT: 'fullSubject' };
  for (const line of configText.split(/\r?\n/)) {
    const m = /^(WIDTH_[A-Z_]+)\s+(-?[0-9]+)/.exec(line);
    if (m && keys[m[1]]) w[keys[m[1]]] = +m[2];
  }
  return w;
}

const UNKNOWN = Buffer.from('unknown');
const orUnknown = (buf) => (buf.length === 0 ? UNKNOWN : buf);

// The subject, From name and address and To a page shows for the message in file.
export function expectedFields(file, widths) {
  const lines = headerLines(readFileSync(file));
  const subject = captured(lines, 'subject'), from = captured(lines, 'from'), to = captured(lines, 'to');
  // The log's columns: the Subject column from its first non-blank, the full Subject
  // as captured; the one read back is the full one unless it was cut shorter.
  const column = trim(cut(orUnknown(skipBlanks(subject)), widths.subject));
  let full = trim(cut(orUnknown(subject), widths.fullSubject));
  if (full.length < column.length) full = column;
  const shownSubject = safeText(trim(decodeHeader(full)));
  const { name, address } = splitFrom(readable(trim(cut(orUnknown(from), widths.fullFrom))));
  const shownTo = safeText(readable(trim(cut(orUnknown(skipBlanks(to)), widths.to))));
  return { subject: shownSubject, fromName: name, fromAddress: address, to: shownTo, headers: lines.map(safeText) };
}

// Header lines (already safe texts) held to bytes of UTF-8 in all: a line that
// crosses the bound is cut at a character, an escape never split, and none follows it.
export function headersWithin(lines, bytes) {
  const out = [];
  let used = 0;
  for (const line of lines) {
    const size = Buffer.byteLength(line);
    if (used + size <= bytes) { out.push(line); used += size; continue; }
    let kept = '';
    for (const token of line.match(/\\x[0-9A-F]{2}|\\u[0-9A-F]{4}|\\\\|[\s\S]/gu)) {
      if (used + Buffer.byteLength(kept + token) > bytes) break;
      kept += token;
    }
    if (kept) out.push(kept);
    break;
  }
  return out;
}

// What the list's From cell shows.
export function fromCell(name, address) {
  if (name && address) return name + ' <' + address + '>';
  return name || address;
}

// The Reason cell for a manifest entry's classification, as the plug-in writes the
// result and the page names its pieces.
export function reasonCell(entry) {
  const parts = [];
  const listType = entry.listType || 0, matchKind = entry.matchKind || 0;
  if (matchKind === 3) return 'Time-out ' + entry.listText;
  if (listType === 1) parts.push('Blacklist: From');
  if (listType === 2) parts.push('Blacklist: address ' + entry.address);
  if (listType === 3) parts.push('Whitelist: From');
  if (listType === 4) parts.push('Whitelist: address ' + entry.address);
  if (listType === 5) parts.push('A-wlist: From');
  if (listType === 6) parts.push('A-wlist: address ' + entry.address);
  if (listType === 7) parts.push('List ' + entry.listText + ' (' + entry.address + ')');
  // A list text and a match text are words of Korvane's own: with no list or address
  // before them the result's words do not tell which they are (DATA.md), nor where a
  // body piece after them belongs, so they read as words, body and all.
  const words = [];
  if (listType === 8) words.push(entry.listText);
  if (matchKind === 2 && words.length) words.push('body');
  if (matchKind === 4) words.push(entry.matchText);
  if (words.length && parts.length === 0) return 'Matched "' + words.join(' ') + '"';
  if (matchKind === 2) parts.push('body');
  if (matchKind === 4) parts.push('text "' + entry.matchText + '"');
  return parts.length ? parts.join(' + ') : 'none recorded';
}

// The manifest's entries (// comments allowed), every string entry made an object.
export function manifestEntries(file) {
  const text = readFileSync(file, 'utf8').replace(/^\s*\/\/.*$/gm, '');
  const manifest = JSON.parse(text);
  return manifest.messages.map((e) => (typeof e === 'string' ? { file: e } : e));
}
